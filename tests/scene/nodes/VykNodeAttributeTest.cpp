/*
 * Exercises node attributes through the public SDK: what a freshly created attribute holds, which
 * numeric kind its class reports, and which nodes it says it belongs to. The tests on sharing
 * attach one attribute to several nodes and compare GetNodeCount and GetNode with the nodes that
 * should hold it, in the order they were attached. Attributes are attached and detached both
 * through node calls and through raw connections between root properties, and the attribute has to
 * give the same answers either way. Objects live under the fixture's manager, directly or through
 * a scene made in it.
 */
#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/scene/nodes/VykCachedEffect.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykLODGroup.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/nodes/VykSceneReference.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vyk_node_attribute_test {

class VykNodeAttributeTest : public ::testing::Test
{
protected:
    // A fresh manager for each test keeps the objects of one test out of the next. Destroying it
    // is the only cleanup for whatever a test leaves behind, so pointers taken from it must not
    // outlive TearDown.
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

TEST_F(VykNodeAttributeTest, NewNullHasItsDefaultsTypeAndFlags)
{
    VykNull* null = VykNull::Create(mManager, "null");
    ASSERT_NE(null, nullptr);
    EXPECT_DOUBLE_EQ(null->Size.GetDouble(), 100.0);
    // Look is an enum stored by index: 1 is the position of "Cross" in the list "None", "Cross"
    // that the next test reads.
    EXPECT_EQ(null->Look.GetInt(), 1);
    const VykDouble3 color = null->Color.GetDouble3();
    EXPECT_DOUBLE_EQ(color[0], 0.8);
    EXPECT_DOUBLE_EQ(color[1], 0.8);
    EXPECT_DOUBLE_EQ(color[2], 0.8);
    EXPECT_EQ(null->GetAttributeType(), 1);
    EXPECT_STREQ(null->GetTypeName(), "Null");
    const VykStringList flags = null->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "Null");
    // Size has to carry the defined flag although nobody has set it, so a default value counts as
    // defined as well.
    EXPECT_TRUE(null->Size.GetFlag(eVykPropertyDefined));
    EXPECT_DOUBLE_EQ(VykNull::GetDefaultSize(), 100.0);
}

TEST_F(VykNodeAttributeTest, NullLookKeepsExactlyTwoValueNamesHoweverOftenDefined)
{
    VykNull* first = VykNull::Create(mManager, "first");
    VykNull* second = VykNull::Create(mManager, "second");
    // The properties of this null exist since Create, so this is a second definition of the same
    // enum. If it appended its names again, the count would become 4 instead of 2; the untouched
    // first null is checked beside it.
    second->DefineProperties(true);
    for (VykNull* null : {first, second}) {
        ASSERT_EQ(null->Look.GetEnumCount(), 2);
        EXPECT_STREQ(null->Look.GetEnumValue(0), "None");
        EXPECT_STREQ(null->Look.GetEnumValue(1), "Cross");
    }
}

TEST_F(VykNodeAttributeTest, NullCopyTakesValuesOnlyFromAnotherNull)
{
    VykNull* source = VykNull::Create(mManager, "source");
    VykNull* target = VykNull::Create(mManager, "target");
    // Both values differ from the defaults, 100 and 1, so a copy that did nothing would be
    // noticed.
    source->Size.Set(12.5);
    source->Look.SetInt(0);
    target->Copy(*source);
    EXPECT_DOUBLE_EQ(target->Size.GetDouble(), 12.5);
    EXPECT_EQ(target->Look.GetInt(), 0);

    VykSceneReference* other = VykSceneReference::Create(mManager, "other");
    // 3.0 is neither the default 100 nor the 12.5 copied before. If copying from another class
    // reset or overwrote Size, the value would change.
    target->Size.Set(3.0);
    target->Copy(*other);
    EXPECT_DOUBLE_EQ(target->Size.GetDouble(), 3.0);

    // Reset goes back to the class defaults, not to the values the null held before the last Set
    // or Copy.
    target->Reset();
    EXPECT_DOUBLE_EQ(target->Size.GetDouble(), 100.0);
    EXPECT_EQ(target->Look.GetInt(), 1);
}

