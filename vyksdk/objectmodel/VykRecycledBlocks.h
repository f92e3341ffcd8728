// Small heap blocks recycled per thread: the blocks that objects' properties
// and connections make and drop all the time (value holders, pages and their
// first entry blocks, connection holders, short connection lists). Sizes
// round up to 16-byte classes of at most kLargest bytes, and each thread
// keeps up to kKeptBytesPerClass bytes of free blocks per class. Blocks are kept and reused only while the allocation hooks are
// the run-time functions, so that hooks a caller installs see every block
// made and freed meanwhile; under the address sanitizer none is kept, so
// that a use after release is still caught.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"

#include <cstddef>
#include <cstdint>

class VykRecycledBlocks
{
public:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kLargest = 512;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kKeptBytesPerClass = 0;
#else
    static constexpr size_t kKeptBytesPerClass = 32 * 1024;
#endif

    // A block of at least size bytes; raises std::bad_alloc like VykMalloc.
    static void* Take(size_t size)
    {
        if (size == 0 || size > kLargest)
            return VykMalloc(size);
        const size_t index = (size - 1) / kGranule;
        // A block made under other hooks may be kept later: it has its class's size too.
        VykRecycledBlocks* kept = HooksAreRunTime() ? OfThread() : nullptr;
        if (kept && kept->mFree[index]) {
            FreeBlock* block = kept->mFree[index];
            kept->mFree[index] = block->next;
            --kept->mCount[index];
            return block;
        }
        return VykMalloc((index + 1) * kGranule);
    }

    // Gives back a block Take returned for size bytes (the same size); null is ignored.
    static void Give(void* block, size_t size)
    {
        if (!block)
            return;
        VykRecycledBlocks* kept =
            size != 0 && size <= kLargest && HooksAreRunTime() ? OfThread() : nullptr;
        const size_t index = size == 0 ? 0 : (size - 1) / kGranule;
        if (!kept || static_cast<size_t>(kept->mCount[index]) * (index + 1) * kGranule >= kKeptBytesPerClass) {
            VykFree(block);
            return;
        }
        FreeBlock* freed = static_cast<FreeBlock*>(block);
        freed->next = kept->mFree[index];
        kept->mFree[index] = freed;
        ++kept->mCount[index];
    }

    // Whether a block of oldSize bytes from Take can serve newSize bytes as it is.
    static bool Fits(size_t oldSize, size_t newSize)
    {
        return oldSize != 0 && oldSize <= kLargest && newSize <= kLargest &&
               (newSize - 1) / kGranule == (oldSize - 1) / kGranule;
    }

    VykRecycledBlocks(const VykRecycledBlocks&) = delete;
    VykRecycledBlocks& operator=(const VykRecycledBlocks&) = delete;

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    static constexpr size_t kClassCount = kLargest / kGranule;

    VykRecycledBlocks() = default;
    ~VykRecycledBlocks()
    {
        sGone = true;
        for (size_t i = 0; i < kClassCount; ++i) {
            while (FreeBlock* block = mFree[i]) {
                mFree[i] = block->next;
                VykFree(block);
            }
        }
    }

    static bool HooksAreRunTime()
    {
        return VykGetMallocHandler() == VykGetDefaultMallocHandler() &&
               VykGetFreeHandler() == VykGetDefaultFreeHandler();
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

    FreeBlock* mFree[kClassCount] = {};
    int32_t mCount[kClassCount] = {};
};
