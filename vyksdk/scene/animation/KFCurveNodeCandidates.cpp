// Candidates of a KF curve node: a value set at a time without keys,
// returned by later evaluations, moved into the curves of one layer as the
// value that layer must take for the chain to reach it, and finally keyed.
// Quaternion nodes take and give their candidates as Euler angles (XYZ,
// degrees); they become quaternions around the layer computation.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeScratch.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <algorithm>
#include <vector>

namespace kf_curve_node_candidate_detail {

// Goes through a rotation matrix, so the order and unit of the angles are those of the matrix
// class. Exactly three values are read.
VykQuaternion EulerToQuaternion(const double* angles)
{
    VykAffineMatrix m;
    m.SetR(VykVector4(angles[0], angles[1], angles[2], 0.0));
    return m.GetQ();
}

// The way back through the matrix. A rotation has many Euler triples, so the angles written here
// may differ from those once passed to EulerToQuaternion even though the rotation is the same.
// Code that needs continuity with an earlier value has to follow up with ClosestEuler.
void QuaternionToEuler(double* angles, const VykQuaternion& q)
{
    VykAffineMatrix m;
    m.SetQ(q);
    const VykVector4 r = m.GetR();
    for (int i = 0; i < 3; ++i)
        angles[i] = r[i];
}

// Of the Euler triples equivalent to values, the one closest to reference.
void ClosestEuler(int order, double* values, const double* reference)
{
    VykVector4 out;
    VykRotationOrder::ClosestEuler(order, out, VykVector4(values[0], values[1], values[2], 0.0),
                                   VykVector4(reference[0], reference[1], reference[2], 0.0));
    for (int i = 0; i < 3; ++i)
        values[i] = out[i];
}

} // namespace kf_curve_node_candidate_detail

// Fills the buffer only: state, validity and time stay as they were, so GetCandidate does not
// return these values unless the validity is already 2. The caller must supply
// GetCandidateBufferSize() values.
void KFCurveNode::SetCandidateBuffer(const double* values)
{
    std::copy(values, values + GetCandidateBufferSize(), mCandidate);
}

// Copies the buffer whatever the validity says, unlike GetCandidate.
void KFCurveNode::GetCandidateValues(double* values, VykTime& time) const
{
    std::copy(mCandidate, mCandidate + GetCandidateBufferSize(), values);
    time = mCandidateTime;
}

// With any validity other than 2 nothing is written and the pointer comes back unchanged.
double* KFCurveNode::GetCandidate(double* values) const
{
    return mCandidateValidity == 2 ? WriteCandidate(values) : values;
}

