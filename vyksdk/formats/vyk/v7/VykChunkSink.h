// Chunked byte sinks for "BinaryData" fields: the bytes read go into a blob
// of a known size or into a file on disk.
#pragma once
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykBlob.h"

#include <cstdint>

class VykChunkSink
{
public:
    virtual ~VykChunkSink() = default;
    virtual bool Begin(int32_t size) = 0;
    virtual bool Write(const void* data, int32_t length) = 0;
};

class VykBlobChunkSink : public VykChunkSink
{
public:
    // A new zero-filled blob of exactly size bytes; false for a negative size.
    bool Begin(int32_t size) override;
    // False when the bytes would pass the blob's end.
    bool Write(const void* data, int32_t length) override;
    const VykBlob& GetBlob() const { return mBlob; }

private:
    VykBlob mBlob;
    int32_t mOffset = 0;
};

// Counts the bytes offered without keeping them.
class VykCountingChunkSink : public VykChunkSink
{
public:
    bool Begin(int32_t) override
    {
        mCount = 0;
        return true;
    }
    bool Write(const void*, int32_t length) override
    {
        mCount += length > 0 ? length : 0;
        return true;
    }
    int64_t GetCount() const { return mCount; }

private:
    int64_t mCount = 0;
};

class VykFileChunkSink : public VykChunkSink
{
public:
    explicit VykFileChunkSink(const char* path) : mPath(path ? path : "") {}
    // Makes the target's folder and opens the target for writing.
    bool Begin(int32_t size) override;
    bool Write(const void* data, int32_t length) override;

private:
    VykString mPath;
    VykFile mFile;
};
