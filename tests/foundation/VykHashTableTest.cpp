/*
 * Checks VykHashTable mainly by running the same random operations on it and on a std::multimap
 * and comparing the contents at the end. CompareWithModel does this for a given hash, once with
 * the library's own and once with one that crowds the keys together. The remaining tests pin down
 * single rules: which value a repeated key keeps, how capacity relates to the count, and what
 * Clear and Reserve do to the block.
 */
#include "vyksdk/foundation/VykHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace vyk_hash_table_test {

// Sends every key to one of four homes, the last one at the table's end, so
// probe runs are long and wrap around.
struct CrowdingHash
{
    // Keys 1, 5 and 9 get the same hash, and the 300 keys of the test share four values, 75 keys
    // each, so entries must be told apart by key. Keys must not be negative, as the remainder
    // would be too.
    uint64_t operator()(int key) const { return static_cast<uint64_t>(key % 4) * 0x3FFFFFFFFFFFFFFFull + 7; }
};

// Checks a table against a multimap model through random insertions,
// duplicate insertions and erasures.
template <class Hash>
void CompareWithModel(unsigned seed)
{
    // The step number serves as the value, so no two entries hold the same one and a value picks
    // out a single entry.
    VykHashTable<int, int, Hash> table;
    std::multimap<int, int> model;
    std::mt19937 random(seed);
    for (int step = 0; step < 20000; ++step) {
        const int key = static_cast<int>(random() % 300);
        switch (random() % 4) {
        case 0: {
            const bool added = table.Insert(key, step).second;
            // Insert must also refuse a key that only InsertDuplicate has added.
            EXPECT_EQ(added, model.count(key) == 0);
            if (added)
                model.emplace(key, step);
            break;
        }
        case 1:
            table.InsertDuplicate(key, step);
            model.emplace(key, step);
            break;
        default: {
            // Erase the entry of the key with the smallest value.
            auto range = model.equal_range(key);
            // For an absent key this is the end of the range and must not be dereferenced; the
            // loop then does not run.
            auto smallest = range.first;
            for (auto it = range.first; it != range.second; ++it)
                if (it->second < smallest->second)
                    smallest = it;
            // Stays INT32_MAX for an absent key, a value no step reaches, so EraseIf finds
            // nothing.
            int least = INT32_MAX;
            table.ForEachEqual(key, [&](int value) { least = std::min(least, value); });
            const bool erased = table.EraseIf(key, [&](int value) { return value == least; });
            EXPECT_EQ(erased, range.first != range.second);
            if (erased)
                model.erase(smallest);
        }
        }
    }
    ASSERT_EQ(table.GetCount(), model.size());
    for (int key = 0; key < 300; ++key) {
        std::vector<int> held;
        table.ForEachEqual(key, [&](int value) { held.push_back(value); });
        std::vector<int> expected;
        for (auto [it, end] = model.equal_range(key); it != end; ++it)
            expected.push_back(it->second);
        // The order among entries of one key is not part of the comparison.
        std::sort(held.begin(), held.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(held, expected) << "key " << key;
        EXPECT_EQ(table.Find(key) != nullptr, !expected.empty());
    }
}

} // namespace vyk_hash_table_test

TEST(HashTable, AgreesWithAMultimapThroughInsertionsAndErasures)
{
    vyk_hash_table_test::CompareWithModel<VykHasher<int>>(1);
}

TEST(HashTable, ErasureKeepsWrappedProbeRunsFindable)
{
    vyk_hash_table_test::CompareWithModel<vyk_hash_table_test::CrowdingHash>(2);
}

TEST(HashTable, InsertKeepsTheFirstValueOfAKey)
{
    VykHashTable<const void*, int> table;
    // Only the addresses serve as keys; the integers are not read.
    int objects[3];
    EXPECT_EQ(table.Find(&objects[0]), nullptr);
    EXPECT_TRUE(table.Insert(&objects[0], 10).second);
    const auto again = table.Insert(&objects[0], 20);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(*again.first, 10);
    EXPECT_FALSE(table.Erase(&objects[1]));
    EXPECT_TRUE(table.Erase(&objects[0]));
    EXPECT_FALSE(table.Contains(&objects[0]));
    EXPECT_TRUE(table.IsEmpty());
}

TEST(HashTable, GrowsToStayAtMostHalfFullAndClearKeepsTheBlock)
{
    VykHashTable<uint64_t, uint64_t> table;
    // The low 32 bits of each key are zero, so a hash built from them alone would send all keys to
    // one place.
    for (uint64_t key = 0; key < 100000; ++key)
        table.Insert(key << 32, key);
    EXPECT_EQ(table.GetCount(), 100000u);
    EXPECT_GE(table.GetCapacity(), 200000u);
    for (uint64_t key = 0; key < 100000; key += 997)
        ASSERT_EQ(*table.Find(key << 32), key);
    const size_t capacity = table.GetCapacity();
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.GetCapacity(), capacity);
    EXPECT_EQ(table.Find(0), nullptr);
}

TEST(HashTable, ReserveMakesRoomWithoutLaterGrowth)
{
    VykHashTable<int, int> table(64);
    table.Reserve(0);
    EXPECT_EQ(table.GetCapacity(), 64u);
    table.Reserve(1000);
    const size_t capacity = table.GetCapacity();
    // Half full at most means 2000 slots for 1000 entries.
    EXPECT_GE(capacity, 2000u);
    for (int key = 0; key < 1000; ++key)
        table.Insert(key, key);
    EXPECT_EQ(table.GetCapacity(), capacity);
}
