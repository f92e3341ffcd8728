// A property's value as the values of one field of the VYK 5 layout, by base
// type: the form of the "Properties" block and of a user property's "Value".
#pragma once
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/kernel/VykBlob.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykDistance.h"
#include "vyksdk/kernel/VykProperty.h"

#include <algorithm>

namespace vyk_native5_property_values_detail {

// Reads up to count doubles into values, over what they hold: a short
// field leaves the rest alone.
inline void ReadOver(VykFieldIO& io, double* values, int count)
{
    const int present = std::min(count, static_cast<int>(std::max(io.GetRemainingValueCount(), 0)));
    if (present > 0)
        io.ReadDoubles(values, present);
}

} // namespace vyk_native5_property_values_detail

// The property flags a user property record keeps in its "Flags"; the
// reader adds the user-defined and from-file marks itself.
inline constexpr uint32_t kVykNative5UserPropertyFlags =
    eVykPropertyAnimatable | eVykPropertyAnimated | eVykPropertyHidden;

// Whether the property's base type has a field form.
inline bool VykHasNative5ValueForm(const VykProperty& property)
{
    switch (property.GetPropertyType()) {
    case eVykBool:
    case eVykInt:
    case eVykFloat:
    case eVykDouble:
    case eVykDouble3:
    case eVykDouble4:
    case eVykDouble4x4:
    case eVykEnum:
    case eVykString:
    case eVykTime:
    case eVykDistance: return true;
    default: return false;
    }
}

// Writes the value into the open field; a type without a field form writes
// no value.
inline void VykWriteNative5PropertyValue(VykFieldIO& io, const VykProperty& p)
{
    switch (p.GetPropertyType()) {
    case eVykBool: io.WriteBool(p.GetBool()); break;
    case eVykInt: io.WriteInt(p.GetInt()); break;
    case eVykFloat: io.WriteFloat(p.GetFloat()); break;
    case eVykDouble: io.WriteDouble(p.GetDouble()); break;
    case eVykDouble3: {
        const VykDouble3 v = p.GetDouble3();
        for (int i = 0; i < 3; ++i)
            io.WriteDouble(v[i]);
        break;
    }
    case eVykDouble4: {
        const VykDouble4 v = p.GetDouble4();
        for (int i = 0; i < 4; ++i)
            io.WriteDouble(v[i]);
        break;
    }
    case eVykDouble4x4: {
        const VykDouble4x4 m = p.GetMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                io.WriteDouble(m[r][c]);
        break;
    }
    case eVykEnum: io.WriteInt(p.GetInt()); break;
    case eVykString: io.WriteString(p.GetString().Buffer()); break;
    case eVykTime: io.WriteTime(p.GetTime()); break;
    case eVykDistance: {
        const VykDistance distance = p.GetDistance();
        io.WriteFloat(distance.GetValue());
        io.WriteString(distance.GetUnitName().Buffer());
        break;
    }
    default: break;
    }
}

