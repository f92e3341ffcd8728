/*
 * Checks number scanning and formatting that follow the C locale whatever locale the thread uses.
 * A scan returns the position after the number, or returns null and leaves the output untouched,
 * which the tables verify with a preset value. Plain decimals are compared bit for bit with
 * std::strtod, and the last test repeats a few conversions under a decimal-comma locale.
 */
#include "vyksdk/foundation/VykNumberText.h"

#include "tests/support/VykTestLocale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <string>

namespace vyk_number_text_test {

struct IntCase {
    const char* text;
    bool read;
    int value;
    int consumed;
};

TEST(NumberText, ScansIntegersAsTheCLocaleDoesAndClamps)
{
    // Out-of-range text clamps to the nearest limit yet is consumed to its last digit: eleven
    // nines give INT32_MAX and 11. Leading blanks count as consumed, so "  -17xyz" gives 2 + 3 =
    // 5.
    const IntCase cases[] = {
        {"42", true, 42, 2},
        {"  -17xyz", true, -17, 5},
        {"+8", true, 8, 2},
        {"\t\n 0", true, 0, 4},
        {"99999999999", true, INT32_MAX, 11},
        {"-99999999999999999999999", true, INT32_MIN, 24},
        {"-2147483648", true, INT32_MIN, 11},
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {"+-1", false, 0, 0},
        {"x1", false, 0, 0},
    };
    for (const IntCase& c : cases) {
        int value = 12345;
        const char* end = VykScanInt(c.text, value);
        EXPECT_EQ(end != nullptr, c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : 12345) << c.text;
        if (end) {
            EXPECT_EQ(end - c.text, c.consumed) << c.text;
        }
    }
    int64_t wide = 0;
    EXPECT_NE(VykScanInt64("-9223372036854775808", wide), nullptr);
    EXPECT_EQ(wide, INT64_MIN);
    // 2^64 must clamp; arithmetic that wrapped at 64 bits would give 0.
    EXPECT_NE(VykScanInt64("18446744073709551616", wide), nullptr);
    EXPECT_EQ(wide, INT64_MAX);
    int unused = 0;
    EXPECT_EQ(VykScanInt(nullptr, unused), nullptr);
}

struct DoubleCase {
    const char* text;
    bool read;
    double value;
    int consumed;
    bool outOfRange;
};

TEST(NumberText, ScansDoublesAsStrtodDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    // An incomplete exponent or hex prefix falls back to the number before it: "1e+" reads 1 and
    // consumes one character, "0x" reads just the 0. Overflow and underflow still count as read
    // but raise the out-of-range flag.
    const DoubleCase cases[] = {
        {"1.5", true, 1.5, 3, false},
        {"  -2.25e2 rest", true, -225.0, 9, false},
        {".5", true, 0.5, 2, false},
        {"5.", true, 5.0, 2, false},
        {"1e", true, 1.0, 1, false},
        {"1e+", true, 1.0, 1, false},
        {"0x1p4", true, 16.0, 5, false},
        {"0x", true, 0.0, 1, false},
        {"-0xA.8", true, -10.5, 6, false},
        {"inf", true, inf, 3, false},
        {"-Infinity!", true, -inf, 9, false},
        {"1e400", true, inf, 5, true},
        {"-1e400", true, -inf, 6, true},
        {"1e-400", true, 0.0, 6, true},
        {"", false, 0, 0, false},
        {".", false, 0, 0, false},
        {"-e5", false, 0, 0, false},
        {"+-1", false, 0, 0, false},
    };
    for (const DoubleCase& c : cases) {
        double value = 7.0;
        bool outOfRange = false;
        const char* end = VykScanDouble(c.text, value, &outOfRange);
        EXPECT_EQ(end != nullptr, c.read) << c.text;
        if (!end) {
            EXPECT_EQ(value, 7.0) << c.text;
            continue;
        }
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
        EXPECT_EQ(outOfRange, c.outOfRange) << c.text;
    }
    // Tiny without an exponent: many zeros after the point.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    double value = 7.0;
    bool outOfRange = false;
    EXPECT_EQ(VykScanDouble(tiny.c_str(), value, &outOfRange), tiny.c_str() + tiny.size());
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(outOfRange);
    const std::string huge = std::string(400, '9') + ".5";
    EXPECT_NE(VykScanDouble(huge.c_str(), value, &outOfRange), nullptr);
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());

