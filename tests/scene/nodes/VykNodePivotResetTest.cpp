/*
 * Checks the three resets that work on a whole subtree: folding pivots to the origin, clearing a
 * pivot set and clearing limits. The nodes live in a manager without a scene, and each gets
 * different pivot values derived from a number, so a value taken from the wrong node shows up. The
 * fold is judged by where geometry points land in the world before and after; the other two by
 * reading back properties and records on both parent and child.
 */
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vyk_node_pivot_reset_test {

class VykNodePivotResetTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // A node with every pivot-set 0 term of its own, numbered by k.
    VykNode* MakeNode(const char* name, VykNode* parent, double k)
    {
        VykNode* node = VykNode::Create(mManager, name);
        if (parent)
            parent->AddChild(node);
        VykNodeProperties& p = node->GetNodeProperties();
        p[VykNodeProperty::LclTranslation].Set(VykDouble3(1 + k, -2, 3 * k));
        p[VykNodeProperty::LclRotation].Set(VykDouble3(10 * k, 25, -30));
        // The scaling is the same on all axes of every node, because a fold is not expected under
        // an uneven scaling and the first test wants the pivots gone.
        p[VykNodeProperty::LclScaling].Set(VykDouble3(1.5, 1.5, 1.5));
        node->SetRotationPivot(0, VykVector4(0.5 * k, 1, -1, 0));
        node->SetScalingOffset(0, VykVector4(-1, 0.25 * k, 2, 0));
        node->SetScalingPivot(0, VykVector4(2, -0.5, k, 0));
        node->SetRotationOffset(0, VykVector4(k, 1, 0.5, 0));
        node->SetPreRotation(0, VykVector4(15, -5 * k, 40, 0));
        node->SetPostRotation(0, VykVector4(-20, 10, 5 * k, 0));
        node->SetGeometricTranslation(0, VykVector4(0.5, 0.5 * k, -1, 0));
        node->SetRotationActive(true);
        // Stays within orders 0 to 5: k = 5 gives 5, 6 gives 0 and 7 gives 1. A test that needs
        // order 6 sets it itself.
        node->SetRotationOrder(0, static_cast<int32_t>(k) % 6);
        return node;
    }

    // Where the node's geometry puts a point: global matrix times the geometric translation.
    VykVector4 GeometryPoint(VykNode* node, const VykVector4& p)
    {
        // The geometry's translation is the only geometric term MakeNode sets, so adding it to the
        // point is enough here.
        const VykVector4 gt = node->GetGeometricTranslation(0);
        const VykAffineMatrix global = node->EvaluateGlobalTransform(VykTime(VykTime::kInfinite), 0, false, true);
        return global.MultT(VykVector4(p[0] + gt[0], p[1] + gt[1], p[2] + gt[2], 1));
    }

    VykManager* mManager = nullptr;
};

TEST_F(VykNodePivotResetTest, FoldingPivotsToTheOriginKeepsEveryGeometryInPlace)
{
    VykNode* root = MakeNode("root", nullptr, 1);
    VykNode* a = MakeNode("a", root, 2);
    VykNode* b = MakeNode("b", a, 3);
    VykNode* c = MakeNode("c", b, 4);
    VykNode* side = MakeNode("side", a, 5);
    const std::vector<VykNode*> nodes = {root, a, b, c, side};
    const VykVector4 probes[] = {{0, 0, 0, 1}, {1, 2, 3, 1}, {-4, 0.5, 2, 1}};
    // Five nodes with three probes give 15 points. The loop after the reset visits them in the
    // same order, with k moving on once for each probe and not for each axis.
    std::vector<VykVector4> before;
    for (VykNode* node : nodes)
        for (const VykVector4& p : probes)
            before.push_back(GeometryPoint(node, p));
    const VykVector4 rootPivot = root->GetRotationPivot(0);

    root->ResetPivotsToOrigin(VykVector4(0, 0, 0, 0));

    size_t k = 0;
    for (VykNode* node : nodes) {
        for (const VykVector4& p : probes) {
            const VykVector4 after = GeometryPoint(node, p);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(after[i], before[k][i], 1e-9) << node->GetName() << " axis " << i;
            ++k;
        }
    }
    // Without a parent the root keeps its terms; the others lose pivot and scaling offset.
    EXPECT_EQ(root->GetRotationPivot(0), rootPivot);
    // Needed beside the position checks, which a reset that did nothing at all would pass as well.
    for (VykNode* node : {a, b, c, side}) {
        EXPECT_EQ(node->GetRotationPivot(0), VykVector4(0, 0, 0, 0)) << node->GetName();
        EXPECT_EQ(node->GetScalingOffset(0), VykVector4(0, 0, 0, 0)) << node->GetName();
    }
}

