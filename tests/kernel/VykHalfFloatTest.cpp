/*
 * Checks the conversion between 32-bit floats and 16-bit halves in both directions, then equality
 * of halves. Narrowing loses precision, so its table concentrates on the edges of the half's
 * range; widening is exact, which lets a round trip over the finite patterns tie the two
 * directions together. Results are mostly compared as bits, since float comparison can't tell
 * signed zeros apart or match a NaN.
 */
#include "vyksdk/kernel/VykHalfFloat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

TEST(HalfFloat, ConvertsFloatsToTheExpectedBitPatterns)
{
    struct Case
    {
        float value;
        uint16_t bits;
    };
    // Extra mantissa bits are cut off: 65535 has sixteen set bits and keeps the top eleven, giving
    // 65504 (0x7BFF). 65536 is 2^16, whose biased exponent 16 + 15 = 31 is the one reserved for
    // infinity and NaN.
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},                                   // largest finite half
        {65535.0f, 0x7BFF},                                   // truncated, not rounded up
        {65536.0f, 0x7C00},                                   // too large: infinity
        {70000.0f, 0x7C00},
        {-70000.0f, 0xFC00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {std::ldexp(1.0f, -14), 0x0400},                      // smallest normal
        {std::ldexp(1.0f, -15), 0x0200},                      // subnormal
        {std::ldexp(1.0f, -24), 0x0001},                      // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0000},                      // below it: zero
        {-std::ldexp(1.0f, -25), 0x8000},
        {std::ldexp(3.0f, -25), 0x0001},                      // 1.5 * 2^-24 truncates
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},               // below the half's precision
        {std::numeric_limits<float>::denorm_min(), 0x0000},
        {std::numeric_limits<float>::quiet_NaN(), 0x7FFF},
        {-std::numeric_limits<float>::quiet_NaN(), 0xFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VykHalfFloat(c.value).GetBits(), c.bits) << c.value;
        // The static conversion takes the float's raw bits and must agree with the constructor.
        EXPECT_EQ(VykHalfFloat::FloatToHalf(std::bit_cast<uint32_t>(c.value)), c.bits) << c.value;
    }
}

TEST(HalfFloat, ConvertsBitPatternsBackToFloatsExactly)
{
    struct Case
    {
        uint16_t bits;
        float value;
    };
    const Case cases[] = {
        {0x3C00, 1.0f},
        {0xC000, -2.0f},
        {0x7BFF, 65504.0f},
        {0x0400, std::ldexp(1.0f, -14)},
        {0x0200, std::ldexp(1.0f, -15)},
        {0x0001, std::ldexp(1.0f, -24)},
        {0x03FF, std::ldexp(1023.0f, -24)},
        {0x7C00, std::numeric_limits<float>::infinity()},
        {0xFC00, -std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VykHalfFloat::FromBits(c.bits).ToFloat(), c.value) << std::hex << c.bits;
    // Signed zeros keep their sign; NaN sets every float mantissa bit.
    EXPECT_EQ(VykHalfFloat::HalfToFloat(0x8000), 0x80000000u);
    EXPECT_EQ(VykHalfFloat::HalfToFloat(0x0000), 0x00000000u);
    // NaN payloads are not preserved: 0x7E00 and 0xFC01 set different mantissa bits, yet both
    // widen to a full mantissa and keep only their sign.
    EXPECT_EQ(VykHalfFloat::HalfToFloat(0x7E00), 0x7FFFFFFFu);
    EXPECT_EQ(VykHalfFloat::HalfToFloat(0xFC01), 0xFFFFFFFFu);
    // Every finite pattern survives the round trip.
    for (uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        // Exponent 31 holds the infinities and NaNs. A NaN such as 0x7E00 would come back as
        // 0x7FFF, so these patterns are left out of the round trip.
        if (((bits >> 10) & 0x1F) == 0x1F)
            continue;
        const VykHalfFloat half = VykHalfFloat::FromBits(static_cast<uint16_t>(bits));
        ASSERT_EQ(VykHalfFloat(half.ToFloat()).GetBits(), bits);
    }
}

TEST(HalfFloat, ComparesBitPatterns)
{
    EXPECT_EQ(VykHalfFloat(), VykHalfFloat(0.0f));
    // Unlike floats, halves compare by bits, so the two zeros differ and a NaN equals another with
    // the same pattern.
    EXPECT_NE(VykHalfFloat(0.0f), VykHalfFloat(-0.0f));
    EXPECT_EQ(VykHalfFloat::FromBits(0x7FFF), VykHalfFloat(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_NE(VykHalfFloat::FromBits(0x7E00), VykHalfFloat::FromBits(0x7FFF));
}