    double nan = 0.0;
    EXPECT_NE(VykScanDouble("nan(abc)x", nan), nullptr);
    // NaN compares unequal to itself, so the value needs isnan.
    EXPECT_TRUE(std::isnan(nan));
}

struct PlainCase {
    const char* text;
    bool read;
    int limit = -1; // the scan's bound within text; -1: all of it
};

TEST(NumberText, ScansPlainDecimalsToStrtodsBitsOrDeclines)
{
    // The digits are taken together without the point: 900719925474099.2 gives 9007199254740992,
    // which is 2^53, and is read, while 90071992547409.93 gives one more, which a double can't
    // hold, and is declined. Leading zeros don't matter. An exponent is declined unless the limit
    // cuts it off, as in "1.5e3" with 3 characters.
    const PlainCase cases[] = {
        {"1.5", true},
        {"-12.375", true},
        {"+7.25", true},
        {"-0", true},
        {"-0.000", true},
        {"0.1", true},
        {"0.3", true},
        {".5", true},
        {"-.5", true},
        {"5.", true},
        {"123456789012345", true},
        {"1234567890.12345", true},
        {"1234567890123456", true},
        {"0.1234567890123456", true},
        {"0.0000000000000000001", true},
        {"1000000000000000000", false},
        {"1234567890.123456789", false},
        {"00000000000000000000000012.5", true},
        {"9007199254740992", true},
        {"-9007199254740992", true},
        {"900719925474099.2", true},
        {"9007199254740993", false},
        {"90071992547409.93", false},
        {"0.0000000000000000000001", true},
        {"0.00000000000000000000001", false},
        {"3.25 4", true},
        {"1.5.2", true},
        {"7,5", true},
        {"1.5e3", true, 3},
        {"12345", true, 3},
        {"1e5", false},
        {"1.5E-3", false},
        {"2e", false},
        {"0x1A", false},
        {"0X1", false},
        {"inf", false},
        {"-inf", false},
        {"nan", false},
        {"", false},
        {"-", false},
        {".", false},
        {"+.", false},
        {"+-1", false},
        {" 1", false},
        {"12", false, 0},
    };
    for (const PlainCase& c : cases) {
        const std::string text = c.limit < 0 ? std::string(c.text) : std::string(c.text, size_t(c.limit));
        // The scan works on the uncut text, so characters past the limit are really there and
        // reading them would change the result; strtod has no bound and gets the shortened copy.
        const char* const first = c.text;
        double value = 7.0;
        const char* end = VykScanPlainDecimal(first, first + text.size(), value);
        EXPECT_EQ(end != nullptr, c.read) << c.text;
        if (!end) {
            EXPECT_EQ(value, 7.0) << c.text;
            continue;
        }
        char* expectedEnd = nullptr;
        const double expected = std::strtod(text.c_str(), &expectedEnd);
        // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << c.text;
        EXPECT_EQ(end - first, expectedEnd - text.c_str()) << c.text;
    }
}

TEST(NumberText, AtoiAndAtofGiveZeroWithoutANumber)
{
    EXPECT_EQ(VykTextToIntC(" 12abc"), 12);
    // Zero here can also mean that no number was found, so callers can't tell "abc" from "0".
    EXPECT_EQ(VykTextToIntC("abc"), 0);
    EXPECT_EQ(VykTextToIntC(nullptr), 0);
    EXPECT_EQ(VykTextToDoubleC("3.5kg"), 3.5);
    EXPECT_EQ(VykTextToDoubleC("kg"), 0.0);
    EXPECT_EQ(VykTextToDoubleC(nullptr), 0.0);
}

TEST(NumberText, FormatsAndScansAsTheCLocaleUnderADecimalCommaLocale)
{
    // Stays alive to the end of the test, since the check after the scans still needs the comma.
    const VykDecimalCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << "no decimal-comma locale installed";
    char text[64];
    // The length leaves out the terminator: 4 + 1 + 5 + 1 + 7 = 18.
    EXPECT_EQ(VykFormatText(text, sizeof(text), "%.2f|%g|%d", 2.5, 1e-3, 1234567), 18);
    EXPECT_STREQ(text, "2.50|0.001|1234567");
    double value = 0.0;
    ASSERT_NE(VykScanDouble("2.5", value), nullptr);
    EXPECT_EQ(value, 2.5);
    // The thread's own locale is back in force afterwards.
    std::snprintf(text, sizeof(text), "%.1f", 2.5);
    EXPECT_STREQ(text, "2,5");
}

} // namespace vyk_number_text_test
