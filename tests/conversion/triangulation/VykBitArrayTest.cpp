/*
 * Pins down how a bit array grows, sets, clears and searches. Bits have zero-based indices,
 * storage comes in whole bytes, and a write past the end enlarges it. The searches answer an index
 * or -1, so a walk starts with the first or last set bit and feeds each answer into the next or
 * previous search.
 */
#include "vyksdk/conversion/triangulation/VykBitArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyk_bit_array_test {

TEST(VykBitArray, EmptyArrayHasNoBitsAndSearchesFindNothing)
{
    VykBitArray bits(0);
    EXPECT_EQ(bits.GetByteCount(), 0u);
    EXPECT_EQ(bits.GetBytes(), nullptr);
    EXPECT_FALSE(bits.IsBitSet(0));
    EXPECT_FALSE(bits.IsBitSet(0xFFFFFFFFu));
    EXPECT_EQ(bits.FindFirstSet(), -1);
    EXPECT_EQ(bits.FindLastSet(), -1);
    EXPECT_EQ(bits.FindNextSet(0), -1);
    EXPECT_EQ(bits.FindPreviousSet(5), -1);
    bits.Fill(true);
    EXPECT_EQ(bits.FindFirstSet(), -1);
}

TEST(VykBitArray, GrowthAddsTheRequestModuloFourAndAtLeastFourBytes)
{
    // Starting from nothing, the size becomes request + request % 4 with a floor of 4: 7 gives 7 +
    // 3 = 10, 8 stays 8, and 1 gives 2, which is raised to 4.
    const struct {
        uint32_t request, bytes;
    } cases[] = {{1, 4}, {2, 4}, {3, 6}, {4, 4}, {5, 6}, {6, 8}, {7, 10}, {8, 8}, {13, 14}};
    for (const auto& c : cases) {
        VykBitArray bits;
        bits.Grow(c.request);
        EXPECT_EQ(bits.GetByteCount(), c.bytes) << c.request;
        for (uint32_t b = 0; b < c.bytes; ++b)
            EXPECT_EQ(bits.GetBytes()[b], 0) << c.request;
    }
    EXPECT_EQ(VykBitArray(1).GetByteCount(), 4u);
    EXPECT_EQ(VykBitArray(16).GetByteCount(), 6u);
}

TEST(VykBitArray, SettingOrClearingBeyondTheEndGrowsAndKeepsOldBits)
{
    VykBitArray bits;
    bits.SetBit(100);
    EXPECT_EQ(bits.GetByteCount(), 14u);
    EXPECT_EQ(bits.FindFirstSet(), 100);
    EXPECT_EQ(bits.FindLastSet(), 100);
    for (uint32_t i = 0; i < 112; ++i)
        EXPECT_EQ(bits.IsBitSet(i), i == 100) << i;

    // Bit 400 lies in byte 50, so 51 bytes are needed and 51 + 3 = 54 result. Clearing grows the
    // array just as setting does.
    bits.ClearBit(400);
    EXPECT_EQ(bits.GetByteCount(), 54u);
    EXPECT_TRUE(bits.IsBitSet(100));
    EXPECT_FALSE(bits.IsBitSet(400));
    bits.ClearBit(100);
    EXPECT_EQ(bits.FindFirstSet(), -1);
}

TEST(VykBitArray, WalksVisitEverySetBitInOrder)
{
    VykBitArray bits;
    const std::vector<int32_t> set = {0, 2, 5, 7, 8, 31, 63, 64, 200};
    for (int32_t b : set)
        bits.SetBit(static_cast<uint32_t>(b));
    std::vector<int32_t> up;
    for (int32_t b = bits.FindFirstSet(); b != -1; b = bits.FindNextSet(static_cast<uint32_t>(b)))
        up.push_back(b);
    EXPECT_EQ(up, set);
    std::vector<int32_t> down;
    for (int32_t b = bits.FindLastSet(); b != -1; b = bits.FindPreviousSet(static_cast<uint32_t>(b)))
        down.insert(down.begin(), b);
    EXPECT_EQ(down, set);
}

TEST(VykBitArray, SearchBoundsAnswerMinusOne)
{
    VykBitArray bits;
    bits.SetBit(0);
    bits.SetBit(2);
    bits.SetBit(5);
    // The search looks past the given index, and index + 1 would wrap to 0 here, where a bit is
    // set; the answer still has to be -1.
    EXPECT_EQ(bits.FindNextSet(0xFFFFFFFFu), -1);
    EXPECT_EQ(bits.FindNextSet(31), -1);
    EXPECT_EQ(bits.FindNextSet(1000), -1);
    EXPECT_EQ(bits.FindPreviousSet(0), -1);
    EXPECT_EQ(bits.FindPreviousSet(0xFFFFFFFFu), -1);
    EXPECT_EQ(bits.FindPreviousSet(5), 2);
    EXPECT_EQ(bits.FindPreviousSet(1000), 5);
}

TEST(VykBitArray, FillCoversEveryByte)
{
    VykBitArray bits(1);
    bits.Fill(true);
    // One requested bit allocates 4 bytes, and the fill sets all 32 bits rather than just the
    // requested one.
    EXPECT_EQ(bits.FindLastSet(), 31);
    EXPECT_EQ(bits.FindFirstSet(), 0);
    bits.Fill(false);
    EXPECT_EQ(bits.FindLastSet(), -1);
}

} // namespace vyk_bit_array_test
