#include "vyksdk/scene/animation/KFCurve.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykMemoryPool.h"
#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <cstring>
#include <new>

namespace kfcurve_detail {

static_assert(sizeof(KFCurveKeyAttr) == 24, "attributes come from a 24-byte pool");
static_assert(sizeof(KFCurveKey) * KFCurve::kKeysPerBlock <= KFCurve::kBlockSize, "42 keys fill a block");

// A cell of the block pool's lists.
struct Cell {
    Cell* next;
    void* block;
};

struct BlockPool {
    Cell* freeBlocks = nullptr;
    // Cells left by blocks taken off the free list, reused when blocks return.
    Cell* spareCells = nullptr;
    int maxFree = 1;
    int blockSize = KFCurve::kBlockSize;
    int freeCount = 0;
    // Pool-sized blocks handed out and not yet returned.
    int64_t liveBlocks = 0;
};

struct AttrPool {
    VykMemoryPool* pool = nullptr;
    KFCurveKeyAttr* defaultAttr = nullptr;
    int liveCount = 0;
};

// The pools are shared by the curves of every manager, which may be used on
// several threads at once: every step that takes from them or gives back
// to them holds this mutex. The default attribute's reference count is
// never changed (it is never freed), so keys share it without the mutex.
constinit std::mutex gPoolMutex;
constinit AttrPool* gAttrPool = nullptr;
constinit BlockPool* gBlockPool = nullptr;
constinit int64_t gBlockMemory = 0; // 64-bit: the keys of all curves together can pass 2 GiB
constinit std::atomic<uint32_t> gTangentGeneration{0};
constexpr int64_t kKeyTimeToleranceTicks = 1411;

Cell* PopCell(Cell*& list)
{
    Cell* cell = list;
    if (cell)
        list = cell->next;
    return cell;
}

void PushCell(Cell*& list, Cell* cell)
{
    cell->next = list;
    list = cell;
}

Cell* NewCell() { return static_cast<Cell*>(VykMalloc(sizeof(Cell))); }

// Pool-sized blocks are carved from slabs of 4096 blocks. A slab that its
// curves have emptied is kept (up to kKeptSlabs of them) and hands its blocks
// out again from its start: refilling the keys of a large take (the next
// import, a resample) then writes pages already in memory, where fresh pages
// would each cost the system a fault and a clearing, more than writing the
// keys into them. FlushBlockPool and ReleaseModule give kept slabs back.
constexpr int32_t kSlabBlocks = 4096;
constexpr size_t kSlabBytes = size_t(kSlabBlocks) * KFCurve::kBlockSize;
constexpr int32_t kKeptSlabs = 64; // 256 MiB

struct Slab {
    char* base;
    // Blocks given back while others of the slab are still out.
    void* freeList;
    // Blocks from this one on have not been handed out since the slab was empty.
    int32_t fresh;
    int32_t live;
    // Blocks below this one were handed out before, so they came back with
    // their key slots zeroed; the others hold what the allocator left.
    int32_t written;
};

struct SlabArena {
    Slab* slabs = nullptr; // by address
    int32_t count = 0;
    int32_t capacity = 0;
    // No slab below this one has a block left.
    int32_t cursor = 0;
    // Slabs without a block out.
    int32_t empty = 0;
};

SlabArena gSlabs;

// A slab's free blocks are linked through their first word, which is
// zeroed again when the block is handed out: the link is read and cleared on
// the very cache line that the curve's first key is then written to.
constexpr size_t kSlabLinkOffset = 0;

void*& SlabLink(void* block) { return *reinterpret_cast<void**>(static_cast<char*>(block) + kSlabLinkOffset); }
void ClearSlabLink(void* block) { SlabLink(block) = nullptr; }

uintptr_t Address(const void* block) { return reinterpret_cast<uintptr_t>(block); }

void AddSlab()
{
    SlabArena& arena = gSlabs;
    if (arena.count == arena.capacity) {
        const int32_t capacity = std::max(16, arena.capacity * 2);
        arena.slabs = static_cast<Slab*>(VykRealloc(arena.slabs, size_t(capacity) * sizeof(Slab)));
        arena.capacity = capacity;
    }
    char* base = static_cast<char*>(VykMalloc(kSlabBytes));
    VykPlatformAdviseLargeBlock(base, kSlabBytes);
    int32_t at = arena.count;
    while (at > 0 && Address(arena.slabs[at - 1].base) > Address(base))
        --at;
    std::memmove(arena.slabs + at + 1, arena.slabs + at, size_t(arena.count - at) * sizeof(Slab));
    arena.slabs[at] = {base, nullptr, 0, 0, 0};
    ++arena.count;
    ++arena.empty;
    arena.cursor = at;
}

// A block of the lowest slab with room; with clear, zeroed (a block handed
// out before only needs its link word cleared), else its bytes are undefined.
void* TakeSlabBlock(bool clear)
{
    SlabArena& arena = gSlabs;
    while (arena.cursor < arena.count && arena.slabs[arena.cursor].live == kSlabBlocks)
        ++arena.cursor;
    if (arena.cursor == arena.count)
        AddSlab();
    Slab& slab = arena.slabs[arena.cursor];
    if (slab.live++ == 0)
        --arena.empty;
    if (void* block = slab.freeList) {
        slab.freeList = SlabLink(block);
        if (clear)
            ClearSlabLink(block);
        return block;
    }
    const int32_t index = slab.fresh++;
    char* block = slab.base + size_t(index) * KFCurve::kBlockSize;
    if (index >= slab.written) {
        slab.written = index + 1;
        if (clear)
            std::memset(block, 0, KFCurve::kBlockSize);
    } else if (clear) {
        ClearSlabLink(block);
    }
    return block;
}

void RemoveSlab(int32_t index)
{
    SlabArena& arena = gSlabs;
    VykFree(arena.slabs[index].base);
    std::memmove(arena.slabs + index, arena.slabs + index + 1, size_t(arena.count - index - 1) * sizeof(Slab));
    --arena.count;
    if (arena.cursor > index)
        --arena.cursor;
}

// Gives block back to its slab; false for a block from no slab.
bool GiveSlabBlock(void* block)
{
    SlabArena& arena = gSlabs;
    int32_t low = 0, high = arena.count;
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        if (Address(arena.slabs[middle].base) <= Address(block))
            low = middle + 1;
        else
            high = middle;
    }
    const int32_t index = low - 1;
    if (index < 0 || Address(block) - Address(arena.slabs[index].base) >= kSlabBytes)
        return false;
    Slab& slab = arena.slabs[index];
    if (--slab.live == 0) {
        slab.freeList = nullptr;
        slab.fresh = 0;
        // Without the pool (the module released while blocks were out) no
        // slab is kept.
        if (arena.empty >= kKeptSlabs || !gBlockPool) {
            RemoveSlab(index);
            if (arena.count == 0 && !gBlockPool) {
                VykFree(arena.slabs);
                arena = SlabArena();
            }
            return true;
        }
        ++arena.empty;
    } else {
        SlabLink(block) = slab.freeList;
        slab.freeList = block;
    }
    arena.cursor = std::min(arena.cursor, index);
    return true;
}

