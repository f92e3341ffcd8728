/*
 * Keeps the animation settings in namespace-scope variables and gives access to them through plain
 * getter and setter pairs. A setter assigns its argument unchecked, so a later getter returns just
 * what was passed, in range or not. The reserved switches differ: they live in one array and both
 * of their functions check the index. Nothing here synchronises access or notifies users of a
 * change, so a new value is seen at the next getter call.
 */
#include "vyksdk/scene/animation/KFCurveSettings.h"

namespace kf_curve_settings_detail {

// These initial values stay in force until a setter is called; there is no function that restores
// them.
VykTime gMergePeriod(VykTime::kTicksPerSecond / 30);
int32_t gRotationFilter = 2;
double gUnrollQuality = 0.25;
bool gUnrollPathTest = false;
bool gApplyConstantKeyReducer = true;
bool gKeepOneKey = true;
// The rotation precision is the odd one out: 0.0005 is 1e9 times the 5e-13 used for the other
// three.
double gTranslationPrecision = 5e-13;
double gRotationPrecision = 0.0005;
double gScalingPrecision = 5e-13;
double gOtherPrecision = 5e-13;
// Entries are in index order. If the count grew without new initialisers here, the added switches
// would start as false.
bool gReserved[kKFCurveReservedSwitchCount] = {true, true, false, false};

} // namespace kf_curve_settings_detail

VykTime KFCurveGetMergePeriod() { return kf_curve_settings_detail::gMergePeriod; }
void KFCurveSetMergePeriod(VykTime period) { kf_curve_settings_detail::gMergePeriod = period; }
int32_t KFCurveGetRotationFilter() { return kf_curve_settings_detail::gRotationFilter; }
void KFCurveSetRotationFilter(int32_t filter) { kf_curve_settings_detail::gRotationFilter = filter; }
double KFCurveGetUnrollQuality() { return kf_curve_settings_detail::gUnrollQuality; }
void KFCurveSetUnrollQuality(double quality) { kf_curve_settings_detail::gUnrollQuality = quality; }
bool KFCurveGetUnrollPathTest() { return kf_curve_settings_detail::gUnrollPathTest; }
void KFCurveSetUnrollPathTest(bool on) { kf_curve_settings_detail::gUnrollPathTest = on; }
bool KFCurveGetApplyConstantKeyReducer() { return kf_curve_settings_detail::gApplyConstantKeyReducer; }
void KFCurveSetApplyConstantKeyReducer(bool on) { kf_curve_settings_detail::gApplyConstantKeyReducer = on; }
bool KFCurveGetConstantKeyReducerKeepOneKey() { return kf_curve_settings_detail::gKeepOneKey; }
void KFCurveSetConstantKeyReducerKeepOneKey(bool on) { kf_curve_settings_detail::gKeepOneKey = on; }
double KFCurveGetConstantKeyReducerTranslationPrecision() { return kf_curve_settings_detail::gTranslationPrecision; }
void KFCurveSetConstantKeyReducerTranslationPrecision(double precision) { kf_curve_settings_detail::gTranslationPrecision = precision; }
double KFCurveGetConstantKeyReducerRotationPrecision() { return kf_curve_settings_detail::gRotationPrecision; }
void KFCurveSetConstantKeyReducerRotationPrecision(double precision) { kf_curve_settings_detail::gRotationPrecision = precision; }
double KFCurveGetConstantKeyReducerScalingPrecision() { return kf_curve_settings_detail::gScalingPrecision; }
void KFCurveSetConstantKeyReducerScalingPrecision(double precision) { kf_curve_settings_detail::gScalingPrecision = precision; }
double KFCurveGetConstantKeyReducerOtherPrecision() { return kf_curve_settings_detail::gOtherPrecision; }
void KFCurveSetConstantKeyReducerOtherPrecision(double precision) { kf_curve_settings_detail::gOtherPrecision = precision; }

bool KFCurveGetReservedSwitch(int index)
{
    // The range tests come first and short-circuit, so the array is never read out of bounds: -1
    // and 4 both give false.
    return index >= 0 && index < kKFCurveReservedSwitchCount && kf_curve_settings_detail::gReserved[index];
}

void KFCurveSetReservedSwitch(int index, bool on)
{
    // An index out of range is ignored without a report.
    if (index >= 0 && index < kKFCurveReservedSwitchCount)
        kf_curve_settings_detail::gReserved[index] = on;
}
