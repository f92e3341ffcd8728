/*
 * Compares the hash functions with slow reference versions that spell out the block rules term by
 * term. References and tested code read the same table of four times 256 words, so a separate test
 * pins known entries of that table. The inputs are generated without randomness, and their lengths
 * sit around the block borders, where the handling of a partial last block matters. The last two
 * tests carry the byte rule over to the buffered hasher and to the string classes.
 */
#include "components/qx/base/utility/qxHash.h"
#include "components/qx/base/utility/qxString.h"

#include "tests/components/qx/qxTestPrint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Only the low 8 bits of the index count, so positions above 255 wrap around: S(3, 300) reads
// entry 3 * 256 + 44 = 812.
uint32_t S(int table, uint32_t index)
{
    return qxHashTables[table * 256 + (index & 0xFF)];
}

// The byte hash written straight from its description: blocks of 15 from the
// start, the last block right-aligned, missing terms 0.
uint32_t ReferenceBytes(uint32_t h, const std::vector<unsigned char>& bytes)
{
    const size_t n = bytes.size();
    for (size_t start = 0; start < n; start += 15) {
        const size_t present = n - start < 15 ? n - start : 15;
        // For 20 bytes the second block starts at 15 with 5 present and 10 missing. Terms 0 to 9
        // are then 0, and term 10 reads byte 15 + 10 - 10 = 15.
        const size_t missing = 15 - present;
        auto term = [&](int table, size_t j) -> uint32_t {
            if (j < missing)
                return 0;
            return S(table, bytes[start + j - missing]);
        };
        // Tables: 0 = S1, 1 = S2, 2 = S3, 3 = S4.
        h ^= (term(1, 0) ^ term(2, 1)) + term(3, 2);
        // The parentheses belong to the rule, since xor cannot be regrouped with + and -. The
        // arithmetic is unsigned and wraps at 32 bits.
        h ^= term(0, 6) ^ (term(1, 3) + term(3, 5) - term(2, 4));
        h ^= ((term(2, 7) + term(3, 8)) ^ term(0, 9)) - term(1, 10);
        h ^= ((term(3, 11) ^ term(0, 12)) - term(1, 13)) + term(2, 14);
    }
    return h;
}

// Works like the byte rule but with 16 terms a block. The position picks the table entry and the
// value is xored into it, whereas a byte itself picks the entry.
uint32_t ReferenceInts(const std::vector<int32_t>& values)
{
    uint32_t h = 0;
    const size_t n = values.size();
    for (size_t start = 0; start < n; start += 16) {
        // Of 300 values the last block starts at 288 and holds 12, so its first 4 terms are 0.
        const size_t present = n - start < 16 ? n - start : 16;
        const size_t missing = 16 - present;
        auto s = [&](int table, size_t j) -> uint32_t {
            if (j < missing)
                return 0;
            const size_t index = start + j - missing;
            return S(table, static_cast<uint32_t>(index)) ^ static_cast<uint32_t>(values[index]);
        };
        h ^= (s(0, 0) ^ s(1, 1)) + s(3, 3) - s(2, 2);
        h ^= s(0, 7) ^ (s(1, 4) + s(3, 6) - s(2, 5));
        h ^= ((s(2, 8) + s(3, 9)) ^ s(0, 10)) - s(1, 11);
        h ^= ((s(3, 12) ^ s(0, 13)) - s(1, 14)) + s(2, 15);
    }
    return h;
}

uint32_t ReferenceCString(const std::string& text)
{
    uint32_t h = 0;
    // Blocks of four are read from the left and a short last block just leaves out its later
    // steps. In "abcde" the second block is S(0, 'e') alone, and an empty text gives 0.
    for (size_t i = 0; i < text.size(); i += 4) {
        const auto x = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
        uint32_t b = S(0, x(0));
        if (i + 1 < text.size())
            b += S(1, x(1));
        if (i + 2 < text.size())
            b -= S(2, x(2));
        if (i + 3 < text.size())
            b ^= S(3, x(3));
        h ^= b;
    }
    return h;
}

// Gives a repeatable pattern that starts 11, 48, 85. As 37 is odd, no byte value recurs within the
// first 256.
std::vector<unsigned char> Bytes(size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    return bytes;
}

