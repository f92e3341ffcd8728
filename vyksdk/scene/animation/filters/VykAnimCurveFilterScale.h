// "Filter Scale": multiplies key values, and in the node form the channel
// values too, by one factor, together with the stored slopes of user keys: the
// scaled curve is the factor times the original at every time.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"

class VykAnimCurveFilterScale : public VykAnimCurveFilter
{
public:
    using VykAnimCurveFilter::Apply;

    VykAnimCurveFilterScale() { Reset(); }

    const char* GetName() const override { return "Filter Scale"; }
    // The keys from the start key to the stop key; a scale of exactly 0 or 1
    // is refused: "FilterScale, No key were changed by filter".
    bool Apply(VykAnimCurve* curve, VykStatus* status) override;
    // Every channel value (also when a curve refuses), then each channel's
    // first curve; true when every curve answered true.
    bool Apply(VykAnimCurveNode* node, VykStatus* status) override;
    void Reset() override;

    double GetScale() const { return mScale; }
    void SetScale(double scale) { mScale = scale; }

private:
    double mScale = 1.0;
};
