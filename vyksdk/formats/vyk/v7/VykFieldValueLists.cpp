/*
 * Lets callers write and read a field's number lists without knowing which layout the file has.
 * The writers ask the field IO whether it is in version-7 mode and pass it the whole list as one
 * array, or send plain values. The readers go by the value type at the cursor instead: an array
 * comes back as the IO gives it, while plain values are gathered into a buffer first. The cursor
 * must already stand on the list inside an open field.
 */
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"

#include "vyksdk/iocore/field/VykFieldIO.h"

#include <algorithm>
#include <vector>

namespace vyk_field_value_lists_detail {

template <typename T>
const T* Element(const T* data, int32_t tuple, int32_t component, int32_t components, int32_t strideBytes)
{
    const auto* base = reinterpret_cast<const char*>(data);
    // A stride of 0 or less means packed tuples: three doubles per tuple give 24 bytes, so tuple 2
    // starts at byte 48. The 64-bit type keeps large offsets from overflowing int32.
    const int64_t stride = strideBytes > 0 ? strideBytes : static_cast<int64_t>(components) * sizeof(T);
    return reinterpret_cast<const T*>(base + tuple * stride) + component;
}

// Plain values from the cursor on, up to an array value, read in one run.
template <typename T, typename ReadRun>
const T* Gather(VykFieldIO& io, int32_t* count, char arrayCode, std::vector<T>& buffer, ReadRun readRun)
{
    const int32_t run = io.GetPlainValueRun(arrayCode);
    buffer.resize(static_cast<size_t>(run));
    if (run > 0)
        readRun(buffer.data(), run);
    *count = run;
    // An empty vector may still give a non-null data pointer, so null is returned explicitly for
    // an empty run.
    return buffer.empty() ? nullptr : buffer.data();
}

} // namespace vyk_field_value_lists_detail

int32_t VykWriteIntList(VykFieldIO& io, int32_t tuples, const int32_t* data, int32_t components, int32_t strideBytes)
{
    if (io.IsVersion7Mode())
        return io.WriteIntArray(tuples, data, components, strideBytes);
    // Packed tuples go out in one call: with three components, a stride of 0 or 12 bytes sends two
    // tuples as a run of 6 values. A stride of 16 takes the loop below, which steps over the 4
    // bytes between tuples.
    if (strideBytes == 0 || strideBytes == static_cast<int32_t>(components * sizeof(int32_t))) {
        if (data && tuples > 0)
            io.WriteInts(data, tuples * components);
        return tuples * components;
    }
    for (int32_t t = 0; t < tuples && data; ++t)
        io.WriteInts(vyk_field_value_lists_detail::Element(data, t, 0, components, strideBytes), components);
    return tuples * components;
}

int32_t VykWriteDoubleList(VykFieldIO& io, int32_t tuples, const double* data, int32_t components,
                           int32_t strideBytes)
{
    if (io.IsVersion7Mode())
        return io.WriteDoubleArray(tuples, data, components, strideBytes);
    if (strideBytes == 0 || strideBytes == static_cast<int32_t>(components * sizeof(double))) {
        if (data && tuples > 0)
            io.WriteDoubles(data, tuples * components);
        return tuples * components;
    }
    for (int32_t t = 0; t < tuples && data; ++t)
        io.WriteDoubles(vyk_field_value_lists_detail::Element(data, t, 0, components, strideBytes), components);
    return tuples * components;
}

int32_t VykWriteBoolList(VykFieldIO& io, int32_t tuples, const bool* data)
{
    if (io.IsVersion7Mode())
        return io.WriteBoolArray(tuples, data);
    // Plain bools are stored as the integers 1 and 0, which VykReadBoolList turns back by testing
    // against zero.
    for (int32_t t = 0; t < tuples && data; ++t)
        io.WriteInt(data[t] ? 1 : 0);
    return tuples;
}

int32_t VykWriteFloatList(VykFieldIO& io, int32_t tuples, const float* data)
{
    if (io.IsVersion7Mode())
        return io.WriteFloatArray(tuples, data);
    for (int32_t t = 0; t < tuples && data; ++t)
        io.WriteFloat(data[t]);
    return tuples;
}

const int32_t* VykReadIntList(VykFieldIO& io, int32_t* count)
{
    const char type = io.GetNextValueType();
    if (type == 'i' || type == 'a')
        return io.ReadIntArray(count);
    // Static storage keeps the returned pointer usable after the call. Each reader has its own
    // buffer, so gathering doubles does not disturb integers gathered before.
    thread_local std::vector<int32_t> buffer;
    return vyk_field_value_lists_detail::Gather(io, count, 'i', buffer,
                                               [&io](int32_t* values, int32_t n) { io.ReadInts(values, n); });
}

const double* VykReadDoubleList(VykFieldIO& io, int32_t* count)
{
    const char type = io.GetNextValueType();
    if (type == 'd' || type == 'a')
        return io.ReadDoubleArray(count);
    thread_local std::vector<double> buffer;
    return vyk_field_value_lists_detail::Gather(io, count, 'd', buffer,
                                               [&io](double* values, int32_t n) { io.ReadDoubles(values, n); });
}

const bool* VykReadBoolList(VykFieldIO& io, int32_t* count)
{
    const char type = io.GetNextValueType();
    if (type == 'b' || type == 'a')
        return io.ReadBoolArray(count);
    // Held as char because std::vector<bool> packs its values into bits and has no array of them
    // to point to.
    thread_local std::vector<char> buffer;
    const char* values = vyk_field_value_lists_detail::Gather(io, count, 'b', buffer, [&io](char* out, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = static_cast<char>(io.ReadInt() != 0);
    });
    return reinterpret_cast<const bool*>(values);
}

const float* VykReadFloatList(VykFieldIO& io, int32_t* count)
{
    const char type = io.GetNextValueType();
    if (type == 'f' || type == 'a')
        return io.ReadFloatArray(count);
    thread_local std::vector<float> buffer;
    return vyk_field_value_lists_detail::Gather(io, count, 'f', buffer,
                                               [&io](float* values, int32_t n) { io.ReadFloats(values, n); });
}

void VykReadDoubleListInto(VykFieldIO& io, int32_t count, double* buffer)
{
    // Leaves before the list is read, so the cursor does not move.
    if (count <= 0 || !buffer)
        return;
    int32_t n = 0;
    const double* values = VykReadDoubleList(io, &n);
    // With n at 0 the copy gets an empty range even for a null list, and the fill zeroes the whole
    // buffer.
    if (!values || n < 0)
        n = 0;
    // For a count of 5, a list of 3 gives three values and two zeros, and a list of 8 gives its
    // first five.
    const int32_t copied = std::min(n, count);
    std::copy(values, values + copied, buffer);
    std::fill(buffer + copied, buffer + count, 0.0);
}
