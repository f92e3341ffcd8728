// Small heap blocks recycled per thread: the blocks that objects' properties,
// connections and names make and drop all the time (value holders, pages and
// their first entry blocks, definitions, connection holders, short connection
// lists, text buffers). A block given back is kept for the next block of
// exactly its size (a larger block given back for a size is kept as one of
// that size), up to kLargest bytes, while the thread keeps at most
// kKeptBytes bytes in all. Blocks are asked from the allocation functions for the very sizes
// wanted, and kept and reused only while the allocation hooks are the
// run-time functions, so that hooks a caller installs see every block made
// and freed meanwhile, of the size it has; under the address sanitizer none
// is kept, so that a use after release is still caught.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"

#include <cstddef>
#include <cstdint>

class VykRecycledBlocks
{
public:
    // Blocks from kLeastBytes up to kLargest bytes are kept.
    static constexpr size_t kLeastBytes = sizeof(void*);
    static constexpr size_t kLargest = 512;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kKeptBytes = 0;
#else
    // Enough for the value holders, definitions and entry blocks a scene of
    // tens of thousands of objects gives back when it is cleared, so that
    // the next read of such a scene takes them again instead of the heap.
    static constexpr size_t kKeptBytes = 4096 * 1024;
#endif

    // A block of size bytes; raises std::bad_alloc like VykMalloc.
    static void* Take(size_t size)
    {
        VykRecycledBlocks* kept =
            size >= kLeastBytes && size <= kLargest && VykAllocHooksAreRunTime() ? OfThread() : nullptr;
        if (kept) {
            if (FreeBlock* block = kept->mFree[size - 1]) {
                kept->mFree[size - 1] = block->next;
                kept->mKeptBytes -= size;
                // The blocks given back lie all over the heap: the next one
                // of this size is fetched while the caller fills this one.
                __builtin_prefetch(block->next, 1);
                return block;
            }
        }
        return VykMalloc(size);
    }

    // Gives back a block Take returned for size bytes (the same size), or any
    // block of the allocation functions holding at least size bytes; null is
    // ignored.
    static void Give(void* block, size_t size)
    {
        if (!block)
            return;
        VykRecycledBlocks* kept =
            size >= kLeastBytes && size <= kLargest && VykAllocHooksAreRunTime() ? OfThread() : nullptr;
        if (!kept || kept->mKeptBytes + size > kKeptBytes) {
            VykFree(block);
            return;
        }
        FreeBlock* freed = static_cast<FreeBlock*>(block);
        freed->next = kept->mFree[size - 1];
        kept->mFree[size - 1] = freed;
        kept->mKeptBytes += size;
    }

    VykRecycledBlocks(const VykRecycledBlocks&) = delete;
    VykRecycledBlocks& operator=(const VykRecycledBlocks&) = delete;

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    static_assert(sizeof(FreeBlock) == kLeastBytes);

    VykRecycledBlocks() = default;
    ~VykRecycledBlocks()
    {
        sGone = true;
        // The kept blocks came from the run-time functions, whatever hooks
        // are installed now.
        const VykFreeHandler runTimeFree = VykGetDefaultFreeHandler();
        for (FreeBlock*& list : mFree) {
            while (FreeBlock* block = list) {
                list = block->next;
                runTimeFree(block);
            }
        }
    }

    // The thread's blocks; null once they were freed as the thread ends
    // (blocks released after that go straight back to the allocator).
    static VykRecycledBlocks* OfThread()
    {
        if (sGone)
            return nullptr;
        thread_local VykRecycledBlocks blocks;
        return &blocks;
    }

    static inline thread_local bool sGone = false;

    // The free blocks of each size, by size less one.
    FreeBlock* mFree[kLargest] = {};
    size_t mKeptBytes = 0;
};
