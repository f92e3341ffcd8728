// "TimeShiftAndScaleFilter": moves every key time by a shift, then scales it
// about time 0 (a scale at or below 0 is ignored). The array, node, object and
// stack forms report to no status.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"

class VykAnimCurveFilterTimeShiftAndScale : public VykAnimCurveFilter
{
public:
    VykAnimCurveFilterTimeShiftAndScale() { Reset(); }

    const char* GetName() const override { return "TimeShiftAndScaleFilter"; }
    // Every key, whatever the span. "No key were changed by filter" when
    // there is nothing to do, or when a time would overflow or two keys would
    // meet on one tick (nothing changes then); "No key to be filtered" for a
    // curve without keys.
    bool Apply(VykAnimCurve* curve, VykStatus* status) override;
    bool Apply(VykAnimCurve** curves, int count, VykStatus*) override
    {
        return VykAnimCurveFilter::Apply(curves, count, nullptr);
    }
    bool Apply(VykAnimCurveNode* node, VykStatus*) override { return VykAnimCurveFilter::Apply(node, nullptr); }
    bool Apply(VykObject* object, VykAnimStack* stack, VykStatus*) override
    {
        return VykAnimCurveFilter::Apply(object, stack, nullptr);
    }
    bool Apply(VykAnimStack* stack, VykStatus*) override { return VykAnimCurveFilter::Apply(stack, nullptr); }
    // Shift 0 and scale 1; the span is kept.
    void Reset() override;

    VykTime GetShift() const { return mShift; }
    void SetShift(VykTime shift) { mShift = shift; }
    double GetScale() const { return mScale; }
    void SetScale(double scale) { mScale = scale; }

private:
    VykTime mShift = VykTime(0);
    double mScale = 1.0;
};
