/*
 * Checks that constructors, Set and assignment hold colour components to 0..1, while subscript
 * writes, NaN and tiny differences follow rules of their own.
 */
#include "vyksdk/kernel/VykColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Color, ClampsEveryComponentOnConstructionAndAssignment)
{
    const VykColor expected(1.0, 0.0, 0.5, 1.0);
    EXPECT_EQ(VykColor(1.5, -0.2, 0.5, 2.0), expected);
    EXPECT_EQ(VykColor(VykDouble4(1.5, -0.2, 0.5, 2.0)), expected);
    EXPECT_EQ(VykColor(VykDouble3(1.5, -0.2, 0.5), 2.0), expected);
    VykColor c;
    EXPECT_EQ(c, VykColor(1, 1, 1, 1));
    c.Set(1.5, -0.2, 0.5, 2.0);
    EXPECT_EQ(c, expected);
    c = VykDouble4(-1, -1, -1, 0.25);
    EXPECT_EQ(c, VykColor(0, 0, 0, 0.25));
    // Three components keep the current alpha.
    c = VykDouble3(0.2, 3.0, 0.4);
    EXPECT_EQ(c, VykColor(0.2, 1.0, 0.4, 0.25));
    // The subscript writes without clamping.
    c[1] = 7.0;
    EXPECT_EQ(c[1], 7.0);
    EXPECT_FALSE(c.IsValid());
}

TEST(Color, ValidityAndEqualityHandleNaNAndTolerance)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const VykColor withNaN(0.5, nan, 0.5, 1.0);
    // Clamping lets NaN through instead of replacing it with a bound, so IsValid has to catch it.
    EXPECT_TRUE(std::isnan(withNaN.GetGreen()));
    EXPECT_FALSE(withNaN.IsValid());
    // One NaN component makes a colour unequal even to itself.
    EXPECT_NE(withNaN, withNaN);
    EXPECT_TRUE(VykColor(0, 0.5, 1, 1).IsValid());
    // The equality tolerance lies between the two offsets: 1e-7 still compares equal, 1e-5 does
    // not.
    EXPECT_EQ(VykColor(0.5, 0.5, 0.5, 1), VykColor(0.5 + 1e-7, 0.5, 0.5, 1));
    EXPECT_NE(VykColor(0.5, 0.5, 0.5, 1), VykColor(0.5 + 1e-5, 0.5, 0.5, 1));
}
