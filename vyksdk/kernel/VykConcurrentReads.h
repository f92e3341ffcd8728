// Whether some scene is open for reads from several threads at once
// (VykScene::BeginConcurrentReads). While one is, the read calls that keep
// lazily made lookups in the objects (connection views by criteria, property
// name tables, key-curve hints and segments, curve-node channel slots) use
// what is already made and work the rest out without storing it, so that
// readers write nothing they share. The count is process-wide: reads
// elsewhere in the process only go without those caches meanwhile.
#pragma once

#include <atomic>

class VykConcurrentReads
{
public:
    static bool Active() { return sOpen.load(std::memory_order_acquire) != 0; }
    static void Begin() { sOpen.fetch_add(1, std::memory_order_acq_rel); }
    static void End() { sOpen.fetch_sub(1, std::memory_order_acq_rel); }

private:
    static inline std::atomic<int> sOpen{0};
};
