// Curves made on a curve node's channels in one pass: a node somebody
// listens to takes the linking and value reads with notices, a plain node
// the quiet ones; both must give the curves, links and defaults that
// making the curves one by one gives.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykListenerList.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

namespace vyk_channel_curve_setup_test {

void CountHeard(const VykObjectPropertyChanged*, void* heard) { ++*static_cast<int*>(heard); }

} // namespace vyk_channel_curve_setup_test

class VykChannelCurveSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
        VykObject* holder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
        mProperty = VykProperty::CreateOnObject(holder, VykGetStandardDataType(VykStandardDataType::LclTranslation),
                                                "Lcl Translation");
        // Values a float does not hold exactly: the defaults show how they were read.
        mProperty.Set(VykDouble3(0.1, -2.7, 1.0e-3));
    }
    void TearDown() override { mManager->Destroy(); }

    // A node on the property, with a listener counting into heard when given.
    VykAnimCurveNode* Node(int* heard)
    {
        VykAnimCurveNode* node = VykAnimCurveNode::CreateTypedCurveNode(mProperty, mScene);
        if (node && heard)
            node->GetListeners().Add(
                new VykFuncEventHandler<VykObjectPropertyChanged>(vyk_channel_curve_setup_test::CountHeard, heard));
        return node;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykProperty mProperty;
};

TEST_F(VykChannelCurveSetupTest, ListenedAndPlainNodesGetTheCurvesMadeOneByOne)
{
    const struct
    {
        const char* name;
        bool listened;
        bool curveOnFirstChannel;
    } kCases[] = {
        {"plain", false, false},
        {"listened", true, false},
        {"listened, a curve on the first channel", true, true},
    };
    const VykCriteria sceneCurves = VykCriteria::ObjectType(VykAnimCurve::ClassId);
    float plainDefaults[3] = {};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int heardInPass = 0;
        int heardOneByOne = 0;
        VykAnimCurveNode* pass = Node(c.listened ? &heardInPass : nullptr);
        VykAnimCurveNode* oneByOne = Node(c.listened ? &heardOneByOne : nullptr);
        ASSERT_NE(pass, nullptr);
        ASSERT_NE(oneByOne, nullptr);
        if (c.curveOnFirstChannel) {
            for (VykAnimCurveNode* node : {pass, oneByOne})
                ASSERT_TRUE(node->ConnectCurveToChannel(VykAnimCurve::Create(static_cast<VykObject*>(mScene), ""), 0));
        }
        const int before = mScene->GetRootProperty().GetSrcObjectCountByCriteria(sceneCurves);
        VykAnimCurve* curves[4] = {};
        ASSERT_EQ(pass->CreateChannelCurves(curves, 4), 3);
        EXPECT_EQ(curves[3], nullptr);
        EXPECT_EQ(mScene->GetRootProperty().GetSrcObjectCountByCriteria(sceneCurves), before + 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            VykAnimCurve* one = oneByOne->CreateCurve("Lcl Translation", i);
            ASSERT_NE(one, nullptr);
            ASSERT_NE(curves[i], nullptr);
            const int behind = c.curveOnFirstChannel && i == 0 ? 1 : 0;
            EXPECT_EQ(pass->GetCurve(i, behind), curves[i]);
            EXPECT_EQ(pass->GetCurveCount(i), oneByOne->GetCurveCount(i));
            // The channel's value as a float, whoever listens.
            const float value = curves[i]->GetKFCurve()->GetDefaultValue();
            EXPECT_EQ(value, one->GetKFCurve()->GetDefaultValue());
            EXPECT_EQ(value, static_cast<float>(pass->GetChannelValue(i)));
            if (!c.listened)
                plainDefaults[i] = value;
            else
                EXPECT_EQ(value, plainDefaults[i]);
            // Linked as one by one: to the scene first, then to the channel.
            const VykProperty root = curves[i]->GetRootProperty();
            ASSERT_EQ(root.GetDstCount(), 2);
            EXPECT_EQ(root.GetDst(0), mScene->GetRootProperty());
            EXPECT_EQ(root.GetDst(1), pass->GetChannel(i));
            EXPECT_EQ(curves[i]->GetScene(), mScene);
            EXPECT_EQ(curves[i]->GetDocument(), mScene);
        }
        // Making the curves writes no channel: the listener hears what it
        // hears when they are made one by one.
        EXPECT_EQ(heardInPass, heardOneByOne);
        pass->Destroy();
        oneByOne->Destroy();
    }
}
