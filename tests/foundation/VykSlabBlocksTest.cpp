#include "vyksdk/foundation/VykSlabBlocks.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kSlabBlocks = 8;
constexpr size_t kBlockBytes = 48;
constexpr size_t kSlabBytes = kSlabBlocks * (VykSlabBlocks::kHeaderBytes + kBlockBytes);

// Whether blocks come from slabs here (not under the address sanitizer, nor
// with allocation hooks installed).
bool Slabbed(VykSlabBlocks& blocks)
{
    void* block = blocks.Take();
    const bool slabbed = VykSlabBlocks::HeaderOf(block)->slab != nullptr;
    VykSlabBlocks::Give(block);
    blocks.LetGo(0);
    return slabbed;
}

void Fill(std::vector<uint8_t*>& taken, VykSlabBlocks& blocks, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* block = static_cast<uint8_t*>(blocks.Take(static_cast<uint32_t>(i)));
        std::memset(block, i & 0xFF, kBlockBytes);
        taken.push_back(block);
    }
}

bool Holds(const uint8_t* block, int i)
{
    for (size_t b = 0; b < kBlockBytes; ++b)
        if (block[b] != (i & 0xFF))
            return false;
    return true;
}

// Blocks keep their bytes and tags while in use; freed ones are handed out
// again, and of the slabs left without a block in use only as many as the
// instance keeps stay, down to none when let go.
TEST(VykSlabBlocksTest, BlocksAreReusedAndFreeSlabsBounded)
{
    thread_local VykSlabBlocks blocks(kBlockBytes, kSlabBlocks, 2);
    if (!Slabbed(blocks))
        GTEST_SKIP() << "blocks are the heap's own in this build";
    std::vector<uint8_t*> taken;
    Fill(taken, blocks, 5 * kSlabBlocks);
    for (int i = 0; i < static_cast<int>(taken.size()); ++i) {
        EXPECT_TRUE(Holds(taken[i], i)) << i;
        EXPECT_EQ(VykSlabBlocks::HeaderOf(taken[i])->tag, static_cast<uint32_t>(i));
    }
    void* last = taken.back();
    VykSlabBlocks::Give(last);
    EXPECT_EQ(blocks.Take(), last);
    for (uint8_t* block : taken)
        VykSlabBlocks::Give(block);
    EXPECT_EQ(blocks.UnusedBytes(), 2 * kSlabBytes);
    blocks.LetGo(static_cast<int>(kSlabBlocks));
    EXPECT_EQ(blocks.UnusedBytes(), kSlabBytes);
    blocks.LetGo(0);
    EXPECT_EQ(blocks.UnusedBytes(), 0u);
}

// A block may be freed on another thread than its slab's: while that thread
// goes on taking blocks, and after it ended (its slabs then go with their
// last blocks). A slab let go while blocks of it are out keeps them intact.
TEST(VykSlabBlocksTest, BlocksFreedElsewhereOrAfterTheirSlabWasLetGo)
{
    enum class Case { FreedOnAnotherThread, FreedAfterTheMakerEnded, FreedAfterLetGo };
    for (Case which : {Case::FreedOnAnotherThread, Case::FreedAfterTheMakerEnded, Case::FreedAfterLetGo}) {
        SCOPED_TRACE(static_cast<int>(which));
        std::vector<uint8_t*> made;
        auto check = [&] {
            for (int i = 0; i < static_cast<int>(made.size()); ++i) {
                EXPECT_TRUE(Holds(made[i], i)) << i;
                VykSlabBlocks::Give(made[i]);
            }
        };
        std::thread maker([&] {
            thread_local VykSlabBlocks blocks(kBlockBytes, kSlabBlocks, 1);
            Fill(made, blocks, 3 * kSlabBlocks + 1);
            if (which == Case::FreedAfterLetGo) {
                blocks.LetGo(0);
                EXPECT_EQ(blocks.UnusedBytes(), 0u);
                check();
            } else if (which == Case::FreedOnAnotherThread) {
                std::thread(check).join();
                // The slabs freed elsewhere serve this thread's next blocks:
                // it holds at most one slab's worth of blocks not in use.
                std::vector<uint8_t*> own;
                Fill(own, blocks, 2 * kSlabBlocks);
                EXPECT_LE(blocks.UnusedBytes(), kSlabBytes);
                for (int i = 0; i < static_cast<int>(own.size()); ++i) {
                    EXPECT_TRUE(Holds(own[i], i));
                    VykSlabBlocks::Give(own[i]);
                }
                blocks.LetGo(0);
                EXPECT_EQ(blocks.UnusedBytes(), 0u);
            }
        });
        maker.join();
        if (which == Case::FreedAfterTheMakerEnded)
            check();
    }
}

int gHookedMallocs = 0;
int gHookedFrees = 0;

void* HookedMalloc(size_t size)
{
    ++gHookedMallocs;
    return VykGetDefaultMallocHandler()(size);
}

void HookedFree(void* block)
{
    ++gHookedFrees;
    VykGetDefaultFreeHandler()(block);
}

// With allocation hooks installed, every block is one the hooks make and
// free, even where a slab has room.
TEST(VykSlabBlocksTest, InstalledHooksSeeEveryBlock)
{
    thread_local VykSlabBlocks blocks(kBlockBytes, kSlabBlocks, 1);
    void* before = blocks.Take();
    gHookedMallocs = 0;
    gHookedFrees = 0;
    VykSetMallocHandler(HookedMalloc);
    VykSetFreeHandler(HookedFree);
    std::vector<void*> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back(blocks.Take());
    for (void* block : taken)
        VykSlabBlocks::Give(block);
    const int mallocs = gHookedMallocs;
    const int frees = gHookedFrees;
    VykInitAllocationHooks();
    VykSlabBlocks::Give(before);
    blocks.LetGo(0);
    EXPECT_EQ(mallocs, 3);
    EXPECT_EQ(frees, 3);
}

} // namespace
