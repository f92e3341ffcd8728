// Pivot conversion: moves the difference between two pivot sets of a node
// into its animation curves, static local values and geometry, so that the
// evaluated transforms stay where they were.

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterMatrixConverter.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykNodeSubtree.h"
#include "vyksdk/scene/nodes/VykVisitedGeometries.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vyk_node_pivot_conversion_detail {

using vyk_node_subtree::DiffersFromZero;

bool IsActive(const VykNode& node, int set)
{
    int32_t state = eVykPivotReference;
    node.GetPivotState(set, state);
    return state == eVykPivotActive;
}

// A vector term of the set, (0,0,0) while the set is not applied.
VykVector4 Term(const VykNode& node, int set, VykPivotVector which)
{
    if (!IsActive(node, set))
        return VykVector4(0, 0, 0, 0);
    return node.GetPivots().GetVector(set, which);
}

VykAffineMatrix Translation(const VykVector4& v)
{
    VykAffineMatrix m;
    m.SetT(VykVector4(v[0], v[1], v[2], 1.0));
    return m;
}

VykAffineMatrix RotationXYZ(const VykVector4& angles)
{
    VykAffineMatrix m;
    m.SetR(VykVector4(angles[0], angles[1], angles[2], 0.0));
    return m;
}

// The set's geometric transform: scaling first, then rotation, then translation.
VykAffineMatrix Geometric(const VykNode& node, int set)
{
    if (!IsActive(node, set))
        return VykAffineMatrix();
    VykAffineMatrix scaling;
    scaling.SetS(node.GetGeometricScaling(set));
    return Translation(node.GetGeometricTranslation(set)) * RotationXYZ(node.GetGeometricRotation(set)) * scaling;
}

bool UsesRotationSpace(const VykNode& node, int set)
{
    return IsActive(node, set) && !node.GetRotationSpaceForLimitOnly(set);
}

bool Differ(const VykVector4& a, const VykVector4& b) { return DiffersFromZero(a - b); }

// Modes outside 0 to 4 reach the curve node as a value it refuses.
uint16_t QuaternionMode(int32_t mode) { return static_cast<uint16_t>(mode >= 0 && mode <= 4 ? mode : UINT16_MAX); }

// The scene's animation stacks in order.
int StackCount(VykScene& scene)
{
    return scene.GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId));
}

VykAnimStack* StackAt(VykScene& scene, int index)
{
    return static_cast<VykAnimStack*>(
        scene.GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId), index));
}

VykAnimCurveNode* CurveNodeOf(const VykProperty& property, VykAnimStack* stack, bool create)
{
    return stack ? property.GetCurveNodeOfStack(stack, create) : property.GetCurveNode(create);
}

// Adds q to the translation curve node: to every key of a channel's curve,
// or to the static value of a channel without one.
void ShiftTranslation(VykAnimCurveNode* node, const VykVector4& q)
{
    if (!node)
        return;
    for (int i = 0; i < 3 && i < node->GetChannelCount(); ++i) {
        VykAnimCurve* curve = node->GetCurve(i, 0);
        if (!curve) {
            // The channel is a double: it keeps its precision.
            node->SetChannelValue(i, node->GetChannelValue(i) + q[i]);
            continue;
        }
        const float delta = float(q[i]);
        if (delta == 0.0f)
            continue;
        curve->BeginKeyChanges();
        for (int k = 0; k < curve->GetKeyCount(); ++k)
            curve->AddKeyValue(k, delta);
        curve->EndKeyChanges();
    }
}

// Both bounds of the translation limits, in the record and the properties, moved by q.
void ShiftTranslationLimits(VykNode& node, const VykVector4& q)
{
    VykLimits& limits = node.GetTranslationLimits();
    VykVector4 min = limits.GetMin(), max = limits.GetMax();
    for (int i = 0; i < 3; ++i) {
        min[i] += q[i];
        max[i] += q[i];
    }
    limits.SetMin(min);
    limits.SetMax(max);
    VykNodeProperties& properties = node.GetNodeProperties();
    properties[VykNodeProperty::TranslationMin].Set(VykDouble3(min[0], min[1], min[2]), true);
    properties[VykNodeProperty::TranslationMax].Set(VykDouble3(max[0], max[1], max[2]), true);
}

} // namespace vyk_node_pivot_conversion_detail

void VykNode::ResetPivotSetAndConvertAnimation(double frameRate, bool keyReduce, bool keepPivots, bool resetLimits)
{
    // Without a scene, or with a rate that gives no sampling period, nothing
    // could be converted: the pivots stay.
    if (!GetScene() || !(std::isfinite(frameRate) && frameRate > 0.0))
        return;
    if (!keepPivots)
        ResetPivotsToOrigin(VykVector4(0, 0, 0, 0));
    ResetPivotSetRecursive(1);
    SetPivotStateRecursive(0, eVykPivotActive);
    VykVisitedGeometries visited;
    ConvertPivotAnimationSubtree(nullptr, 1, frameRate, keyReduce, visited);
    ResetPivotSetRecursive(0);
    if (resetLimits)
        ResetLimitsRecursive(this);
}

