// "Constant Key Reducer": removes the keys that change nothing, those that
// with their two neighbours on each side are flat and inside the value band of
// their run's highest key.
#pragma once

#include "vyksdk/animation/filters/VykAnimCurveFilter.h"

class VykIOSettings;

class VykAnimCurveFilterConstantKeyReducer : public VykAnimCurveFilter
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
    // The four channel precisions from the import or export options (keep one
    // key set on import).
    void ReadSettings(bool forExport, VykIOSettings* settings);

    double GetPrecision() const { return mPrecision; }
    void SetPrecision(double precision) { mPrecision = precision; }
    double GetValuePrecision() const { return mValuePrecision; }
    void SetValuePrecision(double precision) { mValuePrecision = precision; }
    bool GetKeepFirstAndLastKeys() const { return mKeepFirstAndLastKeys; }
    void SetKeepFirstAndLastKeys(bool on) { mKeepFirstAndLastKeys = on; }
    bool GetKeepOneKey() const { return mKeepOneKey; }
    void SetKeepOneKey(bool on) { mKeepOneKey = on; }
    void SetOnlyAutoTangentKeys(bool on) { mOnlyAutoTangentKeys = on; }
    void SetTranslationPrecision(double precision) { mTranslationPrecision = precision; }
    void SetRotationPrecision(double precision) { mRotationPrecision = precision; }
    void SetScalingPrecision(double precision) { mScalingPrecision = precision; }
    void SetOtherPrecision(double precision) { mOtherPrecision = precision; }

private:
    // Key k and its two neighbours on each side within [first, last] are flat
    // and inside [low, high].
    bool WindowPasses(VykAnimCurve& curve, int k, int first, int last, double low, double high) const;

    double mPrecision = 0.0;
    double mValuePrecision = 0.0;
    double mTranslationPrecision = 0.0;
    double mRotationPrecision = 0.0;
    double mScalingPrecision = 0.0;
    double mOtherPrecision = 0.0;
    bool mKeepFirstAndLastKeys = false;
    bool mKeepOneKey = false;
    bool mOnlyAutoTangentKeys = true;
};
