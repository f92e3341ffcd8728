/*
 * Replaces each key's rotation triple with the equivalent one nearest a running reference. The
 * node form checks the node, narrows the range to the keys, then either edits the curves in place
 * or unrolls a synchronised clone and replaces the node's keys from it. Both ways go through
 * UnrollKeys, which reads the rotation order that the node form recorded in the filter, so the
 * order must be set before it runs.
 */
#include "vyksdk/scene/animation/filters/KFCurveFilterUnroll.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterKeySynchronizer.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterRotationNode.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <algorithm>
#include <cstring>

namespace kf_curve_filter_unroll_detail {

constexpr const char* kNotRotation = "Works only on rotation CurveNodes";

} // namespace kf_curve_filter_unroll_detail

KFCurveFilterUnroll::KFCurveFilterUnroll() : KFCurveFilter("Unroll Filter") { Reset(); }

void KFCurveFilterUnroll::Reset()
{
    mQuality = KFCurveGetUnrollQuality();
    mPathTest = KFCurveGetUnrollPathTest();
    KFCurveFilter::Reset();
    // An array call made after a reset therefore works with order 0, until a node call records
    // another one.
    mRotationOrder = 0;
}

double KFCurveFilterUnroll::PathRatio(const double* a, const double* b)
{
    return VykAnimCurveFilterUnroll::PathRatio(a, b);
}

bool KFCurveFilterUnroll::Apply(KFCurve&) { return Fail(kf_curve_filter_unroll_detail::kNotRotation); }

bool KFCurveFilterUnroll::Apply(KFCurve** curves, int count)
{
    if (count != 3 || !curves[0] || !curves[1] || !curves[2])
        return Fail(kf_curve_filter_unroll_detail::kNotRotation);
    KFCurveFilterRotationNode node(curves, mRotationOrder);
    return Apply(node.Get(), true);
}

bool KFCurveFilterUnroll::Apply(KFCurveNode& node, bool)
{
    using kf_curve_filter_unroll_detail::kNotRotation;
    if (node.GetLayerType() != 2)
        return Fail(kNotRotation);
    // Only a named child without a curve is refused here; a missing name passes, since the check
    // below goes by position.
    for (const char* name : {"X", "Y", "Z"}) {
        const int index = node.Find(name);
        if (index >= 0 && !node.Get(index)->GetCurve())
            return Fail(kNotRotation);
    }
    // Recorded before the remaining checks, so a call refused further down still changes the order
    // that a later array call uses.
    mRotationOrder = node.GetRotationOrder();
    // Every one of the three children holds a curve (whatever their names).
    if (node.GetCount() != 3 || !node.Get(0)->GetCurve() || !node.Get(1)->GetCurve() || !node.Get(2)->GetCurve())
        return Fail(kNotRotation);
    if (node.GetKeyCount(false) == 0)
        return Fail("No key to be filtered");
    // The replacement over a span ending before it starts would put keys
    // where the curves have none.
    if (RefuseReversedSpan())
        return false;
    // The limits start reversed so that the first curve with keys sets both. Keys over 10 to 40
    // and 20 to 50 give first 10 and last 50.
    int64_t first = INT64_MAX, last = INT64_MIN;
    for (int c = 0; c < 3; ++c) {
        const KFCurve* curve = node.Get(c)->GetCurve();
        if (curve->GetKeyCount() == 0)
            continue;
        first = std::min(first, curve->GetKeyTime(0).Get());
        last = std::max(last, curve->GetKeyTime(curve->GetKeyCount() - 1).Get());
    }
    // With those keys, a range of 0 to 30 becomes 10 to 30, and the open range becomes 10 to 50.
    const VykTime a(std::max(GetStartTime().Get(), first)), b(std::min(GetStopTime().Get(), last));

    KFCurve* curves[3] = {node.Get(0)->GetCurve(), node.Get(1)->GetCurve(), node.Get(2)->GetCurve()};
    KFCurveFilterKeySynchronizer synchronizer;
    synchronizer.SetStartTime(GetStartTime());
    synchronizer.SetStopTime(GetStopTime());
    // Over the whole time line, with keys at the same times on the three
    // curves, replacing the curves by unrolled copies changes only the key
    // values: they are set in place, without the copies.
    if (GetStartTime().Get() <= KFCurve::kOpenStart && GetStopTime().Get() == INT64_MAX &&
        !synchronizer.NeedApply(curves, 3)) {
        // All three curves are opened before the first write and closed after the last, whatever
        // UnrollKeys answers, so each BeginModify has its EndModify.
        for (KFCurve* curve : curves)
            curve->BeginModify();
        const bool unrolled = UnrollKeys(curves, a, b, true);
        for (KFCurve* curve : curves)
            curve->EndModify();
        return unrolled ? true : Fail("No key to be filtered");
    }

    // From here on the work is on copies: keys the synchroniser adds go to the clone, and the node
    // changes only through Replace.
    KFCurveNode* clone = node.Clone(false);
    KFCurve* copies[3] = {clone->Get(0)->GetCurve(), clone->Get(1)->GetCurve(), clone->Get(2)->GetCurve()};
    if (synchronizer.NeedApply(copies, 3))
        synchronizer.Apply(copies, 3);
    int hint = 0;
    if (copies[0]->FindKey(a, &hint) == -1) {
        KFCurveNode::Destroy(clone);
        return Fail("No key to be filtered");
    }
    // A false answer here means a single key in the range; the replacement is skipped, yet the
    // call still counts as a success.
    if (UnrollKeys(copies, a, b, false))
        node.Replace(clone, GetStartTime(), GetStopTime(), false, true, VykTime(0));
    KFCurveNode::Destroy(clone);
    return true;
}

