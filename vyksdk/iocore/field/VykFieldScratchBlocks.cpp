#include "vyksdk/iocore/field/VykFieldScratchBlocks.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformMemory.h"

namespace vyk_field_scratch_blocks_detail {

thread_local VykFieldScratchBlocks* tInstalled = nullptr;

// Blocks are kept only while the allocation hooks are the run-time
// functions, so that hooks a caller installs see each array's block made
// and freed; under the address sanitizer none is kept, so that an array
// used after its record is gone is still caught.
bool Keeps()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return VykAllocHooksAreRunTime();
#endif
}

} // namespace vyk_field_scratch_blocks_detail

VykFieldScratchBlocks::VykFieldScratchBlocks()
{
    mPrevious = vyk_field_scratch_blocks_detail::tInstalled;
    vyk_field_scratch_blocks_detail::tInstalled = this;
}

VykFieldScratchBlocks::~VykFieldScratchBlocks()
{
    vyk_field_scratch_blocks_detail::tInstalled = mPrevious;
    for (const Kept& kept : mKept)
        VykFree(kept.block);
}

void* VykFieldScratchBlocks::Take(size_t size, size_t* capacity)
{
    if (VykFieldScratchBlocks* self = vyk_field_scratch_blocks_detail::tInstalled) {
        // The smallest kept block that holds size bytes.
        size_t best = self->mKept.size();
        for (size_t i = 0; i < self->mKept.size(); ++i) {
            if (self->mKept[i].capacity >= size &&
                (best == self->mKept.size() || self->mKept[i].capacity < self->mKept[best].capacity))
                best = i;
        }
        if (best < self->mKept.size()) {
            const Kept kept = self->mKept[best];
            self->mKept[best] = self->mKept.back();
            self->mKept.pop_back();
            self->mKeptBytes -= kept.capacity;
            *capacity = kept.capacity;
            return kept.block;
        }
    }
    void* block = VykMalloc(size);
    // A large array is written once into fresh pages: fewer, larger pages fault faster.
    VykPlatformAdviseLargeBlock(block, size);
    *capacity = size;
    return block;
}

void VykFieldScratchBlocks::Give(void* block, size_t capacity)
{
    if (!block)
        return;
    VykFieldScratchBlocks* self = vyk_field_scratch_blocks_detail::tInstalled;
    if (self && capacity >= kSmallestKept && self->mKept.size() < kKeptBlocks &&
        capacity <= kKeptBytes - self->mKeptBytes && vyk_field_scratch_blocks_detail::Keeps()) {
        try {
            self->mKept.push_back(Kept{block, capacity});
            self->mKeptBytes += capacity;
            return;
        } catch (...) {
            // No room to note it: freed below.
        }
    }
    VykFree(block);
}
