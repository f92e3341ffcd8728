// Gathers the nodes an axis or unit conversion works on, with the curve nodes
// of their local translation, rotation and scaling; and the test that
// recognises a "Vyk_Root" wrapper node.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstdint>

class VykAnimCurveNode;
class VykAnimLayer;
class VykNode;
class VykScene;

class VykNodeCollector
{
public:
    // Modes: the children of the start node; every node below it (each
    // parent before its children); the nodes from its grandchildren down
    // whose parent scaling is not inherited.
    enum Mode : int32_t { eChildren = 0, eAllBelow = 1, eNonInheritingScale = 2 };

    VykNodeCollector() = default;
    VykNodeCollector(const VykNodeCollector&) = delete;
    VykNodeCollector& operator=(const VykNodeCollector&) = delete;
    virtual ~VykNodeCollector() { Clear(); }

    // Collect from the scene's root node; nothing without a scene.
    void CollectFromScene(VykScene* scene, int32_t mode, const VykArray<int32_t>* skipTypes);
    // Appends to the lists (callers clear between collections). A node whose
    // default attribute has a type of skipTypes is not collected, and in
    // modes 1 and 2 nothing below it is visited.
    void Collect(VykNode* start, int32_t mode, const VykArray<int32_t>* skipTypes);
    void CollectBranch(VykNode* node, int32_t mode, const VykArray<int32_t>* skipTypes);
    // Appends the curve nodes of the node's "Lcl Translation", "Lcl Rotation"
    // and "Lcl Scaling" in the first layer of each stack of its scene.
    void CollectTransformCurveNodes(VykNode* node);
    // True when the node belongs to a scene and its "InheritType" is not 2.
    static bool InheritsParentScaling(const VykNode* node);
    // Calls visit(node) for every node below start that Collect's mode 1
    // collects without skip list, in the same order (each parent before its
    // children), in one walk: nothing is gathered first.
    template <typename Visit>
    static void ForEachBelow(VykNode* start, Visit visit);
    void Clear();

    VykArray<VykAnimCurveNode*> translationCurveNodes;
    VykArray<VykAnimCurveNode*> rotationCurveNodes;
    VykArray<VykAnimCurveNode*> scalingCurveNodes;
    VykArray<VykNode*> nodes;
    VykNode* start = nullptr;
    // Cleared by callers that only need the nodes: no curve node is looked up.
    bool gatherCurveNodes = true;

private:
    // The first layer of each of the scene's stacks, looked up once per
    // scene rather than per node.
    const VykArray<VykAnimLayer*>& FirstLayersOf(VykScene* scene);

    VykScene* mStackScene = nullptr;
    VykArray<VykAnimLayer*> mFirstLayers;
};

template <typename Visit>
void VykNodeCollector::ForEachBelow(VykNode* start, Visit visit)
{
    if (!start)
        return;
    // The children VykNode::GetChild gives, through one query made once.
    const VykCriteria children =
        VykCriteria::ObjectType(VykNode::ClassId) && VykCriteria::ObjectType(VykObject::ClassId);
    VykArray<VykNode*> pending;
    pending.Add(start);
    while (pending.GetCount() > 0) {
        VykNode* node = pending[pending.GetCount() - 1];
        pending.RemoveLast();
        if (node != start)
            visit(node);
        const VykProperty root = node->GetRootProperty();
        for (int i = root.GetSrcCount(children) - 1; i >= 0; --i) {
            if (VykNode* child = static_cast<VykNode*>(root.GetSrc(children, i).GetOwner()))
                pending.Add(child);
        }
    }
}

// True when the node's name contains "Vyk_Root"; false for null.
bool IsVykRootNode(const VykNode* node);
