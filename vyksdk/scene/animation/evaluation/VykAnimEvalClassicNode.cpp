// The node transform side of the classic evaluator: local T, R, S over the
// layers of the current stack with limits, the global matrix with pivots,
// rotation space, inherit type, parent and look-at target, and the local
// matrix relative to the parent.
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalStampSpan.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimSources.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykTransformEvaluation.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykGraphStamp.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <cmath>

namespace vyk_anim_eval_classic_node_detail {

constexpr double kLookAtTolerance = 1e-6;

VykVector4 ReadVector(const VykProperty& property)
{
    if (!property.IsValid())
        return VykVector4(0.0, 0.0, 0.0, 0.0);
    const VykDouble3 v = property.GetDouble3();
    return VykVector4(v[0], v[1], v[2], 0.0);
}

bool ReadBool(const VykProperty& property) { return property.IsValid() && property.GetBool(); }

// Keeps the property reads the record holds while neither the node's page
// nor the page it is instanced from was written since (their write stamps
// are those noted; no two pages share one), drops them otherwise. Reads are
// kept only when no one hears the node's read requests (a node class that
// does may answer each read its own way) and every value comes from those
// two pages.
void RenewPropertyReads(VykNodeEvalState& state, const VykNode* node)
{
    const VykPropertyPage* page = node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetHandle().GetPage();
    const VykPropertyPage* from = page ? page->GetInstancedFrom() : nullptr;
    const VykObject* owner = page ? page->GetOwner() : nullptr;
    const bool unheard =
        !owner || !owner->GetObjectFlags(eVykObjectConstructed) || owner->HearsOnlyPropertyWrites();
    const bool keeps = page && unheard && !(from && from->GetInstancedFrom());
    const uint64_t pageStamp = keeps ? page->GetWriteStamp() : 0;
    const uint64_t classStamp = keeps && from ? from->GetWriteStamp() : 0;
    if (pageStamp != 0 && state.readPageStamp == pageStamp && state.readClassStamp == classStamp)
        return;
    state.readPageStamp = pageStamp;
    state.readClassStamp = classStamp;
    state.readMask = 0;
}

// The bits of VykNodeEvalState::readMask.
constexpr uint32_t kReadInheritType = 1u << 3;

// ReadVector of T (0), R (1) or S (2), through the record's reads.
VykVector4 ReadVectorKept(VykNodeEvalState& state, int which, const VykProperty& property)
{
    const uint32_t bit = 1u << which;
    VykDouble3& kept = state.readVectors[which];
    if (state.readMask & bit)
        return VykVector4(kept[0], kept[1], kept[2], 0.0);
    const VykVector4 read = ReadVector(property);
    if (state.readPageStamp != 0) {
        kept = VykDouble3(read[0], read[1], read[2]);
        state.readMask |= bit;
    }
    return read;
}

// The inherit type property's int, through the record's reads.
int32_t ReadInheritTypeKept(VykNodeEvalState& state, const VykProperty& property)
{
    if (state.readMask & kReadInheritType)
        return state.readInheritType;
    const int32_t read = property.GetInt();
    if (state.readPageStamp != 0) {
        state.readInheritType = read;
        state.readMask |= kReadInheritType;
    }
    return read;
}

// Direction times the 3x3 part of m.
VykVector4 Rotate(const VykVector4& v, const VykAffineMatrix& m)
{
    VykVector4 result(0.0, 0.0, 0.0, 0.0);
    for (int c = 0; c < 3; ++c)
        result[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c];
    return result;
}

// Copies up to three values of a curve node's evaluation into the vector;
// channels is the node's evaluated channel count, which scratch holds.
void EvaluateInto(VykAnimCurveNode* curveNode, int channels, VykVector4& out, double* scratch, const VykTime& time)
{
    curveNode->Evaluate(scratch, time);
    for (int i = 0; i < 3 && i < channels; ++i)
        out[i] = scratch[i];
}

// The scene's up direction (world Y turned by the scene's axis system) and
// the fallback used when the direction to the target is parallel to it.
void DefaultUp(const VykNode* node, const VykVector4& x, VykVector4& up, VykVector4& fallback)
{
    up = VykVector4(0.0, 1.0, 0.0, 0.0);
    fallback = VykVector4(0.0, 0.0, x[1], 0.0);
    const VykScene* scene = node->GetScene();
    const VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings)
        return;
    VykAffineMatrix axes;
    settings->GetAxisSystem().GetAxisMatrix(axes);
    up = Rotate(VykVector4(0.0, 1.0, 0.0, 0.0), axes);
    fallback = Rotate(VykVector4(0.0, 0.0, up.DotProduct(x), 0.0), axes);
}

