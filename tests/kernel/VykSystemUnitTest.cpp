/*
 * Checks length units made of a scale factor and a multiplier: the predefined table, the names
 * looked up for a unit, equality and conversion. Names depend on equality, as a unit gets a
 * predefined name only if it equals that table entry within the tolerance. Each test runs through
 * a table of cases with the values expected.
 */
#include "vyksdk/kernel/VykSystemUnit.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SystemUnit, PredefinedTableHoldsTheNineUnitsInListOrder)
{
    struct Case {
        double scale;
        const char* abbreviated;
        const char* full;
        const char* label;
    };
    // Scale factors are lengths in centimeters, so an inch is 2.54 and a mile 160934.4. The
    // table's own count sizes this array: a unit added there without a row here leaves a row of
    // zeros and null texts, which fails the checks below.
    const Case expected[VykSystemUnit::kPredefinedUnitCount] = {
        {0.1, "mm", "millimeter", "Millimeters"},   {1.0, "cm", "centimeter", "Centimeters"},
        {10.0, "dm", "decimeter", "Decimeters"},    {100.0, "m", "meter", "Meters"},
        {100000.0, "km", "kilometer", "Kilometers"}, {2.54, "in", "inch", "Inches"},
        {30.48, "ft", "foot", "Feet"},              {91.44, "yd", "yard", "Yards"},
        {160934.4, "mi", "mile", "Miles"},
    };
    for (int i = 0; i < VykSystemUnit::kPredefinedUnitCount; ++i) {
        const VykSystemUnit& unit = VykSystemUnit::PredefinedUnits[i];
        EXPECT_EQ(unit.GetScaleFactor(), expected[i].scale) << i;
        EXPECT_EQ(unit.GetMultiplier(), 1.0) << i;
        EXPECT_STREQ(unit.GetScaleFactorAsString(true), expected[i].abbreviated) << i;
        EXPECT_STREQ(unit.GetScaleFactorAsString(false), expected[i].full) << i;
        EXPECT_STREQ(unit.GetScaleFactorLabel(), expected[i].label) << i;
    }
    // Spot checks that the named constants agree with the table's order, and that a default unit
    // is the centimeter.
    EXPECT_EQ(VykSystemUnit::m, VykSystemUnit::PredefinedUnits[3]);
    EXPECT_EQ(VykSystemUnit::mi, VykSystemUnit::PredefinedUnits[8]);
    EXPECT_EQ(VykSystemUnit(), VykSystemUnit::cm);
}

TEST(SystemUnit, NamesFollowEqualityWithinTheTolerance)
{
    struct Case {
        VykSystemUnit unit;
        const char* abbreviated;
        const char* full;
        const char* label;
    };
    // The tolerance is an absolute difference, not one relative to the size of the unit.
    // 100.0000005 is off by 0.0000005 and is still a meter, while 100.00001 is off by 0.00001 and
    // becomes a custom unit. The multiplier has to match 1.0 in the same way.
    const Case cases[] = {
        {{100.0, 1.0}, "m", "meter", "Meters"},
        {{100.0000005, 1.0}, "m", "meter", "Meters"},
        {{100.0, 1.0000009}, "m", "meter", "Meters"},
        {{100.00001, 1.0}, "custom unit", "custom unit", "Custom unit"},
        {{100.0, 2.0}, "custom unit", "custom unit", "Custom unit"},
        {{1.5, 1.0}, "custom unit", "custom unit", "Custom unit"},
        {{0.0, 1.0}, "custom unit", "custom unit", "Custom unit"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.unit.GetScaleFactorAsString(true), c.abbreviated) << c.unit.GetScaleFactor();
        EXPECT_STREQ(c.unit.GetScaleFactorAsString(false), c.full) << c.unit.GetScaleFactor();
        EXPECT_STREQ(c.unit.GetScaleFactorLabel(), c.label) << c.unit.GetScaleFactor();
    }
}

TEST(SystemUnit, EqualityComparesScaleAndMultiplierWithinOneMillionth)
{
    struct Case {
        VykSystemUnit a, b;
        bool equal;
    };
    // A difference of one millionth still counts as equal, and 0.0000011 does not. A comparison
    // with NaN is false, so two units with a NaN scale differ, and != must give the exact
    // opposite.
    const Case cases[] = {
        {{1.0, 1.0}, {1.0, 1.0}, true},
        {{1.0, 1.0}, {1.000001, 1.0}, true},
        {{1.0, 1.0}, {1.0000011, 1.0}, false},
        {{1.0, 1.0}, {1.0, 0.9999995}, true},
        {{1.0, 1.0}, {1.0, 1.01}, false},
        {{NAN, 1.0}, {NAN, 1.0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.GetScaleFactor() << " " << c.b.GetScaleFactor();
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(SystemUnit, ConversionFactorDividesScaleFactorsAndKeepsTinyOnesFinite)
{
    // 2 to the power of -52, the distance from 1.0 to the next larger double.
    const double eps = std::ldexp(1.0, -52);
    struct Case {
        VykSystemUnit from, to;
        double factor;
    };
    // The factor is the scale of from divided by the scale of to: miles to kilometers is 160934.4
    // / 100000 = 1.609344. A quotient as small as 1e-20 is replaced by eps with the same sign, and
    // zero gives -eps. Ordinary negative values such as -2.0 pass unchanged.
    const Case cases[] = {
        {VykSystemUnit::cm, VykSystemUnit::m, 0.01},
        {VykSystemUnit::m, VykSystemUnit::cm, 100.0},
        {VykSystemUnit::in, VykSystemUnit::cm, 2.54},
        {VykSystemUnit::mi, VykSystemUnit::km, 1.609344},
        {VykSystemUnit::ft, VykSystemUnit::in, 12.0},
        {{2.0, 3.0}, {4.0, 5.0}, 0.5}, // multipliers do not enter
        {{0.0, 1.0}, VykSystemUnit::cm, -eps},
        {{1e-20, 1.0}, VykSystemUnit::cm, eps},
        {{-1e-20, 1.0}, VykSystemUnit::cm, -eps},
        {{-2.0, 1.0}, VykSystemUnit::cm, -2.0},
    };
    for (const Case& c : cases) {
        // Both calls ask for the same factor, once from each unit. The comparison allows for
        // rounding in the last digits, since values such as 0.01 have no exact double.
        EXPECT_DOUBLE_EQ(c.from.GetConversionFactorTo(c.to), c.factor) << c.from.GetScaleFactor();
        EXPECT_DOUBLE_EQ(c.to.GetConversionFactorFrom(c.from), c.factor) << c.from.GetScaleFactor();
    }
}
