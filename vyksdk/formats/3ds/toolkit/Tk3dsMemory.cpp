#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// A file's reading makes and frees a few small blocks per chunk (data
// records, names, key arrays, hierarchy entries): tens of thousands for a
// file of many small objects. Blocks of up to 256 bytes are cut from slabs
// of kSlabBlocks blocks of one size class, so that the heap sees one
// allocation per slab; a freed block waits on its thread for the next
// allocation of its class. Every block starts with a 16-byte header naming
// its size class (or a larger block) and its slab, which keeps the 16-byte
// alignment. Builds with the address sanitizer keep no blocks and add no
// header, so that it sees every block as the heap's.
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
// Blocks a slab holds.
constexpr uint32_t kSlabBlocks = 128;

size_t ClassBytes(uint32_t sizeClass)
{
    return size_t(16) << sizeClass;
}

size_t BlockBytes(uint32_t sizeClass)
{
    return kHeader + ClassBytes(sizeClass);
}

// The class of a block of size bytes; kLarge past the largest.
uint32_t ClassOf(size_t size)
{
    uint32_t sizeClass = 0;
    while (sizeClass < kLarge && ClassBytes(sizeClass) < size)
        ++sizeClass;
    return sizeClass;
}

struct Tk3dsBlockStore;

// A slab: this record, then kSlabBlocks blocks of its class. Its state word
// counts the blocks in use and, in its top bit, marks a slab its thread has
// let go: no block is cut from it or kept from it any more, and whoever
// frees its last block in use frees the slab. The word is atomic because a
// block may be freed on another thread than the slab's (it is not kept
// there, only counted).
struct alignas(16) Tk3dsSlab
{
    static constexpr uint32_t kRetired = 0x80000000u;

    Tk3dsSlab* previous;
    Tk3dsSlab* next;
    Tk3dsBlockStore* store;
    uint32_t sizeClass;
    uint32_t cut; // blocks cut so far, in order
    bool letGo;   // chosen to be let go (its thread's own mark)
    std::atomic<uint32_t> state;

    char* Block(uint32_t index) { return reinterpret_cast<char*>(this + 1) + size_t(index) * BlockBytes(sizeClass); }
};

// A block's header: its class, and its slab (null for a block of its own).
struct Tk3dsBlockHeader
{
    uint32_t sizeClass;
    uint32_t unused;
    Tk3dsSlab* slab;
};
static_assert(sizeof(Tk3dsBlockHeader) == kHeader);

// A free block: its link overlays the class field, the slab stays.
struct Tk3dsBlockLink
{
    Tk3dsBlockLink* next;
    Tk3dsSlab* slab;
};
static_assert(sizeof(Tk3dsBlockLink) == kHeader);

// The blocks and slabs of one thread. Trivially destructible, so that it
// stays usable while the thread's other records are destroyed (the chunk
// store frees its chunks then); the guard lets every slab go at thread exit,
// and blocks made after that are blocks of their own.
struct Tk3dsBlockStore
{
    Tk3dsBlockLink* first[kClasses];
    int count[kClasses];   // blocks on each free list
    Tk3dsSlab* slabs[kClasses];   // the slabs not let go, newest first
    Tk3dsSlab* cutting[kClasses]; // the slab blocks are cut from; null when none
    bool guarded;
    bool closed;
};

thread_local Tk3dsBlockStore tBlockStore = {};

void LetSlabsGo(uint32_t sizeClass, int keep);

struct Tk3dsBlockGuard
{
    ~Tk3dsBlockGuard()
    {
        for (uint32_t c = 0; c < kLarge; ++c)
            LetSlabsGo(c, 0);
        tBlockStore.closed = true;
    }
};

void UnlinkSlab(Tk3dsSlab* slab)
{
    Tk3dsBlockStore& store = *slab->store;
    (slab->previous ? slab->previous->next : store.slabs[slab->sizeClass]) = slab->next;
    if (slab->next)
        slab->next->previous = slab->previous;
    if (store.cutting[slab->sizeClass] == slab)
        store.cutting[slab->sizeClass] = nullptr;
}

void FreeSlab(Tk3dsSlab* slab)
{
    slab->~Tk3dsSlab();
    VykFree(slab);
}

Tk3dsSlab* NewSlab(uint32_t sizeClass)
{
    if (!tBlockStore.guarded) {
        // Constructed at the first slab, destroyed at thread exit.
        static thread_local Tk3dsBlockGuard guard;
        tBlockStore.guarded = true;
    }
    void* room = VykMalloc(sizeof(Tk3dsSlab) + kSlabBlocks * BlockBytes(sizeClass));
    auto* slab = new (room) Tk3dsSlab{nullptr, tBlockStore.slabs[sizeClass], &tBlockStore, sizeClass, 0, false, {0}};
    if (slab->next)
        slab->next->previous = slab;
    tBlockStore.slabs[sizeClass] = slab;
    return slab;
}

