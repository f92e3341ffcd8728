// Progress and cancel of COLLADA imports and exports: the percentage grows
// while a document of many nodes is read; a cancel half way stops the import
// with "Import cancelled" and the scene as it was, and stops the export with
// "Export cancelled", the scene unchanged and no file left behind.
#include "VykColladaWriterTestSupport.h"

#include "tests/support/VykFolderListing.h"
#include "tests/support/VykProgressRecorder.h"
#include "tests/support/VykSceneDump.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/scene/nodes/VykNull.h"

#include <filesystem>

namespace vyk_collada_progress_test {

using namespace vyk_collada_test;

using Reports = VykProgressRecorder;

// count nodes, every fourth with a child, each placed and one animated.
std::string ManyNodes(int count)
{
    std::string nodes;
    for (int i = 0; i < count; ++i) {
        // The id is also the name, so a test can ask for the last top-level node by the count it
        // passed: 400 gives n399.
        const std::string id = "n" + std::to_string(i);
        nodes += "<node id='" + id + "' name='" + id + "'><translate sid='t'>" + std::to_string(i) + " 0 0</translate>";
        // Indices 0, 4, 8 and so on get a child, so 400 makes 100 children and 500 nodes in all.
        // The c suffix keeps the child's id apart from its parent's.
        if (i % 4 == 0)
            nodes += "<node id='" + id + "c' name='" + id + "c'><scale>2 2 2</scale></node>";
        nodes += "</node>";
    }
    // The channel targets the translate with sid t on n1, so count must be at least 2 for the
    // target to exist; the smallest count used here is 3. Node n1 starts at (1, 0, 0) and its Y
    // goes from 0 to 5 between the keys at 0 and 1.
    const std::string animation =
        "<library_animations><animation id='a'><source id='a-in'><float_array id='a-in-array' count='2'>0 1"
        "</float_array><technique_common><accessor source='#a-in-array' count='2' stride='1'><param type='float'/>"
        "</accessor></technique_common></source><source id='a-out'><float_array id='a-out-array' count='2'>0 5"
        "</float_array><technique_common><accessor source='#a-out-array' count='2' stride='1'><param type='float'/>"
        "</accessor></technique_common></source><sampler id='a-s'><input semantic='INPUT' source='#a-in'/>"
        "<input semantic='OUTPUT' source='#a-out'/></sampler><channel source='#a-s' target='n1/t.Y'/></animation>"
        "</library_animations>";
    return Document(animation, nodes);
}

class ColladaProgressTest : public ColladaWriterTest
{
protected:
    // Imports path into mScene through the importer with the reports' callback.
    bool Import(const std::string& path, Reports& reports)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        bool imported = importer->Initialize(path.c_str());
        // The callback is set after Initialize, so nothing Initialize does is reported to it. The
        // test that hands a tracker to the reader before FileOpen covers the reports of the parse.
        importer->SetProgressCallback(&Reports::Report, &reports);
        imported = imported && importer->Import(mScene);
        // The status is fetched while the importer still exists, since the tests look at mStatus
        // after Destroy. It is fetched after a failed Initialize too, where the short circuit
        // skips Import.
        mStatus = importer->GetStatus();
        importer->Destroy();
        return imported;
    }
    bool Export(const std::string& path, Reports& reports)
    {
        // Mirrors Import: a failed Initialize skips the export, yet the status is still collected
        // and the exporter destroyed.
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        bool exported = exporter->Initialize(path.c_str(), -1, mSettings);
        exporter->SetProgressCallback(&Reports::Report, &reports);
        exported = exported && exporter->Export(mScene);
        mStatus = exporter->GetStatus();
        exporter->Destroy();
        return exported;
    }
};

TEST_F(ColladaProgressTest, ProgressGrowsWhileManyNodesAreRead)
{
    const std::string path = mFolder.WriteFile("many.dae", ManyNodes(400));
    Reports reports;
    ASSERT_TRUE(Import(path, reports)) << mStatus.GetErrorString();
    ASSERT_NE(Node("n399"), nullptr);
    // Reports come during the read, not only the final one.
    ASSERT_GT(reports.percents.size(), 20u);
    // Growth is checked strictly for every report but the last, which may repeat the one before
    // it. With 25 reports, indices 1 to 23 must grow, while index 24 must only be in range and
    // equal 100.
    for (size_t i = 0; i < reports.percents.size(); ++i) {
        EXPECT_GT(reports.percents[i], 0.0f) << i;
        EXPECT_LE(reports.percents[i], 100.0f) << i;
        if (i > 0 && i + 1 < reports.percents.size()) {
            EXPECT_GT(reports.percents[i], reports.percents[i - 1]) << i;
        }
    }
    EXPECT_LT(reports.percents[reports.percents.size() / 2], 100.0f);
    EXPECT_EQ(reports.percents.back(), 100.0f);
}

