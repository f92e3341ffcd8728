// The key-aware parts of the layer merge: the layer key cursors, the step
// merge of constant curves, and the passes that mend a sparse result against
// the dense one (tangents, and keys where the two stray apart).
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeScratch.h"

#include <algorithm>
#include <cmath>

namespace kf_curve_node_merge_keys_detail {

// The refine pass never cuts a part of 1/120 s or less.
constexpr int64_t kShortest = VykTime::kTicksPerSecond / 120;

// Every curve pair of two trees walked in step; trees of different shapes
// are skipped.
template <class Visit>
void VisitCurvePairs(KFCurveNode* sparse, KFCurveNode* dense, Visit&& visit)
{
    // The test is made anew at each level, before the visit: a mismatch drops this node's own
    // curve and its whole subtree, while pairs elsewhere in the walk still get their visit.
    if (!sparse || !dense || sparse->GetCount() != dense->GetCount())
        return;
    if (sparse->GetCurve() && dense->GetCurve())
        visit(sparse, dense, sparse->GetCurve(), dense->GetCurve());
    for (int i = 0; i < sparse->GetCount(); ++i)
        VisitCurvePairs(sparse->Get(i), dense->Get(i), visit);
}

KFCurveKeyRecord ConstantKey(float value)
{
    KFCurveKeyRecord key;
    key.SetValue(value);
    key.SetFlags(uint32_t(KFCurve::kDefaultFlags));
    key.SetDataWord(2, KFCurve::DefaultWeights());
    return key;
}

} // namespace kf_curve_node_merge_keys_detail

// Finds the earliest key time still ahead over the layers, and the channels keyed there. A cursor
// moves at most one key per call, so pass in the time last returned. With cursors on keys at 10,
// 10 and 20 for channels 0, 1 and 2, the result is 10 with channels 0 and 1; the next call, with
// time 10, moves those two on. Once the keys run out it is INT64_MAX with no channels.
int64_t KFCurveNextLayerKeyTime(int64_t time, KFCurveKeyCursor* cursors, int layerCount, VykArray<int32_t>& channels)
{
    int64_t best = INT64_MAX;
    channels.Clear();
    for (int l = 0; l < layerCount; ++l) {
        for (int c = 0; c < 4; ++c) {
            KFCurveKeyCursor& cursor = cursors[l * 4 + c];
            if (!cursor.curve)
                continue;
            const int count = cursor.curve->GetKeyCount();
            if (cursor.next < count && cursor.curve->GetKeyTime(cursor.next).Get() <= time)
                ++cursor.next;
            if (cursor.next >= count)
                continue;
            const int64_t t = cursor.curve->GetKeyTime(cursor.next).Get();
            if (t < best) {
                // A new earliest time: its channel alone so far.
                best = t;
                channels.Clear();
                channels.Add(c);
            } else if (t == best && channels.Find(c) < 0) {
                channels.Add(c);
            }
        }
    }
    return best;
}

// Compares the key's derivatives with the dense curve's slopes over one step on either side, in
// value units per second: a key of value 5, with the dense curve at 4 half a second earlier, has a
// left slope of 2. The slopes start from the sparse key's own value, so that must be set before
// the call.
void KFCurveFixKeyTangents(int index, KFCurve* curve, KFCurve* dense, VykTime step, double tolerance)
{
    // A step below one tick would make seconds zero or negative and spoil both divisions.
    if (!curve || !dense || step.Get() < 1 || index < 0 || index >= curve->GetKeyCount())
        return;
    const VykTime t = curve->GetKeyTime(index);
    const double v = curve->GetKeyValue(index);
    const double seconds = step.GetSecondDouble();
    double left = 0.0, right = 0.0;
    bool differ = false;
    // Keys at the ends of the time range sample the dense curve at the end
    // itself (the time arithmetic saturates).
    if (index > 0) {
        left = (v - dense->Evaluate(t - step)) / seconds;
        differ = std::fabs(left - curve->GetLeftDerivative(index)) > tolerance;
    }
    if (index + 1 < curve->GetKeyCount()) {
        right = (dense->Evaluate(t + step) - v) / seconds;
        differ = differ || std::fabs(right - curve->GetRightDerivative(index)) > tolerance;
    }
    // Within tolerance the key keeps its tangent mode. Otherwise both sides are written, even if
    // just one strayed, and the outer side of a first or last key gets 0.
    if (!differ)
        return;
    // User tangents with a break.
    curve->SetKeyFlagBits(index, 0x0c00, 0x7f00, eKFCurveChangeKeyAttribute);
    curve->SetLeftDerivative(index, float(left));
    curve->SetRightDerivative(index, float(right));
}

int KFCurveInsertKeyValue(VykTime time, float value, KFCurve* curve, KFCurve* dense, bool fixTangents, VykTime step,
                          double tolerance)
{
    const int i = curve->InsertKey(time);
    curve->SetKeyValueRaw(i, value);
    if (fixTangents)
        KFCurveFixKeyTangents(i, curve, dense, step, tolerance);
    return i;
}

