// A drawing whose work lies in block expansions: its ENTITIES section holds
// a few INSERTs of a block that inserts a large block many times. The
// progress grows through the expansions, and a cancel during them stops the
// import and leaves the scene as it was, in every way of making nodes.
#include "tests/formats/dxf/VykDxfTestSupport.h"
#include "tests/support/VykProgressRecorder.h"
#include "tests/support/VykSceneDump.h"

#include <string>

namespace vyk_dxf_insert_progress_test {

using vyk_dxf_test::Pairs;

// Block "TILE" of 300 faces, block "ROW" of 20 INSERTs of TILE, and 4 INSERTs
// of ROW in the ENTITIES section: the expansions read TILE 80 times.
std::string ExpansionDrawing()
{
    Pairs pairs = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "TILE"}, {10, "0"}, {20, "0"}, {30, "0"}};
    for (int f = 0; f < 300; ++f) {
        const std::string x = std::to_string(f);
        const std::string x1 = std::to_string(f + 1);
        pairs.insert(pairs.end(), {{0, "3DFACE"}, {8, "0"},  {10, x},  {20, "0"}, {30, "0"}, {11, x1}, {21, "0"},
                                   {31, "0"},     {12, x1}, {22, "1"}, {32, "0"}, {13, x},   {23, "1"}, {33, "0"}});
    }
    pairs.insert(pairs.end(), {{0, "ENDBLK"}, {0, "BLOCK"}, {2, "ROW"}, {10, "0"}, {20, "0"}, {30, "0"}});
    for (int i = 0; i < 20; ++i)
        pairs.insert(pairs.end(), {{0, "INSERT"}, {2, "TILE"}, {10, "0"}, {20, std::to_string(2 * i)}, {30, "0"}});
    pairs.insert(pairs.end(), {{0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    for (int i = 0; i < 4; ++i)
        pairs.insert(pairs.end(), {{0, "INSERT"}, {2, "ROW"}, {10, std::to_string(400 * i)}, {20, "0"}, {30, "0"}});
    pairs.insert(pairs.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return vyk_dxf_test::Drawing(pairs);
}

class VykDxfInsertProgress : public vyk_dxf_test::VykDxfTest
{
protected:
    // Imports the file with the recorder following; the scene's listing
    // before and after in before and after.
    bool ImportFollowed(const std::string& path, VykProgressRecorder& recorder, std::string& before,
                        std::string& after)
    {
        before = vyk_scene_dump::DumpScene(mScene, "");
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        importer->SetProgressCallback(&VykProgressRecorder::Report, &recorder);
        const bool imported = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(mScene);
        mStatus = importer->GetStatus();
        importer->Destroy();
        after = vyk_scene_dump::DumpScene(mScene, "");
        return imported;
    }
};

TEST_F(VykDxfInsertProgress, ExpansionsAdvanceTheProgressAndACancelAmongThemLeavesTheScene)
{
    const std::string path = mFolder.WriteFile("rows.dxf", ExpansionDrawing());
    for (const int derivation : {0, 1, 2}) {
        SCOPED_TRACE(derivation);
        Reset();
        SetDerivation(derivation);
        VykProgressRecorder watched;
        std::string before, after;
        ASSERT_TRUE(ImportFollowed(path, watched, before, after)) << mStatus.GetErrorString();
        ASSERT_NE(after, before);
        // Nearly all the work is in the expansions: it is reported in many
        // growing steps (one per percent at most), the last one complete.
        ASSERT_GE(watched.percents.size(), 50u);
        for (size_t i = 1; i < watched.percents.size(); ++i)
            ASSERT_GT(watched.percents[i], watched.percents[i - 1]) << i;
        EXPECT_LT(watched.percents.front(), 10.0f);
        EXPECT_EQ(watched.percents.back(), 100.0f);

        Reset();
        SetDerivation(derivation);
        VykProgressRecorder cancelling;
        cancelling.cancelAt = watched.percents.size() / 2;
        EXPECT_FALSE(ImportFollowed(path, cancelling, before, after));
        EXPECT_NE(std::string(mStatus.GetErrorString()).find("Import cancelled"), std::string::npos) << mStatus.GetErrorString();
        EXPECT_EQ(after, before);
        // The expansions stop at the cancel: at most the run's closing report follows.
        EXPECT_LE(cancelling.percents.size(), cancelling.cancelAt + 1);
    }
}

} // namespace vyk_dxf_insert_progress_test
