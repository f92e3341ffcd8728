/*
 * Derives the frame rate of the global settings, as text or as a number, from the time mode and,
 * for a custom mode, the custom rate.
 */
#include "vyksdk/formats/vyk/common/VykFrameRateText.h"

#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"

#include <cmath>

bool VykIsOwnCustomFrameRate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

VykString VykFrameRateTextOf(const VykGlobalSettings& settings)
{
    const auto mode = static_cast<VykTimeMode>(settings.GetTimeMode());
    const double rate = settings.GetCustomFrameRate();
    if (mode == VykTimeMode::Custom && VykIsOwnCustomFrameRate(rate)) {
        char text[32];
        // Seventeen significant digits identify any double, so the last pass is always exact.
        // 23.976 already stops at 6 digits, while 30000/1001 runs on until its text reads back
        // equal.
        for (int digits = 6; digits <= 17; ++digits) {
            VykFormatText(text, sizeof(text), "%.*g", digits, rate);
            double back = 0.0;
            if (VykScanDouble(text, back) && back == rate)
                break;
        }
        return VykString(text);
    }
    const char* name = VykGetFrameRateEntry(mode).GetName();
    return VykString(name ? name : "");
}

double VykFrameRateInEffect(const VykGlobalSettings& settings)
{
    const auto mode = static_cast<VykTimeMode>(settings.GetTimeMode());
    return mode == VykTimeMode::Custom ? settings.GetCustomFrameRate() : VykGetTimeModeRate(mode);
}
