#include "vyksdk/foundation/VykSlabBlocks.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <atomic>
#include <new>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlabbed = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlabbed = false;
#else
constexpr bool kSlabbed = true;
#endif
#else
constexpr bool kSlabbed = true;
#endif

// One per thread: the slabs' mark of the thread whose instance owns them.
thread_local char tThreadMark;

// Blocks freed on another thread than their slab's, ever: an instance looks
// for slabs to reclaim only when this moved since it last looked.
std::atomic<uint64_t> gFreedElsewhere{0};

} // namespace

// A free block, linked through its first bytes behind the header.
struct VykSlabBlocks::FreeBlock
{
    FreeBlock* next;
};

// A slab: this record, then its blocks, each behind its header. Its thread
// counts the blocks it hands out and takes back (live); blocks freed on other
// threads are counted off in the atomic word others, which also gets, when
// the thread lets the slab go, kLetGo plus live: from then on whoever brings
// it down to kLetGo (no block left in use) frees the slab. Everything but
// others is its thread's own.
struct alignas(16) VykSlabBlocks::Slab
{
    static constexpr int64_t kLetGo = int64_t(1) << 40;

    Slab* previous;
    Slab* next;
    Slab* previousAvailable;
    Slab* nextAvailable;
    VykSlabBlocks* owner;
    const char* thread;
    FreeBlock* free; // blocks given back on its thread
    uint32_t cut;    // blocks cut so far, in order
    uint32_t live;   // blocks out, less those given back on its thread
    bool available;  // in the owner's list of slabs with a block to hand out
    bool counted;    // counted among the owner's slabs without a block in use
    bool letGo;
    std::atomic<int64_t> others; // minus the blocks freed on other threads

    // Blocks in use as far as its thread knows (others only read).
    int64_t InUse() const { return int64_t(live) + others.load(std::memory_order_acquire); }
    // Counts off a block freed on another thread, or after the slab was let
    // go; frees the slab with its last block once let go.
    void CountOff()
    {
        if (others.fetch_sub(1, std::memory_order_acq_rel) - 1 == kLetGo)
            Free();
    }
    bool HasBlock(uint32_t slabBlocks) const { return free || cut < slabBlocks; }
    void Free()
    {
        this->~Slab();
        // Slabs come from the run-time functions, whatever hooks are installed now.
        VykGetDefaultFreeHandler()(this);
    }
};

// Closes the thread's instances at its exit; told of each at its first slab.
struct VykSlabBlocksGuard
{
    static constexpr int kMost = 16;
    VykSlabBlocks* instances[kMost] = {};
    int count = 0;
    ~VykSlabBlocksGuard()
    {
        for (int i = 0; i < count; ++i)
            instances[i]->Close();
    }
};

namespace {

thread_local VykSlabBlocksGuard tGuard;

} // namespace

void VykSlabBlocks::AddAvailable(Slab* slab)
{
    slab->available = true;
    slab->previousAvailable = nullptr;
    slab->nextAvailable = mAvailable;
    if (mAvailable)
        mAvailable->previousAvailable = slab;
    mAvailable = slab;
}

void VykSlabBlocks::RemoveAvailable(Slab* slab)
{
    slab->available = false;
    (slab->previousAvailable ? slab->previousAvailable->nextAvailable : mAvailable) = slab->nextAvailable;
    if (slab->nextAvailable)
        slab->nextAvailable->previousAvailable = slab->previousAvailable;
}

VykSlabBlocks::Slab* VykSlabBlocks::NewSlab()
{
    void* room = VykMalloc(sizeof(Slab) + size_t(mSlabBlocks) * (kHeaderBytes + mBlockBytes));
    Slab* slab = new (room)
        Slab{nullptr, mSlabs, nullptr, nullptr, this, &tThreadMark, nullptr, 0, 0, false, false, false, {0}};
    if (slab->next)
        slab->next->previous = slab;
    mSlabs = slab;
    AddAvailable(slab);
    return slab;
}

