/*
 * Converts a value between runtime type codes, compares two values of one type, and reads scalars
 * from text. VykConvertValue first tries a plain whole-value copy, then picks a helper by source
 * type, and that helper switches on the target type; a false result means the pair has no
 * conversion or, for text to date-time, that the text did not parse. Numbers travel through memcpy
 * and need no alignment, while strings, blobs, distances and date-times are assigned as objects,
 * so the target must already hold a constructed one. The text readers near the end also serve the
 * string source.
 */
#include "vyksdk/kernel/VykConvertValue.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykBlob.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykDistance.h"
#include "vyksdk/kernel/VykHalfFloat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyk_convert_value_detail {

// These powers of two are exact as doubles, whereas INT64_MAX and UINT64_MAX are not and would
// round up to the next power. The range checks therefore compare against the first value that no
// longer fits.
constexpr double kTwoPow31 = 2147483648.0;
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

// Goes through memcpy so that the source may lie at any address. T must be trivially copyable.
template <typename T>
T Read(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// Writes exactly sizeof(T) bytes, so the caller has to cast to the width of the target first; a
// wider T would overwrite whatever follows the target.
template <typename T>
void Write(void* p, const T& value)
{
    std::memcpy(p, &value, sizeof(T));
}

// The range test depends on the order of the type codes. Any code placed between eVykChar and
// eVykULongLong counts as an integer here and is stored four bytes wide unless StoreIntegerBits
// has a case for it.
bool IsIntegerType(int type)
{
    return (type >= eVykChar && type <= eVykULongLong) || type == eVykInt || type == eVykEnum || type == eVykEnumM;
}

// An integer source: its bits extended to 64 with its own signedness.
struct IntegerValue
{
    // A char of -1 is held as 64 one bits, so cutting it to any width still gives -1 for a signed
    // target.
    uint64_t bits;
    bool isSigned;

    double AsDouble() const { return isSigned ? static_cast<double>(static_cast<int64_t>(bits)) : static_cast<double>(bits); }
    // Converts straight from the integer, not through AsDouble, so a large 64-bit value is rounded
    // only once.
    float AsFloat() const { return isSigned ? static_cast<float>(static_cast<int64_t>(bits)) : static_cast<float>(bits); }
};

// Must be called with an integer type or bool, since any other code lands in the default and reads
// four bytes.
IntegerValue ReadInteger(const void* source, int type)
{
    switch (type) {
    case eVykChar:
        return {static_cast<uint64_t>(static_cast<int64_t>(Read<int8_t>(source))), true};
    case eVykUChar:
        return {Read<uint8_t>(source), false};
    case eVykBool:
        // Any non-zero byte becomes 1, so a bool stored as 2 still converts to the number 1.
        return {Read<uint8_t>(source) != 0 ? 1u : 0u, false};
    case eVykShort:
        return {static_cast<uint64_t>(static_cast<int64_t>(Read<int16_t>(source))), true};
    case eVykUShort:
        return {Read<uint16_t>(source), false};
    case eVykUInt:
        return {Read<uint32_t>(source), false};
    case eVykLongLong:
        return {Read<uint64_t>(source), true};
    case eVykULongLong:
        return {Read<uint64_t>(source), false};
    default: // int and both enums
        return {static_cast<uint64_t>(static_cast<int64_t>(Read<int32_t>(source))), true};
    }
}

// Stores the low bytes of bits into an integer target.
void StoreIntegerBits(void* target, int targetType, uint64_t bits)
{
    // Signed and unsigned targets of one width share a case because their bits are the same in
    // two's complement. Nothing saturates: 300 (0x12C) into an unsigned char leaves 0x2C, which is
    // 44.
    switch (targetType) {
    case eVykChar:
    case eVykUChar:
        Write(target, static_cast<uint8_t>(bits));
        break;
    case eVykShort:
    case eVykUShort:
        Write(target, static_cast<uint16_t>(bits));
        break;
    case eVykLongLong:
    case eVykULongLong:
        Write(target, bits);
        break;
    default: // uint, int, enums
        Write(target, static_cast<uint32_t>(bits));
        break;
    }
}

// The integer targets a source type accepts: narrower targets only from the
// 8-bit sources and from int/enum.
bool AcceptsIntegerTarget(int sourceType, int targetType)
{
    // This decides by type alone and never looks at the value, so a short holding 5 is still
    // refused for a char target, while an int holding 300 is accepted and cut.
    switch (targetType) {
    case eVykChar:
    case eVykUChar:
        return sourceType == eVykChar || sourceType == eVykUChar || sourceType == eVykBool ||
               sourceType == eVykInt || sourceType == eVykEnum || sourceType == eVykEnumM;
    case eVykShort:
        // An unsigned short is refused here, but the opposite direction passes below, where a
        // short of -1 becomes 65535.
        return sourceType != eVykUShort && sourceType != eVykUInt && sourceType != eVykLongLong &&
               sourceType != eVykULongLong;
    case eVykUShort:
        return sourceType != eVykUInt && sourceType != eVykLongLong && sourceType != eVykULongLong;
    default:
        // Targets of 32 and 64 bits take every integer source. A long long of 2^32 + 5 stored into
        // an int keeps its low 32 bits and becomes 5.
        return IsIntegerType(targetType);
    }
}

// The targets every numeric source shares: half, bool, float, double, double2, double3.
bool StoreReal(void* target, int targetType, double value, float valueAsFloat)
{
    // The caller passes the value in both precisions, so each target uses the form that suits it.
    // A false result leaves the target untouched and is how the numeric converters report an
    // unsupported target.
    switch (targetType) {
    case eVykHalfFloat:
        Write(target, VykHalfFloat(valueAsFloat));
        return true;
    case eVykBool:
        // Tested on the double, because a tiny value such as 1e-60 would turn into 0 as a float
        // and read as false.
        Write(target, static_cast<uint8_t>(value != 0.0 ? 1 : 0)); // NaN counts as not 0
        return true;
    case eVykFloat:
        Write(target, valueAsFloat);
        return true;
    case eVykDouble:
        Write(target, value);
        return true;
    case eVykDouble2:
        // A single number is repeated in each component, so 2.5 becomes (2.5, 2.5).
        Write(target, VykDouble2(value, value));
        return true;
    case eVykDouble3:
        Write(target, VykDouble3(value, value, value));
        return true;
    default:
        return false;
    }
}

// Assigns to an existing string, so raw memory must not be passed as the target.
void StoreText(void* target, const VykString& text)
{
    *static_cast<VykString*>(target) = text;
}

// The blob is built from the source's bytes as they lie in memory, with no conversion, so its
// content follows the byte order of the machine. The length comes from the source type.
void StoreRawBlob(void* target, const void* source, int sourceType)
{
    *static_cast<VykBlob*>(target) = VykBlob(source, static_cast<int>(VykGetValueSize(sourceType)));
}

// The decimal text of an integer with its full value and sign.
VykString IntegerText(const IntegerValue& value)
{
    // The longest 64-bit texts, such as -9223372036854775808, have 20 characters, so to_chars
    // cannot run out of room. It writes no terminator, which is why the length is passed on
    // explicitly.
    char text[24];
    const std::to_chars_result result = value.isSigned
        ? std::to_chars(text, text + sizeof(text), static_cast<int64_t>(value.bits))
        : std::to_chars(text, text + sizeof(text), value.bits);
    return VykString(text, static_cast<size_t>(result.ptr - text));
}

// Joins the numbers with commas and no spaces; a count of 0 gives an empty string.
VykString RealListText(const double* values, int count)
{
    VykString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ",";
        text += values[i];
    }
    return text;
}

