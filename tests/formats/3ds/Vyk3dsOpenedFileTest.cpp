// A 3DS file that an importer holds open: it reads it on any thread, as often
// as it imports, and as it was opened; an exporter that writes over it only
// ever replaces the caller's file with a complete export.
#include "tests/formats/3ds/Vyk3dsReaderTestScene.h"
#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "tests/support/VykTestTempFolder.h"

#include "vyksdk/io/VykExporter.h"

#include <optional>
#include <set>
#include <string>

namespace vyk_3ds_reader_test {

// The folder's entries other than the texture copies an export makes.
std::set<std::string> EntriesBesideTextures(const std::string& folder)
{
    std::set<std::string> names;
    for (const std::string& name : VykFolderNames(folder)) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jpg") != 0)
            names.insert(name);
    }
    return names;
}

TEST_F(Vyk3dsImportTest, AFileHeldByAnImporterIsReplacedOnlyByACompleteExport)
{
    ASSERT_TRUE(Import(k3dsData + "test1.3ds")) << mStatus.GetErrorString();
    const std::string original = VykTestTempFolder::ReadFile(k3dsData + "test1.3ds");
    const SceneFigures expected = Figures(mScene);
    struct Case {
        const char* what;
        bool completes;
    };
    for (const Case& c : {Case{"a complete export", true}, Case{"an export cut short by the size limit", false}}) {
        VykTestTempFolder folder("vyk3dsheld");
        ASSERT_TRUE(folder.IsValid());
        const std::string path = folder.WriteFile("held.3ds", original);
        VykImporter* importer = VykImporter::Create(mManager, "held");
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings)) << c.what;

        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        ASSERT_TRUE(exporter->Initialize(path.c_str()));
        bool exported = false;
        {
            std::optional<VykFileSizeLimit> limit;
            if (!c.completes) {
                limit.emplace(4096);
                ASSERT_TRUE(limit->IsSet());
            }
            exported = exporter->Export(mScene);
        }
        exporter->Destroy();
        EXPECT_EQ(exported, c.completes) << c.what;
        EXPECT_EQ(EntriesBesideTextures(folder.Path()), std::set<std::string>{"held.3ds"}) << c.what;
        if (!c.completes) {
            EXPECT_EQ(VykTestTempFolder::ReadFile(path), original) << c.what;
        }

        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_TRUE(importer->Import(read)) << c.what << ": " << importer->GetStatus().GetErrorString();
        EXPECT_EQ(Figures(read), expected) << c.what;
        importer->Destroy();
        EXPECT_EQ(EntriesBesideTextures(folder.Path()), std::set<std::string>{"held.3ds"}) << c.what;
        EXPECT_EQ(VykTestTempFolder::ReadFile(path) == original, !c.completes) << c.what;
        read->Destroy();
    }
}

// The file is read where the import runs, also on a worker thread, and each
// import of the same importer reads it whole.
TEST_F(Vyk3dsImportTest, AnOpenedFileIsReadOnAnyThreadAndByEveryImport)
{
    ASSERT_TRUE(Import(k3dsData + "test1.3ds")) << mStatus.GetErrorString();
    const SceneFigures expected = Figures(mScene);
    VykImporter* importer = VykImporter::Create(mManager, "importer");
    ASSERT_TRUE(importer->Initialize((k3dsData + "test1.3ds").c_str(), -1, mSettings));
    for (const bool nonBlocking : {true, false, true}) {
        VykScene* read = VykScene::Create(mManager, "read");
        bool result = importer->Import(read, nonBlocking);
        while (nonBlocking && importer->IsImporting(result)) {
        }
        EXPECT_TRUE(result) << nonBlocking << ": " << importer->GetStatus().GetErrorString();
        EXPECT_EQ(Figures(read), expected) << nonBlocking;
        read->Destroy();
    }
    importer->Destroy();
}

} // namespace vyk_3ds_reader_test
