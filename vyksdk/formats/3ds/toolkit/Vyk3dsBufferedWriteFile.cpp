#include "vyksdk/formats/3ds/toolkit/Vyk3dsBufferedWriteFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The window starts small, as most files are, and doubles up to its largest size.
constexpr size_t kFirstWindowBytes = size_t(64) << 10;
constexpr size_t kWindowBytes = size_t(1) << 20;
constexpr size_t kZeroBytes = 4096;

// A window of the largest size, kept by the thread from one file for the
// next: a file that fills it takes no fresh memory for it each time.
thread_local std::unique_ptr<uint8_t[]> tKeptWindow;

} // namespace

Vyk3dsBufferedWriteFile::~Vyk3dsBufferedWriteFile()
{
    Close();
}

bool Vyk3dsBufferedWriteFile::Open(const char* path, int mode, bool binary)
{
    mWindowStart = 0;
    mSize = 0;
    mPosition = 0;
    mFailed = false;
    return VykFile::Open(path, mode, binary);
}

bool Vyk3dsBufferedWriteFile::Close()
{
    if (!IsOpen())
        return true;
    const bool written = Flush() && !mFailed;
    if (mCapacity == kWindowBytes)
        tKeptWindow = std::move(mWindow);
    mWindow.reset();
    mCapacity = 0;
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

bool Vyk3dsBufferedWriteFile::Flush()
{
    if (mFailed)
        return false;
    const size_t held = static_cast<size_t>(mSize - mWindowStart);
    if (held > 0 && VykFile::Write(mWindow.get(), held) != held)
        mFailed = true;
    mWindowStart = mSize;
    return !mFailed;
}

void Vyk3dsBufferedWriteFile::Grow(uint64_t needed)
{
    if (mCapacity >= kWindowBytes)
        return;
    size_t capacity = std::max(mCapacity * 2, kFirstWindowBytes);
    while (capacity < needed && capacity < kWindowBytes)
        capacity *= 2;
    capacity = std::min(capacity, kWindowBytes);
    // A kept window serves at once in its full size.
    if (tKeptWindow)
        capacity = kWindowBytes;
    auto window = tKeptWindow ? std::move(tKeptWindow) : std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (mSize > mWindowStart)
        std::memcpy(window.get(), mWindow.get(), static_cast<size_t>(mSize - mWindowStart));
    mWindow = std::move(window);
    mCapacity = capacity;
}

bool Vyk3dsBufferedWriteFile::PutOnDisk(uint64_t offset, const uint8_t* data, size_t size)
{
    // The file's own position stays at the window's start, where the next
    // flush continues.
    if (mFailed || !VykFile::Seek(static_cast<int64_t>(offset), 0) || VykFile::Write(data, size) != size ||
        !VykFile::Seek(static_cast<int64_t>(mWindowStart), 0))
        mFailed = true;
    return !mFailed;
}

bool Vyk3dsBufferedWriteFile::Put(uint64_t offset, const uint8_t* data, size_t size)
{
    if (offset < mWindowStart) {
        const size_t before = static_cast<size_t>(std::min<uint64_t>(size, mWindowStart - offset));
        if (!PutOnDisk(offset, data, before))
            return false;
        offset += before;
        data += before;
        size -= before;
    }
    // What overlaps the window's bytes replaces them; the rest goes at the end.
    const size_t over = static_cast<size_t>(std::min<uint64_t>(size, mSize - offset));
    if (over > 0)
        std::memcpy(mWindow.get() + (offset - mWindowStart), data, over);
    offset += over;
    data += over;
    size -= over;
    if (size == 0)
        return true;
    if (mSize - mWindowStart + size > mCapacity) {
        Grow(mSize - mWindowStart + size);
        if (mSize - mWindowStart + size > mCapacity && !Flush())
            return false;
    }
    if (size > mCapacity) {
        // A block as large as the window goes to the file directly.
        if (VykFile::Write(data, size) != size)
            mFailed = true;
        mSize += size;
        mWindowStart = mSize;
        return !mFailed;
    }
    std::memcpy(mWindow.get() + (mSize - mWindowStart), data, size);
    mSize += size;
    return true;
}

size_t Vyk3dsBufferedWriteFile::Write(const void* data, size_t size)
{
    if (!IsOpen() || !data || mFailed)
        return 0;
    const uint64_t start = static_cast<uint64_t>(mPosition);
    // Nearly every write is a small value appended where the window has room.
    if (mWindow && start == mSize && size <= mCapacity - (mSize - mWindowStart)) {
        std::memcpy(mWindow.get() + (mSize - mWindowStart), data, size);
        mSize += size;
        mPosition = static_cast<int64_t>(mSize);
        return size;
    }
    // A write behind the end: the gap reads as zeros.
    static const uint8_t kZeros[kZeroBytes] = {};
    while (mSize < start)
        if (!Put(mSize, kZeros, static_cast<size_t>(std::min<uint64_t>(start - mSize, kZeroBytes))))
            return 0;
    if (!Put(start, static_cast<const uint8_t*>(data), size))
        return 0;
    mPosition = static_cast<int64_t>(start + size);
    return size;
}
