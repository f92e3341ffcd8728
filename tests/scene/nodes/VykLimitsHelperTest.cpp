/*
 * Tests the helper that reads and writes a node's translation, rotation and scaling limits and can
 * derive them from the node's current pose. The helper keeps little of its own: most checks write
 * through it and read the node's limits and pre- and post-rotations, or the reverse. Deriving from
 * a pose needs a parent, axes that have not collapsed, and the farthest child, which gives the
 * limit frame its direction and the axis its length. The matrix functions at the top recompute
 * that frame independently of the helper.
 */
#include "vyksdk/scene/nodes/VykLimitsHelper.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyk_limits_helper_test {

using Rows = double[3][3];

// The 3x3 part of m with unit rows.
void UnitRows(const VykAffineMatrix& m, Rows& out)
{
    for (int r = 0; r < 3; ++r) {
        // Dividing by the row length removes scaling and leaves the rotation. A row of zero length
        // would divide by zero, so this suits nodes whose axes all have some extent.
        const double length = std::sqrt(m.Get(r, 0) * m.Get(r, 0) + m.Get(r, 1) * m.Get(r, 1) + m.Get(r, 2) * m.Get(r, 2));
        for (int c = 0; c < 3; ++c)
            out[r][c] = m.Get(r, c) / length;
    }
}

// a times the transpose of b (the inverse of a rotation b).
void TimesInverse(const Rows& a, const Rows& b, Rows& out)
{
    // Element (r, c) is row r of a times row c of b. The transpose equals the inverse just for
    // unit, perpendicular rows, so pass b through UnitRows first. The output is cleared as it is
    // filled, so it must not be the same array as a or b.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r][c] = 0.0;
            for (int k = 0; k < 3; ++k)
                out[r][c] += a[r][k] * b[c][k];
        }
    }
}

class VykLimitsHelperTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // The translation and rotation are local to the parent; a null parent makes a root.
    VykNode* MakeNode(const char* name, VykNode* parent, const VykDouble3& t, const VykDouble3& r)
    {
        VykNode* node = VykNode::Create(mManager, name);
        if (parent)
            parent->AddChild(node);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(t);
        node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(r);
        return node;
    }

    VykManager* mManager = nullptr;
};

TEST_F(VykLimitsHelperTest, SwitchesAndValuesPerKind)
{
    VykNode* node = VykNode::Create(mManager, "node");
    VykLimitsHelper helper(node);
    EXPECT_EQ(helper.GetAxisLength(), 1.0);

    // Kinds are 0 for translation, 1 for rotation and 2 for scaling. Turning auto off activates
    // the rotation limits and also sets the limit-only rotation space. Turning it back on undoes
    // the first but not the second.
    helper.SetAuto(1, false);
    EXPECT_TRUE(node->GetRotationLimits().GetActive());
    EXPECT_TRUE(node->GetRotationSpaceForLimitOnly(0));
    EXPECT_FALSE(helper.GetAuto(1));
    helper.SetAuto(1, true);
    EXPECT_FALSE(node->GetRotationLimits().GetActive());
    EXPECT_TRUE(node->GetRotationSpaceForLimitOnly(0));

    helper.SetEnable(0, true);
    // 0x7E is bits 1 to 6: the minimum and maximum switches of the three axes.
    EXPECT_EQ(node->GetTranslationLimits().GetMask(), 0x7E);
    helper.SetEnable(0, false);
    EXPECT_EQ(node->GetTranslationLimits().GetMask(), 0x00);
    node->GetTranslationLimits().SetMinXActive(true);
    // Enabling fills in the six switches when none is set. Here the minimum X switch, 0x02, is
    // already on, so the mask stays 0x02 and a partial choice is not overwritten.
    helper.SetEnable(0, true);
    EXPECT_EQ(node->GetTranslationLimits().GetMask(), 0x02);
    EXPECT_TRUE(helper.GetEnable(0));

    // For scaling, the default is stored as both minimum and maximum.
    helper.SetDefault(2, VykVector4(1, 1, 1, 0));
    EXPECT_EQ(node->GetScalingLimits().GetMin(), VykVector4(1, 1, 1, 0));
    EXPECT_EQ(node->GetScalingLimits().GetMax(), VykVector4(1, 1, 1, 0));
    // For rotation, the default goes to the node's pre-rotation instead, leaving minimum and
    // maximum free to be set on their own below.
    helper.SetDefault(1, VykVector4(10, 20, 30, 0));
    EXPECT_EQ(node->GetPreRotation(0), VykVector4(10, 20, 30, 0));
    EXPECT_EQ(helper.GetDefault(1), VykVector4(10, 20, 30, 0));
    helper.SetMin(1, VykVector4(-5, -5, -5, 0));
    helper.SetMax(1, VykVector4(5, 5, 5, 0));
    EXPECT_EQ(helper.GetMax(1), VykVector4(5, 5, 5, 0));
    EXPECT_EQ(node->GetRotationLimits().GetMin(), VykVector4(-5, -5, -5, 0));
    // The rotation axis is kept as the node's post-rotation.
    helper.SetRotationAxis(VykVector4(0, 90, 0, 0));
    EXPECT_EQ(node->GetPostRotation(0), VykVector4(0, 90, 0, 0));

    // Other kinds: nothing stored, neutral answers.
    for (int kind : {-1, 3}) {
        helper.SetAuto(kind, false);
        helper.SetMin(kind, VykVector4(9, 9, 9, 0));
        EXPECT_TRUE(helper.GetAuto(kind));
        EXPECT_FALSE(helper.GetEnable(kind));
        EXPECT_EQ(helper.GetMin(kind), VykVector4());
        EXPECT_EQ(helper.GetDefault(kind), VykVector4());
    }
}