TEST_F(ColladaProgressTest, CancelledImportLeavesTheSceneAsItWas)
{
    const std::string path = mFolder.WriteFile("many.dae", ManyNodes(400));
    // The scene already holds what an earlier import read.
    Reports first;
    ASSERT_TRUE(Import(mFolder.WriteFile("first.dae", ManyNodes(3)), first));
    // The reports of a whole import of the document, into another scene.
    Reports counted;
    // Import reads into mScene, so the member is pointed at a throwaway scene for the counting run
    // and put back before the cancelled one. The scene under test thus still holds just first.dae.
    VykScene* reference = mScene;
    mScene = VykScene::Create(mManager, "reference");
    ASSERT_TRUE(Import(path, counted));
    mScene->Destroy();
    mScene = reference;
    // With at least 5 reports the cancel falls on the second or later, which leaves the second to
    // last report used below a valid index.
    ASSERT_GT(counted.percents.size(), 4u);

    const std::string before = vyk_scene_dump::DumpScene(mScene, "");
    const int childrenBefore = mScene->GetRootNode()->GetChildCount();
    Reports cancelling;
    cancelling.cancelAt = counted.percents.size() / 2;
    EXPECT_FALSE(Import(path, cancelling));
    EXPECT_STREQ(mStatus.GetErrorString(), "Import cancelled");
    // The second to last report is the one compared, so the value of the very last report after a
    // cancel is left open.
    EXPECT_NE(mStatus.GetCode(), 0);
    // The read stopped at the cancel rather than running to its end.
    EXPECT_LT(cancelling.percents[cancelling.percents.size() - 2], 60.0f);
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), childrenBefore);
    EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before);
    EXPECT_FALSE(HasDetail("Unable to parse xml/dae file\n"));
}

TEST_F(ColladaProgressTest, ATrackerHandedOverBeforeTheOpenCountsAndCancelsTheParse)
{
    // The parse is the first quarter of the run: its reports come before the
    // read's, and the whole run grows to its end.
    const std::string path = mFolder.WriteFile("many.dae", ManyNodes(2000));
    struct Case
    {
        const char* what;
        // Zero lets the run go to its end; any other value is the number of the report at which it
        // is cancelled.
        size_t cancelAt;
    };
    const Case cases[] = {{"whole run", 0}, {"cancelled in the parse", 3}};
    for (const Case& c : cases) {
        NewLog();
        // Dumped anew for each case: the whole run fills mScene with its 2500 nodes, and the
        // cancelled run after it must leave those as they are.
        const std::string before = vyk_scene_dump::DumpScene(mScene, "");
        Reports reports;
        reports.cancelAt = c.cancelAt;
        // The tracker is given the address of the reports and the reader that of the tracker.
        // Declared in this order they are destroyed in reverse, so neither pointer outlives what
        // it points to.
        VykProgressTracker tracker;
        tracker.SetProgressCallback(&Reports::Report, &reports);
        VykColladaReader reader(mManager, 0);
        // The handler must be in place before FileOpen, because the parse happens there and its
        // reports would otherwise be missed.
        reader.SetProgressHandler(&tracker);
        const bool opened = reader.FileOpen(path.c_str());
        // The count at this point divides the reports: those below this index came from the parse,
        // the later ones from Read.
        const size_t parseReports = reports.percents.size();
        if (c.cancelAt > 0) {
            EXPECT_FALSE(opened) << c.what;
            EXPECT_STREQ(reader.GetStatus()->GetErrorString(), "Import cancelled") << c.what;
            // Exactly as many reports as cancelAt means that none followed the one that cancelled.
            EXPECT_EQ(parseReports, c.cancelAt) << c.what;
            EXPECT_FALSE(reader.Read(mScene)) << c.what;
            EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before) << c.what;
            EXPECT_FALSE(HasDetail("Unable to parse xml/dae file\n")) << c.what;
            continue;
        }
        ASSERT_TRUE(opened) << c.what;
        ASSERT_GT(parseReports, 10u) << c.what;
        EXPECT_LE(reports.percents[parseReports - 1], 25.0f) << c.what;
        ASSERT_TRUE(reader.Read(mScene)) << reader.GetStatus()->GetErrorString();
        ASSERT_GT(reports.percents.size(), parseReports + 10) << c.what;
        // Unlike the import through the importer, the last pair must grow as well, and the end
        // needs only to pass 99 rather than equal 100.
        for (size_t i = 1; i < reports.percents.size(); ++i) {
            EXPECT_GT(reports.percents[i], reports.percents[i - 1]) << c.what << " " << i;
        }
        EXPECT_GT(reports.percents.back(), 99.0f) << c.what;
        EXPECT_NE(Node("n1999"), nullptr) << c.what;
    }
}

TEST_F(ColladaProgressTest, CancelledExportLeavesNoFileAndTheSceneUnchanged)
{
    for (int i = 0; i < 300; ++i) {
        VykNode* node = VykNode::Create(static_cast<VykObject*>(mScene), ("n" + std::to_string(i)).c_str());
        node->SetNodeAttribute(VykNull::Create(static_cast<VykObject*>(mScene), ""));
        node->FindProperty("Lcl Translation").Set(VykDouble3(i, 0.0, 0.0), false);
        mScene->GetRootNode()->AddChild(node);
    }
    Reports counted;
    ASSERT_TRUE(Export(mFolder.PathOf("reference/scene.dae"), counted)) << mStatus.GetErrorString();
    ASSERT_GT(counted.percents.size(), 4u);
    for (size_t i = 1; i + 1 < counted.percents.size(); ++i)
        EXPECT_GT(counted.percents[i], counted.percents[i - 1]) << i;

    // Dumped after the complete export, so the comparison at the end concerns the cancelled export
    // alone.
    const std::string before = vyk_scene_dump::DumpScene(mScene, "");
    const std::string folder = mFolder.PathOf("cancel");
    // The folder is made beforehand and is empty, so whatever the listing finds in it was left by
    // the cancelled export. The listing also catches a file under another name than scene.dae.
    std::filesystem::create_directories(folder);
    Reports cancelling;
    cancelling.cancelAt = counted.percents.size() / 2;
    EXPECT_FALSE(Export(folder + "/scene.dae", cancelling));
    EXPECT_STREQ(mStatus.GetErrorString(), "Export cancelled");
    EXPECT_FALSE(std::filesystem::exists(folder + "/scene.dae"));
    EXPECT_TRUE(VykFolderNames(folder).empty());
    EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before);
}

} // namespace vyk_collada_progress_test