bool KFCurveFilterUnroll::UnrollKeys(KFCurve** curves, VykTime a, VykTime b, bool onlyWhenReplaced)
{
    int hint = 0;
    // Both indexes come from the first curve alone and are used on all three, which is why the
    // curves must be synchronised beforehand.
    const int h = int(curves[0]->FindKey(a, &hint));
    const int e = int(curves[0]->FindKey(b, &hint));
    if (h == -1)
        return false;
    // A single key is not replaced: its values stay.
    if (onlyWhenReplaced && h == e)
        return true;
    double reference[3] = {0.0, 0.0, 0.0};
    // Past the curve's first key, the walk starts from key h's own values. At h = 0 the reference
    // stays at zero, so a first key of (350, 0, 0) is measured against (0, 0, 0), to which its
    // equivalent (-10, 0, 0) is nearer.
    if (h > 0) {
        for (int c = 0; c < 3; ++c)
            reference[c] = curves[c]->GetKeyValue(h);
    }
    // Keys the other curves lack (a time past their keys) are left alone.
    const int end = std::min({e, curves[1]->GetKeyCount() - 1, curves[2]->GetKeyCount() - 1});
    // With e = 5 and key counts of 6, 4 and 6, end is 3 and keys 4 and 5 keep their values.
    for (int i = h; i <= end; ++i) {
        VykVector4 closest;
        VykRotationOrder::ClosestEuler(
            mRotationOrder, closest,
            VykVector4(curves[0]->GetKeyValue(i), curves[1]->GetKeyValue(i), curves[2]->GetKeyValue(i), 0.0),
            VykVector4(reference[0], reference[1], reference[2], 0.0));
        // A value that stays (bit for bit) is not written again.
        for (int c = 0; c < 3; ++c) {
            // Keys hold floats, so the comparison is made after narrowing; the reference below
            // keeps the double values.
            const float value = float(closest[c]);
            const float kept = curves[c]->GetKeyValue(i);
            if (std::memcmp(&value, &kept, sizeof(float)) != 0)
                curves[c]->SetKeyValueRaw(i, value);
        }
        const double reached[3] = {closest[0], closest[1], closest[2]};
        // The key has been written either way; the test only decides whether it becomes the
        // reference for the next one. At a quality of 0.25, a true turn of 60 degrees over an
        // Euler distance of 180 gives 3600 / 32400, about 0.11, so the old reference stays. A turn
        // of 90 over a distance of 90 gives 1 and moves it.
        if (!mPathTest || PathRatio(reference, reached) >= mQuality)
            std::copy(reached, reached + 3, reference);
    }
    // False for a single key tells the cloning caller not to replace; the in-place caller has
    // already returned in that case.
    return h != e;
}