void FreeBlock(void* block)
{
    if (!GiveSlabBlock(block))
        VykFree(block);
}

// Frees every slab without a block out; the table goes with the last slab.
void ReleaseEmptySlabs()
{
    SlabArena& arena = gSlabs;
    for (int32_t i = arena.count - 1; i >= 0; --i) {
        if (arena.slabs[i].live == 0)
            RemoveSlab(i);
    }
    arena.empty = 0;
    arena.cursor = 0;
    if (arena.count == 0) {
        VykFree(arena.slabs);
        arena = SlabArena();
    }
}

// Block tables of one step, given back by their curves and kept (while the
// module is ready) for the next ones: most curves take one such table when
// their first keys come and give it back when they go, and a kept table
// spares the allocator both ways. Only tables out count as block memory.
constexpr int32_t kKeptTables = 256;
void* gKeptTables = nullptr; // linked through their first pointer
int32_t gKeptTableCount = 0;

// A kept table, zeroed; null when none is kept. A kept table is zero but
// for its link.
void* TakeKeptTable()
{
    void* table = gKeptTables;
    if (!table)
        return nullptr;
    gKeptTables = *static_cast<void**>(table);
    --gKeptTableCount;
    *static_cast<void**>(table) = nullptr;
    return table;
}

// False when the table is not kept (the caller frees it). Only its first
// dirty bytes can be other than zero.
bool KeepTable(void* table, size_t dirty)
{
    if (!gBlockPool || gKeptTableCount >= kKeptTables)
        return false;
    // The first word takes the link.
    auto** words = static_cast<void**>(table);
    dirty = std::min(dirty, size_t(KFCurve::kTableStep));
    if (dirty > sizeof(void*))
        std::memset(words + 1, 0, dirty - sizeof(void*));
    words[0] = gKeptTables;
    gKeptTables = table;
    ++gKeptTableCount;
    return true;
}

void FreeKeptTables()
{
    while (void* table = gKeptTables) {
        gKeptTables = *static_cast<void**>(table);
        VykFree(table);
    }
    gKeptTableCount = 0;
}

// A block of size bytes, zeroed unless clear is off (the caller then writes
// every byte it reads). Pool-sized blocks come back zeroed (ReleaseMemory
// clears what was written): only a slab's blocks never handed out are
// cleared whole.
void* AcquireMemory(int size, bool clear = true)
{
    std::lock_guard<std::mutex> lock(gPoolMutex);
    BlockPool* pool = gBlockPool;
    if (!pool || size != pool->blockSize) {
        void* block = size == KFCurve::kTableStep ? TakeKeptTable() : nullptr;
        if (!block)
            block = VykCalloc(1, size_t(size));
        gBlockMemory += size;
        return block;
    }
    if (Cell* cell = PopCell(pool->freeBlocks)) {
        --pool->freeCount;
        void* block = cell->block;
        cell->block = nullptr;
        PushCell(pool->spareCells, cell);
        ++pool->liveBlocks;
        return block;
    }
    // No cell per block: a returned block finds a spare cell, or gets one
    // only when it is kept on the free list.
    void* block = TakeSlabBlock(clear);
    gBlockMemory += size;
    ++pool->liveBlocks;
    return block;
}

// Gives back a block of size bytes of which only the first dirty ones may
// be other than zero (for a key block: the slots of its keys; the slots
// past the last key are kept zero).
void ReleaseMemory(void* block, int size, size_t dirty)
{
    if (!block)
        return;
    // Key blocks go back zeroed, whichever way they go.
    if (size == KFCurve::kBlockSize)
        std::memset(block, 0, std::min(dirty, size_t(size)));
    std::lock_guard<std::mutex> lock(gPoolMutex);
    BlockPool* pool = gBlockPool;
    if (!pool || size != pool->blockSize) {
        // A block-sized one may still come from a slab.
        if (size == KFCurve::kBlockSize)
            FreeBlock(block);
        else if (size != KFCurve::kTableStep || !KeepTable(block, dirty))
            VykFree(block);
        gBlockMemory -= size;
        return;
    }
    if (pool->liveBlocks > 0)
        --pool->liveBlocks;
    Cell* cell = PopCell(pool->spareCells);
    if (pool->freeCount >= pool->maxFree) {
        FreeBlock(block);
        gBlockMemory -= size;
        if (cell)
            VykFree(cell);
        return;
    }
    if (!cell)
        cell = NewCell();
    cell->block = block;
    PushCell(pool->freeBlocks, cell);
    ++pool->freeCount;
}

// Frees free blocks until at most keep remain.
void TrimFreeBlocks(int keep)
{
    BlockPool* pool = gBlockPool;
    while (pool && pool->freeCount > keep) {
        Cell* cell = PopCell(pool->freeBlocks);
        FreeBlock(cell->block);
        gBlockMemory -= pool->blockSize;
        VykFree(cell);
        --pool->freeCount;
    }
}

KFCurveKeyAttr* NewAttr()
{
    std::lock_guard<std::mutex> lock(gPoolMutex);
    void* block = gAttrPool->pool->Allocate();
    if (!block)
        throw std::bad_alloc();
    auto* attr = static_cast<KFCurveKeyAttr*>(block);
    std::memset(attr, 0, sizeof *attr);
    ++gAttrPool->liveCount;
    return attr;
}

// Drops count references at once.
void ReleaseAttr(KFCurveKeyAttr* attr, int count = 1)
{
    if (!attr || attr == gAttrPool->defaultAttr)
        return;
    attr->refCount -= count;
    if (attr->refCount > 0)
        return;
    std::lock_guard<std::mutex> lock(gPoolMutex);
    gAttrPool->pool->Release(attr);
    --gAttrPool->liveCount;
}

void AddRef(KFCurveKeyAttr* attr, int count = 1)
{
    if (attr && attr != gAttrPool->defaultAttr)
        attr->refCount += count;
}

// The bytes of a block table that can hold a pointer: those of the blocks
// up to the last one (the rest are null).
size_t TableBytesInUse(int lastBlock) { return size_t(lastBlock + 1) * sizeof(KFCurveKey*); }

// The bytes of block b that hold keys of a curve of count keys.
size_t BlockBytesInUse(int b, int count)
{
    const int keys = std::clamp(count - b * KFCurve::kKeysPerBlock, 0, KFCurve::kKeysPerBlock);
    return size_t(keys) * sizeof(KFCurveKey);
}

bool SameContent(const KFCurveKeyAttr& a, const KFCurveKeyAttr& b)
{
    return a.flags == b.flags && std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

} // namespace kfcurve_detail