void VykNode::ConvertPivotAnimationRecursive(VykAnimStack* stack, int destination, double frameRate, bool keyReduce)
{
    VykVisitedGeometries visited;
    ConvertPivotAnimationSubtree(stack, destination, frameRate, keyReduce, visited);
}

void VykNode::ConvertPivotAnimationSubtree(VykAnimStack* stack, int destination, double frameRate, bool keyReduce,
                                           VykVisitedGeometries& visited)
{
    vyk_node_subtree::ForEach(this, [&](VykNode* node) {
        node->ConvertPivotAnimation(stack, destination, frameRate, keyReduce, visited);
    });
}

void VykNode::ConvertPivotAnimation(VykAnimStack* stack, int destination, double frameRate, bool keyReduce,
                                    VykVisitedGeometries& visited)
{
    using namespace vyk_node_pivot_conversion_detail;
    VykScene* scene = GetScene();
    if (!scene || (destination != 0 && destination != 1) || !(std::isfinite(frameRate) && frameRate > 0.0))
        return;
    const int source = 1 - destination;
    UpdatePropertiesFromPivotsAndLimits();
    VykAnimCurveFilterMatrixConverter converter;
    const bool convert = SetupPivotConverter(converter, source, destination, frameRate, keyReduce, visited);
    const VykVector4 q = Term(*this, source, VykPivotVector::RotationOffset) -
                         Term(*this, destination, VykPivotVector::RotationOffset);

    VykProperty translation = mProperties[VykNodeProperty::LclTranslation];
    VykProperty rotation = mProperties[VykNodeProperty::LclRotation];
    VykProperty scaling = mProperties[VykNodeProperty::LclScaling];
    VykProperty* const transform[3] = {&translation, &rotation, &scaling};
    const int32_t mode = GetQuaternionInterpolation(source);
    // Passes: the given stack alone; otherwise every stack of the scene and
    // then one pass over temporary curve nodes for the static values, which
    // the evaluation reads outside the stacks.
    const int stackCount = stack ? 1 : StackCount(*scene);
    const int passes = stack ? 1 : stackCount + 1;
    for (int pass = 0; pass < passes; ++pass) {
        VykAnimStack* current = stack ? stack : (pass < stackCount ? StackAt(*scene, pass) : nullptr);
        if (mode != 0 && current) {
            if (VykAnimCurveNode* node = CurveNodeOf(rotation, current, false)) {
                node->SetQuaternionInterpolation(QuaternionMode(mode));
                VykAnimCurveFilterUnroll unroll;
                unroll.Apply(node, nullptr);
            }
        }
        if (convert) {
            VykAnimCurveNode* nodes[3] = {};
            for (int i = 0; i < 3; ++i)
                nodes[i] = current ? CurveNodeOf(*transform[i], current, true)
                                   : VykAnimCurveNode::CreateTypedCurveNode(*transform[i], scene);
            if (nodes[0] && nodes[1] && nodes[2]) {
                nodes[1]->SetQuaternionInterpolation(QuaternionMode(mode));
                converter.Apply(nodes, nullptr);
            }
            for (int i = 0; i < 3; ++i) {
                if (!nodes[i] || current)
                    continue;
                VykDouble3 value = transform[i]->GetDouble3();
                for (int c = 0; c < 3; ++c) {
                    if (nodes[i]->GetChannel(c).IsValid())
                        value[c] = nodes[i]->GetChannelValue(c);
                }
                transform[i]->Set(value, true);
                nodes[i]->Destroy();
            }
        }
        if (current)
            ShiftTranslation(CurveNodeOf(translation, current, true), q);
    }
    if (convert) {
        if (Differ(GetPostRotation(source), GetPostRotation(destination)) ||
            Differ(GetPreRotation(source), GetPreRotation(destination)))
            GetRotationLimits().SetActive(false);
        mProperties[VykNodeProperty::RotationActive].Set(false, true);
        mProperties[VykNodeProperty::ScalingActive].Set(false, true);
    }
    const VykDouble3 t = translation.GetDouble3();
    translation.Set(VykDouble3(t[0] + q[0], t[1] + q[1], t[2] + q[2]), true);
    // The translation limits clamp the node's own values, not the offset
    // now added to them. Values the converter folded pivot terms into are
    // clamped already and must not be clamped again; otherwise the bounds
    // move with the offset.
    if (convert && converter.GetTranslationAffected())
        mProperties[VykNodeProperty::TranslationActive].Set(false, true);
    else if (DiffersFromZero(q))
        ShiftTranslationLimits(*this, q);
}

