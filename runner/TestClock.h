// The monotonic clock that the timing tests read around their timed regions.
#pragma once

#include <cstdint>

struct TestClock {
    // Nanoseconds since an arbitrary start; never goes backwards.
    static int64_t Now();
    // Whole milliseconds from start to end, truncated toward zero.
    static int64_t ElapsedMilliseconds(int64_t start, int64_t end) { return (end - start) / 1000000; }
};
