#include "vyksdk/scene/animation/filters/VykAnimCurveFilterResample.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveUtilities.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/foundation/VykStatus.h"

VykAnimCurveFilterResample::VykAnimCurveFilterResample() { Reset(); }

void VykAnimCurveFilterResample::Reset()
{
    VykAnimCurveFilter::Reset();
    mAlignStart = false;
    mPeriod.SetTime(0, 0, 0, 1, 0);
    mKeepKeyAttributes = false;
}

bool VykAnimCurveFilterResample::Apply(VykAnimCurve* curve, VykStatus* status)
{
    ClearStatus(status);
    const int64_t period = mPeriod.Get();
    if (period < 1) {
        Fail(status, "Bad period");
        return false;
    }
    KFCurve* engine = curve ? curve->GetKFCurve() : nullptr;
    const int count = curve ? curve->GetKeyCount() : 0;
    int64_t from = start.Get(), to = stop.Get();
    if (from == -INT64_MAX && count > 0)
        from = curve->GetKeyTime(0).Get();
    if (to == INT64_MAX && count > 0)
        to = curve->GetKeyTime(count - 1).Get();
    if (!engine || from == -INT64_MAX || to == INT64_MAX) {
        Fail(status, "Bad interval");
        return false;
    }
    // Starts inside the first period, and negative ones, stay. A start
    // aligned past the last time there is leaves no span.
    if (mAlignStart && from % period != 0 && from - from % period > 0 &&
        __builtin_add_overflow(from - from % period, period, &from)) {
        Fail(status, "Bad interval");
        return false;
    }
    if (from >= to) {
        Fail(status, "Bad interval");
        return false;
    }
    // Refused before anything is allocated: more samples than a resample
    // gives (a tick over seconds would ask for hundreds of millions of keys,
    // gigabytes of storage).
    if (KFCurveSampleCount(VykTime(from), VykTime(to), mPeriod, true) < 0) {
        Fail(status, "Bad period");
        return false;
    }
    KFCurve* whole = engine->Copy();
    KFCurve* samples = KFCurve::Create();
    if (mKeepKeyAttributes)
        whole->ResampleKeepingKinds(*samples, VykTime(from), VykTime(to), mPeriod, true);
    else
        KFCurveResample(*whole, *samples, VykTime(from), VykTime(to), mPeriod, eVykKeyCubic, eVykKeyTangentAuto,
                        true);
    whole->Splice(*samples, *engine);
    KFCurve::Destroy(samples);
    KFCurve::Destroy(whole);
    return true;
}
