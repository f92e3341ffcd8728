// Whole-scene passes over the members by class: skeleton inherit types of
// old files, the "Show" flag of instanced attributes, NURBS curve removal,
// per-corner mesh normals made per control point.
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"

#include <unordered_set>
#include <vector>

namespace vyk_scene_passes_detail {

constexpr int32_t kInheritRrs = 2;
constexpr int32_t kInheritRSrs = 1;
constexpr int kNurbsCurveAttribute = 13;
constexpr int kMeshAttribute = 4;

} // namespace vyk_scene_passes_detail

// Walks the hierarchy with an explicit stack rather than by recursion, so a deep hierarchy does
// not use up the call stack. The given node itself is not changed, because only its descendants
// are pushed.
void VykScene::FixSkeletonInheritTypes(VykNode* node)
{
    using namespace vyk_scene_passes_detail;
    if (!node)
        return;
    // Depth first, each child before its own children.
    // Each node once: a hierarchy kept with a loop (a relaxed read) ends.
    std::vector<VykNode*> stack;
    // The start node is entered beforehand, so a loop that leads back to it neither changes it nor
    // pushes its children again.
    std::unordered_set<VykNode*> visited{node};
    // Pushed last to first, so that the stack gives them back in child order: children 0, 1, 2 go
    // on as 2, 1, 0, and 0 comes off first.
    for (int i = node->GetChildCount(); i-- > 0;)
        stack.push_back(node->GetChild(i));
    while (!stack.empty()) {
        VykNode* child = stack.back();
        stack.pop_back();
        if (!child || !visited.insert(child).second)
            continue;
        int32_t inherit = 0;
        child->GetInheritType(inherit);
        VykNode* parent = child->GetParent();
        const VykNodeAttribute* attribute = child->GetNodeAttribute();
        // Only the top of a skeleton chain qualifies: a joint whose parent holds a skeleton too
        // keeps its type, as does one with no parent. The test reads the parent's attribute and
        // not its inherit type, so a change made higher up does not affect the joints below.
        if (child->legacyModelVersion && attribute && attribute->IsRuntime(VykSkeleton::ClassId)
            && inherit == kInheritRrs && parent && !parent->GetSkeleton())
            child->SetInheritType(kInheritRSrs);
        for (int i = child->GetChildCount(); i-- > 0;)
            stack.push_back(child->GetChild(i));
    }
}

// Makes all nodes that share an attribute agree on the flag: they end up shown only if every one
// of them was. Three instances that are shown, hidden and shown all end up hidden.
void VykScene::SyncInstanceShow()
{
    for (int a = 0; a < GetMemberCountOfClass(VykNodeAttribute::ClassId); ++a) {
        const auto* attribute = static_cast<const VykNodeAttribute*>(GetMemberOfClass(VykNodeAttribute::ClassId, a));
        const int count = attribute ? attribute->GetNodeCount() : 0;
        if (count < 2)
            continue;
        // The flags are combined before any is written, since the second loop overwrites what the
        // first one reads. The first hidden node settles the result and ends the reading.
        bool allShown = true;
        for (int n = 0; n < count && allShown; ++n)
            allShown = attribute->GetNode(n)->GetNodeProperties()[VykNodeProperty::Show].GetBool();
        for (int n = 0; n < count; ++n)
            attribute->GetNode(n)->GetNodeProperties()[VykNodeProperty::Show].Set(allShown, true);
    }
}

// Goes through the nodes rather than the attributes, so a curve shared by several nodes is taken
// off each of them in turn.
void VykScene::RemoveNurbsCurveAttributes()
{
    using namespace vyk_scene_passes_detail;
    for (int n = 0; n < GetMemberCountOfClass(VykNode::ClassId); ++n) {
        auto* node = static_cast<VykNode*>(GetMemberOfClass(VykNode::ClassId, n));
        if (node && VykNode::GetAttributeTypeOf(node->GetNodeAttribute()) == kNurbsCurveAttribute)
            node->SetNodeAttribute(nullptr);
    }
}

// Only layer 0 decides: a mesh with no such layer, no normals on it, or normals mapped in another
// way is left as it is.
void VykScene::ConvertNormalsToByControlPoint()
{
    using namespace vyk_scene_passes_detail;
    for (int n = 0; n < GetMemberCountOfClass(VykNode::ClassId); ++n) {
        auto* node = static_cast<VykNode*>(GetMemberOfClass(VykNode::ClassId, n));
        if (!node || VykNode::GetAttributeTypeOf(node->GetNodeAttribute()) != kMeshAttribute)
            continue;
        VykMesh* mesh = node->GetMesh();
        const VykLayer* layer = mesh ? mesh->GetLayer(0) : nullptr;
        const VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
        if (normals && normals->GetMappingMode() == eVykByPolygonVertex)
            mesh->GenerateNormals(true, true, false);
    }
}
