#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykSlabBlocks.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// A file's reading makes and frees a few small blocks per chunk (data
// records, names, key arrays, hierarchy entries): tens of thousands for a
// file of many small objects. Blocks of up to 256 bytes are cut from the
// thread's slabs of their size class (VykSlabBlocks), so that the heap sees
// one allocation per slab. Every block follows a 16-byte header whose tag
// names its size class (or a larger block). Builds with the address
// sanitizer add no header, so that it sees every block as the heap's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr int kClasses = 5; // 16, 32, 64, 128 and 256 bytes
constexpr uint32_t kLarge = kClasses;
constexpr size_t kHeader = VykSlabBlocks::kHeaderBytes;
// Blocks a slab holds.
constexpr uint32_t kSlabBlocks = 128;

constexpr size_t ClassBytes(uint32_t sizeClass)
{
    return size_t(16) << sizeClass;
}

// The class of a block of size bytes; kLarge past the largest.
uint32_t ClassOf(size_t size)
{
    uint32_t sizeClass = 0;
    while (sizeClass < kLarge && ClassBytes(sizeClass) < size)
        ++sizeClass;
    return sizeClass;
}

// The thread's blocks of each class.
thread_local VykSlabBlocks tBlocks[kClasses] = {
    {ClassBytes(0), kSlabBlocks, 1}, {ClassBytes(1), kSlabBlocks, 1}, {ClassBytes(2), kSlabBlocks, 1},
    {ClassBytes(3), kSlabBlocks, 1}, {ClassBytes(4), kSlabBlocks, 1}};

// A large block: a heap block of its own behind a header of class kLarge.
VykSlabBlocks::Header* LargeHeader(void* room)
{
    auto* header = static_cast<VykSlabBlocks::Header*>(room);
    header->slab = nullptr;
    header->tag = kLarge;
    return header;
}

// A block of size bytes (not zeroed) with its header filled.
void* NewBlock(size_t size)
{
    const uint32_t sizeClass = ClassOf(size);
    if (sizeClass < kLarge)
        return tBlocks[sizeClass].Take(sizeClass);
    if (size > SIZE_MAX - kHeader)
        throw std::bad_alloc();
    return LargeHeader(VykMalloc(kHeader + size)) + 1;
}

// Arrays from this size on are zeroed by the heap, which can hand out fresh
// pages that are zero already.
constexpr size_t kHeapZeroed = 64 * 1024;

} // namespace

void* Alloc3ds(const char*, int, size_t size)
{
    void* block = kPooled ? NewBlock(size) : VykMalloc(size);
    std::memset(block, 0, size);
    return block;
}

void* AllocArray3ds(const char*, int, uint64_t count, uint64_t size)
{
    const uint64_t bytes = VykMultiplyChecked(count, size);
    if (bytes > SIZE_MAX - kHeader)
        throw std::bad_alloc();
    if (!kPooled)
        return VykCalloc(static_cast<size_t>(count), static_cast<size_t>(size));
    if (bytes >= kHeapZeroed)
        return LargeHeader(VykCalloc(1, kHeader + static_cast<size_t>(bytes))) + 1;
    void* block = NewBlock(static_cast<size_t>(bytes));
    std::memset(block, 0, static_cast<size_t>(bytes));
    return block;
}

void* AllocArrayForOverwrite3ds(const char*, int, uint64_t count, uint64_t size)
{
    const uint64_t bytes = VykMultiplyChecked(count, size);
    if (bytes > SIZE_MAX - kHeader)
        throw std::bad_alloc();
    if (!kPooled)
        return VykMalloc(static_cast<size_t>(bytes));
    return NewBlock(static_cast<size_t>(bytes));
}

void* Realloc3ds(const char*, int, void* block, size_t size)
{
    if (!kPooled)
        return VykRealloc(block, size);
    if (!block)
        return NewBlock(size);
    VykSlabBlocks::Header* header = VykSlabBlocks::HeaderOf(block);
    const uint32_t sizeClass = header->tag;
    if (sizeClass == kLarge) {
        if (size > SIZE_MAX - kHeader)
            throw std::bad_alloc();
        return static_cast<char*>(VykRealloc(header, kHeader + size)) + kHeader;
    }
    if (size <= ClassBytes(sizeClass))
        return block;
    // A small block grows into a new one; the old one's whole class is copied.
    void* grown = NewBlock(size);
    std::memcpy(grown, block, ClassBytes(sizeClass));
    VykSlabBlocks::Give(block);
    return grown;
}

void Free3ds(void* block)
{
    if (!kPooled) {
        VykFree(block);
        return;
    }
    VykSlabBlocks::Give(block);
}

char* DupString3ds(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(kPooled ? NewBlock(length + 1) : VykMalloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void TrimKeptBlocks3ds(int keepPerClass)
{
    if (!kPooled)
        return;
    for (VykSlabBlocks& blocks : tBlocks)
        blocks.LetGo(keepPerClass);
}

size_t KeptBlockBytes3ds()
{
    size_t bytes = 0;
    if (kPooled)
        for (const VykSlabBlocks& blocks : tBlocks)
            bytes += blocks.UnusedBytes();
    return bytes;
}
