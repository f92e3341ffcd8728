// A spin lock that yields its time slice while it waits, and a last-in-first-out
// stack of free memory blocks guarded by the same kind of flag. Both are meant
// for hold times of a few instructions; neither is fair nor recursive.
#pragma once

#include <cstdint>

class VykSpinLock
{
public:
    VykSpinLock() = default;
    VykSpinLock(const VykSpinLock&) = delete;
    VykSpinLock& operator=(const VykSpinLock&) = delete;

    // Takes the flag, yielding the processor between tries; waits without bound.
    void Lock();
    void Unlock();

private:
    alignas(8) int64_t mFlag = 0; // 0 free, 1 held
};

// Free blocks linked through their first pointer-sized word, so every block
// pushed must be at least sizeof(void*) bytes.
class VykSpinStack
{
public:
    VykSpinStack() = default;
    VykSpinStack(const VykSpinStack&) = delete;
    VykSpinStack& operator=(const VykSpinStack&) = delete;

    // Push ignores a null block. Pop returns null when the stack is empty (without
    // taking the flag when it is seen empty up front).
    void Push(void* block);
    void* Pop();

    // The same without the flag, for a stack that only one thread uses.
    void PushUnlocked(void* block);
    void* PopUnlocked();

private:
    void LockFlag();
    void UnlockFlag();

    alignas(8) int64_t mFlag = 0;
    void* mHead = nullptr;
};
