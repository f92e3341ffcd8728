/*
 * Serves file calls from memory through two classes, one reading the caller's bytes in place and
 * one writing into a heap block it enlarges. Both are opened by OpenBuffer and share the helpers
 * for seeking, block reads and text reads, which work on a data pointer, a size and a position.
 * The helpers that read need the position not to exceed the size; Seek, Write, CommitAtEnd and
 * Truncate keep it so. In the growable class, Write, Truncate and ReserveAtEnd get their room from
 * Reserve, which may move the block.
 */
#include "vyksdk/iocore/field/VykMemoryFile.h"

#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <cstring>
#include <new>

namespace vyk_memory_file_detail {

// The position after a seek: computed with unsigned wrap-around, then clamped
// to the size, so a target below 0 or past the end lands at the end.
uint64_t SeekTarget(uint64_t position, uint64_t size, int64_t offset, int origin)
{
    // An origin outside 0 to 2 keeps this value, so the position stays where it is.
    uint64_t target = position;
    switch (origin) {
    case 0:
        target = static_cast<uint64_t>(offset);
        break;
    case 1:
        target = position + static_cast<uint64_t>(offset);
        break;
    case 2:
        target = size + static_cast<uint64_t>(offset);
        break;
    default:
        break;
    }
    // With size 100 and position 10, an offset of -20 from origin 1 wraps to 2^64 - 10, which is
    // above 100, so the result is 100 and not 0.
    return target > size ? size : target;
}

// Size 100, position 90 and count 50 give 10 bytes and leave position at 100. Position must not be
// above size, or the unsigned difference would wrap and the copy would run past the data.
size_t CopyOut(const uint8_t* data, uint64_t size, uint64_t& position, void* buffer, size_t count)
{
    const uint64_t left = size - position;
    const size_t n = count < left ? count : static_cast<size_t>(left);
    if (n) {
        std::memcpy(buffer, data + position, n);
        position += n;
    }
    return n;
}

// A line (up to and with its line feed) or a word (up to a blank, which stays
// unread) of at most count - 1 bytes, NUL-terminated inside the buffer.
char* ReadText(const uint8_t* data, uint64_t size, uint64_t& position, char* buffer, size_t count, bool word)
{
    if (!buffer || count < 2 || position >= size)
        return nullptr;
    const uint64_t left = size - position;
    // One byte of count is kept for the NUL: with count 4, the line abcd comes out as abc and the
    // next call goes on at d.
    const size_t limit = count - 1 < left ? count - 1 : static_cast<size_t>(left);
    const uint8_t* from = data + position;
    size_t n = 0;
    while (n < limit) {
        const uint8_t byte = from[n];
        // The blank is tested before the copy and the line feed after it, so only the line feed is
        // consumed. A word read that starts on a blank returns an empty string, not null, and does
        // not move; the caller has to step over the blank.
        if (word && byte == ' ')
            break;
        buffer[n++] = static_cast<char>(byte);
        if (byte == '\n')
            break;
    }
    buffer[n] = '\0';
    position += n;
    return buffer;
}

} // namespace vyk_memory_file_detail

VykMemoryFile::VykMemoryFile(const void* data, uint64_t size)
{
    VykMemoryFile::OpenBuffer(data, size);
}

VykMemoryFile::~VykMemoryFile()
{
    // The base destructor must not take the memory for a run-time file.
    VykMemoryFile::Close();
}

void* VykMemoryFile::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykMemoryFile::operator delete(void* block)
{
    VykFree(block);
}

bool VykMemoryFile::OpenStream(VykIOStream*, void*)
{
    return false;
}

bool VykMemoryFile::Open(const char*, int, bool)
{
    return false;
}

bool VykMemoryFile::OpenBuffer(const void* data, uint64_t size)
{
    // Tested before Close, so a failed open leaves a file that is already open as it was. Size 0
    // with a non-null pointer opens an empty file.
    if (!data)
        return false;
    VykMemoryFile::Close();
    mData = static_cast<const uint8_t*>(data);
    mSize = size;
    mPosition = 0;
    mIsOpen = true;
    mMode = kModeRead;
    return true;
}

