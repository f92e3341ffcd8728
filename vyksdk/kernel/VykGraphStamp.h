// A process-wide counter that moves on every change of a connection list or
// of a property tree: read paths keep answers worked out from connections and
// property trees (a channel's curve, a node's parent) for one value of it.
#pragma once

#include <atomic>
#include <cstdint>

class VykGraphStamp
{
public:
    // Never 0, so 0 can stand for "nothing cached yet".
    static uint64_t Get() { return sValue.load(std::memory_order_relaxed); }
    static void Advance() { sValue.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> sValue{1};
};
