#include "vyksdk/foundation/VykShortestNumber.h"

#include "tests/support/VykTestLocale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace vyk_shortest_number_test {

struct TextCase {
    double value;
    const char* plain;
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
        std::string plain = "x";
        VykAppendShortestDouble(plain, c.value);
        EXPECT_EQ(plain, std::string("x") + c.plain);
        char buffer[kVykShortestDoubleSize];
        EXPECT_EQ(std::string(buffer, VykWriteShortestDouble(buffer, c.value, true)), c.pointed);
    }
}

TEST(ShortestNumber, ReadsBackBitForBitFromTinyToHuge)
{
    const double values[] = {4.9406564584124654e-324, 2.5e-6, 4.9e-7,     1.0 / 3.0,  123456.789012345678,
                             0.30000000000000004,    6.02214076e23, 9007199254740993.0, 1.7976931348623157e308};
    for (double value : values) {
        for (double signedValue : {value, -value}) {
            for (bool pointed : {false, true}) {
                char buffer[kVykShortestDoubleSize];
                const char* end = VykWriteShortestDouble(buffer, signedValue, pointed);
                double back = 0.0;
                ASSERT_EQ(std::from_chars(buffer, end, back).ptr, end);
                EXPECT_EQ(std::memcmp(&back, &signedValue, sizeof back), 0) << std::string(static_cast<const char*>(buffer), end);
            }
        }
    }
}

} // namespace vyk_shortest_number_test
