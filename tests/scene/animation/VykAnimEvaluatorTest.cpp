/*
 * Checks how a scene's animation evaluator turns a property and a time into a value: the layers of
 * the current stack are blended by weight, mute, mode and bypass, and the static value is used
 * where nothing animates. The fixture gives each test a fresh manager, scene and number property;
 * Stack makes a stack current and Layer adds constant curves to it. Value forces an evaluation, so
 * the blending tests see layer edits at once, while the caching tests mostly ask unforced to show
 * when a stored state is kept or dropped. The manager's default evaluator is a separate object
 * that ignores the scene's stack.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyValue.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

class VykAnimEvaluatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
        mScene = VykScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
        mEvaluator = mScene->GetAnimationEvaluator();
        ASSERT_NE(mEvaluator, nullptr);
        mHolder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
        mValue = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(VykStandardDataType::Number), "value");
        // Without this flag CreateCurveNode returns null and no layer could animate the property.
        // The static 2.0 is what the tests expect back whenever no curve node applies.
        mValue.ModifyFlag(eVykPropertyAnimatable, true);
        mValue.Set(2.0);
    }

    // The scene, stacks and layers are all created under this manager, so the fixture releases
    // nothing else itself.
    void TearDown() override { mManager->Destroy(); }

    // The new stack becomes the current one, so a second call takes the place of the first stack
    // for evaluation without destroying it.
    VykAnimStack* Stack(int64_t start = 0, int64_t stop = 100)
    {
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        stack->SetLocalTimeSpan(VykTimeSpan(VykTime(start), VykTime(stop)));
        mScene->SetCurrentAnimationStack(stack);
        return stack;
    }

    // A layer of the stack animating the property with a constant curve.
    VykAnimLayer* Layer(VykAnimStack* stack, VykProperty property, float value, const char* name = "layer")
    {
        // Creating the layer in the stack, not in the scene, is what makes it one of the stack's
        // layers and gives it its place in the blending order.
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), name);
        VykAnimCurveNode* node = layer->CreateCurveNode(property);
        EXPECT_NE(node, nullptr);
        if (node) {
            // One curve per channel, so a vector property gets the value in each component: 4 on a
            // translation evaluates to (4, 4, 4). No key is added; the curve's default value is
            // what evaluation reads.
            for (int i = 0; i < node->GetChannelCount(); ++i)
                node->CreateCurveByChannelName(node->GetName(), node->GetChannelName(i))->GetKFCurve()->SetDefaultValue(value);
        }
        return layer;
    }

    // The last argument forces a new evaluation. Without it, a state cached for the same time
    // would be returned and a changed weight or mute would go unnoticed. A null state fails the
    // expectation and yields -1.0 instead of being dereferenced.
    double Value(const VykProperty property, int64_t time)
    {
        const VykPropertyEvalState* state = mEvaluator->GetPropertyState(property, VykTime(time), true);
        EXPECT_NE(state, nullptr);
        return state ? state->GetDouble() : -1.0;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    // Belongs to the scene and sees its current stack, unlike the evaluator returned by the
    // manager's GetDefaultEvaluator.
    VykAnimEvaluator* mEvaluator = nullptr;
    VykObject* mHolder = nullptr;
    VykProperty mValue;
};

// Layers are applied from the base upwards. With a as the result so far, v as the layer's curve
// value and w as its weight over 100, mode 0 gives a + w * v, mode 1 gives w * v and mode 2 gives
// w * v + (1 - w) * a.
TEST_F(VykAnimEvaluatorTest, PropertiesBlendTheUnmutedLayersOfTheCurrentStack)
{
    // Without a stack the static value, at any time.
    EXPECT_DOUBLE_EQ(2.0, Value(mValue, 10));

    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, mValue, 8.0f, "base");
    VykAnimLayer* upper = Layer(stack, mValue, 20.0f, "upper");
    struct Case {
        // Weights are percentages: 50 on a curve of 8 contributes 4.
        double baseWeight;
        bool baseMute;
        int upperMode;
        double upperWeight;
        bool upperMute;
        double expected;
    } const cases[] = {
        {100.0, false, 0, 100.0, true, 8.0},   // the base layer alone: its curve
        {50.0, false, 0, 100.0, true, 4.0},    // the base layer is blended too
        {100.0, false, 0, 50.0, false, 18.0},  // additive: 8 + 10
        {100.0, false, 1, 50.0, false, 10.0},  // override: half of 20
        {100.0, false, 2, 50.0, false, 14.0},  // passthrough: average of 8 and 20
        {100.0, false, 7, 50.0, false, 8.0},   // unknown mode: unchanged
        {100.0, true, 0, 100.0, true, 2.0},    // every layer muted: static
        {100.0, true, 0, 100.0, false, 20.0},  // muted base: the upper layer alone
    };
    // The same two layers serve all rows, so each row writes all five settings; one left out would
    // carry over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.baseWeight << " " << c.baseMute << " " << c.upperMode << " "
                                          << c.upperWeight << " " << c.upperMute);
        base->Weight.Set(c.baseWeight);
        base->Mute.Set(c.baseMute);
        upper->BlendMode.Set(c.upperMode);
        upper->Weight.Set(c.upperWeight);
        upper->Mute.Set(c.upperMute);
        EXPECT_DOUBLE_EQ(c.expected, Value(mValue, 10));
    }

    // The static time gives the static value even when animated.
    base->Mute.Set(false);
    upper->Mute.Set(false);
    EXPECT_DOUBLE_EQ(2.0, Value(mValue, VykAnimEvaluator::kStaticTime));
    const VykPropertyValue* value = mEvaluator->GetPropertyValue(mValue, VykTime(VykAnimEvaluator::kStaticTime));
    // Starts away from 2.0, so the final comparison also proves that Get wrote to it.
    double held = 0.0;
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->Get(&held, eVykDouble));
    EXPECT_DOUBLE_EQ(2.0, held);
}

TEST_F(VykAnimEvaluatorTest, LayerWeightBypassAndAnimatedWeightApply)
{
    VykAnimStack* stack = Stack();
    Layer(stack, mValue, 8.0f, "base");
    VykAnimLayer* upper = Layer(stack, mValue, 20.0f, "upper");
    upper->Weight.Set(50.0);
    // Additive is the default mode: 8 + 0.5 * 20 = 18.
    EXPECT_DOUBLE_EQ(18.0, Value(mValue, 10));
    // Doubles blend as override on a layer that bypasses base type 12.
    upper->SetBlendModeBypass(eVykDouble, true);
    // Override drops the 8 from below and leaves 0.5 * 20 = 10, although BlendMode itself was not
    // touched.
    EXPECT_DOUBLE_EQ(10.0, Value(mValue, 10));
    // Back to additive, since the last expectation of this test adds the base value.
    upper->SetBlendModeBypass(eVykDouble, false);
    // A weight animated inside the same layer is read at the time.
    VykAnimCurveNode* weight = upper->CreateCurveNode(upper->Weight);
    ASSERT_NE(weight, nullptr);
    // The curve takes precedence over the static weight of 50: 8 + 0.25 * 20 = 13. Had the static
    // weight been read, the result would be 18 again.
    weight->CreateCurve(weight->GetName(), 0)->GetKFCurve()->SetDefaultValue(25.0f);
    EXPECT_DOUBLE_EQ(13.0, Value(mValue, 10));
}

// The layer sits in no stack, so its enum and bool properties give their static values, converted
// to double: mode 2 becomes 2.0 and true becomes 1.0. This evaluation is unforced and is the first
// for each property.
TEST_F(VykAnimEvaluatorTest, IntegerLikePropertiesEvaluateToTheirValue)
{
    VykAnimLayer* layer = VykAnimLayer::Create(mManager, "layer");
    layer->BlendMode.SetInt(2);
    layer->Mute.Set(true);
    EXPECT_DOUBLE_EQ(2.0, mEvaluator->GetPropertyState(layer->BlendMode, VykTime(3))->GetDouble());
    EXPECT_DOUBLE_EQ(1.0, mEvaluator->GetPropertyState(layer->Mute, VykTime(3))->GetDouble());
}

TEST_F(VykAnimEvaluatorTest, VectorPropertiesEvaluatePerComponent)
{
    VykProperty colour =
        VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(VykStandardDataType::Vector), "vector");
    colour.ModifyFlag(eVykPropertyAnimatable, true);
    colour.Set(VykDouble3(1.0, 2.0, 3.0));
    VykAnimStack* stack = Stack();
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykAnimCurveNode* node = layer->CreateCurveNode(colour);
    ASSERT_NE(node, nullptr);
    // Only channel 1 gets a curve. Channels 0 and 2 exist without one and keep supplying the
    // static 1.0 and 3.0, which differs from having no channel at all, as checked further down.
    node->CreateCurve(node->GetName(), 1)->GetKFCurve()->SetDefaultValue(7.0f);
    const VykPropertyValue* value = mEvaluator->GetPropertyValue(colour, VykTime(10));
    ASSERT_NE(value, nullptr);
    VykDouble3 result;
    ASSERT_TRUE(value->Get(&result, eVykDouble3));
    EXPECT_DOUBLE_EQ(1.0, result[0]);
    EXPECT_DOUBLE_EQ(7.0, result[1]);
    EXPECT_DOUBLE_EQ(3.0, result[2]);

    // Components the curve node has no channel for take nothing from earlier
    // evaluations.
    node->GetChannel(2).Destroy();
    node->GetChannel(1).Destroy();
    // Forced, so the result does not depend on whether losing a channel drops the state already
    // cached for time 10.
    value = mEvaluator->GetPropertyValue(colour, VykTime(10), true);
    ASSERT_TRUE(value->Get(&result, eVykDouble3));
    EXPECT_DOUBLE_EQ(1.0, result[0]);
    // Zero rather than the 7 evaluated before or the static 2: a component without a channel is
    // not filled from either.
    EXPECT_DOUBLE_EQ(0.0, result[1]);
    EXPECT_DOUBLE_EQ(0.0, result[2]);
}

// A text property still gets a record, but evaluation leaves it invalid. Callers therefore have to
// look at the valid flag and not just at the pointer.
TEST_F(VykAnimEvaluatorTest, TextPropertiesAreNeverStored)
{
    VykProperty text =
        VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(VykStandardDataType::KString), "text");
    text.Set("hello");
    const VykPropertyEvalState* state = mEvaluator->GetPropertyState(text, VykTime(1));
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->valid);
    // The second request finds the same record and does not turn it valid either.
    EXPECT_EQ(state, mEvaluator->GetPropertyState(text, VykTime(1)));
    EXPECT_FALSE(state->valid);
    // An invalid property has a record without a holder.
    EXPECT_EQ(nullptr, mEvaluator->GetPropertyValue(VykProperty(), VykTime(1)));
}

TEST_F(VykAnimEvaluatorTest, StatesAreCachedPerTimeAndInvalidatedOnChange)
{
    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, mValue, 8.0f, "base");
    // This pointer is kept for the whole test. The record is reused by later evaluations, so its
    // flag and value show what each step did to the cache.
    VykPropertyEvalState* state = mEvaluator->GetPropertyState(mValue, VykTime(10));
    EXPECT_TRUE(state->valid);
    EXPECT_DOUBLE_EQ(8.0, state->GetDouble());
    // A cached state is handed out unchanged until invalidated or forced.
    base->Weight.Set(50.0);
    // A fresh evaluation would give 4; the 8 shows that setting a layer's weight does not by
    // itself drop the cached state.
    EXPECT_DOUBLE_EQ(8.0, mEvaluator->GetPropertyState(mValue, VykTime(10))->GetDouble());
    mEvaluator->InvalidateProperty(mValue);
    EXPECT_FALSE(state->valid);
    // Now the weight counts: 0.5 * 8 = 4.
    EXPECT_DOUBLE_EQ(4.0, mEvaluator->GetPropertyState(mValue, VykTime(10))->GetDouble());
    // Another time clears every flag but keeps the record and its value.
    VykAnimEvalState* cache = mEvaluator->GetEvalState(VykTime(20));
    EXPECT_EQ(20, cache->GetTime().Get());
    EXPECT_FALSE(state->valid);
    // The number is left over from time 10, so the value of a record means something only while
    // valid is true.
    EXPECT_DOUBLE_EQ(4.0, state->GetDouble());
    EXPECT_EQ(state, cache->GetPropertyState(mValue));

    // Disconnecting the curve node tells the evaluator through the node.
    VykAnimCurveNode* node = mEvaluator->GetCurveNode(mValue, base);
    ASSERT_NE(node, nullptr);
    // Fills the record for time 20 first, so that the disconnect below has a valid flag to clear.
    mEvaluator->GetPropertyState(mValue, VykTime(20));
    EXPECT_TRUE(state->valid);
    mValue.DisconnectSrcObject(node);
    EXPECT_FALSE(state->valid);
    EXPECT_EQ(nullptr, mEvaluator->GetCurveNode(mValue, base));
    EXPECT_DOUBLE_EQ(2.0, mEvaluator->GetPropertyState(mValue, VykTime(20))->GetDouble());
}

// The time stays at 10 throughout. A change of time would clear the cached states anyway and hide
// a missing invalidation.
TEST_F(VykAnimEvaluatorTest, AnimatingAParentReachesItsEvaluatedChildrenAtTheSameTime)
{
    VykNode* parent = VykNode::Create(static_cast<VykObject*>(mScene), "parent");
    VykNode* child = VykNode::Create(static_cast<VykObject*>(mScene), "child");
    VykNode* grandchild = VykNode::Create(static_cast<VykObject*>(mScene), "grandchild");
    ASSERT_TRUE(parent->AddChild(child));
    ASSERT_TRUE(child->AddChild(grandchild));
    VykAnimStack* stack = Stack();
    const VykTime time(10);
    // Caches the transforms before anything is animated. Without this first request the later ones
    // would have nothing stale to get past.
    EXPECT_EQ(VykVector4(0, 0, 0, 0), mEvaluator->GetNodeGlobalTransform(grandchild, time).GetT());

    VykAnimLayer* layer = Layer(stack, parent->GetNodeProperties()[VykNodeProperty::LclTranslation], 4.0f);
    // The parent's translation arrives two levels down, so invalidation has to pass through the
    // child to the grandchild.
    EXPECT_EQ(VykVector4(4, 4, 4, 0), mEvaluator->GetNodeGlobalTransform(grandchild, time).GetT());
    // Leaving the layer is enough to bring the static zero back; the curve node is neither
    // destroyed nor disconnected from the property here.
    layer->RemoveMember(mEvaluator->GetCurveNode(parent->GetNodeProperties()[VykNodeProperty::LclTranslation], layer));
    EXPECT_EQ(VykVector4(0, 0, 0, 0), mEvaluator->GetNodeGlobalTransform(grandchild, time).GetT());
}

TEST_F(VykAnimEvaluatorTest, ACurveNodeLeavingOrJoiningALayerIsSeenAtOnce)
{
    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, mValue, 8.0f, "base");
    VykAnimCurveNode* node = mEvaluator->GetCurveNode(mValue, base);
    ASSERT_NE(node, nullptr);
    EXPECT_DOUBLE_EQ(8.0, mEvaluator->GetPropertyState(mValue, VykTime(10))->GetDouble());
    // Neither the remembered curve node nor the cached value outlives the membership.
    base->RemoveMember(node);
    EXPECT_EQ(nullptr, mEvaluator->GetCurveNode(mValue, base));
    EXPECT_DOUBLE_EQ(2.0, mEvaluator->GetPropertyState(mValue, VykTime(10))->GetDouble());
    // The node still exists with its curve and its link to the property, so rejoining the layer
    // restores 8 without building anything anew.
    base->AddMember(node);
    EXPECT_DOUBLE_EQ(8.0, mEvaluator->GetPropertyState(mValue, VykTime(10))->GetDouble());
}

TEST_F(VykAnimEvaluatorTest, ADestroyedCurveNodeNoLongerAnimates)
{
    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, mValue, 8.0f, "base");
    EXPECT_DOUBLE_EQ(8.0, mEvaluator->GetPropertyState(mValue, VykTime(10))->GetDouble());
    mEvaluator->GetCurveNode(mValue, base)->Destroy();
    EXPECT_EQ(nullptr, mEvaluator->GetCurveNode(mValue, base));
    EXPECT_DOUBLE_EQ(2.0, mEvaluator->GetPropertyState(mValue, VykTime(10))->GetDouble());
    // Time 20 was not evaluated before, so this checks that a new evaluation ignores the node too,
    // and not just that the state for time 10 was refreshed.
    EXPECT_DOUBLE_EQ(2.0, mEvaluator->GetPropertyState(mValue, VykTime(20))->GetDouble());
}

// Only the property is outside the scene. The layer has to be inside, because CreateCurveNode
// needs a scene to create the node in.
TEST_F(VykAnimEvaluatorTest, TheDefaultEvaluatorForgetsADestroyedCurveNode)
{
    // A property outside any scene is looked up through the manager's evaluator.
    VykObject* loose = VykObject::Create(mManager, "loose");
    VykProperty property =
        VykProperty::CreateOnObject(loose, VykGetStandardDataType(VykStandardDataType::Number), "loose");
    property.ModifyFlag(eVykPropertyAnimatable, true);
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(Stack()), "base");
    VykAnimCurveNode* node = layer->CreateCurveNode(property);
    ASSERT_NE(node, nullptr);
    auto* fallback = static_cast<VykAnimEvaluator*>(mManager->GetDefaultEvaluator());
    ASSERT_NE(fallback, nullptr);
    // This lookup lets the evaluator remember the node, so the same lookup after Destroy tests
    // forgetting and not a first search.
    EXPECT_EQ(node, fallback->GetCurveNode(property, layer));
    node->Destroy();
    EXPECT_EQ(nullptr, fallback->GetCurveNode(property, layer));
}

TEST_F(VykAnimEvaluatorTest, ValidateTimeClampsIntoTheCurrentStack)
{
    auto* fallback = static_cast<VykAnimEvaluator*>(mManager->GetDefaultEvaluator());
    ASSERT_NE(fallback, nullptr);
    // With no current stack there is no span to clamp into, and both evaluators answer 0 whatever
    // the time.
    EXPECT_EQ(0, fallback->ValidateTime(VykTime(15)).Get());
    EXPECT_EQ(0, mEvaluator->ValidateTime(VykTime(15)).Get());
    Stack(10, 20);
    // Pairs of a given time and the expected one for the span 10 to 20: 5 rises to 10, 25 falls to
    // 20, and times inside or on either end stay as they are.
    const int64_t cases[][2] = {{5, 10}, {25, 20}, {15, 15}, {10, 10}, {20, 20}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], mEvaluator->ValidateTime(VykTime(c[0])).Get()) << c[0];
    // The default evaluator still answers 0, since the scene's stack does not reach it.
    EXPECT_EQ(0, fallback->ValidateTime(VykTime(15)).Get());
}

TEST_F(VykAnimEvaluatorTest, ResetEmptiesThisAndTheDefaultEvaluatorCache)
{
    auto* fallback = static_cast<VykAnimEvaluator*>(mManager->GetDefaultEvaluator());
    ASSERT_NE(fallback, nullptr);
    EXPECT_FALSE(fallback->GetObjectFlags(eVykObjectSavable));
    // The default evaluator knows no stack: static values.
    Layer(Stack(), mValue, 8.0f);
    EXPECT_DOUBLE_EQ(2.0, fallback->GetPropertyState(mValue, VykTime(10))->GetDouble());
    // With the request above, both caches now hold a record; otherwise the counts of 0 below would
    // prove nothing.
    mEvaluator->GetPropertyState(mValue, VykTime(10));
    // Called on the scene's evaluator only, yet it empties the default evaluator's cache as well.
    mEvaluator->ClearStateCache();
    EXPECT_EQ(0, mEvaluator->GetEvalState()->GetPropertyStateCount());
    EXPECT_EQ(0, fallback->GetEvalState()->GetPropertyStateCount());
    // The state also lets go of time 10 and returns to the infinite time.
    EXPECT_EQ(VykTime::kInfinite, mEvaluator->GetEvalState()->GetTime().Get());
}

TEST_F(VykAnimEvaluatorTest, DestroyingTheSceneEvaluatorClearsTheScenePointer)
{
    // This is the object mEvaluator points to, so the member must not be used once Destroy has
    // run.
    VykAnimEvaluator* evaluator = mScene->GetAnimationEvaluator();
    evaluator->Destroy();
    EXPECT_EQ(nullptr, mScene->GetAnimationEvaluator());
}

TEST_F(VykAnimEvaluatorTest, PropertiesFindTheirCurveNodesLayerByLayer)
{
    EXPECT_EQ(mValue.GetAnimationEvaluator(), mEvaluator);
    EXPECT_EQ(mValue.GetCurveNode(true), nullptr); // no stack
    VykAnimStack* first = Stack();
    VykAnimLayer* firstBase = VykAnimLayer::Create(static_cast<VykObject*>(first), "firstBase");
    // The second call makes this stack current, so a node created without naming a layer must land
    // here and not in the first stack.
    VykAnimStack* active = Stack();
    VykAnimLayer* base = VykAnimLayer::Create(static_cast<VykObject*>(active), "base");
    VykAnimLayer* upper = VykAnimLayer::Create(static_cast<VykObject*>(active), "upper");

    // Creation in the active stack's first layer; the first stack stays empty.
    VykAnimCurveNode* node = mValue.GetCurveNode(true);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(base->IsMember(node));
    EXPECT_EQ(mValue.GetCurveNodeOfLayer(base), node);
    EXPECT_EQ(mValue.GetCurveNodeOfLayer(upper), nullptr);
    EXPECT_EQ(mValue.GetCurveNodeOfStack(nullptr), nullptr);
    EXPECT_EQ(mValue.GetCurveNodeOfStack(active), node);
    // The flag asks for creation, but without a layer there is nowhere to put the node and the
    // answer stays null.
    EXPECT_EQ(mValue.GetCurveNodeOfLayer(nullptr, true), nullptr);
    EXPECT_EQ(mValue.CreateCurveNode(nullptr), nullptr);
    EXPECT_FALSE(firstBase->IsMember(node));

    // Curves: by node and channel name; a missing channel gives none.
    EXPECT_EQ(mValue.GetCurve(base, ""), nullptr);
    EXPECT_EQ(mValue.GetCurve(base, node->GetName(), "nope", true), nullptr);
    // A curve node without curves does not count as animation.
    EXPECT_FALSE(mValue.IsAnimated());
    // A null channel name together with the create flag makes a curve; the call below, with both
    // left at their defaults, finds the same one.
    VykAnimCurve* curve = mValue.GetCurve(base, node->GetName(), nullptr, true);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(mValue.GetCurve(base, node->GetName()), curve);
    // Nor does a curve without keys, even though evaluation does use the default value of such a
    // curve, as the Layer helper relies on.
    EXPECT_FALSE(mValue.IsAnimated());
    curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), 3.0f);
    curve->SetKeyValue(curve->AddDefaultKey(VykTime(100)), 5.0f);
    EXPECT_TRUE(mValue.IsAnimated());
    EXPECT_TRUE(mValue.IsAnimated(base));
    EXPECT_FALSE(mValue.IsAnimated(upper));
    const VykPropertyValue* value = mValue.Evaluate(VykTime(100));
    ASSERT_NE(value, nullptr);
    double evaluated = 0.0;
    ASSERT_TRUE(value->Get(&evaluated, eVykDouble));
    EXPECT_DOUBLE_EQ(evaluated, 5.0);

    // A layer's own property resolves to that layer.
    VykAnimCurveNode* weightNode = upper->Weight.GetCurveNode(true);
    ASSERT_NE(weightNode, nullptr);
    // The node goes into upper because the weight belongs to it, whereas the node of mValue went
    // into base, the first layer.
    EXPECT_TRUE(upper->IsMember(weightNode));
    EXPECT_EQ(VykProperty().GetCurveNode(true), nullptr);
    EXPECT_EQ(VykProperty().GetAnimationEvaluator(), nullptr);
}

TEST_F(VykAnimEvaluatorTest, KeyedLayersBlendByBypassWeightMuteAndTime)
{
    // Keyed linearly over 0..100: the base from 0 to 10, the upper layer from
    // 20 to 40, and (when the case animates it) the upper weight from 0 to 100.
    const auto key = [](VykAnimLayer* layer, VykProperty property, float first, float last) {
        VykAnimCurveNode* node = layer->CreateCurveNode(property);
        // A failed assertion returns from the lambda only; the calling test records the failure
        // and goes on.
        ASSERT_NE(node, nullptr);
        VykAnimCurve* curve = node->CreateCurve(node->GetName(), 0);
        ASSERT_NE(curve, nullptr);
        curve->SetKeyFields(0, VykTime(0), first, eVykKeyLinear);
        curve->SetKeyFields(1, VykTime(100), last, eVykKeyLinear);
    };
    struct Case {
        // 12 is the type of the property and 24 sets the bits of all types at once. 11 is a
        // different type, so that row must blend as if nothing were bypassed.
        int bypassType; // 0 none
        int mode;
        bool keyedWeight;
        bool upperMuted;
    } const cases[] = {
        {0, 0, false, false},  {0, 2, false, false}, {12, 0, false, false}, {12, 2, false, false},
        {24, 0, false, false}, {11, 0, false, false}, {0, 0, true, false},  {12, 2, true, false},
        {0, 2, true, false},   {0, 0, false, true},   {24, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bypass " << c.bypassType << " mode " << c.mode << " keyed weight "
                                          << c.keyedWeight << " muted " << c.upperMuted);
        // A new stack for each case keeps the cases apart: the layers of earlier ones still
        // animate mValue, but their stack is no longer current.
        VykAnimStack* stack = Stack();
        VykAnimLayer* base = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        VykAnimLayer* upper = VykAnimLayer::Create(static_cast<VykObject*>(stack), "upper");
        key(base, mValue, 0.0f, 10.0f);
        key(upper, mValue, 20.0f, 40.0f);
        upper->BlendMode.Set(c.mode);
        upper->Weight.Set(50.0);
        if (c.bypassType)
            upper->SetBlendModeBypass(c.bypassType, true);
        // Takes the place of the static 50 set above, so the upper layer has no effect at time 0
        // in additive mode and full effect at time 100.
        if (c.keyedWeight)
            key(upper, upper->Weight, 0.0f, 100.0f);
        upper->Mute.Set(c.upperMuted);
        // The property is a double (base type 12): bypass 12 or 24 make it override.
        const int mode = (c.bypassType == 12 || c.bypassType == 24) ? 1 : c.mode;
        for (int64_t time : {int64_t(0), int64_t(25), int64_t(100)}) {
            const double u = double(time) / 100.0;
            const double a = 10.0 * u, v = 20.0 + 20.0 * u;
            const double w = c.keyedWeight ? u : 0.5;
            // At time 25 with a weight of 50, a is 2.5 and v is 25: additive gives 15, override
            // 12.5 and passthrough 12.5 + 1.25 = 13.75.
            const double blended = mode == 0 ? a + w * v : mode == 1 ? w * v : w * v + (1.0 - w) * a;
            // A muted upper layer leaves the base curve alone, whatever its mode, bypass or
            // weight. Keys are given as floats and interpolated, hence a tolerance in place of
            // exact equality.
            EXPECT_NEAR(c.upperMuted ? a : blended, Value(mValue, time), 1e-5) << time;
        }
        // The static time gives the static value whatever the layers hold.
        EXPECT_DOUBLE_EQ(2.0, Value(mValue, VykAnimEvaluator::kStaticTime));
    }
}
