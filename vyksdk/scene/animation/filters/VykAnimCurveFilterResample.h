// "FCurve Resample": replaces the keys of a curve inside the filter span by
// samples at a fixed period, spliced between the keys outside it.
#pragma once

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"

class VykAnimCurveFilterResample : public VykAnimCurveFilter
{
public:
    using VykAnimCurveFilter::Apply;

    // One frame of the process-wide time mode.
    VykAnimCurveFilterResample();

    const char* GetName() const override { return "FCurve Resample"; }
    // The most samples one resample gives a curve (that of every sampling
    // operation on key curves).
    static constexpr int64_t kMaxResampleKeys = KFCurve::kMaxSampleCount;

    // "Bad period" below one tick or for more samples than kMaxResampleKeys;
    // "Bad interval" for an empty span or a curve without keys under an open
    // span.
    bool Apply(VykAnimCurve* curve, VykStatus* status) override;
    void Reset() override;

    bool GetAlignStart() const { return mAlignStart; }
    void SetAlignStart(bool on) { mAlignStart = on; }
    VykTime GetPeriod() const { return mPeriod; }
    void SetPeriod(VykTime period) { mPeriod = period; }
    // Samples take the kind of the source key before them (else cubic automatic).
    bool GetKeepKeyAttributes() const { return mKeepKeyAttributes; }
    void SetKeepKeyAttributes(bool on) { mKeepKeyAttributes = on; }

private:
    bool mAlignStart = false;
    VykTime mPeriod;
    bool mKeepKeyAttributes = false;
};
