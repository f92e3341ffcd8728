// Chunked byte sources for "BinaryData" fields: the bytes of a blob or of an
// open file, handed out in chunks of at most a given length.
#pragma once
#include "vyksdk/kernel/VykBlob.h"

#include <cstdint>
#include <vector>

class VykFile;
class VykStatus;

class VykChunkSource
{
public:
    virtual ~VykChunkSource() = default;
    virtual int32_t GetSize() = 0;
    // data null rewinds first. False once every byte was handed out;
    // otherwise data and length give the next bytes (at most maxLength).
    virtual bool NextChunk(const void*& data, int32_t& length, int32_t maxLength) = 0;
};

class VykBlobChunkSource : public VykChunkSource
{
public:
    explicit VykBlobChunkSource(const VykBlob& blob) : mBlob(blob) {}
    int32_t GetSize() override { return mBlob.GetSize(); }
    bool NextChunk(const void*& data, int32_t& length, int32_t maxLength) override;

private:
    VykBlob mBlob;
    int32_t mOffset = 0;
};

class VykFileChunkSource : public VykChunkSource
{
public:
    // The file's size is taken now; a file of 2 GiB or more gives status
    // code 1 and no bytes.
    VykFileChunkSource(VykFile* file, VykStatus* status);
    int32_t GetSize() override { return mSize; }
    bool NextChunk(const void*& data, int32_t& length, int32_t maxLength) override;

    static constexpr int32_t kBufferSize = 0x80000;

private:
    std::vector<uint8_t> mBuffer;
    VykFile* mFile;
    int32_t mSize = 0;
    int32_t mOffset = 0;
    int32_t mBufferPosition = 0;
};
