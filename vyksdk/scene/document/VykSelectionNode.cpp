/*
 * Ties lists of picked indices to an object through connections instead of a stored pointer: the
 * first source is the object, and the selection set is looked up among the destinations. SetObject
 * replaces the source, and ConnectNotify reacts when the object's side drops the link.
 */
#include "vyksdk/scene/document/VykSelectionNode.h"

#include "vyksdk/scene/document/VykSelectionSet.h"

VYK_OBJECT_IMPLEMENT(VykSelectionNode)

VykSelectionNode::VykSelectionNode(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykSelectionNode::~VykSelectionNode() = default;

void VykSelectionNode::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    mIsTheNodeInSet = false;
    // The table points at this node's own arrays, so it must not outlive the node. Its order
    // follows IndexArrayKind: entry 1 is the edge array.
    mIndexArrays.Resize(3);
    mIndexArrays[eVertex] = &mVertexIndexArray;
    mIndexArrays[eEdge] = &mEdgeIndexArray;
    mIndexArrays[ePolygon] = &mPolygonIndexArray;
}

bool VykSelectionNode::ConnectNotify(const VykConnectEvent& event)
{
    // The object's side removed its link to this node: the node then picks
    // from nothing and leaves its set.
    if (event.phase == VykConnectPhase::Disconnected && event.direction == 1 && event.src &&
        event.src->GetHandle().GetId() == 0 && event.src->GetOwner() && event.dst &&
        *event.dst == GetRootProperty()) {
        VykObject* set = GetRootProperty().GetDstObjectByCriteria(VykCriteria::ObjectType(VykSelectionSet::ClassId));
        if (set)
            GetRootProperty().DisconnectDstObject(set);
    }
    return VykObject::ConnectNotify(event);
}

// A null object is refused before anything is disconnected, so the present source stays. Otherwise
// the old sources go first, and if the new connection is then refused the node has none.
bool VykSelectionNode::SetObject(VykObject* object)
{
    if (!object)
        return false;
    VykProperty root = GetRootProperty();
    if (root.GetSrcObjectCount() > 0)
        root.DisconnectAllSrcObject();
    return root.ConnectSrcObject(object);
}

VykObject* VykSelectionNode::GetObject() const
{
    return GetRootProperty().GetSrcObject(0);
}

bool VykSelectionNode::IsValid() const
{
    return GetRootProperty().GetSrcObjectCount() > 0;
}

VykArray<int32_t>& VykSelectionNode::GetIndexArray(IndexArrayKind kind)
{
    switch (kind) {
    case eVertex:
        return mVertexIndexArray;
    case eEdge:
        return mEdgeIndexArray;
    // Any value other than eVertex and eEdge gets the polygon array, so there is always a
    // reference to return.
    default:
        return mPolygonIndexArray;
    }
}

const VykArray<int32_t>& VykSelectionNode::GetIndexArray(IndexArrayKind kind) const
{
    return const_cast<VykSelectionNode*>(this)->GetIndexArray(kind);
}