// The rotation that turns the node's X axis along x (normalised), its Y
// axis towards the up vector, followed by the post-target rotation acting first.
VykAffineMatrix LookAtRotation(VykAnimEvaluator* evaluator, VykNode* node, const VykVector4& x,
                               const VykVector4& tg, const VykTime& time, int pivotSet)
{
    VykVector4 up;
    VykVector4 fallback;
    DefaultUp(node, x, up, fallback);
    VykNode* upNode = node->GetTargetUp();
    if (upNode) {
        const VykNodeEvalState* upState = evaluator->GetNodeState(upNode, time, pivotSet, false, false);
        up = upState->globalTransform.GetT() - tg;
        up[3] = 0.0;
        fallback = VykVector4(0.0, 0.0, 0.0, 0.0);
    }
    VykVector4 z = x.CrossProduct(up);
    if (z.Length() < kLookAtTolerance)
        up = fallback;
    // An up node on the line towards the target has no fallback of its own:
    // the scene's up vector decides instead of a zero axis.
    if (upNode && up.Length() < kLookAtTolerance) {
        DefaultUp(node, x, up, fallback);
        if (x.CrossProduct(up).Length() < kLookAtTolerance)
            up = fallback;
    }
    up.Normalize();
    z = x.CrossProduct(up);
    if (z.DotProduct(x) < -kLookAtTolerance)
        z = -z;
    VykVector4 y = z.CrossProduct(x);
    if (y.DotProduct(z) < -kLookAtTolerance)
        y = -y;
    y.Normalize();
    z.Normalize();
    VykAffineMatrix frame;
    frame[0] = VykDouble4(x[0], x[1], x[2], 0.0);
    frame[1] = VykDouble4(y[0], y[1], y[2], 0.0);
    frame[2] = VykDouble4(z[0], z[1], z[2], 0.0);
    VykAffineMatrix post;
    post.SetRotationEulerXYZ(node->GetPostTargetRotation());
    return frame * post;
}

// Drops the state's graph lookups when the object graph changed since they
// were made (evaluators joining or leaving containers aside), and looks the
// parent up again then.
void RefreshGraphLookups(VykNodeEvalState& state, VykNode* node)
{
    const uint64_t stamp = VykGraphStamp::Get();
    if (VykAnimEvalStampSpan::Holds(state.graphStamp, stamp)) {
        state.graphStamp = stamp;
        return;
    }
    state.graphStamp = stamp;
    state.parent = node->GetParent();
    state.parentState = nullptr;
    state.curveNodeLayer = nullptr;
}

// The curve nodes of T, R and S in the layer (null where none), looked up
// once per layer while the graph stays as it is. They are read from the
// properties' sources: the record keeps them for the stamp, so the
// evaluator's cache of curve nodes by property would add nothing but three
// entries per node.
void CurveNodesOfLayer(VykNodeEvalState& state, VykNode* node, const VykProperty* const* trs, VykAnimLayer* layer,
                       VykAnimCurveNode** out)
{
    RefreshGraphLookups(state, node);
    if (state.curveNodeLayer != layer) {
        for (int v = 0; v < 3; ++v)
            state.curveNodes[v] = trs[v]->IsValid() ? vyk_anim_sources::CurveNodeInLayer(*trs[v], layer) : nullptr;
        state.curveNodeLayer = layer;
    }
    for (int v = 0; v < 3; ++v)
        out[v] = state.curveNodes[v];
}

