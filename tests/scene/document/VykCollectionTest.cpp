/*
 * Exercises collections, where membership is a connection from the member's root property to the
 * collection, together with the exclusive, display layer and selection variants built on them. The
 * fixture gives each test a new manager, and tests leave their objects for the manager's teardown
 * to release. An exclusive collection refuses an object already held by another of its kind. A
 * selection set finds the selection node that has the queried object as its source and copies
 * index arrays out of it, so mesh, node and set have to be linked in that chain before the getters
 * return anything.
 */
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykCollectionExclusive.h"
#include "vyksdk/scene/document/VykDisplayLayer.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/scene/document/VykSelectionSet.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyk_collection_test {

// Object counts and connections made in one test cannot reach another, because the manager that
// holds them lives for a single test.
class VykCollectionTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    // Tests hardly ever destroy what they create and rely on this call instead, so object pointers
    // must not be used past the end of a test body.
    void TearDown() override { mManager->Destroy(); }

    VykObject* NewObject(const char* name) { return VykObject::Create(mManager, name); }

    // Copying into a std::vector lets one EXPECT_EQ compare length and elements together and print
    // both sides on failure.
    static std::vector<int32_t> Values(const VykArray<int32_t>& array)
    {
        return std::vector<int32_t>(array.begin(), array.end());
    }

    // Appends without clearing first, so entries already in the array stay in front of the new
    // values.
    static void Fill(VykArray<int32_t>& array, std::initializer_list<int32_t> values)
    {
        for (int32_t value : values)
            array.Add(value);
    }

    VykManager* mManager = nullptr;
};

TEST_F(VykCollectionTest, MembersAreAddedFoundAndRemovedInConnectionOrder)
{
    VykCollection* collection = VykCollection::Create(mManager, "collection");
    VykObject* a = NewObject("a");
    VykObject* b = NewObject("b");
    VykObject* outsider = NewObject("outsider");

    // The order of these two calls fixes the indices checked below: a gets 0 and b gets 1.
    EXPECT_TRUE(collection->AddMember(a));
    EXPECT_TRUE(collection->AddMember(b));
    EXPECT_EQ(collection->GetMemberCount(), 2);
    EXPECT_EQ(collection->GetMember(0), a);
    EXPECT_EQ(collection->GetMember(1), b);
    // With two members, 2 is the first index past the end. It and a negative index both give null
    // instead of an out-of-range read.
    EXPECT_EQ(collection->GetMember(2), nullptr);
    EXPECT_EQ(collection->GetMember(-1), nullptr);
    EXPECT_EQ(collection->FindMember("b"), b);
    EXPECT_EQ(collection->FindMember("outsider"), nullptr);
    EXPECT_TRUE(collection->IsMember(a));
    EXPECT_FALSE(collection->IsMember(outsider));
    // Membership is the connection: the member sees the collection as a destination.
    EXPECT_TRUE(a->GetRootProperty().IsConnectedDstObject(collection));

    // Removing a closes the gap, so b moves from index 1 to 0. Code that removes members while
    // counting upwards would therefore skip some.
    EXPECT_TRUE(collection->RemoveMember(a));
    EXPECT_FALSE(collection->IsMember(a));
    EXPECT_EQ(collection->GetMember(0), b);
    // The return value tells whether the object was a member, so removing a stranger reports
    // false.
    EXPECT_FALSE(collection->RemoveMember(outsider));
}

TEST_F(VykCollectionTest, NullObjectsAreRefusedEverywhere)
{
    VykCollection* collection = VykCollection::Create(mManager, "collection");
    VykDisplayLayer* layer = VykDisplayLayer::Create(mManager, "layer");
    // The cast gives both list entries the same type, which the loop needs, and makes the layer
    // answer through the base class interface.
    for (VykCollection* target : {collection, static_cast<VykCollection*>(layer)}) {
        EXPECT_FALSE(target->AddMember(nullptr));
        EXPECT_FALSE(target->RemoveMember(nullptr));
        EXPECT_FALSE(target->IsMember(nullptr));
        // FindMember looks up by name, so this is a null string rather than a null object.
        EXPECT_EQ(target->FindMember(nullptr), nullptr);
        EXPECT_EQ(target->GetMemberCount(), 0);
    }
}