TEST_F(VykNodeAttributeTest, CountsAndFindsTheNodesHoldingAnAttribute)
{
    VykNull* null = VykNull::Create(mManager, "shared");
    // An attribute without any node is a valid state: the count is 0 and index 0 already lies
    // outside the range.
    EXPECT_EQ(null->GetNodeCount(), 0);
    EXPECT_EQ(null->GetNode(0), nullptr);

    VykNode* a = VykNode::Create(mManager, "a");
    VykNode* b = VykNode::Create(mManager, "b");
    VykObject* plain = VykObject::Create(mManager, "plain");
    ASSERT_TRUE(a->GetRootProperty().ConnectSrcObject(null));
    // The plain object is connected between the two nodes on purpose. It is a holder but no node,
    // so it must be left out of the count and index 1 must give b, not plain.
    ASSERT_TRUE(plain->GetRootProperty().ConnectSrcObject(null));
    ASSERT_TRUE(b->GetRootProperty().ConnectSrcObject(null));

    EXPECT_EQ(null->GetNodeCount(), 2);
    EXPECT_EQ(null->GetNode(0), a);
    EXPECT_EQ(null->GetNode(1), b);
    // An index past the end or below zero gives null rather than a failure, so callers can probe
    // without asking for the count first.
    EXPECT_EQ(null->GetNode(2), nullptr);
    EXPECT_EQ(null->GetNode(-1), nullptr);

    ASSERT_TRUE(a->GetRootProperty().DisconnectSrcObject(null));
    EXPECT_EQ(null->GetNodeCount(), 1);
    // The remaining nodes close up: b was at index 1 and moves to 0 once a is detached.
    EXPECT_EQ(null->GetNode(0), b);
}