// Marks a node state as under evaluation for the length of a scope.
class EvaluationScope
{
public:
    explicit EvaluationScope(VykNodeEvalState& state) : mState(state) { ++mState.evaluating; }
    ~EvaluationScope() { --mState.evaluating; }
    EvaluationScope(const EvaluationScope&) = delete;
    EvaluationScope& operator=(const EvaluationScope&) = delete;

private:
    VykNodeEvalState& mState;
};

} // namespace vyk_anim_eval_classic_node_detail

void VykAnimEvalClassic::EvaluateNodeState(VykNodeEvalState& state, VykNode* node, const VykTime& time,
                                           int pivotSet, bool applyTarget)
{
    if (!node)
        return;
    // A node reached again while it is evaluated twice over is part of a
    // connection cycle; it keeps what it holds instead of recursing forever.
    if (state.evaluating >= 2)
        return;
    vyk_anim_eval_classic_node_detail::EvaluationScope scope(state);
    state.transform = &node->GetTransform();
    if (pivotSet == 1)
        node->LoadPivotSet(1);
    // The calling thread's cache, found once for the whole evaluation.
    VykAnimEvalState* cache = GetEvalState();
    VykAnimStack* stack = UseCurrentStack(cache);
    ComputeLocalTRS(state, node, time, stack);
    const VykProperty& inheritType = node->GetNodeProperties()[VykNodeProperty::InheritType];
    if (inheritType.IsValid()) {
        // An unknown inherit type composes as type 0 rather than leaving the
        // global matrix of another time. The record is written only when it
        // differs, so that evaluations on several threads, which find it
        // written, only read the node.
        const int32_t read = vyk_anim_eval_classic_node_detail::ReadInheritTypeKept(state, inheritType);
        const int32_t type = read >= 0 && read <= 2 ? read : 0;
        if (node->GetTransform().GetInheritType() != type)
            node->GetTransform().SetInheritType(type);
    }
    ComposeGlobalTransform(cache, state, node, time, pivotSet, applyTarget);
    if (pivotSet == 1)
        node->LoadPivotSet(0);
    // The local matrix waits until it is asked for.
    state.localValid = false;
    state.valid = true;
}

void VykAnimEvalClassic::EvaluateNodeLocalTransform(VykNodeEvalState& state, VykNode* node, const VykTime& time,
                                                    int pivotSet, bool applyTarget)
{
    ComputeLocalTransform(state, node, time, pivotSet, applyTarget);
    state.localValid = true;
}

VykAnimStack* VykAnimEvalClassic::UseCurrentStack(VykAnimEvalState* cache)
{
    if (!cache)
        return GetCurrentStack();
    VykAnimEvalGraphLookups& lookups = cache->GetGraphLookups();
    const uint64_t stamp = VykGraphStamp::Get();
    if (lookups.sceneStamp != stamp) {
        lookups.scene = GetScene();
        lookups.sceneStamp = stamp;
    }
    return lookups.scene ? lookups.scene->GetCurrentAnimationStack() : nullptr;
}

VykNode* VykAnimEvalClassic::ParentOf(VykNodeEvalState& state, VykNode* node)
{
    vyk_anim_eval_classic_node_detail::RefreshGraphLookups(state, node);
    return state.parent;
}

VykNodeEvalState* VykAnimEvalClassic::ParentRecordOf(VykAnimEvalState* cache, VykNodeEvalState& state,
                                                     VykNode* parent, const VykTime& time)
{
    if (!cache) {
        state.parentState = nullptr;
        return nullptr;
    }
    // The record stays the parent's while the cache keeps it, through resets.
    if (cache->GetTime().Get() != time.Get())
        cache->SetTime(time);
    VykNodeEvalState* known = cache->GetNodeState(parent, state.parentState);
    state.parentState = known;
    return known;
}

