// The text parsers the COLLADA reader and writer share: numbers, words,
// vectors and matrices out of element and attribute texts (independent of the
// process locale), the percent-decoding of url texts and the table of input
// semantics. Every parser takes an optional cursor, where it stores the
// position it stopped at; a null text fails without touching anything.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"

#include <cstddef>
#include <cstdint>

struct VykColladaSemantic
{
    VykLayerElementType type;
    int components;
};

class VykColladaText
{
public:
    // One optionally signed decimal integer; false (value 0) without a digit.
    // Values beyond the 32-bit range saturate instead of wrapping.
    static bool ParseInt(const char* text, int32_t& value, const char** cursor = nullptr);
    // ParseInt from the cursor, moving it on: the same results, with the
    // common value (no sign, at most nine digits) read inline for the long
    // runs of indices.
    static bool ParseNextInt(const char*& cursor, int32_t& value)
    {
        const char* p = cursor;
        if (!p)
            return false;
        while (IsSpace(*p))
            ++p;
        unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - unsigned{'0'};
        if (digit < 10) {
            uint32_t number = digit;
            const char* const first = p++;
            while ((digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - unsigned{'0'}) < 10 &&
                   p - first < 9) {
                number = number * 10 + digit;
                ++p;
            }
            if (digit >= 10) {
                value = static_cast<int32_t>(number);
                cursor = p;
                return true;
            }
        }
        return ParseInt(cursor, value, &cursor);
    }
    // One decimal number with an optional fraction and exponent, or one of
    // the non-finite forms INF, -INF and NaN. A value beyond the double range
    // gives infinity of its sign and false; one below it gives zero of its
    // sign. False (value 0) without a digit.
    static bool ParseDouble(const char* text, double& value, const char** cursor = nullptr);
    // ParseDouble from the cursor, moving it on: the same results, with the
    // common number read inline for the long runs of values.
    static bool ParseNextDouble(const char*& cursor, double& value)
    {
        if (!cursor)
            return false;
        return ParseShortDouble(cursor, value) || ParseDouble(cursor, value, &cursor);
    }
    // The common number: at most 15 digits and no exponent, whose digits make
    // an exact integer scaled by one exact power of ten, so the result is
    // correctly rounded. False, with cursor and value untouched, for any other
    // text; else as ParseDouble.
    static bool ParseShortDouble(const char*& cursor, double& value)
    {
        const char* p = cursor;
        while (IsSpace(*p))
            ++p;
        const bool negative = *p == '-';
        if (negative || *p == '+')
            ++p;
        const char* const first = p;
        uint64_t mantissa = 0;
        unsigned digit;
        while ((digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - unsigned{'0'}) < 10) {
            mantissa = mantissa * 10 + digit;
            ++p;
        }
        ptrdiff_t digits = p - first;
        ptrdiff_t fractionDigits = 0;
        if (*p == '.') {
            const char* const fraction = ++p;
            while ((digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - unsigned{'0'}) < 10) {
                mantissa = mantissa * 10 + digit;
                ++p;
            }
            fractionDigits = p - fraction;
            digits += fractionDigits;
        }
        if (digits <= 0 || digits > 15 || *p == 'e' || *p == 'E')
            return false;
        double exact = static_cast<double>(mantissa);
        if (fractionDigits > 0)
            exact /= kExactPowersOfTen[fractionDigits];
        value = negative ? -exact : exact;
        cursor = p;
        return true;
    }
    // ParseNextInt and ParseNextDouble for long lists of values, with the
    // common value after at most one blank read straight: an index of one to
    // four digits, a number of at most 15 digits without exponent (its digits
    // taken two at a time). The same results for every text.
    __attribute__((always_inline)) static bool ParseNextListInt(const char*& cursor, int32_t& value)
    {
        const char* p = cursor;
        if (!p)
            return false;
        if (*p == ' ')
            ++p;
        // Each character looked at follows a digit, so none lies past the NUL.
        unsigned number = DigitAt(p);
        if (number < 10) {
            for (int i = 1; i < 5; ++i) {
                const unsigned digit = DigitAt(p + i);
                if (digit >= 10) {
                    value = static_cast<int32_t>(number);
                    cursor = p + i;
                    return true;
                }
                number = number * 10 + digit;
            }
        }
        return ParseNextInt(cursor, value);
    }
    __attribute__((always_inline)) static bool ParseNextListDouble(const char*& cursor, double& value)
    {
        const char* p = cursor;
        if (!p)
            return false;
        if (*p == ' ')
            ++p;
        const bool negative = *p == '-';
        if (negative)
            ++p;
        // Digits past 19 wrap the mantissa, but past 15 it is not used.
        uint64_t mantissa = 0;
        const char* const first = p;
        ReadDigitPairs(p, mantissa);
        const ptrdiff_t whole = p - first;
        ptrdiff_t fraction = 0;
        if (*p == '.') {
            const char* const point = ++p;
            ReadDigitPairs(p, mantissa);
            fraction = p - point;
        }
        if (whole + fraction <= 0 || whole + fraction > 15 || *p == 'e' || *p == 'E')
            return ParseNextDouble(cursor, value);
        double exact = static_cast<double>(mantissa);
        if (fraction > 0)
            exact /= kExactPowersOfTen[fraction];
        value = negative ? -exact : exact;
        cursor = p;
        return true;
    }
    // The next run of characters that are not white space; false, the output
    // unchanged, when there is none.
    static bool ParseToken(const char* text, VykString& token, const char** cursor = nullptr);
    // Several numbers in a row, each continuing where the last stopped; the
    // first failure stops (the failed slot holds its parse result).
    static bool ParseDouble3(const char* text, double (&values)[3], const char** cursor = nullptr);
    static bool ParseDouble4(const char* text, double (&values)[4], const char** cursor = nullptr);
    // x, y, z; w becomes 1 only when all three were read.
    static bool ParsePoint(const char* text, VykVector4& point, const char** cursor = nullptr);
    // Sixteen numbers written row by row in the column-vector convention,
    // stored transposed (value k at row k mod 4, column k div 4).
    static bool ParseMatrix(const char* text, VykAffineMatrix& matrix, const char** cursor = nullptr);
    // Percent escapes of two hexadecimal digits become their byte; a short or
    // malformed escape, or one of the byte 0, makes the whole result empty.
    static VykString DecodeUrl(const VykString& url);
    // The layer element an input semantic fills, with its component count;
    // type 0 and 0 components for any other text.
    static VykColladaSemantic ClassifySemantic(const char* semantic);
    // Whether c is white space in the "C" sense.
    static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The digit's value, 10 or more for any other character.
    static unsigned DigitAt(const char* p)
    {
        return static_cast<unsigned>(static_cast<unsigned char>(*p)) - unsigned{'0'};
    }
    // Appends the run of digits at p to the mantissa, two at a time, moving p past it.
    static void ReadDigitPairs(const char*& p, uint64_t& mantissa)
    {
        while (true) {
            const unsigned high = DigitAt(p);
            if (high >= 10)
                return;
            const unsigned low = DigitAt(p + 1);
            if (low >= 10) {
                mantissa = mantissa * 10 + high;
                ++p;
                return;
            }
            mantissa = mantissa * 100 + high * 10 + low;
            p += 2;
        }
    }

    // 1e0 to 1e22: every one an exact double.
    static constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};