TEST_F(VykNodeAttributeTest, NodesOfAnAttributeFollowEveryPathThatAttachesOrDetachesIt)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNull* shared = VykNull::Create(scene, "shared");
    // Twenty-four nodes are enough to move from a handful of holders to a long list in the later
    // steps.
    std::vector<VykNode*> nodes;
    for (int i = 0; i < 24; ++i)
        nodes.push_back(VykNode::Create(scene, ("n" + std::to_string(i)).c_str()));
    VykObject* plain = VykObject::Create(mManager, "plain");
    // The nodes the attribute should report after each step, in order.
    std::vector<VykNode*> expected;
    // Records the node at the end of expected, since the attribute reports nodes in the order they
    // were attached. A failing ASSERT_TRUE only leaves this lambda, and the node is then not
    // recorded.
    const auto attach = [&](VykNode* node) {
        ASSERT_TRUE(node->AddNodeAttribute(shared));
        expected.push_back(node);
    };
    // Erasing keeps the order of the others, which is what the attribute must do too. Only the
    // pointer value is compared, so this also works for a node that has just been destroyed.
    const auto forget = [&](VykNode* node) { std::erase(expected, node); };
    struct Step
    {
        const char* what;
        std::function<void()> apply;
    };
    // The steps build on one another and must stay in this order. By node number the expected list
    // grows to 0, 1, 2, 3, 4, shrinks to 4 alone after the two disconnections, and grows to 4 to
    // 23 followed by 0 when many nodes are attached. A new step has to leave expected equal to
    // what the attribute really holds.
    const std::vector<Step> steps = {
        {"AddNodeAttribute", [&] { attach(nodes[0]); }},
        {"AddNodeAttribute on more nodes", [&] { attach(nodes[1]); attach(nodes[2]); }},
        {"connected from the node's side",
         [&] {
             ASSERT_TRUE(nodes[3]->GetRootProperty().ConnectSrcObject(shared));
             expected.push_back(nodes[3]);
         }},
        {"connected from the attribute's side",
         [&] {
             ASSERT_TRUE(shared->GetRootProperty().ConnectDstObject(nodes[4]));
             expected.push_back(nodes[4]);
         }},
        {"a holder that is no node", [&] { ASSERT_TRUE(plain->GetRootProperty().ConnectSrcObject(shared)); }},
        {"SetNodeAttribute of an attached attribute only selects it",
         [&] { EXPECT_EQ(nodes[1]->SetNodeAttribute(shared), nullptr); }},
        {"RemoveNodeAttribute",
         [&] {
             // Removing returns the removed attribute itself, which goes on living with its other
             // nodes.
             EXPECT_EQ(nodes[1]->RemoveNodeAttribute(shared), shared);
             forget(nodes[1]);
         }},
        {"SetNodeAttribute with another attribute",
         [&] {
             // Setting a different attribute replaces the current one and returns the old one, so
             // node 2 drops out of the list without an explicit removal. In the step above, where
             // the attribute was already attached, nothing was replaced and the result was null.
             EXPECT_EQ(nodes[2]->SetNodeAttribute(VykNull::Create(scene, "own")), shared);
             forget(nodes[2]);
         }},
        {"disconnected from the node's side",
         [&] {
             ASSERT_TRUE(nodes[3]->GetRootProperty().DisconnectSrcObject(shared));
             forget(nodes[3]);
         }},
        {"disconnected from the attribute's side",
         [&] {
             ASSERT_TRUE(shared->GetRootProperty().DisconnectDstObject(nodes[0]));
             forget(nodes[0]);
         }},
        {"more nodes than a handful",
         [&] {
             for (int i = 5; i < 24; ++i)
                 attach(nodes[i]);
             // Node 0 was detached in an earlier step, so it comes back at the end of the list and
             // not at its former first place.
             attach(nodes[0]);
         }},
        {"a node in the middle destroyed",
         [&] {
             // No step detaches the node first: destroying it must be enough to take it off the
             // attribute's list. Its pointer stays in nodes but is not followed again.
             nodes[10]->Destroy();
             forget(nodes[10]);
         }},
        {"the first node destroyed",
         [&] {
             nodes[4]->Destroy();
             forget(nodes[4]);
         }},
        {"many holders that are no nodes ahead of the only node left",
         [&] {
             // The loop runs over a copy because forget erases from expected while the nodes are
             // being visited.
             for (VykNode* node : std::vector<VykNode*>(expected)) {
                 EXPECT_EQ(node->RemoveNodeAttribute(shared), shared);
                 forget(node);
             }
             // These twenty objects, together with plain from an earlier step, all come before
             // node 1 among the holders. The attribute must look past them to find its only node
             // at index 0.
             for (int i = 0; i < 20; ++i)
                 ASSERT_TRUE(shared->GetRootProperty().ConnectDstObject(VykObject::Create(mManager, "other")));
             attach(nodes[1]);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        // This is an assertion rather than an expectation because a wrong count ends the test:
        // every later step starts from the state this one left.
        ASSERT_EQ(shared->GetNodeCount(), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(shared->GetNode(static_cast<int>(i)), expected[i]) << "node " << i;
        // The index just past the last node must give null, which also catches a stale entry left
        // behind by a removal.
        EXPECT_EQ(shared->GetNode(static_cast<int>(expected.size())), nullptr);
        EXPECT_EQ(shared->GetNode(-1), nullptr);
    }
}

TEST_F(VykNodeAttributeTest, BaseAttributeHasColourAndTypeZero)
{
    VykNodeAttribute* attribute = VykNodeAttribute::Create(mManager, "base");
    ASSERT_NE(attribute, nullptr);
    // Type 0 and an empty flag list are what the base class answers; the more specific classes
    // replace them, as the null does with 1 and "Null".
    EXPECT_EQ(attribute->GetAttributeType(), 0);
    EXPECT_TRUE(attribute->Color.IsValid());
    EXPECT_EQ(attribute->GetTypeFlags().GetCount(), 0);
}

TEST_F(VykNodeAttributeTest, GenericNodeIsABareObjectAndNoAttribute)
{
    VykGenericNode* generic = VykGenericNode::Create(mManager, "generic");
    VykObject* plain = VykObject::Create(mManager, "plain");
    ASSERT_NE(generic, nullptr);
    // Comparing with a plain object, not with a fixed number, shows that the generic node adds no
    // properties of its own and stays true if the base class gains some.
    EXPECT_EQ(generic->GetPropertyCount(), plain->GetPropertyCount());
    EXPECT_STREQ(generic->GetTypeName(), "GenericNode");
    const VykStringList flags = generic->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "GenericNode");
    // The cast goes up to VykObject first, so the question is settled at run time from the
    // object's real type. It must fail, since the generic node does not derive from the attribute
    // class.
    EXPECT_EQ(dynamic_cast<VykNodeAttribute*>(static_cast<VykObject*>(generic)), nullptr);
}

TEST_F(VykNodeAttributeTest, SceneReferenceStartsEmpty)
{
    VykSceneReference* reference = VykSceneReference::Create(mManager, "reference");
    ASSERT_NE(reference, nullptr);
    // The properties are looked up by name, so the test also holds the exact spelling of these
    // names in place.
    const char* texts[] = {"ReferenceFilePath", "ReferenceNameSpace", "ReferenceNodeName", "ProxyManagerName",
                           "ProxyTag"};
    for (const char* name : texts) {
        SCOPED_TRACE(name);
        const VykProperty property = reference->FindProperty(name);
        ASSERT_TRUE(property.IsValid());
        EXPECT_STREQ(property.GetString().Buffer(), "");
        EXPECT_TRUE(property.GetFlag(eVykPropertyDefined));
    }
    const char* flags[] = {"IsLoaded", "IsLocked", "IsOriginalProxy", "IsActiveProxy"};
    for (const char* name : flags) {
        SCOPED_TRACE(name);
        const VykProperty property = reference->FindProperty(name);
        ASSERT_TRUE(property.IsValid());
        EXPECT_FALSE(property.GetBool());
    }
    EXPECT_EQ(reference->ReferenceDepth.GetInt(), 0);
    // The property starts empty but is writable, and the text must read back unchanged.
    reference->ReferenceFilePath.Set("scenes/other.vyk");
    EXPECT_STREQ(reference->ReferenceFilePath.GetString().Buffer(), "scenes/other.vyk");
}

TEST_F(VykNodeAttributeTest, EveryAttributeClassReportsItsKind)
{
    struct Case {
        const VykClassId* classId;
        int type;
    };
    // 0 stands for both the base attribute and the geometry base class, and no class in this table
    // reports 12. The numbers are written out as literals so that a renumbering shows up here.
    const Case cases[] = {
        {&VykNodeAttribute::ClassId, 0},   {&VykGeometry::ClassId, 0},         {&VykNull::ClassId, 1},
        {&VykMarker::ClassId, 2},          {&VykSkeleton::ClassId, 3},         {&VykMesh::ClassId, 4},
        {&VykNurbs::ClassId, 5},           {&VykPatch::ClassId, 6},            {&VykCamera::ClassId, 7},
        {&VykCameraStereo::ClassId, 8},    {&VykCameraSwitcher::ClassId, 9},   {&VykLight::ClassId, 10},
        {&VykOpticalReference::ClassId, 11}, {&VykNurbsCurve::ClassId, 13},    {&VykTrimNurbsSurface::ClassId, 14},
        {&VykBoundary::ClassId, 15},       {&VykNurbsSurface::ClassId, 16},    {&VykShape::ClassId, 17},
        {&VykLODGroup::ClassId, 18},       {&VykSubDiv::ClassId, 19},          {&VykCachedEffect::ClassId, 20},
        {&VykLine::ClassId, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId->GetName());
        // Creating through the class id lets one loop cover every class. The result is only a
        // VykObject, and the static_cast below is valid because each listed class derives from
        // VykNodeAttribute.
        VykObject* attribute = mManager->CreateObject(*c.classId, "attribute");
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(VykNode::GetAttributeTypeOf(attribute), c.type);
        // The virtual slot that scene and document passes call answers the same.
        EXPECT_EQ(static_cast<VykNodeAttribute*>(attribute)->GetAttributeType(), c.type);
        attribute->Destroy();
    }
    // Null and an object that is no attribute also give 0. A caller therefore can't tell them from
    // a base attribute by this number alone.
    EXPECT_EQ(VykNode::GetAttributeTypeOf(nullptr), 0);
    VykObject* notAnAttribute = VykGenericNode::Create(mManager, "generic");
    EXPECT_EQ(VykNode::GetAttributeTypeOf(notAnAttribute), 0);
}

} // namespace vyk_node_attribute_test
