// Parent scale compensation, a member of the scene defined with the IO
// library: nodes that ignore their parent's scaling take it into their own.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"

#include "tests/support/VykScenePassesTest.h"

#include <gtest/gtest.h>

namespace vyk_scene_scale_compensation_test {

using VykSceneScaleCompensationTest = VykScenePassesTest;

// P (2, 4, 1) under the root holds C (4, 2, 3) that ignores P's scaling and
// has a Y curve keyed 4 then 8; D under C also ignores C's scaling.
TEST_F(VykSceneScaleCompensationTest, ScalingAndItsCurvesAreDividedByTheParentsOnce)
{
    VykAnimLayer* layer = CurrentLayer();
    VykNode* top = Scaled(Node("top", nullptr, nullptr, false, 2), {5, 5, 5});
    VykNode* parent = Scaled(Node("P", nullptr, nullptr, false, 0), {2, 4, 1});
    VykNode* child = Scaled(Node("C", parent, nullptr, false, 2), {4, 2, 3});
    VykNode* grandChild = Scaled(Node("D", child, nullptr, false, 2), {1, 1, 0});
    VykProperty scaling = child->GetNodeProperties()[VykNodeProperty::LclScaling];
    VykAnimCurveNode* curveNode = scaling.GetCurveNodeOfLayer(layer, true);
    ASSERT_NE(curveNode, nullptr);
    VykAnimCurve* y = scaling.GetCurve(layer, curveNode->GetName(), "Y", true);
    ASSERT_NE(y, nullptr);
    y->SetKeyValue(y->AddDefaultKey(VykTime(0)), 4.0f);
    y->SetKeyValue(y->AddDefaultKey(VykTime(1000)), 8.0f);

    mScene->CompensateParentScale(mScene->GetRootNode(), nullptr);

    // D first, against C's scaling before C's own change: (1/4, 1/2, 0/3).
    const VykDouble3 d = grandChild->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3();
    EXPECT_DOUBLE_EQ(d[0], 0.25);
    EXPECT_DOUBLE_EQ(d[1], 0.5);
    EXPECT_DOUBLE_EQ(d[2], 0.0);
    const VykDouble3 c = scaling.GetDouble3();
    EXPECT_DOUBLE_EQ(c[0], 2.0);
    EXPECT_DOUBLE_EQ(c[1], 0.5);
    EXPECT_DOUBLE_EQ(c[2], 3.0);
    ASSERT_EQ(y->GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(y->GetKeyValue(0), 1.0f);
    EXPECT_FLOAT_EQ(y->GetKeyValue(1), 2.0f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_DOUBLE_EQ(curveNode->GetChannelValue(axis), c[axis]) << axis;
        EXPECT_NE(curveNode->GetCurve(axis), nullptr) << axis; // a curve on every channel
    }
    EXPECT_EQ(Inherit(child), 1);
    EXPECT_EQ(Inherit(grandChild), 1);
    // A node right under the root keeps everything.
    EXPECT_EQ(Inherit(top), 2);
    EXPECT_DOUBLE_EQ(top->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3()[0], 5.0);
}

// Q's Y scaling is keyed at 2 over one second, K's at 6: K's curve is
// resampled and divided by Q's, its static value keeps K's own.
TEST_F(VykSceneScaleCompensationTest, CurvesUnderAnAnimatedParentAreDividedKeyByKey)
{
    VykAnimLayer* layer = CurrentLayer();
    VykNode* parent = Scaled(Node("Q", nullptr, nullptr, false, 0), {1, 2, 1});
    VykNode* child = Scaled(Node("K", parent, nullptr, false, 2), {1, 6, 1});
    VykTime one;
    one.SetSecondDouble(1.0);
    VykAnimCurve* curves[2];
    VykNode* nodes[2] = {child, parent};
    for (int i = 0; i < 2; ++i) {
        VykProperty scaling = nodes[i]->GetNodeProperties()[VykNodeProperty::LclScaling];
        VykAnimCurveNode* curveNode = scaling.GetCurveNodeOfLayer(layer, true);
        ASSERT_NE(curveNode, nullptr);
        curves[i] = scaling.GetCurve(layer, curveNode->GetName(), "Y", true);
        ASSERT_NE(curves[i], nullptr);
        const float value = i == 0 ? 6.0f : 2.0f;
        curves[i]->SetKeyValue(curves[i]->AddDefaultKey(VykTime(0)), value);
        curves[i]->SetKeyValue(curves[i]->AddDefaultKey(one), value);
    }

    mScene->CompensateParentScale(child, nullptr);

    const VykProperty scaling = child->GetNodeProperties()[VykNodeProperty::LclScaling];
    EXPECT_DOUBLE_EQ(scaling.GetDouble3()[1], 3.0);
    EXPECT_DOUBLE_EQ(scaling.GetCurveNodeOfLayer(layer)->GetChannelValue(1), 6.0);
    ASSERT_GT(curves[0]->GetKeyCount(), 0);
    for (int k = 0; k < curves[0]->GetKeyCount(); ++k)
        EXPECT_FLOAT_EQ(curves[0]->GetKeyValue(k), 3.0f) << k;
    EXPECT_EQ(Inherit(child), 1);
}

TEST_F(VykSceneScaleCompensationTest, ParentWithZeroScalingGivesAFiniteScalingAndAStackWithoutLayerStops)
{
    VykAnimStack::Create(static_cast<VykObject*>(mScene), "empty take");
    VykNode* parent = Scaled(Node("P", nullptr, nullptr, false, 0), {0, -0.0, 2});
    VykNode* child = Scaled(Node("C", parent, nullptr, false, 2), {3, 3, 3});
    mScene->CompensateParentScale(parent, nullptr);
    const VykDouble3 c = child->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3();
    EXPECT_DOUBLE_EQ(c[0], 3e6);
    EXPECT_DOUBLE_EQ(c[1], 3e6);
    EXPECT_DOUBLE_EQ(c[2], 1.5);
    EXPECT_EQ(Inherit(child), 2);
}

} // namespace vyk_scene_scale_compensation_test
