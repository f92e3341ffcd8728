// The COLLADA fuzz target's seeds, run as it runs them: each document read
// into a fresh scene and the scene written again, without a crash or a leak.
// The shared documents among them read whole; the crafted ones may be refused.
#include "VykColladaTestScene.h"

#include "vyksdk/fileio/collada/VykColladaWriter.h"

#include <filesystem>

namespace vyk_collada_fuzz_seeds_test {

using namespace vyk_collada_test;

TEST_F(ColladaTest, EveryFuzzSeedReadsAndWritesAgain)
{
    const std::filesystem::path folder =
        std::filesystem::path(VYK_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "seeds" / "VykColladaFuzz";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        mScene->Clear();
        const bool read = ImportFile(entry.path().string());
        if (name.rfind("crafted_", 0) != 0) {
            EXPECT_TRUE(read) << name << ": " << mStatus.GetErrorString();
        }
        VykStatus status;
        VykColladaWriter writer(mManager, 0, &status);
        ASSERT_TRUE(writer.FileCreate(mFolder.PathOf("written.dae").c_str())) << name;
        EXPECT_TRUE(writer.Write(mScene)) << name;
        ++seen;
    }
    EXPECT_GT(seen, 0) << folder;
}

} // namespace vyk_collada_fuzz_seeds_test
