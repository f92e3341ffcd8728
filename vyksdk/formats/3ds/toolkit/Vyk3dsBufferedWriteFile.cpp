#include "vyksdk/formats/3ds/toolkit/Vyk3dsBufferedWriteFile.h"

#include <cstring>

Vyk3dsBufferedWriteFile::~Vyk3dsBufferedWriteFile()
{
    Close();
}

bool Vyk3dsBufferedWriteFile::Open(const char* path, int mode, bool binary)
{
    mBytes.clear();
    mPosition = 0;
    return VykFile::Open(path, mode, binary);
}

bool Vyk3dsBufferedWriteFile::Close()
{
    if (!IsOpen())
        return true;
    const bool written = mBytes.empty() || VykFile::Write(mBytes.data(), mBytes.size()) == mBytes.size();
    mBytes.clear();
    mBytes.shrink_to_fit();
    mPosition = 0;
    const bool closed = VykFile::Close();
    return written && closed;
}

bool Vyk3dsBufferedWriteFile::Seek(int64_t offset, int origin)
{
    const int64_t base = origin == 1 ? mPosition : origin == 2 ? GetSize() : 0;
    if (!IsOpen() || base + offset < 0)
        return false;
    mPosition = base + offset;
    return true;
}

size_t Vyk3dsBufferedWriteFile::Write(const void* data, size_t size)
{
    if (!IsOpen() || !data)
        return 0;
    const size_t end = static_cast<size_t>(mPosition) + size;
    if (end > mBytes.size())
        mBytes.resize(end);
    std::memcpy(mBytes.data() + mPosition, data, size);
    mPosition = static_cast<int64_t>(end);
    return size;
}
