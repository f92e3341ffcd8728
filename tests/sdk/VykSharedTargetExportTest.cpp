// Two exporters that write the same file: whatever order their runs take,
// the file ends as one whole export, never a mix of the two, and no
// temporary file stays beside it.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykFolderListing.h"
#include "tests/support/VykSceneDump.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vyk_shared_target_export_test {

// A scene of count nodes, each with a small mesh.
VykScene* MakeScene(VykManager* manager, int count)
{
    VykScene* scene = VykScene::Create(manager, "scene");
    for (int i = 0; i < count; ++i) {
        VykNode* node = VykNode::Create(scene, ("node" + std::to_string(i)).c_str());
        VykMesh* mesh = VykMesh::Create(scene, ("mesh" + std::to_string(i)).c_str());
        mesh->InitControlPoints(3);
        mesh->SetControlPointAt(VykVector4(0, 0, 0, 1), 0);
        mesh->SetControlPointAt(VykVector4(1, 0, i, 1), 1);
        mesh->SetControlPointAt(VykVector4(0, 1, 0, 1), 2);
        mesh->BeginPolygon();
        for (int corner = 0; corner < 3; ++corner)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
    }
    return scene;
}

// The dump of what a fresh importer reads from path; empty when it fails.
std::string ReadBack(const std::string& path)
{
    VykManager* manager = VykManager::Create();
    VykImporter* importer = VykImporter::Create(manager, "importer");
    VykScene* scene = VykScene::Create(manager, "scene");
    std::string dump;
    if (importer->Initialize(path.c_str()) && importer->Import(scene))
        dump = vyk_scene_dump::DumpScene(scene, "");
    manager->Destroy();
    return dump;
}

} // namespace vyk_shared_target_export_test

namespace vst = vyk_shared_target_export_test;

TEST(SharedTargetExport, TheFileHoldsOneWholeExport)
{
    VykTestTempFolder folder("vykshared");
    ASSERT_TRUE(folder.IsValid());
    for (const char* name : {"shared.vyk", "shared.obj"}) {
        const std::string path = folder.PathOf(name);
        // Each exporter in a manager of its own, so that their runs may overlap.
        VykManager* first = VykManager::Create();
        VykManager* second = VykManager::Create();
        VykScene* small = vst::MakeScene(first, 2);
        VykScene* large = vst::MakeScene(second, 60);
        VykExporter* a = VykExporter::Create(first, "a");
        VykExporter* b = VykExporter::Create(second, "b");
        ASSERT_TRUE(a->Initialize(path.c_str()));
        ASSERT_TRUE(b->Initialize(path.c_str()));
        // What each export alone leaves.
        ASSERT_TRUE(a->Export(small)) << name;
        const std::string smallRead = vst::ReadBack(path);
        ASSERT_TRUE(b->Export(large)) << name;
        const std::string largeRead = vst::ReadBack(path);
        ASSERT_FALSE(smallRead.empty()) << name;
        ASSERT_NE(smallRead, largeRead) << name;
        const std::set<std::string> listed = VykFolderNames(folder.Path());

        // Interleaved: the first has made its output when the second writes;
        // the first to finish is the last to replace the file.
        ASSERT_TRUE(a->CreateOutput()) << name;
        EXPECT_TRUE(b->Export(large)) << name;
        EXPECT_TRUE(a->Export(small)) << name;
        EXPECT_EQ(vst::ReadBack(path), smallRead) << name;

        // At once, on two workers: one of the two whole exports.
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(a->Export(small, true)) << name;
            ASSERT_TRUE(b->Export(large, true)) << name;
            bool resultA = false;
            bool resultB = false;
            while (a->IsExporting(resultA) || b->IsExporting(resultB)) {
            }
            EXPECT_TRUE(resultA) << name << ": " << a->GetStatus().GetErrorString();
            EXPECT_TRUE(resultB) << name << ": " << b->GetStatus().GetErrorString();
            const std::string read = vst::ReadBack(path);
            EXPECT_TRUE(read == smallRead || read == largeRead) << name;
        }
        EXPECT_EQ(VykFolderNames(folder.Path()), listed) << name;
        first->Destroy();
        second->Destroy();
    }
}
