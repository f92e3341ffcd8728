/*
 * Finds the calling thread's kernel id and reads or sets niceness by such an id, relying on Linux
 * applying PRIO_PROCESS to a single thread.
 */
#include "vyksdk/foundation/platform/VykPlatformThread.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

int64_t VykPlatformGetThreadId()
{
    return static_cast<int64_t>(gettid());
}

bool VykPlatformGetThreadNice(int64_t threadId, int& nice)
{
    if (threadId <= 0)
        return false;
    // -1 is a valid niceness, so failure shows only through errno.
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    if (value == -1 && errno != 0)
        return false;
    nice = value;
    return true;
}

bool VykPlatformSetThreadNice(int64_t threadId, int nice)
{
    // setpriority takes id 0 as the caller and silently clamps the niceness, so both are refused
    // first.
    if (threadId <= 0 || nice < -20 || nice > 19)
        return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}
