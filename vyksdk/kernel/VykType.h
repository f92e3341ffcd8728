// The base type codes of property values, with the size and component count of
// each code's value. Every data type rests on one of these codes.
#pragma once

#include <cstddef>
#include <cstdint>

enum VykType : int32_t {
    eVykUndefined = 0,
    eVykChar = 1,       // int8
    eVykUChar = 2,      // uint8
    eVykShort = 3,      // int16
    eVykUShort = 4,     // uint16
    eVykUInt = 5,       // uint32
    eVykLongLong = 6,   // int64
    eVykULongLong = 7,  // uint64
    eVykHalfFloat = 8,  // VykHalfFloat
    eVykBool = 9,       // one byte, 0 or 1
    eVykInt = 10,       // int32
    eVykFloat = 11,
    eVykDouble = 12,
    eVykDouble2 = 13,   // VykDouble2
    eVykDouble3 = 14,   // VykDouble3
    eVykDouble4 = 15,   // VykDouble4
    eVykDouble4x4 = 16, // VykDouble4x4, all zeros by default
    eVykEnum = 17,      // int32 index into the property's value names
    eVykEnumM = -17,    // as eVykEnum, but the value names may repeat
    eVykString = 18,    // VykString
    eVykTime = 19,      // VykTime
    eVykReference = 20, // 8 bytes, never copied or compared
    eVykBlob = 21,      // VykBlob
    eVykDistance = 22,  // VykDistance
    eVykDateTime = 23,  // VykDateTime
};

// Number of non-negative codes (0 to 23).
inline constexpr int kVykTypeCount = 24;

namespace vyk_type_detail {
// Value bytes by code 0 to 23 (read on every property access, so inline).
inline constexpr uint8_t kValueSizes[kVykTypeCount] = {0, 1, 1, 2, 2, 4, 8, 8, 2,  1,  4,  4,
                                                       8, 16, 24, 32, 128, 4, 8, 8, 8, 24, 24, 10};
} // namespace vyk_type_detail

// Bytes one value of the code occupies; 0 for codes without a value (0, -1 to
// -16, anything outside -17 to 23).
inline size_t VykGetValueSize(int type)
{
    if (type == eVykEnumM)
        return 4;
    return static_cast<unsigned>(type) < static_cast<unsigned>(kVykTypeCount) ? vyk_type_detail::kValueSizes[type]
                                                                                : 0;
}
// Scalar components the animation and binding code see; 0 = not numeric there.
int VykGetValueComponentCount(int type);
// True for the codes whose values have a layout (1 to 23 and -17).
inline bool VykTypeHasValue(int type)
{
    return type == eVykEnumM || (type > 0 && type < kVykTypeCount);
}
// Whether a value of the type is copied into one of its type as its bytes, a
// copy that always succeeds: numbers, vectors and enums, but for bool, which
// a copy makes 0 or 1.
inline bool VykTypeCopiesAsBytes(int type)
{
    return type == eVykEnumM || (type > eVykUndefined && type <= eVykEnum && type != eVykBool);
}
// The code's display name ("double3", "string", ...); "undefined" for any code
// without a value.
const char* VykGetTypeName(int type);
