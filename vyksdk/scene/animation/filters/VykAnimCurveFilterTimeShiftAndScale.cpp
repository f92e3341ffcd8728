#include "vyksdk/scene/animation/filters/VykAnimCurveFilterTimeShiftAndScale.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cmath>
#include <vector>

namespace vyk_anim_curve_filter_time_shift_detail {

// time + shift, scaled about 0 when scale applies; false on overflow.
bool MapTime(int64_t time, int64_t shift, double scale, bool scaled, int64_t& out)
{
    if (__builtin_add_overflow(time, shift, &out))
        return false;
    if (!scaled)
        return true;
    VykTime t(out);
    const double seconds = t.GetSecondDouble() * scale;
    // Within the ticks a time holds (the open ends excluded).
    const double ticks = seconds * double(VykTime::kTicksPerSecond);
    if (!std::isfinite(ticks) || !(std::fabs(ticks) < 9.2e18))
        return false;
    t.SetSecondDouble(seconds);
    out = t.Get();
    return true;
}

} // namespace vyk_anim_curve_filter_time_shift_detail

void VykAnimCurveFilterTimeShiftAndScale::Reset()
{
    mShift = VykTime(0);
    mScale = 1.0;
}

bool VykAnimCurveFilterTimeShiftAndScale::Apply(VykAnimCurve* curve, VykStatus* status)
{
    using vyk_anim_curve_filter_time_shift_detail::MapTime;
    ClearStatus(status);
    const bool scaled = mScale > 0.0 && mScale != 1.0;
    if (!scaled && mShift.Get() == 0) {
        Fail(status, "No key were changed by filter");
        return false;
    }
    if (!curve || curve->GetKeyCount() == 0) {
        Fail(status, "No key to be filtered");
        return false;
    }
    // Every new time first: the mapping keeps the keys' order unless a time
    // overflows or two keys round onto one tick, and then nothing moves.
    const int count = curve->GetKeyCount();
    std::vector<int64_t> times(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!MapTime(curve->GetKeyTime(i).Get(), mShift.Get(), mScale, scaled, times[size_t(i)]) ||
            (i > 0 && times[size_t(i)] <= times[size_t(i - 1)])) {
            Fail(status, "No key were changed by filter");
            return false;
        }
    }
    curve->BeginKeyChanges();
    for (int i = 0; i < count; ++i)
        curve->SetKeyTime(i, VykTime(times[size_t(i)]));
    curve->EndKeyChanges();
    return true;
}
