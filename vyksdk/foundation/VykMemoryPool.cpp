/*
 * Recycles equal-sized blocks through a free store. Release is the way in and Pop the way out, for
 * Allocate and FreeAll alike, so the count follows the store; a concurrent pool takes the atomic
 * form of each step.
 */
#include "vyksdk/foundation/VykMemoryPool.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykAtomic.h"

#include <algorithm>

VykMemoryPool::VykMemoryPool(size_t blockSize, int64_t blockCount, bool resizable, bool concurrent)
    : mBlockLimit(resizable ? INT64_MAX : blockCount),
      mBlockSize(blockSize),
      mResizable(resizable),
      mConcurrent(concurrent)
{
    if (blockSize == 0)
        return;
    try {
        for (int64_t i = 0; i < blockCount; ++i)
            Release(NewBlock());
    } catch (...) {
        // The destructor does not run when a constructor throws, so the blocks made so far are
        // freed here.
        FreeAll();
        throw;
    }
}

VykMemoryPool::~VykMemoryPool()
{
    FreeAll();
}

// The free store links blocks through their first word, so no block is smaller
// than a pointer, whatever size was asked for.
void* VykMemoryPool::NewBlock() const
{
    return VykMalloc(std::max(mBlockSize, sizeof(void*)));
}

void* VykMemoryPool::Pop()
{
    void* block = mConcurrent ? mFreeStore.Pop() : mFreeStore.PopUnlocked();
    if (!block)
        return nullptr;
    if (mConcurrent)
        VykAtomicDecrement(&mFreeCount);
    else
        --mFreeCount;
    return block;
}

void* VykMemoryPool::Allocate()
{
    if (void* block = Pop())
        return block;
    // The limit is compared with the blocks in the store, not those handed out: an empty pool
    // built with 4 blocks has 0 < 4 and gets a new one.
    if (GetFreeCount() < mBlockLimit || mResizable)
        return NewBlock();
    return nullptr;
}

void VykMemoryPool::Release(void* block)
{
    if (!block)
        return;
    if (mConcurrent) {
        mFreeStore.Push(block);
        VykAtomicIncrement(&mFreeCount);
        return;
    }
    mFreeStore.PushUnlocked(block);
    ++mFreeCount;
}

void VykMemoryPool::FreeAll()
{
    while (void* block = Pop())
        VykFree(block);
}

int64_t VykMemoryPool::GetFreeCount() const
{
    if (!mConcurrent)
        return mFreeCount;
    return VykAtomicLoad(const_cast<int64_t*>(&mFreeCount));
}
