/*
 * Holds the behaviour that the curve filters share. The node, object and stack forms of NeedApply
 * and Apply collect curve pointers into a local array and pass it to the array form, which calls
 * the single-curve form for each entry. These calls are virtual, so a filter that overrides only
 * the array form also changes what the wider forms do. The start and stop members limit the work,
 * and GetStartKey and GetStopKey turn them into key indices.
 */
#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykStatus.h"

#include <algorithm>
#include <cmath>

namespace vyk_anim_curve_filter_detail {

// Every curve of every channel of the node, in channel order.
void GatherNodeCurves(VykAnimCurveNode& node, VykArray<VykAnimCurve*>& curves)
{
    for (int c = 0; c < node.GetChannelCount(); ++c) {
        for (int i = 0; i < node.GetCurveCount(c); ++i)
            curves.Add(node.GetCurve(c, i));
    }
}

} // namespace vyk_anim_curve_filter_detail

void VykAnimCurveFilter::Fail(VykStatus* status, const char* message)
{
    if (status)
        status->SetCodeMessage(1, "%s", message);
}

void VykAnimCurveFilter::ClearStatus(VykStatus* status)
{
    if (status)
        status->Clear();
}

bool VykAnimCurveFilter::NeedApply(VykAnimCurve*, VykStatus*) { return true; }

bool VykAnimCurveFilter::NeedApply(VykAnimCurve** curves, int count, VykStatus* status)
{
    // The answers are dropped, so the loop matters only for what an override does in the call,
    // such as writing to the status.
    for (int i = 0; i < count; ++i)
        NeedApply(curves[i], status);
    return true;
}

bool VykAnimCurveFilter::NeedApply(VykAnimCurveNode* node, VykStatus* status)
{
    if (!node || !node->IsAnimated(false))
        return false;
    VykArray<VykAnimCurve*> curves;
    vyk_anim_curve_filter_detail::GatherNodeCurves(*node, curves);
    return NeedApply(curves.GetArray(), curves.GetCount(), status);
}

bool VykAnimCurveFilter::NeedApply(VykObject* object, VykAnimStack* stack, VykStatus* status)
{
    if (!object || !stack)
        return false;
    VykArray<VykAnimCurve*> curves;
    VykCollectObjectAnimCurves(object, stack, curves);
    return NeedApply(curves.GetArray(), curves.GetCount(), status);
}

bool VykAnimCurveFilter::NeedApply(VykAnimStack* stack, VykStatus* status)
{
    if (!stack)
        return false;
    VykArray<VykAnimCurve*> curves;
    VykCollectAnimStackCurves(stack, curves);
    return NeedApply(curves.GetArray(), curves.GetCount(), status);
}

bool VykAnimCurveFilter::Apply(VykAnimCurve** curves, int count, VykStatus* status)
{
    // A curve that is refused does not stop the ones after it, and its answer is lost: the result
    // is true even for an empty array.
    for (int i = 0; i < count; ++i)
        Apply(curves[i], status);
    return true;
}

bool VykAnimCurveFilter::Apply(VykAnimCurveNode* node, VykStatus* status)
{
    if (!node || !node->IsAnimated(false))
        return false;
    VykArray<VykAnimCurve*> curves;
    vyk_anim_curve_filter_detail::GatherNodeCurves(*node, curves);
    return Apply(curves.GetArray(), curves.GetCount(), status);
}

bool VykAnimCurveFilter::Apply(VykObject* object, VykAnimStack* stack, VykStatus* status)
{
    if (!object || !stack)
        return false;
    VykArray<VykAnimCurve*> curves;
    VykCollectObjectAnimCurves(object, stack, curves);
    return Apply(curves.GetArray(), curves.GetCount(), status);
}

bool VykAnimCurveFilter::Apply(VykAnimStack* stack, VykStatus* status)
{
    if (!stack)
        return false;
    VykArray<VykAnimCurve*> curves;
    VykCollectAnimStackCurves(stack, curves);
    return Apply(curves.GetArray(), curves.GetCount(), status);
}

void VykAnimCurveFilter::Reset()
{
    // The lower bound is -INT64_MAX and not INT64_MIN, so the two bounds mirror each other and
    // either can be negated without overflow.
    start = VykTime(-INT64_MAX);
    stop = VykTime(INT64_MAX);
}

void VykAnimCurveFilter::NotifyRange(int, int) {}

int VykAnimCurveFilter::GetStartKey(VykAnimCurve& curve) const
{
    if (curve.GetKeyCount() == 0)
        return -1;
    // FindKey gives a fractional position, rounded down here: a start at position 2.4 yields key
    // 2, so the key before the span is included.
    const VykTime t(std::max(curve.GetKeyTime(0).Get(), start.Get()));
    return std::max(0, int(std::floor(curve.FindKey(t))));
}

int VykAnimCurveFilter::GetStopKey(VykAnimCurve& curve) const
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return -1;
    // The mirror of GetStartKey rounds up: a stop at position 2.4 yields key 3. The time is first
    // held to the last key's, and the index to count - 1.
    const VykTime t(std::min(stop.Get(), curve.GetKeyTime(count - 1).Get()));
    return std::min(count - 1, int(std::ceil(curve.FindKey(t))));
}

bool VykAnimCurveFilter::RefuseReversedSpan(VykStatus* status) const
{
    // Equal times pass, so a span of a single instant is not refused here.
    if (!(stop < start))
        return false;
    Fail(status, "Invalid Time Span. No key were changed by filter");
    return true;
}
