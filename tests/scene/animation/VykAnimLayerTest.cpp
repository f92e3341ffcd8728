/*
 * Checks an animation layer's defaults and Reset, the mask that makes single base types bypass the
 * blend mode, and how a layer creates curve nodes. The mask tests write the property directly and
 * then go through SetBlendModeBypass and GetBlendModeBypass, so both are held to the same bit
 * layout. Creating a curve node needs a scene, so the later tests build their own scene and
 * layers; there the fixture's layer, made straight on the manager, serves only as a case that must
 * be refused.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstdint>

class VykAnimLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
        mLayer = VykAnimLayer::Create(mManager, "Layer");
        ASSERT_NE(mLayer, nullptr);
    }

    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    // Lies outside any scene, which is enough for properties and the bypass mask but not for
    // creating curve nodes.
    VykAnimLayer* mLayer = nullptr;
};

TEST_F(VykAnimLayerTest, NewLayerAndResetLayerHoldTheDefaults)
{
    // Shared by the new layer and the reset one, so both are held to the same values.
    auto expectDefaults = [](VykAnimLayer* layer) {
        EXPECT_DOUBLE_EQ(layer->Weight.GetDouble(), 100.0);
        EXPECT_FALSE(layer->Mute.GetBool());
        EXPECT_FALSE(layer->Solo.GetBool());
        EXPECT_FALSE(layer->Lock.GetBool());
        const VykDouble3 color = layer->Color.GetDouble3();
        EXPECT_DOUBLE_EQ(color.mData[0], 0.8);
        EXPECT_DOUBLE_EQ(color.mData[1], 0.8);
        EXPECT_DOUBLE_EQ(color.mData[2], 0.8);
        EXPECT_EQ(layer->GetBlendMode(), 0);
        EXPECT_EQ(layer->GetRotationAccumulationMode(), 0);
        EXPECT_EQ(layer->GetScaleAccumulationMode(), 0);
        EXPECT_EQ(layer->BlendModeBypass.GetUInt64(), 0u);
    };
    expectDefaults(mLayer);
    // The evaluator can read Weight from a curve at the evaluated time; Mute lacks the flag, so a
    // curve node for it would be refused.
    EXPECT_TRUE(mLayer->Weight.GetFlag(eVykPropertyAnimatable));
    EXPECT_FALSE(mLayer->Mute.GetFlag(eVykPropertyAnimatable));
    // No names are registered for the enum, so modes are set and read as plain numbers.
    EXPECT_EQ(mLayer->BlendMode.GetEnumCount(), 0);

    // Each property checked by expectDefaults is first moved off its default; one left alone would
    // pass even if Reset skipped it.
    mLayer->Weight.Set(25.0);
    mLayer->Mute.Set(true);
    mLayer->Solo.Set(true);
    mLayer->Lock.Set(true);
    mLayer->Color.Set(VykDouble3(1.0, 0.0, 0.5));
    mLayer->BlendMode.SetInt(2);
    mLayer->RotationAccumulationMode.SetInt(1);
    mLayer->ScaleAccumulationMode.SetInt(1);
    mLayer->SetBlendModeBypass(24, true);
    mLayer->Reset();
    expectDefaults(mLayer);
}

TEST_F(VykAnimLayerTest, BlendModeBypassSetsAndReadsOneBitPerBaseType)
{
    // Bits 0 to 23 set, which is 0xFFFFFF.
    const uint64_t all = (uint64_t(1) << 24) - 1;
    struct Case {
        uint64_t before;
        int32_t type;
        bool bypass;
        uint64_t after;
    };
    // Types 1 to 23 change just their own bit: clearing 12 leaves bit 3 set. Type 24 replaces the
    // whole mask, so a bit 30 set before is gone afterwards. Types 0, 25 and -1 are out of range
    // and leave the 5 untouched.
    const Case cases[] = {
        {0, 12, true, uint64_t(1) << 12},
        {uint64_t(1) << 12 | uint64_t(1) << 3, 12, false, uint64_t(1) << 3},
        {0, 1, true, 2},
        {0, 23, true, uint64_t(1) << 23},
        {uint64_t(1) << 30, 24, true, all},
        {all, 24, false, 0},
        {5, 0, true, 5},
        {5, 25, true, 5},
        {5, -1, false, 5},
    };
    for (const Case& c : cases) {
        // Written directly, so each row starts from its own mask and not from the result of the
        // row before.
        mLayer->BlendModeBypass.Set(c.before);
        mLayer->SetBlendModeBypass(c.type, c.bypass);
        EXPECT_EQ(mLayer->BlendModeBypass.GetUInt64(), c.after) << "type " << c.type << " bypass " << c.bypass;
    }
}

TEST_F(VykAnimLayerTest, BlendModeBypassReadsOnlyTypesOneToTwentyThree)
{
    mLayer->SetBlendModeBypass(24, true);
    for (int32_t type = 1; type <= 23; ++type)
        EXPECT_TRUE(mLayer->GetBlendModeBypass(type)) << type;
    // Type 0 reads false although its bit is set by the call above, so the range check decides and
    // not the mask. Types -1 and 64 must be turned away before any shift, because shifting a
    // 64-bit value by them is undefined in C++.
    for (int32_t type : {-1, 0, 24, 25, 63, 64})
        EXPECT_FALSE(mLayer->GetBlendModeBypass(type)) << type;

    mLayer->BlendModeBypass.Set(uint64_t(1) << 12);
    EXPECT_TRUE(mLayer->GetBlendModeBypass(12));
    // The neighbours on both sides would expose a shift that is off by one.
    EXPECT_FALSE(mLayer->GetBlendModeBypass(11));
    EXPECT_FALSE(mLayer->GetBlendModeBypass(13));
}

TEST_F(VykAnimLayerTest, CreateCurveNodeRefusesWhatCannotBeAnimated)
{
    VykScene* scene = VykScene::Create(mManager, "Scene");
    VykNode* node = VykNode::Create(scene, "Cube");
    VykAnimLayer* layer = VykAnimLayer::Create(scene, "Layer0");
    VykProperty plain = VykProperty::CreateOnObject(node, VykGetStandardDataType(VykStandardDataType::Number), "Plain");
    VykProperty animatable =
        VykProperty::CreateOnObject(node, VykGetStandardDataType(VykStandardDataType::Number), "Animatable");
    animatable.ModifyFlag(eVykPropertyAnimatable, true);
    VykProperty invalid;
    // Counted once the setup is complete, so an unchanged count later shows that a refused call
    // leaves no half-made node behind.
    const int objects = mManager->GetObjectCount();

    EXPECT_EQ(layer->CreateCurveNode(plain), nullptr);
    EXPECT_EQ(layer->CreateCurveNode(invalid), nullptr);
    // A layer outside any scene has no scene to create the node in.
    EXPECT_EQ(mLayer->CreateCurveNode(animatable), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), objects);
    EXPECT_EQ(layer->GetMemberCount(), 0);
    EXPECT_FALSE(plain.GetFlag(eVykPropertyAnimated));
    // The refusal for want of a scene must also leave the property unmarked, although it could be
    // animated through another layer.
    EXPECT_FALSE(animatable.GetFlag(eVykPropertyAnimated));
}

TEST_F(VykAnimLayerTest, CreateCurveNodeConnectsTheNodeToLayerAndProperty)
{
    VykScene* scene = VykScene::Create(mManager, "Scene");
    VykNode* node = VykNode::Create(scene, "Cube");
    VykAnimLayer* layer = VykAnimLayer::Create(scene, "Layer0");
    VykProperty property =
        VykProperty::CreateOnObject(node, VykGetStandardDataType(VykStandardDataType::Number), "Amount");
    property.ModifyFlag(eVykPropertyAnimatable, true);

    VykAnimCurveNode* curveNode = layer->CreateCurveNode(property);
    ASSERT_NE(curveNode, nullptr);
    EXPECT_TRUE(layer->IsMember(curveNode));
    EXPECT_TRUE(property.IsConnectedSrcObject(curveNode));
    EXPECT_TRUE(property.GetFlag(eVykPropertyAnimated));
    EXPECT_EQ(curveNode->GetScene(), scene);
    EXPECT_EQ(curveNode->GetDocument(), scene);
    // Its links in the order made: the scene, the layer, the property.
    const VykProperty root = curveNode->GetRootProperty();
    // Exactly three links: a duplicate connection to the scene or the layer would show up here.
    ASSERT_EQ(3, root.GetDstCount());
    EXPECT_EQ(scene->GetRootProperty(), root.GetDst(0));
    EXPECT_EQ(layer->GetRootProperty(), root.GetDst(1));
    EXPECT_EQ(property, root.GetDst(2));
}

TEST_F(VykAnimLayerTest, NodesAndCurvesGoToTheSceneWhereverItSitsAmongTheDestinations)
{
    // A layer made in the scene has it as its first destination; one made in
    // a stack reaches it only behind the stack.
    VykScene* scene = VykScene::Create(mManager, "Scene");
    VykNode* node = VykNode::Create(scene, "Cube");
    VykAnimStack* stack = VykAnimStack::Create(scene, "Take");
    VykAnimLayer* layers[] = {VykAnimLayer::Create(scene, "InScene"), VykAnimLayer::Create(stack, "InStack")};
    const char* names[] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        VykProperty property =
            VykProperty::CreateOnObject(node, VykGetStandardDataType(VykStandardDataType::LclTranslation), names[i]);
        property.ModifyFlag(eVykPropertyAnimatable, true);
        // The flag asks for the node to be created, as neither property has one yet.
        VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(layers[i], true);
        ASSERT_NE(curveNode, nullptr) << names[i];
        EXPECT_EQ(curveNode->GetScene(), scene) << names[i];
        // Index 2 is the last of the three translation channels; the curve is read back below
        // under the same index.
        VykAnimCurve* curve = curveNode->CreateCurve(names[i], 2);
        ASSERT_NE(curve, nullptr) << names[i];
        EXPECT_EQ(curve->GetScene(), scene) << names[i];
        EXPECT_EQ(curveNode->GetCurve(2), curve) << names[i];
    }
}
