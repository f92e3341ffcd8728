/*
 * Checks the box a scene computes around its nodes, using meshes of two control points whose nodes
 * are moved by a local translation. The first test covers the union, the skipping of hidden nodes
 * and the restriction to selected ones. The second separates two failures that both return false:
 * no node to consider, and nodes to consider that yield no box.
 */
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

namespace vyk_scene_bounding_box_test {

class VykSceneBoundingBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // A member node holding a mesh with the two points, moved by t.
    VykNode* AddMeshNode(const char* name, const VykVector4& a, const VykVector4& b, const VykDouble3& t)
    {
        VykNode* node = VykNode::Create(mManager, name);
        VykMesh* mesh = VykMesh::Create(mManager, name);
        // The two points are opposite corners, so they alone fix the mesh's box.
        mesh->SetControlPointAt(a, 0);
        mesh->SetControlPointAt(b, 1);
        node->AddNodeAttribute(mesh);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(t);
        mScene->AddNode(node);
        return node;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(VykSceneBoundingBoxTest, UnitesTheShownNodesAndCentresTheBox)
{
    VykNode* first = AddMeshNode("first", VykVector4(-1, -1, -1, 1), VykVector4(1, 1, 1, 1), VykDouble3(0, 0, 0));
    VykNode* second = AddMeshNode("second", VykVector4(0, 0, 0, 1), VykVector4(2, 2, 2, 1), VykDouble3(10, 0, 0));
    VykNode* hidden = AddMeshNode("hidden", VykVector4(0, 0, 0, 1), VykVector4(1, 1, 1, 1), VykDouble3(0, 50, 0));
    hidden->GetNodeProperties()[VykNodeProperty::Show].Set(false);
    mScene->AddNode(VykNode::Create(mManager, "empty")); // a candidate without a box

    VykVector4 min, max, centre;
    ASSERT_TRUE(mScene->ComputeBoundingBox(min, max, centre));
    // In x the first node spans -1 to 1 and the second 0 to 2 moved by 10, giving -1 to 12 and a
    // centre of 5.5. The hidden node would have raised the y maximum to 51. The results carry 0 in
    // the fourth component although the points have 1.
    EXPECT_EQ(min, VykVector4(-1, -1, -1, 0));
    EXPECT_EQ(max, VykVector4(12, 2, 2, 0));
    EXPECT_EQ(centre, VykVector4(5.5, 0.5, 0.5, 0));

    // Selected only: the second node alone.
    second->SetSelected(true);
    ASSERT_TRUE(mScene->ComputeBoundingBox(min, max, centre, true));
    EXPECT_EQ(min, VykVector4(10, 0, 0, 0));
    EXPECT_EQ(max, VykVector4(12, 2, 2, 0));
    (void)first;
}

TEST_F(VykSceneBoundingBoxTest, NoCandidateLeavesTheOutputsAndNoBoxGivesFalse)
{
    VykNode* node = AddMeshNode("node", VykVector4(0, 0, 0, 1), VykVector4(1, 1, 1, 1), VykDouble3(0, 0, 0));
    node->GetNodeProperties()[VykNodeProperty::Show].Set(false);
    // The root counts as a node as well, so it must be hidden too before no candidate is left.
    mScene->GetRootNode()->GetNodeProperties()[VykNodeProperty::Show].Set(false);
    VykVector4 min(7, 7, 7, 7), max(8, 8, 8, 8), centre(9, 9, 9, 9);
    EXPECT_FALSE(mScene->ComputeBoundingBox(min, max, centre));
    EXPECT_EQ(min, VykVector4(7, 7, 7, 7));
    EXPECT_EQ(centre, VykVector4(9, 9, 9, 9));

    mScene->AddNode(VykNode::Create(mManager, "empty"));
    EXPECT_FALSE(mScene->ComputeBoundingBox(min, max, centre));
    EXPECT_EQ(centre, VykVector4(0, 0, 0, 0));
    // Unlike the case above, the outputs are overwritten here: the centre is zeroed and the
    // minimum holds a huge number, so they mean nothing when the result is false.
    EXPECT_GT(min.X(), 1e300);
}

} // namespace vyk_scene_bounding_box_test
