// A pool of fixed-size memory blocks that keeps released blocks for reuse instead
// of returning them to the allocator. A concurrent pool may be shared by threads;
// a plain one belongs to one thread.
#pragma once

#include "vyksdk/foundation/VykSpinLock.h"

#include <cstddef>
#include <cstdint>

class VykMemoryPool
{
public:
    // Allocates blockCount blocks up front (none when blockSize is 0). The block
    // limit is blockCount, or unlimited when resizable.
    VykMemoryPool(size_t blockSize, int64_t blockCount, bool resizable, bool concurrent);
    // Frees the blocks in the pool; blocks still handed out stay the caller's.
    ~VykMemoryPool();
    VykMemoryPool(const VykMemoryPool&) = delete;
    VykMemoryPool& operator=(const VykMemoryPool&) = delete;

    // A block from the pool, or a new one when the pool is empty and may grow;
    // null only from an empty, non-resizable pool built with no blocks.
    void* Allocate();
    // Gives a block of this pool back; null is ignored.
    void Release(void* block);
    // Frees every block in the pool; the pool stays usable.
    void FreeAll();

    // Blocks held in the pool (approximate while concurrent calls are in flight).
    int64_t GetFreeCount() const;
    size_t GetBlockSize() const { return mBlockSize; }
    int64_t GetBlockLimit() const { return mBlockLimit; }
    bool IsResizable() const { return mResizable; }
    bool IsConcurrent() const { return mConcurrent; }

private:
    void* NewBlock() const;
    void* Pop();

    int64_t mBlockLimit;
    alignas(8) int64_t mFreeCount = 0;
    VykSpinStack mFreeStore;
    size_t mBlockSize;
    bool mResizable;
    bool mConcurrent;
};