bool VykMemoryFile::Close()
{
    mData = nullptr;
    mSize = 0;
    mPosition = 0;
    mIsOpen = false;
    mMode = 0;
    return true;
}

bool VykMemoryFile::Seek(int64_t offset, int origin)
{
    if (!mIsOpen)
        return false;
    mPosition = vyk_memory_file_detail::SeekTarget(mPosition, mSize, offset, origin);
    return true;
}

int64_t VykMemoryFile::Tell()
{
    return mIsOpen ? static_cast<int64_t>(mPosition) : 0;
}

size_t VykMemoryFile::Read(void* buffer, size_t size)
{
    if (!mIsOpen || !buffer)
        return 0;
    return vyk_memory_file_detail::CopyOut(mData, mSize, mPosition, buffer, size);
}

char* VykMemoryFile::ReadString(char* buffer, size_t count, bool word)
{
    if (!mIsOpen)
        return nullptr;
    return vyk_memory_file_detail::ReadText(mData, mSize, mPosition, buffer, count, word);
}

size_t VykMemoryFile::Write(const void*, size_t)
{
    return 0;
}

bool VykMemoryFile::Print(const char*, ...)
{
    return false;
}

bool VykMemoryFile::Truncate(int64_t)
{
    return false;
}

bool VykMemoryFile::EndOfFile()
{
    // Also true for a closed file, as Close leaves both at 0.
    return mPosition >= mSize;
}

int64_t VykMemoryFile::GetSize()
{
    return static_cast<int64_t>(mSize);
}

VykGrowableMemoryFile::VykGrowableMemoryFile(void* block, uint64_t size)
{
    VykGrowableMemoryFile::OpenBuffer(block, size);
}

VykGrowableMemoryFile::~VykGrowableMemoryFile()
{
    VykGrowableMemoryFile::Close();
}

void* VykGrowableMemoryFile::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykGrowableMemoryFile::operator delete(void* block)
{
    VykFree(block);
}

bool VykGrowableMemoryFile::OpenStream(VykIOStream*, void*)
{
    return false;
}

bool VykGrowableMemoryFile::Open(const char*, int, bool)
{
    return false;
}

// The overloads differ in the constness of the pointer: const bytes land here and are refused,
// since this class writes to its block and reallocates it.
bool VykGrowableMemoryFile::OpenBuffer(const void*, uint64_t)
{
    return false;
}

bool VykGrowableMemoryFile::OpenBuffer(void* block, uint64_t size)
{
    if (!block)
        return false;
    VykGrowableMemoryFile::Close();
    mBlock = static_cast<uint8_t*>(block);
    // Reads go through mData and writes through mBlock, so the two must change together.
    mData = mBlock;
    mSize = size;
    mCapacity = size;
    mPosition = 0;
    mIsOpen = true;
    mMode = kModeWriteRead;
    return true;
}

bool VykGrowableMemoryFile::Close()
{
    mBlock = nullptr;
    mData = nullptr;
    mSize = 0;
    mCapacity = 0;
    mPosition = 0;
    mIsOpen = false;
    mMode = 0;
    return true;
}

bool VykGrowableMemoryFile::Seek(int64_t offset, int origin)
{
    if (!mIsOpen)
        return false;
    mPosition = vyk_memory_file_detail::SeekTarget(mPosition, mSize, offset, origin);
    return true;
}

int64_t VykGrowableMemoryFile::Tell()
{
    return mIsOpen ? static_cast<int64_t>(mPosition) : 0;
}

size_t VykGrowableMemoryFile::Read(void* buffer, size_t size)
{
    if (!mIsOpen || !buffer)
        return 0;
    return vyk_memory_file_detail::CopyOut(mData, mSize, mPosition, buffer, size);
}

char* VykGrowableMemoryFile::ReadString(char* buffer, size_t count, bool word)
{
    if (!mIsOpen)
        return nullptr;
    return vyk_memory_file_detail::ReadText(mData, mSize, mPosition, buffer, count, word);
}

