// A recursive mutex: the thread that holds it may lock it again and must unlock
// it as many times. It must be unlocked by its owner and not be destroyed while held.
#pragma once

#include <mutex>

class VykMutex
{
public:
    explicit VykMutex(bool lockedAtCreation = false);
    virtual ~VykMutex();
    VykMutex(const VykMutex&) = delete;
    VykMutex& operator=(const VykMutex&) = delete;

    void Lock();
    // Tries again and again without yielding until it gets the lock; returns true.
    bool LockBySpinning();
    // Takes the lock only when that needs no wait; true when it did.
    bool TryLock();
    void Unlock();

private:
    std::recursive_mutex* mLock;
};

// Holds a VykMutex for the lifetime of the guard.
class VykMutexGuard
{
public:
    explicit VykMutexGuard(VykMutex& mutex) : mMutex(mutex) { mMutex.Lock(); }
    ~VykMutexGuard() { mMutex.Unlock(); }
    VykMutexGuard(const VykMutexGuard&) = delete;
    VykMutexGuard& operator=(const VykMutexGuard&) = delete;

private:
    VykMutex& mMutex;
};
