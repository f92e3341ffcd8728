#include "vyksdk/foundation/VykShortestNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vyk_shortest_number_detail {

// Most coordinates a scene holds have a few decimals: such a value is
// written from its decimal digits, as std::to_chars would write it, at a
// fraction of the cost. Returns null for any other value, and where
// to_chars would choose the exponent form. Below 1e6 in magnitude, doubles
// lie far closer than 1e-6, so the digits of n / 1e6 that read back as the
// value are its shortest digits.
char* WriteFewDecimals(char* out, double value)
{
    if (!(std::fabs(value) < 1e6))
        return nullptr;
    const double scaled = std::round(value * 1e6);
    if (scaled / 1e6 != value)
        return nullptr;
    const bool negative = std::signbit(value);
    const int64_t n = static_cast<int64_t>(negative ? -scaled : scaled);
    char* at = out;
    if (negative)
        *at++ = '-';
    if (n == 0) {
        *at++ = '0';
        return at;
    }
    char digits[24];
    const int length = static_cast<int>(std::to_chars(digits, digits + sizeof(digits), n).ptr - digits);
    int significant = length;
    while (digits[significant - 1] == '0')
        --significant;
    // Digits before the point (none or fewer than none below 1), decimals kept.
    const int whole = length - 6;
    const int decimals = significant > whole ? significant - whole : 0;
    const int fixedLength = (whole > 0 ? whole : 1) + (decimals > 0 ? 1 + decimals : 0);
    const int exponent = std::abs(length - 1 - 6);
    const int scientificLength = 1 + (significant > 1 ? significant : 0) + 2 + (exponent >= 100 ? 3 : 2);
    if (scientificLength < fixedLength)
        return nullptr;
    if (whole > 0) {
        std::memcpy(at, digits, static_cast<size_t>(whole));
        at += whole;
    } else {
        *at++ = '0';
    }
    if (decimals > 0) {
        *at++ = '.';
        for (int zero = whole; zero < 0; ++zero)
            *at++ = '0';
        const int from = whole > 0 ? whole : 0;
        std::memcpy(at, digits + from, static_cast<size_t>(significant - from));
        at += significant - from;
    }
    return at;
}

} // namespace vyk_shortest_number_detail

char* VykWriteShortestDouble(char* out, double value, bool pointed)
{
    // The longest shortest form ("-2.2250738585072014e-308") takes 24 bytes,
    // so the point always fits.
    char* end = vyk_shortest_number_detail::WriteFewDecimals(out, value);
    if (!end)
        end = std::to_chars(out, out + kVykShortestDoubleSize - 2, value).ptr;
    if (!pointed)
        return end;
    for (const char* c = out; c != end; ++c) {
        if (*c == '.' || *c == 'e' || *c == 'n')
            return end;
    }
    *end++ = '.';
    *end++ = '0';
    return end;
}

void VykAppendShortestDouble(std::string& text, double value, bool pointed)
{
    char buffer[kVykShortestDoubleSize];
    text.append(buffer, VykWriteShortestDouble(buffer, value, pointed));
}
