// Baking a stack's layers into its base layer.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyValue.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vyk_anim_stack_bake_test {

// Holds a scene with two stacks. The layers to bake are in mStack, while mOther is the current
// one, so a bake that switches stacks to evaluate and does not switch back is noticed.
class VykAnimStackBakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before the manager exists, so that TearDown compares against a state without any
        // curves of this scene.
        mStartMemory = KFCurve::GetBlockMemory();
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mEvaluator = mScene->GetAnimationEvaluator();
        mOther = VykAnimStack::Create(static_cast<VykObject*>(mScene), "other");
        mStack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        mStack->SetLocalTimeSpan(VykTimeSpan(VykTime(0), VykTime(10)));
        mBase = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "base");
        mUpper = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "upper");
        mScene->SetCurrentAnimationStack(mOther);
        mNode = VykNode::Create(static_cast<VykObject*>(mScene), "node");
        mHolder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
        mValue = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(VykStandardDataType::Number), "value");
        // Without this flag the property gets no curve node, which a later test uses on purpose.
        mValue.ModifyFlag(eVykPropertyAnimatable, true);
    }
    void TearDown() override
    {
        mManager->Destroy();
        // A curve that outlives the manager, for example one dropped by a bake but not freed,
        // shows up here as a difference.
        EXPECT_EQ(KFCurve::GetBlockMemory(), mStartMemory);
    }

    // Keys (time, value + channel) on every channel of a new node of the layer.
    VykAnimCurveNode* Key(VykAnimLayer* layer, VykProperty property, const std::vector<std::pair<int64_t, float>>& keys)
    {
        VykAnimCurveNode* node = layer->CreateCurveNode(property);
        EXPECT_NE(node, nullptr);
        // EXPECT_NE does not stop the helper, so a null node has to skip the loop. The channel
        // offset keeps channels apart: a key of 10 on a rotation gives 10, 11 and 12, so mixed-up
        // channels cannot pass.
        for (int j = 0; node && j < node->GetChannelCount(); ++j) {
            VykAnimCurve* curve = node->CreateCurve(node->GetName(), j);
            for (const auto& [time, value] : keys)
                curve->SetKeyValue(curve->AddDefaultKey(VykTime(time)), value + float(j));
        }
        return node;
    }

    VykProperty Rotation() const { return mNode->GetNodeProperties()[VykNodeProperty::LclRotation]; }

    int64_t mStartMemory = 0;
    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimEvaluator* mEvaluator = nullptr;
    VykAnimStack* mOther = nullptr;
    VykAnimStack* mStack = nullptr;
    VykAnimLayer* mBase = nullptr;
    // A successful bake leaves only the base layer in the stack, so this pointer must not be used
    // afterwards until a new layer is assigned to it.
    VykAnimLayer* mUpper = nullptr;
    VykNode* mNode = nullptr;
    VykObject* mHolder = nullptr;
    VykProperty mValue;
};

TEST_F(VykAnimStackBakeTest, RefusesBeforeChangingAnything)
{
    Key(mUpper, mValue, {{0, 1.0f}, {9, 2.0f}});
    struct Case {
        const char* name;
        VykAnimEvaluator* evaluator;
        int64_t step;
    };
    for (const Case& c : {Case{"no evaluator", nullptr, 3}, Case{"step 0", mEvaluator, 0},
                          Case{"negative step", mEvaluator, -3}, Case{"too many samples", mEvaluator, 1}}) {
        SCOPED_TRACE(c.name);
        // Step 1 marks the case with too many samples: up to INT64_MAX / 2 it would need about
        // 4.6e18 keys per curve. The other cases use an ordinary range, so only the evaluator or
        // the step can be the cause of the refusal.
        const int64_t stop = c.step == 1 ? INT64_MAX / 2 : 10;
        EXPECT_FALSE(mStack->BakeLayers(c.evaluator, VykTime(0), VykTime(stop), VykTime(c.step)));
        EXPECT_EQ(mStack->GetLayerCount(), 2);
        EXPECT_EQ(mScene->GetCurrentAnimationStack(), mOther);
    }
    // With the base layer alone there is nothing to merge, so even arguments that are otherwise
    // valid are refused.
    mUpper->Destroy();
    EXPECT_FALSE(mStack->BakeLayers(mEvaluator, VykTime(0), VykTime(10), VykTime(3)));
}

