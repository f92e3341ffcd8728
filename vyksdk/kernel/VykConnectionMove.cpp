#include "vyksdk/kernel/VykConnectionMove.h"

#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykGraphStamp.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykProperty.h"

#include <vector>

// The point-level steps of a move. Where both ends are holders' points that
// tell no one of a change (no parent, no filter, only views made here), the
// connection is taken out at the place the caller expects it, else it is
// looked up and removed as Disconnect would.
class VykConnectionMove
{
public:
    // Removes the connection src -> from; true when there was one. hint is
    // where the caller expects from to list src first.
    static bool Remove(VykConnectionPoint* src, VykConnectionPoint* from, int hint)
    {
        if (!Quiet(src, from, hint))
            return VykConnectionPoint::Disconnect(src, from);
        const int a = src->FindDst(from);
        const VykConnectionEntry entry = from->mConnections.mSources[hint];
        if (a < 0 || (entry.mType & VykConnectionPoint::kOneSidedType))
            return VykConnectionPoint::Disconnect(src, from);
        // A view lists the entry, if at all, among its first hint + 1 ones:
        // it lists no more of from's entries before it than from does.
        VykConnectionPoint* views[kMostViews];
        int at[kMostViews];
        int listing = 0;
        for (VykConnectionPoint* view : from->Views()) {
            const VykConnectionEntries& list = view->mConnections.mSources;
            const int end = list.GetCount() < hint + 1 ? list.GetCount() : hint + 1;
            for (int i = 0; i < end; ++i) {
                if (list[i] == entry) {
                    views[listing] = view;
                    at[listing++] = i;
                    break;
                }
            }
        }
        VykGraphStamp::Advance();
        from->mConnections.mSources.RemoveAt(hint);
        src->mConnections.mDestinations.RemoveAt(a);
        for (int i = 0; i < listing; ++i)
            views[i]->mConnections.mSources.RemoveAt(at[i]);
        return true;
    }

    // Whether from can lose many sources at the end of a move (DropMoved):
    // a holder's point that tells no one, whose views are all made here.
    static bool DropsQuietly(const VykConnectionPoint* from)
    {
        return from && VykConnectionPoint::QuietEnd(from) && !from->Filter() &&
               (from->mFlags & VykConnectionPoint::kAcceptsSources);
    }

    // Where source lists from, when source is a holder's point that tells
    // no one of a change to its destinations, listing from once and to not
    // at all; -1 otherwise.
    static int QuietPlace(const VykConnectionPoint* source, const VykConnectionPoint* from,
                          const VykConnectionPoint* to)
    {
        if (!source || !source->mPlain || source->GetParent() || source->IsSubPoint() || source->Filter() ||
            !(source->mFlags & VykConnectionPoint::kAcceptsDestinations) || source->FindDst(to) >= 0)
            return -1;
        const VykConnectionEntries& list = source->mConnections.mDestinations;
        const int place = list.Find(from);
        for (int i = place + 1; place >= 0 && i < list.GetCount(); ++i) {
            if (list[i].mPoint == from)
                return -1;
        }
        return place;
    }

    // Takes the entry at place out of source's destination list; its views
    // follow.
    static void TakeDestination(VykConnectionPoint* source, int place)
    {
        VykGraphStamp::Advance();
        source->mConnections.mDestinations.RemoveAt(place);
        for (VykConnectionPoint* view : source->Views())
            source->FillSubPoint(view);
    }

    // Takes out of from's source list, together, the entries of moved (in
    // the list's order), which no longer list from; from's views follow.
    static void DropMoved(VykConnectionPoint* from, const std::vector<VykConnectionPoint*>& moved)
    {
        struct Cursor {
            const std::vector<VykConnectionPoint*>& moved;
            size_t next;
        } cursor{moved, 0};
        from->DropSources(
            [](const VykConnectionPoint* source, void* context) {
                auto& at = *static_cast<Cursor*>(context);
                if (at.next >= at.moved.size() || at.moved[at.next] != source)
                    return false;
                ++at.next;
                return true;
            },
            &cursor);
    }

private:
    static constexpr int kMostViews = 8;

    // Whether src -> from is the connection listed at hint, between two
    // points whose removal tells no one and touches only from's views made
    // here (none of them with views of their own).
    static bool Quiet(const VykConnectionPoint* src, const VykConnectionPoint* from, int hint)
    {
        if (!src || !from || src == from || !VykConnectionPoint::EndIsAlone(src, true) || src->IsSubPoint() ||
            !VykConnectionPoint::QuietEnd(from) || src->Filter() || from->Filter() ||
            !(from->mFlags & VykConnectionPoint::kAcceptsSources) ||
            !(src->mFlags & VykConnectionPoint::kAcceptsDestinations) || from->ViewCount() > kMostViews)
            return false;
        for (const VykConnectionPoint* view : from->Views()) {
            if (view->ViewCount() > 0)
                return false;
        }
        const VykConnectionEntries& sources = from->mConnections.mSources;
        if (hint < 0 || hint >= sources.GetCount() || sources[hint].mPoint != src)
            return false;
        // The first entry for src: the ones before it stay.
        for (int i = 0; i < hint; ++i) {
            if (sources[i].mPoint == src)
                return false;
        }
        return true;
    }
};

