/*
 * Walks the node tree below a start node and appends the nodes that a mode and a skip list let
 * through to lists which grow until Clear. Collect handles the upper levels itself and hands
 * deeper ones to CollectBranch. Each node added goes straight on to CollectTransformCurveNodes,
 * which looks for its animation in the layers cached by FirstLayersOf. The cache is tied to one
 * scene pointer, so stacks or layers changed between collections are noticed only after Clear or a
 * switch of scene.
 */
#include "vyksdk/conversion/VykNodeCollector.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>

namespace vyk_node_collector_detail {

// The one inherit type for which InheritsParentScaling answers false on a node in a scene.
constexpr int32_t kInheritRrs = 2;

bool IsSkipped(const VykNode* node, const VykArray<int32_t>* skipTypes)
{
    if (!skipTypes || skipTypes->GetCount() == 0)
        return false;
    // A node without an attribute has no type to match, so it is never skipped.
    const VykNodeAttribute* attribute = node->GetNodeAttribute();
    return attribute && skipTypes->Find(VykNode::GetAttributeTypeOf(attribute)) >= 0;
}

int32_t InheritTypeOf(const VykNode* node)
{
    // Starting from 0 means a value left unwritten counts as inheriting.
    int32_t type = 0;
    node->GetInheritType(type);
    return type;
}

} // namespace vyk_node_collector_detail

void VykNodeCollector::CollectFromScene(VykScene* scene, int32_t mode, const VykArray<int32_t>* skipTypes)
{
    if (scene)
        Collect(scene->GetRootNode(), mode, skipTypes);
}

void VykNodeCollector::Collect(VykNode* startNode, int32_t mode, const VykArray<int32_t>* skipTypes)
{
    // Set before the null test, so a null start also replaces the old one; CollectBranch compares
    // parents with it in mode 2.
    start = startNode;
    if (!startNode)
        return;
    for (int c = 0; c < startNode->GetChildCount(); ++c) {
        VykNode* child = startNode->GetChild(c);
        if (mode == eNonInheritingScale) {
            for (int g = 0; g < child->GetChildCount(); ++g)
                CollectBranch(child->GetChild(g), mode, skipTypes);
            continue;
        }
        if (vyk_node_collector_detail::IsSkipped(child, skipTypes))
            continue;
        nodes.Add(child);
        CollectTransformCurveNodes(child);
        if (mode == eAllBelow) {
            for (int g = 0; g < child->GetChildCount(); ++g)
                CollectBranch(child->GetChild(g), mode, skipTypes);
        }
    }
}

void VykNodeCollector::CollectBranch(VykNode* node, int32_t mode, const VykArray<int32_t>* skipTypes)
{
    namespace detail = vyk_node_collector_detail;
    if (!node)
        return;
    // Explicit stack, each node before its children: chains may be deep.
    VykArray<VykNode*> pending;
    pending.Add(node);
    while (pending.GetCount() > 0) {
        VykNode* current = pending[pending.GetCount() - 1];
        pending.RemoveLast();
        if (detail::IsSkipped(current, skipTypes))
            continue;
        bool collect = true;
        // A node that fails this test is left out, but its children are still visited: an
        // inheriting node with a child of inherit type 2 yields just the child.
        if (mode == eNonInheritingScale)
            collect = !InheritsParentScaling(current) && current->GetParent() != start;
        if (collect) {
            nodes.Add(current);
            CollectTransformCurveNodes(current);
            if (mode != eAllBelow && mode != eNonInheritingScale)
                continue;
        }
        // Pushed last to first because the stack pops from its end: children A, B, C come off as
        // A, B, C, with everything below A handled before B.
        for (int c = current->GetChildCount(); c-- > 0;)
            pending.Add(current->GetChild(c));
    }
}

const VykArray<VykAnimLayer*>& VykNodeCollector::FirstLayersOf(VykScene* scene)
{
    // The returned list is the member itself, refilled when another scene is asked for, so callers
    // should not hold on to it across scenes.
    if (scene == mStackScene)
        return mFirstLayers;
    mStackScene = scene;
    mFirstLayers.Clear();
    // Each stack name looked up among the scene's sources, as the names list
    // them: a repeated name finds its first stack again.
    const int count = scene->GetMemberCount<VykAnimStack>();
    for (int s = 0; s < count; ++s) {
        VykAnimStack* stack = scene->FindAnimStack(scene->GetMember<VykAnimStack>(s)->GetName());
        // A stack without a first layer adds nothing. Two stacks of the same name add the same
        // layer twice, and its curve nodes are then listed twice.
        if (VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr)
            mFirstLayers.Add(layer);
    }
    return mFirstLayers;
}

namespace vyk_node_collector_detail {

// The property's curve node in the layer: its first curve node source that
// is a member of the layer. Membership is asked of the curve node, whose
// destinations are few, rather than of the layer, which holds every curve
// node of the scene's animation.
VykAnimCurveNode* CurveNodeInLayer(const VykProperty& property, const VykAnimLayer* layer)
{
    const VykCriteria curveNodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    const int count = property.GetSrcObjectCountByCriteria(curveNodes);
    for (int i = 0; i < count; ++i) {
        auto* curveNode = static_cast<VykAnimCurveNode*>(property.GetSrcObjectByCriteria(curveNodes, i));
        if (curveNode && curveNode->GetRootProperty().IsConnectedDstObject(layer))
            return curveNode;
    }
    return nullptr;
}

} // namespace vyk_node_collector_detail

void VykNodeCollector::CollectTransformCurveNodes(VykNode* node)
{
    using vyk_node_collector_detail::CurveNodeInLayer;
    VykScene* scene = node && gatherCurveNodes ? node->GetScene() : nullptr;
    if (!scene)
        return;
    const VykNodeProperties& properties = node->GetNodeProperties();
    // The curve node lists do not run parallel to the node list: a node translated in two stacks
    // adds two translation entries, and one without animation adds none.
    for (const VykAnimLayer* layer : FirstLayersOf(scene)) {
        if (VykAnimCurveNode* curveNode = CurveNodeInLayer(properties[VykNodeProperty::LclTranslation], layer))
            translationCurveNodes.Add(curveNode);
        if (VykAnimCurveNode* curveNode = CurveNodeInLayer(properties[VykNodeProperty::LclRotation], layer))
            rotationCurveNodes.Add(curveNode);
        if (VykAnimCurveNode* curveNode = CurveNodeInLayer(properties[VykNodeProperty::LclScaling], layer))
            scalingCurveNodes.Add(curveNode);
    }
}

bool VykNodeCollector::InheritsParentScaling(const VykNode* node)
{
    // A node outside any scene counts as not inheriting, so mode 2 can collect it.
    return node && node->GetScene() && vyk_node_collector_detail::InheritTypeOf(node) != vyk_node_collector_detail::kInheritRrs;
}

void VykNodeCollector::Clear()
{
    translationCurveNodes.Clear();
    rotationCurveNodes.Clear();
    scalingCurveNodes.Clear();
    nodes.Clear();
    start = nullptr;
    // Forgetting the scene makes the next collection look its layers up again, even for the same
    // pointer.
    mStackScene = nullptr;
    mFirstLayers.Clear();
}

bool IsVykRootNode(const VykNode* node)
{
    const char* name = node ? node->GetName() : nullptr;
    // Matches anywhere in the name and minds case: "MyVyk_Root1" passes, "vyk_root" does not.
    return name && std::strstr(name, "Vyk_Root") != nullptr;
}
