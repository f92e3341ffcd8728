// Non-blocking imports and exports caught in their middle: an importer, an
// exporter or their whole manager destroyed while the worker runs waits for
// it and leaves a complete scene or file; a cancel made right after Import
// returned stops the run and leaves the scene as it was. The suite names
// hold "Thread" so that the ThreadSanitizer run picks them up.
#include "tests/support/VykQuadRow.h"
#include "tests/support/VykSceneDump.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_non_blocking_run_test {

// Enough objects that a run is still busy long after its call returned.
constexpr int kQuadCount = 1500;

// Waits for a non-blocking run and answers its result.
template <typename Run>
bool Collect(Run* run, bool (Run::*poll)(bool&))
{
    bool result = false;
    while ((run->*poll)(result)) {
    }
    return result;
}

class NonBlockingRunThread : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create();
        mFile = PathOf("quads.vyk");
        VykScene* scene = VykScene::Create(mManager, "quads");
        vyk_test::AddQuadRow(scene, kQuadCount);
        mNodeCount = scene->GetNodeCount();
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        ASSERT_TRUE(exporter->Initialize(mFile.c_str()) && exporter->Export(scene));
        exporter->Destroy();
        scene->Destroy();
    }
    void TearDown() override
    {
        if (mManager)
            mManager->Destroy();
    }

    // The number of nodes a blocking import of path gives; -1 when it fails.
    int NodesIn(const std::string& path)
    {
        VykImporter* importer = VykImporter::Create(mManager, "check");
        VykScene* scene = VykScene::Create(mManager, "check");
        const bool read = importer->Initialize(path.c_str()) && importer->Import(scene);
        const int count = read ? scene->GetNodeCount() : -1;
        scene->Destroy();
        importer->Destroy();
        return count;
    }

    VykManager* mManager = nullptr;
    std::string mFile;
    int mNodeCount = 0;
};

TEST_F(NonBlockingRunThread, DestroyingABusyImporterWaitsForItsRun)
{
    for (int round = 0; round < 5; ++round) {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        VykScene* scene = VykScene::Create(mManager, "scene");
        ASSERT_TRUE(importer->Initialize(mFile.c_str()));
        ASSERT_TRUE(importer->Import(scene, true));
        importer->Destroy();
        EXPECT_EQ(scene->GetNodeCount(), mNodeCount) << round;
        scene->Destroy();
    }
}

TEST_F(NonBlockingRunThread, DestroyingABusyExporterWaitsForItsRun)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    vyk_test::AddQuadRow(scene, kQuadCount);
    for (int round = 0; round < 5; ++round) {
        const std::string path = PathOf("out" + std::to_string(round) + ".vyk");
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        ASSERT_TRUE(exporter->Initialize(path.c_str()));
        ASSERT_TRUE(exporter->Export(scene, true));
        exporter->Destroy();
        EXPECT_EQ(NodesIn(path), mNodeCount) << round;
    }
    scene->Destroy();
}

// The manager goes with an import and an export of its own under way: both
// end before any of its objects or services go.
TEST_F(NonBlockingRunThread, DestroyingAManagerWithBusyRunsWaitsForThem)
{
    for (int round = 0; round < 3; ++round) {
        const std::string path = PathOf("out" + std::to_string(round) + ".vyk");
        VykManager* other = VykManager::Create();
        VykScene* written = VykScene::Create(other, "written");
        vyk_test::AddQuadRow(written, kQuadCount);
        VykExporter* exporter = VykExporter::Create(other, "exporter");
        VykImporter* importer = VykImporter::Create(other, "importer");
        ASSERT_TRUE(exporter->Initialize(path.c_str()));
        ASSERT_TRUE(importer->Initialize(mFile.c_str()));
        ASSERT_TRUE(importer->Import(VykScene::Create(other, "read"), true));
        ASSERT_TRUE(exporter->Export(written, true));
        other->Destroy();
        EXPECT_EQ(NodesIn(path), mNodeCount) << round;
    }
}

// A cancel made right after a non-blocking Import returned is never lost to
// the start of the run: the scene stays as it was, every time.
TEST_F(NonBlockingRunThread, ACancelRightAfterImportReturnedStopsTheRun)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNode* kept = VykNode::Create(scene, "Kept");
    scene->GetRootNode()->AddChild(kept);
    const std::string before = vyk_scene_dump::DumpScene(scene, "");
    VykImporter* importer = VykImporter::Create(mManager, "importer");
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(importer->Initialize(mFile.c_str()));
        ASSERT_TRUE(importer->Import(scene, true));
        EXPECT_LT(importer->GetProgress(), 100.0f) << round;
        importer->GetProgressTracker().Cancel();
        EXPECT_FALSE(Collect(importer, &VykImporter::IsImporting)) << round;
        EXPECT_EQ(importer->GetStatus().GetCode(), VykStatus::UnknownError) << round;
        EXPECT_STREQ(importer->GetStatus().GetErrorString(), "Import cancelled") << round;
        EXPECT_FLOAT_EQ(importer->GetProgress(), 100.0f) << round;
        ASSERT_EQ(vyk_scene_dump::DumpScene(scene, ""), before) << round;
    }
    // Without a cancel the same importer reads the whole file.
    ASSERT_TRUE(importer->Initialize(mFile.c_str()));
    ASSERT_TRUE(importer->Import(scene, true));
    EXPECT_TRUE(Collect(importer, &VykImporter::IsImporting));
    EXPECT_GE(scene->GetNodeCount(), mNodeCount);
    importer->Destroy();
}

} // namespace vyk_non_blocking_run_test