namespace vyk_connection_move_detail {

struct Link {
    VykProperty source;
    int32_t type;
};

// The object owning the property of a holder's point.
VykObject* OwnerOf(const VykConnectionPoint* point)
{
    const VykConnectionHolder* holder = point ? point->GetOwner() : nullptr;
    return holder ? holder->GetObject() : nullptr;
}

// Asks both owners of a connection in a request phase; false when one
// refuses (the source's owner is asked first, the destination's only when
// it accepts).
bool Ask(VykObject* sourceOwner, bool sourceAsked, VykObject* destinationOwner, bool destinationAsked,
         VykConnectEvent& event)
{
    if (sourceAsked && !sourceOwner->ConnectNotify(event))
        return false;
    return !destinationAsked || destinationOwner->ConnectNotify(event);
}

// Tells both owners a phase that cannot refuse, the source's owner first.
void Tell(VykObject* sourceOwner, bool sourceTold, VykObject* destinationOwner, bool destinationTold,
          VykConnectEvent& event)
{
    if (sourceTold)
        sourceOwner->ConnectNotify(event);
    if (destinationTold)
        destinationOwner->ConnectNotify(event);
}

// The phase after a connection was made, as VykProperty tells it: an owner
// keeping the base ConnectNotify is told without a virtual call.
void TellConnected(VykObject* owner, const VykConnectEvent& event)
{
    if (owner->KeepsBaseConnectNotify())
        owner->VykObject::ConnectNotify(event);
    else
        owner->ConnectNotify(event);
}

// from.DisconnectSrc(source), with the removal made at hint when it is there.
bool Disconnect(const VykProperty& source, const VykProperty& from, int hint)
{
    VykObject* sourceOwner = source.GetOwner();
    VykObject* fromOwner = from.GetOwner();
    if (!sourceOwner || !fromOwner)
        return false;
    VykProperty src(source);
    VykProperty dst(from);
    VykConnectEvent event{VykConnectPhase::DisconnectRequest, 0, &src, &dst};
    // An owner keeping the base ConnectNotify hears nothing of a disconnection.
    const bool sourceTold = !sourceOwner->KeepsBaseConnectNotify();
    const bool fromTold = !fromOwner->KeepsBaseConnectNotify();
    if (!Ask(sourceOwner, sourceTold, fromOwner, fromTold, event))
        return false;
    event.phase = VykConnectPhase::BeforeDisconnect;
    Tell(sourceOwner, sourceTold, fromOwner, fromTold, event);
    auto* sourcePoint = const_cast<VykConnectionPoint*>(source.GetHandle().GetConnectionPoint());
    auto* fromPoint = const_cast<VykConnectionPoint*>(from.GetHandle().GetConnectionPoint());
    const bool removed = sourcePoint && fromPoint && VykConnectionMove::Remove(sourcePoint, fromPoint, hint);
    event.phase = VykConnectPhase::Disconnected;
    Tell(sourceOwner, sourceTold, fromOwner, fromTold, event);
    return removed;
}

// to.ConnectSrc(source, type).
bool Connect(const VykProperty& source, const VykProperty& to, int32_t type)
{
    VykObject* sourceOwner = source.GetOwner();
    VykObject* toOwner = to.GetOwner();
    if (!sourceOwner || !toOwner)
        return false;
    VykProperty src(source);
    VykProperty dst(to);
    VykConnectEvent event{VykConnectPhase::ConnectRequest, 0, &src, &dst};
    // An owner hearing only changes accepts the request unasked.
    const bool sourceAsked = !sourceOwner->HearsOnlyConnectChanges();
    const bool toAsked = !toOwner->HearsOnlyConnectChanges();
    if (!Ask(sourceOwner, sourceAsked, toOwner, toAsked, event))
        return false;
    event.phase = VykConnectPhase::BeforeConnect;
    Tell(sourceOwner, sourceAsked, toOwner, toAsked, event);
    // Two ends that have their points already are connected without
    // looking them up again.
    const int32_t stored = VykNormaliseConnectionType(type);
    auto* sourcePoint = const_cast<VykConnectionPoint*>(source.GetHandle().GetConnectionPoint());
    auto* toPoint = const_cast<VykConnectionPoint*>(to.GetHandle().GetConnectionPoint());
    const bool connected = sourcePoint && toPoint ? toPoint->ConnectSrc(sourcePoint, stored)
                                                  : to.GetHandle().ConnectSrc(source.GetHandle(), stored);
    event.phase = VykConnectPhase::Connected;
    TellConnected(sourceOwner, event);
    TellConnected(toOwner, event);
    return connected;
}

// Moves to's entry in source's destination list to place, where from's was.
void ListAtPlace(VykConnectionPoint* source, const VykConnectionPoint* to, int place)
{
    const int now = source->FindDst(to);
    if (now >= 0 && now != place && place < source->GetDstCount())
        source->MoveDst(now, place);
}

// The move of every link when the owners of from and to are deaf and each
// source can be moved quietly (see VykMoveSourceConnections); false, with
// nothing done, otherwise. Each source's owner hears what the move one
// connection at a time told it: being asked nothing, the phases after the
// disconnection and the connection.
bool MoveQuietly(const VykProperty& from, const VykProperty& to, const std::vector<Link>& links,
                 bool (*deaf)(const VykObject* owner))
{
    auto* fromPoint = const_cast<VykConnectionPoint*>(from.GetHandle().GetConnectionPoint());
    auto* toPoint = const_cast<VykConnectionPoint*>(to.GetHandle().GetConnectionPoint());
    VykObject* fromOwner = from.GetOwner();
    VykObject* toOwner = to.GetOwner();
    if (!deaf || !toPoint || !fromOwner || !toOwner || !deaf(fromOwner) || !deaf(toOwner) ||
        !VykConnectionMove::DropsQuietly(fromPoint))
        return false;
    std::vector<VykConnectionPoint*> moved;
    moved.reserve(links.size());
    for (const Link& link : links) {
        auto* source = const_cast<VykConnectionPoint*>(link.source.GetHandle().GetConnectionPoint());
        const VykObject* owner = link.source.GetOwner();
        if ((link.type & VykConnectionPoint::kOneSidedType) || !owner || owner == fromOwner || owner == toOwner ||
            !owner->HearsOnlyConnectChanges() || VykConnectionMove::QuietPlace(source, fromPoint, toPoint) < 0)
            return false;
        moved.push_back(source);
    }
    for (const Link& link : links) {
        VykObject* owner = link.source.GetOwner();
        auto* source = const_cast<VykConnectionPoint*>(link.source.GetHandle().GetConnectionPoint());
        const int place = source->FindDst(fromPoint);
        VykProperty src(link.source);
        VykProperty dst(from);
        VykConnectEvent event{VykConnectPhase::Disconnected, 0, &src, &dst};
        VykConnectionMove::TakeDestination(source, place);
        if (!owner->KeepsBaseConnectNotify())
            owner->ConnectNotify(event);
        dst = to;
        event.phase = VykConnectPhase::Connected;
        const bool connected = toPoint->ConnectSrc(source, VykNormaliseConnectionType(link.type));
        TellConnected(owner, event);
        if (connected)
            ListAtPlace(source, toPoint, place);
    }
    VykConnectionMove::DropMoved(fromPoint, moved);
    return true;
}

} // namespace vyk_connection_move_detail

