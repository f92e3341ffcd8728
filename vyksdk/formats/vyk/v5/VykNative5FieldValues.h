// Lists of the VYK 5 layout: plain values one after the other (the layout
// has no array values), read as far as the field holds them.
#pragma once
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"

#include <cstdint>
#include <type_traits>
#include <vector>

// The three doubles of the named field into out, the missing ones 0; false
// without the field.
inline bool VykReadFieldTriple(VykFieldIO& io, const char* field, double* out)
{
    if (!io.BeginReadField(field))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = io.GetRemainingValueCount() > 0 ? io.ReadDouble() : 0.0;
    io.EndReadField();
    return true;
}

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

// The int values left in the current field as the whole of array, read
// straight into it (never zeroed first); the count read.
inline int32_t VykReadIntsInto(VykFieldIO& io, VykLayerElementArrayTemplate<int>& array)
{
    const int32_t count = io.GetRemainingValueCount();
    int* out = count > 0 ? array.LockForOverwrite(count) : nullptr;
    if (!out) {
        array.Clear();
        return 0;
    }
    io.ReadInts(out, count);
    array.Release(&out);
    return count;
}

// The double values left in the current field, components to an element,
// as the whole of array (elements of plain doubles): at most limit elements
// (none when negative), read straight into it; the doubles of an element
// past its components take fill's values. The count read.
template <typename T>
int32_t VykReadDoubleTuplesInto(VykFieldIO& io, VykLayerElementArrayTemplate<T>& array, int32_t components,
                                const double* fill = nullptr, int32_t limit = INT32_MAX)
{
    static_assert(std::is_standard_layout_v<T> && sizeof(T) % sizeof(double) == 0, "an element of plain doubles");
    constexpr int32_t kWidth = static_cast<int32_t>(sizeof(T) / sizeof(double));
    int32_t count = components > 0 && components <= kWidth ? io.GetRemainingValueCount() / components : 0;
    count = count < limit ? count : limit;
    T* out = count > 0 ? array.LockForOverwrite(count) : nullptr;
    if (!out) {
        array.Clear();
        return 0;
    }
    io.ReadDoubleTuples(reinterpret_cast<double*>(out), count, components, kWidth, fill);
    array.Release(&out);
    return count;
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
