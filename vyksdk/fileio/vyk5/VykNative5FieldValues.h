// Lists of the VYK 5 layout: plain values one after the other (the layout
// has no array values), read as far as the field holds them.
#pragma once
#include "vyksdk/fileio/vykfield/VykFieldIO.h"

#include <cstdint>
#include <vector>

// The int values left in the current field.
inline std::vector<int32_t> VykReadIntValues(VykFieldIO& io)
{
    const int32_t count = io.GetRemainingValueCount();
    std::vector<int32_t> values(static_cast<size_t>(count > 0 ? count : 0));
    io.ReadInts(values.data(), static_cast<int32_t>(values.size()));
    return values;
}

// The double values left in the current field.
inline std::vector<double> VykReadDoubleValues(VykFieldIO& io)
{
    const int32_t count = io.GetRemainingValueCount();
    std::vector<double> values(static_cast<size_t>(count > 0 ? count : 0));
    io.ReadDoubles(values.data(), static_cast<int32_t>(values.size()));
    return values;
}

// One field of the values (a field without values when empty).
inline void VykWriteIntValues(VykFieldIO& io, const char* field, const int32_t* values, size_t count)
{
    io.BeginWriteField(field);
    io.WriteInts(values, static_cast<int32_t>(count));
    io.EndWriteField();
}

inline void VykWriteDoubleValues(VykFieldIO& io, const char* field, const double* values, size_t count)
{
    io.BeginWriteField(field);
    io.WriteDoubles(values, static_cast<int32_t>(count));
    io.EndWriteField();
}
