// The layer and time-warp merge of a KF curve node: its layers folded by
// layer type and its time warp applied at every sample, the samples written
// into new curves that go to one receiver.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeScratch.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <algorithm>

namespace kf_curve_node_merge_detail {

// Values carried per sample: every channel, and at least a quaternion's four.
int BufferSize(const KFCurveNode& node)
{
    return std::max({4, node.GetChainRawValueCount(), node.GetMergeChannelCount()});
}

// A null list gives false. What a missing list means is left to the callers, which treat it
// differently.
bool Listed(const VykArray<int32_t>* ids, int32_t id)
{
    for (int i = 0; ids && i < ids->GetCount(); ++i) {
        if ((*ids)[i] == id)
            return true;
    }
    return false;
}

// Operand order matters for types 2 and 4, where a is the left factor. Callers pass out as a or b
// too, which works because the rotation helpers finish their product before writing. For an
// unlisted type a is kept.
void Combine(int type, int n, double* out, const double* a, const double* b)
{
    switch (type) {
    case 0:
    case 1:
        for (int i = 0; i < n; ++i)
            out[i] = a[i] + b[i];
        break;
    case 3:
        for (int i = 0; i < n; ++i)
            out[i] = a[i] * b[i];
        break;
    case 2:
        KFCurveComposeEulerXYZ(out, a, b);
        break;
    case 4:
        KFCurveMultiplyQuaternions(out, a, b);
        break;
    default:
        std::copy(a, a + n, out);
        break;
    }
}

// Gives the value that cancels a under Combine: 5 becomes -5 for the additive types, and 4 becomes
// 0.25 for type 3.
void Invert(int type, int n, double* out, const double* a)
{
    switch (type) {
    case 0:
    case 1:
        for (int i = 0; i < n; ++i)
            out[i] = -a[i];
        break;
    case 3:
        for (int i = 0; i < n; ++i)
            out[i] = 1.0 / a[i];
        break;
    case 2: {
        // Euler angles cannot be negated one by one, because undoing a rotation also reverses the
        // order of its axes. The matrix inverse takes care of that.
        VykAffineMatrix m;
        m.SetR(VykVector4(a[0], a[1], a[2], 0.0));
        const VykVector4 r = m.Inverse().GetR();
        out[0] = r[0], out[1] = r[1], out[2] = r[2];
        break;
    }
    case 4:
        // The conjugate equals the inverse for unit quaternions, so the input has to be
        // normalised.
        out[0] = -a[0], out[1] = -a[1], out[2] = -a[2], out[3] = a[3];
        break;
    default:
        std::copy(a, a + n, out);
        break;
    }
}

} // namespace kf_curve_node_merge_detail