TEST(qxHashTables, HoldTheCast128SBoxes)
{
    struct Entry {
        int table;
        int index;
        uint32_t value;
    };
    // Entries of S1 to S4 as RFC 2144 prints them.
    const Entry entries[] = {
        {0, 0, 0x30FB40D4}, {0, 1, 0x9FA0FF0B}, {0, 255, 0x5C8165BF},
        {1, 0, 0x1F201094}, {1, 1, 0xEF0BA75B}, {1, 255, 0x4523ECF1},
        {2, 0, 0x8DEFC240}, {2, 1, 0x25FA5D9F}, {2, 255, 0xEE353783},
        {3, 0, 0x9DB30420}, {3, 1, 0x1FB6E9DE}, {3, 255, 0x0AEF7ED2},
    };
    // A wrong table entry would change the results and the reference values alike, so the other
    // tests could not notice it.
    for (const Entry& e : entries)
        EXPECT_EQ(qxHashTables[e.table * 256 + e.index], e.value) << e.table << "/" << e.index;
}

TEST(qxHashBytes, MatchesTheBlockRuleForEveryTailLength)
{
    for (size_t n : {0, 1, 5, 14, 15, 16, 30, 31}) {
        const std::vector<unsigned char> bytes = Bytes(n);
        uint32_t seed = 0x12345678;
        const uint32_t result = qxHashBytes(seed, bytes.data(), static_cast<int64_t>(n));
        EXPECT_EQ(result, ReferenceBytes(0x12345678, bytes)) << n;
        // The seed is passed by reference and receives the result as well.
        EXPECT_EQ(seed, result) << n;
        EXPECT_EQ(qxHashText(reinterpret_cast<const char*>(bytes.data()), static_cast<int64_t>(n)),
                  ReferenceBytes(0, bytes))
            << n;
    }
    // A length of zero or below mixes nothing and returns the seed unchanged.
    uint32_t seed = 77;
    EXPECT_EQ(qxHashBytes(seed, "abc", 0), 77u);
    EXPECT_EQ(qxHashBytes(seed, "abc", -4), 77u);
}

TEST(qxHashBytes, AFiveByteBlockMixesOnlyTheLastTwoSteps)
{
    const unsigned char c[5] = {1, 2, 3, 4, 5};
    // With 5 of 15 bytes present only terms 10 to 14 remain. The first two steps vanish, the third
    // shrinks to 0 - S(1, c[0]), and the fourth is complete.
    uint32_t expected = 0;
    expected ^= 0u - S(1, c[0]);
    expected ^= ((S(3, c[1]) ^ S(0, c[2])) - S(1, c[3])) + S(2, c[4]);
    EXPECT_EQ(qxHashText(reinterpret_cast<const char*>(c), 5), expected);
}

TEST(qxHashInts, MatchesTheBlockRuleForEveryTailLength)
{
    // The length 300 takes positions past 255, where the table index wraps.
    for (size_t n : {0, 1, 5, 14, 15, 16, 30, 31, 300}) {
        std::vector<int32_t> values(n);
        // The products spread the values over the 32-bit range, beginning with -5. The work is
        // done unsigned, so wrapping is well defined.
        for (size_t i = 0; i < n; ++i)
            values[i] = static_cast<int32_t>(static_cast<uint32_t>(i * 2654435761u) - 5u);
        EXPECT_EQ(qxHashInts(values.data(), static_cast<int64_t>(n)), ReferenceInts(values)) << n;
    }
}

TEST(qxHashCString, MixesBlocksOfFour)
{
    for (const std::string text : {"", "a", "abcd", "abcde", "cache channel name"})
        EXPECT_EQ(qxHashCString(text.c_str()), ReferenceCString(text)) << text;
}

TEST(qxHasher, FlushesItsEightByteItems)
{
    qxHasher hasher;
    hasher.Init();
    EXPECT_EQ(hasher.Finish(), 0u);
    std::vector<unsigned char> bytes = Bytes(24);
    std::memcpy(hasher.buffer, bytes.data(), 24);
    // The count is in items of eight bytes, so 3 stands for the 24 bytes just copied. Finish also
    // sets it back to 0.
    hasher.count = 3;
    EXPECT_EQ(hasher.Finish(), ReferenceBytes(0, bytes));
    EXPECT_EQ(hasher.count, 0);
}

TEST(qxStringHash, HashesWideUnitsAsLittleEndianPairs)
{
    const qxString text(u"A\u0102");
    // U+0102 contributes its low byte 02 before its high byte 01. Narrow text is hashed byte by
    // byte with nothing added.
    const std::vector<unsigned char> bytes = {0x41, 0x00, 0x02, 0x01};
    EXPECT_EQ(text.Hash(), ReferenceBytes(0, bytes));
    EXPECT_EQ(qxNarrowString("xyz").Hash(), ReferenceBytes(0, {'x', 'y', 'z'}));
}

} // namespace
