/*
 * Reads the monotonic and wall clocks, breaks seconds down into calendar fields and sleeps. The
 * four calendar functions all end in Convert, the two for the current time by way of Now, which
 * supplies the milliseconds. Both sleeps split their amount into seconds and nanoseconds for
 * SleepFor.
 */
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <time.h>

namespace vyk_platform_time_detail {

bool FromTm(const struct tm& t, int32_t millisecond, VykCalendarTime& out)
{
    // struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes year
    // 2024, month 1.
    out.year = t.tm_year + 1900;
    out.month = t.tm_mon + 1;
    out.day = t.tm_mday;
    out.hour = t.tm_hour;
    out.minute = t.tm_min;
    out.second = t.tm_sec;
    out.millisecond = millisecond;
    out.weekday = t.tm_wday;
    out.yearDay = t.tm_yday;
    return true;
}

bool Convert(int64_t seconds, int32_t millisecond, bool local, VykCalendarTime& out)
{
    // Cleared first, so that both failure returns below leave it all zero.
    out = VykCalendarTime();
    const time_t value = static_cast<time_t>(seconds);
    // A time_t too narrow for the value changes it in the cast, which the round trip reveals.
    if (static_cast<int64_t>(value) != seconds)
        return false;
    struct tm t = {};
    // Null when the year does not fit the int in struct tm.
    const struct tm* done = local ? localtime_r(&value, &t) : gmtime_r(&value, &t);
    if (!done)
        return false;
    return FromTm(t, millisecond, out);
}

bool Now(bool local, VykCalendarTime& out)
{
    struct timespec now = {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        out = VykCalendarTime();
        return false;
    }
    // Cut rather than rounded, so 999999999 ns gives 999 and not 1000.
    return Convert(now.tv_sec, static_cast<int32_t>(now.tv_nsec / 1000000), local, out);
}

void SleepFor(struct timespec wanted)
{
    // Restart after signals with the time that remains.
    struct timespec left = {};
    while (nanosleep(&wanted, &left) != 0 && errno == EINTR)
        wanted = left;
}

} // namespace vyk_platform_time_detail

int64_t VykPlatformGetCounter()
{
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Ticks are nanoseconds: 5 s and 20 ns give 5000000020.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t VykPlatformGetCounterFrequency()
{
    return 1000000000;
}

int64_t VykPlatformGetUnixTime()
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec);
}

bool VykPlatformGetLocalTime(VykCalendarTime& out)
{
    return vyk_platform_time_detail::Now(true, out);
}

bool VykPlatformGetUtcTime(VykCalendarTime& out)
{
    return vyk_platform_time_detail::Now(false, out);
}

bool VykPlatformUnixToLocalTime(int64_t seconds, VykCalendarTime& out)
{
    return vyk_platform_time_detail::Convert(seconds, 0, true, out);
}

bool VykPlatformUnixToUtcTime(int64_t seconds, VykCalendarTime& out)
{
    return vyk_platform_time_detail::Convert(seconds, 0, false, out);
}

void VykPlatformSleep(uint32_t milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    struct timespec wanted = {};
    wanted.tv_sec = milliseconds / 1000;
    // nanosleep refuses a tv_nsec of 1000000000 or more, hence the split: 2500 ms becomes 2 s and
    // 500000000 ns.
    wanted.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
    vyk_platform_time_detail::SleepFor(wanted);
}

void VykPlatformSleepMicroseconds(uint64_t microseconds)
{
    if (microseconds == 0) {
        sched_yield();
        return;
    }
    struct timespec wanted = {};
    wanted.tv_sec = static_cast<time_t>(microseconds / 1000000);
    // The same split from microseconds: 1000250 becomes 1 s and 250000 ns.
    wanted.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
    vyk_platform_time_detail::SleepFor(wanted);
}
