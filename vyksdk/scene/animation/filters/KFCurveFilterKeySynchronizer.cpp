/*
 * Brings a group of curves to the same key times. NeedApply compares every curve with the first
 * one, and Apply checks the group before handing it to the shared synchronising routine with the
 * filter's range. The node forms gather the children's curves into a fixed array and use the array
 * forms.
 */
#include "vyksdk/scene/animation/filters/KFCurveFilterKeySynchronizer.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/filters/VykKeyTimeSync.h"

#include <algorithm>
#include <cmath>

namespace kf_curve_filter_key_synchronizer_detail {

constexpr const char* kTooManyCurves = "Curve count is too high. No support above 20 curves";

} // namespace kf_curve_filter_key_synchronizer_detail

KFCurveFilterKeySynchronizer::KFCurveFilterKeySynchronizer() : KFCurveFilter("FCurve Key Synchronizer")
{
    SetWholeRange();
}

// The comparison covers whole curves and ignores the filter's time range. Null entries after the
// first are skipped, but a null first curve gives false because there is nothing to compare with.
bool KFCurveFilterKeySynchronizer::NeedApply(KFCurve** curves, int count)
{
    if (count < 1 || !curves[0])
        return false;
    const int keys = curves[0]->GetKeyCount();
    for (int c = 1; c < count; ++c) {
        if (curves[c] && curves[c]->GetKeyCount() != keys)
            return true;
    }
    if (keys == 0)
        return false;
    // The counts are equal by now, so index j is valid on every curve. Times 0, 10, 20 against 0,
    // 10, 25 differ at j = 2 and give true.
    for (int j = 0; j < keys; ++j) {
        const int64_t t = curves[0]->GetKeyTime(j).Get();
        for (int c = 1; c < count; ++c) {
            if (curves[c] && curves[c]->GetKeyTime(j).Get() != t)
                return true;
        }
    }
    return false;
}

bool KFCurveFilterKeySynchronizer::GatherChildCurves(KFCurveNode& node, KFCurve** curves, int& count)
{
    count = 0;
    // The limit is on children, not on curves found: 21 children are refused even if only three
    // hold a curve. This keeps the writes below within the caller's array of kMaxCurves.
    if (node.GetCount() > kMaxCurves) {
        Fail(kf_curve_filter_key_synchronizer_detail::kTooManyCurves);
        return false;
    }
    for (int i = 0; i < node.GetCount(); ++i) {
        if (KFCurve* curve = node.Get(i)->GetCurve())
            curves[count++] = curve;
    }
    return true;
}

bool KFCurveFilterKeySynchronizer::NeedApply(KFCurveNode& node, bool)
{
    KFCurve* curves[kMaxCurves];
    int count = 0;
    if (!GatherChildCurves(node, curves, count))
        return false;
    return NeedApply(curves, count);
}

bool KFCurveFilterKeySynchronizer::Apply(KFCurve&) { return Fail("No keys were changed by filter"); }

bool KFCurveFilterKeySynchronizer::Apply(KFCurveNode& node, bool)
{
    KFCurve* curves[kMaxCurves];
    int count = 0;
    if (!GatherChildCurves(node, curves, count))
        return false;
    return Apply(curves, count);
}

bool KFCurveFilterKeySynchronizer::Apply(KFCurve** curves, int count)
{
    if (count < 2)
        return Fail("No key were changed by filter");
    if (count > kMaxCurves)
        return Fail(kf_curve_filter_key_synchronizer_detail::kTooManyCurves);
    // All entries are checked before the first change, so a null in the last place leaves the
    // earlier curves as they were.
    for (int c = 0; c < count; ++c) {
        if (!curves[c])
            return Fail("No key were changed by filter");
    }
    VykSynchroniseKeyTimes(curves, count, GetStartTime(), GetStopTime());
    return true;
}