TEST_F(VykAnimStackBakeTest, SamplesBlendedValuesIntoNewBaseNodes)
{
    // Keyed in the base layer only, with that layer's settings untouched; the bake is expected to
    // leave this very node in place.
    VykAnimCurveNode* baseOnly = Key(mBase, mValue, {{0, 1.0f}, {12, 4.0f}});
    VykAnimCurveNode* baseR = Key(mBase, Rotation(), {{0, 10.0f}, {12, 40.0f}});
    Key(mUpper, Rotation(), {{0, 5.0f}, {6, -5.0f}, {12, 5.0f}});
    // A property that cannot get a new node keeps its old one.
    VykProperty fixed = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(VykStandardDataType::Number), "fixed");
    fixed.ModifyFlag(eVykPropertyAnimatable, true);
    VykAnimCurveNode* fixedNode = Key(mUpper, fixed, {{0, 7.0f}});
    // Cleared only after the keys are made, since the helper needs the flag to create the node.
    fixed.ModifyFlag(eVykPropertyAnimatable, false);

    // The expected values are the blend of both layers, which the evaluator gives only while their
    // stack is current. They must be taken before the bake replaces the curves.
    mScene->SetCurrentAnimationStack(mStack);
    const std::vector<int64_t> times = {0, 3, 6, 9, 12};
    std::vector<VykVector4> expected;
    for (int64_t t : times)
        expected.push_back(mEvaluator->GetNodeLocalRotation(mNode, VykTime(t), 0, false, true));
    mScene->SetCurrentAnimationStack(mOther);

    // The stop of 11 is not a multiple of the step, so sampling runs on to the first step at or
    // past it: keys at 0, 3, 6, 9 and 12.
    ASSERT_TRUE(mStack->BakeLayers(mEvaluator, VykTime(0), VykTime(11), VykTime(3)));
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), mOther);
    ASSERT_EQ(mStack->GetLayerCount(), 1);
    EXPECT_EQ(mValue.GetCurveNodeOfLayer(mBase), baseOnly);
    EXPECT_EQ(fixed.GetSrcObjectCount(), 1);
    EXPECT_EQ(fixed.GetSrcObject(0), fixedNode);

    VykAnimCurveNode* baked = Rotation().GetCurveNodeOfLayer(mBase);
    ASSERT_NE(baked, nullptr);
    // The sampled curves go into a new node, and the old one must be disconnected too, or the
    // property would have two sources.
    EXPECT_NE(baked, baseR);
    EXPECT_EQ(Rotation().GetSrcObjectCount(), 1);
    ASSERT_EQ(baked->GetChannelCount(), 3);
    for (int j = 0; j < 3; ++j) {
        const VykAnimCurve* curve = baked->GetCurve(j);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->GetKeyCount(), int(times.size()));
        for (size_t s = 0; s < times.size(); ++s) {
            EXPECT_EQ(curve->GetKeyTime(int(s)), VykTime(times[s]));
            // Keys store floats while the evaluator returns doubles, so the expected value is
            // narrowed first and can then be compared exactly.
            EXPECT_EQ(curve->GetKeyValue(int(s)), float(expected[s][j])) << j << " " << s;
            EXPECT_EQ(curve->GetKeyTangentMode(int(s), true), 0x2100);
        }
    }
    // Baked over another span than the stack's: refitted to the keys.
    EXPECT_EQ(mStack->GetLocalTimeSpan(), VykTimeSpan(VykTime(0), VykTime(12)));
}

TEST_F(VykAnimStackBakeTest, KeepsTheSpanBakedOverOrWithoutASpanOfKeys)
{
    // Over the stack's own span the span stays, though the keys reach 12;
    // one sample gives one-key curves, which have no span.
    struct Case {
        const char* name;
        int64_t start, stop, step;
    };
    // Steps of 4 from 0 to 10 give keys at 0, 4, 8 and 12; from 5 to 5 there is a single key at 5.
    // The second case relies on the first having left the span at 0 to 10.
    for (const Case& c : {Case{"the stack's own span", 0, 10, 4}, Case{"one sample", 5, 5, 4}}) {
        SCOPED_TRACE(c.name);
        // The bake of the previous case removed the upper layer, and a stack with one layer would
        // be refused.
        if (mStack->GetLayerCount() < 2)
            mUpper = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "upper");
        // Removes the node baked by the previous case, so that each case starts with keys in the
        // upper layer only.
        if (VykAnimCurveNode* earlier = mValue.GetCurveNodeOfLayer(mBase))
            earlier->Destroy();
        Key(mUpper, mValue, {{0, 1.0f}, {12, 2.0f}});
        ASSERT_TRUE(mStack->BakeLayers(mEvaluator, VykTime(c.start), VykTime(c.stop), VykTime(c.step)));
        EXPECT_EQ(mStack->GetLocalTimeSpan(), VykTimeSpan(VykTime(0), VykTime(10)));
    }
}

