/*
 * Links free blocks into a stack through their own first word; the locked calls wrap the unlocked
 * ones.
 */
#include "vyksdk/foundation/VykSpinLock.h"

void VykSpinStack::Push(void* block)
{
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    PushUnlocked(block);
}

void* VykSpinStack::Pop()
{
    // Only a shortcut: another thread may take the last block before the lock is held, so
    // PopUnlocked tests again.
    if (!mHead.load(std::memory_order_relaxed))
        return nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    return PopUnlocked();
}

void VykSpinStack::PushUnlocked(void* block)
{
    if (!block)
        return;
    *static_cast<void**>(block) = mHead.load(std::memory_order_relaxed);
    mHead.store(block, std::memory_order_relaxed);
}

void* VykSpinStack::PopUnlocked()
{
    void* block = mHead.load(std::memory_order_relaxed);
    if (!block)
        return nullptr;
    mHead.store(*static_cast<void**>(block), std::memory_order_relaxed);
    return block;
}
