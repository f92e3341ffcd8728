/*
 * Answers two questions about the processor: whether the wide vector instructions can be used, and
 * how many processors the thread may run on.
 */
#include "vyksdk/foundation/platform/VykPlatformCpu.h"

#include <sched.h>
#include <unistd.h>

bool VykPlatformHasWideVectors()
{
#if defined(__x86_64__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
               __builtin_cpu_supports("popcnt");
    }();
    return has;
#else
    return false;
#endif
}

int VykPlatformUsableCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the system's mask is larger than cpu_set_t; the count of online
    // processors then stands in.
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}
