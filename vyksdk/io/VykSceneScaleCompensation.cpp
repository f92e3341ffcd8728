// The whole-scene pass of parent scale compensation: nodes that ignore their
// parent's scaling take it into their own. A member of the scene defined with
// the IO library, whose settings give the units and the filters' options.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterScale.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterScaleCompensate.h"
#include "vyksdk/io/VykCurveFilterSettings.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace vyk_scene_scale_passes_detail {

constexpr int32_t kInheritRrs = 2;
constexpr int32_t kInheritRSrs = 1;
constexpr double kEpsilon = 1e-6;

int32_t InheritTypeOf(const VykNode* node)
{
    int32_t inherit = 0;
    node->GetInheritType(inherit);
    return inherit;
}

// A divisor kept away from zero, its sign kept.
double SafeDivisor(double s)
{
    return std::fabs(s) <= kEpsilon ? (s < 0 ? -kEpsilon : kEpsilon) : s;
}

bool HasKeys(const VykAnimCurve* curve) { return curve && curve->GetKeyCount() > 0; }

// The first curve of each of the three channels of a curve node, none when
// the node is null.
void AxisCurves(const VykAnimCurveNode* curveNode, VykAnimCurve* (&curves)[3])
{
    for (int axis = 0; axis < 3; ++axis)
        curves[axis] = curveNode ? curveNode->GetCurve(axis) : nullptr;
}

// Scales the node's scaling curves of one layer. False when the node's curve
// node cannot be made (the caller then stops).
bool CompensateInLayer(VykNode* node, VykNode* parent, VykAnimLayer* layer, const VykDouble3& own,
                       const VykDouble3& parentScale, const VykDouble3& result, double units, bool unitsSkipped,
                       VykIOSettings* settings)
{
    VykProperty scaling = node->GetNodeProperties()[VykNodeProperty::LclScaling];
    VykAnimCurveNode* curveNode = scaling.GetCurveNodeOfLayer(layer, false);
    VykAnimCurve* ownCurves[3];
    VykAnimCurve* parentCurves[3];
    AxisCurves(curveNode, ownCurves);
    AxisCurves(parent->GetNodeProperties()[VykNodeProperty::LclScaling].GetCurveNodeOfLayer(layer, false),
               parentCurves);
    bool any = false;
    for (int axis = 0; axis < 3; ++axis)
        any = any || ownCurves[axis] || parentCurves[axis];
    if (!any) {
        if (curveNode)
            for (int axis = 0; axis < 3; ++axis)
                curveNode->SetChannelDouble(axis, result[axis]);
        return true;
    }
    int modes[3];
    for (int axis = 0; axis < 3; ++axis)
        modes[axis] = HasKeys(parentCurves[axis]) ? 2 : HasKeys(ownCurves[axis]) ? 1 : 0;
    if (!curveNode)
        curveNode = scaling.GetCurveNodeOfLayer(layer, true);
    if (!curveNode)
        return false;
    for (int axis = 0; axis < 3; ++axis) {
        curveNode->SetChannelDouble(axis, modes[axis] == 2 ? own[axis] : result[axis]);
        if (!ownCurves[axis])
            ownCurves[axis] = curveNode->CreateCurve(curveNode->GetName(), axis);
    }
    VykAnimCurveFilterScale scaleFilter;
    VykAnimCurveFilterScaleCompensate compensate;
    VykReadScaleCompensateSettings(compensate, settings);
    for (int axis = 0; axis < 3; ++axis) {
        VykAnimCurve* curve = ownCurves[axis];
        if (modes[axis] == 0 || !curve)
            continue;
        if (modes[axis] == 1) {
            const double s = SafeDivisor(parentScale[axis]);
            if (std::fabs(s - 1.0) > kEpsilon) {
                scaleFilter.SetScale(1.0 / s);
                scaleFilter.Apply(curve, nullptr);
            }
            continue;
        }
        VykAnimCurve* pair[2] = {curve, parentCurves[axis]};
        if (compensate.ApplyToPair(pair, 2, nullptr)) {
            VykAnimCurveFilterConstantKeyReducer reducer;
            VykReadConstantKeyReducerSettings(reducer, false, settings);
            if (settings)
                reducer.SetValuePrecision(settings->GetDouble(
                    "Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedRPrec",
                    reducer.GetValuePrecision()));
            reducer.SetOnlyAutoTangentKeys(false);
            reducer.Apply(curve, nullptr);
        }
        if (!unitsSkipped && std::fabs(units - 1.0) > kEpsilon) {
            scaleFilter.SetScale(units);
            scaleFilter.Apply(curve, nullptr);
        }
    }
    return true;
}

} // namespace vyk_scene_scale_passes_detail

void VykScene::CompensateParentScale(VykNode* node, VykIOSettings* settings)
{
    using namespace vyk_scene_scale_passes_detail;
    if (!node)
        return;
    // Post-order, children first; each node is visited once, so a looped
    // hierarchy kept by a relaxed read stays finite at any depth.
    struct Frame
    {
        VykNode* node;
        int next;
    };
    std::vector<Frame> stack{{node, 0}};
    std::unordered_set<VykNode*> visited{node};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.node->GetChildCount()) {
            VykNode* child = top.node->GetChild(top.next++);
            if (child && visited.insert(child).second)
                stack.push_back({child, 0});
            continue;
        }
        VykNode* current = top.node;
        stack.pop_back();
        VykNode* parent = current->GetParent();
        if (InheritTypeOf(current) != kInheritRrs || !parent || parent == GetRootNode())
            continue;
        double units = settings ? settings->GetDouble("Import|AdvOptGrp|UnitsGrp|UnitsScale", 1.0) : 1.0;
        if (std::fabs(units) <= kEpsilon)
            units = 1.0;
        VykProperty scaling = current->GetNodeProperties()[VykNodeProperty::LclScaling];
        const VykDouble3 own = scaling.GetDouble3();
        VykDouble3 parentScale = parent->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3();
        const bool unitsSkipped = InheritTypeOf(parent) == kInheritRrs || parent->GetParent() == GetRootNode();
        if (!unitsSkipped)
            for (int axis = 0; axis < 3; ++axis)
                parentScale[axis] /= units;
        VykDouble3 result = own;
        for (int axis = 0; axis < 3; ++axis)
            result[axis] = own[axis] / SafeDivisor(parentScale[axis]);
        scaling.Set(result);
        bool stopped = false;
        const VykCriteria ofLayers = VykCriteria::ObjectType(VykAnimLayer::ClassId);
        for (int s = 0; s < GetMemberCountOfClass(VykAnimStack::ClassId) && !stopped; ++s) {
            auto* stack = static_cast<VykAnimStack*>(GetMemberOfClass(VykAnimStack::ClassId, s));
            auto* layer = stack ? static_cast<VykAnimLayer*>(stack->GetMember(ofLayers, 0)) : nullptr;
            stopped = !layer || !CompensateInLayer(current, parent, layer, own, parentScale, result, units,
                                                   unitsSkipped, settings);
        }
        if (!stopped)
            current->SetInheritType(kInheritRSrs);
    }
}