const VykNodeEvalState* VykAnimEvalClassic::ParentStateOf(VykAnimEvalState* cache, VykNodeEvalState& state,
                                                          VykNode* node, const VykTime& time, int pivotSet,
                                                          bool applyTarget)
{
    VykNode* parent = ParentOf(state, node);
    if (!parent)
        return nullptr;
    VykNodeEvalState* parentState = ParentRecordOf(cache, state, parent, time);
    if (!parentState || parentState->valid)
        return parentState;
    // The ancestors above the parent that wait for evaluation are evaluated
    // from the top down first, so that each finds its own parent evaluated:
    // a chain of any depth costs no stack. The walk stops at a record under
    // evaluation (a connection cycle), which is left to the evaluation below.
    VykArray<ChainLink> pending;
    VykNodeEvalState* upperState = parentState;
    VykNode* upper = parent;
    for (;;) {
        VykNode* above = ParentOf(*upperState, upper);
        VykNodeEvalState* aboveState = above ? ParentRecordOf(cache, *upperState, above, time) : nullptr;
        if (!aboveState || aboveState->valid || aboveState->evaluating != 0)
            break;
        pending.Add(ChainLink{aboveState, above});
        upperState = aboveState;
        upper = above;
    }
    for (int i = pending.GetCount() - 1; i >= 0; --i) {
        if (!pending[i].state->valid)
            EvaluateNodeState(*pending[i].state, pending[i].node, time, pivotSet, applyTarget);
    }
    EvaluateNodeState(*parentState, parent, time, pivotSet, applyTarget);
    return parentState;
}

const VykAnimEvalClassic::LayerSlot* VykAnimEvalClassic::UseStackLayers(VykAnimStack* stack, int& count)
{
    count = 0;
    VykAnimEvalState* cache = GetEvalState();
    if (!cache)
        return nullptr;
    VykAnimEvalGraphLookups& lookups = cache->GetGraphLookups();
    const uint64_t stamp = VykGraphStamp::Get();
    if (lookups.layersStamp != stamp || lookups.layersStack != stack) {
        lookups.layers.Clear();
        const int layers = stack->GetLayerCount();
        for (int i = 0; i < layers; ++i) {
            VykAnimLayer* layer = stack->GetLayer(i);
            lookups.layers.Add(LayerSlot{layer, layer && layer->GetMemberCount() > 0});
        }
        lookups.layersStamp = stamp;
        lookups.layersStack = stack;
    }
    count = lookups.layers.GetCount();
    return lookups.layers.GetArray();
}

bool VykAnimEvalClassic::HasCurveNodeInLayer(const VykProperty& property, VykAnimLayer* layer)
{
    return property.IsValid() && property.GetCurveNodeOfLayer(layer) != nullptr;
}

void VykAnimEvalClassic::EvaluateTRSLayer(VykNodeEvalState& state, VykNode* node, VykVector4& t, VykVector4& r,
                                          VykVector4& s, const VykTime& time, VykAnimLayer* layer, bool blend,
                                          VykAnimCurveNode* const* known)
{
    const VykNodeProperties& properties = node->GetNodeProperties();
    const VykProperty trs[3] = {properties[VykNodeProperty::LclTranslation],
                                properties[VykNodeProperty::LclRotation], properties[VykNodeProperty::LclScaling]};
    VykVector4* vectors[3] = {&t, &r, &s};
    const int components[3] = {eBlendDefault, eBlendRotation, eBlendScaling};
    for (int i = 0; i < 3; ++i) {
        if (!trs[i].IsValid())
            continue;
        if (blend) {
            double values[3] = {(*vectors[i])[0], (*vectors[i])[1], (*vectors[i])[2]};
            BlendLayer(values, 3, trs[i], &state, time, layer, components[i]);
            for (int c = 0; c < 3; ++c)
                (*vectors[i])[c] = values[c];
            continue;
        }
        VykAnimCurveNode* curveNode = known ? known[i] : trs[i].GetCurveNodeOfLayer(layer);
        const int channels = curveNode ? curveNode->GetEvaluatedChannelCount() : 0;
        double* scratch = channels > 0 ? Scratch(channels) : nullptr;
        if (!scratch)
            continue;
        vyk_anim_eval_classic_node_detail::EvaluateInto(curveNode, channels, *vectors[i], scratch, time);
    }
}

