// A VYK 5 write leaves the caller's scene as it was, and what the caller set
// reaches the file: a skin cluster keeps its one link connection. (An
// animation stack's time spans are one of the trips every version makes.)
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykScene.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"
#include "tests/support/VykSceneDump.h"

#include <string>

namespace vyk5_keeps_caller_test {

class Native5KeepsCaller : public vyk5_test::Native5
{
protected:
    VykNode* AddNode(VykScene* scene, const char* name, VykNodeAttribute* attribute = nullptr)
    {
        VykNode* node = VykNode::Create(scene, name);
        if (attribute)
            node->SetNodeAttribute(attribute);
        scene->GetRootNode()->AddChild(node);
        return node;
    }

    // Writes the scene as each file type (0 ASCII, 1 binary), checks that
    // the write changed nothing the scene dump shows and hands each path on.
    template <typename Check>
    void WriteEachType(VykScene* scene, Check check)
    {
        const std::string before = vyk_scene_dump::DumpScene(scene, PathOf(""));
        for (const int fileType : {0, 1}) {
            SCOPED_TRACE(fileType);
            const std::string path = PathOf("keeps" + std::to_string(fileType) + ".vyk");
            ASSERT_TRUE(WriteFile(scene, path, fileType));
            EXPECT_EQ(vyk_scene_dump::DumpScene(scene, PathOf("")), before);
            check(path, fileType);
        }
    }
};

TEST_F(Native5KeepsCaller, ASkinClusterKeepsOneLinkConnection)
{
    VykScene* scene = VykScene::Create(mManager, "skin");
    VykMesh* mesh = VykMesh::Create(scene, "");
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i)
        mesh->SetControlPointAt(VykVector4(i, i % 2, 0, 0), i);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    AddNode(scene, "Body", mesh);
    VykNode* bone = AddNode(scene, "Bone", VykNull::Create(scene, ""));
    VykSkin* skin = VykSkin::Create(scene, "");
    VykCluster* cluster = VykCluster::Create(scene, "");
    cluster->SetLink(bone);
    cluster->AddControlPointIndex(1, 0.5);
    skin->AddCluster(cluster);
    mesh->AddDeformer(skin);
    ASSERT_EQ(cluster->GetRootProperty().GetSrcObjectCount(), 1);

    WriteEachType(scene, [&](const std::string& path, int) {
        EXPECT_EQ(cluster->GetRootProperty().GetSrcObjectCount(), 1);
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykNode* body = read->FindNodeByName("Body");
        ASSERT_NE(body, nullptr);
        auto* back = static_cast<VykMesh*>(body->GetNodeAttribute());
        ASSERT_NE(back, nullptr);
        auto* backSkin = static_cast<VykSkin*>(back->GetDeformer(0, 1));
        ASSERT_NE(backSkin, nullptr);
        ASSERT_EQ(backSkin->GetClusterCount(), 1);
        VykNode* link = backSkin->GetCluster(0)->GetLink();
        ASSERT_NE(link, nullptr);
        EXPECT_STREQ(link->GetName(), "Bone");
        read->Destroy();
    });
    scene->Destroy();
}

} // namespace vyk5_keeps_caller_test