bool ConvertInteger(void* target, int targetType, const void* source, int sourceType)
{
    const IntegerValue value = ReadInteger(source, sourceType);
    // Integer targets are settled completely in this block. A refused pair returns false here and
    // does not go on to the real-number targets.
    if (IsIntegerType(targetType)) {
        if (!AcceptsIntegerTarget(sourceType, targetType))
            return false;
        StoreIntegerBits(target, targetType, value.bits);
        return true;
    }
    switch (targetType) {
    case eVykString:
        if (sourceType == eVykBool)
            StoreText(target, value.bits ? "true" : "false");
        else
            StoreText(target, IntegerText(value));
        return true;
    case eVykBlob:
        // Uses the original source and not the widened 64-bit value, so the blob has the size of
        // the source type.
        StoreRawBlob(target, source, sourceType);
        return true;
    case eVykFloat:
        // The 64-bit integers have no float form.
        if (sourceType == eVykLongLong || sourceType == eVykULongLong)
            return false;
        return StoreReal(target, targetType, value.AsDouble(), value.AsFloat());
    default:
        // Half, bool and double targets still take the 64-bit integers. A double holds integers
        // exactly up to 2^53; beyond that the nearest one is stored.
        return StoreReal(target, targetType, value.AsDouble(), value.AsFloat());
    }
}