TEST_F(VykLimitsHelperTest, SphericOrderIsStoredWhileTheTransformKeepsEuler)
{
    VykNode* node = VykNode::Create(mManager, "node");
    VykLimitsHelper helper(node);
    EXPECT_TRUE(helper.IsEuler());
    helper.SetEuler(false);
    EXPECT_TRUE(helper.IsSpheric());
    EXPECT_FALSE(helper.IsEuler());
    // The spheric choice is recorded on the node, but the order used by its transform stays 0, so
    // evaluation is not switched to an order it would have to treat as Euler.
    EXPECT_EQ(node->GetTransform().GetRotationOrder().Get(), 0);
}

TEST_F(VykLimitsHelperTest, PoseFramePointsAtTheFarthestChild)
{
    VykNode* root = MakeNode("root", nullptr, VykDouble3(1, 2, 3), VykDouble3(10, 20, 30));
    VykNode* node = MakeNode("node", root, VykDouble3(4, 0, 1), VykDouble3(-15, 40, 5));
    // The children lie at distances 1 and 5, as (0, 3, 4) has length 5. The second one must set
    // both the axis length and the direction.
    MakeNode("near", node, VykDouble3(1, 0, 0), VykDouble3(0, 0, 0));
    MakeNode("far", node, VykDouble3(0, 3, 4), VykDouble3(0, 0, 0));
    const VykTime statics(VykTime::kInfinite);
    const VykAffineMatrix parentGlobal = root->EvaluateGlobalTransform(statics);
    const VykAffineMatrix global = node->EvaluateGlobalTransform(statics);
    // The rotations are taken before UpdateFromPose, because that call writes pre- and
    // post-rotations to the node.
    Rows rn, rp;
    UnitRows(global, rn);
    UnitRows(parentGlobal, rp);

    VykLimitsHelper helper(node);
    helper.UpdateFromPose(node);
    EXPECT_EQ(helper.GetAxisLength(), 5.0);
    int32_t order = -1;
    node->GetRotationOrder(0, order);
    // The node is away from its parent's origin, so the order stays Euler; the test below covers
    // the other case.
    EXPECT_EQ(order, 0);
    EXPECT_EQ(node->GetTranslationLimits().GetMin(), VykVector4(4, 0, 1, 0));
    EXPECT_EQ(node->GetScalingLimits().GetMax(), VykVector4(1, 1, 1, 0));

    // F from the stored angles: pre = F · inverse(Rp), post = F · inverse(Rn).
    VykAffineMatrix pre, post;
    pre.SetRotationEulerXYZ(node->GetPreRotation(0));
    post.SetRotationEulerXYZ(node->GetPostRotation(0));
    Rows frame;
    // Since post = F · inverse(Rn), multiplying post by Rn gives F back.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            frame[r][c] = 0.0;
            for (int k = 0; k < 3; ++k)
                frame[r][c] += post.Get(r, k) * rn[k][c];
        }
    }
    Rows expectedPre, expectedPost;
    TimesInverse(frame, rp, expectedPre);
    TimesInverse(frame, rn, expectedPost);
    // Row 0 of F is the direction to the farthest child, (0, 0.6, 0.8) turned by Rn.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(frame[0][c], 0.6 * rn[1][c] + 0.8 * rn[2][c], 1e-9);
        for (int r = 0; r < 3; ++r) {
            // The comparison is made on matrix elements, not angles, because different Euler
            // triples can describe the same rotation.
            EXPECT_NEAR(pre.Get(r, c), expectedPre[r][c], 1e-9);
            EXPECT_NEAR(post.Get(r, c), expectedPost[r][c], 1e-9);
        }
    }
}