TEST_F(VykAnimStackBakeTest, BakedValuesEvaluateAsBeforeWhateverTheBaseLayerSettings)
{
    // Rotation and scaling stay in the base layer: only translation and a
    // plain value are blended above it.
    struct Case {
        const char* name;
        double baseWeight;
        bool baseMuted;
        int baseMode;
        double upperWeight;
        bool baseWeightAnimated;
        int64_t step;
        bool baked;
    };
    const Case cases[] = {
        {"base weight 40", 40.0, false, 0, 100.0, false, 3, true},
        {"muted base", 100.0, true, 0, 100.0, false, 3, true},
        {"base override at weight 50", 50.0, false, 1, 100.0, false, 3, true},
        {"base passthrough at weight 70", 70.0, false, 2, 100.0, false, 3, true},
        {"two weighted layers", 60.0, false, 0, 30.0, false, 3, true},
        {"animated base weight", 100.0, false, 0, 100.0, true, 3, true},
        {"step 0", 40.0, false, 0, 100.0, false, 0, false},
    };
    const std::vector<int64_t> times = {0, 3, 6, 9, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the fixture's own SetUp. Later ones need a fresh scene, because a
        // bake changes layers and settings; the old manager goes first, as SetUp overwrites its
        // pointer.
        if (&c != cases) {
            mManager->Destroy();
            SetUp();
        }
        const VykProperty translation = mNode->GetNodeProperties()[VykNodeProperty::LclTranslation];
        const VykProperty scaling = mNode->GetNodeProperties()[VykNodeProperty::LclScaling];
        mBase->Weight.Set(c.baseWeight);
        mBase->Mute.Set(c.baseMuted);
        // Set in every case, so that the check for a cleared Solo after the bake has something to
        // detect.
        mBase->Solo.Set(true);
        mBase->BlendMode.Set(c.baseMode);
        mUpper->Weight.Set(c.upperWeight);
        if (c.baseWeightAnimated)
            Key(mBase, mBase->Weight, {{0, 20.0f}, {12, 80.0f}});
        Key(mBase, mValue, {{0, 10.0f}, {12, 40.0f}});
        Key(mUpper, mValue, {{0, 2.0f}, {6, -4.0f}, {12, 2.0f}});
        Key(mBase, translation, {{0, 1.0f}, {12, 7.0f}});
        Key(mUpper, translation, {{0, 3.0f}, {12, -3.0f}});
        // A successful bake resets the base layer's weight, mute and mode, so properties keyed
        // only in this layer must also be shown to keep their evaluated values.
        Key(mBase, Rotation(), {{0, 10.0f}, {12, 70.0f}});
        Key(mBase, scaling, {{0, 1.0f}, {12, 3.0f}});

        // Every value, as the evaluator gives it with the stack current.
        auto evaluate = [&] {
            mScene->SetCurrentAnimationStack(mStack);
            // Drops cached results, so the run after the bake reads the new curves and not what
            // the first run left behind.
            mEvaluator->Reset();
            std::vector<double> values;
            for (int64_t t : times) {
                const VykTime time(t);
                double value = 0.0;
                EXPECT_TRUE(mEvaluator->GetPropertyValue(mValue, time, true)->Get(&value, eVykDouble));
                values.push_back(value);
                for (int kind = 0; kind < 3; ++kind) {
                    const VykVector4 v = kind == 0   ? mEvaluator->GetNodeLocalTranslation(mNode, time, 0, false, true)
                                         : kind == 1 ? mEvaluator->GetNodeLocalRotation(mNode, time, 0, false, true)
                                                     : mEvaluator->GetNodeLocalScaling(mNode, time, 0, false, true);
                    // Each time adds ten values: the plain one, then three each for translation,
                    // rotation and scaling. A failure at value 23 is therefore time 6, third
                    // component of the translation.
                    values.insert(values.end(), v.mData, v.mData + 3);
                }
            }
            mScene->SetCurrentAnimationStack(mOther);
            return values;
        };
        const std::vector<double> before = evaluate();

        // The refused case goes through the same comparison: both layers remain and the values
        // must be unchanged.
        EXPECT_EQ(mStack->BakeLayers(mEvaluator, VykTime(0), VykTime(12), VykTime(c.step)), c.baked);
        EXPECT_EQ(mStack->GetLayerCount(), c.baked ? 1 : 2);
        const std::vector<double> after = evaluate();
        ASSERT_EQ(after.size(), before.size());
        // The tolerance grows with the value, as baked keys are floats: 1e-4 at 0, about 0.007 at
        // 70.
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(after[i], before[i], 1e-4 * (1.0 + std::fabs(before[i]))) << "value " << i;
        // The samples already contain the effect of the old settings. If weight, its curve, mute
        // or mode stayed, they would be applied a second time, so all must be back to neutral.
        if (c.baked) {
            EXPECT_EQ(mBase->GetWeight(), 100.0);
            EXPECT_EQ(mBase->Weight.GetCurveNodeOfLayer(mBase), nullptr);
            EXPECT_FALSE(mBase->GetMute());
            EXPECT_FALSE(mBase->Solo.GetBool());
            EXPECT_EQ(mBase->GetBlendMode(), int32_t(VykAnimBlendMode::Additive));
        }
    }
}

} // namespace vyk_anim_stack_bake_test
