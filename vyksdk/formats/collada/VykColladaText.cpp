/*
 * Each parser makes one forward scan over a null-terminated text and keeps nothing between calls,
 * so a caller walks a list by passing the position one call stored as the text of the next.
 * ParseDouble tries the short inline path first and leaves what that refuses to ParseDoubleInFull,
 * which uses one exact scaling step where it can and std::from_chars otherwise. The vector and
 * matrix parsers repeat ParseDouble and stop at its first failure. DecodeUrl and ClassifySemantic
 * work on whole strings and take no cursor.
 */
#include "vyksdk/formats/collada/VykColladaText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

namespace vyk_collada_text_detail {

// False for the terminating NUL too, which is what ends the digit loops at the end of the text.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The -1 for any other character lets DecodeUrl tell a malformed escape from a digit 0.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void Store(const char** cursor, const char* at)
{
    if (cursor)
        *cursor = at;
}

// Skips leading blanks and one sign; negative tells whether it was '-'.
const char* SkipBlanksAndSign(const char* text, bool& negative)
{
    while (VykColladaText::IsSpace(*text))
        ++text;
    // Blanks behind the sign are not skipped, so "- 5" offers ParseInt no digit and fails.
    negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    return text;
}

} // namespace vyk_collada_text_detail

bool VykColladaText::ParseInt(const char* text, int32_t& value, const char** cursor)
{
    using namespace vyk_collada_text_detail;
    if (!text)
        return false;
    bool negative = false;
    const char* p = SkipBlanksAndSign(text, negative);
    if (!IsDigit(*p)) {
        value = 0;
        Store(cursor, p);
        return false;
    }
    // Accumulated in 64 bits and held at the edge of the 32-bit range.
    int64_t magnitude = 0;
    // The negative side reaches one further, 2147483648; INT32_MIN is widened before it is negated
    // because its negation does not fit 32 bits.
    const int64_t limit = negative ? -int64_t{INT32_MIN} : int64_t{INT32_MAX};
    // The loop runs on after saturation so that the cursor ends behind the whole number. For
    // "2147483650" the last step makes 2147483650 from 214748365 and the minimum holds it at
    // 2147483647.
    for (; IsDigit(*p); ++p) {
        if (magnitude < limit)
            magnitude = std::min<int64_t>(limit, magnitude * 10 + (*p - '0'));
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    Store(cursor, p);
    return true;
}

namespace vyk_collada_text_detail {

// ParseDouble for the numbers the short path leaves: exponents, more than
// 15 digits, or no digit at all. start follows the sign.
bool ParseDoubleInFull(const char* start, bool negative, double& value, const char** cursor)
{
    const char* p = start;
    // Where the first significant digit stands relative to the decimal point,
    // to tell an overflow from an underflow.
    int64_t magnitude = 0;
    bool significant = false;
    int digits = 0;
    // The significant digits as an integer, while they fit, for the exact path below.
    uint64_t mantissa = 0;
    int significantDigits = 0;
    int fractionDigits = 0;
    for (; IsDigit(*p); ++p, ++digits) {
        if (*p != '0' || significant) {
            significant = true;
            ++magnitude;
            // Nineteen digits always fit 64 bits. The count goes on past them, so a mantissa with
            // digits left out is never taken for a complete one below.
            if (++significantDigits <= 19)
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        }
    }
    if (*p == '.') {
        ++p;
        for (; IsDigit(*p); ++p, ++digits, ++fractionDigits) {
            // Zeros between the point and the first significant digit lower magnitude: "0.005"
            // ends with -2, "123.4" with 3. They still count as fractionDigits, which the scale
            // needs.
            if (!significant) {
                if (*p == '0')
                    --magnitude;
                else
                    significant = true;
            }
            if (significant && ++significantDigits <= 19)
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        }
    }
    if (digits == 0) {
        // The non-finite forms of an XML Schema double: INF, -INF, +INF, NaN.
        const bool nan = !negative && std::strncmp(start, "NaN", 3) == 0;
        // The character after the three letters must end the word, so "INFO" is refused. It is
        // read only once all three matched, hence never past the NUL.
        if ((nan || std::strncmp(start, "INF", 3) == 0) && !IsDigit(start[3]) && !IsLetter(start[3])) {
            value = nan ? std::numeric_limits<double>::quiet_NaN()
                        : (negative ? -1.0 : 1.0) * std::numeric_limits<double>::infinity();
            Store(cursor, start + 3);
            return true;
        }
        value = 0.0;
        Store(cursor, start);
        return false;
    }
    // Moves past an exponent only if that has digits: "2e+" is converted as "2", though the cursor
    // stored below stands behind the sign.
    const char* numberEnd = p;
    int64_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-')
            negativeExponent = *p++ == '-';
        if (IsDigit(*p)) {
            for (; IsDigit(*p); ++p) {
                // Stops growing at nine digits, which cannot overflow and is far beyond any
                // double, while the remaining digits are still consumed.
                if (exponent < 100000000)
                    exponent = exponent * 10 + (*p - '0');
            }
            numberEnd = p;
            if (negativeExponent)
                exponent = -exponent;
        }
    }
    Store(cursor, p);
    const int64_t scale = exponent - fractionDigits;
    // Up to 15 digits and powers up to 1e22 are exact doubles, so the single multiplication or
    // division rounds only once. "12.5e3" has mantissa 125 and scale 3 - 1 = 2, giving 125 * 100 =
    // 12500.
    if (significantDigits <= 15 && scale >= -22 && scale <= 22) {
        const double whole = static_cast<double>(mantissa);
        const double exact = scale < 0 ? whole / VykColladaText::kExactPowersOfTen[-scale]
                                       : whole * VykColladaText::kExactPowersOfTen[scale];
        value = negative ? -exact : exact;
        return true;
    }
    double parsed = 0.0;
    const std::from_chars_result result = std::from_chars(start, numberEnd, parsed);
    // This error code does not tell too large from too small, so the place of the first
    // significant digit decides: "1e400" gives 1 + 400 > 0 and infinity, "1e-400" gives 1 - 400
    // and zero.
    if (result.ec == std::errc::result_out_of_range) {
        if (significant && magnitude + exponent > 0) {
            value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            return false;
        }
        value = negative ? -0.0 : 0.0;
        return true;
    }
    if (result.ec != std::errc()) {
        value = 0.0;
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

} // namespace vyk_collada_text_detail

bool VykColladaText::ParseDouble(const char* text, double& value, const char** cursor)
{
    using namespace vyk_collada_text_detail;
    if (!text)
        return false;
    const char* p = text;
    // A refusal leaves p and value untouched, so the full parse starts again from text, blanks and
    // sign included.
    if (ParseShortDouble(p, value)) {
        Store(cursor, p);
        return true;
    }
    bool negative = false;
    p = SkipBlanksAndSign(text, negative);
    return ParseDoubleInFull(p, negative, value, cursor);
}

bool VykColladaText::ParseToken(const char* text, VykString& token, const char** cursor)
{
    using namespace vyk_collada_text_detail;
    if (!text)
        return false;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    const char* start = p;
    while (*p && !IsSpace(*p))
        ++p;
    // Stored before the test for an empty word, so a text of blanks alone still moves the cursor
    // to its end.
    Store(cursor, p);
    if (p == start)
        return false;
    token = VykString(start, static_cast<size_t>(p - start));
    return true;
}

namespace vyk_collada_text_detail {

bool ParseDoubles(const char* text, double* values, int count, const char** cursor)
{
    if (!text)
        return false;
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        // Slots behind a failure stay unwritten: "1 2 x" read as three values leaves 1, 2, 0 and
        // the cursor at the x.
        if (!VykColladaText::ParseDouble(p, values[i], &p)) {
            Store(cursor, p);
            return false;
        }
    }
    Store(cursor, p);
    return true;
}

} // namespace vyk_collada_text_detail

bool VykColladaText::ParseDouble3(const char* text, double (&values)[3], const char** cursor)
{
    return vyk_collada_text_detail::ParseDoubles(text, values, 3, cursor);
}

bool VykColladaText::ParseDouble4(const char* text, double (&values)[4], const char** cursor)
{
    return vyk_collada_text_detail::ParseDoubles(text, values, 4, cursor);
}

bool VykColladaText::ParsePoint(const char* text, VykVector4& point, const char** cursor)
{
    if (!text)
        return false;
    // Starting from the point's own components keeps those that are not reached: (7, 8, 9) with
    // the text "4 x" becomes (4, 0, 9).
    double values[3] = {point[0], point[1], point[2]};
    const bool parsed = ParseDouble3(text, values, cursor);
    for (int i = 0; i < 3; ++i)
        point[i] = values[i];
    if (parsed)
        point[3] = 1.0;
    return parsed;
}

bool VykColladaText::ParseMatrix(const char* text, VykAffineMatrix& matrix, const char** cursor)
{
    if (!text)
        return false;
    const char* p = text;
    for (int k = 0; k < 16; ++k) {
        double value = 0.0;
        const bool parsed = ParseDouble(p, value, &p);
        // Stored before the test, so a failed value is written as well and later entries keep what
        // they held. The fourth number of the text, k = 3, goes to [3][0].
        matrix[k % 4][k / 4] = value;
        if (!parsed) {
            vyk_collada_text_detail::Store(cursor, p);
            return false;
        }
    }
    vyk_collada_text_detail::Store(cursor, p);
    return true;
}

VykString VykColladaText::DecodeUrl(const VykString& url)
{
    using namespace vyk_collada_text_detail;
    const char* text = url.Buffer();
    if (!std::strchr(text, '%'))
        return url;
    const size_t length = std::strlen(text);
    std::string decoded;
    decoded.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // An escape needs the percent sign and two more characters, so "%4" at the end is too
        // short.
        if (length - i < 3)
            return VykString();
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return VykString();
        // "%20" gives 2 * 16 + 0 = 32, a blank. The output is not scanned again, so "%2541"
        // becomes "%41" and not "A".
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return VykString(decoded.data(), decoded.size());
}

VykColladaSemantic VykColladaText::ClassifySemantic(const char* semantic)
{
    struct Row
    {
        const char* name;
        VykColladaSemantic semantic;
    };
    static constexpr Row kRows[] = {
        {"NORMAL", {eVykLayerElementNormal, 3}},        {"COLOR", {eVykLayerElementVertexColor, 3}},
        {"UV", {eVykLayerElementUV, 2}},                {"TEXCOORD", {eVykLayerElementUV, 2}},
        {"TEXTANGENT", {eVykLayerElementTangent, 3}},   {"TEXBINORMAL", {eVykLayerElementBinormal, 3}},
    };
    if (semantic) {
        for (const Row& row : kRows) {
            // The comparison is exact and case-sensitive, so "normal" is unknown; a null semantic
            // also ends at the unknown result.
            if (std::strcmp(row.name, semantic) == 0)
                return row.semantic;
        }
    }
    return {eVykLayerElementUnknown, 0};
}
