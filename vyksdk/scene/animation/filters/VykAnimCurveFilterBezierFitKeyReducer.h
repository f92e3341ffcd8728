// "Bezier Fit/Key Reducer": replaces the keys of a curve inside the filter
// span by as few cubic keys as it needs. From the span's two end keys it
// keeps adding back the source key the fitted curve misses worst, range by
// range, until every source key lies within the precision.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"

class VykAnimCurveFilterBezierFitKeyReducer : public VykAnimCurveFilter
{
public:
    using VykAnimCurveFilter::Apply;

    VykAnimCurveFilterBezierFitKeyReducer() { Reset(); }

    const char* GetName() const override { return "Bezier Fit/Key Reducer"; }
    // "No key were changed by filter" below two keys; "Invalid Time Span. No
    // key were changed by filter" for an empty span.
    bool Apply(VykAnimCurve* curve, VykStatus* status) override;
    // Each curve without status; then, with synchronisation set and at least
    // two curves, the key synchroniser's answer on them.
    bool Apply(VykAnimCurve** curves, int count, VykStatus* status) override;
    void Reset() override;

    double GetPrecision() const { return mPrecision; }
    void SetPrecision(double precision) { mPrecision = precision; }
    bool GetSynchronizeKeys() const { return mSynchronizeKeys; }
    void SetSynchronizeKeys(bool on) { mSynchronizeKeys = on; }

private:
    void Fit(VykAnimCurve& source, VykAnimCurve& working, VykTime first, VykTime last);
    // Adds the source key between lo and hi that working misses worst; the
    // key's index, -1 when every key lies within the precision.
    int AddWorstKey(VykAnimCurve& source, VykAnimCurve& working, int lo, int hi);

    double mPrecision = 1.0;
    int mDepth = 0;
    bool mSynchronizeKeys = false;
};
