/*
 * Checks how properties of recording objects are linked as source and destination, and how the
 * links are taken apart again. The objects add notes to one shared log as the connection protocol
 * reaches them, so a test clears the log just before the call it studies and then compares the
 * notes with the expected ones. A refusal is planted by setting mVetoConnectPhase on an object to
 * a phase number, and lifted by setting it to -1. Most checks look at both ends, because a source
 * lists its destinations just as a destination lists its sources.
 */
#include "tests/kernel/VykRecordingObject.h"

#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <gtest/gtest.h>

namespace vyk_property_connect_test {

using vyk_recording_object::Note;

// The connection type stored with the first source of a property's own point.
int32_t FirstSourceType(const VykProperty& destination)
{
    const VykPropertyHandle& handle = destination.GetHandle();
    VykPageEntry* entry = handle.GetPage()->FindLocal(handle.GetId());
    // With no local entry or no holder there is no connection to read, and -1 makes the caller's
    // comparison fail instead of following a null pointer.
    if (!entry || !entry->holder)
        return -1;
    return entry->holder->GetPoint()->GetSrcType(0);
}

// A bare braced list cannot stand as an argument of EXPECT_EQ: the macro would split it at its
// commas and no type could be deduced. The parentheses of this call solve both.
std::vector<Note> Notes(std::initializer_list<Note> notes) { return std::vector<Note>(notes); }

} // namespace vyk_property_connect_test

using vyk_property_connect_test::Notes;

class PropertyConnections : public VykPropertyTestBase
{
};

