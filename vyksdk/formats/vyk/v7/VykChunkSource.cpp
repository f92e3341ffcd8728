/*
 * Hands out the bytes of a blob or an open file chunk by chunk, with an offset that moves on by
 * the length given. The blob source points straight into its blob, while the file source points
 * into a buffer it refills, so a chunk from a file holds good only until the next call.
 */
#include "vyksdk/formats/vyk/v7/VykChunkSource.h"

#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykStatus.h"

#include <algorithm>
#include <limits>

bool VykBlobChunkSource::NextChunk(const void*& data, int32_t& length, int32_t maxLength)
{
    if (!data)
        mOffset = 0;
    const int32_t size = mBlob.GetSize();
    length = 0;
    if (mOffset >= size)
        return false;
    // A maxLength of zero or less gives length 0 and false, and the offset stays where it is.
    length = std::max<int32_t>(0, std::min(maxLength, size - mOffset));
    data = static_cast<const uint8_t*>(mBlob.GetData()) + mOffset;
    mOffset += length;
    return length > 0;
}

VykFileChunkSource::VykFileChunkSource(VykFile* file, VykStatus* status) : mFile(file)
{
    const int64_t size = file ? file->GetSize() : 0;
    if (size > std::numeric_limits<int32_t>::max()) {
        if (status)
            status->SetCodeMessage(VykStatus::UnknownError, "File too large to embed: %s",
                                   file->GetFilePathName().Buffer());
        return;
    }
    mSize = size > 0 ? static_cast<int32_t>(size) : 0;
}

bool VykFileChunkSource::NextChunk(const void*& data, int32_t& length, int32_t maxLength)
{
    if (!data) {
        mOffset = 0;
        mBufferPosition = 0;
        // Assigning and then clearing reserves the full capacity once and leaves the size 0, which
        // forces a refill below.
        mBuffer.assign(kBufferSize, 0);
        mBuffer.clear();
    }
    length = 0;
    if (mOffset >= mSize || !mFile)
        return false;
    // With maxLength 1000 the fill is 524288 - 288 = 524000 bytes, so 524 full chunks use up the
    // buffer exactly.
    if (mOffset >= mBufferPosition + static_cast<int32_t>(mBuffer.size())) {
        // Refill in a whole number of chunks, so that only the last is short.
        const int32_t fill =
            maxLength > kBufferSize || maxLength <= 0 ? kBufferSize : kBufferSize - kBufferSize % maxLength;
        mBuffer.resize(static_cast<size_t>(fill));
        const int64_t position = mFile->Tell();
        mBufferPosition = position > 0 ? static_cast<int32_t>(std::min<int64_t>(position, mSize)) : 0;
        const size_t read = mFile->Read(mBuffer.data(), mBuffer.size());
        mBuffer.resize(read);
        if (read == 0)
            return false;
    }
    const int32_t inBuffer = mOffset - mBufferPosition;
    if (inBuffer < 0 || inBuffer >= static_cast<int32_t>(mBuffer.size()))
        return false;
    length = std::max<int32_t>(0, std::min({maxLength, mSize - mOffset, static_cast<int32_t>(mBuffer.size()) - inBuffer}));
    data = mBuffer.data() + inBuffer;
    mOffset += length;
    return length > 0;
}
