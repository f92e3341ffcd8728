/*
 * Fills each block with a marker byte before freeing it, so that a later request handed the same
 * memory would show the marker if it had not been cleared. Growth is tested the same way, by
 * looking for the marker in the bytes that were there before.
 */
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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
        // The second round repeats the size when blocks filled in the first round have already
        // been freed.
        for (int round = 0; round < 2; ++round) {
            auto* block = static_cast<uint8_t*>(Alloc3ds("test", 1, size));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(AllBytesAre(block, size, 0)) << size;
            std::memset(block, 0xA5, size);
            Free3ds(block);
            auto* array = static_cast<uint8_t*>(AllocArray3ds("test", 2, size, 1));
            EXPECT_TRUE(AllBytesAre(array, size, 0)) << size;
            std::memset(array, 0x5A, size);
            // For size 16 the steps are 16, 17 and 332 bytes, so growth is tried by nothing, by
            // one byte and by a large jump.
            for (size_t grown : {size, size + 1, size * 2 + 300}) {
                array = static_cast<uint8_t*>(Realloc3ds("test", 3, array, grown));
                ASSERT_NE(array, nullptr);
                EXPECT_TRUE(AllBytesAre(array, size, 0x5A)) << size << " to " << grown;
                // Marks the added tail too, so the block is dirty to its end when freed.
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

} // namespace
