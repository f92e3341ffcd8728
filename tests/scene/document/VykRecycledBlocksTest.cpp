#include "vyksdk/foundation/VykRecycledBlocks.h"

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

// A block given back serves the next block of its very size only.
TEST(RecycledBlocks, ABlockServesItsOwnSizeOnly)
{
    void* block = VykRecycledBlocks::Take(40);
    std::memset(block, 0x5A, 40);
    VykRecycledBlocks::Give(block, 40);
    void* larger = VykRecycledBlocks::Take(48);
    std::memset(larger, 0x5A, 48);
    EXPECT_NE(larger, block);
    void* again = VykRecycledBlocks::Take(40);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(again, block);
#endif
    VykRecycledBlocks::Give(again, 40);
    VykRecycledBlocks::Give(larger, 48);
}