// Truncation toward zero; NaN gives 0 and values beyond the range saturate.
int32_t TruncateToInt32(double value)
{
    // The three checks come before the cast because casting NaN or an out-of-range double to an
    // integer is undefined in C++.
    if (std::isnan(value))
        return 0;
    if (value >= kTwoPow31)
        return INT32_MAX;
    // The limit lies one below INT32_MIN because truncation brings the values in between back into
    // range: -2147483648.9 becomes -2147483648, while -2147483649.0 saturates.
    if (value <= -kTwoPow31 - 1.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int64_t TruncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kTwoPow63)
        return INT64_MAX;
    // Needs no extra 1 as in the 32-bit version: the next double below -2^63 is 2048 away, and
    // -2^63 itself casts exactly.
    if (value < -kTwoPow63)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Values from 2^63 up keep their full magnitude; negative values wrap as
// two's complement.
uint64_t TruncateToUInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kTwoPow64)
        return UINT64_MAX;
    // Values from 2^63 up do not fit the signed cast, so 2^63 is taken off first and put back as
    // the top bit. For 2^63 + 2048 the cast yields 2048 and the OR restores the rest.
    if (value >= kTwoPow63)
        return static_cast<uint64_t>(static_cast<int64_t>(value - kTwoPow63)) | (uint64_t{1} << 63);
    // -1.0 becomes 18446744073709551615. Anything below -2^63 has already been held at INT64_MIN
    // and so gives 2^63.
    return static_cast<uint64_t>(TruncateToInt64(value));
}

// Serves float and double sources alike. The original source and its type are passed along for the
// blob bytes and for choosing the precision of the text.
bool ConvertReal(void* target, int targetType, double value, float valueAsFloat, const void* source,
                 int sourceType)
{
    switch (targetType) {
    case eVykChar:
    case eVykUChar:
    case eVykShort:
    case eVykUShort:
    case eVykInt:
    case eVykEnum:
    case eVykEnumM:
        // Saturation happens at 32 bits, after which only the low bytes are kept. For a short,
        // 70000.7 gives 70000 - 65536 = 4464, and 1e10 is first held at INT32_MAX, whose low 16
        // bits read as -1.
        StoreIntegerBits(target, targetType, static_cast<uint32_t>(TruncateToInt32(value)));
        return true;
    case eVykUInt:
    case eVykLongLong:
        // An unsigned int goes through 64 bits so that values from 2^31 to 2^32 - 1 survive. -1.0
        // gives 4294967295, and 5000000000.0 wraps to 705032704.
        StoreIntegerBits(target, targetType, static_cast<uint64_t>(TruncateToInt64(value)));
        return true;
    case eVykULongLong:
        Write(target, TruncateToUInt64(value));
        return true;
    case eVykString:
        StoreText(target, sourceType == eVykDouble ? VykString(value) : VykString(valueAsFloat));
        return true;
    case eVykBlob:
        StoreRawBlob(target, source, sourceType);
        return true;
    default:
        return StoreReal(target, targetType, value, valueAsFloat);
    }
}

