// The counting semaphore of the cache's read-ahead worker, on the
// foundation's semaphore: Post adds one signal and wakes one waiter, Wait
// takes one, waiting while there is none.
#pragma once

#include "vyksdk/foundation/VykSyncHandle.h"

class qxCacheSemaphore
{
public:
    void Post() { mSemaphore.Signal(1); }
    void Wait() { mSemaphore.Wait(1); }

private:
    VykSemaphore mSemaphore;
};