void VykMoveSourceConnections(const VykProperty& from, const VykProperty& to,
                              bool (*moves)(const VykObject* owner, void* context), void* context,
                              bool (*deaf)(const VykObject* owner))
{
    using namespace vyk_connection_move_detail;
    const VykConnectionPoint* fromPoint = from.GetHandle().GetConnectionPoint();
    if (!fromPoint || !to.IsValid())
        return;
    std::vector<Link> links;
    const int count = fromPoint->GetSrcCount();
    links.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        VykProperty source = from.GetSrc(i);
        if (source.IsValid() && moves(source.GetOwner(), context))
            links.push_back({source, fromPoint->GetSrcType(i)});
    }
    if (MoveQuietly(from, to, links, deaf))
        return;
    // The connections that stay keep their places at the head of from's
    // list: each one moved was listed right behind them.
    int staying = 0;
    for (const Link& link : links) {
        auto* source = const_cast<VykConnectionPoint*>(link.source.GetHandle().GetConnectionPoint());
        const int place = source ? source->FindDst(fromPoint) : -1;
        while (staying < fromPoint->GetSrcCount() && fromPoint->GetSrc(staying) != source &&
               !moves(OwnerOf(fromPoint->GetSrc(staying)), context))
            ++staying;
        Disconnect(link.source, from, staying);
        if (Connect(link.source, to, link.type) && place >= 0)
            ListAtPlace(source, to.GetHandle().GetConnectionPoint(), place);
    }
}
