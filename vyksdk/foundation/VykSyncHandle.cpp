#include "vyksdk/foundation/VykSyncHandle.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <condition_variable>
#include <mutex>
#include <new>

// A semaphore's count, or an event's state (0 or 1), with the lock and the
// condition its waiters sleep on.
struct VykSyncState {
    std::mutex lock;
    std::condition_variable changed;
    int64_t count = 0;
};

VykSyncHandle::VykSyncHandle()
    : mState(new (VykMalloc(sizeof(VykSyncState))) VykSyncState())
{
}

VykSyncHandle::~VykSyncHandle()
{
    mState->~VykSyncState();
    VykFree(mState);
}

bool VykSemaphore::Wait(int32_t count)
{
    if (count < 0)
        return false;
    std::unique_lock<std::mutex> hold(mState->lock);
    for (int32_t taken = 0; taken < count; ++taken) {
        mState->changed.wait(hold, [this] { return mState->count > 0; });
        --mState->count;
    }
    return true;
}

bool VykSemaphore::Signal(int32_t count)
{
    if (count <= 0)
        return false;
    std::lock_guard<std::mutex> hold(mState->lock);
    if (mState->count > kMaxCount - count)
        return false;
    mState->count += count;
    // Waiters may each want several signals, so wake them all. Waking them under
    // the lock lets a released waiter destroy the object right away.
    mState->changed.notify_all();
    return true;
}

bool VykSyncEvent::Signal()
{
    std::lock_guard<std::mutex> hold(mState->lock);
    mState->count = 1;
    mState->changed.notify_all();
    return true;
}

bool VykSyncEvent::Reset()
{
    std::lock_guard<std::mutex> hold(mState->lock);
    mState->count = 0;
    return true;
}

bool VykSyncEvent::TryWait()
{
    std::lock_guard<std::mutex> hold(mState->lock);
    return mState->count != 0;
}

bool VykSyncEvent::Wait()
{
    std::unique_lock<std::mutex> hold(mState->lock);
    mState->changed.wait(hold, [this] { return mState->count != 0; });
    return true;
}
