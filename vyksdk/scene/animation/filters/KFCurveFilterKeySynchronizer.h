// "FCurve Key Synchronizer" on key-curve engines: every key time of any curve
// of a group within the range becomes a key of every curve, with the value
// the curve had there before the call. At most 20 curves at once.
#pragma once

#include "vyksdk/scene/animation/filters/KFCurveFilter.h"

class KFCurveFilterKeySynchronizer : public KFCurveFilter
{
public:
    static constexpr int kMaxCurves = 20;

    KFCurveFilterKeySynchronizer();

    bool NeedApply(KFCurve&) override { return false; }
    // True when the curves' key counts or key times differ.
    bool NeedApply(KFCurve** curves, int count) override;
    // The array form on the children's curves; more than 20 children are refused.
    bool NeedApply(KFCurveNode& node, bool recursive) override;
    // False: "No keys were changed by filter".
    bool Apply(KFCurve& curve) override;
    // False, "No key were changed by filter", for fewer than two curves; more
    // than 20 are refused.
    bool Apply(KFCurve** curves, int count) override;
    // The array form on the curves of the children that hold one.
    bool Apply(KFCurveNode& node, bool recursive) override;
    void Reset() override { KFCurveFilter::Reset(); }

private:
    // The curves of the node's children that hold one; false past 20.
    bool GatherChildCurves(KFCurveNode& node, KFCurve** curves, int& count);
};
