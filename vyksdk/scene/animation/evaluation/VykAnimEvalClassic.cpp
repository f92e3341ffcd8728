/*
 * Evaluates a property by reading its own value and, when an unmuted layer of the current stack
 * animates it, rebuilding that value layer by layer from zero. Each layer's curve node is
 * evaluated into the thread's scratch buffer, then combined with the result so far by weight,
 * blend mode and kind of component. Scaling and rotation have formulas of their own, which the
 * node evaluation reaches through the same layer blending. Apart from that, the evaluator reports
 * the graph stamp moves caused by its own joining and leaving.
 */
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalStampSpan.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/scene/animation/VykTransformEvaluation.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykGraphStamp.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <cmath>

VYK_OBJECT_IMPLEMENT(VykAnimEvalClassic)

namespace vyk_anim_eval_classic_detail {

// Values are read and stored through a bare array of doubles under these types, so padding or
// another element type would misplace the components.
static_assert(sizeof(VykDouble2) == 2 * sizeof(double) && sizeof(VykDouble3) == 3 * sizeof(double) &&
                  sizeof(VykDouble4) == 4 * sizeof(double) && sizeof(VykDouble4x4) == 16 * sizeof(double),
              "vector and matrix values are plain runs of doubles");

// The most doubles a property evaluates to (a matrix).
constexpr int kMaxComponents = 16;

// Doubles a property of the base type evaluates to; 0 for types that are not evaluated.
int ComponentCount(int type)
{
    // Integer, enum and floating scalars all take the path of a single double.
    if ((type >= eVykChar && type <= eVykDouble) || type == eVykEnum || type == eVykEnumM)
        return 1;
    switch (type) {
    case eVykDouble2: return 2;
    case eVykDouble3: return 3;
    case eVykDouble4: return 4;
    case eVykDouble4x4: return 16;
    default: return 0;
    }
}

// The value type n doubles are read and stored as.
int ValueTypeOf(int count)
{
    switch (count) {
    case 2: return eVykDouble2;
    case 3: return eVykDouble3;
    case 4: return eVykDouble4;
    case 16: return eVykDouble4x4;
    default: return eVykDouble;
    }
}

// The component-wise formula of one blend mode.
double Blend(double accumulated, double layer, double w, int mode)
{
    // With 10 accumulated, a layer value of 4 and w 0.5, mode 0 gives 12, mode 1 gives 2 and mode
    // 2 gives 7. Mode 1 drops what lies below even at partial weight; an unknown mode keeps it.
    switch (mode) {
    case 0: return accumulated + w * layer;
    case 1: return w * layer;
    case 2: return w * layer + (1.0 - w) * accumulated;
    default: return accumulated;
    }
}

VykQuaternion EulerToQuaternion(const VykVector4& euler, int order)
{
    VykAffineMatrix m;
    VykRotationOrder::ToMatrix(order, m, euler);
    return m.GetRotationQuaternion();
}

// The angles describe the same orientation but need not be those that went in: a turn of 370
// degrees about one axis comes back as 10, since a matrix holds no full turns.
VykVector4 QuaternionToEuler(const VykQuaternion& q, int order)
{
    VykAffineMatrix m;
    m.SetRotationQuaternion(q);
    VykVector4 euler;
    VykRotationOrder::ToEuler(order, euler, m);
    return euler;
}

} // namespace vyk_anim_eval_classic_detail

VykAnimEvalClassic::VykAnimEvalClassic(VykManager* manager, const char* name)
    : VykAnimEvaluator(manager, name)
{
}

VykAnimEvalClassic::~VykAnimEvalClassic() = default;

void VykAnimEvalClassic::Construct(const VykObject* source)
{
    VykAnimEvaluator::Construct(source);
    // Evaluators are never written to files.
    SetObjectFlags(eVykObjectSavable, false);
}

void VykAnimEvalClassic::Destruct(bool recursive)
{
    // Leaving its containers moves the stamp at least once; a single move
    // is then that leave alone.
    const VykProperty& root = GetRootProperty();
    // The connections are counted before the base class destroys them; afterwards there would be
    // nothing left to tell whether a container was left.
    const bool leaves = !VykIsFastDestroy() && root.GetSrcCount() + root.GetDstCount() > 0;
    const uint64_t before = leaves ? VykGraphStamp::Get() : 0;
    VykAnimEvaluator::Destruct(recursive);
    if (leaves)
        VykAnimEvalStampSpan::NoteOwnMove(before, VykGraphStamp::Get());
}

