// How precisely a text writes its numbers: half a unit in the last place
// each shows, integers taken as exact, words and wild exponents as nothing.
#include "vyksdk/formats/collada/VykColladaTextPrecision.h"

#include <gtest/gtest.h>

namespace vyk_collada_text_precision_test {

TEST(ColladaTextPrecision, FindsTheLargestHalfUnitByTheTable)
{
    struct Case
    {
        const char* text;
        int count;
        unsigned long long keep;
        double expected;
    };
    const Case cases[] = {
        {"0.7071068", 1, ~0ull, 5e-8},
        {"0.7071068 -2.50 1", 3, ~0ull, 5e-3},
        {"1 0 0 4", 4, ~0ull, 0.0},
        {"1.5e-3 2E+2", 2, ~0ull, 50.0},
        {"1.5e-3 2E+2", 1, ~0ull, 5e-5},
        {"0.5 0.25", 2, 0x2ull, 5e-3},
        {"NaN INF -INF word", 4, ~0ull, 0.0},
        {"1e999999999999999999 0.5", 2, ~0ull, 0.05},
        {"\t0.125\n", 4, ~0ull, 5e-4},
        {"", 16, ~0ull, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(VykColladaTextPrecision::LargestHalfUnit(c.text, c.count, c.keep), c.expected) << c.text;
    EXPECT_EQ(VykColladaTextPrecision::LargestHalfUnit(nullptr, 16), 0.0);
}

} // namespace vyk_collada_text_precision_test
