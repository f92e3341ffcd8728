/*
 * Checks how a curve node and the KFCurveNode tree built from it share curve engines, pass channel
 * defaults to each other and evaluate a rotation. The fixture gives each test its own scene with
 * one holder object; its helpers put a rotation property with a typed curve node on that object
 * and add keys straight to a channel's engine. One test follows the tree through build, release,
 * rebuild and the node's destruction, the other compares channel-by-channel evaluation with
 * quaternion interpolation.
 */
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyk_anim_curve_node_legacy_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// A scene of its own, destroyed before the leak check of the engines.
class VykAnimCurveNodeTreeBridge : public KFCurveLeakCheck
{
protected:
    void SetUp() override
    {
        KFCurveLeakCheck::SetUp();
        mScene = VykScene::Create(mManager, "scene");
        mHolder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
    }
    void TearDown() override
    {
        mScene->Destroy();
        KFCurveLeakCheck::TearDown();
    }

    VykAnimCurveNode* RotationNode(double x, double y, double z)
    {
        VykProperty property = VykProperty::CreateOnObject(
            mHolder, VykGetStandardDataType(VykStandardDataType::LclRotation), "Lcl Rotation");
        // The value is set before the curve node is created from the property; the tree test later
        // expects Y's 20 and Z's 30 as curve defaults.
        property.Set(VykDouble3(x, y, z));
        return VykAnimCurveNode::CreateTypedCurveNode(property, mScene);
    }

    // A linear key on the engine of the channel's curve.
    static void Key(VykAnimCurve* curve, double seconds, float value)
    {
        KFCurveKeyRecord key;
        key.SetValue(value);
        key.SetFlags(0x4);
        // The key bypasses the VykAnimCurve, so key counts and values read later through the curve
        // show that both see one engine. Fractional seconds round to the nearest tick.
        curve->GetKFCurve()->AddKey(VykTime(std::llround(seconds * kSecond)), key);
    }

    VykScene* mScene = nullptr;
    VykObject* mHolder = nullptr;
};

TEST_F(VykAnimCurveNodeTreeBridge, TheTreeSharesTheChannelsEnginesAndTheyOutliveIt)
{
    VykAnimCurveNode* node = RotationNode(10, 20, 30);
    VykAnimCurve* x = node->CreateCurve("R", 0);
    VykAnimCurve* y = node->CreateCurve("R", 1);
    Key(x, 0.0, 5.0f);
    Key(x, 1.0, 15.0f);
    Key(y, 0.0, 1.0f);
    // With true the call only looks for an existing tree, so it gives null here and again after
    // the release.
    EXPECT_EQ(node->GetKFCurveNode(true), nullptr); // not built yet

    KFCurveNode* tree = node->GetKFCurveNode();
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->GetName(), "R");
    EXPECT_STREQ(tree->GetDataTypeName(), "Lcl Rotation");
    EXPECT_EQ(tree->GetLayerType(), 2);
    ASSERT_EQ(tree->GetCount(), 3);
    EXPECT_STREQ(tree->Get(2)->GetName(), "Z");
    EXPECT_STREQ(tree->Get(2)->GetDataTypeName(), "Number");
    EXPECT_EQ(tree->Get(0)->GetCurve(), x->GetKFCurve());
    EXPECT_EQ(tree->Get(1)->GetCurve(), y->GetKFCurve());
    EXPECT_FALSE(node->IsOwnedCurve(0));
    EXPECT_TRUE(node->IsOwnedCurve(2)); // Z has no curve: the bridge made one
    EXPECT_EQ(tree->Get(2)->GetCurve()->GetDefaultValue(), 30.0f);
    EXPECT_EQ(tree->Get(1)->GetCurve()->GetDefaultValue(), 20.0f);

    // The owned engine's default reaches a channel without curve.
    tree->Get(2)->GetCurve()->SetDefaultValue(33.0f);
    // The result counts all three channels, although only Z's default was changed.
    EXPECT_EQ(node->SyncChannelValuesFromCurves(), 3);
    EXPECT_DOUBLE_EQ(node->GetChannelValue(2), 33.0);

    node->ClearOwnedCurveFlag(7); // outside the flags: nothing
    node->ClearOwnedCurveFlag(-1);
    node->ReleaseKFCurveNode();
    EXPECT_EQ(node->GetKFCurveNode(true), nullptr);
    EXPECT_EQ(x->GetKeyCount(), 2);
    // Halfway between 5 at 0 s and 15 at 1 s, so the keys survived the release of the tree.
    EXPECT_FLOAT_EQ(x->Evaluate(VykTime(kSecond / 2)), 10.0f);

    // A rebuilt tree, then the node destroyed with it.
    ASSERT_NE(node->GetKFCurveNode(), nullptr);
    node->Destroy();
    // Y is read after its node and the rebuilt tree are gone: neither may take the channel's curve
    // or key with it.
    EXPECT_EQ(y->GetKeyCount(), 1);
}

TEST_F(VykAnimCurveNodeTreeBridge, QuaternionEvaluationGoesThroughTheTree)
{
    VykAnimCurveNode* node = RotationNode(0, 0, 0);
    VykAnimCurve* curves[3];
    for (int i = 0; i < 3; ++i) {
        curves[i] = node->CreateCurve("R", i);
        Key(curves[i], 0.0, i == 0 ? 350.0f : 0.0f);
        Key(curves[i], 1.0, i == 0 ? 10.0f : 0.0f);
    }
    const VykTime half(kSecond / 2);
    double channels[3];
    node->Evaluate(channels, half);
    EXPECT_NEAR(channels[0], 180.0, 1e-3); // channel by channel

    ASSERT_TRUE(node->SetQuaternionInterpolation(3));
    node->Evaluate(channels, half);
    KFCurveNode* tree = node->GetKFCurveNode(true);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetQuaternionInterpolation(), 3);
    double own[3];
    tree->Evaluate(own, half);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(channels[i], own[i]) << i;
    VykAffineMatrix rotation;
    rotation.SetR(VykVector4(channels[0], channels[1], channels[2], 0.0));
    // With Y and Z at zero this element is the cosine of the X angle: 1 at 0 or 360 degrees, -1 at
    // the 180 that plain averaging of 350 and 10 gives.
    EXPECT_NEAR(rotation.Get(1, 1), 1.0, 1e-9); // through 0 degrees, not 180

    ASSERT_TRUE(node->SetQuaternionInterpolation(2));
    EXPECT_EQ(tree->GetQuaternionInterpolation(), 2); // passed on to the tree
}

} // namespace vyk_anim_curve_node_legacy_test