bool VykAnimEvalClassic::ConnectNotify(const VykConnectEvent& event)
{
    // Only connections in which this evaluator is the source are joins; those made into it are
    // passed on unmeasured.
    const bool joins = event.src && event.src->GetHandle() == GetRootProperty().GetHandle();
    if (joins && event.phase == VykConnectPhase::BeforeConnect) {
        mStampBeforeJoin = VykGraphStamp::Get();
        mDestinationsBeforeJoin = GetRootProperty().GetDstCount();
    } else if (joins && event.phase == VykConnectPhase::Connected && mStampBeforeJoin != 0) {
        // The destination added moved the stamp: a single move is that join alone.
        if (GetRootProperty().GetDstCount() == mDestinationsBeforeJoin + 1)
            VykAnimEvalStampSpan::NoteOwnMove(mStampBeforeJoin, VykGraphStamp::Get());
        // Cleared so that a later connected event without its own before-connect phase is not
        // measured against an old stamp.
        mStampBeforeJoin = 0;
    }
    return VykAnimEvaluator::ConnectNotify(event);
}

double* VykAnimEvalClassic::Scratch(int count)
{
    // The buffer is shared by successive calls on the thread, so its values must be used up before
    // the next request.
    VykAnimEvalState* state = GetEvalState();
    return state ? state->GetScratch(count) : nullptr;
}

// ---- Property evaluation

void VykAnimEvalClassic::EvaluatePropertyState(VykPropertyEvalState& state, const VykProperty& property,
                                               const VykTime& time)
{
    using namespace vyk_anim_eval_classic_detail;
    // On this and the next early return the state is not marked valid and its value stays
    // untouched.
    if (!property.IsValid() || !state.GetValue())
        return;
    const int count = ComponentCount(property.GetPropertyDataType().GetType());
    if (count == 0)
        return;
    // On the stack, so that threads evaluating at once share no buffer.
    double values[kMaxComponents];
    const int valueType = ValueTypeOf(count);
    // The value types 12 to 16 are plain runs of doubles.
    if (!property.Get(values, static_cast<VykType>(valueType))) {
        for (int i = 0; i < count; ++i)
            values[i] = 0.0;
    }

    VykAnimStack* stack = GetCurrentStack();
    if (stack && time.Get() != kStaticTime) {
        const int layers = stack->GetLayerCount();
        bool animated = false;
        // This pass decides the starting point before anything is blended. Without an animating
        // layer the property's own value stands; with one it is dropped, so a property set to 5
        // under an additive layer giving 3 at full weight evaluates to 3, not 8.
        for (int i = 0; i < layers && !animated; ++i) {
            VykAnimLayer* layer = stack->GetLayer(i);
            animated = layer && !layer->GetMute() && property.GetCurveNodeOfLayer(layer);
        }
        if (animated) {
            for (int i = 0; i < count; ++i)
                values[i] = 0.0;
            // Stack order matters, because each layer works on the result of those before it: an
            // override discards them, an additive layer builds on them.
            for (int i = 0; i < layers; ++i) {
                VykAnimLayer* layer = stack->GetLayer(i);
                if (layer && !layer->GetMute())
                    BlendLayer(values, count, property, nullptr, time, layer, eBlendDefault);
            }
        }
    }
    state.GetValue()->Set(values, valueType);
    state.valid = true;
}

// ---- Layer blending