// Tests the inner points of a span cut into equal parts, adds a key with the dense value at those
// that stray, and refines the part before each new key by recursion. From a span of 1 s with 4
// divisions the parts are 1/4, 1/16 and 1/64 s long; the next, 1/256 s, is below kShortest and
// ends the recursion.
void KFCurveRefineKeys(VykTime t0, VykTime t1, KFCurve* curve, KFCurve* dense, double tolerance, int divisions,
                       bool fixTangents, VykTime step, double tangentTolerance,
                       const VykArray<KFCurve*>* sparseSiblings, const VykArray<KFCurve*>* denseSiblings)
{
    using kf_curve_node_merge_keys_detail::kShortest;
    if (!(t0.Get() < t1.Get()) || !curve || !dense || divisions < 2)
        return;
    // The span may exceed int64 (times of both signs); a part of it does not.
    const int64_t d = int64_t((__int128(t1.Get()) - t0.Get()) / divisions);
    if (d <= kShortest)
        return;
    int64_t previous = t0.Get();
    for (int k = 1; k < divisions; ++k) {
        const VykTime tk(t0.Get() + k * d);
        const float target = dense->Evaluate(tk);
        // Only a difference above the tolerance adds a key: a NaN value or
        // tolerance is no difference, else every point would add one.
        if (!(std::fabs(double(curve->Evaluate(tk)) - target) > tolerance)) {
            // Points that pass move previous on too, so a later recursion covers just the one part
            // before its key, not the whole stretch since the last added key.
            previous = tk.Get();
            continue;
        }
        KFCurveInsertKeyValue(tk, target, curve, dense, fixTangents, step, tangentTolerance);
        // Siblings get a key at the same time with their own dense value, so the channels stay
        // keyed together. The two lists are paired by index.
        for (int s = 0; sparseSiblings && denseSiblings && s < sparseSiblings->GetCount() &&
                        s < denseSiblings->GetCount();
             ++s) {
            KFCurve* sibling = (*sparseSiblings)[s];
            KFCurve* siblingDense = (*denseSiblings)[s];
            if (sibling && siblingDense && sibling != curve)
                KFCurveInsertKeyValue(tk, siblingDense->Evaluate(tk), sibling, siblingDense, fixTangents, step,
                                      tangentTolerance);
        }
        KFCurveRefineKeys(VykTime(previous), tk, curve, dense, tolerance, divisions, fixTangents, step,
                          tangentTolerance, sparseSiblings, denseSiblings);
        // No later turn of the loop would cover the final part. It ends at tk + d, not at t1: the
        // integer division can leave up to divisions - 1 ticks over.
        if (k == divisions - 1)
            KFCurveRefineKeys(tk, VykTime(tk.Get() + d), curve, dense, tolerance, divisions, fixTangents, step,
                              tangentTolerance, sparseSiblings, denseSiblings);
        previous = tk.Get();
    }
}

void KFCurveNode::FixKeyTangents(KFCurveNode* dense, VykTime step, double tolerance)
{
    kf_curve_node_merge_keys_detail::VisitCurvePairs(this, dense, [&](KFCurveNode*, KFCurveNode*, KFCurve* curve,
                                                                      KFCurve* denseCurve) {
        for (int i = 0; i < curve->GetKeyCount(); ++i)
            KFCurveFixKeyTangents(i, curve, denseCurve, step, tolerance);
    });
}

void KFCurveNode::RefineKeys(KFCurveNode* dense, double tolerance, int divisions, bool fixTangents, VykTime step,
                             double tangentTolerance, bool withSiblings)
{
    kf_curve_node_merge_keys_detail::VisitCurvePairs(
        this, dense, [&](KFCurveNode* sparseNode, KFCurveNode*, KFCurve* curve, KFCurve* denseCurve) {
            // The other children's pairs of the same parent, in sibling mode.
            VykArray<KFCurve*> sparseSiblings, denseSiblings;
            KFCurveNode* parent = sparseNode->GetParent();
            KFCurveNode* denseParent = dense;
            // If the parent is this node, dense is already its counterpart. Otherwise child
            // indices are gathered on the way up and replayed from the last: a parent that is
            // child 1 of child 2 of this node gives the path 1, 2 and leads to
            // dense->Get(2)->Get(1). An index that dense lacks gives null, and the siblings are
            // left out.
            if (withSiblings && parent && parent != this) {
                // The dense tree's node at the same place as parent.
                VykArray<int> path;
                for (KFCurveNode* n = parent; n && n != this && n->GetParent(); n = n->GetParent())
                    path.Add(n->GetParent()->FindChild(n));
                for (int p = path.GetCount() - 1; p >= 0 && denseParent; --p)
                    denseParent = path[p] >= 0 && path[p] < denseParent->GetCount() ? denseParent->Get(path[p]) : nullptr;
            }
            if (withSiblings && parent && denseParent && parent->GetCount() == denseParent->GetCount()) {
                for (int i = 0; i < parent->GetCount(); ++i) {
                    if (parent->Get(i) != sparseNode && parent->Get(i)->GetCurve() && denseParent->Get(i)->GetCurve()) {
                        sparseSiblings.Add(parent->Get(i)->GetCurve());
                        denseSiblings.Add(denseParent->Get(i)->GetCurve());
                    }
                }
            }
            // t1 is read before refining because new keys shift the indices. With two keys added
            // between keys 0 and 1, the old key 1 sits at 3; FindKey gives that index, and the
            // loop goes on there without refining the new parts again.
            for (int i = 0; i + 1 < curve->GetKeyCount();) {
                const VykTime t0 = curve->GetKeyTime(i), t1 = curve->GetKeyTime(i + 1);
                KFCurveRefineKeys(t0, t1, curve, denseCurve, tolerance, divisions, fixTangents, step,
                                  tangentTolerance, withSiblings ? &sparseSiblings : nullptr,
                                  withSiblings ? &denseSiblings : nullptr);
                i = int(curve->FindKey(t1));
            }
        });
}