TEST_F(VykCollectionTest, ClearDisconnectsMembersWithoutDestroyingThem)
{
    VykCollection* collection = VykCollection::Create(mManager, "collection");
    VykObject* a = NewObject("a");
    VykObject* b = NewObject("b");
    collection->AddMember(a);
    collection->AddMember(b);
    // Taken once the collection and both members exist, so an object destroyed by Clear would show
    // up as a lower count afterwards.
    const int objectCount = mManager->GetObjectCount();

    collection->Clear();
    EXPECT_EQ(collection->GetMemberCount(), 0);
    EXPECT_EQ(mManager->GetObjectCount(), objectCount);
    // Looks from the member's side: the connection must be gone at both ends, not just missing
    // from the collection's list.
    EXPECT_EQ(a->GetRootProperty().GetDstObjectCount(), 0);
    EXPECT_STREQ(b->GetName(), "b");
}

TEST_F(VykCollectionTest, DestroyingAMemberTakesItOutOfEveryCollection)
{
    VykCollection* first = VykCollection::Create(mManager, "first");
    VykCollection* second = VykCollection::Create(mManager, "second");
    VykObject* member = NewObject("member");
    VykObject* stays = NewObject("stays");
    first->AddMember(member);
    first->AddMember(stays);
    // Only member is in both collections, so its single Destroy has to update two lists, and stays
    // shows that the rest of a list survives.
    second->AddMember(member);

    // The pointer is dead after this call, which is why the checks below ask the collections and
    // never touch member again.
    member->Destroy();
    EXPECT_EQ(first->GetMemberCount(), 1);
    // stays was added second and has moved from index 1 to 0.
    EXPECT_EQ(first->GetMember(0), stays);
    EXPECT_EQ(second->GetMemberCount(), 0);
}

TEST_F(VykCollectionTest, SetSelectedAllSelectsAndDeselectsEveryMember)
{
    VykCollection* collection = VykCollection::Create(mManager, "collection");
    std::vector<VykObject*> members = {NewObject("a"), NewObject("b"), NewObject("c")};
    for (VykObject* member : members)
        collection->AddMember(member);
    // Never added to the collection, so it shows that SetSelectedAll reaches members and not every
    // object of the manager.
    VykObject* outsider = NewObject("outsider");

    collection->SetSelectedAll(true);
    for (VykObject* member : members)
        EXPECT_TRUE(member->IsSelected());
    EXPECT_FALSE(outsider->IsSelected());

    collection->SetSelectedAll(false);
    for (VykObject* member : members)
        EXPECT_FALSE(member->IsSelected());
}

TEST_F(VykCollectionTest, TypedMemberAccessCountsDerivedClasses)
{
    VykCollection* collection = VykCollection::Create(mManager, "collection");
    VykObject* plain = NewObject("plain");
    VykSelectionSet* set = VykSelectionSet::Create(mManager, "set");
    VykDisplayLayer* layer = VykDisplayLayer::Create(mManager, "layer");
    // Without a type argument the members would sit at plain 0, set 1 and layer 2.
    collection->AddMember(plain);
    collection->AddMember(set);
    collection->AddMember(layer);

    // The set and the layer both derive from VykCollection and so both count, while the plain
    // object does not.
    EXPECT_EQ(collection->GetMemberCount<VykCollection>(), 2);
    // The index runs over matching members only: set is member 1 of the whole list but number 0
    // among the collections.
    EXPECT_EQ(collection->GetMember<VykCollection>(0), set);
    EXPECT_EQ(collection->GetMember<VykCollection>(1), layer);
    EXPECT_EQ(collection->GetMember<VykCollection>(2), nullptr);
    EXPECT_EQ(collection->GetMemberCount<VykDisplayLayer>(), 1);
}

TEST_F(VykCollectionTest, CreatingInACollectionMakesTheObjectAMember)
{
    VykCollection* collection = VykCollection::Create(mManager, "collection");
    // Passing a collection where the manager normally goes creates the object and connects it in
    // one step.
    VykSelectionSet* set = VykSelectionSet::Create(collection, "set");
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(collection->IsMember(set));
    // The cast selects the overload that takes an object. A bare nullptr would fit the manager
    // overload just as well and not compile.
    EXPECT_EQ(VykCollection::Create(static_cast<VykObject*>(nullptr), "orphan"), nullptr);
}

