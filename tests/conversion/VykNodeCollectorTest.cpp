/*
 * Builds the same small node tree before each test and checks which nodes and curve nodes a
 * VykNodeCollector gathers from it. A collect call fills the collector's public arrays and its
 * start pointer, and the tests read those back directly. The root name test and the parent scaling
 * test are plain functions checked on single nodes, without a collector. Throughout, inherit type
 * 0 counts as inheriting the parent's scaling and 2 as not inheriting it.
 */
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/conversion/VykNodeCollector.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_node_collector_test {

// root
//   A (mesh)        a1 (inherit Rrs)  a2 (Rrs, under a1)
//   B (camera)      b1 (Rrs)
class VykNodeCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mA = Node("A", mScene->GetRootNode(), VykMesh::Create(mScene, ""), 0);
        mA1 = Node("a1", mA, nullptr, 2);
        mA2 = Node("a2", mA1, nullptr, 2);
        mB = Node("B", mScene->GetRootNode(), VykCamera::Create(mScene, ""), 2);
        mB1 = Node("b1", mB, nullptr, 2);
        // Created last but placed under A, so a depth-first walk reaches it before B. Its inherit
        // type 0 keeps it out of the non-inheriting results, unlike its sibling a1.
        mAPlain = Node("a3", mA, nullptr, 0);
    }
    void TearDown() override { mManager->Destroy(); }

    VykNode* Node(const char* name, VykNode* parent, VykNodeAttribute* attribute, int32_t inherit)
    {
        VykNode* node = VykNode::Create(mScene, name);
        parent->AddChild(node);
        if (attribute)
            node->SetNodeAttribute(attribute);
        node->SetInheritType(inherit);
        return node;
    }

    // Every name is followed by a space, so the expected strings end in one too and an empty
    // result gives an empty string. Joining in array order makes the comparison check the order of
    // collection as well.
    static std::string Names(const VykNodeCollector& collector)
    {
        std::string names;
        for (const VykNode* node : collector.nodes)
            names += std::string(node->GetName()) + " ";
        return names;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykNode *mA, *mA1, *mA2, *mB, *mB1, *mAPlain;
};

TEST_F(VykNodeCollectorTest, ModesAndSkippedAttributeTypes)
{
    VykArray<int32_t> skipCamera;
    // The list holds B's own attribute type. Nodes without an attribute, such as a1, still pass
    // this filter.
    skipCamera.Add(VykNode::GetAttributeTypeOf(mB->GetNodeAttribute()));
    struct Case {
        int32_t mode;
        bool skip;
        const char* expected;
    };
    // In eAllBelow, skipping B drops b1 as well, because the walk does not go below a skipped
    // node. In eNonInheritingScale b1 stays, although its parent is of the skipped type.
    const Case cases[] = {
        {VykNodeCollector::eChildren, false, "A B "},
        {VykNodeCollector::eChildren, true, "A "},
        {VykNodeCollector::eAllBelow, false, "A a1 a2 a3 B b1 "},
        {VykNodeCollector::eAllBelow, true, "A a1 a2 a3 "},
        // The root's children are never collected; a node directly under the
        // start node is not either.
        {VykNodeCollector::eNonInheritingScale, false, "a1 a2 b1 "},
        {VykNodeCollector::eNonInheritingScale, true, "a1 a2 b1 "},
    };
    for (const Case& c : cases) {
        VykNodeCollector collector;
        collector.CollectFromScene(mScene, c.mode, c.skip ? &skipCamera : nullptr);
        EXPECT_EQ(Names(collector), c.expected) << c.mode << " " << c.skip;
        EXPECT_EQ(collector.start, mScene->GetRootNode());
    }
    // From another start, mode 2 skips the start's children's own children
    // only when their parent is the start.
    VykNodeCollector fromA;
    // With A as the start, a1 is a direct child and is left out, a2 has a1 as its parent and is
    // collected, and a3 inherits scaling.
    fromA.Collect(mA, VykNodeCollector::eNonInheritingScale, nullptr);
    EXPECT_EQ(Names(fromA), "a2 ");
    fromA.Clear();
    EXPECT_EQ(fromA.nodes.GetCount(), 0);
    EXPECT_EQ(fromA.start, nullptr);
}

TEST_F(VykNodeCollectorTest, CurveNodesOfTheFirstLayerOfEveryStack)
{
    ASSERT_TRUE(mScene->CreateAnimStackWithLayer("one"));
    ASSERT_TRUE(mScene->CreateAnimStackWithLayer("two"));
    VykNodeProperties& properties = mA->GetNodeProperties();
    // One translation curve node in each stack must give a count of two, so a single collect has
    // to cover both stacks. Scaling gets one in "two" alone and rotation none, hence 1 and 0
    // below.
    for (const char* name : {"one", "two"})
        ASSERT_NE(properties[VykNodeProperty::LclTranslation].GetCurveNodeOfStack(mScene->FindAnimStack(name), true),
                  nullptr);
    properties[VykNodeProperty::LclScaling].GetCurveNodeOfStack(mScene->FindAnimStack("two"), true);
    VykNodeCollector collector;
    collector.CollectFromScene(mScene, VykNodeCollector::eChildren, nullptr);
    EXPECT_EQ(collector.translationCurveNodes.GetCount(), 2);
    EXPECT_EQ(collector.rotationCurveNodes.GetCount(), 0);
    EXPECT_EQ(collector.scalingCurveNodes.GetCount(), 1);
}

TEST_F(VykNodeCollectorTest, RootNodeTestLooksForTheTextAnywhereInTheName)
{
    struct Case {
        const char* name;
        bool expected;
    };
    for (const Case c : {Case{"Vyk_Root", true}, Case{"my Vyk_Root 2", true}, Case{"Vyk_Roo", false},
                         Case{"vyk_root", false}}) {
        // The match is a case-sensitive substring search: "my Vyk_Root 2" passes, "vyk_root" does
        // not.
        mA->SetName(c.name);
        EXPECT_EQ(IsVykRootNode(mA), c.expected) << c.name;
    }
    EXPECT_FALSE(IsVykRootNode(nullptr));
    // Outside any scene the parent scaling counts as not inherited.
    VykNode* loose = VykNode::Create(mManager, "loose");
    EXPECT_FALSE(VykNodeCollector::InheritsParentScaling(loose));
    EXPECT_TRUE(VykNodeCollector::InheritsParentScaling(mA));
    EXPECT_FALSE(VykNodeCollector::InheritsParentScaling(mA1));
}

} // namespace vyk_node_collector_test
