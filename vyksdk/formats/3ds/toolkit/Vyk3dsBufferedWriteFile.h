// A file written through memory: the chunk toolkit's writer stores small
// values one by one and goes back to patch every chunk's size, so the bytes
// are gathered in memory and reach the file whole when it is closed. They
// are held in blocks, each twice the size of the one before up to a limit, so
// that a growing file is never copied to a larger buffer.
#pragma once

#include "vyksdk/foundation/VykFile.h"

#include <cstdint>
#include <memory>
#include <vector>

class Vyk3dsBufferedWriteFile : public VykFile
{
public:
    Vyk3dsBufferedWriteFile() = default;
    ~Vyk3dsBufferedWriteFile() override;

    // Opens (creates) the file on disk; its bytes follow at Close.
    bool Open(const char* path, int mode, bool binary) override;
    // Writes the gathered bytes, then closes; false when either fails.
    bool Close() override;
    // Positions anywhere from 0 on; a write behind the end fills the gap with zeros.
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override { return mPosition; }
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* data, size_t size) override;
    bool EndOfFile() override { return mPosition >= static_cast<int64_t>(mSize); }
    int64_t GetSize() override { return static_cast<int64_t>(mSize); }

private:
    struct Block
    {
        std::unique_ptr<uint8_t[]> bytes;
        uint64_t start;
        size_t size;
    };

    // Copies size bytes from data (zeros for null) to offset on, which the
    // blocks already hold.
    void Put(uint64_t offset, const void* data, size_t size);
    void Clear();

    std::vector<Block> mBlocks;
    uint64_t mCapacity = 0;
    uint64_t mSize = 0;
    int64_t mPosition = 0;
};