void KFCurve::ResetWeights(KFCurveKeyAttr& attr)
{
    attr.flags &= ~int32_t(0x33000000);
    attr.data[2] = DefaultWeights();
    attr.data[3] = 0.0f;
}

// ---- Module ----

void KFCurve::InitModule()
{
    using namespace kfcurve_detail;
    std::unique_lock<std::mutex> lock(gPoolMutex);
    if (!gAttrPool) {
        void* record = VykMalloc(sizeof(AttrPool));
        auto* pool = new (record) AttrPool();
        try {
            void* block = VykMalloc(sizeof(VykMemoryPool));
            pool->pool = new (block) VykMemoryPool(sizeof(KFCurveKeyAttr), 0, true, false);
        } catch (...) {
            VykFree(record);
            throw;
        }
        gAttrPool = pool;
        lock.unlock();
        KFCurveKeyAttr* attr = NewAttr();
        lock.lock();
        attr->flags = kDefaultFlags;
        attr->data[2] = DefaultWeights();
        attr->refCount = 1;
        pool->defaultAttr = attr;
    }
    gBlockMemory = 0;
    if (!gBlockPool) {
        void* record = VykMalloc(sizeof(BlockPool));
        gBlockPool = new (record) BlockPool();
        lock.unlock();
        ReleaseMemory(AcquireMemory(kBlockSize), kBlockSize, 0);
    }
}

void KFCurve::ReleaseModule()
{
    using namespace kfcurve_detail;
    std::lock_guard<std::mutex> lock(gPoolMutex);
    if (gAttrPool) {
        gAttrPool->pool->Release(gAttrPool->defaultAttr);
        gAttrPool->pool->~VykMemoryPool();
        VykFree(gAttrPool->pool);
        VykFree(gAttrPool);
        gAttrPool = nullptr;
    }
    FreeKeptTables();
    // Kept while curves still hold blocks, so that they return to it.
    if (gBlockPool && gBlockPool->liveBlocks == 0) {
        TrimFreeBlocks(0);
        ReleaseEmptySlabs();
        while (Cell* cell = PopCell(gBlockPool->spareCells))
            VykFree(cell);
        VykFree(gBlockPool);
        gBlockPool = nullptr;
    }
    gBlockMemory = 0;
}

bool KFCurve::IsModuleReady()
{
    std::lock_guard<std::mutex> lock(kfcurve_detail::gPoolMutex);
    return kfcurve_detail::gAttrPool && kfcurve_detail::gBlockPool;
}

int64_t KFCurve::GetBlockMemory()
{
    std::lock_guard<std::mutex> lock(kfcurve_detail::gPoolMutex);
    return kfcurve_detail::gBlockMemory;
}

void KFCurve::FlushBlockPool()
{
    using namespace kfcurve_detail;
    std::lock_guard<std::mutex> lock(gPoolMutex);
    TrimFreeBlocks(0);
    ReleaseEmptySlabs();
    FreeKeptTables();
}

void KFCurve::SetBlockPoolCapacity(int n)
{
    using namespace kfcurve_detail;
    std::lock_guard<std::mutex> lock(gPoolMutex);
    if (!gBlockPool)
        return;
    gBlockPool->maxFree = std::max(n, 0);
    TrimFreeBlocks(gBlockPool->maxFree);
    while (gBlockPool->freeCount < gBlockPool->maxFree) {
        void* block = VykCalloc(1, kBlockSize);
        gBlockMemory += kBlockSize;
        Cell* cell = NewCell();
        cell->block = block;
        PushCell(gBlockPool->freeBlocks, cell);
        ++gBlockPool->freeCount;
    }
}

int KFCurve::GetFreeBlockCount()
{
    std::lock_guard<std::mutex> lock(kfcurve_detail::gPoolMutex);
    return kfcurve_detail::gBlockPool ? kfcurve_detail::gBlockPool->freeCount : 0;
}

int KFCurve::GetLiveAttributeCount()
{
    std::lock_guard<std::mutex> lock(kfcurve_detail::gPoolMutex);
    return kfcurve_detail::gAttrPool ? kfcurve_detail::gAttrPool->liveCount : 0;
}
const KFCurveKeyAttr* KFCurve::GetDefaultAttribute()
{
    return kfcurve_detail::gAttrPool ? kfcurve_detail::gAttrPool->defaultAttr : nullptr;
}
VykTime KFCurve::GetKeyTimeTolerance() { return VykTime(kfcurve_detail::kKeyTimeToleranceTicks); }

KFCurveKeyAttr* KFCurve::NewAttribute()
{
    KFCurveKeyAttr* attr = kfcurve_detail::NewAttr();
    attr->refCount = 1;
    return attr;
}

void KFCurve::ReleaseAttribute(KFCurveKeyAttr* attr) { kfcurve_detail::ReleaseAttr(attr); }
bool KFCurve::HaveSameContent(const KFCurveKeyAttr& a, const KFCurveKeyAttr& b) { return kfcurve_detail::SameContent(a, b); }

// ---- Lifecycle ----

// The key time tolerance is 1e-5 s in ticks (VykTime::SetSecondDouble(1e-5)
// gives the same), a constant rather than converted for every curve.
KFCurve::KFCurve() = default;

KFCurve::~KFCurve()
{
    // With nobody to tell, the keys just go.
    if (ListenerCount() == 0) {
        ReleaseStorage();
        return;
    }
    ClearKeys();
    mStatus |= 1;
    NotifyChange(eKFCurveChangeDestroyed, -1);
}

void* KFCurve::operator new(size_t size) { return VykMalloc(size); }
void KFCurve::operator delete(void* block) { VykFree(block); }
KFCurve* KFCurve::Create() { return new KFCurve(); }
void KFCurve::Destroy(KFCurve* curve) { delete curve; }

// ---- Storage ----

void KFCurve::ReserveKeys(int count, bool clearKeys)
{
    if (!IsHeld())
        ReserveStorage(count, clearKeys);
}

void KFCurve::ReserveStorage(int count, bool clearKeys)
{
    using namespace kfcurve_detail;
    if (clearKeys) {
        for (int i = 0; i < mKeyCount; ++i) {
            ReleaseAttr(KeyAt(i).attr);
            KeyAt(i) = {};
        }
        mKeyCount = 0;
    }
    GrowStorage(count, true);
}

