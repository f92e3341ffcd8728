// The base of the filters that work only on a group of curves (the curves of
// one rotation node): the single-curve, object and stack forms answer false
// and do nothing.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"

class VykAnimCurveFilterCurveGroup : public VykAnimCurveFilter
{
public:
    using VykAnimCurveFilter::Apply;
    using VykAnimCurveFilter::NeedApply;

    bool NeedApply(VykAnimCurve*, VykStatus*) override { return false; }
    bool NeedApply(VykObject*, VykAnimStack*, VykStatus*) override { return false; }
    bool NeedApply(VykAnimStack*, VykStatus*) override { return false; }
    bool Apply(VykAnimCurve*, VykStatus*) override { return false; }
    bool Apply(VykObject*, VykAnimStack*, VykStatus*) override { return false; }
    bool Apply(VykAnimStack*, VykStatus*) override { return false; }
};
