/*
 * Replaces the keys of a rotation's curves by those of a walk over them. CheckNode records the
 * layer type, and for Apply the rotation order, in members that the array form reads to choose
 * between three and four curves and the way of writing back. The array form makes its checks
 * first, then synchronises, walks into working curves and replaces the span, so a refusal leaves
 * the curves unchanged.
 */
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterGimbleKiller.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykEulerSeamOffset.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterKeySynchronizer.h"
#include "vyksdk/scene/animation/filters/VykGimbalKillerWalk.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cmath>

namespace vyk_anim_curve_filter_gimble_killer_detail {

constexpr const char* kNotEnoughCurves = "Not enough animation curves";

// The length of the group's four values at time, as a quaternion's.
double GroupNorm(VykAnimCurve* const* curves, VykTime time)
{
    double sum = 0.0;
    for (int c = 0; c < 4; ++c) {
        const double v = curves[c]->Evaluate(time);
        sum += v * v;
    }
    return std::sqrt(sum);
}

} // namespace vyk_anim_curve_filter_gimble_killer_detail

void VykAnimCurveFilterGimbleKiller::Reset()
{
    VykAnimCurveFilter::Reset();
    mLayerType = 0;
    mSynchronizeKeys = true;
}

bool VykAnimCurveFilterGimbleKiller::NeedApply(VykAnimCurve**, int count, VykStatus*) { return count == 3; }

bool VykAnimCurveFilterGimbleKiller::CheckNode(VykAnimCurveNode* node, VykStatus* status, bool takeOrder,
                                               VykAnimCurve** curves)
{
    ClearStatus(status);
    if (!node || !node->IsAnimated(false)) {
        Fail(status, "Not all channels are animated");
        return false;
    }
    KFCurveNode* tree = node->GetKFCurveNode();
    if (!tree)
        return false;
    // The type is kept in a member because the array form relies on it later; asking NeedApply
    // about a node sets it as well.
    mLayerType = tree->GetLayerType();
    if (mLayerType != 2 && mLayerType != 4) {
        node->ReleaseKFCurveNode();
        Fail(status, "Not a Rotation node");
        return false;
    }
    if (takeOrder)
        mRotationOrder = tree->GetRotationOrder();
    node->ReleaseKFCurveNode();
    const int expected = mLayerType == 4 ? 4 : 3;
    int found = 0;
    for (int c = 0; c < node->GetChannelCount(); ++c) {
        // Only the first curve of a channel counts. The count goes on past four while the writes
        // stop there, so a fifth curve makes the node refused and not silently cut short.
        if (VykAnimCurve* curve = node->GetCurve(c, 0)) {
            if (found < 4 && curves)
                curves[found] = curve;
            ++found;
        }
    }
    if (found != expected) {
        Fail(status, vyk_anim_curve_filter_gimble_killer_detail::kNotEnoughCurves);
        return false;
    }
    return true;
}

bool VykAnimCurveFilterGimbleKiller::NeedApply(VykAnimCurveNode* node, VykStatus* status)
{
    return CheckNode(node, status, false, nullptr);
}

bool VykAnimCurveFilterGimbleKiller::Apply(VykAnimCurveNode* node, VykStatus* status)
{
    VykAnimCurve* curves[4] = {};
    if (!CheckNode(node, status, true, curves))
        return false;
    // CheckNode has just set mLayerType, so the count passed here agrees with the one the array
    // form expects.
    return Apply(curves, mLayerType == 4 ? 4 : 3, nullptr);
}

bool VykAnimCurveFilterGimbleKiller::Apply(VykAnimCurve** curves, int count, VykStatus* status)
{
    using namespace vyk_anim_curve_filter_gimble_killer_detail;
    const int n = mLayerType == 4 ? 4 : 3;
    ClearStatus(status);
    if (count != n) {
        Fail(status, kNotEnoughCurves);
        return false;
    }
    KFCurve* engines[4] = {};
    // All engines are fetched before anything is changed, since both the walk and the write-back
    // need the full set.
    for (int c = 0; c < n; ++c) {
        engines[c] = curves[c] ? curves[c]->GetKFCurve() : nullptr;
        if (!engines[c]) {
            Fail(status, kNotEnoughCurves);
            return false;
        }
    }
    // The count is taken before the synchroniser can add keys, and the walk is given this earlier
    // number.
    const int countBefore = curves[0]->GetKeyCount();
    if (countBefore == 0) {
        Fail(status, "No keys");
        return false;
    }
    // The write-back over a span ending before it starts would put keys
    // where the curves have none.
    if (RefuseReversedSpan(status))
        return false;
    if (!VykGimbalKillerCountsAgree(engines, n, start, stop, mSynchronizeKeys)) {
        Fail(status, "Key count is different in the Curves to be filtered");
        return false;
    }
    // Synchronising can insert keys and shift indices, so it has to come before GetStartKey and
    // GetStopKey are asked.
    if (mSynchronizeKeys) {
        VykAnimCurveFilterKeySynchronizer synchronizer;
        synchronizer.start = start;
        synchronizer.stop = stop;
        if (synchronizer.NeedApply(curves, n, nullptr))
            synchronizer.Apply(curves, n, nullptr);
    }
    KFCurve* working[4] = {};
    // The first curve alone supplies the index range for the whole group. The walk fills working
    // with curves that this method must destroy.
    VykGimbalKillerWalk(engines, n, GetStartKey(*curves[0]), GetStopKey(*curves[0]), countBefore, mRotationOrder,
                        working);
    if (mLayerType == 2) {
        VykReplaceEulerSpan(curves, working, mRotationOrder, start, stop);
    } else if (mLayerType == 4) {
        // Both lengths are measured before the loop, because the first replacement already changes
        // a curve they are computed from.
        const float ns = float(GroupNorm(curves, start)), ne = float(GroupNorm(curves, stop));
        for (int c = 0; c < 4; ++c)
            engines[c]->ReplaceRangeScaled(*working[c], start, stop, ns, ne, false, true, VykTime(0));
    } else {
        // Layer type 0, the state after Reset, ends here: three curves replaced as they are, with
        // neither the Euler handling nor the scaling.
        for (int c = 0; c < 3; ++c)
            engines[c]->ReplaceRange(*working[c], start, stop, false, true, VykTime(0));
    }
    for (int c = 0; c < n; ++c)
        KFCurve::Destroy(working[c]);
    return true;
}
