// Baking a stack's layers into its base layer.
#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/animation/VykAnimEvaluator.h"
#include "vyksdk/animation/VykAnimLayer.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykDataType.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyk_anim_stack_bake_test {

// Builds a scene with two animation stacks. "take" has a base and an upper layer and is the one
// baked, while "other" is kept current so that the tests can see whether a bake leaves the scene's
// choice of stack as it was. A node supplies a three-channel rotation and a plain object supplies
// a one-channel number, both open to animation.
class VykAnimStackBakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before any curve exists, so that TearDown can compare against it.
        mStartMemory = KFCurve::GetBlockMemory();
        mManager = VykManager::Create();
        mScene = VykScene::Create(mManager, "scene");
        mEvaluator = mScene->GetAnimationEvaluator();
        mOther = VykAnimStack::Create(static_cast<VykObject*>(mScene), "other");
        mStack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        // This span of 0 to 10 is the reference for the tests that check whether a bake keeps or
        // refits it.
        mStack->SetLocalTimeSpan(VykTimeSpan(VykTime(0), VykTime(10)));
        mBase = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "base");
        mUpper = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "upper");
        mScene->SetCurrentAnimationStack(mOther);
        mNode = VykNode::Create(static_cast<VykObject*>(mScene), "node");
        mHolder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
        mValue = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(VykStandardDataType::Number), "value");
        // Set before any keys are made, since a property has to be animatable to get a curve node.
        mValue.ModifyFlag(eVykPropertyAnimatable, true);
    }
    void TearDown() override
    {
        // The manager goes first because it owns the scene and its curves; key memory that has not
        // returned to the starting figure afterwards means a curve leaked.
        mManager->Destroy();
        EXPECT_EQ(KFCurve::GetBlockMemory(), mStartMemory);
    }

    // Keys (time, value + channel) on every channel of a new node of the layer.
    VykAnimCurveNode* Key(VykAnimLayer* layer, VykProperty property, const std::vector<std::pair<int64_t, float>>& keys)
    {
        VykAnimCurveNode* node = layer->CreateCurveNode(property);
        EXPECT_NE(node, nullptr);
        // The null check ends the loop at once if no node was made, so the failed expectation
        // above is reported without a crash.
        for (int j = 0; node && j < node->GetChannelCount(); ++j) {
            VykAnimCurve* curve = node->CreateCurve(node->GetName(), j);
            // Adding the channel index makes the channels differ, so mixed-up channels would show:
            // a value of 10 becomes 10, 11 and 12 on a rotation.
            for (const auto& [time, value] : keys)
                curve->SetKeyValue(curve->AddDefaultKey(VykTime(time)), value + float(j));
        }
        return node;
    }

    // Fetched anew at each call instead of being held in a member.
    VykProperty Rotation() const { return mNode->GetNodeProperties()[VykNodeProperty::LclRotation]; }

    int64_t mStartMemory = 0;
    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimEvaluator* mEvaluator = nullptr;
    VykAnimStack* mOther = nullptr;
    VykAnimStack* mStack = nullptr;
    VykAnimLayer* mBase = nullptr;
    VykAnimLayer* mUpper = nullptr;
    VykNode* mNode = nullptr;
    VykObject* mHolder = nullptr;
    VykProperty mValue;
};

// Each refused call must leave both the layers and the current stack alone. The cases share one
// fixture, so a call that changed something would also disturb those after it.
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
        // Step 1 is used only by the last case, where the huge stop time asks for about 4.6e18
        // samples; the other cases use the ordinary range of 0 to 10.
        const int64_t stop = c.step == 1 ? INT64_MAX / 2 : 10;
        EXPECT_FALSE(mStack->BakeLayers(c.evaluator, VykTime(0), VykTime(stop), VykTime(c.step)));
        EXPECT_EQ(mStack->GetLayerCount(), 2);
        EXPECT_EQ(mScene->GetCurrentAnimationStack(), mOther);
    }
    // With the upper layer gone only the base remains, and a stack with nothing to merge is
    // refused even though the arguments are valid.
    mUpper->Destroy();
    EXPECT_FALSE(mStack->BakeLayers(mEvaluator, VykTime(0), VykTime(10), VykTime(3)));
}