void KFCurve::GrowTable(int count)
{
    using namespace kfcurve_detail;
    if (count <= mCapacity)
        return;
    // The table's first pointer must address a whole block before it moves.
    if (KeyIsInline())
        MoveInlineKeyToBlock(true);
    const int64_t steps = (int64_t(count) + kKeysPerTableStep - 1) / kKeysPerTableStep;
    const int bytes = int(steps * kTableStep);
    // A first table of one step starts inline: it spills to the heap when a
    // second block comes (SpillInlineTable), so a curve of up to one block of
    // keys allocates no table at all.
    if (!mBlocks && steps == 1) {
        mInlineTable[0] = nullptr;
        mBlocks = mInlineTable;
        mCapacity = kKeysPerTableStep;
        return;
    }
    // Zero-filled: the pointers past the blocks are null.
    auto** table = static_cast<KFCurveKey**>(AcquireMemory(bytes));
    if (mBlocks) {
        const int slots = TableIsInline() ? 1 : mCapacity / kKeysPerBlock;
        std::memcpy(table, mBlocks, size_t(slots) * sizeof(KFCurveKey*));
        ReleaseTable();
    }
    mBlocks = table;
    mCapacity = bytes / 8 * kKeysPerBlock;
}

void KFCurve::SpillInlineTable()
{
    using namespace kfcurve_detail;
    // Zero-filled, of the capacity the inline table stands for.
    auto** table = static_cast<KFCurveKey**>(AcquireMemory(kTableStep));
    table[0] = mInlineTable[0];
    mInlineTable[0] = nullptr;
    mBlocks = table;
}

void KFCurve::ReleaseTable()
{
    using namespace kfcurve_detail;
    if (!mBlocks)
        return;
    if (TableIsInline())
        mInlineTable[0] = nullptr;
    else
        ReleaseMemory(mBlocks, mCapacity / kKeysPerBlock * 8, TableBytesInUse(mLastBlock));
    mBlocks = nullptr;
}

void KFCurve::ReserveKeyTable(int count)
{
    if (!IsHeld())
        GrowTable(count);
}

void KFCurve::MoveInlineKeyToBlock(bool clearBlock)
{
    auto* block = static_cast<KFCurveKey*>(kfcurve_detail::AcquireMemory(kBlockSize, clearBlock));
    block[0] = mInlineKey;
    mInlineKey = {};
    mInlineTable[0] = block;
    mLastBlock = 0;
}

void KFCurve::GrowStorage(int count, bool clearBlocks)
{
    using namespace kfcurve_detail;
    if (count > 1 && KeyIsInline())
        MoveInlineKeyToBlock(clearBlocks);
    GrowTable(count);
    if (count == 1 && mLastBlock < 0 && TableIsInline()) {
        // One key takes the curve's own slot, which is zero while unused.
        mInlineTable[0] = &mInlineKey;
    } else if (count > 0) {
        const int needed = (count - 1) / kKeysPerBlock;
        if (needed > 0 && TableIsInline())
            SpillInlineTable();
        while (mLastBlock < needed) {
            mBlocks[mLastBlock + 1] = static_cast<KFCurveKey*>(AcquireMemory(kBlockSize, clearBlocks));
            ++mLastBlock;
        }
    }
    InvalidateEvaluationCache();
}

void KFCurve::ReleaseStorage()
{
    using namespace kfcurve_detail;
    // Neighbours mostly share their attribute: one release per run of them.
    for (int i = 0; i < mKeyCount;) {
        KFCurveKeyAttr* attr = KeyAt(i).attr;
        int run = 1;
        while (i + run < mKeyCount && KeyAt(i + run).attr == attr)
            ++run;
        ReleaseAttr(attr, run);
        i += run;
    }
    // The slots past the last key are zero already.
    for (int b = 0; b <= mLastBlock; ++b)
        ReleaseMemory(mBlocks[b], kBlockSize, BlockBytesInUse(b, mKeyCount));
    if (KeyIsInline())
        mInlineKey = {};
    ReleaseTable();
    mKeyCount = 0;
    mCapacity = 0;
    mLastBlock = -1;
}

void KFCurve::ClearKeys()
{
    const int oldCount = mKeyCount;
    BeginModify();
    ReleaseStorage();
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyRemoved, 0);
    NotifyChange(eKFCurveChangeKeyRemoved, oldCount);
    EndModify();
}

void KFCurve::CompactStorage()
{
    using namespace kfcurve_detail;
    if (mKeyCount == 0) {
        ReleaseStorage();
        return;
    }
    const int needed = (mKeyCount - 1) / kKeysPerBlock;
    // Blocks past the last key hold no key.
    while (mLastBlock > needed) {
        ReleaseMemory(mBlocks[mLastBlock], kBlockSize, 0);
        mBlocks[mLastBlock--] = nullptr;
    }
    const int neededSteps = (mKeyCount + kKeysPerTableStep - 1) / kKeysPerTableStep;
    const int haveSteps = mCapacity / kKeysPerTableStep;
    if (haveSteps - neededSteps >= 2) {
        const int bytes = neededSteps * kTableStep;
        auto** table = static_cast<KFCurveKey**>(AcquireMemory(bytes));
        std::memset(table, 0, size_t(bytes));
        std::memcpy(table, mBlocks, size_t(mLastBlock + 1) * sizeof(KFCurveKey*));
        ReleaseTable();
        mBlocks = table;
        mCapacity = bytes / 8 * kKeysPerBlock;
    }
    MergeKeyAttributes(0, mKeyCount - 2);
}

bool KFCurve::IsStorageValid() const
{
    if (!mBlocks)
        return mKeyCount == 0 && mCapacity == 0 && mLastBlock == -1 && !KeyIsInline();
    if (KeyIsInline())
        return TableIsInline() && mKeyCount <= 1 && mCapacity == kKeysPerTableStep && mLastBlock == -1 &&
               (mKeyCount == 0 || KeyAt(0).attr);
    if (mCapacity % kKeysPerBlock != 0 || mKeyCount > mCapacity || mLastBlock >= mCapacity / kKeysPerBlock)
        return false;
    if (mKeyCount > 0 && mLastBlock < (mKeyCount - 1) / kKeysPerBlock)
        return false;
    if (TableIsInline() && (mCapacity != kKeysPerTableStep || mLastBlock > 0))
        return false;
    const int slots = TableIsInline() ? 1 : mCapacity / kKeysPerBlock;
    for (int b = 0; b < slots; ++b) {
        if ((mBlocks[b] != nullptr) != (b <= mLastBlock))
            return false;
    }
    for (int i = 0; i < mKeyCount; ++i) {
        if (!KeyAt(i).attr)
            return false;
    }
    return true;
}

void KFCurve::MoveKeys(int destination, int source, int count)
{
    if (count <= 0 || destination == source)
        return;
    if (destination > source) {
        int left = count;
        while (left > 0) {
            const int s = source + left - 1;
            const int d = destination + left - 1;
            const int chunk = std::min({left, s % kKeysPerBlock + 1, d % kKeysPerBlock + 1});
            std::memmove(&KeyAt(d - chunk + 1), &KeyAt(s - chunk + 1), size_t(chunk) * sizeof(KFCurveKey));
            left -= chunk;
        }
        return;
    }
    int done = 0;
    while (done < count) {
        const int s = source + done;
        const int d = destination + done;
        const int chunk = std::min({count - done, kKeysPerBlock - s % kKeysPerBlock, kKeysPerBlock - d % kKeysPerBlock});
        std::memmove(&KeyAt(d), &KeyAt(s), size_t(chunk) * sizeof(KFCurveKey));
        done += chunk;
    }
}

