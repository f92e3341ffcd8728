/*
 * Hands out equal-sized slots cut from large heap blocks and takes them back singly or all at
 * once. Blocks stay sorted by base address, so Release can find a pointer's block by binary
 * search. The free count tells Allocate when a new block is needed, while the cursor names a block
 * with room, or equals the block count when none is known. The holder deletes its pool only when
 * it owns it.
 */
#include "vyksdk/conversion/triangulation/VykFixedPool.h"

#include <algorithm>
#include <cstring>
#include <new>

// With elementSize 5 and blockSize 100, slots are 8 bytes, 12 fit, and the last 4 bytes stay
// unused.
VykFixedPool::VykFixedPool(uint64_t elementSize, uint64_t blockSize)
    : mElementSize(std::max<uint64_t>(elementSize, 8))
    , mBlockSize(blockSize)
    , mSlotsPerBlock(blockSize / std::max<uint64_t>(elementSize, 8))
{
    // A block must hold at least one slot, or every allocation would need a
    // new block and hand out memory beyond it.
    if (mSlotsPerBlock == 0 || mSlotsPerBlock > INT32_MAX)
        throw std::bad_alloc();
}

VykFixedPool::~VykFixedPool()
{
    Clear();
    std::vector<VykFixedPoolBlock>().swap(mBlocks);
}

void VykFixedPool::Clear()
{
    for (const VykFixedPoolBlock& block : mBlocks)
        ::operator delete[](block.base);
    mBlocks.clear();
    mCursor = 0;
    mFreeCount = 0;
}

void VykFixedPool::Recycle()
{
    // Dropping the lists and zeroing used turns each block's whole range back into untouched tail.
    for (VykFixedPoolBlock& block : mBlocks) {
        block.freeList = nullptr;
        block.used = 0;
    }
    mCursor = 0;
    mFreeCount = static_cast<int64_t>(mSlotsPerBlock * mBlocks.size());
}

bool VykFixedPool::HasRoom(const VykFixedPoolBlock& block) const
{
    return block.freeList || static_cast<uint64_t>(block.used) < mSlotsPerBlock;
}

void* VykFixedPool::Allocate()
{
    if (mFreeCount == 0) {
        // Reserve the record first, so a failure leaves the pool unchanged.
        mBlocks.reserve(mBlocks.size() + 1);
        auto* base = static_cast<std::byte*>(::operator new[](mBlockSize));
        auto at = std::lower_bound(mBlocks.begin(), mBlocks.end(), base,
                                   [](const VykFixedPoolBlock& b, const std::byte* p) { return b.base < p; });
        at = mBlocks.insert(at, VykFixedPoolBlock{base, nullptr, 0});
        mCursor = static_cast<size_t>(at - mBlocks.begin());
        mFreeCount += static_cast<int64_t>(mSlotsPerBlock);
    } else if (mCursor == mBlocks.size()) {
        // Free slots exist but the cursor names no block, so scan from the first one; the non-zero
        // free count means the scan finds room.
        mCursor = 0;
        while (mCursor < mBlocks.size() && !HasRoom(mBlocks[mCursor]))
            ++mCursor;
    }
    VykFixedPoolBlock& block = mBlocks[mCursor];
    void* slot;
    // Released slots go out before the untouched tail. memcpy reads the link because a slot need
    // not be pointer-aligned: with 12-byte elements the second slot starts at byte 12.
    if (block.freeList) {
        slot = block.freeList;
        std::memcpy(&block.freeList, slot, sizeof(void*));
    } else {
        slot = block.base + mElementSize * static_cast<uint64_t>(block.used);
        ++block.used;
    }
    --mFreeCount;
    if (!HasRoom(block))
        mCursor = mBlocks.size();
    return slot;
}

void VykFixedPool::Release(void* slot)
{
    auto* p = static_cast<std::byte*>(slot);
    size_t owner = mCursor;
    if (owner == mBlocks.size() || p < mBlocks[owner].base || p >= mBlocks[owner].base + mBlockSize) {
        // Finds the first block whose end lies above p. If p is also below that block's base, it
        // lies in a gap between blocks.
        auto at = std::upper_bound(mBlocks.begin(), mBlocks.end(), p, [this](const std::byte* q, const VykFixedPoolBlock& b) {
            return q < b.base + mBlockSize;
        });
        owner = static_cast<size_t>(at - mBlocks.begin());
        if (owner == mBlocks.size() || p < mBlocks[owner].base)
            return; // not a slot of this pool
    }
    VykFixedPoolBlock& block = mBlocks[owner];
    std::memcpy(slot, &block.freeList, sizeof(void*));
    block.freeList = slot;
    ++mFreeCount;
    if (mCursor == mBlocks.size())
        mCursor = owner;
}

void VykFixedPoolHolder::Make(uint64_t elementSize, uint64_t blockSize)
{
    // Frees an owned pool before its pointer is overwritten.
    Reset();
    pool = new VykFixedPool(elementSize, blockSize);
    owns = true;
}

void VykFixedPoolHolder::Reset()
{
    if (owns && pool)
        delete pool;
    pool = nullptr;
}
