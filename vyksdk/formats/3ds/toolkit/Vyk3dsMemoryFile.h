// A read-only file whose bytes are read from disk once and then served from
// memory: the 3DS reader hands it to the chunk toolkit, whose chunk walk
// seeks before nearly every read.
#pragma once

#include "vyksdk/foundation/VykFile.h"

#include <cstdint>
#include <cstring>

class Vyk3dsMemoryFile : public VykFile
{
public:
    Vyk3dsMemoryFile() = default;
    ~Vyk3dsMemoryFile() override;

    // Reads the whole regular file; false (and not open) when it cannot.
    bool Load(const char* path);
    // Another's bytes, open at their start, without a copy: the other keeps
    // them and must stay open while this one reads. False (and not open) when
    // the other is not open.
    bool View(const Vyk3dsMemoryFile& source);

    bool Close() override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override { return mPosition; }
    size_t Read(void* buffer, size_t size) override { return ReadInPlace(buffer, size); }
    size_t Write(const void*, size_t) override { return 0; }
    bool EndOfFile() override { return mPosition >= mSize; }
    int64_t GetSize() override { return mSize; }
    // The file's bytes (GetSize of them), for a walk that reads them in place.
    const uint8_t* GetBytes() const { return reinterpret_cast<const uint8_t*>(mBytes); }

    // What Read, Tell and Seek to an absolute position do, without a virtual
    // call: the chunk toolkit's primitives read through these.
    size_t ReadInPlace(void* buffer, size_t size)
    {
        if (!mIsOpen || mPosition >= mSize || size == 0)
            return 0;
        const size_t available = static_cast<size_t>(mSize - mPosition);
        const size_t count = size < available ? size : available;
        std::memcpy(buffer, mBytes + mPosition, count);
        mPosition += static_cast<int64_t>(count);
        return count;
    }
    int64_t Position() const { return mPosition; }
    bool MoveTo(int64_t position)
    {
        if (!mIsOpen || position < 0)
            return false;
        mPosition = position;
        return true;
    }
    // The bytes from the present position up to the end (none past it).
    const char* Here() const { return mBytes + mPosition; }
    int64_t Left() const { return mIsOpen && mPosition < mSize ? mSize - mPosition : 0; }

    // A string of at most size bytes, NUL included, held at here with left
    // bytes up to the end: the bytes it takes, its NUL included; all of
    // min(size, left) and false when no NUL stands within them.
    static bool StringSpan(const char* here, uint64_t left, uint32_t size, uint32_t& taken)
    {
        const uint64_t span = size < left ? size : left;
        const void* nul = span ? std::memchr(here, 0, span) : nullptr;
        taken = nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - here) + 1 : static_cast<uint32_t>(span);
        return nul != nullptr;
    }

private:
    char* mBytes = nullptr;
    // False for a view: the bytes are another file's.
    bool mOwnsBytes = false;
    int64_t mSize = 0;
    int64_t mPosition = 0;
};
