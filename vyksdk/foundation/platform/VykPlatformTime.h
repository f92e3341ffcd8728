// The operating system's clocks: a monotonic counter for measuring intervals,
// the calendar time (local and UTC) and a sleep. Everything else in the SDK
// reads time through these functions.
#pragma once

#include <cstdint>

// A broken-down calendar time. Months run 1 to 12, days 1 to 31, weekday
// 0 (Sunday) to 6, day of the year 0 to 365.
struct VykCalendarTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    int32_t weekday = 0;
    int32_t yearDay = 0;
};

// Monotonic counter ticks since an arbitrary start; never goes backwards.
int64_t VykPlatformGetCounter();

// Counter ticks per second: 1,000,000,000.
int64_t VykPlatformGetCounterFrequency();

// Seconds since 1970-01-01 00:00:00 UTC, from the wall clock.
int64_t VykPlatformGetUnixTime();

// The current calendar time, local or UTC, milliseconds included; false when the
// system cannot convert the clock (out is then all zero).
bool VykPlatformGetLocalTime(VykCalendarTime& out);
bool VykPlatformGetUtcTime(VykCalendarTime& out);

// A moment given as seconds since 1970 as local or UTC calendar time
// (millisecond 0); false when the value cannot be converted (out is then all zero).
bool VykPlatformUnixToLocalTime(int64_t seconds, VykCalendarTime& out);
bool VykPlatformUnixToUtcTime(int64_t seconds, VykCalendarTime& out);

// Blocks the calling thread for at least the given time; 0 yields the processor.
void VykPlatformSleep(uint32_t milliseconds);
void VykPlatformSleepMicroseconds(uint64_t microseconds);