void VykAnimEvalClassic::ComputeLocalTRS(VykNodeEvalState& state, VykNode* node, const VykTime& time,
                                         VykAnimStack* stack)
{
    using namespace vyk_anim_eval_classic_node_detail;
    const VykNodeProperties& properties = node->GetNodeProperties();
    const VykProperty& translation = properties[VykNodeProperty::LclTranslation];
    const VykProperty& rotation = properties[VykNodeProperty::LclRotation];
    const VykProperty& scaling = properties[VykNodeProperty::LclScaling];
    const VykProperty* trs[3] = {&translation, &rotation, &scaling};
    RenewPropertyReads(state, node);
    const bool layered = stack && time.Get() != kStaticTime;
    int layerCount = 0;
    const LayerSlot* layers = layered ? UseStackLayers(stack, layerCount) : nullptr;
    auto counts = [](const LayerSlot& slot) { return slot.layer && slot.hasMembers && !slot.layer->GetMute(); };
    // The first counted layer's curve nodes are kept for its evaluation
    // below, so that they are looked up once.
    bool animated[3] = {false, false, false};
    VykAnimCurveNode* firstNodes[3] = {nullptr, nullptr, nullptr};
    int firstLayer = -1;
    for (int i = 0; i < layerCount && !(animated[0] && animated[1] && animated[2]); ++i) {
        if (!counts(layers[i]))
            continue;
        VykAnimLayer* layer = layers[i].layer;
        if (firstLayer < 0) {
            CurveNodesOfLayer(state, node, trs, layer, firstNodes);
            for (int v = 0; v < 3; ++v)
                animated[v] = firstNodes[v] != nullptr;
            firstLayer = i;
        } else {
            for (int v = 0; v < 3; ++v)
                animated[v] = animated[v] || HasCurveNodeInLayer(*trs[v], layer);
        }
    }
    // A vector animated in some counted layer starts from zero, and scaling
    // from 1: the unit scale that layers above the first scale when the
    // first does not animate it (from zero it would stay zero). The others
    // start from the property's value, read only for them.
    VykVector4 t = animated[0] ? VykVector4(0.0, 0.0, 0.0, 1.0) : ReadVectorKept(state, 0, translation);
    VykVector4 r = animated[1] ? VykVector4(0.0, 0.0, 0.0, 1.0) : ReadVectorKept(state, 1, rotation);
    VykVector4 s = animated[2] ? VykVector4(1.0, 1.0, 1.0, 1.0) : ReadVectorKept(state, 2, scaling);
    // The layers from the first counted one on; its switches were read above.
    for (int i = firstLayer; i >= 0 && i < layerCount; ++i) {
        const bool first = i == firstLayer;
        if (!first && !counts(layers[i]))
            continue;
        EvaluateTRSLayer(state, node, t, r, s, time, layers[i].layer, !first, first ? firstNodes : nullptr);
    }

    // A limit record without a minimum or maximum enabled clamps nothing, so
    // its switch is read only when it has one (a node without records of its
    // own has none); the rotation round trip through the rotation space
    // changes the angles even then.
    const VykTransform& transform = node->GetTransform();
    const bool held = transform.HoldsLimitRecord();
    if (held && transform.GetTranslationLimits().GetAnyMinMaxActive() &&
        ReadBool(properties[VykNodeProperty::TranslationActive]))
        transform.GetTranslationLimits().Apply(t, t);
    const bool limitSpaceOnly = node->GetPivots().GetRotationSpaceForLimitOnly(0);
    if ((limitSpaceOnly || (held && transform.GetRotationLimits().GetAnyMinMaxActive())) &&
        ReadBool(properties[VykNodeProperty::RotationActive]))
        transform.ApplyRotationLimits(r, limitSpaceOnly);
    if (held && transform.GetScalingLimits().GetAnyMinMaxActive() &&
        ReadBool(properties[VykNodeProperty::ScalingActive]))
        transform.GetScalingLimits().Apply(s, s);
    state.localTranslation = t;
    state.localRotation = r;
    state.localScaling = s;
}

