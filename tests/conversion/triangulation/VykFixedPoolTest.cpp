/*
 * Exercises a pool that cuts equal slots out of fixed-size blocks. Allocation uses up released
 * slots and the room in existing blocks before it adds a block, so the tests read the block and
 * free counts to see which path was taken. Recycling frees every slot but keeps the blocks, while
 * clearing drops the blocks as well.
 */
#include "vyksdk/conversion/triangulation/VykFixedPool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vyk_fixed_pool_test {

TEST(VykFixedPool, SmallElementsGetEightByteSlots)
{
    for (uint64_t size = 1; size <= 7; ++size)
        EXPECT_EQ(VykFixedPool(size, 64).GetElementSize(), 8u) << size;
    EXPECT_EQ(VykFixedPool(24, 64).GetElementSize(), 24u);
}

TEST(VykFixedPool, FirstAllocationTakesOneBlockAndTheSecondBlockComesWhenTheFirstIsFull)
{
    VykFixedPool pool(48, 0x100000);
    // 1048576 / 48 is 21845.33, rounded down; the 16 bytes left over hold no slot.
    EXPECT_EQ(pool.GetSlotsPerBlock(), 21845u);
    pool.Allocate();
    EXPECT_EQ(pool.GetBlocks().size(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 21844);
    for (int i = 1; i < 21845; ++i)
        pool.Allocate();
    EXPECT_EQ(pool.GetBlocks().size(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    pool.Allocate(); // the 21846th
    EXPECT_EQ(pool.GetBlocks().size(), 2u);
}

TEST(VykFixedPool, ReleasedSlotsComeBackLastInFirstOut)
{
    VykFixedPool pool(16, 256);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);
}

TEST(VykFixedPool, SlotsReleasedInAnEarlierBlockAreFoundBeforeANewBlockIsMade)
{
    VykFixedPool pool(16, 64); // 4 slots per block
    std::vector<void*> slots;
    for (int i = 0; i < 8; ++i)
        slots.push_back(pool.Allocate());
    ASSERT_EQ(pool.GetBlocks().size(), 2u);
    pool.Release(slots[1]);
    pool.Release(slots[5]);
    // Collected in a set because the order in which the two blocks give back their free slots is
    // not part of the check.
    std::set<void*> again = {pool.Allocate(), pool.Allocate()};
    EXPECT_EQ(again, (std::set<void*>{slots[1], slots[5]}));
    EXPECT_EQ(pool.GetBlocks().size(), 2u);
    pool.Allocate();
    EXPECT_EQ(pool.GetBlocks().size(), 3u);
}

TEST(VykFixedPool, RecycledPoolHandsOutItsBlocksAgainBeforeMakingNewOnes)
{
    VykFixedPool pool(16, 64); // 4 slots per block
    std::set<void*> first;
    for (int i = 0; i < 10; ++i)
        first.insert(pool.Allocate());
    // Leaves one released slot behind before recycling. Were it still listed separately
    // afterwards, it could be handed out twice, and the 12 allocations below would yield fewer
    // than 12 distinct addresses.
    pool.Release(*first.begin());
    ASSERT_EQ(pool.GetBlocks().size(), 3u);
    pool.Recycle();
    EXPECT_EQ(pool.GetFreeCount(), 12);
    std::set<void*> second;
    for (int i = 0; i < 12; ++i)
        second.insert(pool.Allocate());
    EXPECT_EQ(pool.GetBlocks().size(), 3u);
    EXPECT_EQ(second.size(), 12u);
    for (void* slot : first)
        EXPECT_EQ(second.count(slot), 1u);
    pool.Allocate();
    EXPECT_EQ(pool.GetBlocks().size(), 4u);
}

TEST(VykFixedPool, BlocksStayInAddressOrderAndEverySlotIsDistinct)
{
    VykFixedPool pool(8, 32);
    std::set<void*> seen;
    std::vector<void*> slots;
    // With 32 / 8 = 4 slots per block, 400 allocations fill exactly 100 blocks, so the second
    // round below has no spare slot to hide a lost one.
    for (int i = 0; i < 400; ++i) {
        void* s = pool.Allocate();
        EXPECT_TRUE(seen.insert(s).second);
        slots.push_back(s);
    }
    const auto& blocks = pool.GetBlocks();
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_LT(blocks[i - 1].base, blocks[i].base);
    // Releasing in reverse crosses blocks through the binary search.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
        pool.Release(*it);
    EXPECT_EQ(pool.GetFreeCount(), static_cast<int64_t>(blocks.size() * 4));
    std::set<void*> reused;
    for (int i = 0; i < 400; ++i)
        reused.insert(pool.Allocate());
    EXPECT_EQ(reused, seen);
    EXPECT_EQ(pool.GetBlocks().size(), 100u);
}

TEST(VykFixedPool, ClearAndHolderResetReturnEveryBlock)
{
    VykFixedPoolHolder holder;
    holder.Make(40, 4096);
    ASSERT_NE(holder.pool, nullptr);
    EXPECT_TRUE(holder.owns);
    for (int i = 0; i < 300; ++i)
        holder.Allocate();
    // 4096 / 40 leaves 102 slots per block, so 300 allocations have filled two blocks and begun a
    // third. The pool must still be able to allocate after clearing.
    holder.pool->Clear();
    EXPECT_TRUE(holder.pool->GetBlocks().empty());
    EXPECT_EQ(holder.pool->GetFreeCount(), 0);
    holder.Allocate();
    holder.Reset();
    EXPECT_EQ(holder.pool, nullptr);
}

TEST(VykFixedPool, ABlockTooSmallForOneSlotIsRefused)
{
    // 32 / 64 gives zero slots, so the constructor throws instead of building a pool that could
    // never serve an allocation.
    EXPECT_THROW(VykFixedPool(64, 32), std::bad_alloc);
}

} // namespace vyk_fixed_pool_test