// ---- Keys ----

float KFCurve::GetKeyDataWord(int index, int word) const
{
    if (!IsKey(index) || !KeyAt(index).attr || word < 0 || word > 3)
        return 0.0f;
    return KeyAt(index).attr->data[word];
}
const KFCurveKeyAttr* KFCurve::GetKeyAttribute(int index) const { return IsKey(index) ? KeyAt(index).attr : nullptr; }

bool KFCurve::GetKey(int index, KFCurveKeyRecord& record) const
{
    if (!IsKey(index))
        return false;
    const KFCurveKey& key = KeyAt(index);
    record.SetTime(key.time);
    record.SetValue(key.value);
    const KFCurveKeyAttr* attr = key.attr ? key.attr : GetDefaultAttribute();
    record.SetFlags(uint32_t(attr ? attr->flags : 0));
    for (int w = 0; w < 4; ++w)
        record.SetDataWord(w, attr ? attr->data[w] : 0.0f);
    return true;
}

bool KFCurve::SetKey(int index, const KFCurveKeyRecord& record)
{
    if (!IsKey(index))
        return false;
    const int64_t time = record.GetTime().Get();
    if ((index > 0 && KeyAt(index - 1).time >= time) || (index + 1 < mKeyCount && KeyAt(index + 1).time <= time))
        return false;
    BeginModify();
    if (KeyAt(index).time != time) {
        KeyAt(index).time = time;
        NotifyChange(eKFCurveChangeKeyTime, index);
    }
    if (KeyAt(index).value != record.GetValue()) {
        KeyAt(index).value = record.GetValue();
        NotifyChange(eKFCurveChangeKeyValue, index);
    }
    SetKeyAttribute(index, record);
    InvalidateEvaluationCache();
    EndModify();
    return true;
}

void KFCurve::SetKeyAttrPointer(int index, KFCurveKeyAttr* attr)
{
    kfcurve_detail::AddRef(attr);
    kfcurve_detail::ReleaseAttr(KeyAt(index).attr);
    KeyAt(index).attr = attr;
}

bool KFCurve::SetKeyFrom(int index, const KFCurve& source, int sourceIndex)
{
    if (!source.IsKey(sourceIndex) || index < 0 || index > mKeyCount || &source == this)
        return false;
    const KFCurveKey& from = source.KeyAt(sourceIndex);
    if ((index > 0 && KeyAt(index - 1).time >= from.time) || (index + 1 < mKeyCount && KeyAt(index + 1).time <= from.time))
        return false;
    BeginModify();
    if (index == mKeyCount) {
        ReserveStorage(mKeyCount + 1, false);
        KeyAt(index) = {from.time, nullptr, from.value};
        ++mKeyCount;
        SetKeyAttrPointer(index, from.attr);
        NotifyChange(eKFCurveChangeKeyAdded, index);
    } else {
        KeyAt(index).time = from.time;
        KeyAt(index).value = from.value;
        SetKeyAttrPointer(index, from.attr);
        NotifyChange(eKFCurveChangeKeyReplaced, index);
    }
    InvalidateEvaluationCache();
    EndModify();
    return true;
}

// Insertion slot of time given FindKey's result f (robust against fractions
// that round onto a whole number).
static int KFCurveInsertionIndex(const KFCurve& curve, double f, int64_t time)
{
    const int count = curve.GetKeyCount();
    int i = f < 0.0 ? 0 : int(std::min(double(count), std::ceil(f)));
    while (i < count && curve.GetKeyTime(i).Get() < time)
        ++i;
    while (i > 0 && curve.GetKeyTime(i - 1).Get() > time)
        --i;
    return i;
}

bool KFCurve::OpenKeySlot(VykTime time, int* lastIndex, int& index)
{
    ReserveStorage(mKeyCount + 1, false);
    InvalidateEvaluationCache();
    index = 0;
    if (mKeyCount == 0)
        return false;
    index = KFCurveInsertionIndex(*this, FindKey(time, lastIndex), time.Get());
    if (index < mKeyCount && KeyAt(index).time == time.Get())
        return true;
    MoveKeys(index + 1, index, mKeyCount - index);
    return false;
}

int KFCurve::AddKey(VykTime time, const KFCurveKeyRecord& record, int* lastIndex)
{
    int i = 0;
    if (OpenKeySlot(time, lastIndex, i)) {
        BeginModify();
        if (KeyAt(i).value != record.GetValue()) {
            KeyAt(i).value = record.GetValue();
            NotifyChange(eKFCurveChangeKeyValue, i);
        }
        SetKeyAttribute(i, record);
        EndModify();
        return i;
    }
    KeyAt(i) = {time.Get(), nullptr, record.GetValue()};
    ++mKeyCount;
    BeginModify();
    SetKeyAttribute(i, record);
    if (lastIndex)
        *lastIndex = i;
    NotifyChange(eKFCurveChangeKeyAdded, i);
    EndModify();
    return i;
}

int KFCurve::AddKeyFrom(VykTime time, const KFCurve& source, int sourceIndex, int* lastIndex)
{
    if (!source.IsKey(sourceIndex))
        return -1;
    const KFCurveKey from = source.KeyAt(sourceIndex);
    int i = 0;
    if (OpenKeySlot(time, lastIndex, i)) {
        KeyAt(i).value = from.value;
        SetKeyAttrPointer(i, from.attr ? from.attr : const_cast<KFCurveKeyAttr*>(GetDefaultAttribute()));
        return i;
    }
    KeyAt(i) = {time.Get(), nullptr, from.value};
    ++mKeyCount;
    SetKeyAttrPointer(i, from.attr ? from.attr : const_cast<KFCurveKeyAttr*>(GetDefaultAttribute()));
    if (lastIndex)
        *lastIndex = i;
    NotifyChange(eKFCurveChangeKeyAdded, i);
    return i;
}

int KFCurve::AddKeyAtCurveValue(VykTime time, int* lastIndex)
{
    KFCurveKeyRecord record;
    record.SetValue(Evaluate(time, lastIndex));
    record.SetFlags(kDefaultFlags);
    record.SetDataWord(0, 0.0f);
    record.SetDataWord(1, 0.0f);
    record.SetDataWord(2, DefaultWeights());
    record.SetDataWord(3, 0.0f);
    return AddKey(time, record, lastIndex);
}

