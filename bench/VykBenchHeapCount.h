// Counts the heap bytes in use by replacing the program's malloc family over
// glibc's, and reports their peak while a measured piece of work runs. Every
// malloc of the program is counted, so two importers in one process are
// measured alike. It defines malloc and its kin: include it in one source
// file of a benchmark program only.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Under a sanitizer, whose run-time owns the malloc family, nothing is
// counted (peak 0).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VYK_BENCH_COUNT_HEAP 0
#else
#define VYK_BENCH_COUNT_HEAP 1
#endif

#if VYK_BENCH_COUNT_HEAP
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}
#endif

namespace vyk_bench_heap_count {

std::atomic<bool> gCounting{false};
std::atomic<int64_t> gInUse{0};
std::atomic<int64_t> gPeak{0};

inline void Add(void* block)
{
    if (!block || !gCounting.load(std::memory_order_relaxed))
        return;
    const int64_t now = gInUse.fetch_add(int64_t(malloc_usable_size(block)), std::memory_order_relaxed) +
                        int64_t(malloc_usable_size(block));
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

inline void Remove(void* block)
{
    if (block && gCounting.load(std::memory_order_relaxed))
        gInUse.fetch_sub(int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
}

// Runs work with counting on and returns the peak of the bytes in use above
// those in use when it started (blocks freed that were made before count
// below that start, so the peak is never less than 0).
template <typename Work>
int64_t PeakBytesOf(Work work)
{
    gInUse.store(0);
    gPeak.store(0);
    gCounting.store(true);
    work();
    gCounting.store(false);
    return gPeak.load();
}

// Times read (a callable returning false when the file is refused) after one
// untimed read, by which the heap has grown to what a read needs; then sets
// the counter peakHeapMB to the peak of one more read, and one item per
// state.range(0).
template <typename Read>
void TimeReadsWithPeak(benchmark::State& state, Read read, const char* refused)
{
    read();
    for (auto _ : state) {
        if (!read()) {
            state.SkipWithError(refused);
            break;
        }
    }
    const int64_t peak = PeakBytesOf(read);
    state.counters["peakHeapMB"] = double(peak) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace vyk_bench_heap_count

#if VYK_BENCH_COUNT_HEAP
extern "C" {
void* malloc(size_t size) noexcept
{
    void* block = __libc_malloc(size);
    vyk_bench_heap_count::Add(block);
    return block;
}

void* calloc(size_t count, size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    vyk_bench_heap_count::Add(block);
    return block;
}

void* realloc(void* block, size_t size) noexcept
{
    vyk_bench_heap_count::Remove(block);
    void* grown = __libc_realloc(block, size);
    // A failed realloc keeps the old block.
    vyk_bench_heap_count::Add(grown ? grown : (size ? block : nullptr));
    return grown;
}

void* memalign(size_t alignment, size_t size) noexcept
{
    void* block = __libc_memalign(alignment, size);
    vyk_bench_heap_count::Add(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    void* block = __libc_memalign(alignment, size);
    if (!block)
        return ENOMEM;
    vyk_bench_heap_count::Add(block);
    *out = block;
    return 0;
}

void free(void* block) noexcept
{
    vyk_bench_heap_count::Remove(block);
    __libc_free(block);
}
}
#endif