// Sets the property from the values left in the open field. The components
// of a vector or matrix that the field lacks keep their current values.
inline void VykReadNative5PropertyValue(VykFieldIO& io, VykProperty& p)
{
    using vyk_native5_property_values_detail::ReadOver;
    switch (p.GetPropertyType()) {
    case eVykBool: p.Set(io.ReadBool(), false); break;
    case eVykInt:
    case eVykEnum: p.SetInt(io.ReadInt()); break;
    case eVykFloat: p.Set(io.ReadFloat(), false); break;
    case eVykDouble: p.Set(io.ReadDouble(), false); break;
    case eVykDouble3: {
        const VykDouble3 current = p.GetDouble3();
        double v[3] = {current[0], current[1], current[2]};
        ReadOver(io, v, 3);
        p.Set(VykDouble3(v[0], v[1], v[2]), false);
        break;
    }
    case eVykDouble4: {
        const VykDouble4 current = p.GetDouble4();
        double v[4] = {current[0], current[1], current[2], current[3]};
        ReadOver(io, v, 4);
        p.Set(VykDouble4(v[0], v[1], v[2], v[3]), false);
        break;
    }
    case eVykDouble4x4: {
        VykDouble4x4 matrix = p.GetMatrix();
        double v[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                v[r * 4 + c] = matrix[r][c];
        ReadOver(io, v, 16);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix[r][c] = v[r * 4 + c];
        p.Set(matrix, false);
        break;
    }
    case eVykString: {
        const char* text = io.ReadString();
        p.Set(VykString(text ? text : ""), false);
        break;
    }
    case eVykTime: p.Set(io.ReadTime(), false); break;
    case eVykDistance: {
        const float value = io.ReadFloat();
        const char* unit = io.ReadString();
        p.Set(VykDistance(value, unit ? unit : ""), false);
        break;
    }
    default: break;
    }
}

// A user property record's "Value" holds every type the property block does,
// and also those the block leaves without a value: the small and 64-bit
// integers in their own widths, a half as a float, two doubles, a date-time
// as its text and a blob as raw bytes (none past the file's raw size).
inline bool VykHasNative5UserValueForm(const VykProperty& property)
{
    switch (property.GetPropertyType()) {
    case eVykChar:
    case eVykUChar:
    case eVykShort:
    case eVykUShort:
    case eVykUInt:
    case eVykLongLong:
    case eVykULongLong:
    case eVykHalfFloat:
    case eVykDouble2:
    case eVykDateTime:
    case eVykBlob: return true;
    default: return VykHasNative5ValueForm(property);
    }
}

inline void VykWriteNative5UserValue(VykFieldIO& io, const VykProperty& p)
{
    const auto get = [&p](auto value, VykType type) {
        p.Get(&value, type);
        return value;
    };
    switch (p.GetPropertyType()) {
    case eVykChar: io.WriteInt8(get(int8_t{0}, eVykChar)); break;
    case eVykUChar: io.WriteUInt8(get(uint8_t{0}, eVykUChar)); break;
    case eVykShort: io.WriteInt16(get(int16_t{0}, eVykShort)); break;
    case eVykUShort: io.WriteUInt16(get(uint16_t{0}, eVykUShort)); break;
    case eVykUInt: io.WriteUInt32(get(uint32_t{0}, eVykUInt)); break;
    case eVykLongLong: io.WriteInt64(get(int64_t{0}, eVykLongLong)); break;
    case eVykULongLong: io.WriteUInt64(get(uint64_t{0}, eVykULongLong)); break;
    case eVykHalfFloat: io.WriteFloat(get(0.0f, eVykFloat)); break;
    case eVykDouble2: {
        const VykDouble2 v = p.GetDouble2();
        io.WriteDouble(v[0]);
        io.WriteDouble(v[1]);
        break;
    }
    case eVykDateTime: io.WriteString(p.GetDateTime().ToString().Buffer()); break;
    case eVykBlob: {
        const VykBlob blob = p.GetBlob();
        if (blob.GetSize() <= io.GetMaxRawSize())
            io.WriteRaw(blob.GetData(), blob.GetSize());
        break;
    }
    default: VykWriteNative5PropertyValue(io, p); break;
    }
}

// Sets the property from the values left in the open field; a value the
// field lacks leaves the property as it is.
inline void VykReadNative5UserValue(VykFieldIO& io, VykProperty& p)
{
    if (VykHasNative5ValueForm(p)) {
        VykReadNative5PropertyValue(io, p);
        return;
    }
    if (io.GetRemainingValueCount() <= 0)
        return;
    const auto set = [&p](auto value, VykType as) { p.Set(&value, as, false); };
    switch (p.GetPropertyType()) {
    case eVykChar: set(io.ReadInt8(), eVykChar); break;
    case eVykUChar: set(io.ReadUInt8(), eVykUChar); break;
    case eVykShort: set(io.ReadInt16(), eVykShort); break;
    case eVykUShort: set(io.ReadUInt16(), eVykUShort); break;
    case eVykUInt: set(io.ReadUInt32(), eVykUInt); break;
    case eVykLongLong: set(io.ReadInt64(), eVykLongLong); break;
    case eVykULongLong: set(io.ReadUInt64(), eVykULongLong); break;
    case eVykHalfFloat: set(io.ReadFloat(), eVykFloat); break;
    case eVykDouble2: {
        const VykDouble2 current = p.GetDouble2();
        double v[2] = {current[0], current[1]};
        vyk_native5_property_values_detail::ReadOver(io, v, 2);
        p.Set(VykDouble2(v[0], v[1]), false);
        break;
    }
    case eVykDateTime: {
        VykDateTime value;
        if (value.FromString(io.ReadString()))
            p.Set(value, false);
        break;
    }
    case eVykBlob: {
        int32_t size = 0;
        const void* data = io.ReadRaw(&size);
        if (data && size >= 0)
            p.Set(VykBlob(data, size), false);
        break;
    }
    default: break;
    }
}
