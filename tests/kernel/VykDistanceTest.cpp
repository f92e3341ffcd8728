/*
 * Checks how a distance combines a float value with a unit, from picking the unit by name, through
 * conversion, to equality. The first test settles which names give which unit, and the later tests
 * rely on those names for their inputs. Distances are built fresh for each check, so the tests
 * share no state and need no order.
 */
#include "vyksdk/kernel/VykDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Distance, TakesItsUnitFromANameIgnoringCase)
{
    struct Case
    {
        const char* name;
        double centimetres;
        const char* shortName;
    };
    // Unknown, empty and null names, the last three rows, fall back to centimetres instead of
    // failing.
    const Case cases[] = {
        {"mm", 0.1, "mm"},         {"Millimetres", 0.1, "mm"}, {"cm", 1.0, "cm"},
        {"centimeter", 1.0, "cm"}, {"dm", 10.0, "dm"},         {"DECIMETRES", 10.0, "dm"},
        {"m", 100.0, "m"},         {"Metre", 100.0, "m"},      {"km", 100000.0, "km"},
        {"kilometers", 100000.0, "km"}, {"in", 2.54, "in"},    {"INCHES", 2.54, "in"},
        {"\"", 2.54, "in"},        {"ft", 30.48, "ft"},        {"feet", 30.48, "ft"},
        {"'", 30.48, "ft"},        {"Yards", 91.44, "yd"},     {"mi", 160934.4, "mi"},
        {"miles", 160934.4, "mi"}, {"parsec", 1.0, "cm"},      {"", 1.0, "cm"},
        {nullptr, 1.0, "cm"},
    };
    for (const Case& c : cases) {
        const VykDistance distance(1.0f, c.name);
        EXPECT_EQ(distance.GetUnit(), VykSystemUnit(c.centimetres, 1.0)) << (c.name ? c.name : "null");
        EXPECT_STREQ(distance.GetUnitName(), c.shortName) << (c.name ? c.name : "null");
    }
    EXPECT_EQ(VykDistance(), VykDistance(0.0f, "cm"));
    // A scale of 3 cm matches none of the named units, so a fixed text stands in for the short
    // name.
    EXPECT_STREQ(VykDistance(1.0f, VykSystemUnit(3.0, 1.0)).GetUnitName(), "custom unit");
}

TEST(Distance, ConvertsIntoOtherUnits)
{
    EXPECT_FLOAT_EQ(VykDistance(3.0f, "INCHES").GetValueInInches(), 3.0f);
    EXPECT_FLOAT_EQ(VykDistance(2.54f, "cm").GetValueInInches(), 1.0f);
    EXPECT_FLOAT_EQ(VykDistance(1.0f, "ft").GetValueInInches(), 12.0f);
    EXPECT_FLOAT_EQ(VykDistance(1.5f, "m").GetValueIn(VykSystemUnit::cm), 150.0f);
    EXPECT_FLOAT_EQ(VykDistance(250.0f, "mm").GetValueIn(VykSystemUnit::m), 0.25f);
}

TEST(Distance, ComparesValuesExactlyAndUnitsWithinTolerance)
{
    EXPECT_EQ(VykDistance(2.0f, "m"), VykDistance(2.0f, "meters"));
    // Scales of 100 and 100.0000001 count as the same unit, while a single float step in the value
    // makes distances differ.
    EXPECT_EQ(VykDistance(2.0f, "m"), VykDistance(2.0f, VykSystemUnit(100.0 + 1e-7, 1.0)));
    EXPECT_NE(VykDistance(2.0f, "m"), VykDistance(2.0f, "cm"));
    EXPECT_NE(VykDistance(2.0f, "m"), VykDistance(std::nextafter(2.0f, 3.0f), "m"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(VykDistance(nan, "m"), VykDistance(nan, "m"));
}
