// The deep axis conversion of nodes and animation: pivot sets, rotation
// orders, local transforms with their curve nodes, damping triples and
// limit records, each rewritten by the converter's matrix C so that a
// node's transform X becomes C^T . X . C.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"
#include "vyksdk/conversion/VykAxisConversionValues.h"
#include "vyksdk/conversion/VykAxisConverter.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <algorithm>
#include <vector>

namespace vyk_axis_converter_nodes_detail {

using vyk_axis_conversion_values::NegateCurve;
using vyk_axis_conversion_values::SetTripleOf;
using vyk_axis_conversion_values::TripleOf;

// The comparison is exact and ignores w. Since -0.0 equals 0.0, a zero that was merely negated
// does not count as a change.
bool Differs(const VykVector4& a, const VykVector4& b)
{
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
}

// The channel values converted by convert, and the first curve of each
// channel moved to its target channel by map (negated where it turns
// around); a curve whose target is -1 stays disconnected.
template <typename Convert>
void ConvertCurveNodeBy(VykAnimCurveNode* curveNode, Convert convert, const VykAxisMap& map)
{
    if (!curveNode)
        return;
    // A node with fewer than three channels is converted with zeros for the missing ones, and
    // results for channels it does not have are dropped.
    const int channels = std::min(curveNode->GetChannelCount(), 3);
    VykAnimCurve* curve[3] = {nullptr, nullptr, nullptr};
    VykVector4 value(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < channels; ++i) {
        curve[i] = curveNode->GetCurve(i, 0);
        value[i] = curveNode->GetChannelValue(i);
    }
    const VykVector4 converted = convert(value);
    for (int i = 0; i < channels; ++i)
        curveNode->SetChannelValue(i, converted[i]);
    // The curves are detached first and connected afterwards. Doing both in one loop would mix
    // moved curves with ones still waiting: when Y and Z change places, channel Z would briefly
    // hold both, and a later step could act on the wrong connection.
    for (int i = 0; i < channels; ++i) {
        if (curve[i])
            curveNode->DisconnectCurveFromChannel(curve[i], i);
    }
    for (int i = 0; i < channels; ++i) {
        const int32_t target = map.targetIndex[i];
        if (!curve[i] || target < 0 || target >= channels)
            continue;
        if (map.negated[i])
            NegateCurve(curve[i]);
        curveNode->ConnectCurveToChannel(curve[i], target, true);
    }
}

// The property's value converted, then every curve node on it (when the
// property is animatable) by convertCurveNode.
template <typename Convert, typename ConvertCurveNode>
void ConvertPropertyBy(VykProperty& property, Convert convert, ConvertCurveNode convertCurveNode)
{
    if (!property.IsValid())
        return;
    // The static value is converted even when the property is animated, so value and curves stay
    // in the same axis system.
    SetTripleOf(property, convert(TripleOf(property)));
    if (!property.GetFlag(eVykPropertyAnimatable))
        return;
    // The set keeps a curve node that is connected more than once from being converted twice,
    // which would negate its curves back again. The order of iteration does not matter, as the
    // nodes are converted one by one.
    std::unordered_set<VykAnimCurveNode*> curveNodes;
    VykAxisConverter::CollectPropertyCurveNodes(property, curveNodes);
    for (VykAnimCurveNode* curveNode : curveNodes)
        convertCurveNode(curveNode);
}

// Three different magnitudes let a converted component be traced back to its source, and its sign
// shows a negation. As angles in degrees they are small enough that a changed order shifts them by
// only about 2 * 3 * pi / 180, or 0.1, well inside the 0.49 tolerance.
const VykVector4 kProbe(1.0, 2.0, 3.0, 0.0);

} // namespace vyk_axis_converter_nodes_detail

// The default map is the identity, so a component that finds no match would look as if it stayed
// in place; the -1 set first prevents that. A probe converted to (1, -3, 2) gives targets 0, 2, 1
// with source 2 negated.
VykAxisMap VykAxisConverter::MapOfProbe(const VykVector4& probe)
{
    VykAxisMap map;
    for (int j = 0; j < 3; ++j)
        map.targetIndex[j] = -1;
    ClassifyProbe(probe, map);
    return map;
}

