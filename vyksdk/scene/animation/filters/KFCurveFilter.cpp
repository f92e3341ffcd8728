/*
 * Supplies what the key-curve filters share: a NeedApply that walks arrays and node trees, the
 * time range with its status, and the translation of that range into key indexes. A derived filter
 * returns Fail directly as its own answer.
 */
#include "vyksdk/scene/animation/filters/KFCurveFilter.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"

#include <algorithm>
#include <cmath>

bool KFCurveFilter::NeedApply(KFCurve&) { return true; }

bool KFCurveFilter::NeedApply(KFCurve** curves, int count)
{
    for (int i = 0; i < count; ++i) {
        if (curves[i])
            NeedApply(*curves[i]);
    }
    return true;
}

bool KFCurveFilter::NeedApply(KFCurveNode& node, bool recursive)
{
    if (recursive) {
        for (int i = 0; i < node.GetCount(); ++i)
            NeedApply(*node.Get(i), true);
    }
    if (KFCurve* curve = node.GetCurve())
        NeedApply(&curve, 1);
    return true;
}

void KFCurveFilter::Reset()
{
    SetWholeRange();
    mStatus.Clear();
}

bool KFCurveFilter::Fail(const char* message)
{
    mStatus.SetCodeMessage(1, "%s", message);
    return false;
}

bool KFCurveFilter::RefuseReversedSpan()
{
    if (!(mStop < mStart))
        return false;
    Fail("Invalid Time Span. No key were changed by filter");
    return true;
}

int KFCurveFilter::GetStartKey(KFCurve& curve) const
{
    if (curve.GetKeyCount() == 0)
        return -1;
    // The start is raised to the first key's time before the search: with keys at 10 and 20 and a
    // start of 0, the search runs at 10.
    const VykTime t(std::max(mStart.Get(), curve.GetKeyTime(0).Get()));
    return std::max(0, int(curve.FindKey(t)));
}

int KFCurveFilter::GetStopKey(KFCurve& curve) const
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return -1;
    // The mirror of the start: a stop of 99 over the same keys searches at 20.
    const VykTime t(std::min(mStop.Get(), curve.GetKeyTime(count - 1).Get()));
    return std::min(count - 1, int(curve.FindKey(t)));
}
