/*
 * Exercises objects through their whole life: creation from a class id, class pages, names,
 * cloning, comparison, notices, documents, swapping and destruction. Small classes derived from
 * VykObject record what they are told in static lists, which the test bodies clear before a step
 * and compare after it. The fixture makes a manager for each test and registers Thing with it;
 * tests needing the other classes register those themselves, parent before child, and unregister
 * them in reverse. Tests that destroy objects keep their unique ids first and then ask the manager
 * by id, because the pointers can no longer be read.
 */
#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/nodes/VykConstraintAim.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykListenerList.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykSwapStore.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_object_test {

// A registered test class: records the forceSet of each DefineProperties,
// defines a number, a text "Url", an object reference and a nested number, and
// swaps one payload text in and out of a store the test chooses.
class Thing : public VykObject
{
    VYK_OBJECT_DECLARE(Thing, VykObject)

    void DefineProperties(bool forceSet) override
    {
        // Noted on entry, so the list holds one entry per call, in the order objects are made. Two
        // instances of a fresh class leave {true, false}: the first builds the class page, the
        // second does not.
        ForceSets().push_back(forceSet);
        VykProperty::DefineOnObject(this, Type(VykStandardDataType::Number), "Size", 1.0, forceSet);
        VykProperty::DefineOnObject(this, Type(VykStandardDataType::KString), "Url", "", forceSet);
        VykProperty::DefineOnObject(this, Type(VykStandardDataType::Reference), "Link", nullptr, eVykReference,
                                    forceSet);
        // Group is a number with a value of its own and also the parent of Weight, so a test
        // reaches the child by the path "Group|Weight" and not by a plain FindProperty.
        VykProperty group = VykProperty::DefineOnObject(this, Type(VykStandardDataType::Number), "Group", 0.0,
                                                        forceSet);
        bool found = false;
        VykProperty weight = VykProperty::CreateChild(group, Type(VykStandardDataType::Number), "Weight", nullptr,
                                                      true, &found);
        // A Weight that was already there keeps its value unless forceSet is true. Without the
        // found check, each further instance would write 0.5 again over what it inherits from the
        // class page.
        if (forceSet || !found)
            weight.Set(0.5);
    }

    // Writes a 4-byte length in the machine's own byte order, then the characters without a
    // terminator. "bulk data" takes 4 + 9 = 13 bytes. A short write of either part gives false,
    // and mPayload is left as it was.
    bool WriteSwapData(VykIOStream* stream) override
    {
        const int length = static_cast<int>(mPayload.size());
        return stream->Write(&length, 4) == 4 && stream->Write(mPayload.data(), length) == length;
    }

    // Reads back exactly what WriteSwapData wrote, in the same order: the two must change
    // together.
    bool ReadSwapData(VykIOStream* stream) override
    {
        int length = 0;
        // A negative length is refused here because the cast to size_t below would turn it into an
        // enormous string size.
        if (stream->Read(&length, 4) != 4 || length < 0)
            return false;
        std::string text(static_cast<size_t>(length), '\0');
        if (stream->Read(text.data(), length) != length)
            return false;
        // Assigned last, after both reads have succeeded, so a failed read leaves the old payload
        // in place rather than half a text.
        mPayload = text;
        return true;
    }

    // Drops the text held in memory. The swap test relies on this to see an empty mPayload after a
    // successful SwapOut, which shows that the later text came from the store.
    void ClearSwapData() override { mPayload.clear(); }
    VykSwapStore* GetSwapStore() const override { return mStore; }

    // One list for all Things, including objects of derived classes, and it outlives a single
    // test. It is returned by reference so that callers can clear it; SetUp does so to keep
    // entries of an earlier test out.
    static std::vector<bool>& ForceSets()
    {
        static std::vector<bool> forceSets;
        return forceSets;
    }
    static const VykDataType& Type(VykStandardDataType which) { return VykGetStandardDataType(which); }

