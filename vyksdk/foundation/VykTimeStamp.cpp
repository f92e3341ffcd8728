/*
 * Copies a local-time reading from the platform layer into all seven fields, even when it failed.
 */
#include "vyksdk/foundation/VykTimeStamp.h"

#include "vyksdk/foundation/platform/VykPlatformTime.h"

bool VykTimeStamp::SetNow()
{
    VykCalendarTime now;
    const bool done = VykPlatformGetLocalTime(now);
    *this = VykTimeStamp(now.year, now.month, now.day, now.hour, now.minute, now.second, now.millisecond);
    return done;
}
