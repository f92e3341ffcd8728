// The limits of a user-defined property in a VYK 6 "Property" entry: two
// values after the entry's value, of the kind its base type gives (the
// value's own kind for integers, a 32-bit integer for a bool, a float for a
// float, doubles for the half float, double and three-double types). A limit
// that is not stored is written as the open end of its kind (the lowest or
// highest integer, minus or plus infinity) and read back as no limit, so
// that a property without limits keeps none.
#pragma once

#include "vyksdk/kernel/VykProperty.h"

#include <cmath>
#include <cstdint>
#include <limits>

class VykFieldWriteValues;

enum class VykPre7LimitKind { None, Int8, UInt8, Int16, UInt16, UInt32, Int64, UInt64, Int32, Float, Double };

// The kind of the two limit values for a base type; None for a type whose
// entries carry no limits.
VykPre7LimitKind VykPre7LimitKindOf(int type);

// Appends the property's two limits when its type carries them.
void VykAddPre7Limits(VykFieldWriteValues& values, const VykProperty& property);

// Reads the two limits of the type's kind from the entry and stores each
// that is not an open end; false (nothing read) when the type carries none.
template <typename Entry>
bool VykReadPre7Limits(Entry& entry, VykProperty& property, int type)
{
    double limits[2] = {};
    bool open[2] = {};
    const auto integer = [&](auto value, int i) {
        using T = decltype(value);
        limits[i] = static_cast<double>(value);
        open[i] = value == (i == 0 ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max());
    };
    for (int i = 0; i < 2; ++i) {
        switch (VykPre7LimitKindOf(type)) {
        case VykPre7LimitKind::None: return false;
        case VykPre7LimitKind::Int8: integer(entry.Int8(), i); break;
        case VykPre7LimitKind::UInt8: integer(entry.UInt8(), i); break;
        case VykPre7LimitKind::Int16: integer(entry.Int16(), i); break;
        case VykPre7LimitKind::UInt16: integer(entry.UInt16(), i); break;
        case VykPre7LimitKind::UInt32: integer(entry.UInt32(), i); break;
        case VykPre7LimitKind::Int64: integer(entry.Int64(), i); break;
        case VykPre7LimitKind::UInt64: integer(entry.UInt64(), i); break;
        case VykPre7LimitKind::Int32: integer(entry.Int(), i); break;
        case VykPre7LimitKind::Float: limits[i] = entry.Float(); break;
        case VykPre7LimitKind::Double: limits[i] = entry.Double(); break;
        }
        if (std::isinf(limits[i]))
            open[i] = true;
    }
    if (!open[0])
        property.SetMinLimit(limits[0]);
    if (!open[1])
        property.SetMaxLimit(limits[1]);
    return true;
}
