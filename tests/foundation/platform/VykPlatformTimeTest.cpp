/*
 * Checks the monotonic counter, the sleeps and the conversion of Unix seconds into calendar
 * fields. Fixed instants are compared exactly, while readings of the running clock are compared
 * with a tolerance because time passes between calls.
 */
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vyk_platform_time_test {

TEST(PlatformTime, CounterIsMonotonicInNanoseconds)
{
    // One tick is one nanosecond, which lets the sleep test below use counter differences directly
    // as nanoseconds.
    EXPECT_EQ(VykPlatformGetCounterFrequency(), 1000000000);
    int64_t previous = VykPlatformGetCounter();
    for (int i = 0; i < 1000; ++i) {
        const int64_t now = VykPlatformGetCounter();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(PlatformTime, SleepLastsAtLeastTheGivenTime)
{
    const int64_t start = VykPlatformGetCounter();
    VykPlatformSleep(20);
    const int64_t slept = VykPlatformGetCounter() - start;
    EXPECT_GE(slept, 20000000);
    // 20 ms is 20,000,000 ticks; the upper limit of 2 seconds leaves room for a busy machine.
    EXPECT_LT(slept, 2000000000);
    const int64_t again = VykPlatformGetCounter();
    VykPlatformSleepMicroseconds(3000);
    EXPECT_GE(VykPlatformGetCounter() - again, 3000000);
    VykPlatformSleep(0);
    VykPlatformSleepMicroseconds(0);
}

TEST(PlatformTime, UnixSecondsBecomeUtcCalendarTimes)
{
    // Weekdays count from Sunday as 0 and yearDay from 0: 1 January 1970, a Thursday, gives 4 and
    // 0, and 29 February 2000 gives 31 + 28 = 59. Second -1 must step back into 1969.
    const struct {
        int64_t seconds;
        VykCalendarTime expected;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 0, 4, 0}},
        {-1, {1969, 12, 31, 23, 59, 59, 0, 3, 364}},
        {951782400, {2000, 2, 29, 0, 0, 0, 0, 2, 59}},
        {4102444799, {2099, 12, 31, 23, 59, 59, 0, 4, 364}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        VykCalendarTime t;
        ASSERT_TRUE(VykPlatformUnixToUtcTime(c.seconds, t));
        EXPECT_EQ(t.year, c.expected.year);
        EXPECT_EQ(t.month, c.expected.month);
        EXPECT_EQ(t.day, c.expected.day);
        EXPECT_EQ(t.hour, c.expected.hour);
        EXPECT_EQ(t.minute, c.expected.minute);
        EXPECT_EQ(t.second, c.expected.second);
        EXPECT_EQ(t.weekday, c.expected.weekday);
        EXPECT_EQ(t.yearDay, c.expected.yearDay);
    }
    VykCalendarTime t;
    // Preset to a non-zero year so that the 0 below shows a failed conversion clears it.
    t.year = 5;
    EXPECT_FALSE(VykPlatformUnixToUtcTime(INT64_MAX, t));
    EXPECT_EQ(t.year, 0);
}

TEST(PlatformTime, NowAgreesWithTheUnixClock)
{
    const int64_t before = VykPlatformGetUnixTime();
    VykCalendarTime utc, local, fromUnix;
    ASSERT_TRUE(VykPlatformGetUtcTime(utc));
    ASSERT_TRUE(VykPlatformGetLocalTime(local));
    ASSERT_TRUE(VykPlatformUnixToUtcTime(before, fromUnix));
    EXPECT_GE(utc.year, 2024);
    EXPECT_GE(utc.millisecond, 0);
    EXPECT_LE(utc.millisecond, 999);
    // Within a few seconds of each other (the calls are not at the same instant).
    const auto secondOfDay = [](const VykCalendarTime& c) { return c.hour * 3600 + c.minute * 60 + c.second; };
    const int drift = std::abs(secondOfDay(utc) - secondOfDay(fromUnix));
    // The second test covers midnight passing between the readings: 23:59:59 against 00:00:01
    // gives 86399 - 1 = 86398, which is at least 86395.
    EXPECT_TRUE(drift <= 5 || drift >= 86400 - 5) << drift;
    // Local time differs from UTC by whole quarter hours, less than a day.
    VykCalendarTime localFromUnix;
    ASSERT_TRUE(VykPlatformUnixToLocalTime(before, localFromUnix));
    // Both times come from the same instant, so no drift enters. Adding two days keeps the sum
    // positive before the remainder: UTC 23:00 and local 01:00 give 3600 - 82800 + 172800 = 93600,
    // hence 7200, two hours.
    const int offset = (secondOfDay(localFromUnix) - secondOfDay(fromUnix) + 2 * 86400) % 86400;
    EXPECT_EQ(offset % 900, 0);
    EXPECT_GE(local.year, 2024);
}

} // namespace vyk_platform_time_test
