#include "vyksdk/kernel/VykObjectBlockPool.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VYK_POOL_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define VYK_POOL_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define VYK_POOL_POISON(block, size) ((void)(block), (void)(size))
#define VYK_POOL_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace vyk_object_block_pool_detail {

constexpr size_t RoundUp(size_t size, size_t step) { return (size + step - 1) / step * step; }

// The alignment of a page room: the page and its entries hold nothing
// aligned more strictly than a pointer (VykObject::TakeBlock checks).
constexpr size_t kPageRoomAlignment = alignof(void*);

// Slots of a size class's first slab. A later slab holds a quarter of the
// size's live objects (up to the largest slab): while objects are made, the
// slots not used yet stay within a quarter of those in use, where slabs
// doubling in size could leave as many unused as used.
constexpr int kFirstSlabSlots = 64;
constexpr int64_t kSlabShareOfLive = 4;
// Bytes before a slab's first slot: its header, in whole granules.
constexpr size_t kSlabHeader = 64;
constexpr size_t kHugePage = size_t{2} << 20;

// Blocks of their own kept per size for the next object of that size, and
// the bytes a pool keeps so in all.
constexpr int32_t kKeptBlocksPerSize = VykObjectBlockPool::kPooledFrom;
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kKeptBlockBytes = 0;
#else
constexpr size_t kKeptBlockBytes = size_t{512} << 10;
#endif

} // namespace vyk_object_block_pool_detail

// A slab: this header, then its slots. Freed slots are chained through
// their first bytes; slots never used yet follow `unused`.
struct VykObjectBlockPool::Slab
{
    // The VykMalloc block the slab sits in (a largest slab starts at the
    // first huge-page boundary inside it).
    void* block = nullptr;
    Slab* prevOpen = nullptr;
    Slab* nextOpen = nullptr;
    void* freeSlots = nullptr;
    char* unused = nullptr;
    char* end = nullptr;
    int32_t live = 0;
    bool open = false;
};

struct VykObjectBlockPool::SizeClass
{
    size_t slotSize = 0;
    // Live objects of this size, in slabs or in blocks of their own.
    int64_t live = 0;
    // Slabs with a free slot, the latest first.
    Slab* open = nullptr;
    // An empty slab kept while the size is busy, so that an object made and
    // destroyed at a slab's edge does not make and free a slab each time.
    Slab* spare = nullptr;
    // Every slab, by address (to find the slab of a slot given back).
    VykArray<Slab*> slabs;
    // Blocks of their own given back, chained through their first bytes.
    void* kept = nullptr;
    int32_t keptCount = 0;
};

VykObjectBlockPool::~VykObjectBlockPool()
{
    if (!mClasses[0])
        return;
    for (SizeClass*& sizeClass : mClasses) {
        while (void* kept = sizeClass->kept) {
            sizeClass->kept = *static_cast<void**>(kept);
            // Kept blocks came from the run-time allocator, whatever the
            // hooks are now.
            VykGetDefaultFreeHandler()(kept);
        }
        // An object still living in a slab keeps it (it was not destroyed
        // before its manager: its memory stays valid, as a heap block would).
        for (int i = sizeClass->slabs.GetCount() - 1; i >= 0; --i) {
            if (sizeClass->slabs[i]->live == 0)
                FreeSlab(*sizeClass, sizeClass->slabs[i]);
        }
        sizeClass->~SizeClass();
    }
    // The records share one block, which the first one starts.
    VykFree(mClasses[0]);
    for (SizeClass*& sizeClass : mClasses)
        sizeClass = nullptr;
}

VykObjectBlockPool::SizeClass* VykObjectBlockPool::UseClass(int index, size_t slotSize)
{
    if (!mClasses[0]) {
        // Every size's record at once, with the pool's first block: a size
        // taken for the first time later on allocates nothing.
        SizeClass* records = static_cast<SizeClass*>(VykMalloc(sizeof(SizeClass) * kClassCount));
        for (int i = 0; i < kClassCount; ++i) {
            mClasses[i] = new (records + i) SizeClass();
            mClasses[i]->slotSize = static_cast<size_t>(i + 1) * kGranule;
        }
    }
    assert(mClasses[index]->slotSize == slotSize);
    (void)slotSize;
    return mClasses[index];
}

