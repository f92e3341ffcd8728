// "Constant Key Reducer": removes the keys that change nothing, those that
// with their two neighbours on each side are flat and inside the value band of
// their run's highest key.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"
#include "vyksdk/scene/animation/filters/VykConstantKeyRuns.h"

class VykAnimCurveFilterConstantKeyReducer : public VykAnimCurveFilter, public VykConstantKeyReducerSettings
{
public:
    using VykAnimCurveFilter::Apply;

    VykAnimCurveFilterConstantKeyReducer() { Reset(); }

    const char* GetName() const override { return "Constant Key Reducer"; }
    // False, "No key to be filtered", for a curve without keys.
    bool Apply(VykAnimCurve* curve, VykStatus* status) override;
    // The channels' curves with the precision of the node's kind (rotation,
    // scaling, translation, other); false for an unanimated node, one with
    // quaternion interpolation or one whose keys are all constant.
    bool Apply(VykAnimCurveNode* node, VykStatus* status) override;
    void Reset() override;
};
