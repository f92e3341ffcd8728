#include "vyksdk/foundation/VykRecycledBlocks.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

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

// What a scene of 20,000 nodes as an importer makes them gives back when it
// is destroyed (names, value holders, definitions, entry blocks) is all
// served again to the next read of the same scene: the thread keeps it
// whole instead of filling before the teardown ends. On a fresh thread, so
// that blocks kept before do not answer first.
TEST(RecycledBlocks, AWholeSceneGivenBackServesTheNextRead)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "nothing is kept under the address sanitizer";
#else
    struct Share
    {
        size_t size;
        int count;
    };
    const Share scene[] = {{8, 60000}, {16, 80000}, {40, 40000}, {120, 20000}, {304, 6700}};
    int served = 0;
    int asked = 0;
    std::thread reader([&] {
        // The first read's blocks, all alive at once, then its teardown.
        std::vector<std::pair<void*, size_t>> blocks;
        for (const Share& share : scene) {
            for (int i = 0; i < share.count; ++i)
                blocks.emplace_back(VykRecycledBlocks::Take(share.size), share.size);
        }
        std::unordered_set<void*> given;
        for (const auto& [block, size] : blocks) {
            given.insert(block);
            VykRecycledBlocks::Give(block, size);
        }
        // The heap's own blocks of those sizes taken meanwhile, so that a
        // block the thread did not keep is not handed out again by the heap.
        std::vector<void*> others;
        for (const Share& share : scene) {
            for (int i = 0; i < share.count; ++i)
                others.push_back(std::malloc(share.size));
        }
        // The next read.
        blocks.clear();
        for (const Share& share : scene) {
            for (int i = 0; i < share.count; ++i) {
                void* block = VykRecycledBlocks::Take(share.size);
                served += given.count(block) ? 1 : 0;
                ++asked;
                blocks.emplace_back(block, share.size);
            }
        }
        for (const auto& [block, size] : blocks)
            VykRecycledBlocks::Give(block, size);
        for (void* block : others)
            std::free(block);
    });
    reader.join();
    EXPECT_EQ(served, asked);
#endif
}
