/*
 * The blob sink fills one preallocated block front to back, Begin setting its size and Write
 * refusing bytes past its end; the file sink passes its chunks on to a contained file that Begin
 * opens.
 */
#include "vyksdk/formats/vyk/v7/VykChunkSink.h"

#include <cstring>

bool VykBlobChunkSink::Begin(int32_t size)
{
    if (size < 0)
        return false;
    mBlob = VykBlob(size);
    mOffset = 0;
    return mBlob.GetSize() == size;
}

bool VykBlobChunkSink::Write(const void* data, int32_t length)
{
    // The sum is taken in 64 bits, so a large offset plus length cannot wrap past the test.
    if (length < 0 || !data || static_cast<int64_t>(mOffset) + length > mBlob.GetSize())
        return false;
    if (length > 0)
        std::memcpy(static_cast<uint8_t*>(mBlob.Modify()) + mOffset, data, static_cast<size_t>(length));
    mOffset += length;
    return true;
}

bool VykFileChunkSink::Begin(int32_t)
{
    return mFile.Open(mRoot.Buffer(), mRelative.Buffer());
}

bool VykFileChunkSink::Write(const void* data, int32_t length)
{
    if (!mFile.IsOpen() || length < 0 || (!data && length > 0))
        return false;
    return mFile.Write(data, static_cast<size_t>(length));
}
