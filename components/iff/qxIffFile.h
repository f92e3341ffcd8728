// Chunk files as objects: qxIffFile is the interface the channel cache holds;
// qxIffFile4 implements it on a 32-bit stream (files beginning with "FOR4"),
// qxIffFile8 on a 64-bit stream ("FOR8"). Sizes are int32 at this interface.
// Beside the forwarding operations the classes offer a walker that reports
// every group and chunk to callbacks or a qxIffHandler, and the group
// buffering of qxIffBuffer.
#pragma once

#include "components/iff/qxIffBuffer.h"
#include "components/iff/qxIffHandler.h"
#include "components/iff/qxIffStream.h"
#include "components/iff/qxIffTag.h"

#include <cstdint>

class qxIffFile;

// Group callback (form and property groups, or collection and list groups)
// and chunk callback of the walker; a non-zero result ends the walk.
using qxIffGroupCallback = int (*)(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
using qxIffChunkCallback = int (*)(qxIffFile* file, qxIffTag* tag, int32_t size);

class qxIffFile {
public:
    virtual ~qxIffFile();
    // Opens with the stream layer's full name rules (access prefixes,
    // standard streams, search lists, pipes, drivers, filters); the two ints
    // are not used. Only for names a caller chose on purpose.
    virtual bool open(const char* name, const char* mode, int unused1 = 0, int unused2 = 0) = 0;
    virtual bool reopen(const char* name, const char* mode) = 0;
    virtual bool isOpen() = 0;
    virtual bool hasError() = 0;
    virtual int close() = 0;
    virtual int abandon() = 0;
    virtual int flush() = 0;
    virtual int seek(int32_t offset, int whence) = 0;
    virtual int64_t tell() = 0;
    virtual int dataSize() = 0;
    virtual void setDeleteOnClose(bool flag) = 0;
    virtual bool isProbeDisabled() = 0;
    virtual int read(void* buffer, int32_t count) = 0;
    virtual int readChunkData(void* buffer, int32_t count) = 0;
    virtual void* readPointer(int32_t count) = 0;
    virtual int unread(const void* data, int32_t count) = 0;
    virtual int unreadChunkData(const void* data, int32_t count) = 0;
    virtual int write(const void* data, int32_t count) = 0;
    virtual int writeChunkData(const void* data, int32_t count) = 0;
    virtual void* reserve(int32_t count) = 0;
    virtual int commit(int32_t count) = 0;
    virtual void* resize(int32_t delta) = 0;
    virtual int readChunkHeader(qxIffTag* tag, int32_t* size) = 0;
    virtual int skipChunk() = 0;
    virtual void* readChunkPointer(int32_t count) = 0;
    virtual int beginOpenChunk(qxIffTag tag) = 0;
    virtual int beginChunk(qxIffTag tag, int32_t size) = 0;
    virtual int endChunk() = 0;
    virtual void* readChunk(qxIffTag* tag, int32_t* size) = 0;
    virtual void* readChunkAlloc(qxIffTag* tag, int32_t* size) = 0;
    virtual int writeChunk(qxIffTag tag, int32_t size, const void* data) = 0;
    // The chunk's first 4 bytes are delivered as prefix (memory order); the
    // result and size are moved past them. The Alloc form's result points 4
    // bytes into a heap block: free(result - 4) releases it.
    virtual void* readTaggedChunk(qxIffTag* tag, int32_t* size, qxIffTag* prefix) = 0;
    virtual void* readTaggedChunkAlloc(qxIffTag* tag, int32_t* size, qxIffTag* prefix) = 0;
    virtual int writeTaggedChunk(qxIffTag tag, int32_t size, const void* data, qxIffTag prefix) = 0;
    virtual void* beginBufferedChunk(qxIffTag tag, int32_t size) = 0;
    virtual int endBufferedChunk(int32_t size) = 0;
    virtual int readGroupHeader(qxIffTag* tag, qxIffTag* type) = 0;
    virtual int leaveGroup() = 0;
    virtual int beginGroup(qxIffTag tag, qxIffTag type) = 0;
    virtual int endGroup() = 0;
    virtual int skipGroup() = 0;
    virtual char* readLine(char* buffer, int capacity) = 0;
    virtual int writeText(const char* text, int length) = 0;
    virtual int writeString(const char* text) = 0;
    virtual int memoryUse(int* overhead) = 0;
    // kind 1 the collection tag, 2 the list tag, anything else the form tag
    // of the class's width.
    virtual qxIffTag groupTag(int kind) = 0;
    virtual void setFlags(int flags) = 0;
    virtual int flags() = 0;
    // Reports every group and chunk; 1 when the input was read to its end.
    virtual int walk() = 0;
    virtual int bufferWrite(const void* data, int32_t count) = 0;
    virtual int bufferFlushChunk(int index, bool open) = 0;
    virtual int bufferFlushGroup(bool open) = 0;
    // Opens path as a plain file and nothing else: no access prefixes,
    // standard-stream names, search lists, driver programs or filters. Names
    // taken from files or properties go through here.
    virtual bool openPlain(const char* path, const char* mode) = 0;

    void setCallbacks(qxIffGroupCallback form, qxIffGroupCallback collection, qxIffChunkCallback chunk)
    {
        mForm = form;
        mCollection = collection;
        mChunk = chunk;
    }
    void setHandler(qxIffHandler* handler) { mHandler = handler; }
    qxIffHandler* handler() const { return mHandler; }

    // The operations under the names the channel data files use.
    bool Open(const char* name, const char* mode) { return openPlain(name, mode); }
    bool IsOpen() { return isOpen(); }
    void Close() { close(); }
    int Seek(int32_t offset, int origin) { return seek(offset, origin); }
    qxIffTag GetGroupTag(int kind) { return groupTag(kind); }
    int BeginGroup(qxIffTag group, qxIffTag type) { return beginGroup(group, type); }
    int EndGroup() { return endGroup(); }
    int BeginChunk(qxIffTag tag) { return beginOpenChunk(tag); }
    int EndChunk() { return endChunk(); }
    int WriteChunk(qxIffTag tag, int32_t size, const void* data) { return writeChunk(tag, size, data); }
    int WriteString(const char* text) { return writeString(text); }
    int ReadGroupHeader(qxIffTag* group, qxIffTag* type) { return readGroupHeader(group, type); }
    int EndReadGroup() { return leaveGroup(); }
    int GetChunkHeader(qxIffTag* tag, int32_t* size) { return readChunkHeader(tag, size); }
    int SkipChunk() { return skipChunk(); }
    void* ReadChunk(qxIffTag* tag, int32_t* size) { return readChunk(tag, size); }
    char* ReadString(char* buffer, int length) { return readLine(buffer, length); }

protected:
    qxIffGroupCallback mForm = nullptr;
    qxIffGroupCallback mCollection = nullptr;
    qxIffChunkCallback mChunk = nullptr;
    qxIffHandler* mHandler = nullptr;
    void* mReserved[3] = {};
};

// The implementation shared by both widths.
template <class S>
class qxIffFileT : public qxIffFile {
public:
    using Stream = qxIffStreamT<S>;

    qxIffFileT() = default;
    qxIffFileT(const char* name, const char* mode, int unused1, int unused2) { open(name, mode, unused1, unused2); }
    ~qxIffFileT() override;
    qxIffFileT(const qxIffFileT&) = delete;
    qxIffFileT& operator=(const qxIffFileT&) = delete;

    bool open(const char* name, const char* mode, int unused1 = 0, int unused2 = 0) override;
    bool reopen(const char* name, const char* mode) override;
    bool isOpen() override { return mStream != nullptr; }
    bool hasError() override;
    int close() override;
    int abandon() override;
    int flush() override;
    int seek(int32_t offset, int whence) override;
    int64_t tell() override;
    int dataSize() override;
    void setDeleteOnClose(bool flag) override;
    bool isProbeDisabled() override;
    int read(void* buffer, int32_t count) override;
    int readChunkData(void* buffer, int32_t count) override;
    void* readPointer(int32_t count) override;
    int unread(const void* data, int32_t count) override;
    int unreadChunkData(const void* data, int32_t count) override;
    int write(const void* data, int32_t count) override;
    int writeChunkData(const void* data, int32_t count) override;
    void* reserve(int32_t count) override;
    int commit(int32_t count) override;
    void* resize(int32_t delta) override;
    int readChunkHeader(qxIffTag* tag, int32_t* size) override;
    int skipChunk() override;
    void* readChunkPointer(int32_t count) override;
    int beginOpenChunk(qxIffTag tag) override;
    int beginChunk(qxIffTag tag, int32_t size) override;
    int endChunk() override;
    void* readChunk(qxIffTag* tag, int32_t* size) override;
    void* readChunkAlloc(qxIffTag* tag, int32_t* size) override;
    int writeChunk(qxIffTag tag, int32_t size, const void* data) override;
    void* readTaggedChunk(qxIffTag* tag, int32_t* size, qxIffTag* prefix) override;
    void* readTaggedChunkAlloc(qxIffTag* tag, int32_t* size, qxIffTag* prefix) override;
    int writeTaggedChunk(qxIffTag tag, int32_t size, const void* data, qxIffTag prefix) override;
    void* beginBufferedChunk(qxIffTag tag, int32_t size) override;
    int endBufferedChunk(int32_t size) override;
    int readGroupHeader(qxIffTag* tag, qxIffTag* type) override;
    int leaveGroup() override;
    int beginGroup(qxIffTag tag, qxIffTag type) override;
    int endGroup() override;
    int skipGroup() override;
    char* readLine(char* buffer, int capacity) override;
    int writeText(const char* text, int length) override;
    int writeString(const char* text) override;
    int memoryUse(int* overhead) override;
    qxIffTag groupTag(int kind) override;
    void setFlags(int flags) override { mFlags = flags; }
    int flags() override { return mFlags; }
    int walk() override;
    int bufferWrite(const void* data, int32_t count) override;
    int bufferFlushChunk(int index, bool open) override;
    int bufferFlushGroup(bool open) override;
    bool openPlain(const char* path, const char* mode) override;

    Stream* stream() const { return mStream; }

protected:
    // Per thread and per class: a group is being buffered, with its tag and type.
    static bool& fInGroup();
    static qxIffTag& sGroupTag();
    static qxIffTag& sFormType();

    Stream* mStream = nullptr;
    qxIffBuffer mBuffer;
    int mFlags = 0;

private:
    int callChunk(qxIffTag* tag, int32_t size);
};

class qxIffFile4 : public qxIffFileT<int32_t> {
public:
    qxIffFile4() = default;
    qxIffFile4(const char* name, const char* mode, int unused1 = 0, int unused2 = 0)
        : qxIffFileT<int32_t>(name, mode, unused1, unused2)
    {
    }
    // Replaces the stream pointer (the former stream is not closed).
    virtual void setStream(qxIffStream* stream) { mStream = stream; }
};

class qxIffFile8 : public qxIffFileT<int64_t> {
public:
    qxIffFile8() = default;
    qxIffFile8(const char* name, const char* mode, int unused1 = 0, int unused2 = 0)
        : qxIffFileT<int64_t>(name, mode, unused1, unused2)
    {
    }
};

// Plain forwarders to stream operations; the first argument is not used.
int qxIffFileBeginChunk(void*, qxIffStream* s, uint32_t tag, int32_t size);
int qxIffFileEndChunk(void*, qxIffStream* s);
int qxIffFileWriteChunk(void*, qxIffStream* s, uint32_t tag, int32_t size, const void* data);
int qxIffFileWriteTaggedChunk(void*, qxIffStream* s, uint32_t tag, int32_t size, const void* data, uint32_t prefix);
int qxIffFileBeginGroup(void*, qxIffStream* s, uint32_t tag, int32_t type);
int qxIffFileEndGroup(void*, qxIffStream* s);
int qxIffFileReadChunkHeader(void*, qxIffStream* s, uint32_t* tag, int32_t* size);
void* qxIffFileReadChunk(void*, qxIffStream* s, uint32_t* tag, int32_t* size);
int qxIffFileReadGroupHeader(void*, qxIffStream* s, uint32_t* tag, uint32_t* type);
int qxIffFileSkipGroup(void*, qxIffStream* s);
int qxIffFileBeginChunk64(void*, qxIffStream64* s, uint32_t tag, int64_t size);
int qxIffFileEndChunk64(void*, qxIffStream64* s);
int qxIffFileWriteChunk64(void*, qxIffStream64* s, uint32_t tag, int64_t size, const void* data);
int qxIffFileWriteTaggedChunk64(void*, qxIffStream64* s, uint32_t tag, int64_t size, const void* data, uint32_t prefix);
int qxIffFileBeginGroup64(void*, qxIffStream64* s, uint32_t tag, int32_t type);
int qxIffFileEndGroup64(void*, qxIffStream64* s);
int qxIffFileReadChunkHeader64(void*, qxIffStream64* s, uint32_t* tag, int64_t* size);
void* qxIffFileReadChunk64(void*, qxIffStream64* s, uint32_t* tag, int64_t* size);
int qxIffFileReadGroupHeader64(void*, qxIffStream64* s, uint32_t* tag, uint32_t* type);
int qxIffFileSkipGroup64(void*, qxIffStream64* s);

// Payload cursors: each stores one value (a byte as a boolean, true when it is
// 1; a big-endian int32; a byte), lowers remaining by its width and returns
// the cursor past it; null (nothing stored) when fewer bytes remain.
const uint8_t* qxIffPayloadBool(const uint8_t* cursor, bool& value, int& remaining);
const uint8_t* qxIffPayloadInt32(const uint8_t* cursor, int32_t& value, int& remaining);
const uint8_t* qxIffPayloadByte(const uint8_t* cursor, uint8_t& value, int& remaining);