TEST_F(VykNodePivotResetTest, ResettingASetReachesTheWholeSubtreeAndKeepsLimitOnlyRotations)
{
    VykNode* root = MakeNode("root", nullptr, 6);
    VykNode* child = MakeNode("child", root, 7);
    child->SetRotationSpaceForLimitOnly(0, true);
    // Gives the reset something to clear where MakeNode leaves defaults or, for the order, an
    // ordinary value.
    root->SetGeometricScaling(0, VykVector4(2, 2, 2, 0));
    root->SetQuaternionInterpolation(0, 1);
    root->SetRotationOrder(0, 6);

    root->ResetPivotSetRecursive(0);

    for (VykNode* node : {root, child}) {
        // Starts at -1, so a call that wrote nothing would fail the check.
        int32_t order = -1;
        node->GetRotationOrder(0, order);
        EXPECT_EQ(order, 0);
        EXPECT_EQ(node->GetTransform().GetRotationOrder().Get(), 0);
        EXPECT_EQ(node->GetRotationPivot(0), VykVector4(0, 0, 0, 0));
        EXPECT_EQ(node->GetScalingPivot(0), VykVector4(0, 0, 0, 0));
        EXPECT_EQ(node->GetRotationOffset(0), VykVector4(0, 0, 0, 0));
        EXPECT_EQ(node->GetGeometricTranslation(0)[1], 0.0);
        EXPECT_EQ(node->GetGeometricScaling(0)[0], 1.0);
        EXPECT_EQ(node->GetQuaternionInterpolation(0), 0);
    }
    EXPECT_EQ(root->GetPreRotation(0), VykVector4(0, 0, 0, 0));
    // The child was made with k = 7, so its pre-rotation Y is -5 * 7 = -35 and its post-rotation Z
    // is 5 * 7 = 35. The root's flag was not set and its pre-rotation is gone.
    EXPECT_EQ(child->GetPreRotation(0), VykVector4(15, -35, 40, 0)); // serves the limits only
    EXPECT_EQ(child->GetPostRotation(0), VykVector4(-20, 10, 35, 0));

    // Set on the root and read on the child, for set 1, to show that the state goes down the tree.
    root->SetPivotStateRecursive(1, 0);
    int32_t state = -1;
    child->GetPivotState(1, state);
    EXPECT_EQ(state, 0);
}

TEST_F(VykNodePivotResetTest, ResettingLimitsLeavesScalingBoundsAtOne)
{
    VykNode* root = MakeNode("root", nullptr, 1);
    VykNode* child = MakeNode("child", root, 2);
    for (VykNode* node : {root, child}) {
        VykNodeProperties& p = node->GetNodeProperties();
        p[VykNodeProperty::TranslationActive].Set(true);
        p[VykNodeProperty::RotationMinX].Set(true);
        p[VykNodeProperty::TranslationMax].Set(VykDouble3(5, 5, 5));
        p[VykNodeProperty::ScalingMin].Set(VykDouble3(0.5, 0.5, 0.5));
        // Loads the changed properties into the limit records, so that the reset has both places
        // to clear.
        node->UpdatePivotsAndLimitsFromProperties();
    }
    // A null node has to be accepted and do nothing.
    VykNode::ResetLimitsRecursive(nullptr);
    VykNode::ResetLimitsRecursive(root);
    for (VykNode* node : {root, child}) {
        const VykNodeProperties& p = node->GetNodeProperties();
        EXPECT_FALSE(p[VykNodeProperty::TranslationActive].GetBool());
        EXPECT_FALSE(p[VykNodeProperty::RotationMinX].GetBool());
        const VykDouble3 max = p[VykNodeProperty::TranslationMax].GetDouble3();
        // The scaling minimum goes from 0.5 to 1, not to 0 as the translation bounds do. This also
        // differs from a newly made node, whose ScalingMin property is 0.
        const VykDouble3 min = p[VykNodeProperty::ScalingMin].GetDouble3();
        EXPECT_EQ(max[0], 0.0);
        EXPECT_EQ(min[2], 1.0);
        EXPECT_FALSE(node->GetTranslationLimits().GetActive());
        EXPECT_EQ(node->GetScalingLimits().GetMin()[1], 1.0);
    }
}

} // namespace vyk_node_pivot_reset_test