// Depth first: the node's own curve, then each child in order, with the returned pointer telling
// where the next value goes. Every curve met overwrites time, so the last one visited decides it;
// without any curve, time keeps what the caller put there.
double* KFCurveNode::GetCurveCandidates(double* values, VykTime& time) const
{
    double* pos = values;
    if (mCurve) {
        *pos++ = mCurve->GetCachedValue();
        time = mCurve->GetCachedTime();
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        pos = mChildren[i]->GetCurveCandidates(pos, time);
    return pos;
}

// Turns candidate values into the raw ones that the layer computation works on. On the base node
// of a quaternion the count grows: with an own curve, {c, x, y, z} becomes {c, q0, q1, q2, q3}.
// The raw buffer needs room for GetRawValueCount() values.
void KFCurveNode::CandidateToRaw(double* raw, const double* values) const
{
    if (mLayerType == 4 && mLayerId == 0) {
        const int offset = mCurve ? 1 : 0;
        if (mCurve)
            raw[0] = values[0];
        const VykQuaternion q = kf_curve_node_candidate_detail::EulerToQuaternion(values + offset);
        const int components = GetRawValueCount() - offset;
        // A quaternion fills four components; further children get 0, so no raw value is left
        // unset.
        for (int i = 0; i < components; ++i)
            raw[offset + i] = i < 4 ? q[i] : 0.0;
        return;
    }
    // A quaternion node below this one gives three values for four raw ones:
    // only what the caller gave is read.
    const int count = GetRawValueCount(), given = std::min(count, GetValueCount());
    // With four raw values and three given, three are copied and the fourth becomes neutral.
    // Reading by the raw count would run past the caller's values.
    std::copy(values, values + given, raw);
    WriteNeutral(raw + given, count - given);
}

// Sets the value on the base node and its children, and returns the pointer behind the values
// consumed, so that a parent can hand the rest to the next child. Components with keys keep their
// curves as they are; the value for them waits in the buffer until CandidateToLayer or
// CandidateKey moves it on.
const double* KFCurveNode::SetCandidate(const double* values, VykTime time, int32_t layerId)
{
    // Upper layers consume nothing; the base node writes into them itself.
    if (mLayerId != 0)
        return values;
    const int32_t id = GetEffectiveLayerId(layerId);
    if (mTimeWarp)
        time = WarpTime(time, true, nullptr);

    // Components without any key take the value as their layer's default.
    const int count = mChildren.GetCount();
    // A curve below a parent is left to the parent's loop, because the recursive calls further
    // down pass layer 0 and not the layer asked for.
    const bool curveStill = mCurve && !mParent && GetKeyCount(true) == 0;
    std::vector<uint8_t> still(static_cast<size_t>(count));
    bool anyStill = curveStill;
    for (int i = 0; i < count; ++i) {
        still[i] = GetChildKeyCount(i) == 0;
        anyStill = anyStill || still[i];
    }
    if (anyStill) {
        KFCurveNodeScratch desired(GetRawValueCount()), layer(GetChainRawValueCount());
        CandidateToRaw(desired.Data(), values);
        // What goes into the default is not the value wanted but the one this layer must hold for
        // the whole chain to give it.
        ComputeLayerValue(layer.Data(), desired.Data(), time, id);
        EnsureLayer(id);
        if (KFCurveNode* node = GetLayerNode(id)) {
            // Index into the raw values. It moves on for components with keys too, since their
            // values are in the array all the same: with an own curve and three children of one
            // raw value each, the children read entries 1, 2 and 3.
            int at = 0;
            if (mCurve) {
                if (curveStill && node->mCurve) {
                    node->mCurve->SetDefaultValue(float(layer[0]));
                    // A value cached before this point was evaluated with the old default.
                    node->mCurve->InvalidateEvaluationCache();
                }
                at = 1;
            }
            for (int i = 0; i < count && i < node->GetCount(); ++i) {
                KFCurveNode* child = node->mChildren[i];
                if (still[i] && child->mCurve) {
                    child->mCurve->SetDefaultValue(float(layer[at]));
                    child->mCurve->InvalidateEvaluationCache();
                }
                at += mChildren[i]->GetRawValueCount();
            }
        }
    }

    // State 2 means the value waits in mCandidate and has not reached the curves, state 1 that it
    // lies in the curves' evaluation caches, and state 3 that CandidateToLayer has moved it there
    // from the buffer. Validity 2 marks the buffer itself as readable.
    mCandidateState = 2;
    mCandidateValidity = 2;
    mCandidateTime = time;
    const double* in = values;
    if (mCurve)
        mCandidate[0] = *in++;
    if (mLayerType == 4) {
        // The children hold quaternion components while the caller gives angles, so up to four
        // children are set from three values and the pointer returned moves on by three.
        const VykQuaternion q = kf_curve_node_candidate_detail::EulerToQuaternion(in);
        for (int i = 0; i < count && i < 4; ++i) {
            // The component is the child's first value, whatever it holds.
            KFCurveNodeScratch component(std::max(1, mChildren[i]->GetValueCount()));
            component[0] = q[i];
            mChildren[i]->SetCandidate(component.Data(), time, 0);
        }
        std::copy(in, in + 3, mCandidate);
        return in + 3;
    }
    for (int i = 0; i < count; ++i) {
        // A child that consumes nothing returns the same pointer, and its entry in this node's
        // buffer is then left alone. Of a child with several values, only the first is kept here;
        // the child holds the others.
        const double* next = mChildren[i]->SetCandidate(in, time, 0);
        if (i < GetCandidateBufferSize() && next > in)
            mCandidate[i] = *in;
        in = next;
    }
    return in;
}

// The warp of this node is applied here and not in SetLayerCandidateIn, so that a caller whose
// time is already warped can go there directly.
const double* KFCurveNode::SetLayerCandidate(VykTime time, const double* values, int32_t layerId)
{
    if (mTimeWarp)
        time = WarpTime(time, true, nullptr);
    return SetLayerCandidateIn(time, values, layerId);
}

// Finds the layer in the chain, which is sorted by rising id, and creates it when missing. In a
// chain 0, 2, 5 a request for 3 stops at 2, because the next id is larger, and the new layer is
// linked between 2 and 5.
const double* KFCurveNode::SetLayerCandidateIn(VykTime time, const double* values, int32_t layerId)
{
    // The marks go on the node the call started from, not on the layer found, and they replace any
    // state 2 or 3 it had.
    mCandidateState = 1;
    mCandidateValidity = 1;
    const int32_t id = GetEffectiveLayerId(layerId);
    KFCurveNode* node = this;
    while (node->mLayerId != id) {
        KFCurveNode* next = node->mNextLayer;
        if (!next || next->mLayerId > id) {
            KFCurveNode* layer = node->CreateLayer(id, false);
            // The values of this node are skipped even on failure, so that the caller's next child
            // still reads its own.
            if (!layer)
                return values + GetRawValueCount();
            // The following layer was fetched before the creation; linking it here keeps the upper
            // part of the chain attached.
            layer->mNextLayer = next;
            node = layer;
            break;
        }
        node = next;
    }
    return node->SetOwnLayerCandidate(time, values, id);
}

// The value goes into the evaluation cache, from which GetCurveCandidates and the keying read it.
// A curve without keys also takes it as its default; a curve with keys keeps its default, and its
// keys are not touched.
const double* KFCurveNode::SetOwnLayerCandidate(VykTime time, const double* values, int32_t layerId)
{
    const double* in = values;
    if (mCurve) {
        const float value = float(*in++);
        if (mCurve->GetKeyCount() == 0)
            mCurve->SetDefaultValue(value);
        mCurve->SetEvaluationCache(time, value);
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        in = mChildren[i]->SetLayerCandidate(time, in, layerId);
    return in;
}

// Clears the layers above this node and leaves the node itself alone.
void KFCurveNode::CandidateClearNextLayers()
{
    for (KFCurveNode* node = mNextLayer; node; node = node->mNextLayer)
        node->CandidateClear(node->mLayerId, false);
}

// Moves the buffered value into the curve caches of one layer. Only a base node in state 2 with
// validity 2 does so; afterwards the state is 3, so a second call returns at once.
void KFCurveNode::CandidateToLayer(int32_t layerId)
{
    if (mLayerId != 0 || mCandidateState != 2 || mCandidateValidity != 2 || GetCandidateSlotCount() < 0)
        return;
    const int32_t id = GetEffectiveLayerId(layerId);
    KFCurveNodeScratch desired(std::max(GetRawValueCount(), GetCandidateBufferSize())), layer(GetChainRawValueCount());
    CandidateToRaw(desired.Data(), mCandidate);
    ComputeLayerValue(layer.Data(), desired.Data(), mCandidateTime, id);
    // The candidate time is already warped.
    SetLayerCandidateIn(mCandidateTime, layer.Data(), id);
    // SetLayerCandidateIn has just set state and validity to 1, so these two must come after it.
    // Validity 2 keeps the buffer readable through GetCandidate.
    mCandidateState = 3;
    mCandidateValidity = 2;
}

// Gives the candidate as seen by one layer: from the curves when the layer exists, computed from a
// waiting value when it does not, and neutral values otherwise. The call may change the node,
// since a value waiting on the base is moved into its curves first.
double* KFCurveNode::GetLayerCandidate(double* values, VykTime& time, int32_t layerId)
{
    const int32_t id = GetEffectiveLayerId(layerId);
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        if (node->mCandidateState == 2) {
            if (node->mLayerId == id && node->mLayerId == 0 && node->mCandidateValidity == 2) {
                node->CandidateToLayer(id);
            } else if (node->mLayerId != id && !node->mNextLayer && node->GetCandidateSlotCount() >= 0) {
                // The chain ends here without the layer asked for, but a value is waiting: what
                // that layer would have to hold is computed without creating it.
                const int raw = node->GetRawValueCount();
                KFCurveNodeScratch desired(std::max(raw, GetCandidateBufferSize()));
                node->CandidateToRaw(desired.Data(), node->mCandidate);
                time = node->mCandidateTime;
                node->ComputeLayerValue(values, desired.Data(), time, id);
                return values + raw;
            }
        }
        if (node->mLayerId == id)
            return node->GetCurveCandidates(values, time);
        // Ids rise along the chain, so a larger next id proves the layer missing: in a chain 0, 4
        // a request for 2 ends at node 0 with neutral values.
        if (!node->mNextLayer || node->mNextLayer->mLayerId > id)
            return node->WriteNeutral(values, node->GetRawValueCount());
    }
    return values;
}

// Turns the current candidate into a key on one layer: find the value wanted and its time, compute
// what the layer must hold, store that in the curve caches, key from there and clear all
// candidates. A time of INT64_MAX stands for none given. The result is true even when there was
// nothing to key.
bool KFCurveNode::CandidateKey(int* lastIndex, int32_t layerId, const uint8_t* mask, bool keyNeutral,
                               int32_t interpolation, int32_t tangentMode, int32_t option, bool replaceExisting,
                               VykTime time, double indexTolerance)
{
    using namespace kf_curve_node_candidate_detail;
    const int32_t id = GetEffectiveLayerId(layerId);
    const int count = GetValueCount();
    const int raw = GetRawValueCount();
    const int chain = GetChainRawValueCount();
    KFCurveNodeScratch desired(std::max(count, raw)), key(chain), current(chain);

    // The value wanted and its time.
    VykTime h(INT64_MAX);
    if (mCandidateValidity == 2) {
        h = mCandidateTime;
        // In state 1 the newest value is in the curves and not in mCandidate, so it is collected
        // from there.
        if (mCandidateState == 1) {
            VykTime ignored;
            const int n = int(GetCurveCandidates(current.Data(), ignored) - current.Data());
            // The curves of a quaternion give four components, but desired is held in angles like
            // any candidate. They are the last four values: with an own curve in front n is 5 and
            // they are entries 1 to 4.
            if (mLayerType == 4 && mLayerId == 0 && n >= 4)
                QuaternionToEuler(desired.Data() + (mCurve ? 1 : 0),
                                  VykQuaternion(current[n - 4], current[n - 3], current[n - 2], current[n - 1]));
            else
                std::copy(current.Data(), current.Data() + std::min(n, count), desired.Data());
            if (mCurve && n > 0)
                desired[0] = current[0];
        } else {
            WriteCandidate(desired.Data());
        }
    }
    VykTime keyTime = time.Get() == INT64_MAX ? h : time;
    // A time was given but no valid candidate exists, so the value the node has at that time is
    // evaluated and keyed.
    const bool evaluateAgain = time.Get() != INT64_MAX && h.Get() == INT64_MAX;
    if (evaluateAgain)
        h = time;
    if (mLayerRoot->mTimeWarp && keyTime.Get() != INT64_MAX)
        keyTime = mLayerRoot->WarpTime(keyTime, true, nullptr);
    if (evaluateAgain)
        Evaluate(desired.Data(), h, lastIndex, true);

    KFCurveNode* layer = GetLayerNode(id);
    if (keyNeutral) {
        // Without a time no key can be placed; the candidates are dropped all the same.
        if (keyTime.Get() == INT64_MAX) {
            mLayerRoot->CandidateClear(0, true);
            return true;
        }
        WriteNeutral(key.Data(), raw);
        if (mLayerType == 2 && (mCandidateState == 2 || mCandidateState == 3) && layer && raw >= 3 &&
            EvaluateLayer(current.Data(), keyTime, id) - current.Data() >= 3)
            ClosestEuler(mRotationOrder, key.Data(), current.Data());
    } else {
        if (h.Get() == INT64_MAX) {
            mLayerRoot->CandidateClear(0, true);
            return true;
        }
        KFCurveNodeScratch goal(raw);
        CandidateToRaw(goal.Data(), desired.Data());
        // Computed at the time of the key and not at h: the two can differ when the caller gives a
        // time.
        ComputeLayerValue(key.Data(), goal.Data(), keyTime, id, lastIndex);
        if (mLayerType == 2 && layer) {
            if (mCandidateState == 2 || mCandidateState == 3) {
                // Picks the equivalent angles nearest to what the layer has now, so that the curve
                // does not spin between keys: with the layer at (365, 0, 0), a key of (10, 0, 0)
                // becomes (370, 0, 0).
                if (raw >= 3 && EvaluateLayer(current.Data(), keyTime, id) - current.Data() >= 3)
                    ClosestEuler(mRotationOrder, key.Data(), current.Data());
            } else {
                EvaluateLayerCandidates(key.Data(), keyTime, id);
            }
        } else if (mCandidateState == 1) {
            EvaluateLayerCandidates(key.Data(), keyTime, id);
        }
    }
    // Must precede KeyCandidate: it creates the layer if missing and fills the caches that
    // InsertKeyAtCache keys from. Clearing comes last for the same reason.
    SetLayerCandidateIn(keyTime, key.Data(), id);
    KeyCandidate(lastIndex, id, mask, interpolation, tangentMode, option, replaceExisting, keyTime, indexTolerance);
    mLayerRoot->CandidateClear(0, true);
    return true;
}

// Expects the values to be in the layer's curve caches already. A missing layer is skipped and
// still gives true.
bool KFCurveNode::KeyCandidate(int* lastIndex, int32_t layerId, const uint8_t* mask, int32_t interpolation,
                               int32_t tangentMode, int32_t option, bool replaceExisting, VykTime time,
                               double indexTolerance)
{
    if (KFCurveNode* layer = GetLayerNode(layerId))
        layer->KeyLayerCurves(lastIndex, mask, interpolation, tangentMode, option, replaceExisting, time,
                              indexTolerance);
    return true;
}

// Entry 0 of the mask governs the node's own curve and entry i governs child i with all below it.
// The child receives the mask from entry i on, so its own curve tests the same entry again. A mask
// of {1, 0, 1} keys children 0 and 2; a null mask keys everything.
void KFCurveNode::KeyLayerCurves(int* lastIndex, const uint8_t* mask, int32_t interpolation, int32_t tangentMode,
                                 int32_t option, bool replaceExisting, VykTime time, double indexTolerance)
{
    if (mCurve && (!mask || mask[0]))
        mCurve->InsertKeyAtCache(lastIndex, interpolation, tangentMode, option, replaceExisting, time,
                                 indexTolerance);
    for (int i = 0; i < mChildren.GetCount(); ++i) {
        if (!mask || mask[i])
            mChildren[i]->KeyLayerCurves(lastIndex, mask ? mask + i : nullptr, interpolation, tangentMode, option,
                                         replaceExisting, time, indexTolerance);
    }
}

// Writes one record for each layer from this node on, linked like the layers, and each child saves
// its own chain in the same way.
void KFCurveNode::SaveCandidates(KFCurveNodeCandidateRecord& record) const
{
    KFCurveNodeCandidateRecord* at = &record;
    for (const KFCurveNode* node = this; node; node = node->mNextLayer) {
        // A record may be used again; what an earlier save left must not be restored later.
        for (auto& child : at->children)
            child.reset();
        at->next.reset();
        at->layerId = node->mLayerId;
        at->state = node->mCandidateState;
        at->validity = node->mCandidateValidity;
        std::copy(node->mCandidate, node->mCandidate + GetCandidateBufferSize(), at->values);
        at->time = node->mCandidateTime;
        at->hasCurve = node->mCurve != nullptr;
        if (node->mCurve) {
            at->curveCandidate = node->mCurve->GetCachedValue();
            at->curveDefault = node->mCurve->GetDefaultValue();
            at->curveTime = node->mCurve->GetCachedTime();
        }
        // Children beyond kChildCount are not recorded, and restoring leaves them unchanged.
        for (int i = 0; i < node->GetCount() && i < KFCurveNodeCandidateRecord::kChildCount; ++i) {
            at->children[i] = std::make_unique<KFCurveNodeCandidateRecord>();
            node->mChildren[i]->SaveCandidates(*at->children[i]);
        }
        if (node->mNextLayer) {
            at->next = std::make_unique<KFCurveNodeCandidateRecord>();
            at = at->next.get();
        }
    }
}

// Nodes and records are paired by their position in the chain, not by layer id. Pruning first
// removes layers that the record does not know: with 0, 3 saved and 0, 2, 3 present, layer 2 is
// deleted and layer 3 meets its own record.
void KFCurveNode::RestoreCandidates(const KFCurveNodeCandidateRecord& record, bool pruneLayers)
{
    if (pruneLayers && mLayerId == 0) {
        for (KFCurveNode* node = this; node->mNextLayer;) {
            bool saved = false;
            for (const KFCurveNodeCandidateRecord* at = &record; at && !saved; at = at->next.get())
                saved = at->layerId == node->mNextLayer->mLayerId;
            if (saved) {
                node = node->mNextLayer;
                continue;
            }
            // The walk stays on the same node after a removal, as its new successor has yet to be
            // checked. The link of the removed layer is cleared before the delete, so that it no
            // longer leads to layers that are kept.
            KFCurveNode* gone = node->mNextLayer;
            node->mNextLayer = gone->mNextLayer;
            gone->mNextLayer = nullptr;
            delete gone;
            mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
        }
    }
    const KFCurveNodeCandidateRecord* at = &record;
    for (KFCurveNode* node = this; node && at; node = node->mNextLayer, at = at->next.get()) {
        node->mCandidateState = at->state;
        node->mCandidateValidity = at->validity;
        std::copy(at->values, at->values + GetCandidateBufferSize(), node->mCandidate);
        node->mCandidateTime = at->time;
        // A curve that was not there when the record was taken has nothing to restore and keeps
        // its values.
        if (node->mCurve && at->hasCurve) {
            node->mCurve->SetDefaultValue(at->curveDefault);
            node->mCurve->SetEvaluationCache(at->curveTime, at->curveCandidate);
        }
        for (int i = 0; i < node->GetCount() && i < KFCurveNodeCandidateRecord::kChildCount; ++i) {
            if (at->children[i])
                node->mChildren[i]->RestoreCandidates(*at->children[i], false);
        }
    }
}

// Works only for a node without an own curve and with three children giving three raw values; for
// others out is not written at all. With a previous key at (358, 0, 0), values of (5, 0, 0) come
// out as (365, 0, 0).
void KFCurveNode::ClosestEulerToPreviousKey(double* out, const double* values, VykTime time)
{
    if (mCurve || mChildren.GetCount() != 3 || GetRawValueCount() != 3)
        return;
    // Copied first, so that the values pass through unchanged when the earlier key does not give
    // three components.
    std::copy(values, values + 3, out);
    double previous[3] = {};
    const VykTime at = GetPreviousKeyTime(time, nullptr);
    if (EvaluateCurves(previous, at) - previous < 3)
        return;
    kf_curve_node_candidate_detail::ClosestEuler(mRotationOrder, out, previous);
}
