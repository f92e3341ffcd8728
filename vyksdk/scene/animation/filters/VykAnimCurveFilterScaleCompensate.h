// "ScaleCompensate": divides a child's scaling curve by its parent's, key time
// by key time, after resampling the child on the import sampling period.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"

class VykAnimCurveFilterScaleCompensate : public VykAnimCurveFilter
{
public:
    using VykAnimCurveFilter::Apply;

    const char* GetName() const override { return "ScaleCompensate"; }
    // Refused: "This filter only works on 2 curves".
    bool Apply(VykAnimCurve* curve, VykStatus* status) override;
    // curves[0] is the child's curve, curves[1] the parent's curve of the
    // same axis. The period is one over the sampling rate; a rate that is not
    // finite and positive, or a period below one tick, changes nothing and
    // answers false.
    virtual bool ApplyToPair(VykAnimCurve** curves, int count, VykStatus* status);
    // Also sets the sampling rate back to 30 per second.
    void Reset() override;

    // Samples per second of the child's resampling (30 by default).
    double GetSamplingRate() const { return mSamplingRate; }
    void SetSamplingRate(double rate) { mSamplingRate = rate; }

private:
    double mSamplingRate = 30.0;
};
