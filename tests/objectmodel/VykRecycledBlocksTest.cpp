#include "vyksdk/objectmodel/VykRecycledBlocks.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

// Blocks given back are reused, but never past hooks a caller has installed:
// while they are in place every block taken and given goes through them.
TEST(RecycledBlocks, BlocksTakenUnderHooksGoThroughThem)
{
    const size_t sizes[] = {1, 16, 17, 48, 200, VykRecycledBlocks::kLargest, VykRecycledBlocks::kLargest + 1};
    for (int round = 0; round < 2; ++round) {
        for (size_t size : sizes)
            VykRecycledBlocks::Give(VykRecycledBlocks::Take(size), size);
    }
    VykBlockWatch watch;
    void* blocks[std::size(sizes)] = {};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        blocks[i] = VykRecycledBlocks::Take(sizes[i]);
        std::memset(blocks[i], 0xA5, sizes[i]);
    }
    EXPECT_EQ(watch.GetLiveCount(), std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); ++i)
        VykRecycledBlocks::Give(blocks[i], sizes[i]);
    EXPECT_EQ(watch.GetLiveCount(), 0u);
    EXPECT_EQ(watch.GetGainedCount(), 0);
}

// A block taken for a size serves every size of its 16-byte class, and a
// block given back is taken again for any size of that class.
TEST(RecycledBlocks, SizesOfOneClassShareBlocks)
{
    EXPECT_TRUE(VykRecycledBlocks::Fits(17, 32));
    EXPECT_FALSE(VykRecycledBlocks::Fits(32, 33));
    EXPECT_FALSE(VykRecycledBlocks::Fits(0, 16));
    EXPECT_FALSE(VykRecycledBlocks::Fits(VykRecycledBlocks::kLargest, VykRecycledBlocks::kLargest + 1));
    void* block = VykRecycledBlocks::Take(17);
    std::memset(block, 0x5A, 32);
    VykRecycledBlocks::Give(block, 17);
    void* again = VykRecycledBlocks::Take(32);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(again, block);
#endif
    VykRecycledBlocks::Give(again, 32);
}
