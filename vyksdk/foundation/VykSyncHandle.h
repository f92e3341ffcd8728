// Waitable synchronisation objects: a counting semaphore and a manual-reset event.
// Their waits have no time-out (except VykSyncEvent::TryWait, which never waits).
#pragma once

#include <cstdint>

struct VykSyncState;

// Owns the shared state that the derived objects wait on.
class VykSyncHandle
{
public:
    virtual ~VykSyncHandle();
    VykSyncHandle(const VykSyncHandle&) = delete;
    VykSyncHandle& operator=(const VykSyncHandle&) = delete;

protected:
    VykSyncHandle();

    VykSyncState* mState;
};

// A semaphore with initial count 0 and the largest count kMaxCount.
class VykSemaphore : public VykSyncHandle
{
public:
    static constexpr int64_t kMaxCount = 0x7fffffff;

    VykSemaphore() = default;

    // Takes count signals one at a time, waiting for each; true when all were
    // taken (at once for 0); false for a negative count.
    bool Wait(int32_t count);
    // Adds count signals; false, adding nothing, when count is not positive or the
    // total would pass kMaxCount.
    bool Signal(int32_t count);
};

// A manual-reset event, initially not signalled: once signalled it releases every
// waiter, present and future, until Reset.
class VykSyncEvent : public VykSyncHandle
{
public:
    VykSyncEvent() = default;

    bool Signal();
    bool Reset();
    // True when the event is signalled; never waits.
    bool TryWait();
    // Waits until the event is signalled; returns true.
    bool Wait();
};
