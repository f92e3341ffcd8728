// A file written through memory: the chunk toolkit's writer stores small
// values one by one and goes back to patch every chunk's size. The bytes
// gather in a window of fixed size that goes to the file each time it is
// full, so that the memory a file of any size needs stays the same; the rare
// patch of a place already written (the size of a chunk that began before
// the window) goes to the file itself.
#pragma once

#include "vyksdk/foundation/VykFile.h"

#include <cstdint>
#include <memory>

class Vyk3dsBufferedWriteFile : public VykFile
{
public:
    Vyk3dsBufferedWriteFile() = default;
    ~Vyk3dsBufferedWriteFile() override;

    // Opens (creates) the file on disk; its bytes follow as the window fills.
    bool Open(const char* path, int mode, bool binary) override;
    // Writes what the window holds, then closes; false when a write or the
    // close failed.
    bool Close() override;
    // Positions anywhere from 0 on; a write behind the end fills the gap with zeros.
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override { return mPosition; }
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* data, size_t size) override;
    bool EndOfFile() override { return mPosition >= static_cast<int64_t>(mSize); }
    int64_t GetSize() override { return static_cast<int64_t>(mSize); }

private:
    // Writes size bytes from data at offset, which is at or before the end.
    bool Put(uint64_t offset, const uint8_t* data, size_t size);
    // Writes bytes at offset of the file on disk, which ends where the window begins.
    bool PutOnDisk(uint64_t offset, const uint8_t* data, size_t size);
    // Sends the window's bytes to the file; the window then begins at the end.
    bool Flush();
    // Enlarges the window towards needed bytes, within its largest size.
    void Grow(uint64_t needed);

    std::unique_ptr<uint8_t[]> mWindow;
    size_t mCapacity = 0;
    // The window holds the bytes from mWindowStart to mSize; the file on
    // disk those before mWindowStart.
    uint64_t mWindowStart = 0;
    uint64_t mSize = 0;
    int64_t mPosition = 0;
    bool mFailed = false;
};
