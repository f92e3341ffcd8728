// Renaming strategies: readers and writers pass a scene's object names
// through one so that the names suit the format (unique, or free of
// characters the format forbids) and come back as they were afterwards.
// VykClashRenamer, the general one, makes exact duplicates unique with
// "_ncl1_" and a counter, across all name-bearing kinds together, and marks
// literal the names that would not otherwise come back as they were.
#pragma once

#include "vyksdk/io/VykClashTable.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <cstdint>

class VykNameRecord;
class VykObject;

// The name-bearing kinds in visiting order: VykAudio, then VykNode,
// VykNodeAttribute, VykPose, VykGlobalSettings, VykSurfaceMaterial,
// VykTexture, VykVideo, VykDeformer, VykSubDeformer and VykConstraint.
inline constexpr int kVykNamedKindCount = 11;
void VykGetNamedKinds(VykClassId (&kinds)[kVykNamedKindCount]);

// Calls visit(object) for every member of the scene of the kind (its class or
// a derived one), in member order.
template <typename Visit>
void VykForEachMemberOfKind(VykScene* scene, const VykClassId& kind, Visit visit);

// Visits the node and its descendants depth first, a node before its
// children, without recursion; visit(node) returns whether to go below it.
// visit may rename nodes but not connect or disconnect them.
template <typename Visit>
void VykForEachNode(VykNode* start, Visit visit);
// The same walk, visit(node, point) also given the connection point of the
// node's root property (null when it has none).
template <typename Visit>
void VykForEachNodeWithPoint(VykNode* start, Visit visit);

// The scene's members of each named kind (its class or a derived one), in
// member order, gathered in one sweep over the members.
void VykGetMembersByKind(VykScene* scene, VykArray<VykObject*> (&members)[kVykNamedKindCount]);
// That sweep: met(object, kinds) for each member in order, kinds[k] telling
// whether it is of named kind k.
template <typename Met>
void VykSweepMembersByKind(VykScene* scene, Met met);

// Gives the object the record's current name and namespace.
void VykApplyNameRecord(VykObject* object, const VykNameRecord& record);

class VykRenamingStrategy
{
public:
    virtual ~VykRenamingStrategy();
    virtual bool DecodeScene(VykScene* scene) = 0;
    virtual bool EncodeScene(VykScene* scene) = 0;
    virtual bool DecodeName(VykNameRecord& record) = 0;
    virtual bool EncodeName(VykNameRecord& record, bool flag) = 0;
    // Forgets every name handed out.
    virtual void Clear();

    char GetSeparator() const { return mSeparator; }

protected:
    explicit VykRenamingStrategy(char separator = ':') : mSeparator(separator) {}

    char mSeparator;
    VykClashTable mTable;
};

class VykClashRenamer : public VykRenamingStrategy
{
public:
    VykClashRenamer() = default;

    // Over the ten kinds after VykAudio; true when any name changed. The
    // table is kept between kinds and calls.
    bool DecodeScene(VykScene* scene) override;
    bool EncodeScene(VykScene* scene) override;
    // A name marked literal loses the mark (and a duplicate's suffix after
    // it); any other name loses its clash suffix, then gets its letter case
    // restored.
    bool DecodeName(VykNameRecord& record) override;
    // A name that decoding would change gets the literal mark; a name met
    // before then gets "_ncl1_" and that name's new clash count; the
    // namespace becomes the text before the last separator.
    bool EncodeName(VykNameRecord& record, bool flag) override;
};

template <typename Visit>
void VykForEachMemberOfKind(VykScene* scene, const VykClassId& kind, Visit visit)
{
    if (!scene || !kind.IsValid())
        return;
    const VykCriteria criteria = VykCriteria::ObjectType(kind);
    const int count = scene->GetMemberCount(criteria);
    for (int i = 0; i < count; ++i) {
        if (VykObject* object = scene->GetMember(criteria, i))
            visit(object);
    }
}

// The connection point the property holds itself, which its connection
// queries read; null when it holds none.
inline VykConnectionPoint* VykLocalPointOf(const VykProperty& property)
{
    const VykPropertyHandle& handle = property.GetHandle();
    if (!handle.IsValid())
        return nullptr;
    const VykPageEntry* entry = handle.GetPage()->FindLocal(handle.GetId());
    return entry && entry->holder ? entry->holder->GetPoint() : nullptr;
}