void KFCurveComposeEulerXYZ(double* out, const double* a, const double* b)
{
    VykAffineMatrix ma, mb;
    ma.SetR(VykVector4(a[0], a[1], a[2], 0.0));
    mb.SetR(VykVector4(b[0], b[1], b[2], 0.0));
    // The product is complete in r before out is written, so out may be the same array as a or b.
    const VykVector4 r = (ma * mb).GetR();
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

void KFCurveMultiplyQuaternions(double* out, const double* a, const double* b)
{
    const VykQuaternion q = VykQuaternion(a[0], a[1], a[2], a[3]) * VykQuaternion(b[0], b[1], b[2], b[3]);
    for (int i = 0; i < 4; ++i)
        out[i] = q[i];
}

// Children take precedence over the node's own curve, which counts as a single channel only when
// there are none.
int KFCurveNode::GetMergeChannelCount() const { return GetCount() > 0 ? GetCount() : (mCurve ? 1 : 0); }

// A node without children stands for its own channel whatever the index, so callers bound i by
// GetMergeChannelCount.
KFCurveNode* KFCurveNode::MergeChannelNode(int i) { return GetCount() == 0 ? this : (i < GetCount() ? Get(i) : nullptr); }

void KFCurveNode::CombineLayerValues(double* out, const double* a, const double* b) const
{
    kf_curve_node_merge_detail::Combine(mLayerType, GetMergeChannelCount(), out, a, b);
}

void KFCurveNode::InvertLayerValues(double* out, const double* a) const
{
    kf_curve_node_merge_detail::Invert(mLayerType, GetMergeChannelCount(), out, a);
}

void KFCurveNode::FoldLayer(double* values, VykTime time, int* lastIndex)
{
    KFCurveNodeScratch own(kf_curve_node_merge_detail::BufferSize(*this));
    // EvaluateOwn returns the position after the last value written, so the difference is the
    // number of values. A layer that yields none leaves the running values alone.
    const int n = int(EvaluateOwn(own.Data(), time, lastIndex, false) - own.Data());
    // The layer's own type decides how it is folded, with the values gathered so far as left
    // operand. Calling this in chain order is therefore part of the result.
    if (n > 0)
        kf_curve_node_merge_detail::Combine(mLayerType, n, values, values, own.Data());
}

void KFCurveNode::EvaluateLayers(double* values, VykTime time, const VykArray<int32_t>* layerIds, int listIndex,
                                 int* lastIndex)
{
    // Walks the chain and the id list together, so the list must be sorted upwards. With ids 1, 3
    // and layers 0 to 3, layer 0 is skipped, 1 folded, 2 skipped and 3 folded. A null list folds
    // the whole chain. The caller must have filled values, normally with neutral ones.
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        if (layerIds) {
            while (listIndex < layerIds->GetCount() && (*layerIds)[listIndex] < node->mLayerId)
                ++listIndex;
            // The list is used up, and the remaining layers have higher ids, so none of them can
            // match.
            if (listIndex >= layerIds->GetCount())
                return;
            if ((*layerIds)[listIndex] > node->mLayerId)
                continue;
            ++listIndex;
        }
        node->FoldLayer(values, time, lastIndex);
    }
}

void KFCurveNode::SplitLayersAround(const VykArray<int32_t>* layerIds, int32_t targetLayerId,
                                    VykArray<KFCurveNode*>& below, VykArray<KFCurveNode*>& above)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        // This is a plain search, so the list needs no order here. The target layer itself lands
        // in neither array, and both arrays keep chain order.
        if (layerIds && !kf_curve_node_merge_detail::Listed(layerIds, node->mLayerId))
            continue;
        if (node->mLayerId < targetLayerId)
            below.Add(node);
        else if (node->mLayerId > targetLayerId)
            above.Add(node);
    }
}

// Solves below * x * above = reference for x, the value the target layer needs so that the full
// stack gives the reference. For an additive type with reference 10, layers below summing to 3 and
// above to 2, out goes from 10 to 7 to 5.
void KFCurveNode::ResolveTargetLayerValue(double* out, const double* reference, VykTime time,
                                          const VykArray<KFCurveNode*>& below, const VykArray<KFCurveNode*>& above,
                                          double* previous)
{
    const int size = kf_curve_node_merge_detail::BufferSize(*this);
    const int n = GetMergeChannelCount();
    std::copy(reference, reference + size, out);
    KFCurveNodeScratch fold(size), inverse(size);
    auto foldOf = [&](const VykArray<KFCurveNode*>& nodes) {
        // Each group is folded from neutral first and inverted as a whole, which keeps the order
        // right for rotations.
        WriteNeutral(fold.Data(), size);
        for (int i = 0; i < nodes.GetCount(); ++i)
            nodes[i]->FoldLayer(fold.Data(), time, nullptr);
        InvertLayerValues(inverse.Data(), fold.Data());
    };
    if (below.GetCount() > 0) {
        foldOf(below);
        // The inverse of the lower layers goes on the left and that of the upper ones on the
        // right. Swapping the sides would give a wrong result for rotation types.
        CombineLayerValues(out, inverse.Data(), out);
    }
    if (above.GetCount() > 0) {
        foldOf(above);
        CombineLayerValues(out, out, inverse.Data());
    }
    // Several angle triples describe the same rotation. Taking the one nearest the previous sample
    // keeps the curves from jumping between them.
    if (mLayerType == 2 && n >= 3) {
        VykVector4 closest;
        VykRotationOrder::ClosestEuler(mRotationOrder, closest, VykVector4(out[0], out[1], out[2], 0.0),
                                       VykVector4(previous[0], previous[1], previous[2], 0.0));
        out[0] = closest[0], out[1] = closest[1], out[2] = closest[2];
    }
    // This carries state to the next call, so samples must be resolved in time order with the same
    // previous buffer.
    std::copy(out, out + size, previous);
}

