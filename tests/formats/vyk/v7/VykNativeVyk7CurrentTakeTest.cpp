// The importer names a VYK file's current take from the option the VYK
// reader fills when it gathers the read options: the take "Current" names,
// else the first take, else nothing.
#include "tests/formats/vyk/v7/VykNativeVyk7CraftedFile.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykIOSettings.h"

#include <string>
#include <vector>

namespace vyk7_test {

TEST_F(NativeVyk7, TheImporterNamesTheCurrentTakeTheFileGives)
{
    const struct {
        const char* name;
        std::vector<const char*> takes; // empty: no "Takes" block
        const char* current;
        const char* expected;
    } cases[] = {
        {"the take the file names", {"Walk", "Run"}, "Run", "Run"},
        {"a name no take holds gives way to the first", {"Walk", "Run"}, "Swim", "Walk"},
        {"a file without takes", {}, "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("takes" + std::to_string(n++) + ".vyk");
        CraftedFile file;
        if (!c.takes.empty()) {
            file.after = [&c](VykFieldIO& io) {
                io.BeginWriteField("Takes");
                io.BeginWriteBlock();
                io.WriteStringField("Current", c.current);
                for (const char* take : c.takes) {
                    io.BeginWriteField("Take");
                    io.WriteString(take);
                    io.BeginWriteBlock();
                    io.EndWriteBlockAndField();
                }
                io.EndWriteBlockAndField();
            };
        }
        file.Write(path);
        // A name left by an earlier read does not outlive this one.
        mSettings->SetString(kVykImportVykCurrentTakeName, "stale");
        VykImporter* importer = VykImporter::Create(mManager, "");
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        EXPECT_EQ(importer->GetTakeCount(), static_cast<int>(c.takes.size()));
        EXPECT_STREQ(importer->GetActiveAnimStackName(), c.expected);
        importer->Destroy();
    }
}

} // namespace vyk7_test