// Takes fewer targets than the other real sources: integers and bool are refused.
bool ConvertHalf(void* target, int targetType, const void* source)
{
    const float value = Read<VykHalfFloat>(source).ToFloat();
    switch (targetType) {
    case eVykHalfFloat:
        // Copies the stored half itself, so no round trip through float can alter its bits.
        Write(target, Read<VykHalfFloat>(source));
        return true;
    case eVykFloat:
    case eVykDouble:
    case eVykDouble2:
    case eVykDouble3:
        return StoreReal(target, targetType, value, value);
    case eVykString:
        StoreText(target, VykString(value));
        return true;
    case eVykBlob:
        StoreRawBlob(target, source, eVykHalfFloat);
        return true;
    default:
        return false;
    }
}

// double2, double3, double4 and double4x4 (its elements row after row).
bool ConvertVector(void* target, int targetType, const void* source, int sourceType)
{
    const int count = VykGetValueComponentCount(sourceType);
    // Sized for the largest source, the 16 elements of a double4x4. A larger vector type added to
    // the dispatch would overrun it.
    double values[16];
    std::memcpy(values, source, VykGetValueSize(sourceType));
    // Only the first component survives; for a matrix that is the first element of its first row.
    if (targetType == eVykDouble) {
        Write(target, values[0]);
        return true;
    }
    if (targetType == sourceType) {
        std::memcpy(target, values, VykGetValueSize(sourceType));
        return true;
    }
    if (targetType == eVykString) {
        // A matrix writes its first row.
        StoreText(target, RealListText(values, count < 4 ? count : 4));
        return true;
    }
    if (targetType == eVykBlob) {
        StoreRawBlob(target, source, sourceType);
        return true;
    }
    // double3 into double4 keeps the target's fourth component; double4 gives its first three to double3.
    if ((sourceType == eVykDouble3 && targetType == eVykDouble4) ||
        (sourceType == eVykDouble4 && targetType == eVykDouble3)) {
        std::memcpy(target, values, 3 * sizeof(double));
        return true;
    }
    // Other size changes, such as double2 to double3 or double4x4 to double4, are refused and
    // leave the target as it was.
    return false;
}

bool ConvertTime(void* target, int targetType, const void* source)
{
    const VykTime time = Read<VykTime>(source);
    switch (targetType) {
    case eVykDouble:
        // The result is in seconds. Both operands are cast first, as an integer division would
        // drop the fraction.
        Write(target, static_cast<double>(time.Get()) / static_cast<double>(VykTime::kTicksPerSecond));
        return true;
    case eVykString: {
        char text[128];
        time.FormatText(text, sizeof(text), 5, VykTimeMode::Default, VykTimeProtocol::DefaultProtocol);
        StoreText(target, text);
        return true;
    }
    case eVykTime:
        Write(target, time);
        return true;
    case eVykBlob:
        StoreRawBlob(target, source, eVykTime);
        return true;
    default:
        return false;
    }
}

bool ConvertDistance(void* target, int targetType, const void* source)
{
    const VykDistance& distance = *static_cast<const VykDistance*>(source);
    // Inches, computed in float as stored files expect.
    const float inches = distance.GetValue() * static_cast<float>(distance.GetUnit().GetScaleFactor()) / 2.54f;
    // A value of 1 in a unit with scale factor 100 arrives here as 100 / 2.54, about 39.37. The
    // double target receives this float widened, so it carries float precision only.
    switch (targetType) {
    case eVykHalfFloat:
    case eVykFloat:
    case eVykDouble:
        return StoreReal(target, targetType, inches, inches);
    case eVykString:
        // The text keeps the distance's own number and unit name and does not use the inches
        // computed above.
        StoreText(target, VykString(distance.GetValue()) + " " + distance.GetUnitName());
        return true;
    case eVykDistance:
        *static_cast<VykDistance*>(target) = distance;
        return true;
    default:
        return false;
    }
}