// The bounds and enable bits are read completely before the record is written, since source and
// target axes overlap. Bounds of -10 and 45 on an axis that turns around become -45 and 10. If
// just the upper bound was enabled, just the lower one is enabled afterwards.
void VykAxisConverter::RemapLimits(VykLimits& limits, const VykAxisMap& map)
{
    const VykVector4 min = limits.GetMin();
    const VykVector4 max = limits.GetMax();
    bool minOn[3];
    bool maxOn[3];
    limits.GetMinActive(minOn[0], minOn[1], minOn[2]);
    limits.GetMaxActive(maxOn[0], maxOn[1], maxOn[2]);
    VykVector4 newMin(0.0, 0.0, 0.0, min[3]);
    VykVector4 newMax(0.0, 0.0, 0.0, max[3]);
    bool newMinOn[3] = {false, false, false};
    bool newMaxOn[3] = {false, false, false};
    for (int j = 0; j < 3; ++j) {
        const int32_t k = map.targetIndex[j];
        if (k < 0 || k > 2)
            continue;
        const bool negated = map.negated[j];
        newMin[k] = negated ? -max[j] : min[j];
        newMax[k] = negated ? -min[j] : max[j];
        newMinOn[k] = negated ? maxOn[j] : minOn[j];
        newMaxOn[k] = negated ? minOn[j] : maxOn[j];
    }
    limits.SetMin(newMin);
    limits.SetMax(newMax);
    limits.SetMinActive(newMinOn[0], newMinOn[1], newMinOn[2]);
    limits.SetMaxActive(newMaxOn[0], newMaxOn[1], newMaxOn[2]);
}

void VykAxisConverter::ConvertNode(VykNode* node) const
{
    if (!node)
        return;
    // The rotation is switched on because the conversion may give the node another order or a
    // post-rotation. Clearing the stored values first keeps settings that were held while it was
    // inactive from taking effect now.
    if (!node->GetRotationActive()) {
        node->SetPreRotation(0, VykVector4());
        node->SetPostRotation(0, VykVector4());
        node->SetRotationOrder(0, 0);
        node->SetRotationActive(true);
    }
    // The old order must be read after the reset above and before ConvertNodePivots, which
    // replaces it. Read later, both orders would be equal and the local rotation would be
    // converted wrongly. Pivot set 0 supplies the orders for the rotation and its limits.
    int32_t oldOrder = 0;
    node->GetRotationOrder(0, oldOrder);
    ConvertNodePivots(node, 0);
    ConvertNodePivots(node, 1);
    int32_t newOrder = 0;
    node->GetRotationOrder(0, newOrder);
    VykNodeProperties& properties = node->GetNodeProperties();
    ConvertTranslationProperty(properties[VykNodeProperty::LclTranslation]);
    ConvertEulerProperty(properties[VykNodeProperty::LclRotation], oldOrder, newOrder);
    ConvertScalingProperty(properties[VykNodeProperty::LclScaling]);
    // Per-axis stiffness, damping and preferred angle follow the axes, unsigned.
    static constexpr VykNodeProperty kTriples[] = {
        VykNodeProperty::RotationStiffnessX, VykNodeProperty::MinDampRangeX,    VykNodeProperty::MinDampStrengthX,
        VykNodeProperty::MaxDampRangeX,      VykNodeProperty::MaxDampStrengthX, VykNodeProperty::PreferedAngleX};
    // The X, Y and Z properties of a triple are consecutive enumerators, so adding 0, 1 or 2 to
    // the first reaches them. The three values are gathered before the first is written back,
    // because they change places.
    for (VykNodeProperty first : kTriples) {
        VykVector4 value(0.0, 0.0, 0.0, 0.0);
        for (int i = 0; i < 3; ++i)
            value[i] = properties[static_cast<VykNodeProperty>(static_cast<int>(first) + i)].GetDouble();
        const VykVector4 permuted = PermuteVector(value);
        for (int i = 0; i < 3; ++i) {
            VykProperty property = properties[static_cast<VykNodeProperty>(static_cast<int>(first) + i)];
            if (property.IsValid())
                property.Set(permuted[i]);
        }
    }
    ConvertTranslationLimits(node->GetTranslationLimits());
    ConvertRotationLimits(node->GetRotationLimits(), oldOrder, newOrder);
    ConvertScalingLimits(node->GetScalingLimits());
    // This comes after the pivots and limits have their final values; called earlier, whatever it
    // derives from them would be out of date.
    node->UpdatePropertiesFromPivotsAndLimits();
    node->SetRotationActiveProperty(true);
}