VykObjectBlockPool::Block VykObjectBlockPool::Take(size_t size, size_t pageSize)
{
    using vyk_object_block_pool_detail::RoundUp;
    using vyk_object_block_pool_detail::kPageRoomAlignment;
    Block block;
    // The page room follows the object at the next word: the slot, not each
    // part, is rounded to whole granules.
    const size_t objectBytes = RoundUp(size, kPageRoomAlignment);
    size_t slotSize = pageSize > 0 ? RoundUp(objectBytes + pageSize, kGranule) : RoundUp(size, kGranule);
    if (slotSize > kLargestSlot && RoundUp(size, kGranule) <= kLargestSlot) {
        // Its page goes apart.
        pageSize = 0;
        slotSize = RoundUp(size, kGranule);
    }
    if (size == 0 || slotSize > kLargestSlot) {
        block.memory = VykMalloc(size);
        return block;
    }
    const int index = static_cast<int>(slotSize / kGranule) - 1;
    SizeClass& sizeClass = *UseClass(index, slotSize);
    block.sizeClass = static_cast<uint8_t>(index + 1);
    if (!sizeClass.open && sizeClass.live < kPooledFrom) {
        // A block of its own, page room included: a kept one when there is one.
        char* memory;
        // Kept blocks come from and go back to the run-time functions only:
        // hooks a caller installs see every block made and freed meanwhile.
        if (sizeClass.kept && VykAllocHooksAreRunTime()) {
            memory = static_cast<char*>(sizeClass.kept);
            sizeClass.kept = *reinterpret_cast<void**>(memory);
            --sizeClass.keptCount;
            mKeptBytes -= slotSize;
        } else {
            memory = static_cast<char*>(VykMalloc(slotSize));
        }
        block.memory = memory;
        block.pageRoom = pageSize > 0 ? memory + objectBytes : nullptr;
        ++sizeClass.live;
        return block;
    }
    Slab* slab = sizeClass.open ? sizeClass.open : NewSlab(sizeClass);
    char* slot;
    if (slab->freeSlots) {
        slot = static_cast<char*>(slab->freeSlots);
        VYK_POOL_UNPOISON(slot, slotSize);
        slab->freeSlots = *reinterpret_cast<void**>(slot);
    } else {
        slot = slab->unused;
        slab->unused += slotSize;
        VYK_POOL_UNPOISON(slot, slotSize);
    }
    if (slab == sizeClass.spare)
        sizeClass.spare = nullptr;
    ++slab->live;
    ++sizeClass.live;
    if (!slab->freeSlots && slab->unused + slotSize > slab->end) {
        // Full: out of the open list.
        sizeClass.open = slab->nextOpen;
        if (slab->nextOpen)
            slab->nextOpen->prevOpen = nullptr;
        slab->nextOpen = nullptr;
        slab->open = false;
    }
    block.memory = slot;
    block.pageRoom = pageSize > 0 ? slot + objectBytes : nullptr;
    block.inSlab = true;
    return block;
}

VykObjectBlockPool::Slab* VykObjectBlockPool::NewSlab(SizeClass& sizeClass)
{
    using vyk_object_block_pool_detail::kFirstSlabSlots;
    using vyk_object_block_pool_detail::kSlabHeader;
    static_assert(sizeof(Slab) <= kSlabHeader && kSlabHeader % kGranule == 0);
    using vyk_object_block_pool_detail::kHugePage;
    const size_t largestSlots = (kLargestSlab - kSlabHeader) / sizeClass.slotSize;
    using vyk_object_block_pool_detail::kSlabShareOfLive;
    const size_t share = static_cast<size_t>(std::max<int64_t>(kFirstSlabSlots, sizeClass.live / kSlabShareOfLive));
    const size_t slots = std::min(largestSlots, share);
    const size_t bytes = kSlabHeader + slots * sizeClass.slotSize;
    // A largest slab is placed on a huge-page boundary and advised as a whole
    // before its first use, so that its pages are filled in huge steps.
    const bool largest = slots == largestSlots;
    const size_t blockBytes = largest ? bytes + kHugePage : bytes;
    void* block = VykMalloc(blockBytes);
    char* memory = static_cast<char*>(block);
    if (largest) {
        VykPlatformAdviseLargeBlock(block, blockBytes);
        const uintptr_t start = reinterpret_cast<uintptr_t>(block);
        memory += (kHugePage - start % kHugePage) % kHugePage;
    }
    Slab* slab = new (memory) Slab();
    slab->block = block;
    slab->unused = memory + kSlabHeader;
    slab->end = memory + bytes;
    VYK_POOL_POISON(slab->unused, bytes - kSlabHeader);
    try {
        Slab** at = std::lower_bound(sizeClass.slabs.begin(), sizeClass.slabs.end(), slab, std::less<Slab*>());
        sizeClass.slabs.InsertAt(static_cast<int>(at - sizeClass.slabs.begin()), slab);
    } catch (...) {
        VYK_POOL_UNPOISON(slab->unused, bytes - kSlabHeader);
        VykFree(block);
        throw;
    }
    slab->open = true;
    slab->nextOpen = sizeClass.open;
    if (sizeClass.open)
        sizeClass.open->prevOpen = slab;
    sizeClass.open = slab;
    return slab;
}

