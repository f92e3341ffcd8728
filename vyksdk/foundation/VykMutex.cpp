/*
 * Wraps a recursive mutex built in place in memory from VykMalloc, which is why the destructor
 * must end it by hand before handing the memory to VykFree.
 */
#include "vyksdk/foundation/VykMutex.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <new>

VykMutex::VykMutex(bool lockedAtCreation)
    : mLock(new (VykMalloc(sizeof(std::recursive_mutex))) std::recursive_mutex())
{
    if (lockedAtCreation)
        mLock->lock();
}

VykMutex::~VykMutex()
{
    mLock->~recursive_mutex();
    VykFree(mLock);
}

void VykMutex::Lock()
{
    mLock->lock();
}

bool VykMutex::LockBySpinning()
{
    while (!mLock->try_lock()) {
    }
    return true;
}

bool VykMutex::TryLock()
{
    return mLock->try_lock();
}

void VykMutex::Unlock()
{
    mLock->unlock();
}