void VykAxisConverter::ConvertNodePivots(VykNode* node, int32_t pivotSet) const
{
    namespace detail = vyk_axis_converter_nodes_detail;
    if (!node || pivotSet < 0 || pivotSet > 1)
        return;
    // A setter runs just when one of the three components changed, so a conversion that leaves a
    // value alone does not store it again.
    auto update = [](const VykVector4& old, const VykVector4& converted, auto store) {
        if (detail::Differs(old, converted))
            store(converted);
    };
    const int set = pivotSet;
    VykVector4 v = node->GetRotationOffset(set);
    update(v, ConvertTranslation(v), [&](const VykVector4& x) { node->SetRotationOffset(set, x); });
    v = node->GetRotationPivot(set);
    update(v, ConvertTranslation(v), [&](const VykVector4& x) { node->SetRotationPivot(set, x); });
    v = node->GetScalingOffset(set);
    update(v, ConvertTranslation(v), [&](const VykVector4& x) { node->SetScalingOffset(set, x); });
    v = node->GetScalingPivot(set);
    update(v, ConvertTranslation(v), [&](const VykVector4& x) { node->SetScalingPivot(set, x); });
    v = node->GetGeometricTranslation(set);
    update(v, ConvertTranslation(v), [&](const VykVector4& x) { node->SetGeometricTranslation(set, x); });
    v = node->GetGeometricScaling(set);
    update(v, ConvertScaling(v), [&](const VykVector4& x) { node->SetGeometricScaling(set, x); });
    int32_t order = 0;
    node->GetRotationOrder(set, order);
    // The order moves with the axes: if Y and Z change places, XYZ becomes XZY. ConvertNode reads
    // it back from set 0.
    node->SetRotationOrder(set, MapRotationOrder(order));
    // Cameras look along their own axis and lights shine along theirs: their
    // post-rotation keeps that frame when the handedness changes.
    v = node->GetPostRotation(set);
    VykVector4 post;
    const VykLight* light = node->GetLight();
    // The value -1 stands for a node without a light and leads to the plain conversion below, as
    // do light types outside 1 to 3.
    const int32_t lightType = light ? light->LightType.GetInt() : -1;
    if (node->GetCamera() || node->GetCameraStereo()) {
        VykMatrix xc;
        xc[2][2] = -1.0;
        // C acts on one side here, so when the handedness changes C^T alone would be a mirror,
        // which no Euler angles can describe. The extra Z mirror makes the product a proper
        // rotation again. A node with both a camera and a light takes this branch.
        post = ConvertAttributeRotation(v, xc);
    } else if (lightType == 1 || lightType == 2 || lightType == 3) {
        VykMatrix xl;
        xl[0][0] = -1.0;
        // The same completion as for cameras, with the mirror on X.
        post = ConvertAttributeRotation(v, xl);
    } else {
        post = ConvertRotation(v);
    }
    update(v, post, [&](const VykVector4& x) { node->SetPostRotation(set, x); });
    // The pre-rotation and the geometric rotation are converted as XYZ angles, whatever rotation
    // order the node has.
    v = node->GetPreRotation(set);
    update(v, ConvertRotation(v), [&](const VykVector4& x) { node->SetPreRotation(set, x); });
    v = node->GetGeometricRotation(set);
    update(v, ConvertRotation(v), [&](const VykVector4& x) { node->SetGeometricRotation(set, x); });
}

// The set is added to and not cleared, so results of several calls can be gathered. Connected
// objects that are not curve nodes are ignored.
void VykAxisConverter::CollectPropertyCurveNodes(const VykProperty& property,
                                                 std::unordered_set<VykAnimCurveNode*>& out)
{
    if (!property.IsValid())
        return;
    for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
        VykObject* source = property.GetSrcObject(i);
        if (source && source->IsRuntime(VykAnimCurveNode::ClassId))
            out.insert(static_cast<VykAnimCurveNode*>(source));
    }
}

