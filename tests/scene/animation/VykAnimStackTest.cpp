/*
 * Checks an animation stack's description, its local and reference time spans and its list of
 * layers, together with the way a scene picks its active stack. Stacks that need no scene are
 * created straight on the manager; the tests about membership and the active stack create them
 * inside a scene, which connects them to it. Reset copies the values of a take, or clears them
 * when given none.
 */
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

class VykAnimStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
    }

    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

TEST_F(VykAnimStackTest, NewStackHasAnEmptyDescriptionZeroSpansAndNoLayer)
{
    VykAnimStack* stack = VykAnimStack::Create(mManager, "Take");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->Description.GetString(), VykString(""));
    EXPECT_EQ(stack->GetLocalTimeSpan(), VykTimeSpan(0, 0));
    EXPECT_EQ(stack->GetReferenceTimeSpan(), VykTimeSpan(0, 0));
    EXPECT_EQ(stack->GetLayerCount(), 0);
    // The same properties are looked up by name, the way code without the typed members would
    // reach them.
    for (const char* name : {"Description", "LocalStart", "LocalStop", "ReferenceStart", "ReferenceStop"}) {
        VykProperty property = stack->FindProperty(name);
        ASSERT_TRUE(property.IsValid()) << name;
        EXPECT_TRUE(property.GetFlag(eVykPropertyDefined)) << name;
    }
}

TEST_F(VykAnimStackTest, CreateInContainerMakesAMemberAndRefusesANullContainer)
{
    VykScene* scene = VykScene::Create(mManager, "Scene");
    VykAnimStack* stack = VykAnimStack::Create(scene, "Take");
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(scene->IsMember(stack));
    EXPECT_EQ(stack->GetScene(), scene);
    // The cast selects the overload that takes a container; a bare nullptr would fit the one
    // taking a manager just as well.
    EXPECT_EQ(VykAnimStack::Create(static_cast<VykObject*>(nullptr), "Take"), nullptr);
    EXPECT_EQ(VykAnimLayer::Create(static_cast<VykObject*>(nullptr), "Layer"), nullptr);
}

TEST_F(VykAnimStackTest, ResetTakesTheTakeAndClearsEverythingWithoutOne)
{
    VykAnimStack* stack = VykAnimStack::Create(mManager, "Walk");
    VykTakeInfo take;
    take.name = "Walk";
    take.description = "a slow walk";
    // The two spans differ from each other and from zero, so swapping them or skipping one would
    // be noticed.
    take.localTimeSpan = VykTimeSpan(10, 20);
    take.referenceTimeSpan = VykTimeSpan(5, 40);

    stack->Reset(&take);
    EXPECT_EQ(stack->Description.GetString(), VykString("a slow walk"));
    EXPECT_EQ(stack->GetLocalTimeSpan(), VykTimeSpan(10, 20));
    EXPECT_EQ(stack->GetReferenceTimeSpan(), VykTimeSpan(5, 40));

    // Runs on the values just taken over, so the empty results below come from clearing and not
    // from a new stack's defaults.
    stack->Reset(nullptr);
    EXPECT_EQ(stack->Description.GetString(), VykString(""));
    EXPECT_EQ(stack->GetLocalTimeSpan(), VykTimeSpan(0, 0));
    EXPECT_EQ(stack->GetReferenceTimeSpan(), VykTimeSpan(0, 0));
}

TEST_F(VykAnimStackTest, TimeSpansAreStoredAsGivenEvenWhenReversed)
{
    VykAnimStack* stack = VykAnimStack::Create(mManager, "Take");
    // The start lies after the stop on purpose: the span is neither swapped nor clamped, and the
    // reference span keeps its negative start.
    stack->SetLocalTimeSpan(VykTimeSpan(300, 100));
    stack->SetReferenceTimeSpan(VykTimeSpan(-7, 9));
    EXPECT_EQ(stack->GetLocalTimeSpan(), VykTimeSpan(300, 100));
    EXPECT_EQ(stack->GetReferenceTimeSpan(), VykTimeSpan(-7, 9));
    // A span is kept as two separate time properties, so the first time must end up in the start
    // and the second in the stop.
    EXPECT_EQ(stack->LocalStart.GetTime(), VykTime(300));
    EXPECT_EQ(stack->ReferenceStop.GetTime(), VykTime(9));
}

TEST_F(VykAnimStackTest, LayersAreTheLayerMembersInConnectionOrder)
{
    VykAnimStack* stack = VykAnimStack::Create(mManager, "Take");
    VykAnimLayer* base = VykAnimLayer::Create(stack, "Base");
    // A member that is not a layer, placed between the two layers. It counts as a member, but
    // layer indices skip it, so index 1 is Top and not this node.
    VykNode* stranger = VykNode::Create(stack, "NotALayer");
    // Created outside the stack and added afterwards; its place follows from when it was
    // connected.
    VykAnimLayer* top = VykAnimLayer::Create(mManager, "Top");
    ASSERT_TRUE(stack->AddMember(top));

    EXPECT_EQ(stack->GetMemberCount(), 3);
    EXPECT_EQ(stack->GetLayerCount(), 2);
    EXPECT_EQ(stack->GetLayer(0), base);
    EXPECT_EQ(stack->GetLayer(1), top);
    EXPECT_EQ(stack->GetLayer(2), nullptr);
    EXPECT_EQ(stack->GetLayer(-1), nullptr);
    (void)stranger;
}

TEST_F(VykAnimStackTest, DestroyingTheActiveStackLeavesTheSceneWithoutIt)
{
    VykScene* scene = VykScene::Create(mManager, "Scene");
    VykAnimStack* first = VykAnimStack::Create(scene, "A");
    // The first stack created in a scene becomes active without being set.
    ASSERT_EQ(scene->GetActiveAnimStack(), first);

    first->Destroy();
    EXPECT_EQ(scene->GetActiveAnimStack(), nullptr);

    VykAnimStack* second = VykAnimStack::Create(scene, "B");
    VykAnimStack* third = VykAnimStack::Create(scene, "C");
    // Set explicitly, so that the stack destroyed next is certain to be the active one.
    scene->SetActiveAnimStack(third);
    ASSERT_EQ(scene->GetActiveAnimStack(), third);
    third->Destroy();
    // With another stack left, the scene falls back to it; the null above came up because A had
    // been the only one.
    EXPECT_EQ(scene->GetActiveAnimStack(), second);
}
