#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool AllBytesAre(const void* block, size_t size, uint8_t value)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

// Blocks kept for reuse come back zeroed, and a grown block keeps what it
// held, from the smallest sizes across every size step to a large block.
TEST(Tk3dsMemoryTest, BlocksAreZeroedAndKeepTheirBytesWhenGrown)
{
    const size_t sizes[] = {1, 15, 16, 17, 32, 33, 64, 100, 128, 200, 256, 257, 4000};
    for (size_t size : sizes) {
        for (int round = 0; round < 2; ++round) {
            auto* block = static_cast<uint8_t*>(Alloc3ds("test", 1, size));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(AllBytesAre(block, size, 0)) << size;
            std::memset(block, 0xA5, size);
            Free3ds(block);
            auto* array = static_cast<uint8_t*>(AllocArray3ds("test", 2, size, 1));
            EXPECT_TRUE(AllBytesAre(array, size, 0)) << size;
            std::memset(array, 0x5A, size);
            for (size_t grown : {size, size + 1, size * 2 + 300}) {
                array = static_cast<uint8_t*>(Realloc3ds("test", 3, array, grown));
                ASSERT_NE(array, nullptr);
                EXPECT_TRUE(AllBytesAre(array, size, 0x5A)) << size << " to " << grown;
                std::memset(array + size, 0x5A, grown - size);
            }
            Free3ds(array);
        }
    }
    Free3ds(nullptr);
    auto* fresh = static_cast<uint8_t*>(Realloc3ds("test", 4, nullptr, 40));
    ASSERT_NE(fresh, nullptr);
    fresh[39] = 1;
    Free3ds(fresh);
    char* copy = DupString3ds("a name of some length");
    EXPECT_STREQ(copy, "a name of some length");
    Free3ds(copy);
}

// What a large file leaves kept on the thread goes back to the heap down to
// a bound when trimmed; blocks and chunks taken after that are fresh as ever.
TEST(Tk3dsMemoryTest, TrimmingHandsTheSurplusBack)
{
    std::vector<void*> blocks;
    for (size_t size : {8, 24, 48, 100, 200})
        for (int i = 0; i < 1500; ++i)
            blocks.push_back(Alloc3ds("test", 5, size));
    std::vector<Tk3dsChunk*> chunks(3000, nullptr);
    for (Tk3dsChunk*& chunk : chunks)
        NewChunk3ds(&chunk);
    for (void* block : blocks)
        Free3ds(block);
    for (Tk3dsChunk*& chunk : chunks)
        FreeChunkTree3ds(&chunk);

    TrimKeptMemory3ds();
    // At most 128 blocks of each size (16 to 256 bytes, with a 16-byte
    // header each) and 512 chunks stay.
    EXPECT_LE(KeptBlockBytes3ds(), size_t(128) * (16 + 32 + 64 + 128 + 256 + 5 * 16));
    EXPECT_LE(KeptChunks3ds(), 512);
    auto* again = static_cast<uint8_t*>(Alloc3ds("test", 6, 200));
    EXPECT_TRUE(AllBytesAre(again, 200, 0));
    Free3ds(again);
    Tk3dsChunk* chunk = nullptr;
    NewChunk3ds(&chunk);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->children, nullptr);
    EXPECT_EQ(chunk->data, nullptr);
    FreeChunkTree3ds(&chunk);
    TrimKeptBlocks3ds(0);
    EXPECT_EQ(KeptBlockBytes3ds(), 0u);
}

// Blocks may be freed on another thread than the one that made them: while
// that thread runs, and after it ended. Each keeps its bytes to the end, and
// the threads' own blocks stay usable.
TEST(Tk3dsMemoryTest, BlocksFreedOnAnotherThread)
{
    constexpr int kBlocks = 300;
    for (bool makerEndsFirst : {false, true}) {
        std::vector<uint8_t*> made(kBlocks, nullptr);
        std::vector<uint8_t*> own;
        bool madeAll = false;
        auto make = [&] {
            for (int i = 0; i < kBlocks; ++i) {
                made[i] = static_cast<uint8_t*>(Alloc3ds("test", 7, 24 + i % 200));
                std::memset(made[i], i & 0xFF, 24 + i % 200);
            }
            madeAll = true;
        };
        auto freeMade = [&] {
            for (int i = 0; i < kBlocks; ++i) {
                EXPECT_TRUE(AllBytesAre(made[i], 24 + i % 200, i & 0xFF)) << i;
                Free3ds(made[i]);
            }
        };
        if (makerEndsFirst) {
            std::thread(make).join();
            freeMade();
        } else {
            std::thread maker([&] {
                make();
                // This thread's next blocks come while its first ones are
                // freed elsewhere.
                std::thread(freeMade).join();
                for (int i = 0; i < kBlocks; ++i)
                    own.push_back(static_cast<uint8_t*>(Alloc3ds("test", 8, 40)));
                for (uint8_t* block : own) {
                    EXPECT_TRUE(AllBytesAre(block, 40, 0));
                    Free3ds(block);
                }
                TrimKeptBlocks3ds(0);
                EXPECT_EQ(KeptBlockBytes3ds(), 0u);
            });
            maker.join();
        }
        EXPECT_TRUE(madeAll);
    }
}

} // namespace