bool ConvertDateTime(void* target, int targetType, const void* source)
{
    const VykDateTime& dateTime = *static_cast<const VykDateTime*>(source);
    switch (targetType) {
    case eVykString: {
        // The fields as they are, also for a value that is not valid.
        char text[40];
        // Day comes before month. Ordinary fields need 23 characters; the widths are minimums, so
        // extreme fields can be longer, and snprintf then cuts the text to fit the buffer and
        // still terminates it.
        std::snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d.%03d", dateTime.GetDay(),
                      dateTime.GetMonth(), dateTime.GetYear(), dateTime.GetHour(), dateTime.GetMinute(),
                      dateTime.GetSecond(), dateTime.GetMillisecond());
        StoreText(target, text);
        return true;
    }
    case eVykDateTime:
        *static_cast<VykDateTime*>(target) = dateTime;
        return true;
    default:
        return false;
    }
}

// The results of the number readers are not checked, so a numeric target reports success whatever
// the text says. Date-time is the one target that can fail because of the content.
bool ConvertText(void* target, int targetType, const VykString& text)
{
    switch (targetType) {
    case eVykChar:
    case eVykUChar:
    case eVykShort:
    case eVykUShort:
    case eVykInt:
    case eVykEnum:
    case eVykEnumM: {
        int32_t value = 0;
        VykTextToInt(text, value);
        // The text is read as a 32-bit integer and then cut to the target's width, so "300" into
        // an unsigned char gives 44.
        StoreIntegerBits(target, targetType, static_cast<uint32_t>(value));
        return true;
    }
    case eVykUInt: {
        uint32_t value = 0;
        VykTextToUInt(text, value);
        Write(target, value);
        return true;
    }
    case eVykLongLong: {
        int64_t value = 0;
        VykTextToInt64(text, value);
        Write(target, value);
        return true;
    }
    case eVykULongLong: {
        uint64_t value = 0;
        VykTextToUInt64(text, value);
        Write(target, value);
        return true;
    }
    case eVykBool:
        // Only the exact lower-case word counts: "TRUE" and "1" both give false.
        Write(target, static_cast<uint8_t>(std::strcmp(text, "true") == 0 ? 1 : 0));
        return true;
    case eVykDouble: {
        double value = 0.0;
        VykTextToDouble(text, value);
        Write(target, value);
        return true;
    }
    case eVykString:
        StoreText(target, text);
        return true;
    case eVykBlob:
        *static_cast<VykBlob*>(target) = VykBlob(text.Buffer(), static_cast<int>(text.GetLen()));
        return true;
    case eVykDateTime: {
        // Parsed into a local first, so a text that cannot be read leaves the target unchanged.
        VykDateTime value;
        if (!value.FromString(text))
            return false;
        *static_cast<VykDateTime*>(target) = value;
        return true;
    }
    // Float and half targets end up here too; text converts to double but not to the smaller real
    // types.
    default:
        return false;
    }
}

