// Chunked byte sinks for "BinaryData" fields: the bytes read go into a blob
// of a known size or into a file on disk.
#pragma once
#include "vyksdk/foundation/VykContainedFile.h"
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

// Writes the bytes into a file below a folder (VykContainedFile): the file
// takes its name only when finished, so bytes of a block cut short never
// replace an earlier file, and no symbolic link below the folder is followed.
class VykFileChunkSink : public VykChunkSink
{
public:
    // The file relative (which may hold sub-folders) below root.
    VykFileChunkSink(const char* root, const char* relative)
        : mRoot(root ? root : ""), mRelative(relative ? relative : "")
    {
    }
    // Starts the file afresh, making its folders.
    bool Begin(int32_t size) override;
    bool Write(const void* data, int32_t length) override;
    // Gives the file its name; false when it was not begun, a write failed or
    // it cannot take its name. A file not finished is discarded.
    bool Finish() { return mFile.Commit(); }
    // The system's error number of the first failure; 0 when none.
    int GetError() const { return mFile.GetError(); }

private:
    VykString mRoot;
    VykString mRelative;
    VykContainedFile mFile;
};