TEST_F(VykLimitsHelperTest, PoseLeavesActiveRecordsAndRootsAlone)
{
    VykNode* root = MakeNode("root", nullptr, VykDouble3(1, 2, 3), VykDouble3(0, 0, 0));
    VykLimitsHelper rootHelper(root);
    // A root has no parent to measure against, so the call leaves its translation of (1, 2, 3) out
    // of the limits.
    rootHelper.UpdateFromPose(root);
    EXPECT_EQ(root->GetTranslationLimits().GetMin(), VykVector4());

    VykNode* node = MakeNode("node", root, VykDouble3(4, 5, 6), VykDouble3(0, 0, 0));
    // An active record belongs to the user and keeps its values. The scaling record is inactive,
    // so the same call still fills it with 1, 1, 1.
    node->GetTranslationLimits().SetActive(true);
    VykLimitsHelper helper(node);
    helper.UpdateFromPose(node);
    EXPECT_EQ(node->GetTranslationLimits().GetMin(), VykVector4());
    EXPECT_EQ(node->GetScalingLimits().GetMin(), VykVector4(1, 1, 1, 0));

    // At the parent's position: spheric order.
    VykNode* same = MakeNode("same", root, VykDouble3(0, 0, 0), VykDouble3(0, 0, 0));
    MakeNode("child", same, VykDouble3(0, 2, 0), VykDouble3(0, 0, 0));
    VykLimitsHelper sameHelper(same);
    sameHelper.UpdateFromPose(same);
    int32_t order = 0;
    same->GetRotationOrder(0, order);
    // 6 is the order stored for spheric limits. The child still sets the axis length, although the
    // node has no offset from its parent.
    EXPECT_EQ(order, 6);
    EXPECT_EQ(sameHelper.GetAxisLength(), 2.0);
    // The offset from the parent has zero length here. Normalising it would divide by zero and put
    // NaN into the angles.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(same->GetPreRotation(0)[i]));
}

TEST_F(VykLimitsHelperTest, CollapsedAxisLeavesTheLimitsUntouched)
{
    VykNode* root = MakeNode("root", nullptr, VykDouble3(0, 0, 0), VykDouble3(0, 0, 0));
    VykNode* node = MakeNode("node", root, VykDouble3(1, 0, 0), VykDouble3(0, 0, 0));
    // A scale of 0 on X leaves the node without a direction for that axis, so no frame can be
    // built.
    node->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(0, 1, 1));
    MakeNode("child", node, VykDouble3(0, 2, 0), VykDouble3(0, 0, 0));
    VykLimitsHelper helper(node);
    helper.UpdateFromPose(node);
    EXPECT_EQ(node->GetTranslationLimits().GetMin(), VykVector4());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(node->GetPreRotation(0)[i], 0.0);
        EXPECT_EQ(node->GetPostRotation(0)[i], 0.0);
    }
    // The axis length stays at its initial 1 although the child is 2 away, so the update stops
    // before storing a partial result.
    EXPECT_EQ(helper.GetAxisLength(), 1.0);
}

TEST_F(VykLimitsHelperTest, FarthestChildFollowsTheNodesOwnKind)
{
    VykNode* node = VykNode::Create(mManager, "node");
    node->SetNodeAttribute(VykMarker::Create(mManager, "m"));
    // The plain child is the farthest at 9, with the marker at 2 and the limb at 3. The different
    // axes show which child was chosen.
    MakeNode("plain", node, VykDouble3(9, 0, 0), VykDouble3(0, 0, 0));
    VykNode* marked = MakeNode("marked", node, VykDouble3(0, 2, 0), VykDouble3(0, 0, 0));
    marked->SetNodeAttribute(VykMarker::Create(mManager, "m2"));
    VykNode* limb = MakeNode("limb", node, VykDouble3(0, 0, 3), VykDouble3(0, 0, 0));
    VykSkeleton* limbSkeleton = VykSkeleton::Create(mManager, "s");
    limbSkeleton->SetSkeletonType(VykSkeleton::eLimbNode);
    limb->SetNodeAttribute(limbSkeleton);

    // The node carries a marker, so the marker child at 2 is preferred to the farther ones.
    EXPECT_EQ(VykLimitsHelper::GetFarthestChildTranslation(node).Y(), 2.0);
    VykSkeleton* own = VykSkeleton::Create(mManager, "own");
    own->SetSkeletonType(VykSkeleton::eLimb);
    node->SetNodeAttribute(own);
    // A limb accepts a limb-node child as its own kind, giving 3 and not 9.
    EXPECT_EQ(VykLimitsHelper::GetFarthestChildTranslation(node).Z(), 3.0);
    own->SetSkeletonType(VykSkeleton::eRoot); // no root child: the farthest of all
    EXPECT_EQ(VykLimitsHelper::GetFarthestChildTranslation(node).X(), 9.0);

    VykNode* leaf = VykNode::Create(mManager, "leaf");
    // Without children or control points, the answer is the origin with w = 1, a valid point
    // rather than an error.
    EXPECT_EQ(VykLimitsHelper::GetFarthestChildTranslation(leaf), VykVector4(0, 0, 0, 1));
    EXPECT_EQ(VykLimitsHelper::GetFarthestControlPoint(leaf), VykVector4(0, 0, 0, 1));
}

} // namespace vyk_limits_helper_test