void KFCurveNode::NeutraliseMergedLayers(const VykArray<int32_t>* layerIds, int32_t targetLayerId, int32_t flags,
                                         VykTime start, VykTime stop)
{
    const int size = kf_curve_node_merge_detail::BufferSize(*this);
    KFCurveNodeScratch neutral(size);
    WriteNeutral(neutral.Data(), size);
    KFCurve* flat = KFCurve::Create();
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        // With a list, the listed layers are reset. Without one, all are reset except the target
        // when flag 0x8 or 0x10 makes it the receiver.
        if (layerIds ? !kf_curve_node_merge_detail::Listed(layerIds, node->mLayerId)
                     : (flags & 0x18) && node->mLayerId == targetLayerId)
            continue;
        for (int i = 0; i < node->GetCount() && i < size; ++i) {
            KFCurve* curve = node->Get(i)->GetCurve();
            if (!curve)
                continue;
            // One flat curve serves every channel, so its value has to be set again before each
            // use: for a quaternion 0, 0, 0 and then 1.
            flat->SetDefaultValue(float(neutral[i]));
            flat->SetEvaluationCache(VykTime(0), float(neutral[i]));
            curve->ReplaceRange(*flat, start, stop, false, true, VykTime(0));
        }
    }
    KFCurve::Destroy(flat);
}

void KFCurveNode::RemoveMergedLayers(const VykArray<int32_t>* layerIds, int32_t targetLayerId, int32_t flags)
{
    // A null list removes nothing.
    for (int l = 0; layerIds && l < layerIds->GetCount(); ++l) {
        const int32_t id = (*layerIds)[l];
        // Under 0x8 the target stays, because the merged range is later written into its existing
        // curves.
        if ((flags & 0x8) && id == targetLayerId)
            continue;
        KFCurveNode* before = nullptr;
        KFCurveNode* node = this;
        while (node && node->mLayerId != id) {
            before = node;
            node = node->mNextLayer;
        }
        if (!node)
            continue;
        // The base node heads the chain and cannot be unlinked, so its child curves are emptied
        // instead.
        if (id == 0) {
            for (int i = 0; i < GetCount(); ++i) {
                if (KFCurve* curve = Get(i)->GetCurve())
                    curve->ClearKeys();
            }
        } else if (before) {
            before->mNextLayer = node->mNextLayer;
            // Detached before it is destroyed, so that the layers after it stay with the chain.
            node->mNextLayer = nullptr;
            KFCurveNode::Destroy(node);
        }
    }
}

KFCurveNode* KFCurveNode::MergeTargetLayer(int32_t targetLayerId)
{
    KFCurveNode* node = this;
    while (node && node->mLayerId < targetLayerId)
        node = node->mNextLayer;
    if (node && node->mLayerId == targetLayerId)
        return node;
    // Creates the layer when it is absent, for instance after RemoveMergedLayers took it out. The
    // result can still be null on a node that is not layered, which the caller tests for.
    EnsureLayer(targetLayerId);
    return FindLayer(targetLayerId);
}

