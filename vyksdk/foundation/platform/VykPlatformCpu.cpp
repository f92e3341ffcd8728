#include "vyksdk/foundation/platform/VykPlatformCpu.h"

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