// The decimal digits at text as a magnitude; overflow is set when it exceeds 64 bits.
uint64_t ReadMagnitude(const char* text, bool& overflow)
{
    overflow = false;
    uint64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        // Checked before multiplying, since the product could wrap unnoticed. With
        // 1844674407370955161 read so far, a next digit of 5 gives exactly UINT64_MAX and passes,
        // while 6 sets overflow.
        if (magnitude > (UINT64_MAX - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    // After an overflow this number is meaningless, so the caller has to look at the flag first.
    // Text without a leading digit gives 0.
    return magnitude;
}

// strtoul/strtoull reading in base 10: beyond max gives max, a '-' negates
// modulo max + 1.
uint64_t ReadUnsigned(const char* text, uint64_t max)
{
    // The text must not be null and must be zero-terminated; both callers test for null
    // beforehand.
    while (VykIsCSpace(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    bool overflow = false;
    const uint64_t magnitude = ReadMagnitude(text, overflow);
    // The range check precedes the sign, so a negative number whose magnitude is too large also
    // gives max and is not wrapped.
    if (overflow || magnitude > max)
        return max;
    // The mask works only when max is a power of two minus 1. With UINT32_MAX, "-5" becomes
    // 4294967291.
    return negative ? (0 - magnitude) & max : magnitude;
}

} // namespace vyk_convert_value_detail

// Returns true once the target has been written. The types are trusted as given, so each pointer
// must really refer to a value of its type code.
bool VykConvertValue(void* target, int targetType, const void* source, int sourceType)
{
    namespace detail = vyk_convert_value_detail;
    if (!target || !source)
        return false;
    // Pairs handled by this copy never reach the helpers, so a change to a helper has no effect on
    // them.
    if (VykCopyWholeValue(target, targetType, source, sourceType))
        return true;
    if (!VykTypeHasValue(targetType))
        return false;
    switch (sourceType) {
    case eVykChar:
    case eVykUChar:
    case eVykBool:
    case eVykShort:
    case eVykUShort:
    case eVykUInt:
    case eVykLongLong:
    case eVykULongLong:
    case eVykInt:
    case eVykEnum:
    case eVykEnumM:
        return detail::ConvertInteger(target, targetType, source, sourceType);
    case eVykHalfFloat:
        return detail::ConvertHalf(target, targetType, source);
    case eVykFloat: {
        const float value = detail::Read<float>(source);
        if (targetType == eVykDouble4 || targetType == eVykDouble4x4)
            return false;
        return detail::ConvertReal(target, targetType, value, value, source, sourceType);
    }
    case eVykDouble: {
        const double value = detail::Read<double>(source);
        if (targetType == eVykDouble4 || targetType == eVykDouble4x4)
            return false;
        return detail::ConvertReal(target, targetType, value, static_cast<float>(value), source, sourceType);
    }
    case eVykDouble2:
    case eVykDouble3:
    case eVykDouble4:
    case eVykDouble4x4:
        return detail::ConvertVector(target, targetType, source, sourceType);
    case eVykString:
        return detail::ConvertText(target, targetType, *static_cast<const VykString*>(source));
    case eVykTime:
        return detail::ConvertTime(target, targetType, source);
    case eVykBlob:
        if (targetType == eVykString) {
            // A blob's content is not turned into text; the string receives this fixed marker.
            detail::StoreText(target, "<blob>");
            return true;
        }
        if (targetType == eVykBlob) {
            *static_cast<VykBlob*>(target) = *static_cast<const VykBlob*>(source);
            return true;
        }
        return false;
    case eVykDistance:
        return detail::ConvertDistance(target, targetType, source);
    case eVykDateTime:
        return detail::ConvertDateTime(target, targetType, source);
    default:
        return false;
    }
}

namespace vyk_convert_value_detail {

// The components of two values of count doubles compared as numbers (0
// equals -0, NaN equals nothing).
inline bool DoublesEqual(const void* a, const void* b, int count)
{
    // Loaded through memcpy: a caller's value need not be aligned.
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (int i = 0; i < count; ++i) {
        double u, v;
        std::memcpy(&u, x + i * sizeof(double), sizeof u);
        std::memcpy(&v, y + i * sizeof(double), sizeof v);
        // Because of NaN, a value can be unequal to itself: a matrix with one NaN element compares
        // false even when a and b are the same pointer.
        if (!(u == v))
            return false;
    }
    return true;
}

} // namespace vyk_convert_value_detail

// Both pointers must refer to values of the same type, as nothing is converted before comparing.
// Null on either side gives false, even when both are null.
bool VykValuesEqual(const void* a, const void* b, int type)
{
    namespace detail = vyk_convert_value_detail;
    if (!a || !b)
        return false;
    switch (type) {
    case eVykInt:
    case eVykEnum:
    case eVykEnumM:
    case eVykDouble:
    case eVykDouble3:
        return VykValuesEqualInline(a, b, type);
    case eVykChar:
    case eVykUChar:
    case eVykBool:
        // Equality needs no signedness, so these types share a byte comparison. Bools are compared
        // as stored: 1 and 2 differ here although both convert as true.
        return detail::Read<uint8_t>(a) == detail::Read<uint8_t>(b);
    case eVykShort:
    case eVykUShort:
    case eVykHalfFloat:
        // Half floats are compared by their 16 bits and not as numbers, unlike float below, so two
        // different encodings of the same number are unequal.
        return detail::Read<uint16_t>(a) == detail::Read<uint16_t>(b);
    case eVykUInt:
        return detail::Read<uint32_t>(a) == detail::Read<uint32_t>(b);
    case eVykLongLong:
    case eVykULongLong:
    case eVykTime:
        return detail::Read<uint64_t>(a) == detail::Read<uint64_t>(b);
    case eVykFloat:
        return detail::Read<float>(a) == detail::Read<float>(b);
    case eVykDouble2:
        return detail::DoublesEqual(a, b, 2);
    case eVykDouble4:
        return detail::DoublesEqual(a, b, 4);
    case eVykDouble4x4:
        return detail::DoublesEqual(a, b, 16);
    case eVykString:
        // strcmp stops at the first zero byte, so anything behind an embedded zero does not take
        // part.
        return std::strcmp(*static_cast<const VykString*>(a), *static_cast<const VykString*>(b)) == 0;
    case eVykBlob:
        return *static_cast<const VykBlob*>(a) == *static_cast<const VykBlob*>(b);
    case eVykDistance:
        return *static_cast<const VykDistance*>(a) == *static_cast<const VykDistance*>(b);
    case eVykDateTime:
        return *static_cast<const VykDateTime*>(a) == *static_cast<const VykDateTime*>(b);
    default:
        return false;
    }
}

// The return value is true for any text and says nothing about whether a number was found. The
// same holds for the other readers below.
bool VykTextToDouble(const char* text, double& out)
{
    out = VykTextToDoubleC(text);
    return true;
}

bool VykTextToBool(const char* text, bool& out)
{
    // Null text gives false, and the match is exact, as in the string conversion above.
    out = text && std::strcmp(text, "true") == 0;
    return true;
}

bool VykTextToInt(const char* text, int32_t& out)
{
    out = VykTextToIntC(text);
    return true;
}

bool VykTextToChar(const char* text, int8_t& out)
{
    int32_t value = 0;
    VykTextToInt(text, value);
    // Keeps the low 8 bits without a range check, so "200" becomes -56. The other 8-bit and 16-bit
    // readers narrow in the same way.
    out = static_cast<int8_t>(value);
    return true;
}

bool VykTextToUChar(const char* text, uint8_t& out)
{
    int32_t value = 0;
    VykTextToInt(text, value);
    out = static_cast<uint8_t>(value);
    return true;
}

bool VykTextToShort(const char* text, int16_t& out)
{
    int32_t value = 0;
    VykTextToInt(text, value);
    out = static_cast<int16_t>(value);
    return true;
}

bool VykTextToUShort(const char* text, uint16_t& out)
{
    int32_t value = 0;
    VykTextToInt(text, value);
    out = static_cast<uint16_t>(value);
    return true;
}

bool VykTextToUInt(const char* text, uint32_t& out)
{
    // Unlike the narrower readers, this one saturates: "4294967296" gives 4294967295. Null text
    // gives 0.
    out = text ? static_cast<uint32_t>(vyk_convert_value_detail::ReadUnsigned(text, UINT32_MAX)) : 0;
    return true;
}

bool VykTextToInt64(const char* text, int64_t& out)
{
    int64_t value = 0;
    // Null is tested before scanning, and a failed scan gives 0, so the caller cannot tell bad
    // text from a real "0".
    out = text && VykScanInt64(text, value) ? value : 0;
    return true;
}

bool VykTextToUInt64(const char* text, uint64_t& out)
{
    out = text ? vyk_convert_value_detail::ReadUnsigned(text, UINT64_MAX) : 0;
    return true;
}

bool VykTextToHalf(const char* text, VykHalfFloat& out)
{
    double value = 0.0;
    VykTextToDouble(text, value);
    // The number is narrowed in two steps, from double to float and then to half, so it may be
    // rounded twice.
    out = VykHalfFloat(static_cast<float>(value));
    return true;
}