// A block of the class from the thread's free list or a slab (null slab:
// a block of its own once the thread has let its slabs go); not zeroed.
Tk3dsBlockHeader* TakeBlock(uint32_t sizeClass)
{
    Tk3dsBlockStore& store = tBlockStore;
    if (Tk3dsBlockLink* link = store.first[sizeClass]) {
        store.first[sizeClass] = link->next;
        --store.count[sizeClass];
        link->slab->state.fetch_add(1, std::memory_order_relaxed);
        return reinterpret_cast<Tk3dsBlockHeader*>(link);
    }
    if (store.closed) {
        auto* header = static_cast<Tk3dsBlockHeader*>(VykMalloc(BlockBytes(sizeClass)));
        header->slab = nullptr;
        return header;
    }
    Tk3dsSlab* slab = store.cutting[sizeClass];
    if (!slab || slab->cut == kSlabBlocks)
        slab = store.cutting[sizeClass] = NewSlab(sizeClass);
    auto* header = reinterpret_cast<Tk3dsBlockHeader*>(slab->Block(slab->cut++));
    header->slab = slab;
    slab->state.fetch_add(1, std::memory_order_relaxed);
    return header;
}

void GiveBlock(Tk3dsBlockHeader* header, uint32_t sizeClass)
{
    Tk3dsSlab* slab = header->slab;
    if (!slab) {
        VykFree(header);
        return;
    }
    if (slab->store != &tBlockStore || (slab->state.load(std::memory_order_relaxed) & Tk3dsSlab::kRetired)) {
        // Not kept: counted off its slab, which goes with its last block
        // once let go.
        if (slab->state.fetch_sub(1, std::memory_order_acq_rel) == (Tk3dsSlab::kRetired | 1u))
            FreeSlab(slab);
        return;
    }
    slab->state.fetch_sub(1, std::memory_order_relaxed);
    auto* link = reinterpret_cast<Tk3dsBlockLink*>(header);
    link->next = tBlockStore.first[sizeClass];
    tBlockStore.first[sizeClass] = link;
    ++tBlockStore.count[sizeClass];
}

// Keeps at most keep free blocks of the class on the thread: whole slabs
// without a block in use are kept while their blocks stay within keep; every
// other slab is let go, freed now when no block of it is in use, else with
// its last one. The blocks of the slabs let go leave the free list first,
// while every slab is still there.
void LetSlabsGo(uint32_t sizeClass, int keep)
{
    Tk3dsBlockStore& store = tBlockStore;
    int slabsKept = 0;
    const int slabsToKeep = keep / static_cast<int>(kSlabBlocks);
    bool anyLetGo = false;
    for (Tk3dsSlab* slab = store.slabs[sizeClass]; slab; slab = slab->next) {
        slab->letGo = !(slab->state.load(std::memory_order_relaxed) == 0 && slabsKept < slabsToKeep);
        slabsKept += slab->letGo ? 0 : 1;
        anyLetGo = anyLetGo || slab->letGo;
    }
    if (!anyLetGo)
        return;
    Tk3dsBlockLink** place = &store.first[sizeClass];
    while (Tk3dsBlockLink* link = *place) {
        if (link->slab->letGo) {
            *place = link->next;
            --store.count[sizeClass];
        } else {
            place = &link->next;
        }
    }
    for (Tk3dsSlab* slab = store.slabs[sizeClass]; slab;) {
        Tk3dsSlab* next = slab->next;
        if (slab->letGo) {
            UnlinkSlab(slab);
            // Past this mark a block freed on another thread may free the
            // slab: it is not touched again unless none of its blocks is in use.
            if (slab->state.fetch_or(Tk3dsSlab::kRetired, std::memory_order_acq_rel) == 0)
                FreeSlab(slab);
        }
        slab = next;
    }
}

// A block of size bytes (not zeroed) with its header filled.
void* NewBlock(size_t size)
{
    const uint32_t sizeClass = ClassOf(size);
    Tk3dsBlockHeader* header;
    if (sizeClass == kLarge) {
        if (size > SIZE_MAX - kHeader)
            throw std::bad_alloc();
        header = static_cast<Tk3dsBlockHeader*>(VykMalloc(kHeader + size));
        header->slab = nullptr;
    } else {
        header = TakeBlock(sizeClass);
    }
    header->sizeClass = sizeClass;
    return reinterpret_cast<char*>(header) + kHeader;
}

// Arrays from this size on are zeroed by the heap, which can hand out fresh
// pages that are zero already.
constexpr size_t kHeapZeroed = 64 * 1024;

Tk3dsBlockHeader* HeaderOf(void* block)
{
    return reinterpret_cast<Tk3dsBlockHeader*>(static_cast<char*>(block) - kHeader);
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
        auto* header = static_cast<Tk3dsBlockHeader*>(VykCalloc(1, kHeader + static_cast<size_t>(bytes)));
        header->sizeClass = kLarge;
        return reinterpret_cast<char*>(header) + kHeader;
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
    Tk3dsBlockHeader* header = HeaderOf(block);
    const uint32_t sizeClass = header->sizeClass;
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
    Tk3dsBlockHeader* header = HeaderOf(block);
    const uint32_t sizeClass = header->sizeClass;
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
        LetSlabsGo(c, keepPerClass < 0 ? 0 : keepPerClass);
}

size_t KeptBlockBytes3ds()
{
    // The blocks of the thread's slabs not in use, cut or not yet.
    size_t bytes = 0;
    if (kPooled)
        for (uint32_t c = 0; c < kLarge; ++c)
            for (const Tk3dsSlab* slab = tBlockStore.slabs[c]; slab; slab = slab->next)
                bytes += size_t(kSlabBlocks - slab->state.load(std::memory_order_relaxed)) * BlockBytes(c);
    return bytes;
}
