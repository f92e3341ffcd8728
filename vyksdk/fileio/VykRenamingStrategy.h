// Renaming strategies: readers and writers pass a scene's object names
// through one so that the names suit the format (unique, or free of
// characters the format forbids) and come back as they were afterwards.
// VykClashRenamer, the general one, makes exact duplicates unique with
// "_ncl1_" and a counter, across all name-bearing kinds together.
#pragma once

#include "vyksdk/fileio/VykClashTable.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/objectmodel/VykClassId.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykScene.h"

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
template <typename Visit>
void VykForEachNode(VykNode* start, Visit visit);

// The scene's members of each named kind (its class or a derived one), in
// member order, gathered in one sweep over the members.
void VykGetMembersByKind(VykScene* scene, VykArray<VykObject*> (&members)[kVykNamedKindCount]);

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
    // Strips the clash suffix, then restores the letter case.
    bool DecodeName(VykNameRecord& record) override;
    // A name met before gets "_ncl1_" and that name's new clash count; the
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

// Asks the processor for the memory a node walk reads first of an object:
// its root property and name record.
inline void VykPrefetchObjectHead(const VykObject* object)
{
    const char* record = reinterpret_cast<const char*>(&object->GetNameRecord());
    __builtin_prefetch(record - sizeof(VykProperty));
    __builtin_prefetch(record + sizeof(VykNameRecord) - 1);
}

// Asks for the object's property page, once its head is in the cache.
inline void VykPrefetchRootPage(const VykObject* object)
{
    __builtin_prefetch(object->GetRootProperty().GetHandle().GetPage());
}

// The walks below take nodes from the end of a stack; those a few places
// further down come next in a wide hierarchy, and their memory is asked for
// early, in two steps, so that a large scene's cache misses overlap.
template <typename Node>
void VykPrefetchPendingNodes(const VykArray<Node*>& pending)
{
    constexpr int kHeadAhead = 8;
    constexpr int kPageAhead = 4;
    const int top = pending.GetCount() - 1;
    if (top >= kHeadAhead)
        VykPrefetchObjectHead(pending[top - kHeadAhead]);
    if (top >= kPageAhead)
        VykPrefetchRootPage(pending[top - kPageAhead]);
}

template <typename Visit>
void VykForEachNode(VykNode* start, Visit visit)
{
    if (!start)
        return;
    // The children VykNode::GetChild gives, through a query made once.
    const VykCriteria children =
        VykCriteria::ObjectType(VykNode::ClassId) && VykCriteria::ObjectType(VykObject::ClassId);
    VykArray<VykNode*> pending;
    pending.Add(start);
    while (pending.GetCount() > 0) {
        VykPrefetchPendingNodes(pending);
        VykNode* node = pending[pending.GetCount() - 1];
        pending.RemoveLast();
        if (!visit(node))
            continue;
        const VykProperty root = node->GetRootProperty();
        for (int i = root.GetSrcCount(children) - 1; i >= 0; --i) {
            if (VykNode* child = static_cast<VykNode*>(root.GetSrc(children, i).GetOwner()))
                pending.Add(child);
        }
    }
}
