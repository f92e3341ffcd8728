// A 16-bit IEEE 754 half-precision float (1 sign, 5 exponent, 10 mantissa bits),
// the value of half-float properties. Conversion from float truncates toward
// zero; equality compares bit patterns.
#pragma once

#include <cstdint>

class VykHalfFloat
{
public:
    VykHalfFloat() = default;
    VykHalfFloat(float value);

    // Bit-pattern equality: +0 and -0 differ, equal NaN patterns are equal.
    bool operator==(const VykHalfFloat& other) const { return mBits == other.mBits; }
    bool operator!=(const VykHalfFloat& other) const { return mBits != other.mBits; }

    float ToFloat() const;
    uint16_t GetBits() const { return mBits; }
    static VykHalfFloat FromBits(uint16_t bits);

    // The conversions on raw bit patterns. Floats of magnitude 65536 and more
    // become infinity, NaN becomes 0x7FFF (with its sign); no rounding.
    static uint16_t FloatToHalf(uint32_t floatBits);
    static uint32_t HalfToFloat(uint16_t halfBits);

private:
    uint16_t mBits = 0;
};
