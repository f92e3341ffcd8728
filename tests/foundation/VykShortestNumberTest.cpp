/*
 * Checks the text that VykWriteShortestDouble and VykAppendShortestDouble give for doubles. A
 * table pins exact texts, a second test parses texts back and compares bits, and a third compares
 * against std::to_chars over a large seeded set. The writer returns the end of its text, so the
 * tests build strings from buffer and end and do not count on a terminator.
 */
#include "vyksdk/foundation/VykShortestNumber.h"

#include "tests/support/VykTestLocale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vyk_shortest_number_test {

struct TextCase {
    double value;
    const char* plain;
    // Differs from plain only where the plain text is a bare integer: 1 becomes 1.0, while 1e+20,
    // inf and nan stay as they are.
    const char* pointed;
};

TEST(ShortestNumber, WritesTheShortestTextAndAPointOnlyWhereAsked)
{
    const TextCase cases[] = {
        {0.0, "0", "0.0"},
        {-0.0, "-0", "-0.0"},
        {1.0, "1", "1.0"},
        {-250.0, "-250", "-250.0"},
        {0.1, "0.1", "0.1"},
        {2.5e-6, "2.5e-06", "2.5e-06"},
        {1e20, "1e+20", "1e+20"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308", "-1.7976931348623157e+308"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308", "-2.2250738585072014e-308"},
        {std::numeric_limits<double>::infinity(), "inf", "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
    };
    // Under a decimal-comma locale the text is the same.
    const VykDecimalCommaLocale comma;
    for (const TextCase& c : cases) {
        // The leading x shows that appending keeps what the string already held.
        std::string plain = "x";
        VykAppendShortestDouble(plain, c.value);
        EXPECT_EQ(plain, std::string("x") + c.plain);
        char buffer[kVykShortestDoubleSize];
        EXPECT_EQ(std::string(buffer, VykWriteShortestDouble(buffer, c.value, true)), c.pointed);
    }
}

TEST(ShortestNumber, ReadsBackBitForBitFromTinyToHuge)
{
    // The first value is the smallest subnormal and the last the largest finite double.
    // 9007199254740993 is 2^53 + 1, which no double holds, so the literal itself rounds to
    // 9007199254740992.
    const double values[] = {4.9406564584124654e-324, 2.5e-6, 4.9e-7,     1.0 / 3.0,  123456.789012345678,
                             0.30000000000000004,    6.02214076e23, 9007199254740993.0, 1.7976931348623157e308};
    for (double value : values) {
        for (double signedValue : {value, -value}) {
            for (bool pointed : {false, true}) {
                char buffer[kVykShortestDoubleSize];
                const char* end = VykWriteShortestDouble(buffer, signedValue, pointed);
                double back = 0.0;
                // Parsing must stop exactly at the end; a shorter parse would mean stray
                // characters in the text.
                ASSERT_EQ(std::from_chars(buffer, end, back).ptr, end);
                EXPECT_EQ(std::memcmp(&back, &signedValue, sizeof back), 0) << std::string(static_cast<const char*>(buffer), end);
            }
        }
    }
}

TEST(ShortestNumber, WritesWhatToCharsWritesForDecimalsIntegersAndAnyBits)
{
    // Values of few decimals (the common case, written from their digits),
    // powers of ten at the switch to the exponent form, and raw bit patterns.
    std::vector<double> values = {0.0, -0.0, 0.001, 0.0001, 1e-6, 1.5e-5, 1000.0, 10000.0, 100000.0, 120000.0,
                                  999999.999999, 1e6, -123456.789012, 0.125};
    // The fixed seed repeats the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(random() % 8);
        // Whole numbers from -10^12 to 10^12 are divided by 1 up to 10^7: 1234567 with decimals 3
        // gives 1234.567.
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000000000001ULL) - 1000000000000LL)
                         / std::pow(10.0, decimals));
        // Shifts the same digits six places further down, so 1234.567 also gives about
        // 0.001234567.
        values.push_back(values.back() / 1e6);
        const uint64_t bits = random();
        double any = 0.0;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    int mismatches = 0;
    for (double value : values) {
        char ours[kVykShortestDoubleSize];
        char theirs[kVykShortestDoubleSize];
        // Without the third argument no point is added, as with to_chars: 10000 stays 10000,
        // because 1e+04 is no shorter, but 100000 becomes 1e+05.
        const std::string written(ours, VykWriteShortestDouble(ours, value));
        const std::string expected(theirs, std::to_chars(theirs, theirs + sizeof theirs, value).ptr);
        // Texts are compared, not numbers, so NaN patterns can take part. Only the first five
        // mismatches are printed, yet the count goes on.
        if (written != expected && ++mismatches <= 5)
            ADD_FAILURE() << written << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace vyk_shortest_number_test