void VykObjectBlockPool::FreeSlab(SizeClass& sizeClass, Slab* slab)
{
    if (slab->open) {
        if (slab->prevOpen)
            slab->prevOpen->nextOpen = slab->nextOpen;
        else
            sizeClass.open = slab->nextOpen;
        if (slab->nextOpen)
            slab->nextOpen->prevOpen = slab->prevOpen;
    }
    if (sizeClass.spare == slab)
        sizeClass.spare = nullptr;
    Slab** at = std::lower_bound(sizeClass.slabs.begin(), sizeClass.slabs.end(), slab, std::less<Slab*>());
    if (at != sizeClass.slabs.end() && *at == slab)
        sizeClass.slabs.RemoveAt(static_cast<int>(at - sizeClass.slabs.begin()));
    VYK_POOL_UNPOISON(reinterpret_cast<char*>(slab) + vyk_object_block_pool_detail::kSlabHeader,
                      static_cast<size_t>(slab->end - reinterpret_cast<char*>(slab)) -
                          vyk_object_block_pool_detail::kSlabHeader);
    void* block = slab->block;
    slab->~Slab();
    VykFree(block);
}

void VykObjectBlockPool::Give(void* memory, uint8_t sizeClassNumber, bool inSlab)
{
    SizeClass* sizeClass = sizeClassNumber > 0 ? mClasses[sizeClassNumber - 1] : nullptr;
    if (!sizeClass) {
        VykFree(memory);
        return;
    }
    --sizeClass->live;
    if (!inSlab) {
        using namespace vyk_object_block_pool_detail;
        if (sizeClass->keptCount < kKeptBlocksPerSize && mKeptBytes + sizeClass->slotSize <= kKeptBlockBytes &&
            VykAllocHooksAreRunTime()) {
            *static_cast<void**>(memory) = sizeClass->kept;
            sizeClass->kept = memory;
            ++sizeClass->keptCount;
            mKeptBytes += sizeClass->slotSize;
        } else {
            VykFree(memory);
        }
    } else {
        // The slab is the last one starting at or before the slot.
        Slab** at = std::upper_bound(sizeClass->slabs.begin(), sizeClass->slabs.end(), static_cast<Slab*>(memory),
                                     std::less<Slab*>());
        Slab* slab = *(at - 1);
        *reinterpret_cast<void**>(memory) = slab->freeSlots;
        slab->freeSlots = memory;
        VYK_POOL_POISON(memory, sizeClass->slotSize);
        --slab->live;
        if (!slab->open) {
            slab->open = true;
            slab->prevOpen = nullptr;
            slab->nextOpen = sizeClass->open;
            if (sizeClass->open)
                sizeClass->open->prevOpen = slab;
            sizeClass->open = slab;
        }
        if (slab->live == 0) {
            if (sizeClass->live >= kPooledFrom && !sizeClass->spare)
                sizeClass->spare = slab;
            else if (slab != sizeClass->spare)
                FreeSlab(*sizeClass, slab);
        }
    }
    // A size no longer busy keeps no empty slab.
    if (sizeClass->spare && sizeClass->live < kPooledFrom)
        FreeSlab(*sizeClass, sizeClass->spare);
}

int VykObjectBlockPool::GetSlabCount() const
{
    int count = 0;
    for (const SizeClass* sizeClass : mClasses)
        count += sizeClass ? sizeClass->slabs.GetCount() : 0;
    return count;
}

int64_t VykObjectBlockPool::GetSlabSlotCount() const
{
    int64_t count = 0;
    for (const SizeClass* sizeClass : mClasses) {
        if (sizeClass) {
            for (const Slab* slab : sizeClass->slabs)
                count += (slab->end - reinterpret_cast<const char*>(slab) - vyk_object_block_pool_detail::kSlabHeader) /
                         static_cast<int64_t>(sizeClass->slotSize);
        }
    }
    return count;
}

int64_t VykObjectBlockPool::GetPooledCount() const
{
    int64_t count = 0;
    for (const SizeClass* sizeClass : mClasses) {
        if (sizeClass) {
            for (const Slab* slab : sizeClass->slabs)
                count += slab->live;
        }
    }
    return count;
}
