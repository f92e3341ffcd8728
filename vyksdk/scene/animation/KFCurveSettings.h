// Process-wide settings that steer the processing of KF takes: the layer
// merge's sampling period, the rotation filter run after import, the unroll
// filter's defaults and the constant key reducer. Plain globals without a lock:
// set them on one thread before work starts. (The key-curve engine's own
// switch, KFCurveSetTCBSameDerivatives, sits with KFCurve.)
#pragma once

#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

// Sampling period of the layer merge; 1/30 s.
VykTime KFCurveGetMergePeriod();
void KFCurveSetMergePeriod(VykTime period);
// 0 none, 1 gimbal killer, 2 unroll (the default).
int32_t KFCurveGetRotationFilter();
void KFCurveSetRotationFilter(int32_t filter);
// Defaults of the unroll filters: quality 0.25, path test off.
double KFCurveGetUnrollQuality();
void KFCurveSetUnrollQuality(double quality);
bool KFCurveGetUnrollPathTest();
void KFCurveSetUnrollPathTest(bool on);
// The constant key reducer: whether it runs (on), whether it keeps one key (on)
// and its precisions (5e-13, rotation 0.0005).
bool KFCurveGetApplyConstantKeyReducer();
void KFCurveSetApplyConstantKeyReducer(bool on);
bool KFCurveGetConstantKeyReducerKeepOneKey();
void KFCurveSetConstantKeyReducerKeepOneKey(bool on);
double KFCurveGetConstantKeyReducerTranslationPrecision();
void KFCurveSetConstantKeyReducerTranslationPrecision(double precision);
double KFCurveGetConstantKeyReducerRotationPrecision();
void KFCurveSetConstantKeyReducerRotationPrecision(double precision);
double KFCurveGetConstantKeyReducerScalingPrecision();
void KFCurveSetConstantKeyReducerScalingPrecision(double precision);
double KFCurveGetConstantKeyReducerOtherPrecision();
void KFCurveSetConstantKeyReducerOtherPrecision(double precision);

// Four more switches kept for callers that set them; nothing reads them.
// Switches 0 and 1 start on, 2 and 3 off; other indexes read false and are
// not stored.
inline constexpr int kKFCurveReservedSwitchCount = 4;
bool KFCurveGetReservedSwitch(int index);
void KFCurveSetReservedSwitch(int index, bool on);

// How the layer merge works key-aware (the first field switches it on).
struct KFCurveMergeOptions
{
    bool keyAware = false;
    bool fixTangents = true;
    double tangentTolerance = 1.0;
    VykTime step = VykTime(VykTime::kTicksPerSecond / 120);
    bool refine = true;
    double refineTolerance = 0.25;
    bool refineFixesTangents = true;
    int32_t refineDivisions = 2;
    bool reserved = true; // set by the defaults, not read by the merge
    bool denseOutput = false;
};

// The span, period and options of one layer merge.
struct KFCurveMergeParameters
{
    VykTime start = VykTime(-INT64_MAX);
    VykTime stop = VykTime(INT64_MAX);
    VykTime period = VykTime(VykTime::kTicksPerSecond / 30);
    KFCurveMergeOptions options;
};
