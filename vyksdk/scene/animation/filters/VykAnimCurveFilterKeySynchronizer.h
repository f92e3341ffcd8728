// "FCurve Key Synchronizer": gives a group of curves the same key times; every
// key time of any curve in the span becomes a key of every curve, with the
// value that curve had there.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"

class VykAnimCurveFilterKeySynchronizer : public VykAnimCurveFilter
{
public:
    using VykAnimCurveFilter::Apply;
    using VykAnimCurveFilter::NeedApply;

    const char* GetName() const override { return "FCurve Key Synchronizer"; }
    bool NeedApply(VykAnimCurve*, VykStatus*) override { return false; }
    // False for fewer than two curves (status untouched) or curves already in
    // step; true, with the reason as code 1, otherwise.
    bool NeedApply(VykAnimCurve** curves, int count, VykStatus* status) override;
    bool Apply(VykAnimCurve*, VykStatus*) override { return true; }
    // False, "No key were changed by filter", for fewer than two curves.
    bool Apply(VykAnimCurve** curves, int count, VykStatus* status) override;
};