// Appends, without clearing the array, the curve of each layer's node and those of its direct
// children; deeper curves are not gathered.
void KFCurveNode::GatherChainCurves(VykArray<KFCurve*>& curves)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer) {
        if (node->mCurve)
            curves.Add(node->mCurve);
        for (int i = 0; i < node->GetCount(); ++i) {
            if (KFCurve* curve = node->Get(i)->GetCurve())
                curves.Add(curve);
        }
    }
}

// Steps through the key times of the source's layers from start to stop, both included, and gives
// this node's channel curves constant keys holding the combined value.
void KFCurveNode::MergeConstantKeys(KFCurveNode* source, VykTime start, VykTime stop)
{
    using kf_curve_node_merge_keys_detail::ConstantKey;
    if (!source)
        return;
    const int64_t gap = VykTime::kTicksPerSecond / 120;
    const int channels = GetMergeChannelCount();
    // The buffers must hold what the layers write as well as the channels read back from them
    // below.
    const int size = std::max({4, source->GetChainRawValueCount(), source->GetMergeChannelCount(), channels});
    KFCurveNodeScratch v(size), w(size);
    VykArray<KFCurve*> layerCurves;
    source->GatherChainCurves(layerCurves);
    auto combined = [&](double* out, VykTime time) {
        source->WriteNeutral(out, size);
        source->EvaluateLayers(out, time, nullptr, 0);
    };
    // The tick before start; a start below minus infinity counts as it.
    const VykTime before(std::max(start.Get(), -INT64_MAX) - 1);
    VykTime c = source->GetNextKeyTime(before, nullptr, true);
    if (c == before)
        return;
    while (c.Get() <= stop.Get()) {
        combined(v.Data(), c);
        bool every = true, anyNext = false, anyStandard = false;
        for (int i = 0; i < layerCurves.GetCount(); ++i) {
            KFCurve* curve = layerCurves[i];
            const double f = curve->FindKey(c);
            // A whole index means the curve has a key exactly at c; 2.4 would lie between keys 2
            // and 3.
            if (f < 0.0 || f != std::floor(f)) {
                every = false;
                continue;
            }
            if (curve->GetKeyFlags(int(f)) & eVykKeyConstantNext)
                anyNext = true;
            else
                anyStandard = true;
        }
        // A single key in next mode is enough only if all layer curves have a key here, all in
        // that mode. If one has such a key and another has none or a standard one, two standard
        // keys are written: the value at c, then the value 1/120 s later.
        const bool split = anyNext && (!every || anyStandard);
        const VykTime after = c + VykTime(gap);
        if (split)
            combined(w.Data(), after);
        for (int ch = 0; ch < channels; ++ch) {
            KFCurveNode* channel = MergeChannelNode(ch);
            KFCurve* curve = channel ? channel->GetCurve() : nullptr;
            if (!curve)
                continue;
            const int k = curve->AddKey(c, ConstantKey(float(v[ch])));
            curve->SetKeyInterpolation(k, eVykKeyConstant);
            curve->SetKeyConstantMode(k, anyNext && !split ? int32_t(eVykKeyConstantNext) : 0);
            if (split) {
                const int k2 = curve->AddKey(after, ConstantKey(float(w[ch])));
                curve->SetKeyInterpolation(k2, eVykKeyConstant);
                curve->SetKeyConstantMode(k2, 0);
            }
        }
        // The search resumes from after even without a split, so source keys up to 1/120 s behind
        // c get no key of their own, and a second key written there is not met again.
        const VykTime next = source->GetNextKeyTime(after, nullptr, true);
        if (next.Get() == after.Get())
            break;
        c = next;
    }
}