// Samples the layers at rising times and appends each value to result. Without a reference the
// value is the fold of the layers; with one it is what the target layer must hold to reproduce the
// reference. When sparse is given, extra samples are taken around layer keys, and sparse itself
// receives keys only at the layers' key times.
void KFCurveNode::MergeSamples(KFCurveNode* result, KFCurveNode* sparse, const VykArray<int32_t>* layerIds,
                               int32_t targetLayerId, VykTime start, VykTime stop, VykTime period,
                               KFCurveNode* reference, bool useTimeWarp, const KFCurveMergeOptions* options)
{
    using namespace kf_curve_node_merge_detail;
    const int size = BufferSize(*this);
    KFCurveNode* warp = useTimeWarp ? mTimeWarp : nullptr;
    VykArray<KFCurveNode*> below, above;
    // The split depends on ids alone, so it is made once and used for every sample.
    if (reference)
        SplitLayersAround(layerIds, targetLayerId, below, above);
    KFCurveNodeScratch values(size), previous(size), warped(warp ? std::max(4, warp->GetRawValueCount()) : 1);
    previous[3] = 1.0;
    const bool eulerResult = !reference && result->mLayerType == 2 && result->GetCount() == 3 && !result->mCurve;
    if (start.Get() > stop.Get())
        return;

    // Key-aware candidates: W and Y a step before and after the pending layer
    // key time X, tried before the next periodic sample P and after the last
    // sample U.
    const int64_t step = sparse ? std::max<int64_t>(options->step.Get(), 1) : 0;
    VykArray<KFCurveKeyCursor> cursors;
    VykArray<int32_t> channelList;
    int layerCount = 0;
    if (sparse) {
        // Each layer takes exactly four cursor slots, so channel c of layer l is at l * 4 + c.
        // Slots without a curve stay empty, including all four of a node with more than four
        // children.
        for (KFCurveNode* node = this; node; node = node->mNextLayer, ++layerCount) {
            KFCurveKeyCursor none;
            for (int c = 0; c < 4; ++c)
                cursors.Add(none);
            KFCurveKeyCursor* group = &cursors[layerCount * 4];
            if (node->GetCount() == 0)
                group[0].curve = node->mCurve;
            else if (node->GetCount() <= 4) {
                for (int c = 0; c < node->GetCount(); ++c)
                    group[c].curve = node->Get(c)->mCurve;
            }
        }
    }
    // INT64_MAX means that no such time exists. It is passed through unchanged, and overflow in
    // either direction maps to it, which drops the candidate since it can never lie below p.
    auto offset = [](int64_t t, int64_t d) {
        int64_t out;
        return t == INT64_MAX || __builtin_add_overflow(t, d, &out) ? INT64_MAX : out;
    };
    // The sample before the first lies below the time range for a start at
    // its lower end.
    int64_t u = 0;
    if (__builtin_sub_overflow(start.Get(), step, &u))
        u = INT64_MIN;
    // Starting with u one step before start excludes w, and x equals p, so the first sample is
    // taken exactly at start.
    int64_t x = start.Get(), w = offset(x, -step), y = offset(x, step), p = start.Get();
    for (;;) {
        int64_t t = p;
        if (sparse) {
            // The earliest candidate strictly between the last sample and the next periodic one
            // wins. With u = 100, p = 200, step 10 and a key at 150, the samples are 140, 150, 160
            // and then 200.
            for (int64_t candidate : {w, x, y}) {
                if (candidate > u && candidate < p) {
                    t = candidate;
                    break;
                }
            }
        }
        const VykTime at(t);
        VykTime local = at;
        if (warp) {
            warp->EvaluateCurves(warped.Data(), at);
            // The warp's first value is a time in seconds. Layers are read at this local time,
            // while keys are still written at the unwarped time.
            local.SetSecondDouble(warped[0]);
        }
        if (!reference) {
            WriteNeutral(values.Data(), size);
            EvaluateLayers(values.Data(), local, layerIds, 0);
        } else {
            KFCurveNodeScratch own(std::max(size, BufferSize(*reference)));
            // Channels that the reference does not write keep their neutral value.
            WriteNeutral(own.Data(), size);
            reference->EvaluateOwn(own.Data(), local, nullptr, false);
            ResolveTargetLayerValue(values.Data(), own.Data(), local, below, above, previous.Data());
        }
        if (GetCount() > 0) {
            if (eulerResult) {
                double closest[3];
                // Compares with the key appended just before, so the rotation curves stay
                // continuous. This depends on samples arriving in time order.
                result->ClosestEulerToPreviousKey(closest, values.Data(), at);
                std::copy(closest, closest + 3, values.Data());
            }
            result->KeyAppend(at, values.Data(), false);
        } else if (result->mCurve) {
            result->mCurve->AppendKeyFast(at, float(values[0]));
        }
        if (sparse) {
            if (t == x) {
                if (GetCount() == 0) {
                    if (sparse->mCurve)
                        sparse->mCurve->AppendKeyFast(at, float(values[0]));
                } else {
                    // channelList was filled when x was found and names the channels with a key
                    // there. The others get no sparse key at this time.
                    for (int i = 0; i < channelList.GetCount(); ++i) {
                        const int c = channelList[i];
                        if (c < sparse->GetCount() && sparse->Get(c)->mCurve)
                            sparse->Get(c)->mCurve->AppendKeyFast(at, float(values[c]));
                    }
                }
            }
            if (t >= x) {
                x = KFCurveNextLayerKeyTime(t, cursors.GetArray(), layerCount, channelList);
                w = offset(x, -step);
            }
            // y is moved separately from x. After the sample at x, x already points to the next
            // key while y still has to give the sample just behind the old one.
            if (t >= y)
                y = offset(x, step);
        }
        // The periodic time advances only once it has been sampled, not after an extra sample
        // before it. Overflow means there is no further period and ends the loop.
        if (t >= p && __builtin_add_overflow(p, period.Get(), &p))
            break;
        u = t;
        // Tested after writing, so one sample lies beyond stop: 0 to 100 with period 30 gives 0,
        // 30, 60, 90 and 120.
        if (t > stop.Get())
            break;
    }
}