void VykAnimEvalClassic::BlendLayer(double* values, int count, const VykProperty& property,
                                    const VykNodeEvalState* nodeState, const VykTime& time, VykAnimLayer* layer,
                                    int component)
{
    if (!values || !layer)
        return;
    VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(layer);
    const int channels = curveNode ? curveNode->GetEvaluatedChannelCount() : 0;
    // A layer that does not animate the property leaves the accumulated values alone, even when
    // its mode is override.
    if (channels == 0)
        return;

    // The weight first: its curve node shares the scratch.
    double weight = layer->GetWeight();
    // An animated weight replaces the layer's fixed one, and is looked up in the layer's own curve
    // node. Without a buffer the fixed weight stays.
    if (VykAnimCurveNode* weightNode = layer->Weight.GetCurveNodeOfLayer(layer)) {
        const int weightChannels = weightNode->GetEvaluatedChannelCount();
        double* scratch = weightChannels > 0 ? Scratch(weightChannels) : nullptr;
        if (scratch) {
            weightNode->Evaluate(scratch, time);
            weight = scratch[0];
        }
    }
    // Weights are percentages: 25 becomes 0.25.
    const double w = weight / 100.0;

    double* scratch = Scratch(channels);
    if (!scratch)
        return;
    curveNode->Evaluate(scratch, time);

    int mode = layer->GetBlendMode();
    // A bypassed type ignores the layer's mode and is overridden, still multiplied by the weight.
    if (layer->GetBlendModeBypass(property.GetPropertyDataType().GetType()))
        mode = 1;

    switch (component) {
    case eBlendRotation: {
        const int order = nodeState && nodeState->transform ? nodeState->transform->GetRotationOrder().Get() : 0;
        BlendRotation(values, count, scratch, channels, w, mode, layer->GetRotationAccumulationMode(), order);
        break;
    }
    case eBlendScaling:
        BlendScaling(values, count, scratch, channels, w, mode, layer->GetScaleAccumulationMode());
        break;
    default:
        BlendValues(values, count, scratch, channels, w, mode);
        break;
    }
}

void VykAnimEvalClassic::BlendValues(double* values, int count, const double* layerValues, int layerCount, double w,
                                     int mode)
{
    // Components the layer has no channel for keep their accumulated value.
    for (int i = 0; i < count && i < layerCount; ++i)
        values[i] = vyk_anim_eval_classic_detail::Blend(values[i], layerValues[i], w, mode);
}

void VykAnimEvalClassic::BlendScaling(double* values, int count, const double* layerValues, int layerCount,
                                      double w, int mode, int scaleMode)
{
    if (scaleMode == 1) {
        BlendValues(values, count, layerValues, layerCount, w, mode);
        return;
    }
    if (scaleMode != 0)
        return;
    for (int i = 0; i < count && i < layerCount; ++i) {
        // The weight is an exponent here, so weight 0 gives the neutral factor 1. With 3
        // accumulated, a layer scale of 4 and w 0.5, the factor is 2: mode 0 gives 6, mode 1 gives
        // 2 and mode 2 about 3.46. Signs are lost, as both sides are taken as absolute values.
        const double layer = std::pow(std::fabs(layerValues[i]), w);
        const double accumulated = std::fabs(values[i]);
        switch (mode) {
        case 0: values[i] = layer * accumulated; break;
        case 1: values[i] = layer; break;
        case 2: values[i] = layer * std::pow(accumulated, 1.0 - w); break;
        default: break;
        }
    }
}

void VykAnimEvalClassic::BlendRotation(double* values, int count, const double* layerValues, int layerCount,
                                       double w, int mode, int accumulation, int order)
{
    using namespace vyk_anim_eval_classic_detail;
    if (accumulation == 1) {
        BlendValues(values, count, layerValues, layerCount, w, mode);
        return;
    }
    if (accumulation != 0)
        return;
    // Rotation always works on three angles; those missing on either side count as 0.
    VykVector4 layerEuler;
    VykVector4 accumulatedEuler;
    for (int i = 0; i < 3; ++i) {
        layerEuler[i] = i < layerCount ? layerValues[i] : 0.0;
        accumulatedEuler[i] = i < count ? values[i] : 0.0;
    }
    const VykQuaternion accumulated = EulerToQuaternion(accumulatedEuler, order);
    VykQuaternion weighted = EulerToQuaternion(layerEuler, order);
    VykQuaternion result;
    switch (mode) {
    case 0:
        weighted.Scale(w);
        // Quaternion products do not commute, so swapping the factors would apply the layer's turn
        // in another frame.
        result = accumulated * weighted;
        break;
    case 1:
        weighted.Scale(w);
        result = weighted;
        break;
    case 2:
        // The weight is the position on the arc: 0 keeps the accumulated rotation, 1 reaches the
        // layer's.
        result = accumulated.Slerp(weighted, w);
        break;
    default:
        break;
    }
    const VykVector4 euler = QuaternionToEuler(result, order);
    // All three angles are rewritten together, so a layer with keys on one axis can change the
    // other two.
    for (int i = 0; i < 3 && i < count; ++i)
        values[i] = euler[i];
}
