/*
 * Checks that stored bind data follows a node whose pivots are folded into its origin: bind pose
 * entries, the transform matrix of clusters deforming its mesh, and the link matrix of clusters
 * linked to it. Each test builds its own manager and scene, resets the pivots through the parent
 * and compares the stored matrices with a product worked out by the helpers here. The matrices are
 * for row vectors, with the translation in the last row, so the left factor acts first.
 */
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

namespace vyk_node_pivot_reset_pose_test {

// The test's own product of row-vector matrices: a then b.
VykMatrix Then(const VykMatrix& a, const VykMatrix& b)
{
    // All sixteen entries are written below, so the starting value does not matter. For row
    // vectors p * (a * b) equals (p * a) * b, which is why a acts first.
    VykMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(r, k) * b.Get(k, c);
            m[r][c] = sum;
        }
    return m;
}

VykMatrix Translation(double x, double y, double z)
{
    // Only the last row is written, so this relies on a new matrix being the identity.
    VykMatrix m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

void ExpectNear(const VykMatrix& got, const VykMatrix& want)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.Get(r, c), want.Get(r, c), 1e-9) << r << "," << c;
}

TEST(VykNodePivotResetPoseTest, BindPoseEntriesAndClusterTransformsFollowTheMovedPivot)
{
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    VykNode* parent = VykNode::Create(scene, "parent");
    VykNode* node = VykNode::Create(scene, "node");
    // Stays outside the tree being reset: its pose entry is there to show that entries of other
    // nodes are left alone.
    VykNode* other = VykNode::Create(scene, "other");
    scene->GetRootNode()->AddChild(parent);
    parent->AddChild(node);
    // Mesh, skin and cluster are chained to the node because the cluster's transform is reached
    // through the node's own geometry.
    VykMesh* mesh = VykMesh::Create(manager, "mesh");
    node->SetNodeAttribute(mesh);
    VykSkin* skin = VykSkin::Create(manager, "skin");
    mesh->AddDeformer(skin);
    VykCluster* cluster = VykCluster::Create(manager, "cluster");
    cluster->SetLink(other);
    const VykAffineMatrix transform(VykVector4(4, 0, 1, 1), VykVector4(0, 30, 0, 1), VykVector4(2, 2, 2, 1));
    cluster->SetTransformMatrix(transform);
    skin->AddCluster(cluster);
    // Pivot (1, 2, 3) less scaling offset (0.5, 0, 0) gives the shift (0.5, 2, 3) used in the
    // expected matrices.
    node->SetRotationPivot(0, VykVector4(1, 2, 3, 0));
    node->SetScalingOffset(0, VykVector4(0.5, 0, 0, 0));

    VykPose* bind = VykPose::Create(manager, "bind");
    bind->SetIsBindPose(true);
    scene->AddPose(bind);
    const VykMatrix m(VykAffineMatrix(VykVector4(1, 1, 0, 1), VykVector4(0, 0, 45, 1), VykVector4(1, 1, 1, 1)));
    bind->Add(node, m);
    bind->Add(other, Translation(9, 0, 0));
    VykPose* rest = VykPose::Create(manager, "rest");
    scene->AddPose(rest);
    rest->Add(node, m);

    parent->ResetPivotsToOrigin(VykVector4(0, 0, 0, 0));
    // q = rotation pivot - scaling offset; K = T(q) comes first.
    const VykMatrix k = Translation(0.5, 2, 3);
    // The count is checked before entries are read by index. The node was added first but is
    // expected last, with the other entry moved up to 0, so code must not rely on an entry keeping
    // its index through a reset.
    ASSERT_EQ(bind->GetCount(), 2);
    EXPECT_EQ(bind->GetNode(0), other);
    ASSERT_EQ(bind->GetNode(1), node);
    ExpectNear(bind->GetMatrix(1), Then(k, m));
    EXPECT_FALSE(bind->IsLocalMatrix(1));
    ExpectNear(VykMatrix(cluster->GetTransformMatrix()), Then(k, VykMatrix(transform)));
    // Rest poses keep their entries.
    ExpectNear(rest->GetMatrix(0), m);
    manager->Destroy();
}

TEST(VykNodePivotResetPoseTest, LinkMatricesOfClustersFollowUnlessTheLinkIsASkeleton)
{
    struct Case
    {
        const char* what;
        bool skeleton;
    };
    const Case cases[] = {{"null link", false}, {"skeleton link", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykManager* manager = VykManager::Create(VykSceneKernelRoles());
        VykScene* scene = VykScene::Create(manager, "scene");
        VykNode* parent = VykNode::Create(scene, "parent");
        VykNode* link = VykNode::Create(scene, "link");
        scene->GetRootNode()->AddChild(parent);
        parent->AddChild(link);
        if (c.skeleton)
            link->SetNodeAttribute(VykSkeleton::Create(manager, "bone"));
        else
            link->SetNodeAttribute(VykNull::Create(manager, "null"));
        // Neither cluster is added to a skin, so the link matrix has to be found from the link's
        // side. The second cluster is linked to the parent, which has no pivots, and serves as the
        // control.
        VykCluster* linked = VykCluster::Create(manager, "linked");
        linked->SetLink(link);
        VykCluster* other = VykCluster::Create(manager, "other");
        other->SetLink(parent);
        // Rotation and uneven scaling make the order of the product matter: applying the shift
        // after this matrix instead of before it would give a different result.
        const VykAffineMatrix l(VykVector4(1, -2, 3, 1), VykVector4(10, 20, 30, 1), VykVector4(1, 2, 1, 1));
        linked->SetTransformLinkMatrix(l);
        other->SetTransformLinkMatrix(l);
        link->SetRotationPivot(0, VykVector4(2, 0, 1, 0));
        link->SetScalingOffset(0, VykVector4(0, -1, 0, 0));

        parent->ResetPivotsToOrigin(VykVector4(0, 0, 0, 0));
        // q = rotation pivot - scaling offset = (2, 1, 1); L * T(q) applies T(q) first.
        const VykMatrix expected = c.skeleton ? VykMatrix(l) : Then(Translation(2, 1, 1), VykMatrix(l));
        ExpectNear(VykMatrix(linked->GetTransformLinkMatrix()), expected);
        ExpectNear(VykMatrix(other->GetTransformLinkMatrix()), VykMatrix(l)); // the parent folds nothing
        manager->Destroy();
    }
}

} // namespace vyk_node_pivot_reset_pose_test
