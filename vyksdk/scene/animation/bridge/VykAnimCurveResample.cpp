/*
 * Fetches the engines behind the animation curves and leaves the key work to them. A missing curve
 * or engine makes a comparison false and a resampling do nothing. Resampling in place goes through
 * a temporary copy, since the target's keys are cleared before the new ones are written.
 */
#include "vyksdk/scene/animation/bridge/VykAnimCurveResample.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveUtilities.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"

#include <cmath>

bool VykCompareCurves(VykAnimCurve* a, VykAnimCurve* b)
{
    constexpr double kTolerance = 2.220446049250313e-16;
    if (!a || !b)
        return false;
    // Written as a negated <= so that a NaN difference also counts as unequal; a plain > would let
    // it through.
    if (!(std::fabs(double(a->GetDefaultValue(0)) - double(b->GetDefaultValue(0))) <= kTolerance))
        return false;
    const KFCurve* first = a->GetKFCurve();
    const KFCurve* second = b->GetKFCurve();
    return first && second && first->HasSameKeys(*second);
}

void VykResampleCurve(VykAnimCurve* source, VykAnimCurve* destination, VykTime start, VykTime stop, VykTime period,
                      int32_t interpolation, int32_t tangentMode, bool addEndKey)
{
    KFCurve* from = source ? source->GetKFCurve() : nullptr;
    KFCurve* to = destination ? destination->GetKFCurve() : nullptr;
    // Sampling a curve into itself would read the keys it has just cleared.
    if (from && to && from != to)
        KFCurveResample(*from, *to, start, stop, period, interpolation, tangentMode, addEndKey);
}

void VykResampleCurveKeepingTangents(VykAnimCurve* source, VykAnimCurve* destination, VykTime start, VykTime stop,
                                     VykTime period, bool addEndKey)
{
    KFCurve* from = source ? source->GetKFCurve() : nullptr;
    KFCurve* to = destination ? destination->GetKFCurve() : nullptr;
    if (from && to)
        from->ResampleKeepingKinds(*to, start, stop, period, addEndKey);
}

void VykResampleCurveInPlace(VykAnimCurve* curve, VykTime period, VykTime start, VykTime stop, bool alignStart)
{
    KFCurve* engine = curve ? curve->GetKFCurve() : nullptr;
    VykTime first;
    // Sets first to the start really used: with alignStart and period 10, 12 becomes 20, but 4
    // stays 4 because it rounds down to 0.
    if (!engine || !KFCurveResampleSpan(*engine, period, start, stop, alignStart, first))
        return;
    // Copied only after the span is accepted, so the early return has nothing to free.
    KFCurve* shape = engine->Copy();
    // No key is added at stop: from 20 to 45 with period 10, the keys fall at 20, 30 and 40.
    KFCurveResample(*shape, *engine, first, stop, period, eVykKeyCubic, eVykKeyTangentAuto, false);
    KFCurve::Destroy(shape);
}
