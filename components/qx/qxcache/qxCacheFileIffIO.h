// Channel data files on IFF chunk files: a "CACH" header group (version,
// start and end time) followed by "MYCH" frame groups holding, per channel,
// its name, element count and big-endian data. "mcc" caches use 32-bit chunk
// files, "mcx" caches 64-bit ones; a reader made for another format probes
// each file it opens.
#pragma once

#include "components/iff/qxIffFile.h"
#include "components/iff/qxIffTag.h"
#include "components/qx/qxcache/qxCacheFileIO.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCacheFileIffIO : public qxCacheFileIO
{
public:
    qxCacheFileIffIO(int32_t mode, const qxString& format);
    ~qxCacheFileIffIO() override;
    qxCacheFileIffIO(const qxCacheFileIffIO&) = delete;
    qxCacheFileIffIO& operator=(const qxCacheFileIffIO&) = delete;

    // An empty name fails. Read mode also reads the header.
    bool Open(const qxString& fileName) override;
    void Close() override;
    bool IsOpen() override;
    bool ReadHeader() override;
    bool WriteHeader(const qxString& version, int32_t start, int32_t end) override;
    void BeginChannels() override;
    void EndChannels() override;
    bool FindChannels() override;
    void EndReadChannels() override;
    void WriteTime(int32_t time) override;
    bool ReadTime(int32_t& time) override;
    // Enters the frame group of time t, scanning forward and rewinding at
    // most once; frames read in increasing order need no rewind.
    bool FindTime(int32_t time, int32_t& found) override;
    bool ReadFrameTime(int32_t& time) override;
    int32_t ReadSize() override;
    bool WriteDoubleArray(const double* values, int32_t count) override;
    bool ReadDoubleArray(double* values, int32_t count) override;
    bool WriteFloatArray(const float* values, int32_t count) override;
    bool ReadInt32Array(int32_t* values, int32_t count) override;
    bool WriteInt32Array(const int32_t* values, int32_t count) override;
    bool ReadFloatArray(float* values, int32_t count) override;
    bool WriteDoubleVectorArray(const double* values, int32_t count) override;
    bool ReadDoubleVectorArray(double* values, int32_t count) override;
    bool WriteFloatVectorArray(const float* values, int32_t count) override;
    bool ReadFloatVectorArray(float* values, int32_t count) override;
    bool WriteChannelName(const qxString& name) override;
    bool FindChannelName(const qxString& name) override;
    bool ReadChannelName(qxString& name) override;
    bool Reopen() override;
    qxString GetExtension() override;
    int64_t GetDataLimit() override;

    // Chunk helpers on the same conventions.
    bool ReadStringChunk(qxIffTag tag, qxString& text);
    bool WriteStringChunk(qxIffTag tag, const qxString& text);
    bool WriteIntChunk(qxIffTag tag, int32_t value);
    bool ReadIntChunk(qxIffTag tag, int32_t& value);
    bool WriteBoolChunk(bool value);
    bool ReadBoolChunk(bool& value);
    bool WriteInt3Chunk(int32_t value);
    int32_t ReadInt3Chunk();
    bool BeginGroupOfType(qxIffTag type);
    bool FindGroupOfType(qxIffTag type);
    bool EnterNextGroup();

    // The chunk file, null until the kind is known.
    qxIffFile* chunkFile() const { return mFile.get(); }

private:
    // Writes "SIZE" and the data chunk of count elements of width bytes each
    // made of components values of valueBytes bytes.
    bool WriteArray(qxIffTag tag, const void* values, int32_t count, int32_t elementBytes, int32_t valueBytes);
    // Reads the next chunk into values when its tag and size match count
    // elements; the chunk is consumed either way.
    bool ReadArray(qxIffTag tag, void* values, int32_t count, int32_t elementBytes, int32_t valueBytes);
    // The frame-group offsets passed so far, for FindTime.
    struct FrameMark {
        int32_t time;
        int64_t offset;
    };
    void NoteFrame(int32_t time, int64_t offset);
    // True when the chunk file is the 32-bit one.
    bool IsNarrow() const;
    // Makes the chunk file the 32-bit (narrow) or the 64-bit one, unless it is.
    void UseKind(bool narrow);
    // Leaves any frame group and moves to a top-level offset.
    bool SeekToFrame(int64_t offset);

    std::unique_ptr<qxIffFile> mFile;
    qxString mFileName;
    qxString mFormat;
    std::vector<FrameMark> mFrames;
    // Made for "mcc" or "mcx": the width never changes.
    bool mFixedKind = false;
    // Inside a group entered by FindChannels or FindGroupOfType.
    bool mInFrame = false;
    // Offset of the frame group just entered or begun, until its time is known.
    int64_t mPendingOffset = -1;
};
