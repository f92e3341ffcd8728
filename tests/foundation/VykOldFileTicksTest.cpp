/*
 * Checks conversion between two time tick rates, 141120000 and 46186158000 per second, and a
 * setting that selects a time code definition.
 */
#include "vyksdk/foundation/VykOldFileTicks.h"

#include <gtest/gtest.h>

#include <random>

namespace vyk_legacy_time_test {

TEST(OldFileTicks, ConvertBothWays)
{
    // One tick is about 327.28 older units and results round to nearest: 163 / 327.28 = 0.498
    // gives 0, 164 gives 0.501 and so 1. INT64_MAX and its negative map to themselves in both
    // directions.
    const struct {
        int64_t legacy;
        int64_t ticks;
    } toTime[] = {
        {46186158000, 141120000}, {163, 0},       {164, 1},
        {-46186158000, -141120000}, {-1, 0},      {0, 0},
        {INT64_MAX, INT64_MAX},   {-INT64_MAX, -INT64_MAX},
        {166270168800000, 508032000000}, {-166270168800000 - 46186158000, -508032000000 - 141120000},
    };
    for (const auto& c : toTime) {
        SCOPED_TRACE(c.legacy);
        EXPECT_EQ(VykOldFileTicksToTime(c.legacy), c.ticks);
    }
    const struct {
        int64_t ticks;
        int64_t legacy;
    } toOldFile[] = {
        {141120000, 46186158000}, {1, 327},       {-1, -327},
        {0, 0},                   {INT64_MAX, INT64_MAX}, {-INT64_MAX, -INT64_MAX},
        {508032000000, 166270168800000},
        // Beyond the older range (about 6.3 years) the result saturates.
        {10 * 365 * 24 * 508032000000LL, INT64_MAX}, {-10 * 365 * 24 * 508032000000LL, -INT64_MAX},
        {INT64_MIN, -INT64_MAX},
    };
    for (const auto& c : toOldFile) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(VykTimeToOldFileTicks(c.ticks), c.legacy);
    }
    // The most negative value converts without overflow.
    EXPECT_NEAR(VykOldFileTicksToTime(INT64_MIN) / 141120000.0, INT64_MIN / 46186158000.0, 1e-6);
}

TEST(OldFileTicks, TicksSurviveTheOlderRateWithinSixYears)
{
    // A fixed seed, so a failure can be repeated.
    std::mt19937_64 random(99);
    const int64_t range = 6LL * 365 * 24 * 508032000000LL;
    std::uniform_int_distribution<int64_t> anyTime(-range, range);
    for (int i = 0; i < 20000; ++i) {
        const int64_t ticks = anyTime(random);
        // Rounding loses at most half an older unit, far less than half a tick, so the way back
        // restores the exact value.
        ASSERT_EQ(VykOldFileTicksToTime(VykTimeToOldFileTicks(ticks)), ticks);
    }
}

TEST(OldFileTicks, TimeCodeDefinitionIsZeroOr127)
{
    const int saved = VykGetTimeCodeDefinition();
    EXPECT_EQ(saved, 127);
    const struct {
        int value, stored;
    } cases[] = {{5, 127}, {0, 0}, {-1, 127}, {127, 127}};
    // Order matters: -1 follows a stored 0, so reading 127 proves that the setter replaced the
    // value rather than ignored the call.
    for (const auto& c : cases) {
        VykSetTimeCodeDefinition(c.value);
        EXPECT_EQ(VykGetTimeCodeDefinition(), c.stored) << c.value;
    }
    VykSetTimeCodeDefinition(saved);
}

} // namespace vyk_legacy_time_test
