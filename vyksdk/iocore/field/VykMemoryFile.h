// File objects over memory: a read-only view of the caller's bytes, and a
// file that grows its heap block on write.
#pragma once

#include "vyksdk/foundation/VykFile.h"

#include <cstddef>
#include <cstdint>

// Reads the caller's bytes; never writes and never frees them.
class VykMemoryFile : public VykFile
{
public:
    VykMemoryFile() = default;
    // Opens over (data, size) at once, as OpenBuffer does.
    VykMemoryFile(const void* data, uint64_t size);
    ~VykMemoryFile() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // A memory file is opened only by OpenBuffer: these report false.
    bool OpenStream(VykIOStream* stream, void* streamData) override;
    bool Open(const char* path, int mode, bool binary) override;
    // Forgets the memory; always true.
    bool Close() override;
    // Origin 0 start, 1 current, 2 end; the position is then clamped to the
    // size, so one below 0 or past the end lands at the end. False when closed.
    bool Seek(int64_t offset, int origin) override;
    // The position; 0 when closed.
    int64_t Tell() override;
    size_t Read(void* buffer, size_t size) override;
    // At most count - 1 bytes and a NUL. A line feed is copied and ends the
    // text; with word a blank ends it and stays unread. Null when closed,
    // for a count below 2, or when nothing is left.
    char* ReadString(char* buffer, size_t count, bool word) override;
    // Writes nothing: 0.
    size_t Write(const void* data, size_t size) override;
    // False: there is nothing to write to.
    bool Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool Truncate(int64_t size) override;
    bool EndOfFile() override;
    int64_t GetSize() override;

    // Opens over the caller's bytes; false for null data. An open file is
    // closed first.
    virtual bool OpenBuffer(const void* data, uint64_t size);

    // A memory file has no run-time error state.
    int GetError() const { return 0; }
    void ClearError() {}

    // The caller's bytes, for readers that take them in place; null when closed.
    const uint8_t* GetBytes() const { return mIsOpen ? mData : nullptr; }

private:
    const uint8_t* mData = nullptr;
    uint64_t mSize = 0;
    uint64_t mPosition = 0;
};

// A file in one heap block of the allocation hooks that grows on write. The
// block is never freed here: its opener supplies the first block and takes
// the final one back through GetMemoryBuffer before closing, then frees it.
class VykGrowableMemoryFile : public VykFile
{
public:
    VykGrowableMemoryFile() = default;
    // Opens over (block, size) at once, as OpenBuffer does.
    VykGrowableMemoryFile(void* block, uint64_t size);
    ~VykGrowableMemoryFile() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    bool OpenStream(VykIOStream* stream, void* streamData) override;
    bool Open(const char* path, int mode, bool binary) override;
    // Forgets the memory and the block without freeing it; always true.
    bool Close() override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    size_t Read(void* buffer, size_t size) override;
    char* ReadString(char* buffer, size_t count, bool word) override;
    // Writes at the position, growing the block when the bytes reach past the
    // end; the number of bytes written (0 when closed or for null data).
    // Raises std::bad_alloc when the block cannot grow.
    size_t Write(const void* data, size_t size) override;
    bool Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Cuts the file to size bytes, or grows it with zero bytes; a position
    // past the new end moves to it. False when closed or for a negative size.
    // Raises std::bad_alloc when the block cannot grow.
    bool Truncate(int64_t size) override;
    bool EndOfFile() override;
    int64_t GetSize() override;
    // The block and the byte size written so far (the block may be larger).
    void GetMemoryBuffer(void** buffer, int64_t* size) override;

    // A read-only view cannot become a growable file: false.
    virtual bool OpenBuffer(const void* data, uint64_t size);
    // Opens over a heap block of the allocation hooks holding size bytes;
    // the file grows it from there. False for a null block.
    bool OpenBuffer(void* block, uint64_t size);

    int GetError() const { return 0; }
    void ClearError() {}

    // For a writer that stores bytes in place rather than handing over a
    // copy: room for capacity bytes at the end of the file, null when closed
    // or when the position is not at the end. CommitAtEnd then adds the
    // first length of them to the file; false when they were not reserved.
    // Raises std::bad_alloc when the block cannot grow.
    uint8_t* ReserveAtEnd(uint64_t capacity);
    bool CommitAtEnd(uint64_t length);

private:
    // Makes room for at least needed bytes in the block.
    void Reserve(uint64_t needed);

    uint8_t* mData = nullptr;
    uint64_t mSize = 0;
    uint64_t mPosition = 0;
    uint8_t* mBlock = nullptr;
    uint64_t mCapacity = 0;
};
