/*
 * Checks that a new time stamp holds zeros and that taking the current local time fills its fields
 * within calendar ranges.
 */
#include "vyksdk/foundation/VykTimeStamp.h"

#include <gtest/gtest.h>

namespace vyk_time_stamp_test {

TEST(TimeStamp, StartsZeroAndTakesTheLocalTime)
{
    VykTimeStamp stamp;
    EXPECT_EQ(stamp, VykTimeStamp(0, 0, 0, 0, 0, 0, 0));
    // Stops the test on failure, since the checks below would only read unset fields.
    ASSERT_TRUE(stamp.SetNow());
    EXPECT_GE(stamp.GetYear(), 2024);
    EXPECT_GE(stamp.GetMonth(), 1);
    EXPECT_LE(stamp.GetMonth(), 12);
    EXPECT_GE(stamp.GetDay(), 1);
    EXPECT_LE(stamp.GetDay(), 31);
    EXPECT_LE(stamp.GetHour(), 23);
    EXPECT_LE(stamp.GetMinute(), 59);
    // Allows 60 for a leap second.
    EXPECT_LE(stamp.GetSecond(), 60);
    EXPECT_GE(stamp.GetMillisecond(), 0);
    EXPECT_LE(stamp.GetMillisecond(), 999);
}

} // namespace vyk_time_stamp_test