// ---- Exclusive collections and display layers

TEST_F(VykCollectionTest, AnObjectIsInAtMostOneDisplayLayer)
{
    VykDisplayLayer* first = VykDisplayLayer::Create(mManager, "first");
    VykDisplayLayer* second = VykDisplayLayer::Create(mManager, "second");
    VykObject* object = NewObject("object");

    EXPECT_TRUE(first->AddMember(object));
    // The second layer refuses instead of taking the object over. Moving an object between layers
    // therefore needs a RemoveMember on the old one first, as the last lines of this test do.
    EXPECT_FALSE(second->AddMember(object));
    EXPECT_TRUE(first->IsMember(object));
    EXPECT_FALSE(second->IsMember(object));
    EXPECT_EQ(second->GetMemberCount(), 0);
    // Adding it again to the same layer is refused as well and changes nothing.
    EXPECT_FALSE(first->AddMember(object));
    EXPECT_EQ(first->GetMemberCount(), 1);

    EXPECT_TRUE(first->RemoveMember(object));
    EXPECT_TRUE(second->AddMember(object));
    EXPECT_TRUE(second->IsMember(object));
}

TEST_F(VykCollectionTest, ExclusivityHoldsPerClassAndReachesDerivedClasses)
{
    // The three alreadyIn fields say which memberships are set up beforehand, and the two Accepts
    // fields give the result expected from AddMember on a newly created collection.
    struct Case {
        const char* description;
        bool alreadyInLayer;
        bool alreadyInExclusive;
        bool alreadyInPlain;
        bool layerAccepts;
        bool exclusiveAccepts;
    };
    // A collection refuses an object that is already in one of its own class or of a class derived
    // from it. An object in a layer is thus refused by both kinds, since a layer is an exclusive
    // collection too. An object in a plain exclusive collection is refused by another of those but
    // accepted by a layer. Plain collections never stand in the way.
    const Case cases[] = {
        {"free object", false, false, false, true, true},
        {"in plain collections only", false, false, true, true, true},
        {"in a display layer", true, false, true, false, false},
        {"in a plain exclusive collection", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // A new object for each row keeps memberships from earlier rows out of the result.
        VykObject* object = NewObject("object");
        if (c.alreadyInLayer) {
            ASSERT_TRUE(VykDisplayLayer::Create(mManager, "held")->AddMember(object));
        }
        if (c.alreadyInExclusive) {
            ASSERT_TRUE(VykCollectionExclusive::Create(mManager, "held")->AddMember(object));
        }
        if (c.alreadyInPlain) {
            // Two plain collections take the same object, so ordinary membership is shown not to
            // be exclusive.
            ASSERT_TRUE(VykCollection::Create(mManager, "plain1")->AddMember(object));
            ASSERT_TRUE(VykCollection::Create(mManager, "plain2")->AddMember(object));
        }
        // The plain exclusive collection first: a display layer is one too.
        EXPECT_EQ(VykCollectionExclusive::Create(mManager, "exclusive")->AddMember(object), c.exclusiveAccepts);
        // In the "free object" row the object has just joined the plain exclusive collection
        // above, and the layer still accepts it, for the same reason as in the last row. Asking
        // the layer first would make the exclusive collection refuse.
        EXPECT_EQ(VykDisplayLayer::Create(mManager, "layer")->AddMember(object), c.layerAccepts);
    }
}

TEST_F(VykCollectionTest, NewDisplayLayerHasItsDisplayDefaults)
{
    VykDisplayLayer* layer = VykDisplayLayer::Create(mManager, "layer");
    VykDisplayLayer* other = VykDisplayLayer::Create(mManager, "other");
    // Changed before "third" is created, so a default value shared between layers would show up as
    // a hidden new layer.
    other->Show.Set(false);
    // One layer was made before the change to other and one after it, and both must have the same
    // defaults.
    for (VykDisplayLayer* fresh : {layer, VykDisplayLayer::Create(mManager, "third")}) {
        EXPECT_TRUE(fresh->Show.GetBool());
        EXPECT_FALSE(fresh->Freeze.GetBool());
        EXPECT_FALSE(fresh->LODBox.GetBool());
        const VykDouble3 color = fresh->Color.GetDouble3();
        EXPECT_DOUBLE_EQ(color[0], 0.8);
        EXPECT_DOUBLE_EQ(color[1], 0.8);
        EXPECT_DOUBLE_EQ(color[2], 0.8);
        // The flag is expected although nothing here has written to Show on these layers.
        EXPECT_TRUE(fresh->Show.GetFlag(eVykPropertyDefined));
    }
    EXPECT_FALSE(other->Show.GetBool());
}

// ---- Selection sets and nodes

TEST_F(VykCollectionTest, SelectionNodePicksFromOneObjectAtATime)
{
    VykSelectionNode* node = VykSelectionNode::Create(mManager, "node");
    VykObject* first = NewObject("first");
    VykObject* second = NewObject("second");

    EXPECT_FALSE(node->IsValid());
    EXPECT_EQ(node->GetObject(), nullptr);
    EXPECT_FALSE(node->GetIsTheNodeInSet());
    // An ASSERT, because the next lines index this list and must not run if it is shorter.
    ASSERT_EQ(node->GetIndexArrays().GetCount(), 3);
    // Addresses are compared, not contents: the list has to point at the very arrays the accessor
    // returns, so a write through one is seen through the other.
    EXPECT_EQ(node->GetIndexArrays()[VykSelectionNode::eVertex], &node->GetIndexArray(VykSelectionNode::eVertex));
    EXPECT_EQ(node->GetIndexArrays()[VykSelectionNode::eEdge], &node->GetIndexArray(VykSelectionNode::eEdge));
    EXPECT_EQ(node->GetIndexArrays()[VykSelectionNode::ePolygon], &node->GetIndexArray(VykSelectionNode::ePolygon));

    EXPECT_TRUE(node->SetObject(first));
    // The second call replaces the first object instead of joining it, which the source count of 1
    // below confirms.
    EXPECT_TRUE(node->SetObject(second));
    EXPECT_TRUE(node->IsValid());
    EXPECT_EQ(node->GetObject(), second);
    EXPECT_EQ(node->GetRootProperty().GetSrcObjectCount(), 1);
    // Null is refused and does not clear the node: second remains its object.
    EXPECT_FALSE(node->SetObject(nullptr));
    EXPECT_EQ(node->GetObject(), second);
}

TEST_F(VykCollectionTest, SelectionGettersCopyTheArraysOfTheObjectsNode)
{
    VykSelectionSet* set = VykSelectionSet::Create(mManager, "set");
    VykSelectionNode* node = VykSelectionNode::Create(mManager, "node");
    VykObject* mesh = NewObject("mesh");
    // Builds the chain that the getters follow: mesh is the source of node, and node is a member
    // of the set.
    node->SetObject(mesh);
    set->AddMember(node);
    Fill(node->GetIndexArray(VykSelectionNode::eVertex), {4, 5, 6});
    Fill(node->GetIndexArray(VykSelectionNode::eEdge), {1});
    Fill(node->GetIndexArray(VykSelectionNode::ePolygon), {7, 8});

    // Asked with the object or with the node itself, the arrays are replaced
    // by exact copies, whatever they held before.
    for (const VykObject* asked : {mesh, static_cast<VykObject*>(node)}) {
        // The starting contents differ in size from the results on purpose. Vertices shrink from 4
        // entries to 3, edges grow from none to 1 and polygons from 1 to 2, so neither leftovers
        // nor missing entries go unnoticed.
        VykArray<int32_t> vertices, edges, polygons;
        Fill(vertices, {99, 98, 97, 96});
        Fill(polygons, {42});
        set->GetVertexSelection(asked, vertices);
        set->GetEdgeSelection(asked, edges);
        set->GetPolygonSelection(asked, polygons);
        EXPECT_EQ(Values(vertices), (std::vector<int32_t>{4, 5, 6}));
        EXPECT_EQ(Values(edges), (std::vector<int32_t>{1}));
        EXPECT_EQ(Values(polygons), (std::vector<int32_t>{7, 8}));
    }
}

TEST_F(VykCollectionTest, SelectionGettersLeaveTheArrayAloneWithoutANode)
{
    VykSelectionSet* set = VykSelectionSet::Create(mManager, "set");
    // Has no selection node and is not in the set either, so there is nothing to copy from.
    VykObject* lonely = NewObject("lonely");
    VykArray<int32_t> indices;
    Fill(indices, {3, 1});
    // All three calls share one array, so the single check at the end catches a change made by any
    // of them. The last call also covers a null object.
    set->GetVertexSelection(lonely, indices);
    set->GetEdgeSelection(lonely, indices);
    set->GetPolygonSelection(nullptr, indices);
    EXPECT_EQ(Values(indices), (std::vector<int32_t>{3, 1}));
}

TEST_F(VykCollectionTest, MembersSplitIntoSelectionNodesAndDirectObjects)
{
    VykSelectionSet* set = VykSelectionSet::Create(mManager, "set");
    VykObject* direct1 = NewObject("direct1");
    VykSelectionNode* node = VykSelectionNode::Create(mManager, "node");
    VykObject* direct2 = NewObject("direct2");
    set->AddMember(direct1);
    set->AddMember(node);
    set->AddMember(direct2);

    VykArray<VykSelectionNode*> nodes;
    VykArray<VykObject*> objects;
    // An entry put in beforehand shows that results are appended and the caller's entries are
    // kept, unlike in the selection getters.
    objects.Add(set);
    set->GetSelectionNodesAndDirectObjects(nodes, objects);
    ASSERT_EQ(nodes.GetCount(), 1);
    EXPECT_EQ(nodes[0], node);
    // One entry from before plus two direct objects. They keep their member order even though the
    // node sits between them.
    ASSERT_EQ(objects.GetCount(), 3);
    EXPECT_EQ(objects[0], set);
    EXPECT_EQ(objects[1], direct1);
    EXPECT_EQ(objects[2], direct2);
}

TEST_F(VykCollectionTest, NodeLeavesItsSetOnlyWhenItsObjectSideDisconnects)
{
    struct Case {
        const char* description;
        bool fromObjectSide;
        bool stillInSet;
    };
    // Both rows break the same link between mesh and node. What differs is the end that makes the
    // call, and only a call on the object also takes the node out of its set.
    const Case cases[] = {
        {"disconnect called on the object", true, false},
        {"disconnect called on the node", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        VykSelectionSet* set = VykSelectionSet::Create(mManager, "set");
        VykSelectionNode* node = VykSelectionNode::Create(mManager, "node");
        VykObject* mesh = NewObject("mesh");
        node->SetObject(mesh);
        set->AddMember(node);

        if (c.fromObjectSide)
            mesh->GetRootProperty().DisconnectDstObject(node);
        else
            node->GetRootProperty().DisconnectSrcObject(mesh);
        // The node has lost its object in both rows, so this check does not depend on the case.
        EXPECT_FALSE(node->IsValid());
        EXPECT_EQ(set->IsMember(node), c.stillInSet);
    }
}

TEST_F(VykCollectionTest, NodeLeavingOneSetStaysInItsOtherSets)
{
    VykSelectionSet* first = VykSelectionSet::Create(mManager, "first");
    VykSelectionSet* second = VykSelectionSet::Create(mManager, "second");
    VykSelectionNode* node = VykSelectionNode::Create(mManager, "node");
    // The node keeps this object for the whole test, so the link whose loss can take it out of its
    // sets is never touched.
    node->SetObject(NewObject("mesh"));
    first->AddMember(node);
    second->AddMember(node);

    // Called on the node (the source of its set link): only that link goes.
    node->GetRootProperty().DisconnectDstObject(first);
    EXPECT_FALSE(first->IsMember(node));
    EXPECT_TRUE(second->IsMember(node));
}

TEST_F(VykCollectionTest, NewSelectionSetHasAnEmptyAnnotation)
{
    VykSelectionSet* set = VykSelectionSet::Create(mManager, "set");
    EXPECT_TRUE(set->SelectionSetAnnotation.IsValid());
    EXPECT_STREQ(set->SelectionSetAnnotation.GetString().Buffer(), "");
    // Written before the next set is created, so that a text shared between sets would appear in
    // the new one.
    set->SelectionSetAnnotation.Set("favourites");
    EXPECT_STREQ(VykSelectionSet::Create(mManager, "other")->SelectionSetAnnotation.GetString().Buffer(), "");
}

} // namespace vyk_collection_test
