#include "vyksdk/formats/vyk/common/VykFrameRateText.h"

#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"

#include <cstdio>
#include <cstdlib>

VykString VykFrameRateTextOf(const VykGlobalSettings& settings)
{
    const auto mode = static_cast<VykTimeMode>(settings.GetTimeMode());
    const double rate = settings.GetCustomFrameRate();
    if (mode == VykTimeMode::Custom && VykIsValidCustomFrameRate(rate)) {
        char text[32];
        for (int digits = 6; digits <= 17; ++digits) {
            std::snprintf(text, sizeof(text), "%.*g", digits, rate);
            if (std::strtod(text, nullptr) == rate)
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
