#include "tests/kernel/VykRecordingObject.h"

#include "vyksdk/kernel/VykConnectionMove.h"
#include "vyksdk/kernel/VykConnectionPoint.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vyk_recording_object {

// A note as a failure shows it: "from connect3 (0)".
static void PrintTo(const Note& note, std::ostream* out)
{
    *out << note.object << ' ' << note.kind << " (" << note.direction << ')';
}

} // namespace vyk_recording_object

namespace vyk_connection_move_test {

using vyk_recording_object::Note;

// What a move leaves behind and what the owners heard on the way.
struct Outcome {
    std::vector<Note> notes;
    std::vector<std::string> fromSources;
    std::vector<std::string> toSources;
    std::vector<std::string> toViewSources;
    std::vector<std::string> fromViewSources;
    std::vector<std::vector<std::string>> destinations;
    bool operator==(const Outcome& other) const = default;
};

std::vector<std::string> SourceNames(const VykProperty& property)
{
    std::vector<std::string> names;
    for (int i = 0; i < property.GetSrcCount(); ++i)
        names.push_back(property.GetSrc(i).GetOwner()->GetName());
    return names;
}

std::vector<std::string> DestinationNames(const VykProperty& property)
{
    std::vector<std::string> names;
    for (int i = 0; i < property.GetDstCount(); ++i)
        names.push_back(property.GetDst(i).GetOwner()->GetName());
    return names;
}

// The sources a criteria query lists: the view of the point answers it.
std::vector<std::string> ViewSourceNames(const VykProperty& property)
{
    const VykCriteria criteria = VykCriteria::ObjectTypeStrict(VykRecordingObject::ClassId);
    std::vector<std::string> names;
    for (int i = 0; i < property.GetSrcObjectCountByCriteria(criteria); ++i)
        names.push_back(property.GetSrcObjectByCriteria(criteria, i)->GetName());
    return names;
}

bool NotKept(const VykObject* owner, void* kept) { return owner != *static_cast<VykObject**>(kept); }

// The move one connection at a time, as the read's commit made it before.
void MoveOneByOne(const VykProperty& from, const VykProperty& to, VykObject* kept)
{
    const VykConnectionPoint* fromPoint = from.GetHandle().GetConnectionPoint();
    std::vector<std::pair<VykProperty, int32_t>> links;
    for (int i = 0; i < from.GetSrcCount(); ++i) {
        if (from.GetSrc(i).GetOwner() != kept)
            links.push_back({from.GetSrc(i), fromPoint->GetSrcType(i)});
    }
    for (const auto& [other, type] : links) {
        auto* source = const_cast<VykConnectionPoint*>(other.GetHandle().GetConnectionPoint());
        const int place = source->FindDst(fromPoint);
        VykProperty(from).DisconnectSrc(other);
        if (!VykProperty(to).ConnectSrc(other, type) || place < 0)
            continue;
        const int now = source->FindDst(to.GetHandle().GetConnectionPoint());
        if (now >= 0 && now != place && place < source->GetDstCount())
            source->MoveDst(now, place);
    }
}

} // namespace vyk_connection_move_test

using vyk_connection_move_test::Outcome;

class ConnectionMove : public VykPropertyTestBase
{
protected:
    // from lists kept and six sources (a view of them made by a query); a
    // lists another destination before from, b one after; to has a source
    // of its own. vetoer refuses the phase given.
    Outcome Run(bool batch, const char* vetoer, int vetoPhase)
    {
        using namespace vyk_connection_move_test;
        std::vector<VykRecordingObject*> made;
        auto make = [&](const char* name) {
            made.push_back(Make(name));
            return made.back();
        };
        VykRecordingObject* from = make("from");
        VykRecordingObject* to = make("to");
        VykRecordingObject* other = make("other");
        VykObject* kept = make("kept");
        VykProperty fromRoot = from->GetRootProperty();
        VykProperty toRoot = to->GetRootProperty();
        EXPECT_TRUE(toRoot.ConnectSrcObject(make("own")));
        EXPECT_TRUE(fromRoot.ConnectSrcObject(kept));
        std::vector<VykRecordingObject*> sources;
        for (const char* name : {"a", "b", "c", "d", "e", "f"})
            sources.push_back(make(name));
        EXPECT_TRUE(other->GetRootProperty().ConnectSrcObject(sources[0]));
        for (VykRecordingObject* source : sources)
            EXPECT_TRUE(fromRoot.ConnectSrcObject(source));
        EXPECT_TRUE(other->GetRootProperty().ConnectSrcObject(sources[1]));
        EXPECT_EQ(ViewSourceNames(fromRoot).size(), 7u);
        EXPECT_EQ(ViewSourceNames(toRoot).size(), 1u);
        for (VykRecordingObject* object : made) {
            if (std::string(object->GetName()) == vetoer)
                object->mVetoConnectPhase = vetoPhase;
        }

        vyk_recording_object::Log().clear();
        if (batch)
            VykMoveSourceConnections(fromRoot, toRoot, &NotKept, &kept);
        else
            MoveOneByOne(fromRoot, toRoot, kept);
        Outcome outcome{vyk_recording_object::Log(), SourceNames(fromRoot), SourceNames(toRoot),
                        ViewSourceNames(toRoot), ViewSourceNames(fromRoot), {}};
        for (VykRecordingObject* source : sources)
            outcome.destinations.push_back(DestinationNames(source->GetRootProperty()));
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroyObject(*it);
        return outcome;
    }
};

TEST_F(ConnectionMove, KeepsTheOrderOfEveryList)
{
    const Outcome moved = Run(true, "", -1);
    using Names = std::vector<std::string>;
    EXPECT_EQ(moved.fromSources, Names({"kept"}));
    EXPECT_EQ(moved.fromViewSources, Names({"kept"}));
    EXPECT_EQ(moved.toSources, Names({"own", "a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(moved.toViewSources, moved.toSources);
    EXPECT_EQ(moved.destinations[0], Names({"other", "to"}));
    EXPECT_EQ(moved.destinations[1], Names({"to", "other"}));
    for (size_t i = 2; i < moved.destinations.size(); ++i)
        EXPECT_EQ(moved.destinations[i], Names({"to"}));
}

// Every owner hears what a disconnection and a connection per connection
// told it, in the same order, and refusals leave what they left.
TEST_F(ConnectionMove, TellsWhatOneConnectionAtATimeTold)
{
    struct Case {
        const char* vetoer;
        int phase;
    };
    const Case cases[] = {
        {"", -1},     // nobody refuses
        {"c", 3},     // a source refuses to leave: it is connected to both
        {"from", 3},  // the old destination refuses every disconnection
        {"to", 0},    // the new destination refuses: the sources end unconnected
        {"d", 0},     // one source refuses its new connection
        {"e", 5},     // a refusal after the change changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vetoer) + " refuses phase " + std::to_string(c.phase));
        const Outcome oneByOne = Run(false, c.vetoer, c.phase);
        const Outcome moved = Run(true, c.vetoer, c.phase);
        EXPECT_EQ(moved.notes, oneByOne.notes);
        EXPECT_EQ(moved.fromSources, oneByOne.fromSources);
        EXPECT_EQ(moved.toSources, oneByOne.toSources);
        EXPECT_EQ(moved.fromViewSources, oneByOne.fromViewSources);
        EXPECT_EQ(moved.toViewSources, oneByOne.toViewSources);
        EXPECT_EQ(moved.destinations, oneByOne.destinations);
        EXPECT_FALSE(moved.notes.empty());
    }
}
