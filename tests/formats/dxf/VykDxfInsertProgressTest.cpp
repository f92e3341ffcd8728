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

// The pairs of the BLOCKS section: block "TILE" of 300 faces on the layer
// named layer, and block "ROW" of 20 INSERTs of TILE.
Pairs ExpansionBlocks(const std::string& layer)
{
    Pairs pairs = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "TILE"}, {10, "0"}, {20, "0"}, {30, "0"}};
    for (int f = 0; f < 300; ++f) {
        const std::string x = std::to_string(f);
        const std::string x1 = std::to_string(f + 1);
        pairs.insert(pairs.end(), {{0, "3DFACE"}, {8, layer}, {10, x},  {20, "0"}, {30, "0"}, {11, x1}, {21, "0"},
                                   {31, "0"},     {12, x1},   {22, "1"}, {32, "0"}, {13, x},   {23, "1"}, {33, "0"}});
    }
    pairs.insert(pairs.end(), {{0, "ENDBLK"}, {0, "BLOCK"}, {2, "ROW"}, {10, "0"}, {20, "0"}, {30, "0"}});
    for (int i = 0; i < 20; ++i)
        pairs.insert(pairs.end(), {{0, "INSERT"}, {2, "TILE"}, {10, "0"}, {20, std::to_string(2 * i)}, {30, "0"}});
    pairs.insert(pairs.end(), {{0, "ENDBLK"}, {0, "ENDSEC"}});
    return pairs;
}

// The pairs of the ENTITIES section: 4 INSERTs of ROW, and before them the
// extra pairs.
Pairs ExpansionEntities(const Pairs& extra = {})
{
    Pairs pairs = {{0, "SECTION"}, {2, "ENTITIES"}};
    pairs.insert(pairs.end(), extra.begin(), extra.end());
    for (int i = 0; i < 4; ++i)
        pairs.insert(pairs.end(), {{0, "INSERT"}, {2, "ROW"}, {10, std::to_string(400 * i)}, {20, "0"}, {30, "0"}});
    pairs.insert(pairs.end(), {{0, "ENDSEC"}});
    return pairs;
}

// The blocks, then 4 INSERTs of ROW in the ENTITIES section: the expansions
// read TILE 80 times.
std::string ExpansionDrawing()
{
    Pairs pairs = ExpansionBlocks("0");
    const Pairs entities = ExpansionEntities();
    pairs.insert(pairs.end(), entities.begin(), entities.end());
    pairs.push_back({0, "EOF"});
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

// The work the expansions will do is known from the start however the text
// is laid out: the progress grows in small, even steps up to the end, neither
// stopping short of 100 percent before the closing report nor reaching it early.
TEST_F(VykDxfInsertProgress, ExpansionsAreCountedFromTheStartWhateverTheLayoutOfTheText)
{
    // The word INSERT also as a layer name, a text and a block name, and an
    // INSERT of a block the drawing lacks.
    const Pairs decoys = {{0, "TEXT"}, {8, "INSERT"}, {1, "INSERT"}, {0, "INSERT"}, {2, "NONE"}, {8, "INSERT"}};
    struct Case
    {
        const char* name;
        bool blocksLast;
        const char* layer;
        Pairs extra;
        const char* lineEnd;
        const char* codePadding;
    };
    const Case cases[] = {
        {"line feeds", false, "0", {}, "\n", ""},
        {"carriage returns and line feeds, padded codes", false, "0", {}, "\r\n", "  "},
        {"the word in other places", false, "INSERT", decoys, "\n", ""},
        {"blocks after the entities", true, "0", decoys, "\n", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pairs blocks = ExpansionBlocks(c.layer);
        const Pairs entities = ExpansionEntities(c.extra);
        Pairs pairs = c.blocksLast ? entities : blocks;
        const Pairs& second = c.blocksLast ? blocks : entities;
        pairs.insert(pairs.end(), second.begin(), second.end());
        pairs.push_back({0, "EOF"});
        std::string text;
        for (const auto& [code, value] : pairs)
            text += c.codePadding + std::to_string(code) + c.lineEnd + value + c.lineEnd;
        for (const int derivation : {0, 2}) {
            SCOPED_TRACE(derivation);
            Reset();
            SetDerivation(derivation);
            VykProgressRecorder watched;
            std::string before, after;
            ASSERT_TRUE(ImportFollowed(mFolder.WriteFile("layout.dxf", text), watched, before, after))
                << mStatus.GetErrorString();
            ASSERT_GE(watched.percents.size(), 50u);
            EXPECT_LT(watched.percents.front(), 5.0f);
            float previous = 0.0f;
            for (const float percent : watched.percents) {
                EXPECT_GT(percent, previous);
                EXPECT_LT(percent - previous, 5.0f);
                previous = percent;
            }
            EXPECT_EQ(previous, 100.0f);
        }
    }
}

} // namespace vyk_dxf_insert_progress_test
