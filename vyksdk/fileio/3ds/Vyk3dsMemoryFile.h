// A read-only file whose bytes are read from disk once and then served from
// memory: the 3DS reader hands it to the chunk toolkit, whose chunk walk
// seeks before nearly every read.
#pragma once

#include "vyksdk/foundation/VykFile.h"

#include <cstdint>

class Vyk3dsMemoryFile : public VykFile
{
public:
    Vyk3dsMemoryFile() = default;
    ~Vyk3dsMemoryFile() override;

    // Reads the whole regular file; false (and not open) when it cannot.
    bool Load(const char* path);

    bool Close() override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override { return mPosition; }
    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void*, size_t) override { return 0; }
    bool EndOfFile() override { return mPosition >= mSize; }
    int64_t GetSize() override { return mSize; }
    // The file's bytes (GetSize of them), for a walk that reads them in place.
    const uint8_t* GetBytes() const { return reinterpret_cast<const uint8_t*>(mBytes); }

private:
    char* mBytes = nullptr;
    int64_t mSize = 0;
    int64_t mPosition = 0;
};