// Connecting runs phases 0, 1 and 2, disconnecting 3, 4 and 5. Within each phase the source's
// owner (child) is told before the destination's (parent), and both are told before the next phase
// starts.
TEST_F(PropertyConnections, OwnersSeeAllPhasesInOrderSourceOwnerFirst)
{
    struct Case {
        const char* form;
        int direction;
    };
    const Case cases[] = {{"ConnectSrc on the destination", 0}, {"ConnectDst on the source", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        VykRecordingObject* parent = Make("parent");
        VykRecordingObject* child = Make("child");
        VykProperty parentRoot = parent->GetRootProperty();
        VykProperty childRoot = child->GetRootProperty();

        vyk_recording_object::Log().clear();
        // Both forms build the same link, with child as the source and parent as the destination.
        // Only the end that makes the call differs, so the order of the notes must not.
        const bool connected = c.direction == 0 ? parentRoot.ConnectSrcObject(child) : childRoot.ConnectDstObject(parent);
        ASSERT_TRUE(connected);
        // The third field of each note tells which form was called: 0 when the destination asked,
        // 1 when the source did. Both owners get the same value.
        const int d = c.direction;
        EXPECT_EQ(vyk_recording_object::Log(),
                  Notes({{"child", "connect0", d}, {"parent", "connect0", d}, {"child", "connect1", d},
                         {"parent", "connect1", d}, {"child", "connect2", d}, {"parent", "connect2", d}}));
        // The stored type is the same whichever end made the connection.
        EXPECT_EQ(vyk_property_connect_test::FirstSourceType(parentRoot), 6);
        EXPECT_TRUE(parentRoot.IsConnectedSrcObject(child));
        EXPECT_TRUE(childRoot.IsConnectedDstObject(parent));

        vyk_recording_object::Log().clear();
        const bool removed = c.direction == 0 ? parentRoot.DisconnectSrcObject(child) : childRoot.DisconnectDstObject(parent);
        EXPECT_TRUE(removed);
        EXPECT_EQ(vyk_recording_object::Log(),
                  Notes({{"child", "connect3", d}, {"parent", "connect3", d}, {"child", "connect4", d},
                         {"parent", "connect4", d}, {"child", "connect5", d}, {"parent", "connect5", d}}));
        // A link is held at both ends, so both lists are checked: a removal that cleared one of
        // them would leave the other end pointing at a destroyed object.
        EXPECT_EQ(parentRoot.GetSrcCount(), 0);
        EXPECT_EQ(childRoot.GetDstCount(), 0);
        DestroyObject(child);
        DestroyObject(parent);
    }
}

TEST_F(PropertyConnections, ARequestVetoLeavesBothListsUnchanged)
{
    struct Case {
        const char* vetoer;
        std::vector<vyk_recording_object::Note> expected;
    };
    // The child is asked first. Its veto ends the request after one note and the parent hears
    // nothing, while a veto by the parent comes after the child has agreed, which gives two notes.
    // Neither case reaches phase 1.
    const Case cases[] = {
        {"parent", Notes({{"child", "connect0", 0}, {"parent", "connect0", 0}})},
        {"child", Notes({{"child", "connect0", 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vetoer);
        VykRecordingObject* parent = Make("parent");
        VykRecordingObject* child = Make("child");
        (std::string(c.vetoer) == "parent" ? parent : child)->mVetoConnectPhase = 0;
        vyk_recording_object::Log().clear();
        EXPECT_FALSE(parent->GetRootProperty().ConnectSrcObject(child));
        EXPECT_EQ(vyk_recording_object::Log(), c.expected);
        EXPECT_EQ(parent->GetRootProperty().GetSrcCount(), 0);
        EXPECT_EQ(child->GetRootProperty().GetDstCount(), 0);
        DestroyObject(child);
        DestroyObject(parent);
    }
}

TEST_F(PropertyConnections, DisconnectRequestsCanBeVetoedAndMissingLinksStillCompleteTheProtocol)
{
    VykRecordingObject* parent = Make("parent");
    VykRecordingObject* child = Make("child");
    VykProperty root = parent->GetRootProperty();
    ASSERT_TRUE(root.ConnectSrcObject(child));

    // Phase 3 is the request to disconnect, so a veto here keeps the link whole.
    parent->mVetoConnectPhase = 3;
    EXPECT_FALSE(root.DisconnectSrcObject(child));
    EXPECT_TRUE(root.IsConnectedSrcObject(child));
    // Left in place, this veto would also hold child in the DisconnectAllSrc below, and the count
    // would stay at 2 instead of falling to 1.
    parent->mVetoConnectPhase = -1;

    // Removing all goes on past a veto and reports it.
    VykRecordingObject* stubborn = Make("stubborn");
    ASSERT_TRUE(root.ConnectSrcObject(stubborn));
    stubborn->mVetoConnectPhase = 3;
    // The result is false although child was removed: one refusal among the sources is enough. The
    // two sources shrink to one, and stubborn moves up to index 0.
    EXPECT_FALSE(root.DisconnectAllSrc());
    EXPECT_EQ(root.GetSrcCount(), 1);
    EXPECT_EQ(root.GetSrcObject(0), stubborn);
    stubborn->mVetoConnectPhase = -1;

    vyk_recording_object::Log().clear();
    // The link to child went with DisconnectAllSrc, so the call returns false. Even so, both
    // owners get all six notes, and code that reacts to phases 3 to 5 must cope with a link that
    // is not there.
    EXPECT_FALSE(root.DisconnectSrcObject(child));
    EXPECT_EQ(vyk_recording_object::Log(),
              Notes({{"child", "connect3", 0}, {"parent", "connect3", 0}, {"child", "connect4", 0},
                     {"parent", "connect4", 0}, {"child", "connect5", 0}, {"parent", "connect5", 0}}));
}

TEST_F(PropertyConnections, ObjectAndPropertyFormsSeeOnlyTheirKind)
{
    VykRecordingObject* container = Make("container");
    VykRecordingObject* a = Make("a");
    VykRecordingObject* b = Make("b");
    VykProperty root = container->GetRootProperty();
    // A property of a is connected between the two objects, so that the index among all sources
    // and the index among objects differ: b is source 2 but object 1.
    VykProperty count = a->Property("Count");
    ASSERT_TRUE(root.ConnectSrcObject(a));
    ASSERT_TRUE(root.ConnectSrcProperty(count));
    ASSERT_TRUE(root.ConnectSrcObject(b));

    EXPECT_EQ(root.GetSrcCount(), 3);
    EXPECT_EQ(root.GetSrcObjectCount(), 2);
    EXPECT_EQ(root.GetSrcPropertyCount(), 1);
    EXPECT_EQ(root.GetSrcObject(0), a);
    EXPECT_EQ(root.GetSrcObject(1), b);
    // Index 2 is within the three sources but past the two objects, so the object form answers
    // null.
    EXPECT_EQ(root.GetSrcObject(2), nullptr);
    EXPECT_TRUE(root.GetSrcProperty(0) == count);
    EXPECT_FALSE(root.GetSrc(3).IsValid());
    EXPECT_EQ(root.FindSrcObject("b"), b);
    // The second argument is where the search starts, counted among objects: a sits at 0, so a
    // search from 1 misses it.
    EXPECT_EQ(root.FindSrcObject("a", 1), nullptr);
    // Count is connected as a property, so the object search passes over its name and the property
    // search finds it.
    EXPECT_EQ(root.FindSrcObject("Count"), nullptr);
    EXPECT_TRUE(root.FindSrcProperty("Count") == count);
    EXPECT_EQ(root.GetSrcObjectCountByCriteria(VykCriteria::ObjectTypeStrict(VykRecordingObject::ClassId)), 2);
    EXPECT_EQ(root.GetSrcObjectByCriteria(VykCriteria::ObjectTypeStrict(VykObject::ClassId)), nullptr);
    EXPECT_EQ(count.GetDstObject(), container);
    EXPECT_TRUE(count.IsConnectedDst(root));

    // Each destination keeps its sources in connection order.
    EXPECT_TRUE(root.DisconnectAllSrcObject());
    // Only the two object links are gone, 3 - 2 = 1, and the property link is untouched.
    EXPECT_EQ(root.GetSrcCount(), 1);
    EXPECT_TRUE(root.IsConnectedSrcProperty(count));
    EXPECT_TRUE(root.DisconnectAllSrc());
    EXPECT_EQ(root.GetSrcCount(), 0);
    EXPECT_EQ(a->GetRootProperty().GetDstCount(), 0);

    // Null objects and empty properties are refused with false, so callers need not test for them
    // first.
    EXPECT_FALSE(root.ConnectSrcObject(nullptr));
    EXPECT_FALSE(root.IsConnectedSrcObject(nullptr));
    EXPECT_FALSE(VykProperty().ConnectSrc(root));
}

TEST_F(PropertyConnections, ConnectionsNeedOwnersAtBothEnds)
{
    VykRecordingObject* o = Make("o");
    // A data type's page has no owner.
    const VykProperty typeRoot(T().number.GetHandle());
    EXPECT_FALSE(o->GetRootProperty().ConnectSrc(typeRoot));
    EXPECT_FALSE(o->GetRootProperty().ConnectDst(typeRoot));
    // The refused calls must not leave a half-made link behind.
    EXPECT_EQ(o->GetRootProperty().GetSrcCount(), 0);
    // A property cannot be its own source.
    EXPECT_FALSE(o->GetRootProperty().ConnectSrc(o->GetRootProperty()));
}

// The property is a source in one link and a destination in the other, so destroying it has to
// clear both of its lists.
TEST_F(PropertyConnections, DestroyingAPropertyDisconnectsItWithTheOwnersTold)
{
    VykRecordingObject* container = Make("container");
    VykRecordingObject* a = Make("a");
    VykProperty extra = VykProperty::CreateOnObject(a, T().number, "Extra");
    ASSERT_TRUE(container->GetRootProperty().ConnectSrcProperty(extra));
    ASSERT_TRUE(extra.ConnectSrcObject(container));

    vyk_recording_object::Log().clear();
    EXPECT_TRUE(extra.Destroy());
    EXPECT_EQ(container->GetRootProperty().GetSrcCount(), 0);
    EXPECT_EQ(container->GetRootProperty().GetDstCount(), 0);
    int disconnected = 0;
    for (const vyk_recording_object::Note& note : vyk_recording_object::Log())
        disconnected += note.kind == "connect5";
    // Two links are broken and the owners at both ends of each hear phase 5, so 2 x 2 = 4 notes.
    EXPECT_EQ(disconnected, 4);
}

TEST_F(PropertyConnections, APageTellsWhetherAPropertyBelowItsRootHoldsAConnection)
{
    // A connection of a nested property, made and broken from either end, in
    // either direction; the other end is a root, which the query leaves out.
    struct Case {
        const char* form;
        bool nestedIsSource;
        bool madeOnNested;
    };
    const Case cases[] = {
        {"nested.ConnectSrc(root)", false, true},
        {"root.ConnectDst(nested)", false, false},
        {"nested.ConnectDst(root)", true, true},
        {"root.ConnectSrc(nested)", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        VykRecordingObject* holder = Make("holder");
        VykRecordingObject* other = Make("other");
        const VykProperty group = VykProperty::CreateOnObject(holder, T().number, "Group");
        const VykProperty nested = VykProperty::Create(group, "Leaf", T().number);
        ASSERT_TRUE(nested.IsValid());
        const VykPropertyPage* holderPage = holder->GetRootProperty().GetHandle().GetPage();
        const VykPropertyPage* otherPage = other->GetRootProperty().GetHandle().GetPage();
        EXPECT_FALSE(holderPage->HoldsConnectionsBelowRoot());

        const VykProperty root = other->GetRootProperty();
        // The destination's end lists a source, the source's a destination.
        const VykProperty destination = c.nestedIsSource ? root : nested;
        const VykProperty source = c.nestedIsSource ? nested : root;
        // A call on the nested property makes it the destination unless it is the source, and a
        // call on the root works the other way round. For root.ConnectSrc(nested), madeOnNested is
        // false and nestedIsSource true, so the maker is the destination, root. For
        // nested.ConnectDst(root) both are true, and the maker is the source, nested.
        const bool makerIsDestination = c.madeOnNested != c.nestedIsSource;
        VykProperty maker = makerIsDestination ? destination : source;
        ASSERT_TRUE(makerIsDestination ? maker.ConnectSrc(source) : maker.ConnectDst(destination));
        EXPECT_TRUE(holderPage->HoldsConnectionsBelowRoot());
        EXPECT_FALSE(otherPage->HoldsConnectionsBelowRoot());
        // The link belongs to the leaf alone. Its parent group shows no connection, so a query for
        // the page has to look at more than the root's direct children.
        EXPECT_FALSE(group.GetSrcCount() != 0 || group.GetDstCount() != 0);

        // A connection of the root alone does not count.
        ASSERT_TRUE(holder->GetRootProperty().ConnectSrcObject(other));
        // The root's own link is still there when the nested one goes, so a query that counted the
        // root would wrongly stay true in the next check.
        ASSERT_TRUE(makerIsDestination ? maker.DisconnectSrc(source) : maker.DisconnectDst(destination));
        EXPECT_FALSE(holderPage->HoldsConnectionsBelowRoot());
        EXPECT_EQ(holder->GetRootProperty().GetSrcCount(), 1);
        DestroyObject(other);
        DestroyObject(holder);
    }
}
