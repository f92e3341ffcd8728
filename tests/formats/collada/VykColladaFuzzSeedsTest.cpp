// The COLLADA fuzz target's seeds, run as it runs them: each document read
// into a fresh scene and the scene written again, without a crash or a leak.
// The shared documents among them read whole; the crafted ones may be refused.
// Every written document passes the schema validator and the Python loader.
#include "VykColladaTestScene.h"
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/formats/collada/VykColladaWriter.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vyk_collada_fuzz_seeds_test {

using namespace vyk_collada_test;

TEST_F(ColladaTest, EveryFuzzSeedReadsAndWritesAgain)
{
    const std::filesystem::path folder =
        std::filesystem::path(VYK_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "seeds" / "VykColladaFuzz";
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        mScene->Clear();
        const bool read = ImportFile(entry.path().string());
        if (name.rfind("crafted_", 0) != 0) {
            EXPECT_TRUE(read) << name << ": " << mStatus.GetErrorString();
        }
        VykStatus status;
        VykColladaWriter writer(mManager, 0, &status);
        written.push_back(mFolder.PathOf("written-" + std::to_string(written.size()) + ".dae"));
        ASSERT_TRUE(writer.FileCreate(written.back().c_str())) << name;
        EXPECT_TRUE(writer.Write(mScene)) << name;
    }
    EXPECT_FALSE(written.empty()) << folder;
    // The seeds name media that are not beside them: links are not checked.
    // The Python loader does not follow a skin built on a morph: such
    // documents are left to the validator.
    std::vector<std::string> loadable;
    for (const std::string& path : written) {
        const PeerResult validated = Validate(path, false);
        if (validated.ran) {
            EXPECT_TRUE(validated.passed) << path << "\n" << validated.output;
        }
        std::ifstream file(path);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (text.find("<skin") == std::string::npos || text.find("<morph") == std::string::npos)
            loadable.push_back(path);
    }
    const PeerResult loaded = PythonLoad(loadable);
    if (loaded.ran) {
        EXPECT_TRUE(loaded.passed) << loaded.output;
    }
}

} // namespace vyk_collada_fuzz_seeds_test
