#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <atomic>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace vyk_platform_memory_detail {

// Smaller blocks gain little: a huge page is 2 MB.
constexpr size_t kSmallestAdvisedBlock = size_t{4} << 20;

// The request that faults a range in writable (systems before it refuse it).
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

// Where the main heap ended at the last look; 0 before the first.
std::atomic<uintptr_t> gKnownHeapEnd{0};

} // namespace vyk_platform_memory_detail

void VykPlatformAdviseLargeBlock(void* block, size_t size)
{
    if (!block || size < vyk_platform_memory_detail::kSmallestAdvisedBlock)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const uintptr_t page = static_cast<uintptr_t>(pageSize);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    if (start > UINTPTR_MAX - size)
        return;
    // madvise takes whole pages: only those inside the block are advised.
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t last = (start + size) / page * page;
    if (last <= first)
        return;
    // A refusal (no huge-page support, a mapping that cannot take them) is
    // harmless: the block simply keeps ordinary pages.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void VykPlatformPopulateHeapGrowth()
{
    using vyk_platform_memory_detail::gKnownHeapEnd;
    void* end = sbrk(0);
    if (end == reinterpret_cast<void*>(-1))
        return;
    const uintptr_t current = reinterpret_cast<uintptr_t>(end);
    uintptr_t known = gKnownHeapEnd.load(std::memory_order_relaxed);
    if (current == known || !gKnownHeapEnd.compare_exchange_strong(known, current, std::memory_order_relaxed))
        return;
    // A heap that shrank, or the first look, only moves the mark.
    if (known == 0 || current < known)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const uintptr_t page = static_cast<uintptr_t>(pageSize);
    const uintptr_t first = known / page * page;
    if (current > first)
        madvise(reinterpret_cast<void*>(first), current - first, vyk_platform_memory_detail::kPopulateWrite);
}