bool VykNode::SetupPivotConverter(VykAnimCurveFilterMatrixConverter& converter, int source, int destination,
                                  double frameRate, bool keyReduce, VykVisitedGeometries& visited)
{
    using namespace vyk_node_pivot_conversion_detail;
    bool need = false;
    const int s = source, d = destination;
    VykVector4 v = Term(*this, s, VykPivotVector::RotationPivot) - Term(*this, d, VykPivotVector::RotationPivot);
    if (DiffersFromZero(v)) {
        converter.SetSourceMatrix(11, Translation(v));
        need = true;
    }
    ConvertGeometryPivot(s, d, visited);
    v = Term(*this, s, VykPivotVector::ScalingPivot) - Term(*this, d, VykPivotVector::ScalingPivot);
    if (DiffersFromZero(v)) {
        converter.SetSourceMatrix(12, Translation(v));
        need = true;
    }
    v = Term(*this, s, VykPivotVector::ScalingOffset) - Term(*this, d, VykPivotVector::ScalingOffset);
    if (DiffersFromZero(v)) {
        converter.SetSourceMatrix(8, Translation(v));
        need = true;
    }
    // These three terms fold into the translation: the converter then clamps
    // it from the first value it converts, the static one included.
    const bool translationAffected = need;

    const bool on = GetRotationActive();
    const bool sSpace = UsesRotationSpace(*this, s), dSpace = UsesRotationSpace(*this, d);
    const VykAffineMatrix identity;
    if (on && ((sSpace && DiffersFromZero(GetPreRotation(s))) || (dSpace && DiffersFromZero(GetPreRotation(d))))) {
        const VykAffineMatrix a = sSpace ? RotationXYZ(GetPreRotation(s)) : identity;
        const VykAffineMatrix b = dSpace ? RotationXYZ(GetPreRotation(d)) : identity;
        const VykAffineMatrix c = b.Inverse() * a;
        if (DiffersFromZero(c.GetR())) {
            converter.SetSourceMatrix(3, c);
            need = true;
        } else {
            converter.SetSourceMatrix(9, a);
        }
    }
    if (on && ((sSpace && DiffersFromZero(GetPostRotation(s))) || (dSpace && DiffersFromZero(GetPostRotation(d))))) {
        const VykAffineMatrix a = sSpace ? RotationXYZ(GetPostRotation(s)) : identity;
        const VykAffineMatrix b = dSpace ? RotationXYZ(GetPostRotation(d)) : identity;
        const VykAffineMatrix c = a.Inverse() * b;
        if (DiffersFromZero(c.GetR())) {
            converter.SetSourceMatrix(4, c);
            need = true;
        } else {
            converter.SetSourceMatrix(10, b.Inverse());
        }
    }

    // The evaluation turns in a set's order only while "RotationActive" is on.
    int32_t sourceOrder = 0, destinationOrder = 0;
    if (on && !GetRotationSpaceForLimitOnly(s))
        GetRotationOrder(s, sourceOrder);
    if (on && !GetRotationSpaceForLimitOnly(d))
        GetRotationOrder(d, destinationOrder);
    converter.SetSourceRotationOrder(sourceOrder);
    converter.SetDestinationRotationOrder(destinationOrder);
    if (sourceOrder != destinationOrder) {
        converter.SetForceConversion(true);
        need = true;
    }
    if (GetQuaternionInterpolation(s) != GetQuaternionInterpolation(d)) {
        converter.SetForceConversion(true);
        need = true;
    }

    VykTime period;
    period.SetSecondDouble(1.0 / frameRate);
    converter.SetPeriod(period);
    converter.SetSampleAtStop(true);
    converter.SetResampleRotation(true);
    converter.SetApplyConstantKeyReducer(keyReduce);
    converter.SetTranslationAffected(translationAffected);
    // Read through the const record: reading makes no limit record of its own.
    const VykTransform& transform = GetTransform();
    converter.SetTranslationLimits(transform.GetTranslationLimits());
    converter.SetRotationLimits(transform.GetRotationLimits());
    // Rotation limits clamp as the evaluation clamps them, in the rotation
    // space when that space is for the limits only.
    converter.SetRotationLimitTransform(&transform, GetRotationSpaceForLimitOnly(0));
    converter.SetScalingLimits(transform.GetScalingLimits());
    return need;
}

void VykNode::ConvertGeometryPivot(int source, int destination, VykVisitedGeometries& visited)
{
    using namespace vyk_node_pivot_conversion_detail;
    VykGeometry* geometry = GetGeometry();
    if (!geometry)
        return;
    if (geometry->GetNodeCount() > 1 && !visited.Add(geometry))
        return;
    VykAffineMatrix pivot;
    geometry->GetPivot(pivot);
    pivot = pivot * (Geometric(*this, source) * Geometric(*this, destination).Inverse());
    geometry->SetPivot(pivot);
    geometry->ApplyPivot();
}
