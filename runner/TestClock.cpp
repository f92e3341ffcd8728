#include "runner/TestClock.h"

#include "vyksdk/foundation/platform/VykPlatformTime.h"

int64_t TestClock::Now()
{
    // The platform counter runs at 1,000,000,000 ticks per second.
    return VykPlatformGetCounter();
}
