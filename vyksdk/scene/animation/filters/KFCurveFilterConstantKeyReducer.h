// "Constant Key Reducer" on key-curve engines: removes the keys that change
// nothing, those that with their two neighbours on each side are flat and
// inside the single-precision value band of their run's highest key. The node
// form picks the channel precision by the node's or its parent's name.
#pragma once

#include "vyksdk/scene/animation/filters/KFCurveFilter.h"
#include "vyksdk/scene/animation/filters/VykConstantKeyRuns.h"

class KFCurveFilterConstantKeyReducer : public KFCurveFilter, public VykConstantKeyReducerSettings
{
public:
    KFCurveFilterConstantKeyReducer();

    // False, "No key to be filtered", for a curve without keys.
    bool Apply(KFCurve& curve) override;
    // Each curve; true whatever they answer.
    bool Apply(KFCurve** curves, int count) override;
    // False, with nothing changed, for a quaternion-interpolated node or a
    // tree whose keys are all constant.
    bool Apply(KFCurveNode& node, bool recursive) override;
    void Reset() override;
};
