/*
 * Reads and prints numbers in the C notation. Integers are scanned by hand; VykScanDouble leaves
 * the digits to from_chars and adds what strtod accepts around them: white space, a plus sign,
 * infinities, NaNs and the 0x prefix. A scan returns the end of what it read, or null with the
 * number output untouched; the VykTextTo functions turn that null into 0. Printing goes through
 * vsnprintf inside a C locale scope.
 */
#include "vyksdk/foundation/VykNumberText.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/platform/VykPlatformLocale.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vyk_number_text_detail {

// Tests for a prefix. The word must be in lower case, as only the text is lowered; a text that
// ends early fails at its NUL, so nothing past it is read.
bool StartsWithNoCase(const char* text, const char* word)
{
    for (; *word; ++text, ++word) {
        if (VykAsciiLower(*text) != *word)
            return false;
    }
    return true;
}

bool IsDigit(char c, bool hex)
{
    const char l = VykAsciiLower(c);
    return (c >= '0' && c <= '9') || (hex && l >= 'a' && l <= 'f');
}

// Skips white space and a sign; returns the first character after them.
const char* SkipSign(const char* text, bool& negative)
{
    while (VykIsCSpace(*text))
        ++text;
    negative = *text == '-';
    // Takes one sign at most: in "--5" the second minus is left, and the digit scan then fails.
    if (*text == '+' || *text == '-')
        ++text;
    return text;
}

// Reads the digits of an integer as a magnitude clamped at limit.
const char* ScanMagnitude(const char* p, uint64_t limit, uint64_t& magnitude)
{
    if (!IsDigit(*p, false))
        return nullptr;
    magnitude = 0;
    for (; IsDigit(*p, false); ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tests before multiplying, so the product cannot overflow. With limit 9223372036854775807
        // and magnitude 922337203685477580, a digit 7 is still taken and an 8 clamps. Once clamped
        // it stays so, while the remaining digits are still consumed.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    return p;
}

// The end of the longest number strtod would read from p (after the sign):
// digits with an optional point and exponent; null when there are no digits.
const char* NumberEnd(const char* p, bool hex)
{
    const char* q = p;
    bool digits = false;
    for (; IsDigit(*q, hex); ++q)
        digits = true;
    if (*q == '.') {
        ++q;
        for (; IsDigit(*q, hex); ++q)
            digits = true;
    }
    if (!digits)
        return nullptr;
    const char mark = hex ? 'p' : 'e';
    if (VykAsciiLower(*q) == mark) {
        const char* e = q + 1;
        if (*e == '+' || *e == '-')
            ++e;
        // The exponent counts only when a digit follows: "1e+" ends after the 1, leaving "e+"
        // unread. Its digits are decimal in hexadecimal numbers too.
        if (IsDigit(*e, false)) {
            while (IsDigit(*e, false))
                ++e;
            q = e;
        }
    }
    return q;
}

// The rough power of the base (10, or 2 for hexadecimal) of a number that
// does not fit a double: only its sign matters, telling huge from tiny.
int64_t OrderOfMagnitude(const char* p, const char* end, bool hex)
{
    // For "123e400" three digits before the point and the exponent give 403; for "0.001e-400" two
    // zeros and the first non-zero digit after the point give -3, and the exponent brings it to
    // -403.
    int64_t order = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    const int64_t perDigit = hex ? 4 : 1;
    const char mark = hex ? 'p' : 'e';
    for (; p < end && VykAsciiLower(*p) != mark; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!seenNonZero && *p == '0') {
            if (afterPoint)
                order -= perDigit;
        } else {
            if (!seenNonZero && afterPoint)
                order -= perDigit;
            seenNonZero = true;
            if (!afterPoint)
                order += perDigit;
            else
                break;
        }
    }
    // The loop above may stop early, at a digit that no longer matters, so the exponent mark has
    // still to be found.
    while (p < end && VykAsciiLower(*p) != mark)
        ++p;
    if (p < end) {
        int64_t exponent = 0;
        VykScanInt64(p + 1, exponent);
        // The scanned exponent is already clamped to 64 bits; the sum is held at the ends of the
        // range so that it cannot wrap to the wrong sign.
        order = exponent > 0 && order > INT64_MAX - exponent ? INT64_MAX
              : exponent < 0 && order < INT64_MIN - exponent ? INT64_MIN
                                                             : order + exponent;
    }
    return order;
}

} // namespace vyk_number_text_detail

const char* VykScanInt(const char* text, int& out)
{
    int64_t value = 0;
    const char* end = VykScanInt64(text, value);
    if (!end)
        return nullptr;
    // Clamps once more to 32 bits, so "3000000000" gives 2147483647.
    out = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
    return end;
}

