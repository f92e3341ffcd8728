/*
 * Serves a file from one memory block: Load fills it, Seek and Read move a single position over
 * it, and Close frees it. Load closes first, so a failed Load also drops the file held before.
 */
#include "vyksdk/fileio/3ds/Vyk3dsMemoryFile.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFileUtils.h"

#include <cstdint>
#include <cstring>

Vyk3dsMemoryFile::~Vyk3dsMemoryFile()
{
    Close();
}

bool Vyk3dsMemoryFile::Load(const char* path)
{
    Close();
    // Chunk sizes and offsets are 32-bit: a larger file cannot be a 3DS file.
    if (!path || !VykFileUtils::ReadRegularFile(path, INT64_C(0xFFFFFFFF), &mBytes, &mSize))
        return false;
    mPath = path;
    mMode = kModeRead;
    mIsOpen = true;
    return true;
}

bool Vyk3dsMemoryFile::Close()
{
    VykFree(mBytes);
    mBytes = nullptr;
    mSize = mPosition = 0;
    mIsOpen = false;
    return true;
}

bool Vyk3dsMemoryFile::Seek(int64_t offset, int origin)
{
    // Origin 1 counts from the current position, 2 from the end, and other values from the start.
    const int64_t base = origin == 1 ? mPosition : origin == 2 ? mSize : 0;
    const int64_t target = base + offset;
    // A target past the end is accepted, and Read then returns 0; only negative targets are
    // refused, leaving the position unchanged.
    if (!mIsOpen || target < 0)
        return false;
    mPosition = target;
    return true;
}

size_t Vyk3dsMemoryFile::Read(void* buffer, size_t size)
{
    if (!mIsOpen || mPosition >= mSize || size == 0)
        return 0;
    const size_t available = static_cast<size_t>(mSize - mPosition);
    const size_t count = size < available ? size : available;
    std::memcpy(buffer, mBytes + mPosition, count);
    mPosition += static_cast<int64_t>(count);
    return count;
}
