/*
 * Works with a collection whose members are either selection nodes, which hold picked indices, or
 * objects taken whole. The three index getters share one path: find the selection node for the
 * given object, then copy the array of the wanted kind. GetSelectionNodesAndDirectObjects instead
 * goes through the members and sorts them into those two groups.
 */
#include "vyksdk/scene/document/VykSelectionSet.h"

#include "vyksdk/scene/document/VykSelectionNode.h"

#include <cstring>

VYK_OBJECT_IMPLEMENT(VykSelectionSet)

namespace vyk_selection_set_detail {

// Whether the object's class is exactly the selection node's.
bool IsSelectionNode(const VykObject* object)
{
    // Compares class names, so a derived class with a name of its own does not count. The object
    // must not be null; both callers check that first.
    const char* name = object->GetClassId().GetName();
    return name && std::strcmp(name, "VykSelectionNode") == 0;
}

// Takes either a selection node, which is returned as it is, or a picked object, for which the
// first selection node among its destinations is returned, or null if it has none.
const VykSelectionNode* FindNode(const VykObject* object)
{
    if (!object)
        return nullptr;
    if (IsSelectionNode(object))
        return static_cast<const VykSelectionNode*>(object);
    const VykCriteria nodes = VykCriteria::ObjectType(VykSelectionNode::ClassId);
    return static_cast<const VykSelectionNode*>(object->GetRootProperty().GetDstObjectByCriteria(nodes, 0));
}

// When no node is found the caller's array is left as it was, not emptied. When one is found, its
// indices replace the old contents.
void CopySelection(const VykObject* object, VykSelectionNode::IndexArrayKind kind, VykArray<int32_t>& indices)
{
    const VykSelectionNode* node = FindNode(object);
    if (!node)
        return;
    indices = node->GetIndexArray(kind);
}

} // namespace vyk_selection_set_detail

VykSelectionSet::VykSelectionSet(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykSelectionSet::~VykSelectionSet() = default;

void VykSelectionSet::DefineProperties(bool forceSet)
{
    VykCollection::DefineProperties(forceSet);
    SelectionSetAnnotation = VykProperty::DefineOnObject(
        this, VykGetStandardDataType(VykStandardDataType::KString), "SelectionSetAnnotation", "", forceSet);
}

void VykSelectionSet::GetPolygonSelection(const VykObject* object, VykArray<int32_t>& indices) const
{
    vyk_selection_set_detail::CopySelection(object, VykSelectionNode::ePolygon, indices);
}

void VykSelectionSet::GetEdgeSelection(const VykObject* object, VykArray<int32_t>& indices) const
{
    vyk_selection_set_detail::CopySelection(object, VykSelectionNode::eEdge, indices);
}

void VykSelectionSet::GetVertexSelection(const VykObject* object, VykArray<int32_t>& indices) const
{
    vyk_selection_set_detail::CopySelection(object, VykSelectionNode::eVertex, indices);
}

// Appends to both arrays without clearing them. Members that are a selection node, a mesh, null
// and another selection node add two entries to nodes and one to objects.
void VykSelectionSet::GetSelectionNodesAndDirectObjects(VykArray<VykSelectionNode*>& nodes,
                                                        VykArray<VykObject*>& objects) const
{
    const int count = GetMemberCount();
    for (int index = 0; index < count; ++index) {
        VykObject* member = GetMember(index);
        if (!member)
            continue;
        if (vyk_selection_set_detail::IsSelectionNode(member))
            nodes.Add(static_cast<VykSelectionNode*>(member));
        else
            objects.Add(member);
    }
}
