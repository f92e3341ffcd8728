#include "vyksdk/formats/3ds/toolkit/Vyk3dsMemoryFile.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFileUtils.h"

#include <cstdint>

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
    mOwnsBytes = true;
    mPath = path;
    mMode = kModeRead;
    mIsOpen = true;
    return true;
}

bool Vyk3dsMemoryFile::View(const Vyk3dsMemoryFile& source)
{
    Close();
    if (!source.mIsOpen)
        return false;
    mBytes = source.mBytes;
    mOwnsBytes = false;
    mSize = source.mSize;
    mPath = source.mPath;
    mMode = kModeRead;
    mIsOpen = true;
    return true;
}

bool Vyk3dsMemoryFile::Close()
{
    if (mOwnsBytes)
        VykFree(mBytes);
    mBytes = nullptr;
    mOwnsBytes = false;
    mSize = mPosition = 0;
    mIsOpen = false;
    return true;
}

bool Vyk3dsMemoryFile::Seek(int64_t offset, int origin)
{
    const int64_t base = origin == 1 ? mPosition : origin == 2 ? mSize : 0;
    return MoveTo(base + offset);
}


