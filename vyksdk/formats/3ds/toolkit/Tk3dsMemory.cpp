#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// A file's reading makes and frees a few small blocks per chunk (data
// records, names, key arrays, hierarchy entries). Blocks of up to 256 bytes
// are kept on the thread when freed and handed out again instead of
// returning to the heap. Every block starts with a 16-byte header naming its
// size class (or a larger block), which keeps the 16-byte alignment. Builds
// with the address sanitizer keep no blocks and add no header, so that it
// sees every block as the heap's.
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

constexpr size_t kHeader = 16;
constexpr int kClasses = 5; // 16, 32, 64, 128 and 256 bytes
constexpr uint32_t kLarge = kClasses;
// Blocks kept per class at most; the rest go back to the heap.
constexpr int kKeptPerClass = 1024;

size_t ClassBytes(uint32_t sizeClass)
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

uint32_t& ClassField(void* header)
{
    return *static_cast<uint32_t*>(header);
}

struct Tk3dsBlockLink
{
    Tk3dsBlockLink* next;
};

// The blocks kept on one thread. Trivially destructible, so that it stays
// usable while the thread's other records are destroyed (the chunk store
// frees its chunks then); the guard empties it at thread exit and blocks
// freed after that go straight back to the heap.
struct Tk3dsBlockStore
{
    Tk3dsBlockLink* first[kClasses];
    int count[kClasses];
    bool guarded;
    bool closed;
};

thread_local Tk3dsBlockStore tBlockStore = {};

void DropBlocks(uint32_t sizeClass, int keep);

void Tk3dsDrainBlocks()
{
    for (uint32_t c = 0; c < kLarge; ++c)
        DropBlocks(c, 0);
}

struct Tk3dsBlockGuard
{
    ~Tk3dsBlockGuard()
    {
        Tk3dsDrainBlocks();
        tBlockStore.closed = true;
    }
};

// A header of the class whose block is at least the class's size; not zeroed.
void* TakeBlock(uint32_t sizeClass)
{
    Tk3dsBlockLink* link = tBlockStore.first[sizeClass];
    if (!link)
        return VykMalloc(kHeader + ClassBytes(sizeClass));
    tBlockStore.first[sizeClass] = link->next;
    --tBlockStore.count[sizeClass];
    return link;
}

void GiveBlock(void* header, uint32_t sizeClass)
{
    if (tBlockStore.closed || tBlockStore.count[sizeClass] >= kKeptPerClass) {
        VykFree(header);
        return;
    }
    if (!tBlockStore.guarded) {
        // Constructed at the first block kept, destroyed at thread exit.
        static thread_local Tk3dsBlockGuard guard;
        tBlockStore.guarded = true;
    }
    auto* link = static_cast<Tk3dsBlockLink*>(header);
    link->next = tBlockStore.first[sizeClass];
    tBlockStore.first[sizeClass] = link;
    ++tBlockStore.count[sizeClass];
}

// Hands kept blocks of the class back to the heap down to keep of them.
void DropBlocks(uint32_t sizeClass, int keep)
{
    while (tBlockStore.count[sizeClass] > keep) {
        Tk3dsBlockLink* link = tBlockStore.first[sizeClass];
        tBlockStore.first[sizeClass] = link->next;
        --tBlockStore.count[sizeClass];
        VykFree(link);
    }
}

// A block of size bytes (not zeroed) with its header filled.
void* NewBlock(size_t size)
{
    const uint32_t sizeClass = ClassOf(size);
    void* header;
    if (sizeClass == kLarge) {
        if (size > SIZE_MAX - kHeader)
            throw std::bad_alloc();
        header = VykMalloc(kHeader + size);
    } else {
        header = TakeBlock(sizeClass);
    }
    ClassField(header) = sizeClass;
    return static_cast<char*>(header) + kHeader;
}

// Arrays from this size on are zeroed by the heap, which can hand out fresh
// pages that are zero already.
constexpr size_t kHeapZeroed = 64 * 1024;

void* HeaderOf(void* block)
{
    return static_cast<char*>(block) - kHeader;
}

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
    if (bytes >= kHeapZeroed) {
        void* header = VykCalloc(1, kHeader + static_cast<size_t>(bytes));
        ClassField(header) = kLarge;
        return static_cast<char*>(header) + kHeader;
    }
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
    void* header = HeaderOf(block);
    const uint32_t sizeClass = ClassField(header);
    if (sizeClass == kLarge) {
        if (size > SIZE_MAX - kHeader)
            throw std::bad_alloc();
        return static_cast<char*>(VykRealloc(header, kHeader + size)) + kHeader;
    }
    if (size <= ClassBytes(sizeClass))
        return block;
    // A kept block grows into a new one; the old one's whole class is copied.
    void* grown = NewBlock(size);
    std::memcpy(grown, block, ClassBytes(sizeClass));
    GiveBlock(header, sizeClass);
    return grown;
}

void Free3ds(void* block)
{
    if (!kPooled) {
        VykFree(block);
        return;
    }
    if (!block)
        return;
    void* header = HeaderOf(block);
    const uint32_t sizeClass = ClassField(header);
    if (sizeClass == kLarge)
        VykFree(header);
    else
        GiveBlock(header, sizeClass);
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
    for (uint32_t c = 0; c < kLarge; ++c)
        DropBlocks(c, keepPerClass < 0 ? 0 : keepPerClass);
}

size_t KeptBlockBytes3ds()
{
    size_t bytes = 0;
    if (kPooled)
        for (uint32_t c = 0; c < kLarge; ++c)
            bytes += size_t(tBlockStore.count[c]) * (kHeader + ClassBytes(c));
    return bytes;
}