// The value converter and the curve-node converter handed over here have to belong together; this
// pairing is what keeps a property and its animation consistent, and the converters below follow
// the same pattern.
void VykAxisConverter::ConvertTranslationProperty(VykProperty property) const
{
    vyk_axis_converter_nodes_detail::ConvertPropertyBy(
        property, [this](const VykVector4& v) { return ConvertTranslation(v); },
        [this](VykAnimCurveNode* curveNode) { ConvertTranslationCurveNode(curveNode); });
}

void VykAxisConverter::ConvertScalingProperty(VykProperty property) const
{
    vyk_axis_converter_nodes_detail::ConvertPropertyBy(
        property, [this](const VykVector4& v) { return ConvertScaling(v); },
        [this](VykAnimCurveNode* curveNode) { ConvertScalingCurveNode(curveNode); });
}

void VykAxisConverter::ConvertRotationProperty(VykProperty& property) const
{
    vyk_axis_converter_nodes_detail::ConvertPropertyBy(
        property, [this](const VykVector4& v) { return ConvertRotation(v); },
        [this](VykAnimCurveNode* curveNode) { ConvertRotationCurveNode(curveNode); });
}

// The value is converted as in ConvertRotationProperty, but the curves get new keys.
// ConvertConstraint chooses this one when C exchanges axes.
void VykAxisConverter::ConvertRotationPropertyResampled(VykProperty& property) const
{
    vyk_axis_converter_nodes_detail::ConvertPropertyBy(
        property, [this](const VykVector4& v) { return ConvertRotation(v); },
        [this](VykAnimCurveNode* curveNode) { ResampleRotationCurveNode(curveNode); });
}

void VykAxisConverter::ConvertVectorProperty(VykProperty& property) const
{
    vyk_axis_converter_nodes_detail::ConvertPropertyBy(
        property, [this](const VykVector4& v) { return ConvertTranslation(v); },
        [this](VykAnimCurveNode* curveNode) { ConvertVectorCurveNode(curveNode); });
}

// With newOrder taken from MapRotationOrder, the order of the axes moves along with the axes, so
// for orders other than the spheric one the angles just change places and signs. That is why the
// existing curves can be moved without new keys.
void VykAxisConverter::ConvertEulerProperty(VykProperty property, int32_t oldOrder, int32_t newOrder) const
{
    vyk_axis_converter_nodes_detail::ConvertPropertyBy(
        property, [&](const VykVector4& v) { return ConvertEulerWithOrders(v, oldOrder, newOrder); },
        [&](VykAnimCurveNode* curveNode) { ConvertEulerCurveNode(curveNode, oldOrder, newOrder); });
}

void VykAxisConverter::ConvertTranslationCurveNode(VykAnimCurveNode* curveNode) const
{
    namespace detail = vyk_axis_converter_nodes_detail;
    detail::ConvertCurveNodeBy(
        curveNode, [this](const VykVector4& v) { return ConvertTranslation(v); },
        MapOfProbe(ConvertTranslation(detail::kProbe)));
}

// The signs of C meet twice on the diagonal of C^T . D(s) . C and cancel, so with Y and Z
// exchanged the scaling (1, 2, 3) becomes (1, 3, 2).
void VykAxisConverter::ConvertScalingCurveNode(VykAnimCurveNode* curveNode) const
{
    namespace detail = vyk_axis_converter_nodes_detail;
    detail::ConvertCurveNodeBy(
        curveNode, [this](const VykVector4& v) { return ConvertScaling(v); }, MapOfProbe(ConvertScaling(detail::kProbe)));
}

// Moving and negating whole curves is exact while a new angle depends on a single old one.
// ConvertConstraint uses this path when C changes signs alone.
void VykAxisConverter::ConvertRotationCurveNode(VykAnimCurveNode* curveNode) const
{
    namespace detail = vyk_axis_converter_nodes_detail;
    detail::ConvertCurveNodeBy(
        curveNode, [this](const VykVector4& v) { return ConvertRotation(v); },
        MapOfProbe(ConvertRotation(detail::kProbe)));
}

void VykAxisConverter::ConvertVectorCurveNode(VykAnimCurveNode* curveNode) const
{
    // The conversion is the signed permutation itself, so the map is built from the converter and
    // no probe is needed.
    VykAxisMap map;
    BuildAxisMap(map);
    vyk_axis_converter_nodes_detail::ConvertCurveNodeBy(
        curveNode, [this](const VykVector4& v) { return ConvertTranslation(v); }, map);
}

