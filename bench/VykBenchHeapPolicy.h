// One fixed heap policy for the benchmarks that time two importers in one
// process, or large scenes against a plain loop. glibc raises its mmap
// threshold only after the first large block is freed, so without this
// whichever case runs first maps and unmaps every large block afresh (page
// faults on each run) while the others run with the raised threshold. Fixing
// the threshold at glibc's own upper value from the start gives every case
// the state glibc would reach anyway.
#pragma once

#include <malloc.h>

namespace vyk_bench_heap_policy {

inline const bool kApplied = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    return true;
}();

} // namespace vyk_bench_heap_policy