// Changes the capacity only; callers set the size. Capacity 100 becomes 150 when 101 bytes are
// needed and 400 when 400 are; capacity 10 becomes 64 when 12 are needed. Pointers taken earlier
// from ReserveAtEnd or GetMemoryBuffer may be stale after a growth.
void VykGrowableMemoryFile::Reserve(uint64_t needed)
{
    if (needed <= mCapacity)
        return;
    // Growing by half again at least keeps a run of small writes linear.
    uint64_t capacity = mCapacity + mCapacity / 2;
    // Also covers a sum that wrapped: the wrapped value is below the old capacity and so below
    // needed.
    if (capacity < needed)
        capacity = needed;
    if (capacity < 64)
        capacity = 64;
    // Matters where size_t is narrower than 64 bits, as the cast below would cut the request
    // short.
    if (capacity > SIZE_MAX)
        throw std::bad_alloc();
    mBlock = static_cast<uint8_t*>(VykRealloc(mBlock, static_cast<size_t>(capacity)));
    mData = mBlock;
    mCapacity = capacity;
    // A large image is filled page by page once: fewer, larger pages fault faster.
    VykPlatformAdviseLargeBlock(mBlock, static_cast<size_t>(capacity));
}

// Size and position stay as they are, so the reserved bytes are not part of the file until
// CommitAtEnd; a Write in between would start at the same place.
uint8_t* VykGrowableMemoryFile::ReserveAtEnd(uint64_t capacity)
{
    // The last test keeps the sum passed to Reserve from wrapping to a small number.
    if (!mIsOpen || mPosition != mSize || capacity > UINT64_MAX - mPosition)
        return nullptr;
    Reserve(mPosition + capacity);
    return mBlock + mPosition;
}

bool VykGrowableMemoryFile::CommitAtEnd(uint64_t length)
{
    if (!mIsOpen || mPosition != mSize || length > mCapacity - mPosition)
        return false;
    mPosition += length;
    mSize = mPosition;
    return true;
}

// The data must lie outside the file's own block: Reserve may move that block, and memcpy does not
// allow overlap.
size_t VykGrowableMemoryFile::Write(const void* data, size_t size)
{
    if (!mIsOpen || !data)
        return 0;
    if (size == 0)
        return 0;
    if (size > UINT64_MAX - mPosition)
        throw std::bad_alloc();
    const uint64_t end = mPosition + size;
    // With size 100, 20 bytes written at 90 make the size 110, while 20 written at 10 leave it at
    // 100. The size is set after Reserve, so an exception there leaves the file's size and
    // position unchanged.
    if (end > mSize) {
        Reserve(end);
        mSize = end;
    }
    std::memcpy(mBlock + mPosition, data, size);
    mPosition = end;
    return size;
}

bool VykGrowableMemoryFile::Print(const char* format, ...)
{
    if (!mIsOpen)
        return false;
    va_list args;
    va_start(args, format);
    const VykFormattedText text(format, args);
    va_end(args);
    if (!text.IsValid())
        return false;
    if (text.GetLength() == 0)
        return true;
    return Write(text.GetText(), text.GetLength()) == text.GetLength();
}

bool VykGrowableMemoryFile::Truncate(int64_t size)
{
    if (!mIsOpen || size < 0)
        return false;
    const uint64_t newSize = static_cast<uint64_t>(size);
    if (newSize > mSize) {
        // Growing fills the new bytes with zeros, as a file on disk does.
        Reserve(newSize);
        // The block can still hold old bytes past the size, left by an earlier cut, so they are
        // cleared here.
        std::memset(mBlock + mSize, 0, static_cast<size_t>(newSize - mSize));
    }
    mSize = newSize;
    // Keeps the position within the size after a cut, as CopyOut requires. Growing does not move
    // the position.
    if (mPosition > mSize)
        mPosition = mSize;
    return true;
}

bool VykGrowableMemoryFile::EndOfFile()
{
    return mPosition >= mSize;
}

int64_t VykGrowableMemoryFile::GetSize()
{
    return static_cast<int64_t>(mSize);
}

// The file goes on using the block until it is closed, so a later write can still move it. The
// size pointer is optional.
void VykGrowableMemoryFile::GetMemoryBuffer(void** buffer, int64_t* size)
{
    if (!buffer)
        return;
    *buffer = mBlock;
    if (size)
        *size = static_cast<int64_t>(mSize);
}
