/*
 * Writes and reads values as bytes on a VykIOStream, with a bool result for each step. The
 * transfers pass through VykSwapWrite and VykSwapRead, which treat a short transfer as failure;
 * integers, counts, texts and arrays are built on them. Values must be read in the order they were
 * written, as the stream holds no type marks. A failed call may already have moved the stream, so
 * the caller cannot simply go on from there.
 */
#include "vyksdk/scene/geometry/VykSwapStream.h"

#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"

#include <algorithm>
#include <cstring>

namespace vyk_swap_stream_detail {

// Arrays read back grow by doubling from this many elements.
constexpr int32_t kFirstArrayStep = 65536;

} // namespace vyk_swap_stream_detail

// A size of 0 succeeds without touching the stream or the data, which lets VykSwapWriteText pass a
// null text. The INT32_MAX limit keeps the cast to int from losing bits.
bool VykSwapWrite(VykIOStream* stream, const void* data, size_t size)
{
    if (size == 0)
        return true;
    if (size > static_cast<size_t>(INT32_MAX))
        return false;
    return stream->Write(data, static_cast<int>(size)) == static_cast<int>(size);
}

bool VykSwapRead(VykIOStream* stream, void* data, size_t size)
{
    if (size == 0)
        return true;
    if (size > static_cast<size_t>(INT32_MAX))
        return false;
    return stream->Read(data, static_cast<int>(size)) == static_cast<int>(size);
}

// Shifting fixes the byte order whatever the machine's own: 258 is written as 2, 1, 0, 0.
bool VykSwapWriteInt32(VykIOStream* stream, int32_t value)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
    return VykSwapWrite(stream, bytes, 4);
}

bool VykSwapReadInt32(VykIOStream* stream, int32_t& value)
{
    unsigned char bytes[4];
    if (!VykSwapRead(stream, bytes, 4))
        return false;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    value = static_cast<int32_t>(bits);
    return true;
}

// The output is assigned only after the range check, so it keeps its old content on failure.
bool VykSwapReadCount(VykIOStream* stream, int32_t& value, int32_t limit)
{
    int32_t read = 0;
    if (!VykSwapReadInt32(stream, read) || read < 0 || read > limit)
        return false;
    value = read;
    return true;
}

bool VykSwapWriteText(VykIOStream* stream, const char* text)
{
    const size_t length = std::strlen(text ? text : "");
    if (length > static_cast<size_t>(INT32_MAX))
        return false;
    return VykSwapWriteInt32(stream, static_cast<int32_t>(length)) && VykSwapWrite(stream, text, length);
}

// The text is emptied only once the length has been accepted, then filled in pieces: 10000 bytes
// come as 4096, 4096 and 1808. A failure partway leaves the pieces read so far in the text.
bool VykSwapReadText(VykIOStream* stream, VykString& text, int32_t limit)
{
    int32_t length = 0;
    if (!VykSwapReadCount(stream, length, limit))
        return false;
    char piece[4096];
    text = "";
    while (length > 0) {
        const int32_t step = std::min(length, static_cast<int32_t>(sizeof(piece)));
        if (!VykSwapRead(stream, piece, static_cast<size_t>(step)))
            return false;
        text.Append(piece, static_cast<size_t>(step));
        length -= step;
    }
    return true;
}

bool VykSwapWriteArray(VykIOStream* stream, VykLayerElementArray& array)
{
    const int32_t count = array.GetCount();
    if (count < 0 || !VykSwapWriteInt32(stream, count))
        return false;
    if (count == 0)
        return true;
    void* values = array.GetLocked(eVykArrayAccessReadWrite, array.GetDataType());
    if (!values)
        return false;
    const bool written = VykSwapWrite(stream, values, static_cast<size_t>(count) * array.GetStride());
    array.Release(&values, array.GetDataType());
    return written;
}

bool VykSwapReadArray(VykIOStream* stream, VykLayerElementArray& array)
{
    int32_t count = 0;
    if (!VykSwapReadCount(stream, count, INT32_MAX))
        return false;
    array.Resize(0);
    if (array.GetStatus() != eVykArraySuccess)
        return false;
    const size_t stride = array.GetStride();
    if (stride == 0)
        return count == 0;
    // The array grows as values arrive, so a damaged count never reserves
    // memory the stream does not fill.
    const int32_t largestStep = static_cast<int32_t>(std::min<size_t>(INT32_MAX / stride, INT32_MAX));
    int32_t done = 0;
    while (done < count) {
        // For a count of 200000 with 4-byte elements the steps are 65536, 65536 and 68928: the
        // array at most doubles after the first step, and the last step takes only what remains.
        const int32_t step =
            std::min({count - done, std::max(vyk_swap_stream_detail::kFirstArrayStep, done), largestStep});
        array.Resize(done + step);
        if (array.GetStatus() != eVykArraySuccess)
            return false;
        // Locked anew in each round, because the resize above may move the elements.
        void* values = array.GetLocked(eVykArrayAccessReadWrite, array.GetDataType());
        if (!values)
            return false;
        const bool read = VykSwapRead(stream, static_cast<char*>(values) + static_cast<size_t>(done) * stride,
                                      static_cast<size_t>(step) * stride);
        array.Release(&values, array.GetDataType());
        if (!read)
            return false;
        done += step;
    }
    return true;
}