TEST_F(VykAnimStackBakeTest, SamplesBlendedValuesIntoNewBaseNodes)
{
    // Animated on the base layer alone, so the bake has nothing to blend here and must keep this
    // very node, as checked below.
    VykAnimCurveNode* baseOnly = Key(mBase, mValue, {{0, 1.0f}, {12, 4.0f}});
    VykAnimCurveNode* baseR = Key(mBase, Rotation(), {{0, 10.0f}, {12, 40.0f}});
    Key(mUpper, Rotation(), {{0, 5.0f}, {6, -5.0f}, {12, 5.0f}});
    // A property that cannot get a new node keeps its old one.
    VykProperty fixed = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(VykStandardDataType::Number), "fixed");
    // The flag is on just long enough to create the node and is then cleared, which leaves an
    // animated property that cannot be given another one.
    fixed.ModifyFlag(eVykPropertyAnimatable, true);
    VykAnimCurveNode* fixedNode = Key(mUpper, fixed, {{0, 7.0f}});
    fixed.ModifyFlag(eVykPropertyAnimatable, false);

    // The expected values are taken before the bake, while both layers still exist, and with the
    // baked stack current so that the evaluator reads its layers.
    mScene->SetCurrentAnimationStack(mStack);
    // Sampling from 0 in steps of 3 does not hit the stop time 11, so one more sample at 12 covers
    // the end.
    const std::vector<int64_t> times = {0, 3, 6, 9, 12};
    std::vector<VykVector4> expected;
    for (int64_t t : times)
        expected.push_back(mEvaluator->GetNodeLocalRotation(mNode, VykTime(t), 0, false, true));
    // Switched back so that the check after the bake proves the current stack is restored and not
    // merely left on the baked one.
    mScene->SetCurrentAnimationStack(mOther);

    ASSERT_TRUE(mStack->BakeLayers(mEvaluator, VykTime(0), VykTime(11), VykTime(3)));
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), mOther);
    ASSERT_EQ(mStack->GetLayerCount(), 1);
    EXPECT_EQ(mValue.GetCurveNodeOfLayer(mBase), baseOnly);
    // Still connected to its old node, although the layer that held it is gone.
    EXPECT_EQ(fixed.GetSrcObjectCount(), 1);
    EXPECT_EQ(fixed.GetSrcObject(0), fixedNode);

    VykAnimCurveNode* baked = Rotation().GetCurveNodeOfLayer(mBase);
    ASSERT_NE(baked, nullptr);
    EXPECT_NE(baked, baseR);
    // One source means that the old base node and the upper layer's node were both disconnected,
    // leaving just the baked one.
    EXPECT_EQ(Rotation().GetSrcObjectCount(), 1);
    ASSERT_EQ(baked->GetChannelCount(), 3);
    for (int j = 0; j < 3; ++j) {
        const VykAnimCurve* curve = baked->GetCurve(j);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->GetKeyCount(), int(times.size()));
        for (size_t s = 0; s < times.size(); ++s) {
            EXPECT_EQ(curve->GetKeyTime(int(s)), VykTime(times[s]));
            // The comparison is exact, so the evaluated value is first narrowed to the precision
            // of a key.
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
    // From 0 to 10 in steps of 4 the samples fall at 0, 4, 8 and 12. With start and stop both 5
    // there is a single sample.
    for (const Case& c : {Case{"the stack's own span", 0, 10, 4}, Case{"one sample", 5, 5, 4}}) {
        SCOPED_TRACE(c.name);
        // The previous case's bake left only the base layer, so the upper one is made again;
        // otherwise the next bake would be refused.
        if (mStack->GetLayerCount() < 2)
            mUpper = VykAnimLayer::Create(static_cast<VykObject*>(mStack), "upper");
        // Removes the node baked by the previous case, so that again only the upper layer animates
        // the value.
        if (VykAnimCurveNode* earlier = mValue.GetCurveNodeOfLayer(mBase))
            earlier->Destroy();
        Key(mUpper, mValue, {{0, 1.0f}, {12, 2.0f}});
        ASSERT_TRUE(mStack->BakeLayers(mEvaluator, VykTime(c.start), VykTime(c.stop), VykTime(c.step)));
        EXPECT_EQ(mStack->GetLocalTimeSpan(), VykTimeSpan(VykTime(0), VykTime(10)));
    }
}

} // namespace vyk_anim_stack_bake_test
