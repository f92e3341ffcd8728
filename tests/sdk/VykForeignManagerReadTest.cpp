// A read into a scene of another manager than the importer's. Objects of two
// managers are never connected: a reader that makes its objects in the
// importer's manager (VYK) refuses such a scene and leaves it as it was; one
// that makes them in the scene's own manager (OBJ) reads it. Either way both
// managers are destroyed afterwards, the importer's first, without fault.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_foreign_manager_read_test {

// A VYK file of one node with a mesh, written by a manager of its own.
bool WriteVykFile(const std::string& path)
{
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "written");
    VykNode* node = VykNode::Create(scene, "node");
    node->SetNodeAttribute(VykMesh::Create(scene, "mesh"));
    scene->GetRootNode()->AddChild(node);
    VykExporter* exporter = VykExporter::Create(manager, "exporter");
    const bool written = exporter->Initialize(path.c_str()) && exporter->Export(scene);
    manager->Destroy();
    return written;
}

} // namespace vyk_foreign_manager_read_test

TEST(ForeignManagerRead, AReaderThatWouldConnectTwoManagersRefusesTheScene)
{
    VykTestTempFolder folder("vykforeign");
    ASSERT_TRUE(folder.IsValid());
    const std::string vyk = folder.PathOf("scene.vyk");
    ASSERT_TRUE(vyk_foreign_manager_read_test::WriteVykFile(vyk));
    const std::string obj = std::string(VYK_TEST_DATA_DIR) + "/obj/cube_usemtl.obj";
    struct Case {
        const char* what;
        const std::string& path;
        bool nonBlocking;
        bool read;
    };
    const Case cases[] = {
        {"VYK", vyk, false, false},
        {"VYK without blocking", vyk, true, false},
        {"OBJ", obj, false, true},
    };
    for (const Case& c : cases) {
        VykManager* importing = VykManager::Create();
        VykManager* owning = VykManager::Create();
        VykScene* scene = VykScene::Create(owning, "scene");
        scene->GetRootNode()->AddChild(VykNode::Create(scene, "kept"));
        const int members = scene->GetMemberCount();
        VykImporter* importer = VykImporter::Create(importing, "importer");
        ASSERT_TRUE(importer->Initialize(c.path.c_str())) << c.what;
        bool read = importer->Import(scene, c.nonBlocking);
        while (c.nonBlocking && importer->IsImporting(read)) {
        }
        EXPECT_EQ(read, c.read) << c.what;
        if (c.read) {
            EXPECT_GT(scene->GetMemberCount(), members) << c.what;
        } else {
            EXPECT_EQ(importer->GetStatus().GetCode(), 1) << c.what;
            EXPECT_STREQ(importer->GetStatus().GetErrorString(),
                         "Document not supported: it belongs to another manager")
                << c.what;
            EXPECT_EQ(scene->GetMemberCount(), members) << c.what;
            EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 1) << c.what;
        }
        for (int i = 0; i < scene->GetMemberCount(); ++i)
            EXPECT_EQ(scene->GetMember(i)->GetManager(), owning) << c.what << ": " << scene->GetMember(i)->GetName();
        importing->Destroy();
        owning->Destroy();
    }
}
