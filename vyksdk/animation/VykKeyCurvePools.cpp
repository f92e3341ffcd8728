/*
 * Keeps a fixed table of memory pools that are created together, handed out by index and freed
 * together. There is no use count, so the caller must know when the last user is gone.
 */
#include "vyksdk/animation/VykKeyCurvePools.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykMemoryPool.h"

#include <new>

namespace vyk_key_curve_pools_detail {

constexpr int kPoolCount = 2;
constexpr size_t kBlockSize = 24;
VykMemoryPool* gPools[kPoolCount] = {};

} // namespace vyk_key_curve_pools_detail

void VykInitKeyCurvePools()
{
    for (VykMemoryPool*& pool : vyk_key_curve_pools_detail::gPools) {
        if (pool)
            continue;
        void* block = VykMalloc(sizeof(VykMemoryPool));
        pool = new (block) VykMemoryPool(vyk_key_curve_pools_detail::kBlockSize, 0, true, false);
    }
}

void VykReleaseKeyCurvePools()
{
    for (VykMemoryPool*& pool : vyk_key_curve_pools_detail::gPools) {
        if (!pool)
            continue;
        // The pool was built by placement new, so its destructor must run before the memory goes
        // back.
        pool->~VykMemoryPool();
        VykFree(pool);
        // A null slot lets a later init build the pool again.
        pool = nullptr;
    }
}

VykMemoryPool* VykGetKeyCurvePool(int index)
{
    if (index < 0 || index >= vyk_key_curve_pools_detail::kPoolCount)
        return nullptr;
    return vyk_key_curve_pools_detail::gPools[index];
}