int KFCurve::AppendKeyFrom(VykTime time, const KFCurve& source, int sourceIndex)
{
    if (!source.IsKey(sourceIndex) || (mKeyCount > 0 && time.Get() < KeyAt(mKeyCount - 1).time))
        return -1;
    const KFCurveKey from = source.KeyAt(sourceIndex);
    if (!HasSlot(mKeyCount))
        ReserveStorage(mKeyCount + 1, false);
    const int i = mKeyCount++;
    // The new slot holds no attribute to release.
    KFCurveKeyAttr* attr = from.attr ? from.attr : const_cast<KFCurveKeyAttr*>(GetDefaultAttribute());
    kfcurve_detail::AddRef(attr);
    KeyAt(i) = {time.Get(), attr, from.value};
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyAdded, i);
    return i;
}

int KFCurve::AppendKeyFast(VykTime time, float value) { return AppendKeyQuietly(time, value, nullptr); }

int KFCurve::AppendKeyWithAttribute(VykTime time, float value, const KFCurveKeyAttr& content)
{
    return AppendKeyQuietly(time, value, &content);
}

int KFCurve::AppendKeyQuietly(VykTime time, float value, const KFCurveKeyAttr* content)
{
    if (mKeyCount > 0 && time.Get() < KeyAt(mKeyCount - 1).time)
        return -1;
    if (!HasSlot(mKeyCount))
        ReserveStorage(mKeyCount + 1, false);
    KFCurveKeyAttr* attr = nullptr;
    if (content) {
        attr = kfcurve_detail::NewAttr();
        *attr = *content;
        attr->refCount = 1;
    } else {
        attr = const_cast<KFCurveKeyAttr*>(GetDefaultAttribute());
        kfcurve_detail::AddRef(attr);
    }
    const int i = mKeyCount++;
    KeyAt(i) = {time.Get(), attr, value};
    ++mChangeCounter;
    InvalidateEvaluationCache();
    return i;
}

template <typename TimeAt>
void KFCurve::WriteAppendedKeys(TimeAt timeAt, const float* values, int count, const KFCurveKeyAttr* shared)
{
    // New blocks come uncleared: every slot up to the last key is written
    // below, and the rest of each block written to is cleared.
    GrowStorage(mKeyCount + count, false);
    KFCurveKeyAttr* attr = const_cast<KFCurveKeyAttr*>(shared ? shared : GetDefaultAttribute());
    // Block by block: one slot address per block, not per key.
    int done = 0;
    while (done < count) {
        const int index = mKeyCount + done;
        KFCurveKey* block = mBlocks[index / kKeysPerBlock];
        const int slot = index % kKeysPerBlock;
        const int chunk = std::min(count - done, kKeysPerBlock - slot);
        KFCurveKey* out = block + slot;
        const float* in = values + done;
        for (int k = 0; k < chunk; ++k)
            out[k] = {timeAt(done + k), attr, in[k]};
        // The inline slot is a block of one key.
        const size_t used = size_t(slot + chunk) * sizeof(KFCurveKey);
        const size_t size = block == &mInlineKey ? sizeof(KFCurveKey) : size_t(kBlockSize);
        std::memset(reinterpret_cast<char*>(block) + used, 0, size - used);
        done += chunk;
    }
    kfcurve_detail::AddRef(attr, count);
    mKeyCount += count;
    mChangeCounter = static_cast<int32_t>(static_cast<uint32_t>(mChangeCounter) + static_cast<uint32_t>(count));
    InvalidateEvaluationCache();
}

bool KFCurve::AppendKeysFast(const int64_t* times, const float* values, int count, const KFCurveKeyAttr* shared)
{
    if (count <= 0)
        return count == 0;
    if (count > INT32_MAX - mKeyCount)
        return false;
    // One pass without an early exit (it vectorises): all times in order.
    bool ordered = mKeyCount == 0 || times[0] >= KeyAt(mKeyCount - 1).time;
    for (int i = 1; i < count; ++i)
        ordered &= times[i] >= times[i - 1];
    if (!ordered)
        return false;
    WriteAppendedKeys([times](int k) { return times[k]; }, values, count, shared);
    return true;
}

bool KFCurve::AppendSampledKeys(VykTime first, VykTime period, const float* values, int count,
                                const KFCurveKeyAttr* shared)
{
    if (count <= 0)
        return count == 0;
    const int64_t start = first.Get(), step = period.Get();
    int64_t last = 0;
    if (count > INT32_MAX - mKeyCount || step < 0 || (mKeyCount > 0 && start < KeyAt(mKeyCount - 1).time) ||
        __builtin_mul_overflow(step, int64_t(count - 1), &last) || __builtin_add_overflow(last, start, &last))
        return false;
    WriteAppendedKeys([start, step](int k) { return start + step * k; }, values, count, shared);
    return true;
}

void KFCurve::TakeKeys(KFCurve& source)
{
    if (&source == this)
        return;
    ReleaseStorage();
    if (source.TableIsInline()) {
        // An inline key is copied into this curve's own slot.
        if (source.KeyIsInline()) {
            mInlineKey = source.mInlineKey;
            source.mInlineKey = {};
            mInlineTable[0] = &mInlineKey;
        } else {
            mInlineTable[0] = source.mInlineTable[0];
        }
        source.mInlineTable[0] = nullptr;
        mBlocks = mInlineTable;
    } else {
        mBlocks = source.mBlocks;
    }
    mKeyCount = source.mKeyCount;
    mCapacity = source.mCapacity;
    mLastBlock = source.mLastBlock;
    source.mBlocks = nullptr;
    source.mKeyCount = 0;
    source.mCapacity = 0;
    source.mLastBlock = -1;
    mLastFound = 0;
    source.mLastFound = 0;
    mChangeCounter = static_cast<int32_t>(static_cast<uint32_t>(mChangeCounter) + static_cast<uint32_t>(mKeyCount));
    InvalidateEvaluationCache();
    source.InvalidateEvaluationCache();
}

bool KFCurve::RemoveKey(int index)
{
    if (!IsKey(index))
        return false;
    BeginModify();
    if (mKeyCount == 1)
        SetDefaultValue(KeyAt(0).value);
    KFCurveKeyAttr* removed = KeyAt(index).attr;
    if (index < mKeyCount - 1) {
        const KFCurveTangentInfo info = GetLeftTangentInfo(index + 1);
        MoveKeys(index, index + 1, mKeyCount - index - 1);
        KeyAt(mKeyCount - 1) = {};
        --mKeyCount;
        kfcurve_detail::ReleaseAttr(removed);
        SetLeftTangentInfo(index, info);
    } else {
        KeyAt(mKeyCount - 1) = {};
        --mKeyCount;
        kfcurve_detail::ReleaseAttr(removed);
    }
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyRemoved, index);
    EndModify();
    return true;
}