void VykAxisConverter::ConvertEulerCurveNode(VykAnimCurveNode* curveNode, int32_t oldOrder, int32_t newOrder) const
{
    VykAxisMap map = MapOfProbe(ConvertEulerWithOrders(vyk_axis_converter_nodes_detail::kProbe, oldOrder, newOrder));
    vyk_axis_converter_nodes_detail::ConvertCurveNodeBy(
        curveNode, [&](const VykVector4& v) { return ConvertEulerWithOrders(v, oldOrder, newOrder); }, map);
}

void VykAxisConverter::ResampleRotationCurveNode(VykAnimCurveNode* curveNode) const
{
    if (!curveNode || curveNode->GetChannelCount() < 3)
        return;
    VykAnimCurve* curve[3];
    for (int i = 0; i < 3; ++i)
        curve[i] = curveNode->GetCurve(i, 0);
    if (!curve[0] && !curve[1] && !curve[2])
        return;
    // After an exchange of axes the motion of one channel can reach the others, so the three
    // channels need a curve to take the new keys. If one cannot be created, the function ends
    // before a channel value is changed.
    for (int i = 0; i < 3; ++i) {
        if (!curve[i])
            curve[i] = curveNode->CreateCurve(curveNode->GetName(), i);
        if (!curve[i])
            return;
    }
    VykVector4 value(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i)
        value[i] = curveNode->GetChannelValue(i);
    const VykVector4 converted = ConvertRotation(value);
    for (int i = 0; i < 3; ++i)
        curveNode->SetChannelValue(i, converted[i]);
    std::vector<VykTime> times;
    for (VykAnimCurve* c : curve) {
        for (int key = 0; key < c->GetKeyCount(); ++key)
            times.push_back(c->GetKeyTime(key));
    }
    // Sorting brings equal times together so that unique can drop the repeats. Keys at 0 and 10 on
    // one curve and at 0 and 5 on another give 0, 5 and 10.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Every time evaluated on the unchanged curves before any key is written:
    // a key written first would change the later evaluations.
    std::vector<VykVector4> keys(times.size());
    for (size_t t = 0; t < times.size(); ++t) {
        VykVector4 e(0.0, 0.0, 0.0, 0.0);
        for (int i = 0; i < 3; ++i)
            e[i] = static_cast<double>(curve[i]->Evaluate(times[t]));
        keys[t] = ConvertRotation(e);
    }
    // Each time is written to the three curves, because the converted angles describe one rotation
    // together and have to be keyed together.
    for (size_t t = 0; t < times.size(); ++t) {
        for (int i = 0; i < 3; ++i) {
            const int index = curve[i]->InsertKey(times[t]);
            curve[i]->SetKeyFields(index, times[t], static_cast<float>(keys[t][i]), eVykKeyLinear, eVykKeyTangentAuto,
                                   0.0f, 0.0f, 0, 0.333333343f, 0.333333343f, 0.0f, 0.0f);
        }
    }
    // Angles taken from a matrix can jump by a full turn between neighbouring keys. From 179 to
    // -179 a linear key would sweep back through 358 degrees; unrolled to 181 it moves by 2. This
    // needs the finished keys, so it comes last.
    VykAnimCurveFilterUnroll unroll;
    unroll.Apply(curveNode, nullptr);
}

void VykAxisConverter::ConvertTranslationLimits(VykLimits& limits) const
{
    VykAxisMap map;
    BuildAxisMap(map);
    RemapLimits(limits, map);
}

// The probe and the orders are the ones ConvertEulerCurveNode uses, so limits and curves of the
// local rotation move to the same axes.
void VykAxisConverter::ConvertRotationLimits(VykLimits& limits, int32_t oldOrder, int32_t newOrder) const
{
    RemapLimits(limits, MapOfProbe(ConvertEulerWithOrders(vyk_axis_converter_nodes_detail::kProbe, oldOrder, newOrder)));
}

void VykAxisConverter::ConvertScalingLimits(VykLimits& limits) const
{
    RemapLimits(limits, MapOfProbe(ConvertScaling(vyk_axis_converter_nodes_detail::kProbe)));
}
