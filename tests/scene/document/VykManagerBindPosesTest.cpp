/*
 * Checks how CreateMissingBindPoses gives bind poses to skinned meshes that have none. A fixture
 * makes a manager and a scene for each test, and its helpers build nodes and skins whose clusters
 * carry known matrices. Each test sets up its scene, runs the call, then looks at how many poses
 * the scene holds and what is in them. Expected matrices come from a small matrix kit written
 * here, so the results are compared with arithmetic done apart from the SDK.
 */
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>

namespace vyk_manager_bind_poses_test {

// Row-vector matrices (p * M, translation in row 3) with plain products.
using M4 = std::array<std::array<double, 4>, 4>;

M4 Identity()
{
    M4 m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0;
    return m;
}

M4 Mul(const M4& a, const M4& b)
{
    // Must start at zero, since the loops accumulate into it.
    M4 m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                m[r][c] += a[r][k] * b[k][c];
    return m;
}

// Gauss-Jordan elimination: each row operation that turns a into the identity is repeated on inv,
// which ends as the inverse. The argument is taken by value because it is reduced in place. The
// matrix must be invertible; a zero pivot is not checked for.
M4 Inverse(M4 a)
{
    M4 inv = Identity();
    for (int col = 0; col < 4; ++col) {
        // Picks the largest remaining entry in the column. A 90 degree turn about Z leaves about
        // 6e-17 at [0][0], and dividing by that would ruin the precision.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        std::swap(a[col], a[pivot]);
        std::swap(inv[col], inv[pivot]);
        // Copied first, because the loop overwrites a[col][col] while later columns still need the
        // divisor; f below is copied for the same reason.
        const double d = a[col][col];
        for (int c = 0; c < 4; ++c) {
            a[col][c] /= d;
            inv[col][c] /= d;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col];
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= f * a[col][c];
                inv[r][c] -= f * inv[col][c];
            }
        }
    }
    return inv;
}

// Scaling, then Euler XYZ rotation (degrees), then translation.
M4 Trs(const VykVector4& t, const VykVector4& r, double s)
{
    const double k = M_PI / 180.0;
    // Rotation about axis a, acting on the next two axes in cyclic order: a = 2 gives i = 0, j =
    // 1. With row vectors, +90 degrees about Z takes (1,0,0) to (0,1,0).
    auto axis = [](int a, double angle) {
        M4 m = Identity();
        const int i = (a + 1) % 3, j = (a + 2) % 3;
        m[i][i] = std::cos(angle);
        m[i][j] = std::sin(angle);
        m[j][i] = -std::sin(angle);
        m[j][j] = std::cos(angle);
        return m;
    };
    M4 m = Identity();
    for (int i = 0; i < 3; ++i)
        m[i][i] = s;
    // The leftmost factor acts first on a row vector. Translation is written afterwards so that it
    // is neither scaled nor rotated.
    m = Mul(m, Mul(Mul(axis(0, r[0] * k), axis(1, r[1] * k)), axis(2, r[2] * k)));
    m[3] = {t[0], t[1], t[2], 1.0};
    return m;
}

void ExpectNear(const VykMatrix& actual, const M4& expected)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.Get(r, c), expected[r][c], 1e-9) << r << "," << c;
}

class VykManagerBindPosesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // A null parent puts the node directly under the scene root. Only the first three components
    // of t and r are used.
    VykNode* Node(const char* name, VykNode* parent, const VykVector4& t, const VykVector4& r)
    {
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(t[0], t[1], t[2]));
        node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(r[0], r[1], r[2]));
        return node;
    }

    // A mesh on the node skinned by the bones, each cluster with link matrix
    // TRS(linkT, linkR, 1) and transform TRS(meshT, 0, 2).
    VykSkin* Skin(VykNode* node, std::initializer_list<VykNode*> bones, const VykVector4& meshT)
    {
        VykMesh* mesh = VykMesh::Create(mManager, "");
        node->SetNodeAttribute(mesh);
        VykSkin* skin = VykSkin::Create(mManager, "");
        mesh->AddDeformer(skin);
        double shift = 0.0;
        for (VykNode* bone : bones) {
            VykCluster* cluster = VykCluster::Create(mManager, "");
            cluster->SetLink(bone);
            // Deliberately independent of the bone's own transform: the 30 degree turn is on no
            // bone node, so a pose built from node transforms would not match.
            cluster->SetTransformLinkMatrix(VykAffineMatrix(VykVector4(shift, 4, 0, 1), VykVector4(0, 30, 0, 1),
                                                            VykVector4(1, 1, 1, 1)));
            cluster->SetTransformMatrix(VykAffineMatrix(meshT, VykVector4(), VykVector4(2, 2, 2, 1)));
            skin->AddCluster(cluster);
            shift += 1.0;
        }
        return skin;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(VykManagerBindPosesTest, AnUnposedSkinnedMeshGetsOnePoseWithItsBones)
{
    const VykVector4 zero;
    VykNode* parent = Node("parent", nullptr, VykVector4(1, 2, 3, 1), VykVector4(0, 0, 90, 1));
    // The rotated parent makes local and global differ: the mesh origin (0,1,0) lands at (0,2,3).
    VykNode* meshNode = Node("mesh", parent, VykVector4(0, 1, 0, 1), zero);
    VykNode* bone0 = Node("bone0", nullptr, VykVector4(0, 4, 0, 1), zero);
    VykNode* bone1 = Node("bone1", bone0, VykVector4(1, 0, 0, 1), zero);
    Skin(meshNode, {bone0, bone1}, VykVector4(7, 0, 0, 1));
    EXPECT_EQ(mManager->GetBindPoseCount(mScene), 0);

    mManager->CreateMissingBindPoses(mScene);
    ASSERT_EQ(mManager->GetBindPoseCount(mScene), 1);
    ASSERT_EQ(mScene->GetPoseCount(), 1);
    VykPose* pose = mScene->GetPose(0);
    EXPECT_STREQ(pose->GetName(), "VykSDKBindPose");
    EXPECT_TRUE(pose->IsBindPose());
    // The mesh node comes first, then the bones in cluster order.
    ASSERT_EQ(pose->GetCount(), 3);
    EXPECT_EQ(pose->GetNode(0), meshNode);
    EXPECT_EQ(pose->GetNode(1), bone0);
    EXPECT_EQ(pose->GetNode(2), bone1);

    const M4 global = Mul(Trs(VykVector4(0, 1, 0, 1), zero, 1), Trs(VykVector4(1, 2, 3, 1), VykVector4(0, 0, 90, 1), 1));
    const M4 transform = Trs(VykVector4(7, 0, 0, 1), zero, 2);
    ExpectNear(pose->GetMatrix(0), global);
    for (int j = 0; j < 2; ++j) {
        // Same values as Skin() gives cluster j, whose shift equals its index. For j = 0 the
        // expected bone translation works out as (0,4,0), then (-3.5,2,0) after undoing the
        // transform, then (-2,-1.5,3) through the mesh's global matrix.
        const M4 link = Trs(VykVector4(j, 4, 0, 1), VykVector4(0, 30, 0, 1), 1);
        // inverse(inverse(L) T inverse(G)), products applied right to left.
        ExpectNear(pose->GetMatrix(1 + j), Inverse(Mul(Mul(Inverse(global), transform), Inverse(link))));
        EXPECT_FALSE(pose->IsLocalMatrix(1 + j));
    }

    // Everything is posed now: a second run makes nothing.
    mManager->CreateMissingBindPoses(mScene);
    EXPECT_EQ(mScene->GetPoseCount(), 1);
}

TEST_F(VykManagerBindPosesTest, NodesAlreadyPosedOrSharingAPosedGeometryAreLeft)
{
    const VykVector4 zero;
    VykNode* meshNode = Node("mesh", nullptr, zero, zero);
    VykNode* bone = Node("bone", nullptr, zero, zero);
    VykSkin* skin = Skin(meshNode, {bone}, zero);
    // A second node using the same geometry, and that one is posed.
    VykNode* twin = Node("twin", nullptr, zero, zero);
    twin->SetNodeAttribute(skin->GetGeometry());
    VykPose* existing = VykPose::Create(mManager, "existing");
    existing->SetIsBindPose(true);
    mScene->AddPose(existing);
    existing->Add(twin, VykMatrix());
    // Confirms the sharing this test depends on; the posed twin is what keeps the mesh node from
    // getting a pose.
    ASSERT_EQ(meshNode->GetGeometry()->GetNodeCount(), 2);
    mManager->CreateMissingBindPoses(mScene);
    EXPECT_EQ(mScene->GetPoseCount(), 1);
    // A null scene counts as zero poses.
    EXPECT_EQ(mManager->GetBindPoseCount(nullptr), 0);
}

TEST_F(VykManagerBindPosesTest, AnUnbuildableSkinIsSkippedAndTheRestGoOn)
{
    const VykVector4 zero;
    // Links at the identity, transforms that differ: skipped.
    VykNode* odd = Node("odd", nullptr, zero, zero);
    VykNode* a = Node("a", nullptr, zero, zero);
    VykNode* b = Node("b", nullptr, zero, zero);
    VykSkin* skin = Skin(odd, {a, b}, zero);
    skin->GetCluster(0)->SetTransformLinkMatrix(VykAffineMatrix());
    skin->GetCluster(1)->SetTransformLinkMatrix(VykAffineMatrix());
    // Cluster 0 keeps scale 2 at the origin while this one has scale 1 at (9,0,0), so with equal
    // links the two disagree about the mesh.
    skin->GetCluster(1)->SetTransformMatrix(VykAffineMatrix(VykVector4(9, 0, 0, 1), zero, VykVector4(1, 1, 1, 1)));
    VykNode* later = Node("later", nullptr, zero, zero);
    VykNode* bone = Node("bone", nullptr, zero, zero);
    Skin(later, {bone}, zero);
    mManager->CreateMissingBindPoses(mScene);
    ASSERT_EQ(mScene->GetPoseCount(), 1);
    VykPose* pose = mScene->GetPose(0);
    // Find gives -1 for a node that is not in the pose, otherwise its index.
    EXPECT_EQ(pose->Find(odd), -1);
    EXPECT_EQ(pose->Find(later), 0);
    EXPECT_EQ(pose->Find(bone), 1);
}

} // namespace vyk_manager_bind_poses_test