bool KFCurve::RemoveKeys(int first, int last)
{
    if (mKeyCount == 0)
        return false;
    first = std::max(first, 0);
    last = std::min(last, mKeyCount - 1);
    if (first > last)
        return false;
    if (first == last)
        return RemoveKey(first);
    if (first == 0 && last == mKeyCount - 1) {
        BeginModify();
        SetDefaultValue(KeyAt(0).value);
        ClearKeys();
        EndModify();
        return true;
    }
    BeginModify();
    KFCurveTangentInfo info;
    const bool hasNext = last + 1 < mKeyCount;
    if (hasNext)
        info = GetLeftTangentInfo(last + 1);
    for (int i = first; i <= last; ++i)
        kfcurve_detail::ReleaseAttr(KeyAt(i).attr);
    const int removed = last - first + 1;
    MoveKeys(first, last + 1, mKeyCount - last - 1);
    for (int i = mKeyCount - removed; i < mKeyCount; ++i)
        KeyAt(i) = {};
    // Whole blocks that the range covered are no longer needed at the top.
    const int wholeBlocks = removed / kKeysPerBlock;
    mKeyCount -= removed;
    const int needed = mKeyCount > 0 ? (mKeyCount - 1) / kKeysPerBlock : -1;
    for (int b = 0; b < wholeBlocks && mLastBlock > needed; ++b) {
        kfcurve_detail::ReleaseMemory(mBlocks[mLastBlock], kBlockSize, 0);
        mBlocks[mLastBlock--] = nullptr;
    }
    if (hasNext)
        SetLeftTangentInfo(first, info);
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyRemoved, first);
    NotifyChange(eKFCurveChangeKeyRemoved, last);
    EndModify();
    return true;
}

double KFCurve::FindKey(VykTime time, int* lastIndex)
{
    if (mKeyCount == 0)
        return -1.0;
    int hint = lastIndex ? *lastIndex : mLastFound;
    hint = std::clamp(hint, 0, mKeyCount - 1);
    const int64_t t = time.Get();
    const int64_t start = KeyAt(hint).time;
    double result;
    // Tick distances as unsigned differences: exact for any pair of times.
    // (the ratio of the durations, which is that of their seconds).
    auto fraction = [&](int k) {
        const double part = double(uint64_t(t) - uint64_t(KeyAt(k).time));
        const double whole = double(uint64_t(KeyAt(k + 1).time) - uint64_t(KeyAt(k).time));
        return part / whole;
    };
    // The walks from the hint take a few steps, then search by halves: the
    // keys are sorted, so the key found is the one a full walk reaches.
    constexpr int kSteps = 4;
    if (t < start) {
        int k = hint - 1;
        for (int step = 0; step < kSteps && k >= 0 && KeyAt(k).time > t; ++step)
            --k;
        if (k >= 0 && KeyAt(k).time > t) {
            // The last key at or before t lies in [0, k).
            int low = 0, high = k;
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (KeyAt(middle).time <= t)
                    low = middle + 1;
                else
                    high = middle;
            }
            k = low - 1;
        }
        if (k < 0) {
            hint = 0;
            result = -0.5;
        } else {
            result = KeyAt(k).time == t ? double(k) : k + fraction(k);
            hint = k;
        }
    } else if (t == start) {
        result = hint;
    } else {
        int k = hint;
        for (int step = 0; step < kSteps && k + 1 < mKeyCount && KeyAt(k + 1).time < t; ++step)
            ++k;
        if (k + 1 < mKeyCount && KeyAt(k + 1).time < t) {
            // The first key at or after t lies in (k + 1, count].
            int low = k + 2, high = mKeyCount;
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (KeyAt(middle).time < t)
                    low = middle + 1;
                else
                    high = middle;
            }
            k = low - 1;
        }
        if (k + 1 >= mKeyCount) {
            hint = mKeyCount;
            result = mKeyCount - 0.5;
        } else {
            result = KeyAt(k + 1).time == t ? double(k + 1) : std::max(-0.5, k + fraction(k));
            hint = k + 1;
        }
    }
    if (lastIndex)
        *lastIndex = hint;
    else
        mLastFound = hint;
    return result;
}

void KFCurve::SetKeyTimeRaw(int index, VykTime time)
{
    if (!IsKey(index))
        return;
    KeyAt(index).time = time.Get();
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyTime, index);
}

void KFCurve::SetKeyValueRaw(int index, float value)
{
    if (!IsKey(index))
        return;
    KeyAt(index).value = value;
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyValue, index);
}

// ---- Attributes ----

void KFCurve::SetKeyAttribute(int index, const KFCurveKeyRecord& record, int32_t mask)
{
    using namespace kfcurve_detail;
    if (!IsKey(index))
        return;
    KFCurveKeyAttr wanted = {int32_t(record.GetFlags()), {}, 1};
    for (int w = 0; w < 4; ++w)
        wanted.data[w] = record.GetDataWord(w);
    KFCurveKeyAttr* attr = KeyAt(index).attr;
    if (attr && SameContent(*attr, wanted))
        return;
    if (!attr || attr == gAttrPool->defaultAttr || attr->refCount > 1) {
        KFCurveKeyAttr* fresh = NewAttr();
        ReleaseAttr(attr);
        KeyAt(index).attr = fresh;
        attr = fresh;
    }
    *attr = wanted;
    InvalidateEvaluationCache();
    NotifyChange(mask, index);
}

KFCurveKeyAttr* KFCurve::UniqueAttr(int index)
{
    MakeKeyAttributeUnique(index);
    return KeyAt(index).attr;
}

void KFCurve::MakeKeyAttributeUnique(int index)
{
    using namespace kfcurve_detail;
    if (!IsKey(index))
        return;
    KFCurveKeyAttr* attr = KeyAt(index).attr;
    if (attr && attr != gAttrPool->defaultAttr && attr->refCount == 1)
        return;
    KFCurveKeyAttr* fresh = NewAttr();
    if (attr) {
        *fresh = *attr;
        ReleaseAttr(attr);
    }
    fresh->refCount = 1;
    KeyAt(index).attr = fresh;
}

void KFCurve::SetKeyData(int index, int column, float value)
{
    using namespace kfcurve_detail;
    if (!IsKey(index) || column < 0 || column > 5)
        return;
    const KFCurveKeyAttr* attr = KeyAt(index).attr;
    if (column < 2) {
        SetKeyDataFloat(index, column, value);
        return;
    }
    const int word = column < 4 ? 2 : 3;
    const int half = (column - 2) % 2;
    if (attr && float(KFCurve::GetWordHalf(attr->data[word], half)) / 9999.0f == value)
        return;
    int16_t stored;
    if (column < 4) {
        const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, 1.0001e-4f, 0.99f);
        stored = int16_t(clamped * 9999.0f);
    } else {
        stored = VykDefaultKeyImplementation::ScaleToStored(value);
    }
    KFCurveKeyAttr* own = UniqueAttr(index);
    KFCurve::SetWordHalf(own->data[word], half, stored);
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyAttribute, index);
}

