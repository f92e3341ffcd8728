// The one conversion between base types (numbers, vectors, texts, times, blobs,
// distances, date-times), the equality of two values of one type, and the
// text-to-number parsers. Texts are read and written the same whatever the
// process locale.
#pragma once

#include "vyksdk/kernel/VykType.h"

#include <cstdint>
#include <cstring>

class VykHalfFloat;

// Converts *source, of sourceType, into *target, which must hold a constructed
// value of targetType. False, with the target unchanged, when the pair of types
// is not supported or a text is not a valid date-time. Integers keep their full
// value and sign in text form.
bool VykConvertValue(void* target, int targetType, const void* source, int sourceType);

// The copy VykConvertValue makes of a value into its own type, for the plain
// types (numbers other than bool, enums, times, double vectors and
// matrices), whose bytes are the value; false, nothing done, for the others.
inline bool VykCopyPlainValue(void* target, const void* source, int type)
{
    // Doubles first: most values are.
    if (type == eVykDouble) {
        std::memcpy(target, source, sizeof(double));
        return true;
    }
    switch (type) {
    case eVykChar:
    case eVykUChar:
        std::memcpy(target, source, 1);
        return true;
    case eVykShort:
    case eVykUShort:
    case eVykHalfFloat:
        std::memcpy(target, source, 2);
        return true;
    case eVykUInt:
    case eVykInt:
    case eVykEnum:
    case eVykEnumM:
    case eVykFloat:
        std::memcpy(target, source, 4);
        return true;
    case eVykLongLong:
    case eVykULongLong:
    case eVykTime:
        std::memcpy(target, source, 8);
        return true;
    case eVykDouble2:
        std::memcpy(target, source, 2 * sizeof(double));
        return true;
    case eVykDouble3:
        std::memcpy(target, source, 3 * sizeof(double));
        return true;
    case eVykDouble4:
        std::memcpy(target, source, 4 * sizeof(double));
        return true;
    case eVykDouble4x4:
        std::memcpy(target, source, 16 * sizeof(double));
        return true;
    default:
        return false;
    }
}

// The conversion VykConvertValue makes of a source that replaces the whole
// target as its bytes: a plain value (VykCopyPlainValue) into its own type,
// an int into an enum or an enum into an int (its 4 bytes, as enums hold
// ints) and a bool into a bool (made 0 or 1). False, nothing done, for any
// other pair.
inline bool VykCopyWholeValue(void* target, int targetType, const void* source, int sourceType)
{
    if (targetType == sourceType) {
        if (sourceType != eVykBool)
            return VykCopyPlainValue(target, source, sourceType);
        unsigned char byte;
        std::memcpy(&byte, source, 1);
        byte = byte != 0 ? 1 : 0;
        std::memcpy(target, &byte, 1);
        return true;
    }
    const bool enumSource = sourceType == eVykEnum || sourceType == eVykEnumM;
    if ((sourceType == eVykInt && (targetType == eVykEnum || targetType == eVykEnumM)) ||
        (enumSource && targetType == eVykInt)) {
        std::memcpy(target, source, 4);
        return true;
    }
    return false;
}

// Equality of two values of one type: integers by their bits, floating point
// with IEEE equality (NaN is never equal), half floats by bit pattern, texts
// byte-wise, blobs by size and bytes, distances by value and unit, date-times
// field by field. References, undefined and unknown codes are never equal.
bool VykValuesEqual(const void* a, const void* b, int type);

// VykValuesEqual with the types most values have (ints, enums, doubles and
// double triples) compared inline, for the hot paths.
inline bool VykValuesEqualInline(const void* a, const void* b, int type)
{
    // Loaded through memcpy: a caller's value need not be aligned.
    if (a && b) {
        switch (type) {
        case eVykInt:
        case eVykEnum:
        case eVykEnumM: {
            int32_t x, y;
            std::memcpy(&x, a, sizeof x);
            std::memcpy(&y, b, sizeof y);
            return x == y;
        }
        case eVykDouble: {
            double x, y;
            std::memcpy(&x, a, sizeof x);
            std::memcpy(&y, b, sizeof y);
            return x == y;
        }
        case eVykDouble3: {
            double x[3], y[3];
            std::memcpy(x, a, sizeof x);
            std::memcpy(y, b, sizeof y);
            return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
        }
        default:
            break;
        }
    }
    return VykValuesEqual(a, b, type);
}

// Text parsers: leading white space, a sign and the longest number prefix, as
// the C library reads them in the C locale; text without a number gives 0.
// They always succeed. Integers beyond the target's range saturate (the 8- and
// 16-bit forms keep the low bits of the int32 reading).
bool VykTextToDouble(const char* text, double& out);
bool VykTextToBool(const char* text, bool& out); // true exactly for "true"
bool VykTextToInt(const char* text, int32_t& out);
bool VykTextToChar(const char* text, int8_t& out);
bool VykTextToUChar(const char* text, uint8_t& out);
bool VykTextToShort(const char* text, int16_t& out);
bool VykTextToUShort(const char* text, uint16_t& out);
// A leading '-' negates modulo 2^32 / 2^64, as strtoul and strtoull do.
bool VykTextToUInt(const char* text, uint32_t& out);
bool VykTextToInt64(const char* text, int64_t& out);
bool VykTextToUInt64(const char* text, uint64_t& out);
bool VykTextToHalf(const char* text, VykHalfFloat& out);
