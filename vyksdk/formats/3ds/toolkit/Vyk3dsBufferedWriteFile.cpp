#include "vyksdk/formats/3ds/toolkit/Vyk3dsBufferedWriteFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kFirstBlockBytes = size_t(64) << 10;
constexpr size_t kLargestBlockBytes = size_t(16) << 20;

} // namespace

Vyk3dsBufferedWriteFile::~Vyk3dsBufferedWriteFile()
{
    Close();
}

bool Vyk3dsBufferedWriteFile::Open(const char* path, int mode, bool binary)
{
    Clear();
    return VykFile::Open(path, mode, binary);
}

bool Vyk3dsBufferedWriteFile::Close()
{
    if (!IsOpen())
        return true;
    bool written = true;
    for (size_t b = 0; written && b < mBlocks.size() && mBlocks[b].start < mSize; ++b) {
        const Block& block = mBlocks[b];
        const size_t size = static_cast<size_t>(std::min<uint64_t>(block.size, mSize - block.start));
        written = VykFile::Write(block.bytes.get(), size) == size;
    }
    Clear();
    const bool closed = VykFile::Close();
    return written && closed;
}

void Vyk3dsBufferedWriteFile::Clear()
{
    mBlocks.clear();
    mBlocks.shrink_to_fit();
    mCapacity = 0;
    mSize = 0;
    mPosition = 0;
}

bool Vyk3dsBufferedWriteFile::Seek(int64_t offset, int origin)
{
    const int64_t base = origin == 1 ? mPosition : origin == 2 ? GetSize() : 0;
    if (!IsOpen() || base + offset < 0)
        return false;
    mPosition = base + offset;
    return true;
}

void Vyk3dsBufferedWriteFile::Put(uint64_t offset, const void* data, size_t size)
{
    const auto* from = static_cast<const uint8_t*>(data);
    // The last block starting at or before offset: nearly every write goes
    // to the last block, which is tried first.
    auto block = mBlocks.end() - 1;
    if (offset < block->start)
        block = std::upper_bound(mBlocks.begin(), mBlocks.end(), offset,
                                 [](uint64_t at, const Block& b) { return at < b.start; }) -
                1;
    while (size > 0) {
        if (offset >= block->start + block->size)
            ++block;
        const size_t inBlock = static_cast<size_t>(offset - block->start);
        const size_t count = std::min(size, block->size - inBlock);
        uint8_t* to = block->bytes.get() + inBlock;
        if (from) {
            std::memcpy(to, from, count);
            from += count;
        } else {
            std::memset(to, 0, count);
        }
        offset += count;
        size -= count;
    }
}

size_t Vyk3dsBufferedWriteFile::Write(const void* data, size_t size)
{
    if (!IsOpen() || !data)
        return 0;
    const uint64_t start = static_cast<uint64_t>(mPosition);
    const uint64_t end = start + size;
    while (mCapacity < end) {
        const size_t size = mBlocks.empty() ? kFirstBlockBytes : std::min(mBlocks.back().size * 2, kLargestBlockBytes);
        mBlocks.push_back({std::make_unique_for_overwrite<uint8_t[]>(size), mCapacity, size});
        mCapacity += size;
    }
    // A write behind the end: the gap reads as zeros.
    if (start > mSize)
        Put(mSize, nullptr, static_cast<size_t>(start - mSize));
    Put(start, data, size);
    mSize = std::max(mSize, end);
    mPosition = static_cast<int64_t>(end);
    return size;
}