// The object whose property holds the point (what GetOwner of the property
// that GetSrc gives for it returns); null when none. Read from the holder,
// which keeps its page's owner: no page is read.
inline VykObject* VykOwnerOfPoint(const VykConnectionPoint* point)
{
    const VykConnectionHolder* holder = point ? point->GetOwner() : nullptr;
    return holder ? holder->GetObject() : nullptr;
}

// Asks the processor for the memory a walk reads first of an object: its
// run-time class, root property and name record, which lead the object.
inline void VykPrefetchObjectHead(const VykObject* object)
{
    const char* record = reinterpret_cast<const char*>(&object->GetNameRecord());
    __builtin_prefetch(record - sizeof(VykProperty) - sizeof(VykClassId));
    __builtin_prefetch(record + sizeof(VykNameRecord) - 1);
}

// What a walk reads of a holder's point and of its holder: the holder's
// fields just before the point and the point's first ones. They span up to
// three lines: the first, the middle and the last byte are asked for.
inline void VykPrefetchHolder(const VykConnectionPoint* point)
{
    const char* at = reinterpret_cast<const char*>(point);
    const char* first = at - VykConnectionHolder::kPointOffset;
    const char* last = at + VykConnectionPoint::kWalkedBytes - 1;
    __builtin_prefetch(first);
    __builtin_prefetch(first + (last - first) / 2);
    __builtin_prefetch(last);
}

// Calls use(point, owner) for each source of point that criteria accepts,
// in the order GetSrcCount and GetSrc with the criteria give them (last
// first when backward), with the object whose property it is (may be null).
// Long lists are read from the criteria's view (made here when missing, as
// those queries make it), the memory of each source asked for in stages a
// few and several places ahead: holder, then object head. Without owners,
// a view's sources are given with a null owner and none of their memory is
// read or asked for: the caller reads it later.
template <bool kOwners = true, typename Use>
void VykForEachMatchingSource(VykConnectionPoint* point, const VykCriteria& criteria, bool backward, Use use)
{
    // A point without sources has none that a view could list (most nodes
    // of a walk are leaves).
    if (!point || point->GetSrcCount() == 0)
        return;
    point->GetMatchingCount(true, criteria);
    const VykConnectionPoint* view = point->FindSubPoint(criteria);
    if (!view) {
        // A short list without a view: its entries that the filter accepts.
        const VykConnectionFilter* filter = criteria.GetQuery();
        const VykConnectionEntries& list = point->GetConnections().mSources;
        const int count = list.GetCount();
        for (int i = 0; i < count; ++i) {
            const VykConnectionEntry& entry = list[backward ? count - 1 - i : i];
            if (filter->Accepts(entry.mPoint, entry.mType))
                use(entry.mPoint, VykOwnerOfPoint(entry.mPoint));
        }
        return;
    }
    const VykConnectionEntries& list = view->GetConnections().mSources;
    const VykConnectionEntry* entries = list.GetArray();
    const int count = list.GetCount();
    auto pointAt = [&](int i) { return entries[backward ? count - 1 - i : i].mPoint; };
    if constexpr (!kOwners) {
        for (int i = 0; i < count; ++i)
            use(pointAt(i), static_cast<VykObject*>(nullptr));
        return;
    }
    // A long list (a large scene's members) is mostly out of the cache and
    // its stages are asked for further ahead; a short one (a node's
    // children) starts its first stages sooner.
    const int stage = count >= 512 ? 8 : 4;
    for (int i = 0; i < count; ++i) {
        if (i + 2 * stage < count)
            VykPrefetchHolder(pointAt(i + 2 * stage));
        if (i + stage < count) {
            if (const VykObject* owner = VykOwnerOfPoint(pointAt(i + stage)))
                VykPrefetchObjectHead(owner);
        }
        VykConnectionPoint* source = pointAt(i);
        use(source, VykOwnerOfPoint(source));
    }
}

// A node the walk below will visit, with its root property's point; a child
// listed under its parent is kept as the point of the connection (listed)
// until the walk comes near it, when its node is read from the holder once.
struct VykPendingNode
{
    VykNode* node;
    VykConnectionPoint* point;
    bool listed;
    VykNode* Node() const
    {
        return node || !listed ? node : static_cast<VykNode*>(VykOwnerOfPoint(point));
    }
};

