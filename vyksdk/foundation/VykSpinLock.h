// The lock named for short hold times, and a last-in-first-out stack of free
// memory blocks guarded by one. Both are thin layers over std::mutex: on the
// uncontended path their users take it is faster than a hand-made spin flag
// (bench/VykProgressTrackerBench.cpp), and a waiter sleeps instead of
// spinning while a descheduled holder keeps the lock. Neither is fair nor
// recursive.
#pragma once

#include <atomic>
#include <mutex>

class VykSpinLock
{
public:
    VykSpinLock() = default;
    VykSpinLock(const VykSpinLock&) = delete;
    VykSpinLock& operator=(const VykSpinLock&) = delete;

    // Waits without bound.
    void Lock() { mMutex.lock(); }
    void Unlock() { mMutex.unlock(); }
    // For std::lock_guard and std::unique_lock.
    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }

private:
    std::mutex mMutex;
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
    // taking the lock when it is seen empty up front).
    void Push(void* block);
    void* Pop();

    // The same without the lock, for a stack that only one thread uses.
    void PushUnlocked(void* block);
    void* PopUnlocked();

private:
    std::mutex mMutex;
    // Read without the lock by Pop's empty test, so every access is atomic;
    // the lock orders the accesses made while it is held.
    std::atomic<void*> mHead{nullptr};
};
