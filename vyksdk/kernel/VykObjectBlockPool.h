// The blocks a manager's objects live in, pooled by size: once a size has
// many live objects, new ones are carved one after another from large shared
// blocks (slabs), each holding the object and its root page together, so
// that making an object costs about what storing it costs and the objects of
// one scene sit side by side in memory. A size with few live objects keeps
// one heap block per object (with its page room too), and a slab whose
// objects are all gone is freed at once. Blocks of their own given back are
// kept for the next object of their size, a few per size within one byte
// budget per pool, while the allocation hooks are the run-time functions
// (never under the address sanitizer); they are freed with the pool.
#pragma once

#include "vyksdk/foundation/VykArray.h"

#include <cstddef>
#include <cstdint>

class VykObjectBlockPool
{
public:
    // Where a new object goes: memory for size bytes, and (for a pooled
    // block asked with a page size) room for a root page right after the
    // object.
    struct Block
    {
        void* memory = nullptr;
        void* pageRoom = nullptr;
        // 0 for a block no size class counts, else the size class plus one.
        uint8_t sizeClass = 0;
        // Carved from a slab (else a VykMalloc block of its own).
        bool inSlab = false;
        // The entries the page room holds after the page (set by the
        // caller that asked for them; see VykPropertyPage::RoomBytes).
        uint8_t pageRoomNodes = 0;
    };

    VykObjectBlockPool() = default;
    VykObjectBlockPool(const VykObjectBlockPool&) = delete;
    VykObjectBlockPool& operator=(const VykObjectBlockPool&) = delete;
    // Frees the slabs; a slab still holding a live object is left alone.
    ~VykObjectBlockPool();

    // A block for an object of size bytes whose root page needs pageSize
    // bytes (0: no room for a page); raises std::bad_alloc like VykMalloc.
    Block Take(size_t size, size_t pageSize);
    // Gives back a block that Take returned (sizeClass and inSlab as it
    // returned them).
    void Give(void* memory, uint8_t sizeClass, bool inSlab);

    // Objects of one size class alive before new ones are carved from slabs.
    static constexpr int kPooledFrom = 32;
    // Slots are multiples of this; larger objects always get blocks of their
    // own. An object that fits but not with its page room goes without it.
    static constexpr size_t kGranule = 16;
    static constexpr size_t kLargestSlot = 2048;
    // Bytes of the largest slab (large enough to be backed by huge pages).
    static constexpr size_t kLargestSlab = size_t{8} << 20;

    // Statistics: slabs held, the slots they hold (used or not), and the
    // objects living in them.
    int GetSlabCount() const;
    int64_t GetSlabSlotCount() const;
    int64_t GetPooledCount() const;

private:
    struct Slab;
    struct SizeClass;

    static constexpr int kClassCount = static_cast<int>(kLargestSlot / kGranule);

    SizeClass* UseClass(int index, size_t slotSize);
    Slab* NewSlab(SizeClass& sizeClass);
    void FreeSlab(SizeClass& sizeClass, Slab* slab);

    SizeClass* mClasses[kClassCount] = {};
    // Bytes of the blocks of their own kept for reuse.
    size_t mKeptBytes = 0;
};
