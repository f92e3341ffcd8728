/*
 * Checks how a date and time value validates its fields, changes through its setters and converts
 * to and from text. A refused constructor or setter call leaves the value equal to a default one,
 * whereas a refused text leaves it untouched. The tests compare whole values, so a partly written
 * result would be noticed.
 */
#include "vyksdk/kernel/VykDateTime.h"

#include <gtest/gtest.h>

#include <string>

TEST(DateTime, StoresValidValuesAndClearsInvalidOnes)
{
    struct Case
    {
        // Plain int carries oversized numbers unchanged to the constructor. Cut to 8 bits, 257
        // would become 1, and cut to 16 bits, 67536 would become 2000, both acceptable values.
        int day, month, year, hour, minute, second, millisecond;
        bool valid;
    };
    const Case cases[] = {
        {31, 12, 2020, 23, 59, 59, 999, true},
        {1, 1, 0, 0, 0, 0, 0, true},
        {31, 2, 32767, 0, 0, 0, 0, true}, // the day is not checked against the month
        {0, 1, 2000, 0, 0, 0, 0, false},
        {32, 1, 2000, 0, 0, 0, 0, false},
        {1, 13, 2000, 0, 0, 0, 0, false},
        {1, 0, 2000, 0, 0, 0, 0, false},
        {1, 1, -1, 0, 0, 0, 0, false},
        {1, 1, 2000, 24, 0, 0, 0, false},
        {1, 1, 2000, 0, 60, 0, 0, false},
        {1, 1, 2000, 0, 0, 60, 0, false},
        {1, 1, 2000, 0, 0, 0, 1000, false},
        // Values that would wrap into range when narrowed are refused too.
        {1, 257, 2000, 0, 0, 0, 0, false},
        {257, 1, 2000, 0, 0, 0, 0, false},
        {1, 1, 67536, 0, 0, 0, 0, false},
        {1, 1, 2000, 256, 0, 0, 0, false},
        {1, 1, 2000, 0, 0, 0, 65536, false},
    };
    for (const Case& c : cases) {
        const VykDateTime value(c.day, c.month, c.year, c.hour, c.minute, c.second, c.millisecond);
        EXPECT_EQ(value.IsValid(), c.valid) << c.day << "/" << c.month << "/" << c.year;
        if (c.valid) {
            EXPECT_EQ(value.GetDay(), c.day);
            EXPECT_EQ(value.GetMonth(), c.month);
            EXPECT_EQ(value.GetYear(), c.year);
            EXPECT_EQ(value.GetMillisecond(), c.millisecond);
        } else {
            EXPECT_EQ(value, VykDateTime()) << c.day << "/" << c.month << "/" << c.year;
        }
    }
}

TEST(DateTime, SettersValidateTheWholeValue)
{
    VykDateTime value;
    // The time is checked together with the stored date, so on a default value SetDate has to come
    // before SetTime.
    EXPECT_FALSE(value.SetTime(10, 20, 30, 40)); // no valid date yet
    EXPECT_EQ(value, VykDateTime());
    EXPECT_TRUE(value.SetDate(5, 6, 2007));
    EXPECT_TRUE(value.SetTime(10, 20, 30, 40));
    EXPECT_EQ(value, VykDateTime(5, 6, 2007, 10, 20, 30, 40));
    // Month 13 clears the time set earlier too, not just the date.
    EXPECT_FALSE(value.SetDate(5, 13, 2007));
    EXPECT_EQ(value, VykDateTime());
    EXPECT_TRUE(value.SetNowUTC());
    EXPECT_TRUE(value.IsValid());
    // The clock gives no fixed result to compare with, so a lower bound on the year has to do.
    EXPECT_GE(value.GetYear(), 2020);
}

TEST(DateTime, WritesAndReadsItsTextForm)
{
    // Fields are padded with zeros to fixed widths: year 3 is written as 0003 and millisecond 7 as
    // 007.
    EXPECT_STREQ(VykDateTime(31, 12, 2020, 23, 59, 59, 999).ToString(), "31/12/2020 23:59:59.999");
    EXPECT_STREQ(VykDateTime(1, 2, 3, 4, 5, 6, 7).ToString(), "01/02/0003 04:05:06.007");
    EXPECT_STREQ(VykDateTime(1, 13, 2020).ToString(), "");

    struct Case
    {
        const char* text;
        bool parses;
        VykDateTime expected;
    };
    // Reading is looser than writing: padding may be missing, blanks may precede a number and
    // trailing text is ignored. The last field is a whole number of milliseconds, not a fraction,
    // so ".7" means 7 and not 700.
    const Case cases[] = {
        {"31/12/2020 23:59:59.999", true, VykDateTime(31, 12, 2020, 23, 59, 59, 999)},
        {"1/2/3 4:5:6.7", true, VykDateTime(1, 2, 3, 4, 5, 6, 7)},
        {" 1/ 2/ 3   4: 5: 6. 7 trailing", true, VykDateTime(1, 2, 3, 4, 5, 6, 7)},
        {"01/02/20034 04:05:06.007", false, {}},   // the year has four digits at most
        {"01/13/2003 04:05:06.007", false, {}},    // no month 13
        {"-1/02/2003 04:05:06.007", false, {}},
        {"01/02/2003 04:05:06", false, {}},        // all seven fields are needed
        {"01-02-2003 04:05:06.007", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // Starts from a valid value other than the default, so that a failed read which cleared or
        // partly changed it would be seen.
        VykDateTime value(9, 9, 1999, 9, 9, 9, 9);
        EXPECT_EQ(value.FromString(c.text), c.parses) << c.text;
        EXPECT_EQ(value, c.parses ? c.expected : VykDateTime(9, 9, 1999, 9, 9, 9, 9)) << c.text;
    }
    VykDateTime value(9, 9, 1999);
    EXPECT_FALSE(value.FromString(nullptr));
    EXPECT_EQ(value, VykDateTime(9, 9, 1999));
}