const char* VykScanInt64(const char* text, int64_t& out)
{
    namespace d = vyk_number_text_detail;
    if (!text)
        return nullptr;
    bool negative = false;
    const char* p = d::SkipSign(text, negative);
    // The negative side reaches one further, so that INT64_MIN is read exactly and not clamped.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t magnitude = 0;
    const char* end = d::ScanMagnitude(p, limit, magnitude);
    if (!end)
        return nullptr;
    // Negates while still unsigned, because the magnitude of INT64_MIN does not fit an int64_t.
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return end;
}

// A quick path for short decimals in a range that needs no NUL. Integers up to 2^53 and powers of
// ten up to 1e22 are exact as doubles, so the one division rounds only once: "-12.5" becomes 125 /
// 10, then negated. Null means that this path cannot read the text, not that it holds no number.
const char* VykScanPlainDecimal(const char* first, const char* last, double& out)
{
    constexpr uint64_t kExact = uint64_t(1) << 53;
    constexpr int kMaxFraction = 22;
    static constexpr double kPowersOfTen[kMaxFraction + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (p < last && (*p == '+' || *p == '-'))
        ++p;
    uint64_t mantissa = 0;
    int fraction = 0;
    bool digits = false;
    bool point = false;
    for (; p < last; ++p) {
        // A character below '0' wraps to a huge unsigned value, so one comparison rules out both
        // sides.
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (digit < 10u) {
            if (mantissa > (kExact - digit) / 10 || (point && fraction == kMaxFraction))
                return nullptr;
            mantissa = mantissa * 10 + digit;
            fraction += point ? 1 : 0;
            digits = true;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return nullptr;
    // The number goes on in a form not handled here; stopping would read "1e5" as 1.
    if (p < last && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X'))
        return nullptr;
    const double value = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    out = negative ? -value : value;
    return p;
}

const char* VykScanDouble(const char* text, double& out, bool* outOfRange)
{
    namespace d = vyk_number_text_detail;
    if (outOfRange)
        *outOfRange = false;
    if (!text)
        return nullptr;
    bool negative = false;
    const char* p = d::SkipSign(text, negative);
    const double sign = negative ? -1.0 : 1.0;

    if (d::StartsWithNoCase(p, "inf")) {
        out = sign * std::numeric_limits<double>::infinity();
        return p + (d::StartsWithNoCase(p, "infinity") ? 8 : 3);
    }
    if (d::StartsWithNoCase(p, "nan")) {
        const char* end = p + 3;
        // A bracketed tail belongs to the NaN only when closed: "nan(ab)" is consumed whole,
        // "nan(ab" only up to the bracket.
        if (*end == '(') {
            const char* q = end + 1;
            while ((*q >= '0' && *q <= '9') || (VykAsciiLower(*q) >= 'a' && VykAsciiLower(*q) <= 'z') || *q == '_')
                ++q;
            if (*q == ')')
                end = q + 1;
        }
        out = std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
        return end;
    }

    // from_chars takes neither a 0x prefix nor a plus sign, so both are stepped over here and the
    // sign is applied at the end.
    bool hex = p[0] == '0' && VykAsciiLower(p[1]) == 'x';
    const char* digits = hex ? p + 2 : p;
    const char* end = d::NumberEnd(digits, hex);
    if (!end && hex) {
        // "0x" with no hexadecimal digits after it reads as the number 0.
        hex = false;
        digits = p;
        // Reads just the 0 and leaves the x as the first unread character.
        end = p + 1;
    }
    if (!end)
        return nullptr;

    double value = 0.0;
    const std::from_chars_result result =
        std::from_chars(digits, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; strtod gives infinity or zero.
        value = d::OrderOfMagnitude(digits, end, hex) < 0 ? 0.0 : std::numeric_limits<double>::infinity();
        if (outOfRange)
            *outOfRange = true;
    } else if (result.ec != std::errc()) {
        return nullptr;
    }
    // Multiplying keeps the sign of a zero, so "-0" gives -0.0.
    out = sign * value;
    return result.ec == std::errc() ? result.ptr : end;
}

int VykTextToIntC(const char* text)
{
    int value = 0;
    // The end position is dropped, so text after the number is ignored: "42abc" gives 42.
    return VykScanInt(text, value) ? value : 0;
}

double VykTextToDoubleC(const char* text)
{
    double value = 0.0;
    return VykScanDouble(text, value) ? value : 0.0;
}

int VykFormatTextV(char* buffer, size_t size, const char* format, va_list args)
{
    if (!format)
        return -1;
    const VykPlatformCLocaleScope cLocale;
    // Returns the length of the full text without its NUL, even when the buffer is too small. The
    // args are used up by the call, and ending them is left to the caller.
    return std::vsnprintf(buffer, size, format, args);
}

int VykFormatText(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = VykFormatTextV(buffer, size, format, args);
    va_end(args);
    return length;
}