    // The data that swapping moves. It is a plain member and not a property, so property copies
    // and comparisons do not cover it.
    std::string mPayload;
    // Borrowed: Thing never deletes it. Null, the starting value, means there is no store, and
    // SwapOut and SwapIn then answer 0.
    VykSwapStore* mStore = nullptr;

protected:
    Thing(VykManager* manager, const char* name) : VykObject(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(Thing)

// A registered test class whose class page stays bare: only an instance named
// "extra" defines a property, for itself alone.
class Sometimes : public VykObject
{
    VYK_OBJECT_DECLARE(Sometimes, VykObject)

    void DefineProperties(bool forceSet) override
    {
        // Depends on the name being set before DefineProperties runs. The test makes a "plain"
        // object first, since the first instance builds the class page and an "extra" in that
        // place could put the property there for all.
        if (std::string(GetName()) == "extra")
            VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Number), "Extra", 2.0,
                                        forceSet);
    }

protected:
    Sometimes(VykManager* manager, const char* name) : VykObject(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(Sometimes)

// A registered class noting the connection phases its objects hear, and
// classes derived from it and from Thing that declare nothing of their own:
// they hear and define what their parents do.
class Listener : public VykObject
{
    VYK_OBJECT_DECLARE(Listener, VykObject)

    bool ConnectNotify(const VykConnectEvent& event) override
    {
        // Recorded before the base is called, and the base's answer is passed on unchanged, so
        // listening does not alter whether a connection is accepted.
        Phases().push_back(static_cast<int>(event.phase));
        return VykObject::ConnectNotify(event);
    }
    // Shared by Listener and the classes derived from it, because their overrides end up in
    // Listener::ConnectNotify. A test must clear it before each step it wants to look at alone.
    static std::vector<int>& Phases()
    {
        static std::vector<int> phases;
        return phases;
    }

protected:
    Listener(VykManager* manager, const char* name) : VykObject(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(Listener)

class QuietListener : public Listener
{
    // With no ConnectNotify here, phases reach Listener's override and land in the same list,
    // which lets the test expect identical results for both classes.
    VYK_OBJECT_DECLARE(QuietListener, Listener)

protected:
    QuietListener(VykManager* manager, const char* name) : Listener(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(QuietListener)

// A listener whose ConnectNotify says it hears only the changes made, and
// one derived from it that overrides ConnectNotify again without saying so.
class ChangesListener : public Listener
{
    VYK_OBJECT_DECLARE(ChangesListener, Listener)

    bool ConnectNotify(const VykConnectEvent& event) override { return Listener::ConnectNotify(event); }
    using ConnectNotifyHearsOnlyChanges = ChangesListener;

protected:
    ChangesListener(VykManager* manager, const char* name) : Listener(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(ChangesListener)

class EagerListener : public ChangesListener
{
    // The alias inherited from ChangesListener still names ChangesListener, not this class, so it
    // does not speak for the new override below. Objects of this class are therefore expected to
    // hear phases 0, 1 and 2, not 2 alone.
    VYK_OBJECT_DECLARE(EagerListener, ChangesListener)

    bool ConnectNotify(const VykConnectEvent& event) override { return ChangesListener::ConnectNotify(event); }

protected:
    EagerListener(VykManager* manager, const char* name) : ChangesListener(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(EagerListener)

// Things noting the read and write notices they hear: one saying nothing,
// one saying it hears only writes, and one derived from that one that
// overrides PropertyNotify again without saying so.
class RequestListener : public Thing
{
    VYK_OBJECT_DECLARE(RequestListener, Thing)

    bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property) override
    {
        // The number is the notice type as cast from the enum, so the expected lists in the test
        // depend on the enum's order. The notice still goes on to Thing, whose answer is returned.
        Notices().push_back(static_cast<int>(type));
        return Thing::PropertyNotify(type, property);
    }
    // Common to RequestListener, WriteListener and EagerWriteListener, whose overrides all pass
    // through RequestListener::PropertyNotify. One notice adds one entry, however many overrides
    // it passes.
    static std::vector<int>& Notices()
    {
        static std::vector<int> notices;
        return notices;
    }

protected:
    RequestListener(VykManager* manager, const char* name) : Thing(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(RequestListener)

class WriteListener : public RequestListener
{
    VYK_OBJECT_DECLARE(WriteListener, RequestListener)

    bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property) override
    {
        return RequestListener::PropertyNotify(type, property);
    }
    using PropertyNotifyHearsOnlyWrites = WriteListener;

protected:
    WriteListener(VykManager* manager, const char* name) : RequestListener(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(WriteListener)

class EagerWriteListener : public WriteListener
{
    // As with EagerListener, the inherited alias names the parent class, so this override is
    // expected to get the read and write requests again.
    VYK_OBJECT_DECLARE(EagerWriteListener, WriteListener)

    bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property) override
    {
        return WriteListener::PropertyNotify(type, property);
    }

protected:
    EagerWriteListener(VykManager* manager, const char* name) : WriteListener(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(EagerWriteListener)

class PlainThing : public Thing
{
    // Takes DefineProperties from Thing, so its objects get Size, Url, Link and Group, and their
    // calls are recorded in Thing::ForceSets as well.
    VYK_OBJECT_DECLARE(PlainThing, Thing)

protected:
    PlainThing(VykManager* manager, const char* name) : Thing(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(PlainThing)

// Receives the property-changed events of one object.
struct ChangeRecorder {
    // Names in the order the events arrive; a property written twice appears twice.
    std::vector<std::string> names;
    // Static because the handler takes a plain function and a user pointer. That pointer must be a
    // ChangeRecorder that lives at least as long as events can arrive.
    static void On(const VykObjectPropertyChanged* event, void* user)
    {
        static_cast<ChangeRecorder*>(user)->names.push_back(event->mProperty.GetName());
    }
};

// Accepts objects whose name equals the given one in full. A null object is refused before its
// name is read.
struct AcceptNamed : VykImplementationPredicate {
    std::string name;
    explicit AcceptNamed(std::string n) : name(std::move(n)) {}
    bool Test(const VykObject* object) const override { return object && name == object->GetName(); }
};

} // namespace vyk_object_test

using vyk_object_test::ChangesListener;
using vyk_object_test::EagerListener;
using vyk_object_test::EagerWriteListener;
using vyk_object_test::RequestListener;
using vyk_object_test::WriteListener;
using vyk_object_test::Listener;
using vyk_object_test::PlainThing;
using vyk_object_test::QuietListener;
using vyk_object_test::Sometimes;
using vyk_object_test::Thing;

// Gives each test a manager of its own, so object counts and positions in the manager's list do
// not depend on tests run before. The class ids and recording lists are static, though, and have
// to be set up again each time.
class VykObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with a
        // null manager.
        ASSERT_NE(mManager, nullptr);
        // ClassId is a static that outlives the manager, so it is given a new registration for
        // every test. It must be set before any Thing is made.
        Thing::ClassId = mManager->RegisterRuntimeClass("VykObjectTestThing", VykObject::ClassId, Thing::Allocate,
                                                        "ObjectTest", "Thing");
        // NamesSplitIntoNamespaceAndPrefix expects this prefix back, as in "Thing::second".
        Thing::ClassId.SetObjectNamePrefix("Thing::");
        Thing::ForceSets().clear();
    }

    void TearDown() override
    {
        // Unregistered while the manager that registered the class still exists; after Destroy
        // there would be no manager to ask.
        mManager->UnregisterRuntimeClass(Thing::ClassId);
        mManager->Destroy();
    }

    // True while an object with that id is registered with the manager.
    bool IsAlive(uint64_t id) const
    {
        // Looks by id and not by pointer, so callers may ask about an object that has been
        // destroyed without touching its memory.
        for (int i = 0; i < mManager->GetObjectCount(); ++i) {
            if (mManager->GetObject(i)->GetUniqueID() == id)
                return true;
        }
        // Documents are looked up in the manager's separate document list too, so that the answer
        // also holds for scenes and other documents.
        for (int i = 0; i < mManager->GetDocumentCount(); ++i) {
            if (static_cast<VykObject*>(mManager->GetDocument(i))->GetUniqueID() == id)
                return true;
        }
        return false;
    }

    // Makes an object from a class id known only at run time, which the table-driven tests need.
    // Given a container, the new object is connected to it as a source and, if the container is a
    // document, belongs to it.
    VykObject* Make(const VykClassId& classId, const char* name, VykObject* container = nullptr)
    {
        return mManager->CreateObject(classId, name, container);
    }

    VykManager* mManager = nullptr;
};

TEST_F(VykObjectTest, DestroyingAnOwnerDestroysWhatTheOwnershipRuleSelectsAndNothingElse)
{
    struct Case {
        const char* label;
        const VykClassId* owner;
        const VykClassId* source;
        // Handed to Destroy as it is: true asks for the sources to go too, whatever their class.
        bool recursive;
        bool sourceDestroyed;
    };
    const Case cases[] = {
        {"scene owns every source", &VykScene::ClassId, &VykNode::ClassId, false, true},
        {"node owns its attribute", &VykNode::ClassId, &VykNull::ClassId, false, true},
        {"node owns its constraint", &VykNode::ClassId, &VykConstraintAim::ClassId, false, true},
        {"node owns its deformer", &VykNode::ClassId, &VykSkin::ClassId, false, true},
        {"geometry owns its deformer", &VykMesh::ClassId, &VykSkin::ClassId, false, true},
        {"geometry owns its weighted map", &VykMesh::ClassId, &VykGeometryWeightedMap::ClassId, false, true},
        {"skin owns its cluster", &VykSkin::ClassId, &VykCluster::ClassId, false, true},
        {"node keeps a child node", &VykNode::ClassId, &VykNode::ClassId, false, false},
        {"node takes a child node when recursive", &VykNode::ClassId, &VykNode::ClassId, true, true},
        {"plain object keeps its source", &VykObject::ClassId, &VykObject::ClassId, false, false},
        {"plain object takes its source when recursive", &VykObject::ClassId, &VykObject::ClassId, true, true},
        {"skin keeps a mesh source", &VykSkin::ClassId, &VykMesh::ClassId, false, false},
    };
    // Each row builds a fresh chain in which source feeds owner and owner feeds destination, then
    // destroys the middle one. That shows both directions at once: what is taken along below and
    // what must stay above.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VykObject* owner = Make(*c.owner, "owner");
        VykObject* source = Make(*c.source, "source");
        VykObject* destination = Make(VykObject::ClassId, "destination");
        ASSERT_TRUE(owner && source && destination);
        ASSERT_TRUE(owner->GetRootProperty().ConnectSrcObject(source));
        // A destination of the owner is never owned, recursive or not.
        ASSERT_TRUE(destination->GetRootProperty().ConnectSrcObject(owner));
        // Ids are read while the objects live, since source may be gone after the next step.
        const uint64_t sourceId = source->GetUniqueID();
        const uint64_t destinationId = destination->GetUniqueID();

        owner->Destroy(c.recursive);
        EXPECT_EQ(IsAlive(sourceId), !c.sourceDestroyed);
        EXPECT_TRUE(IsAlive(destinationId));
        EXPECT_EQ(destination->GetRootProperty().GetSrcObjectCount(), 0);
        // A source that survived must have lost its link to the owner, and is destroyed here so
        // that it does not stay behind for the next row. A source that went with its owner must
        // not be touched.
        if (!c.sourceDestroyed) {
            EXPECT_EQ(source->GetRootProperty().GetDstObjectCount(), 0);
            source->Destroy();
        }
        destination->Destroy();
    }
}

TEST_F(VykObjectTest, ANodeAttributeSharedByAnotherNodeSurvivesTheFirstNode)
{
    VykObject* first = Make(VykNode::ClassId, "first");
    VykObject* second = Make(VykNode::ClassId, "second");
    VykObject* attribute = Make(VykNull::ClassId, "attribute");
    first->GetRootProperty().ConnectSrcObject(attribute);
    second->GetRootProperty().ConnectSrcObject(attribute);
    const uint64_t attributeId = attribute->GetUniqueID();

    first->Destroy();
    ASSERT_TRUE(IsAlive(attributeId));
    // Index 0 now gives second: the link to first has gone and the remaining one has moved up.
    // Only when second goes as well does no node hold the attribute.
    EXPECT_EQ(attribute->GetRootProperty().GetDstObject(0), second);

    second->Destroy();
    EXPECT_FALSE(IsAlive(attributeId));
}

TEST_F(VykObjectTest, OwnershipCascadesThroughOwnedSources)
{
    VykObject* scene = Make(VykScene::ClassId, "scene");
    // Node and mesh are made in the scene, but skin and cluster are not. They can go only by way
    // of the chain mesh, skin, cluster, which makes this a test of ownership passed on step by
    // step.
    VykObject* node = Make(VykNode::ClassId, "node", scene);
    VykObject* mesh = Make(VykMesh::ClassId, "mesh", scene);
    VykObject* skin = Make(VykSkin::ClassId, "skin");
    VykObject* cluster = Make(VykCluster::ClassId, "cluster");
    VykObject* outsider = Make(VykObject::ClassId, "outsider");
    node->GetRootProperty().ConnectSrcObject(mesh);
    mesh->GetRootProperty().ConnectSrcObject(skin);
    skin->GetRootProperty().ConnectSrcObject(cluster);
    // A second destination for the cluster, of a plain class. Unlike a second node holding an
    // attribute, it does not keep the cluster alive, and its list of sources must be empty
    // afterwards.
    outsider->GetRootProperty().ConnectSrcObject(cluster);
    const uint64_t ids[] = {node->GetUniqueID(), mesh->GetUniqueID(), skin->GetUniqueID(), cluster->GetUniqueID()};

    scene->Destroy();
    for (uint64_t id : ids)
        EXPECT_FALSE(IsAlive(id)) << id;
    EXPECT_EQ(outsider->GetRootProperty().GetSrcObjectCount(), 0);
    outsider->Destroy();
}

TEST_F(VykObjectTest, RecursiveDestructionOfACycleDestroysEachObjectOnce)
{
    VykObject* a = VykObject::Create(mManager, "a");
    VykObject* b = VykObject::Create(mManager, "b");
    VykObject* c = VykObject::Create(mManager, "c");
    a->GetRootProperty().ConnectSrcObject(b);
    b->GetRootProperty().ConnectSrcObject(c);
    // Closes the ring a, b, c, a, so a recursive walk comes back to an object whose destruction
    // has already begun.
    c->GetRootProperty().ConnectSrcObject(a);
    // An object connected to itself is not its own property to destroy.
    a->GetRootProperty().ConnectSrcObject(a);
    const uint64_t ids[] = {a->GetUniqueID(), b->GetUniqueID(), c->GetUniqueID()};
    const int count = mManager->GetObjectCount();

    a->Destroy(true);
    for (uint64_t id : ids)
        EXPECT_FALSE(IsAlive(id)) << id;
    // Exactly three fewer: an object left behind would make the number higher, and one removed
    // twice could make it lower.
    EXPECT_EQ(mManager->GetObjectCount(), count - 3);
}

TEST_F(VykObjectTest, FastDestroyLeavesSourcesAlone)
{
    // A plain document: a scene makes members of its own that fast
    // destruction would leave behind.
    VykObject* scene = Make(VykDocument::ClassId, "scene");
    VykObject* node = Make(VykNode::ClassId, "node");
    scene->GetRootProperty().ConnectSrcObject(node);
    const uint64_t nodeId = node->GetUniqueID();

    // Cut by hand first, because fast destruction leaves connections alone and node would
    // otherwise go on holding one to a scene that no longer exists.
    node->GetRootProperty().DisconnectAllDstObject();
    // The switch takes no manager or object, so it reaches beyond this test. It stays on for the
    // one Destroy and is put back at once, before node is destroyed in the normal way.
    VykSetFastDestroy(true);
    scene->Destroy();
    VykSetFastDestroy(false);
    EXPECT_TRUE(IsAlive(nodeId));
    node->Destroy();
}

TEST_F(VykObjectTest, TheClassPageIsBuiltByTheFirstInstanceAndRebuiltAfterTheLast)
{
    VykObject* first = Thing::Create(mManager, "first");
    VykObject* second = Thing::Create(mManager, "second");
    // The first instance is asked to set its defaults because there is no class page yet; the
    // second finds the page and only inherits.
    EXPECT_EQ(Thing::ForceSets(), (std::vector<bool>{true, false}));
    EXPECT_EQ(Thing::ClassId.GetInstanceCount(), 2);
    EXPECT_TRUE(first->GetClassRootProperty().IsValid());

    // The second instance inherits the class defaults.
    EXPECT_DOUBLE_EQ(second->FindProperty("Size").GetDouble(), 1.0);
    EXPECT_DOUBLE_EQ(second->FindPropertyHierarchical("Group|Weight").GetDouble(), 0.5);

    first->Destroy();
    second->Destroy();
    EXPECT_EQ(Thing::ClassId.GetInstanceCount(), 0);
    // The class page goes with the last instance, not the first. That is why the third object
    // below is defined with true again.
    EXPECT_FALSE(VykProperty(*Thing::ClassId.GetRootProperty()).IsValid());

    VykObject* third = Thing::Create(mManager, "third");
    EXPECT_EQ(Thing::ForceSets(), (std::vector<bool>{true, false, true}));
    EXPECT_DOUBLE_EQ(third->FindProperty("Size").GetDouble(), 1.0);
    third->Destroy();
}

// Objects of a class that defines nothing: the first instance builds the class
// page, later ones have nothing of their own until asked. Every object must
// read, define, connect, clone and go like the first one does.
TEST_F(VykObjectTest, ObjectsOfABareClassBehaveAlikeWhicheverInstanceTheyAre)
{
    const VykDataType number = VykGetStandardDataType(VykStandardDataType::Number);
    std::vector<VykObject*> objects;
    // Beyond the count from which a manager pools blocks.
    for (int i = 0; i < 2 * VykObjectBlockPool::kPooledFrom + 1; ++i)
        objects.push_back(VykObject::Create(mManager, ("o" + std::to_string(i)).c_str()));
    // Kept to compare pages later on. Every object below must have a page of its own that is
    // instanced from this one.
    const VykPropertyPage* classPage = objects[0]->GetClassRootProperty().GetHandle().GetPage();
    ASSERT_NE(classPage, nullptr);
    // The first object, the second, one made from a slab; the last object
    // also sees a definition added to the class page after it was made.
    for (size_t which : {size_t{0}, size_t{1}, objects.size() - 1}) {
        SCOPED_TRACE(which);
        VykObject* object = objects[which];
        const VykProperty root = object->GetRootProperty();
        ASSERT_TRUE(root.IsValid());
        EXPECT_EQ(root.GetHandle().GetOwner(), object);
        EXPECT_EQ(root.GetHandle().GetPage()->GetInstancedFrom(), classPage);
        EXPECT_NE(root.GetHandle().GetPage(), classPage);
        // Asked a second time, the object must give the same root and not make another page.
        EXPECT_EQ(object->GetRootProperty(), root);
        EXPECT_STREQ(root.GetName(), object->GetName());
        EXPECT_EQ(object->GetPropertyCount(), 0);
        EXPECT_FALSE(object->HasReferenceSource());
        EXPECT_FALSE(object->IsReferenceSource());
        EXPECT_EQ(object->GetDocument(), nullptr);
    }
    // Added when all the objects already exist. Objects 2 and the last but one have not been asked
    // for anything yet, so this also covers objects whose first property lookup comes after the
    // class page has changed.
    VykProperty late = VykProperty::CreateChild(objects[0]->GetClassRootProperty(), number, "Late");
    late.Set(4.0);
    for (size_t which : {size_t{0}, size_t{2}, objects.size() - 2}) {
        SCOPED_TRACE(which);
        EXPECT_DOUBLE_EQ(objects[which]->FindProperty("Late").GetDouble(), 4.0);
    }
    // Taken away again so that the class page is bare for the copies and comparisons that follow.
    late.Destroy();

    // A user property and a connection each stay with their object.
    VykProperty user = VykProperty::CreateOnObject(objects[3], number, "User");
    user.Set(7.0);
    objects[4]->GetRootProperty().ConnectSrcObject(objects[5]);
    EXPECT_DOUBLE_EQ(objects[3]->FindProperty("User").GetDouble(), 7.0);
    EXPECT_FALSE(objects[6]->FindProperty("User").IsValid());
    EXPECT_EQ(objects[4]->GetRootProperty().GetSrcObject(0), objects[5]);
    EXPECT_EQ(objects[5]->GetRootProperty().GetDstObject(0), objects[4]);
    EXPECT_EQ(objects[6]->GetRootProperty().GetSrcObjectCount(), 0);

    // Copies and instances of a later object.
    VykObject* copy = objects[3]->Clone(0);
    // Clone type 1 keeps a link to its original, checked from both ends below, while type 0 above
    // yields a separate object with the value 7.0 copied.
    VykObject* instance = objects[7]->Clone(1);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(instance, nullptr);
    EXPECT_DOUBLE_EQ(copy->FindProperty("User").GetDouble(), 7.0);
    EXPECT_EQ(instance->GetReferenceSource(), objects[7]);
    EXPECT_EQ(objects[7]->GetReferencingObject(0), instance);
    EXPECT_TRUE(objects[8]->HasSamePropertyValues(objects[9]));

    // A class page put in place later is read only by objects made after it.
    const VykProperty oldClassRoot = objects[0]->GetClassRootProperty();
    VykProperty newClassRoot(VykPropertyHandle::CreateRootPage("VykObject", eVykUndefined));
    objects[0]->SetClassRootProperty(newClassRoot);
    VykObject* after = VykObject::Create(mManager, "after");
    // Object 10 was made under the old class page and must stay with it, although the class now
    // points to another one.
    EXPECT_EQ(objects[10]->GetRootProperty().GetHandle().GetPage()->GetInstancedFrom(), classPage);
    EXPECT_EQ(after->GetRootProperty().GetHandle().GetPage()->GetInstancedFrom(),
              newClassRoot.GetHandle().GetPage());
    // Has to go before the new page is destroyed below, because its own page is instanced from
    // that one.
    after->Destroy();
    // The old root is restored before the new page is destroyed, so the class never points to a
    // page that is gone. The remaining objects are then destroyed under the page they were made
    // with.
    objects[0]->SetClassRootProperty(oldClassRoot);
    VykPropertyHandle newPage = newClassRoot.GetHandle();
    newPage.Destroy();

    // Destroyed in any order; the class page goes with the last instance.
    for (VykObject* object : {copy, instance})
        object->Destroy();
    // Evens first, then odds, so neighbours are never destroyed one after the other. The number of
    // objects is odd, so the last one made goes in this first pass.
    for (size_t i = 0; i < objects.size(); i += 2)
        objects[i]->Destroy();
    for (size_t i = 1; i < objects.size(); i += 2)
        objects[i]->Destroy();
    EXPECT_EQ(VykObject::ClassId.GetInstanceCount(), 0);
    EXPECT_FALSE(VykProperty(*VykObject::ClassId.GetRootProperty()).IsValid());
}

TEST_F(VykObjectTest, AnInstanceOfABareClassKeepsWhatItDefinesForItself)
{
    Sometimes::ClassId = mManager->RegisterRuntimeClass("VykObjectTestSometimes", VykObject::ClassId,
                                                        Sometimes::Allocate);
    VykObject* first = Sometimes::Create(mManager, "plain");
    VykObject* second = Sometimes::Create(mManager, "plain");
    VykObject* extra = Sometimes::Create(mManager, "extra");
    // Made after "extra" on purpose: had that object's property slipped into the class page, this
    // one would inherit it and the checks below would fail.
    VykObject* third = Sometimes::Create(mManager, "plain");
    EXPECT_DOUBLE_EQ(extra->FindProperty("Extra").GetDouble(), 2.0);
    EXPECT_EQ(extra->GetPropertyCount(), 1);
    for (VykObject* plain : {first, second, third}) {
        EXPECT_FALSE(plain->FindProperty("Extra").IsValid());
        EXPECT_EQ(plain->GetPropertyCount(), 0);
    }
    // The class page still holds nothing below its root.
    EXPECT_FALSE(first->GetClassRootProperty().GetFirstDescendent().IsValid());
    mManager->UnregisterRuntimeClass(Sometimes::ClassId);
}

TEST_F(VykObjectTest, CreateGivesRegisteredObjectsWithFlagsAndRefusesMissingManagers)
{
    VykObject* made = Thing::Create(mManager, "made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetManager(), mManager);
    EXPECT_EQ(made->GetClassId(), Thing::ClassId);
    EXPECT_EQ(made->GetRuntimeClassId(), Thing::ClassId);
    EXPECT_FALSE(made->IsRuntimePlug());
    // Compares the whole flag word, so exactly these three bits must be set, 0x25 together, and
    // any further flag on a new object would fail the test.
    EXPECT_EQ(made->GetObjectFlags(), 0x1u | 0x4u | 0x20u);
    EXPECT_STREQ(made->GetName(), "made");
    EXPECT_STREQ(made->GetInitialName(), "made");
    EXPECT_STREQ(made->GetTypeName(), "Thing");
    EXPECT_TRUE(made->IsRuntime(VykObject::ClassId));
    EXPECT_EQ(mManager->GetObject(mManager->GetObjectCount() - 1), made);

    // Passing an object instead of a manager connects the new one to it as a source.
    VykObject* inside = Thing::Create(made, "inside");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(made->GetRootProperty().GetSrcObject(0), inside);

    // The casts pick the overload, since a bare nullptr would fit both the manager and the object
    // version. Each must answer null instead of failing.
    EXPECT_EQ(Thing::Create(static_cast<VykManager*>(nullptr), "none"), nullptr);
    EXPECT_EQ(Thing::Create(static_cast<VykObject*>(nullptr), "none"), nullptr);
    EXPECT_EQ(VykObject::Create(static_cast<VykManager*>(nullptr), "none"), nullptr);
    // Recursive, because a plain object does not own its sources and "inside" would otherwise stay
    // behind.
    made->Destroy(true);
}

TEST_F(VykObjectTest, UniqueIdsGrowByOneAcrossManagers)
{
    // Made before the first id is read, so that nothing created along with the manager can take an
    // id between those compared. If a has 10, then b has 11 and c has 12 although b belongs to the
    // other manager.
    VykManager* other = VykManager::Create(VykSceneKernelRoles());
    VykObject* a = VykObject::Create(mManager, "a");
    VykObject* b = VykObject::Create(other, "b");
    VykObject* c = VykObject::Create(mManager, "c");
    EXPECT_EQ(b->GetUniqueID(), a->GetUniqueID() + 1);
    EXPECT_EQ(c->GetUniqueID(), b->GetUniqueID() + 1);
    // Destroyed before d is made to show that an id is not given out again: d follows c and does
    // not take a's number.
    a->Destroy();
    VykObject* d = VykObject::Create(mManager, "d");
    EXPECT_EQ(d->GetUniqueID(), c->GetUniqueID() + 1);
    other->Destroy();
}

TEST_F(VykObjectTest, CopyTakesNamesAndValuesOnlyFromTheSameClass)
{
    VykObject* target = Thing::Create(mManager, "target");
    VykObject* source = Thing::Create(mManager, "source");
    VykObject* stranger = VykObject::Create(mManager, "stranger");
    // Initial and current name are made to differ, so a copy that took one for both would be
    // noticed.
    source->SetInitialName("origin");
    source->SetName("renamed");
    source->SetNamespace("ns");
    source->FindProperty("Size").Set(7.0);
    source->FindPropertyHierarchical("Group|Weight").Set(0.25);

    // Another class leaves the target as it was, yet the call still returns the target. The result
    // therefore does not tell whether anything was copied.
    EXPECT_EQ(&target->Copy(*stranger), target);
    EXPECT_STREQ(target->GetName(), "target");
    EXPECT_EQ(&target->Copy(*target), target);

    EXPECT_EQ(&target->Copy(*source), target);
    EXPECT_STREQ(target->GetInitialName(), "origin");
    EXPECT_STREQ(target->GetName(), "renamed");
    EXPECT_STREQ(target->GetNamespace(), "ns");
    EXPECT_DOUBLE_EQ(target->FindProperty("Size").GetDouble(), 7.0);
    EXPECT_DOUBLE_EQ(target->FindPropertyHierarchical("Group|Weight").GetDouble(), 0.25);
    EXPECT_TRUE(target->HasSamePropertyValues(source));
    for (VykObject* o : {target, source, stranger})
        o->Destroy();
}

TEST_F(VykObjectTest, ClonesCopyTheObjectAndTypeOneInstancesItsPage)
{
    VykObject* container = VykObject::Create(mManager, "container");
    VykObject* original = Thing::Create(mManager, "original");
    original->FindProperty("Size").Set(3.0);
    // Sets the runtime class apart from the class to tell the two kinds of clone apart: the copy
    // goes back to Thing, while the instance takes over VykObject from its original.
    original->SetRuntimeClassId(VykObject::ClassId);

    VykObject* copy = original->Clone(0, container);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->GetClassId(), Thing::ClassId);
    EXPECT_EQ(copy->GetRuntimeClassId(), Thing::ClassId);
    EXPECT_STREQ(copy->GetName(), "original");
    EXPECT_DOUBLE_EQ(copy->FindProperty("Size").GetDouble(), 3.0);
    EXPECT_FALSE(copy->HasReferenceSource());
    EXPECT_TRUE(container->GetRootProperty().IsConnectedSrcObject(copy));

    VykObject* instance = original->Clone(1);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->HasReferenceSource());
    EXPECT_EQ(instance->GetReferenceSource(), original);
    EXPECT_EQ(instance->GetRuntimeClassId(), VykObject::ClassId);
    EXPECT_DOUBLE_EQ(instance->FindProperty("Size").GetDouble(), 3.0);
    EXPECT_TRUE(original->IsReferenceSource());
    EXPECT_EQ(original->GetReferencingCount(), 1);
    EXPECT_EQ(original->GetReferencingObject(0), instance);
    // One past the end and a negative index both give null, so a caller may step through until
    // null.
    EXPECT_EQ(original->GetReferencingObject(1), nullptr);
    EXPECT_EQ(original->GetReferencingObject(-1), nullptr);

    EXPECT_EQ(original->Clone(2), nullptr);
    EXPECT_EQ(original->Clone(-1), nullptr);
    // The original stops being a reference source as soon as its one instance has gone, without
    // any call on the original itself.
    instance->Destroy();
    EXPECT_FALSE(original->IsReferenceSource());
    for (VykObject* o : {copy, original, container})
        o->Destroy();
}

TEST_F(VykObjectTest, ComparesPropertyValuesIgnoringReferencesAndOrder)
{
    VykObject* a = Thing::Create(mManager, "a");
    VykObject* b = Thing::Create(mManager, "b");
    VykObject* linked = VykObject::Create(mManager, "linked");
    EXPECT_TRUE(a->HasSamePropertyValues(b));

    // Link now has a source in a and none in b, and the two must still count as equal because
    // references are left out of the comparison.
    a->FindProperty("Link").ConnectSrcObject(linked);
    EXPECT_TRUE(a->HasSamePropertyValues(b));

    // The same user properties created in a different order are still found.
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    // a gets First then Second, b gets them the other way round. Matching by position would
    // compare 1.0 with 2.0; matching by name finds them equal.
    VykProperty::Create(a->GetRootProperty(), "First", number).Set(1.0);
    VykProperty::Create(a->GetRootProperty(), "Second", number).Set(2.0);
    VykProperty::Create(b->GetRootProperty(), "Second", number).Set(2.0);
    VykProperty::Create(b->GetRootProperty(), "First", number).Set(1.0);
    EXPECT_TRUE(a->HasSamePropertyValues(b));
    EXPECT_FALSE(a->HasDifferentPropertyValues(b));

    b->FindProperty("Second").Set(5.0);
    EXPECT_FALSE(a->HasSamePropertyValues(b));
    EXPECT_TRUE(a->HasDifferentPropertyValues(b));

    VykObject* plain = VykObject::Create(mManager, "plain");
    // The plain object lacks the properties a has, so the two differ; a null object also counts as
    // different.
    EXPECT_FALSE(a->HasSamePropertyValues(plain));
    EXPECT_FALSE(a->HasSamePropertyValues(nullptr));
    for (VykObject* o : {a, b, linked, plain})
        o->Destroy();
}

TEST_F(VykObjectTest, ResetsPropertiesToTheClassDefaults)
{
    VykObject* thing = Thing::Create(mManager, "thing");
    thing->FindProperty("Size").Set(9.0);
    thing->FindPropertyHierarchical("Group|Weight").Set(2.0);
    // Puts back what the class page holds, 1.0 and 0.5 from Thing::DefineProperties, and must
    // reach nested properties as well as those at the top.
    thing->ResetPropertiesToClassDefaults();
    EXPECT_DOUBLE_EQ(thing->FindProperty("Size").GetDouble(), 1.0);
    EXPECT_DOUBLE_EQ(thing->FindPropertyHierarchical("Group|Weight").GetDouble(), 0.5);
    thing->Destroy();
}

TEST_F(VykObjectTest, UrlNeedsAUrlProperty)
{
    VykObject* thing = Thing::Create(mManager, "thing");
    VykObject* plain = VykObject::Create(mManager, "plain");
    EXPECT_TRUE(thing->SetUrl("file:///a.vyk"));
    EXPECT_STREQ(thing->GetUrl(), "file:///a.vyk");
    // Without a "Url" property SetUrl answers false and does not create one, and GetUrl gives an
    // empty text rather than null.
    EXPECT_FALSE(plain->SetUrl("file:///a.vyk"));
    EXPECT_STREQ(plain->GetUrl(), "");
    thing->Destroy();
    plain->Destroy();
}

TEST_F(VykObjectTest, UserDataIsKeyedByPointer)
{
    VykObject* thing = VykObject::Create(mManager, "thing");
    // Just the addresses matter as keys. Null is a key like the others, the fourth call replaces
    // the value of keys[0], and keys[2] is never set so that a miss can be checked beside real
    // entries.
    int keys[3] = {};
    int values[4] = {};
    EXPECT_EQ(thing->GetUserData(&keys[0]), nullptr);
    thing->SetUserData(&keys[0], &values[0]);
    thing->SetUserData(&keys[1], &values[1]);
    thing->SetUserData(nullptr, &values[2]);
    thing->SetUserData(&keys[0], &values[3]);
    EXPECT_EQ(thing->GetUserData(&keys[0]), &values[3]);
    EXPECT_EQ(thing->GetUserData(&keys[1]), &values[1]);
    EXPECT_EQ(thing->GetUserData(nullptr), &values[2]);
    EXPECT_EQ(thing->GetUserData(&keys[2]), nullptr);
    thing->Destroy();
}

TEST_F(VykObjectTest, NamesSplitIntoNamespaceAndPrefix)
{
    struct Case {
        const char* name;
        const char* nameSpace;
        const char* withoutNamespace;
    };
    // The namespace is cut off the front along with its colon: "a:b:obj" in "a:b" leaves "obj". A
    // name equal to its namespace leaves nothing, and one that does not start with it stays whole.
    const Case cases[] = {
        {"ns:obj", "ns", "obj"},
        {"obj", "", "obj"},
        {"a:b:obj", "a:b", "obj"},
        {"ns", "ns", ""},
        // A name outside its namespace keeps every character.
        {"cube", "ns", "cube"},
    };
    VykObject* thing = Thing::Create(mManager, "thing");
    for (const Case& c : cases) {
        thing->SetName(c.name);
        thing->SetNamespace(c.nameSpace);
        EXPECT_STREQ(thing->GetNameWithoutNamespace(), c.withoutNamespace) << c.name;
    }

    thing->SetNamespace("a:b");
    VykArray<VykString*> parts;
    thing->GetNamespaceArray(':', parts);
    // The parts come innermost first: "a:b" gives "b", then "a". Building the namespace again
    // means going through the array backwards.
    ASSERT_EQ(parts.GetCount(), 2);
    EXPECT_STREQ(*parts[0], "b");
    EXPECT_STREQ(*parts[1], "a");
    // The array holds pointers to strings, which have to be handed back through this call when the
    // caller has finished with them.
    VykNameRecord::DeleteNamespaceArray(parts);

    thing->SetInitialName("first");
    thing->SetName("second");
    EXPECT_STREQ(thing->GetInitialName(), "first");
    EXPECT_STREQ(thing->GetNameString(), "second");
    EXPECT_STREQ(thing->GetNamePrefix(), "Thing::");
    EXPECT_STREQ(thing->GetNameWithPrefix(), "Thing::second");
    thing->Destroy();
}

TEST(VykObjectNames, PrefixHelpersCutAtTheSeparators)
{
    struct Case {
        const char* name;
        const char* stripped;
        const char* afterLastColon;
        const char* modelPrefixed;
    };
    // Two different cuts are compared: "a:b::c:d" stripped at the double colon leaves "c:d", but
    // after the last colon only "d". A name with nothing left after stripping gets no new prefix,
    // so "Geometry::" gives "" and not "Model::".
    const Case cases[] = {
        {"Geometry::Cube", "Cube", "Cube", "Model::Cube"},
        {"Cube", "Cube", "Cube", "Model::Cube"},
        {"", "", "", ""},
        {"Geometry::", "", "", ""},
        {"a:b::c:d", "c:d", "d", "Model::c:d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(VykStripNamePrefix(c.name), c.stripped);
        EXPECT_STREQ(VykStripNamePrefix(VykString(c.name)), c.stripped);
        EXPECT_STREQ(VykGetNameAfterLastColon(c.name), c.afterLastColon);
        EXPECT_STREQ(VykReplaceNamePrefix("Model::", c.name), c.modelPrefixed);
    }
    // An empty and a null new prefix both just remove the old one, if there is one.
    EXPECT_STREQ(VykReplaceNamePrefix("", "Geometry::Cube"), "Cube");
    EXPECT_STREQ(VykReplaceNamePrefix(nullptr, "Cube"), "Cube");
}

TEST_F(VykObjectTest, ObjectsMadeInsideADocumentJoinIt)
{
    VykDocument* document = VykDocument::Create(mManager, "document");
    VykDocument* other = VykDocument::Create(mManager, "other");
    VykObject* container = VykObject::Create(document, "container");
    // The container is not a document itself; inner gets the document that its container belongs
    // to.
    VykObject* inner = VykObject::Create(container, "inner");
    EXPECT_EQ(container->GetDocument(), document);
    EXPECT_EQ(inner->GetDocument(), document);
    EXPECT_EQ(inner->GetRootDocument(), document);

    // An object with a document keeps it.
    inner->SetDocument(other);
    EXPECT_EQ(inner->GetDocument(), document);

    // Joining a document brings along the sources, also those of properties.
    VykObject* loose = Thing::Create(mManager, "loose");
    VykObject* child = VykObject::Create(mManager, "child");
    VykObject* linked = VykObject::Create(mManager, "linked");
    // The small tree is put together before any document is involved, one part under the root and
    // one under the Link property. A single connection of loose to other must then bring in all
    // three.
    loose->GetRootProperty().ConnectSrcObject(child);
    loose->FindProperty("Link").ConnectSrcObject(linked);
    other->GetRootProperty().ConnectSrcObject(loose);
    EXPECT_EQ(loose->GetDocument(), other);
    EXPECT_EQ(child->GetDocument(), other);
    EXPECT_EQ(linked->GetDocument(), other);

    loose->SetDocument(nullptr);
    EXPECT_EQ(loose->GetDocument(), nullptr);
    // Setting the document to null also undoes the connection to it, so membership and connection
    // stay in step.
    EXPECT_FALSE(other->GetRootProperty().IsConnectedSrcObject(loose));

    // A member whose root lists only its document joins it again with a
    // property's source that left it.
    VykObject* member = Thing::Create(document, "member");
    VykObject* stray = VykObject::Create(mManager, "stray");
    member->FindProperty("Link").ConnectSrcObject(stray);
    // Stray leaves the document but stays connected to Link. Setting member's document again,
    // though member is already in it, must pick stray up once more.
    stray->SetDocument(nullptr);
    ASSERT_EQ(stray->GetDocument(), nullptr);
    member->SetDocument(document);
    EXPECT_EQ(stray->GetDocument(), document);
    stray->Destroy();
    member->Destroy();

    EXPECT_EQ(document->GetRootDocument(), document);
    // An object without a document has no root document, while a document that is in no other is
    // its own root.
    EXPECT_EQ(loose->GetRootDocument(), nullptr);
    for (VykObject* o : {inner, container, loose, child, linked})
        o->Destroy();
    document->Destroy();
    other->Destroy();
}

// Whether a class declares its own notification and definitions or takes
// them from its parent, its objects hear every phase of a connection, define
// their parent's properties and join the document they are made in.
TEST_F(VykObjectTest, ClassesTakeTheirParentsNotificationsAndDefinitions)
{
    // Registered from parent to child, since each registration needs the parent's class id. The
    // end of the test unregisters them the other way round.
    Listener::ClassId = mManager->RegisterRuntimeClass("VykObjectTestListener", VykObject::ClassId,
                                                       Listener::Allocate);
    QuietListener::ClassId = mManager->RegisterRuntimeClass("VykObjectTestQuietListener", Listener::ClassId,
                                                            QuietListener::Allocate);
    PlainThing::ClassId = mManager->RegisterRuntimeClass("VykObjectTestPlainThing", Thing::ClassId,
                                                         PlainThing::Allocate);
    VykDocument* document = VykDocument::Create(mManager, "document");
    // Phases 0 to 2 belong to making a connection and 3 to 5 to undoing one, in the order they
    // must be heard.
    const std::vector<int> connecting{0, 1, 2};
    const std::vector<int> disconnecting{3, 4, 5};
    for (const VykClassId* classId : {&Listener::ClassId, &QuietListener::ClassId}) {
        SCOPED_TRACE(classId->GetName());
        Listener::Phases().clear();
        VykObject* member = Make(*classId, "member", document);
        ASSERT_NE(member, nullptr);
        // Nothing is connected by hand here: making the object inside the document is itself a
        // connection and sends these phases.
        EXPECT_EQ(Listener::Phases(), connecting);
        EXPECT_EQ(member->GetDocument(), document);
        Listener::Phases().clear();
        EXPECT_TRUE(document->GetRootProperty().DisconnectSrcObject(member));
        EXPECT_EQ(Listener::Phases(), disconnecting);
        EXPECT_EQ(member->GetDocument(), nullptr);
        member->Destroy();
    }
    for (const VykClassId* classId : {&Thing::ClassId, &PlainThing::ClassId}) {
        SCOPED_TRACE(classId->GetName());
        Thing::ForceSets().clear();
        VykObject* member = Make(*classId, "member", document);
        ASSERT_NE(member, nullptr);
        // One call per object even for PlainThing, which has no DefineProperties of its own: the
        // inherited version runs once, not once for each class in the chain.
        EXPECT_EQ(Thing::ForceSets().size(), 1u);
        EXPECT_TRUE(member->FindProperty("Size").IsValid());
        EXPECT_TRUE(member->FindPropertyHierarchical("Group|Weight").IsValid());
        EXPECT_EQ(member->GetDocument(), document);
        member->Destroy();
    }
    document->Destroy();
    mManager->UnregisterRuntimeClass(PlainThing::ClassId);
    mManager->UnregisterRuntimeClass(QuietListener::ClassId);
    mManager->UnregisterRuntimeClass(Listener::ClassId);
}

TEST_F(VykObjectTest, AConnectionSkipsTheNoticesBeforeItOnlyForClassesSayingTheyHearOnlyChanges)
{
    Listener::ClassId = mManager->RegisterRuntimeClass("VykObjectTestListener", VykObject::ClassId,
                                                       Listener::Allocate);
    ChangesListener::ClassId = mManager->RegisterRuntimeClass("VykObjectTestChangesListener", Listener::ClassId,
                                                              ChangesListener::Allocate);
    EagerListener::ClassId = mManager->RegisterRuntimeClass("VykObjectTestEagerListener",
                                                            ChangesListener::ClassId, EagerListener::Allocate);
    VykDocument* document = VykDocument::Create(mManager, "document");
    struct Case {
        const VykClassId* classId;
        // The phases expected while connecting. Disconnecting has no column because the expected
        // list is the same for all rows.
        std::vector<int> connecting;
    };
    const Case cases[] = {
        {&Listener::ClassId, {0, 1, 2}},
        {&ChangesListener::ClassId, {2}},
        {&EagerListener::ClassId, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId->GetName());
        Listener::Phases().clear();
        VykObject* member = Make(*c.classId, "member", document);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(Listener::Phases(), c.connecting);
        EXPECT_EQ(member->GetDocument(), document);
        // A disconnection tells every phase.
        Listener::Phases().clear();
        EXPECT_TRUE(document->GetRootProperty().DisconnectSrcObject(member));
        EXPECT_EQ(Listener::Phases(), (std::vector<int>{3, 4, 5}));
        member->Destroy();
    }
    document->Destroy();
    mManager->UnregisterRuntimeClass(EagerListener::ClassId);
    mManager->UnregisterRuntimeClass(ChangesListener::ClassId);
    mManager->UnregisterRuntimeClass(Listener::ClassId);

    // The SDK's own classes: those whose ConnectNotify refuses requests or
    // acts before a change hear every phase.
    VykScene* scene = VykScene::Create(mManager, "scene");
    struct Built {
        VykObject* object;
        bool changesOnly;
    };
    // All are made in the scene or are the scene itself, so destroying the scene at the end is
    // enough. The flag states whether the class may be spared the phases before a change.
    const Built built[] = {
        {VykNode::Create(scene, "node"), true},
        {VykMesh::Create(scene, "mesh"), true},
        {VykNull::Create(scene, "null"), true},
        {VykLibrary::Create(scene, "library"), false},
        {scene, false},
        {VykConstraintAim::Create(scene, "aim"), true},
    };
    for (const Built& b : built) {
        SCOPED_TRACE(b.object->GetClassId().GetName());
        EXPECT_EQ(b.object->HearsOnlyConnectChanges(), b.changesOnly);
    }
    scene->Destroy();
}

TEST_F(VykObjectTest, ReadsAndWritesSkipTheRequestsOnlyForClassesSayingTheyHearOnlyWrites)
{
    RequestListener::ClassId = mManager->RegisterRuntimeClass("VykObjectTestRequestListener", Thing::ClassId,
                                                              RequestListener::Allocate);
    WriteListener::ClassId = mManager->RegisterRuntimeClass("VykObjectTestWriteListener",
                                                            RequestListener::ClassId, WriteListener::Allocate);
    EagerWriteListener::ClassId = mManager->RegisterRuntimeClass(
        "VykObjectTestEagerWriteListener", WriteListener::ClassId, EagerWriteListener::Allocate);
    struct Case {
        const VykClassId* classId;
        // Notices expected for one Set and, in the next field, for one read. An ordinary listener
        // hears 0 then 1 for the write and 2 for the read; one that hears only writes gets 1 and
        // nothing.
        std::vector<int> writing;
        std::vector<int> reading;
    };
    const Case cases[] = {
        {&RequestListener::ClassId, {0, 1}, {2}},
        {&WriteListener::ClassId, {1}, {}},
        {&EagerWriteListener::ClassId, {0, 1}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId->GetName());
        VykObject* object = Make(*c.classId, "listening");
        ASSERT_NE(object, nullptr);
        // Looked up before the list is cleared, so that notices from making the object or finding
        // the property are not counted with those of the write.
        VykProperty size = object->FindProperty("Size");
        RequestListener::Notices().clear();
        EXPECT_TRUE(size.Set(2.5));
        EXPECT_EQ(RequestListener::Notices(), c.writing);
        RequestListener::Notices().clear();
        EXPECT_EQ(size.GetDouble(), 2.5);
        EXPECT_EQ(RequestListener::Notices(), c.reading);
        object->Destroy();
    }
    mManager->UnregisterRuntimeClass(EagerWriteListener::ClassId);
    mManager->UnregisterRuntimeClass(WriteListener::ClassId);
    mManager->UnregisterRuntimeClass(RequestListener::ClassId);

    // A node hears only writes, as does a scene, which keeps the base.
    VykScene* scene = VykScene::Create(mManager, "scene");
    EXPECT_TRUE(VykNode::Create(scene, "node")->HearsOnlyPropertyWrites());
    EXPECT_TRUE(scene->HearsOnlyPropertyWrites());
    scene->Destroy();
}

TEST_F(VykObjectTest, RootDocumentIsTheOutermostAndSurvivesALoop)
{
    VykDocument* outer = VykDocument::Create(mManager, "outer");
    VykDocument* middle = VykDocument::Create(outer, "middle");
    VykObject* leaf = VykObject::Create(middle, "leaf");
    EXPECT_EQ(leaf->GetDocument(), middle);
    EXPECT_EQ(leaf->GetRootDocument(), outer);
    EXPECT_EQ(middle->GetRootDocument(), outer);

    // Two documents in each other's documents: the walk still ends.
    middle->GetRootProperty().ConnectSrcObject(outer);
    // Makes sure the loop really exists, with outer in middle and middle in outer, before the walk
    // is tried. The next check asks merely that the walk ends with some document, not which one.
    ASSERT_EQ(outer->GetDocument(), middle);
    EXPECT_NE(leaf->GetRootDocument(), nullptr);
    // Opens the loop again before anything is destroyed, so that the documents can go from the
    // inside out.
    outer->GetRootProperty().DisconnectDstObject(middle);
    leaf->Destroy();
    middle->Destroy();
    outer->Destroy();
}

TEST_F(VykObjectTest, SceneAndLibraryAreFoundAmongDestinations)
{
    VykObject* scene = VykScene::Create(mManager, "scene");
    VykObject* library = VykLibrary::Create(mManager, "library");
    VykObject* thing = VykObject::Create(scene, "thing");
    library->GetRootProperty().ConnectSrcObject(thing);
    EXPECT_EQ(thing->GetScene(), scene);
    EXPECT_EQ(thing->GetLibrary(), library);
    // A scene is not its own scene, unlike a document, which is its own root document.
    EXPECT_EQ(scene->GetScene(), nullptr);
    library->Destroy();
    scene->Destroy();
}

TEST_F(VykObjectTest, PropertyWritesReachTheOwnersListeners)
{
    VykObject* thing = Thing::Create(mManager, "thing");
    vyk_object_test::ChangeRecorder recorder;
    // The handler keeps a pointer to the recorder on the stack, so thing, and its listeners with
    // it, is destroyed before the recorder goes out of scope.
    thing->GetListeners().Add(new VykFuncEventHandler<VykObjectPropertyChanged>(
        vyk_object_test::ChangeRecorder::On, &recorder));
    thing->FindProperty("Size").Set(4.0);
    thing->FindPropertyHierarchical("Group|Weight").Set(0.75);
    thing->FindProperty("Size").GetDouble();
    // The two writes are reported under the property's own name, so the nested one is "Weight" and
    // not "Group|Weight". The read in between adds nothing.
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"Size", "Weight"}));
    thing->Destroy();
}

TEST_F(VykObjectTest, ImplementationsAreConnectedDestinations)
{
    VykObject* thing = VykObject::Create(mManager, "thing");
    VykObject* first = VykImplementation::Create(mManager, "first");
    VykObject* second = VykImplementation::Create(mManager, "second");
    VykObject* plain = VykObject::Create(mManager, "plain");

    // Refused because first is not yet connected to thing: an implementation has to be added
    // before it can be the default.
    EXPECT_FALSE(thing->SetDefaultImplementation(first));
    thing->AddImplementation(first);
    thing->AddImplementation(second);
    // A destination that is not an implementation. It must be passed over both in the count and
    // when indexing.
    thing->GetRootProperty().ConnectDstObject(plain);
    EXPECT_EQ(thing->GetImplementationCount(), 2);
    EXPECT_EQ(thing->GetImplementation(1), second);
    EXPECT_EQ(thing->GetImplementation(2), nullptr);

    const vyk_object_test::AcceptNamed onlySecond("second");
    EXPECT_EQ(thing->GetImplementationCount(&onlySecond), 1);
    // The index counts the accepted implementations only, so second is number 0 here though it is
    // number 1 without a filter.
    EXPECT_EQ(thing->GetImplementation(0, &onlySecond), second);
    EXPECT_EQ(thing->GetImplementation(1, &onlySecond), nullptr);

    EXPECT_TRUE(thing->SetDefaultImplementation(second));
    EXPECT_EQ(thing->GetDefaultImplementation(), second);
    thing->RemoveImplementation(second);
    // Removing the implementation that is the default also clears the default, so no link to a
    // removed object stays behind.
    EXPECT_FALSE(thing->HasDefaultImplementation());
    EXPECT_EQ(thing->GetImplementationCount(), 1);
    for (VykObject* o : {thing, first, second, plain})
        o->Destroy();
}

TEST_F(VykObjectTest, SwappingMovesDataThroughTheStoreAndHonoursLocks)
{
    VykTempFileSwapStore* store = VykGetTempFileSwapStore();
    ASSERT_NE(store, nullptr);
    Thing* thing = Thing::Create(mManager, "thing");
    thing->mPayload = "bulk data";

    // Answers 0 and keeps the lock, as the counts below bear out. In this test SwapOut gives 0
    // when nothing was written, 1 when the data went out and 2 when it was out already.
    EXPECT_EQ(thing->SwapOut(), 0) << "no store";
    thing->mStore = store;

    // Created with one lock: the first SwapOut releases it and writes.
    thing->LockSwap();
    // The extra lock makes two. This call drops one and writes nothing, since one is left; the
    // next drops the last and writes.
    EXPECT_EQ(thing->SwapOut(), 0);
    EXPECT_EQ(thing->GetSwapLockCount(), 1);
    EXPECT_EQ(thing->SwapOut(), 1);
    EXPECT_FALSE(thing->IsSwappedIn());
    EXPECT_EQ(thing->mPayload, "");
    EXPECT_EQ(thing->SwapOut(), 2);

    EXPECT_EQ(thing->SwapIn(), 1);
    EXPECT_TRUE(thing->IsSwappedIn());
    EXPECT_EQ(thing->mPayload, "bulk data");
    // SwapIn takes a lock again, going from 0 to 1. A second call finds the data in memory,
    // answers 2 and still adds a lock, so each SwapIn needs a matching release.
    EXPECT_EQ(thing->GetSwapLockCount(), 1);
    EXPECT_EQ(thing->SwapIn(), 2);
    EXPECT_EQ(thing->GetSwapLockCount(), 2);
    EXPECT_EQ(thing->UnlockSwap(), 1);

    // A store that cannot read leaves the object out.
    EXPECT_EQ(thing->SwapOut(), 1);
    // The data went to the other store, and this one cannot give it back. The object must stay
    // marked as out rather than claim data it does not have, and the same holds when there is no
    // store.
    thing->mStore = VykGetNullSwapStore();
    EXPECT_EQ(thing->SwapIn(), 0);
    EXPECT_FALSE(thing->IsSwappedIn());
    thing->mStore = nullptr;
    EXPECT_EQ(thing->SwapIn(), 0);
    thing->Destroy();
}

TEST_F(VykObjectTest, LogMessagesGoToTheManagersSinks)
{
    struct Received {
        std::vector<std::string> kinds;
        // A local struct can have a static member function, which lets the callback stay beside
        // its data; the user pointer leads back to that data.
        static void On(VykMessage* message, void* user)
        {
            static_cast<Received*>(user)->kinds.push_back(message->GetTypeName());
        }
    } received;
    VykCallbackLogSink* sink = new VykCallbackLogSink();
    sink->SetCallback(Received::On, &received);
    mManager->GetLogSinkList()->Add(sink);

    VykObject* thing = VykObject::Create(mManager, "thing");
    thing->EmitLogMessage(new VykLogMsg("VykLogMsg:Info"));
    thing->EmitLogMessage(nullptr);
    // Exactly one: the real message arrived and the null one was dropped before reaching the sink.
    EXPECT_EQ(received.kinds.size(), 1u);
    // Taken off the list before it is deleted, because the manager lives on until TearDown and
    // would otherwise hold a pointer to a deleted sink.
    mManager->GetLogSinkList()->Remove(sink);
    delete sink;
    thing->Destroy();
}
