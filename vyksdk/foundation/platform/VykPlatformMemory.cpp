#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace vyk_platform_memory_detail {

// Smaller blocks gain little: a huge page is 2 MB.
constexpr size_t kSmallestAdvisedBlock = size_t{4} << 20;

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