void VykAnimEvalClassic::ComputeGlobalTransform(VykNodeEvalState& state, VykNode* node, const VykTime& time,
                                                VykAnimStack*, int pivotSet, bool applyTarget)
{
    ComposeGlobalTransform(GetEvalState(), state, node, time, pivotSet, applyTarget);
}

void VykAnimEvalClassic::ComposeGlobalTransform(VykAnimEvalState* cache, VykNodeEvalState& state, VykNode* node,
                                                const VykTime& time, int pivotSet, bool applyTarget)
{
    using namespace vyk_anim_eval_classic_node_detail;
    const VykTransform& transform = node->GetTransform();
    const VykVector4& r = state.localRotation;
    const VykAffineMatrix sl = VykScalingMatrix(state.localScaling);
    VykAffineMatrix rl;
    transform.ComputeRotationMatrix(rl, r, false);
    VykVector4 tl;
    transform.ComputeLocalTranslation(tl, state.localTranslation, rl, sl);

    VykAffineMatrix rg;
    VykAffineMatrix sg;
    VykVector4 tg;
    const VykNodeEvalState* parentState = ParentStateOf(cache, state, node, time, pivotSet, applyTarget);
    // Below a parent placed exactly at the identity (the scene's root) the
    // parent's terms change nothing: they are skipped, giving the same bits.
    if (parentState && parentState->globalTransform.IsIdentity(0.0)) {
        rg = rl;
        transform.ComputeGlobalScaling(sg, VykAffineMatrix(), sl, rl, parentState->localScaling);
        tg = tl;
    } else if (parentState) {
        const VykAffineMatrix& gp = parentState->globalTransform;
        const VykVector4 angles = gp.GetR();
        VykAffineMatrix rp;
        rp.SetRotationEulerXYZ(angles);
        rg = rp * rl;
        // The rotation of finite angles (all but a parent matrix holding NaN)
        // is inverted without the tests it cannot fail.
        const bool finite = std::isfinite(angles[0]) && std::isfinite(angles[1]) && std::isfinite(angles[2]);
        const VykAffineMatrix hp = (finite ? rp.InverseOfRotation() : rp.Inverse()) * gp;
        transform.ComputeGlobalScaling(sg, hp, sl, rl, parentState->localScaling);
        tg = gp.MultT(tl);
    } else {
        rg = rl;
        sg = sl;
        tg = tl;
    }

    VykNode* target = applyTarget ? node->GetTarget() : nullptr;
    if (target) {
        const VykNodeEvalState* targetState = GetNodeState(target, time, pivotSet, false, false);
        VykVector4 x = targetState->globalTransform.GetT() - tg;
        x[3] = 0.0;
        // A target at the node's own position gives no direction: the node
        // keeps its rotation rather than collapsing to a zero matrix.
        if (x.Normalize() != 0.0)
            rg = vyk_anim_eval_classic_node_detail::LookAtRotation(this, node, x, tg, time, pivotSet);
    }

    // A fresh matrix each time: an inherit type that composes nothing leaves
    // the identity rather than another time's result.
    VykAffineMatrix global;
    transform.ComposeMatrix(global, tg, rg, sg);
    state.globalTransform = global;
}

void VykAnimEvalClassic::ComputeLocalTransform(VykNodeEvalState& state, VykNode* node, const VykTime& time,
                                               int pivotSet, bool applyTarget)
{
    const VykNodeEvalState* parentState = ParentStateOf(GetEvalState(), state, node, time, pivotSet, applyTarget);
    if (!parentState) {
        state.localTransform = state.globalTransform;
        return;
    }
    if (parentState->globalTransform.IsIdentity(0.0))
        state.localTransform = state.globalTransform;
    else
        state.localTransform = parentState->globalTransform.Inverse() * state.globalTransform;
}