void KFCurve::SetKeyDataFloat(int index, int column, float value)
{
    using namespace kfcurve_detail;
    if (!IsKey(index) || column < 0 || column > 3)
        return;
    const KFCurveKeyAttr* attr = KeyAt(index).attr;
    if (attr && KFCurve::WordBits(attr->data[column]) == KFCurve::WordBits(value))
        return;
    UniqueAttr(index)->data[column] = value;
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyAttribute, index);
}

void KFCurve::SetKeyTangentMode(int index, int32_t mode, bool keepTimeDependence)
{
    if (!IsKey(index))
        return;
    const int32_t flags = GetKeyFlags(index);
    int32_t updated = (flags & ~0x7f00) | (mode & 0x7f00);
    if ((flags & 0xe) == 8 && (mode & 0x100) && !keepTimeDependence)
        updated |= 0x2000;
    SetKeyFlagBits(index, updated, -1, eKFCurveChangeKeyAttribute);
}

void KFCurve::SetKeyWeightedFlags(int index, int32_t bits, int32_t mask)
{
    SetKeyFlagBits(index, bits, mask & 0x03000000, eKFCurveChangeKeyAttribute);
}

void KFCurve::SetKeyVelocityFlags(int index, int32_t bits, int32_t mask)
{
    SetKeyFlagBits(index, bits, mask & 0x30000000, eKFCurveChangeKeyAttribute);
}

void KFCurve::SetKeyFlagBits(int index, int32_t bits, int32_t mask, int32_t notifyMask)
{
    if (!IsKey(index))
        return;
    const int32_t flags = GetKeyFlags(index);
    const int32_t updated = (bits & mask) | (flags & ~mask);
    if (updated == flags && KeyAt(index).attr)
        return;
    UniqueAttr(index)->flags = updated;
    InvalidateEvaluationCache();
    NotifyChange(notifyMask, index);
}

void KFCurve::MergeKeyAttributes(int first, int last)
{
    using namespace kfcurve_detail;
    KFCurveKeyAttr* defaultAttr = gAttrPool->defaultAttr;
    for (int i = std::max(first, 0); i <= std::min(last, mKeyCount - 2); ++i) {
        KFCurveKeyAttr* a = KeyAt(i).attr;
        KFCurveKeyAttr* b = KeyAt(i + 1).attr;
        if (!a || !b || a == b || b == defaultAttr)
            continue;
        if (SameContent(*a, *b))
            SetKeyAttrPointer(i + 1, a);
        else if (SameContent(*b, *defaultAttr))
            SetKeyAttrPointer(i + 1, defaultAttr);
    }
}

int32_t KFCurve::SetFlagBits(int32_t& flags, int32_t bits, bool on)
{
    const int32_t former = flags;
    flags = on ? (flags | bits) : (flags & ~bits);
    return on ? flags : former;
}

// ---- Brackets and listeners ----

void KFCurve::BeginModify()
{
    ++mModifyDepth;
    mStatus &= ~1u;
}

void KFCurve::EndModify()
{
    if (mModifyDepth <= 0)
        return;
    if (--mModifyDepth > 0)
        return;
    if (!IsHeld() && (mStatus & 2) && mChange.count > 0 && mKeyCount > GetMergeThreshold() && (mChange.mask & 0x8800))
        MergeKeyAttributes(mChange.firstIndex - 1, mChange.lastIndex);
    InvalidateEvaluationCache();
    SetNotifyImmediately(true);
}

void KFCurve::NotifyChange(int32_t mask, int index)
{
    ForgetSegment();
    mChange.mask |= mask;
    ++mChange.count;
    if (mChange.firstIndex == -1 || mChange.firstIndex > index)
        mChange.firstIndex = index;
    if (mChange.lastIndex < index)
        mChange.lastIndex = index;
    mChangeCounter += (mask & 0x100) ? 0x10000 : 1;
    if (mStatus & 1)
        CallListeners();
}

void KFCurve::CallListeners()
{
    KFCurveChangeRecord change = mChange;
    ResetChangeRecord();
    const int count = ListenerCount();
    if (count == 0)
        return;
    // Listeners may add or remove listeners: call a snapshot, skipping entries
    // removed meanwhile.
    VykArray<KFCurveListener> functions = mExtras->functions;
    VykArray<void*> data = mExtras->data;
    for (int i = 0; i < count; ++i) {
        bool present = false;
        for (int j = 0; j < ListenerCount() && !present; ++j)
            present = mExtras->functions[j] == functions[i] && mExtras->data[j] == data[i];
        if (present)
            functions[i](this, &change, data[i]);
    }
}

void KFCurve::SetNotifyImmediately(bool on)
{
    if (bool(mStatus & 1) == on)
        return;
    if (on && mChange.count > 0) {
        mStatus |= 1;
        CallListeners();
        return;
    }
    SetStatusBit(1, on);
}

void KFCurve::AddChangeListener(KFCurveListener function, void* data)
{
    Extras& extras = UseExtras();
    extras.functions.Add(function);
    extras.data.Add(data);
}

void KFCurve::RemoveChangeListener(KFCurveListener function, void* data)
{
    for (int i = ListenerCount() - 1; i >= 0; --i) {
        if (mExtras->functions[i] == function && mExtras->data[i] == data) {
            mExtras->functions.RemoveAt(i);
            mExtras->data.RemoveAt(i);
            return;
        }
    }
}

void KFCurve::ResetChangeRecord() { mChange = {0, -1, -1, 0}; }

// ---- Accessors ----

void KFCurve::SetDefaultValue(float value)
{
    mDefaultValue = value;
    NotifyChange(eKFCurveChangeDefault, -1);
}

KFCurve::Extras& KFCurve::UseExtras()
{
    if (!mExtras)
        mExtras = std::make_unique<Extras>();
    return *mExtras;
}

void KFCurve::SetTag(int32_t tag)
{
    if (mExtras || tag != 0)
        UseExtras().tag = tag;
}

void KFCurve::SetMergeThreshold(int32_t n)
{
    const int32_t threshold = n < 3 ? 2 : n;
    if (mExtras || threshold != kDefaultMergeThreshold)
        UseExtras().mergeThreshold = threshold;
}

void KFCurve::SetColor(float red, float green, float blue)
{
    // White needs no record.
    if (!mExtras && red == 1.0f && green == 1.0f && blue == 1.0f)
        return;
    float* color = UseExtras().color;
    color[0] = red;
    color[1] = green;
    color[2] = blue;
}

void KFCurve::SetExtrapolationField(int32_t& field, int32_t value)
{
    field = value;
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyAttribute, -1);
}

void KFCurve::SetPreExtrapolation(int32_t type) { SetExtrapolationField(mPreType, type); }
void KFCurve::SetPreExtrapolationCount(int32_t count) { SetExtrapolationField(mPreCount, count); }
void KFCurve::SetPostExtrapolation(int32_t type) { SetExtrapolationField(mPostType, type); }
void KFCurve::SetPostExtrapolationCount(int32_t count) { SetExtrapolationField(mPostCount, count); }
