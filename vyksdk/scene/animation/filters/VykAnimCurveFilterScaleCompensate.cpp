/*
 * Divides one curve by another at the first curve's key times. The pair form finds the key span of
 * both curves, resamples the child over it from a temporary copy, then replaces each child key
 * with copy over parent. The copy stays undivided until the end, so every quotient starts from an
 * original value. The single-curve form has no second curve to divide by and refuses.
 */
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterScaleCompensate.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cmath>

bool VykAnimCurveFilterScaleCompensate::Apply(VykAnimCurve*, VykStatus* status)
{
    ClearStatus(status);
    Fail(status, "This filter only works on 2 curves");
    return false;
}

void VykAnimCurveFilterScaleCompensate::Reset()
{
    VykAnimCurveFilter::Reset();
    mSamplingRate = 30.0;
}

bool VykAnimCurveFilterScaleCompensate::ApplyToPair(VykAnimCurve** curves, int count, VykStatus* status)
{
    ClearStatus(status);
    if (count != 2) {
        Fail(status, "This filter only works on 2 curves");
        return false;
    }
    VykAnimCurve* child = curves[0];
    VykAnimCurve* parent = curves[1];
    if (!child || !parent)
        return false;
    // The ends start reversed, so two curves without keys leave first above last and the
    // resampling below is skipped.
    int64_t first = INT64_MAX, last = VykTime(INT64_MIN + 1).Get();
    if (const int keys = child->GetKeyCount()) {
        first = child->GetKeyTime(0).Get();
        last = child->GetKeyTime(keys - 1).Get();
    }
    if (const int keys = parent->GetKeyCount()) {
        first = std::min(first, parent->GetKeyTime(0).Get());
        last = std::max(last, parent->GetKeyTime(keys - 1).Get());
    }
    const double rate = mSamplingRate;
    if (!std::isfinite(rate) || !(rate > 0.0))
        return false;
    VykTime period;
    period.SetSecondDouble(1.0 / rate);
    if (period.Get() < 1)
        return false;
    // Both ends drop to whole periods by integer division: with a period of 10 ticks, 25 to 47
    // becomes 20 to 40.
    first = first / period.Get() * period.Get();
    last = last / period.Get() * period.Get();

    // In the child's scene, else beside it in its manager.
    VykScene* scene = child->GetScene();
    VykAnimCurve* copy = scene ? VykAnimCurve::Create(static_cast<VykObject*>(scene), "")
                               : VykAnimCurve::Create(child->GetManager(), "");
    if (!copy)
        return false;
    copy->CopyCurve(*child, true);
    KFCurve* source = copy->GetKFCurve();
    KFCurve* target = child->GetKFCurve();
    if (source && target && first < last)
        source->ResampleKeepingKinds(*target, VykTime(first), VykTime(last), period, false);
    child->BeginKeyChanges();
    for (int i = 0; i < child->GetKeyCount(); ++i) {
        const VykTime t = child->GetKeyTime(i);
        // Read from the copy, since the child's own keys are being overwritten in this loop.
        const float c = copy->Evaluate(t);
        float p = parent->Evaluate(t);
        // Keeps the divisor away from zero with its sign; an exact zero counts as positive.
        if (std::fabs(p) <= 1e-6f)
            p = p < 0.0f ? -1e-6f : 1e-6f;
        if (std::fabs(p - 1.0f) <= 1e-6f)
            continue;
        // A child value of 3 under a parent value of 2 becomes 1.5.
        child->SetKeyValue(i, (1.0f / p) * c);
    }
    child->EndKeyChanges();
    copy->Destroy();
    return true;
}