// Works in three stages whose order matters: the merged curves are built on separate nodes, then
// the source layers are reset or removed, then the curves go to the receiver. Sampling has to come
// first because it reads the layers, and delivery last so that the reset does not touch the new
// curves.
void KFCurveNode::MergeLayersAndTimeWarp(const VykArray<int32_t>* layerIds, int32_t targetLayerId, int32_t flags,
                                         VykTime start, VykTime stop, VykTime period, KFCurveNode* destination,
                                         KFCurveNode* reference, bool useTimeWarp, const KFCurveMergeOptions* options)
{
    using namespace kf_curve_node_merge_detail;
    // Samples run to the first one after stop: refused below one tick or
    // beyond what a curve holds.
    if (period.Get() < 1)
        return;
    // 128 bits are needed because stop minus start can exceed a 64-bit value. From 0 to 100 with
    // period 30 the count is 3 + 2 = 5.
    if (start.Get() <= stop.Get() &&
        (__int128(stop.Get()) - start.Get()) / period.Get() + 2 > __int128(KFCurve::kMaxSampleCount))
        return;
    const int channels = GetMergeChannelCount();
    const bool keyAware = options && options->keyAware;

    KFCurveNode* result = Copy(false, false, false, -1);
    result->CreateLeafCurves();
    KFCurveNode* sparse = nullptr;
    if (keyAware && !layerIds && AreAllKeysInterpolation(eVykKeyConstant, reference == nullptr)) {
        // Step curves: constant keys at the layers' key times.
        result->MergeConstantKeys(this, start, stop);
    } else {
        if (keyAware) {
            sparse = Copy(false, false, false, -1);
            sparse->CreateLeafCurves();
        }
        MergeSamples(result, sparse, layerIds, targetLayerId, start, stop, period, reference, useTimeWarp, options);
        if (sparse) {
            // The dense result is the shape that the sparse keys are fitted to, so it must be
            // complete at this point. Tangents are fixed before keys are refined.
            if (options->fixTangents)
                sparse->FixKeyTangents(result, options->step, options->tangentTolerance);
            if (options->refine)
                sparse->RefineKeys(result, options->refineTolerance, options->refineDivisions,
                                   options->refineFixesTangents, options->step, options->tangentTolerance, false);
            // After the swap, result is the curve set to deliver and sparse the one to discard,
            // whichever of the two was asked for.
            if (!options->denseOutput)
                std::swap(result, sparse);
            KFCurveNode::Destroy(sparse);
        }
    }

    // The result curves, taken out of the result node: one receiver gets them.
    VykArray<KFCurve*> curves;
    for (int i = 0; i < channels; ++i) {
        KFCurveNode* channel = result->MergeChannelNode(i);
        KFCurve* curve = channel ? channel->mCurve : nullptr;
        // The channel lets go of its curve here, so destroying the result node below leaves the
        // collected curves alive.
        if (channel)
            channel->SetCurve(nullptr, false);
        curves.Add(curve);
    }
    KFCurveNode::Destroy(result);

    // Flag 0x4 takes precedence over 0x2, so layers are either reset within the range or removed,
    // not both.
    if (flags & 0x4)
        NeutraliseMergedLayers(layerIds, targetLayerId, flags, start, stop);
    else if (flags & 0x2)
        RemoveMergedLayers(layerIds, targetLayerId, flags);

    // Looked up only now, because the removal above may have deleted the target layer. An explicit
    // destination overrides the target flags.
    KFCurveNode* target = !destination && (flags & 0x18) ? MergeTargetLayer(targetLayerId) : nullptr;
    if (destination) {
        for (int i = 0; i < channels; ++i) {
            // A source without children writes to the destination node itself, otherwise channels
            // are paired by index.
            KFCurveNode* channel = mCurve && GetCount() == 0 ? destination
                                                            : (i < destination->GetCount() ? destination->Get(i) : nullptr);
            if (channel && curves[i]) {
                channel->ReplaceCurve(curves[i]);
                // Clearing the entry marks the curve as handed over, which keeps the final loop
                // from destroying it.
                curves[i] = nullptr;
            }
        }
    } else if (target && (flags & 0x8)) {
        // Replace takes a node, so the curves are wrapped in a temporary copy. Under 0x8 only the
        // range from start to stop is exchanged, and the target's keys outside it remain.
        KFCurveNode* copy = target->Copy(false, false, false, -1);
        for (int i = 0; i < channels; ++i) {
            KFCurveNode* channel = copy->MergeChannelNode(i);
            if (channel && curves[i]) {
                channel->SetCurve(curves[i], true);
                curves[i] = nullptr;
            }
        }
        target->Replace(copy, start, stop, false, true, VykTime(0));
        KFCurveNode::Destroy(copy);
    } else if (target) {
        for (int i = 0; i < channels; ++i) {
            KFCurveNode* channel = target->MergeChannelNode(i);
            if (!channel || !curves[i])
                continue;
            // Here the whole curve is exchanged, so colour and tag are copied over before the old
            // curve is replaced.
            if (const KFCurve* old = channel->mCurve) {
                const float* colour = old->GetColor();
                curves[i]->SetColor(colour[0], colour[1], colour[2]);
                curves[i]->SetTag(old->GetTag());
            }
            channel->ReplaceCurve(curves[i]);
            curves[i] = nullptr;
        }
    }
    // Curves that found no matching channel, or had no receiver at all, are still owned here and
    // are freed.
    for (int i = 0; i < curves.GetCount(); ++i)
        KFCurve::Destroy(curves[i]);
}
