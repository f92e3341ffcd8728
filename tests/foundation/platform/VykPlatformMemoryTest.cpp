#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

TEST(PlatformMemory, AdviceKeepsEveryBlockAndItsContents)
{
    // Unaligned starts and ends, blocks under the advised size, and null:
    // none is changed, and the bytes around an advised range stay.
    struct Case {
        size_t offset;
        size_t size;
    };
    const Case cases[] = {
        {0, 0}, {1, 4096}, {0, (size_t{4} << 20) - 1}, {0, size_t{4} << 20}, {3, (size_t{6} << 20) + 5},
    };
    std::vector<uint8_t> block((size_t{7} << 20) + 64);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 31);
    for (const Case& c : cases)
        VykPlatformAdviseLargeBlock(block.data() + c.offset, c.size);
    VykPlatformAdviseLargeBlock(nullptr, size_t{8} << 20);
    bool same = true;
    for (size_t i = 0; i < block.size(); ++i)
        same = same && block[i] == static_cast<uint8_t>(i * 31);
    EXPECT_TRUE(same);
}
