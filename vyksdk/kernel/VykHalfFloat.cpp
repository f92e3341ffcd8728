/*
 * Converts between float and half by moving bit fields with integer arithmetic, so the
 * floating-point rounding mode has no effect. The exponent biases differ by 127 - 15 = 112 and the
 * mantissa widths by 13 bits.
 */
#include "vyksdk/kernel/VykHalfFloat.h"

#include <bit>

VykHalfFloat::VykHalfFloat(float value)
    : mBits(FloatToHalf(std::bit_cast<uint32_t>(value)))
{
}

float VykHalfFloat::ToFloat() const
{
    return std::bit_cast<float>(HalfToFloat(mBits));
}

VykHalfFloat VykHalfFloat::FromBits(uint16_t bits)
{
    VykHalfFloat half;
    half.mBits = bits;
    return half;
}

uint16_t VykHalfFloat::FloatToHalf(uint32_t floatBits)
{
    const uint16_t sign = static_cast<uint16_t>((floatBits >> 16) & 0x8000u);
    const uint32_t exponent = (floatBits >> 23) & 0xFFu;
    const uint32_t mantissa = floatBits & 0x7FFFFFu;
    // Tested before the range check below, which would turn a NaN into infinity.
    if (exponent == 0xFFu && mantissa != 0)
        return static_cast<uint16_t>(sign | 0x7FFFu);
    if (exponent >= 143)
        return static_cast<uint16_t>(sign | 0x7C00u);
    // 1.0f has exponent 127, which becomes 15 and gives 0x3C00.
    if (exponent >= 113)
        return static_cast<uint16_t>(sign | ((exponent - 112) << 10) | (mantissa >> 13));
    // Subnormal half: magnitude * 2^24, truncated; below 2^-24 it is zero.
    if (exponent < 102)
        return sign;
    const uint32_t full = mantissa | 0x800000u;
    // The cutoff above keeps this shift between 14 and 24. 2^-15 has exponent 112: 0x800000 >> 14
    // is 0x200, or 512 * 2^-24.
    return static_cast<uint16_t>(sign | (full >> (126 - exponent)));
}

uint32_t VykHalfFloat::HalfToFloat(uint16_t halfBits)
{
    const uint32_t sign = static_cast<uint32_t>(halfBits & 0x8000u) << 16;
    const uint32_t exponent = (halfBits >> 10) & 0x1Fu;
    uint32_t mantissa = halfBits & 0x3FFu;
    if (exponent == 31)
        return sign | 0x7F800000u | (mantissa ? 0x7FFFFFu : 0u);
    if (exponent != 0)
        return sign | ((exponent + 112) << 23) | (mantissa << 13);
    if (mantissa == 0)
        return sign;
    // Normalise the subnormal: shift until the implicit bit appears.
    uint32_t floatExponent = 113;
    // Zero has already returned, so a set bit arrives within ten shifts; mantissa 1 ends at
    // exponent 103, which is 2^-24.
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        --floatExponent;
    }
    return sign | (floatExponent << 23) | ((mantissa & 0x3FFu) << 13);
}