// The walk below takes nodes from the end of a stack; those a few places
// further down come next in a wide hierarchy, and their memory is asked for
// early, in three steps each a few nodes apart (holder, object head, name
// text), so that a large scene's cache misses overlap with the work on the
// nodes in between rather than stall the listing of a parent's children.
inline void VykPrefetchPendingNodes(VykArray<VykPendingNode>& pending)
{
    constexpr int kHolderAhead = 12;
    constexpr int kHeadAhead = 8;
    constexpr int kNameAhead = 4;
    const int top = pending.GetCount() - 1;
    if (top >= kHolderAhead && !pending[top - kHolderAhead].node)
        VykPrefetchHolder(pending[top - kHolderAhead].point);
    if (top >= kHeadAhead) {
        VykPendingNode& ahead = pending[top - kHeadAhead];
        if (!ahead.node)
            ahead.node = ahead.Node();
        if (ahead.node)
            VykPrefetchObjectHead(ahead.node);
        if (!ahead.listed)
            __builtin_prefetch(ahead.point);
    }
    if (top >= kNameAhead) {
        if (const VykNode* node = pending[top - kNameAhead].Node())
            __builtin_prefetch(node->GetNameRecord().GetCurrentName());
    }
}

template <typename Visit>
void VykForEachNodeWithPoint(VykNode* start, Visit visit)
{
    if (!start)
        return;
    // The children VykNode::GetChild gives, through a query made once.
    const VykCriteria children =
        VykCriteria::ObjectType(VykNode::ClassId) && VykCriteria::ObjectType(VykObject::ClassId);
    VykArray<VykPendingNode> pending;
    pending.Add(VykPendingNode{start, VykLocalPointOf(start->GetRootProperty()), false});
    while (pending.GetCount() > 0) {
        VykPrefetchPendingNodes(pending);
        VykPendingNode next = pending[pending.GetCount() - 1];
        pending.RemoveLast();
        if (next.listed) {
            // A child connected through its root property: the entry holds
            // the point of that property, and the child's page need not be
            // searched. The one page an object owns is its root page, whose
            // root has id 0: a holder giving the child for id 0 is its root's.
            next.node = next.Node();
            if (!next.node)
                continue;
            if (next.point->GetOwner()->GetId() != 0)
                next.point = VykLocalPointOf(next.node->GetRootProperty());
        }
        if (!visit(next.node, next.point))
            continue;
        // Each child is read when the walk comes to it.
        VykForEachMatchingSource<false>(next.point, children, true, [&](VykConnectionPoint* point, VykObject*) {
            if (point)
                pending.Add(VykPendingNode{nullptr, point, true});
        });
    }
}

template <typename Visit>
void VykForEachNode(VykNode* start, Visit visit)
{
    VykForEachNodeWithPoint(start, [&](VykNode* node, VykConnectionPoint*) { return visit(node); });
}

template <typename Met>
void VykSweepMembersByKind(VykScene* scene, Met met)
{
    if (!scene)
        return;
    VykClassId kinds[kVykNamedKindCount];
    VykGetNamedKinds(kinds);
    // The kinds depend on the run-time class alone, and members mostly share
    // one: those of the last class met are reused.
    VykClassId lastClass;
    bool lastKinds[kVykNamedKindCount] = {};
    // The members GetMember gives, through one query made for the sweep,
    // each member's memory asked for a few places ahead: in a large scene it
    // is seldom in the cache.
    const VykCriteria objects = VykCriteria::ObjectType(VykObject::ClassId);
    VykForEachMatchingSource(
        VykLocalPointOf(scene->GetRootProperty()), objects, false,
        [&](VykConnectionPoint*, VykObject* object) {
            if (!object)
                return;
            const VykClassId runtimeClass = object->GetRuntimeClassId();
            if (!lastClass.IsValid() || !(runtimeClass == lastClass)) {
                lastClass = runtimeClass;
                for (int kind = 0; kind < kVykNamedKindCount; ++kind)
                    lastKinds[kind] = kinds[kind].IsValid() && runtimeClass.Is(kinds[kind]);
            }
            met(object, lastKinds);
        });
}