void* VykSlabBlocks::Take(uint32_t tag)
{
    Slab* slab = mAvailable;
    Header* header;
    // Hooks a caller installs see every block made meanwhile.
    if (!VykAllocHooksAreRunTime() ||
        (!slab && (!kSlabbed || mClosed || (!mGuarded && tGuard.count == VykSlabBlocksGuard::kMost)))) {
        header = static_cast<Header*>(VykMalloc(kHeaderBytes + mBlockBytes));
        header->slab = nullptr;
    } else {
        if (!slab) {
            if (!mGuarded) {
                tGuard.instances[tGuard.count++] = this;
                mGuarded = true;
            }
            slab = ReclaimFreedElsewhere();
            if (!slab)
                slab = NewSlab();
        }
        if (FreeBlock* block = slab->free) {
            slab->free = block->next;
            header = HeaderOf(block);
        } else {
            header = reinterpret_cast<Header*>(reinterpret_cast<char*>(slab + 1) +
                                               size_t(slab->cut++) * (kHeaderBytes + mBlockBytes));
            header->slab = slab;
        }
        ++slab->live;
        if (slab->counted) {
            slab->counted = false;
            --mFreeSlabs;
        }
        if (!slab->HasBlock(mSlabBlocks))
            RemoveAvailable(slab);
    }
    header->tag = tag;
    return header + 1;
}

void VykSlabBlocks::Give(void* block)
{
    if (!block)
        return;
    Header* header = HeaderOf(block);
    Slab* slab = header->slab;
    if (!slab) {
        VykFree(header);
        return;
    }
    if (slab->thread != &tThreadMark) {
        // Not kept, only counted off.
        slab->CountOff();
        gFreedElsewhere.fetch_add(1, std::memory_order_release);
        return;
    }
    if (slab->letGo) {
        slab->CountOff();
        return;
    }
    VykSlabBlocks& owner = *slab->owner;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = slab->free;
    slab->free = freed;
    if (!slab->available)
        owner.AddAvailable(slab);
    --slab->live;
    if (slab->InUse() != 0)
        return;
    if (owner.mFreeSlabs < owner.mKeptFreeSlabs) {
        slab->counted = true;
        ++owner.mFreeSlabs;
    } else {
        owner.Drop(slab);
    }
}

VykSlabBlocks::Slab* VykSlabBlocks::ReclaimFreedElsewhere()
{
    const uint64_t freedElsewhere = gFreedElsewhere.load(std::memory_order_acquire);
    if (freedElsewhere == mFreedElsewhereSeen)
        return nullptr;
    mFreedElsewhereSeen = freedElsewhere;
    Slab* reclaimed = nullptr;
    for (Slab* slab = mSlabs; slab;) {
        Slab* next = slab->next;
        // (Asked while no slab has a block to hand out: none is counted free
        // or listed as available.)
        if (slab->others.load(std::memory_order_relaxed) != 0 && slab->InUse() == 0) {
            // No block of it is out: no other thread touches it any more.
            slab->others.store(0, std::memory_order_relaxed);
            slab->live = 0;
            slab->free = nullptr;
            slab->cut = 0;
            if (!reclaimed) {
                reclaimed = slab;
                AddAvailable(slab);
            } else if (mFreeSlabs < mKeptFreeSlabs) {
                slab->counted = true;
                ++mFreeSlabs;
                AddAvailable(slab);
            } else {
                Drop(slab);
            }
        }
        slab = next;
    }
    return reclaimed;
}

void VykSlabBlocks::Drop(Slab* slab)
{
    if (slab->available)
        RemoveAvailable(slab);
    if (slab->counted)
        --mFreeSlabs;
    (slab->previous ? slab->previous->next : mSlabs) = slab->next;
    if (slab->next)
        slab->next->previous = slab->previous;
    // Past this mark a block freed on another thread may free the slab: it
    // is not touched again unless none of its blocks is in use.
    slab->letGo = true;
    const int64_t live = slab->live;
    if (slab->others.fetch_add(Slab::kLetGo + live, std::memory_order_acq_rel) + live == 0)
        slab->Free();
}

void VykSlabBlocks::LetGo(int keepBlocks)
{
    const int slabsToKeep = keepBlocks > 0 ? keepBlocks / static_cast<int>(mSlabBlocks) : 0;
    int slabsKept = 0;
    for (Slab* slab = mSlabs; slab;) {
        Slab* next = slab->next;
        if (slab->InUse() == 0 && slabsKept < slabsToKeep)
            ++slabsKept;
        else
            Drop(slab);
        slab = next;
    }
}

void VykSlabBlocks::Close()
{
    LetGo(0);
    mClosed = true;
}

size_t VykSlabBlocks::UnusedBytes() const
{
    size_t bytes = 0;
    for (const Slab* slab = mSlabs; slab; slab = slab->next)
        bytes += size_t(mSlabBlocks - slab->InUse()) * (kHeaderBytes + mBlockBytes);
    return bytes;
}
