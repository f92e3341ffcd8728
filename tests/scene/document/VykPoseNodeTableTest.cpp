#include "vyksdk/scene/document/VykPoseNodeTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyk_pose_node_table_test {

TEST(PoseNodeTable, HoldsFarMoreKeysThanItsFirstSlotsAndFindsEach)
{
    // Keys 16 bytes apart, as nodes allocated one after another lie; the
    // table starts with 16 slots and must grow to thousands.
    constexpr int kCount = 50000;
    std::vector<char> block(16 * static_cast<size_t>(kCount) + 16);
    auto key = [&](int i) { return static_cast<const void*>(&block[16 * static_cast<size_t>(i)]); };
    for (const bool reserved : {false, true}) {
        VykPoseNodeTable table;
        if (reserved)
            table.Reserve(kCount / 2);
        for (int i = 0; i < kCount; ++i)
            ASSERT_TRUE(table.Insert(key(i), i)) << i;
        EXPECT_EQ(table.GetCount(), kCount);
        for (int i = 0; i < kCount; ++i) {
            ASSERT_EQ(table.Find(key(i)), i) << i;
            ASSERT_FALSE(table.Insert(key(i), -5)) << "a key is stored once";
        }
        EXPECT_EQ(table.Find(key(kCount)), -1);
        EXPECT_EQ(table.Find(&block[1]), -1);

        // Emptied, it answers -1 for every key and fills again.
        table.Clear();
        EXPECT_EQ(table.GetCount(), 0);
        EXPECT_EQ(table.Find(key(7)), -1);
        for (int i = 0; i < kCount; i += 3)
            ASSERT_TRUE(table.Insert(key(i), -i)) << i;
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(table.Find(key(i)), i % 3 ? -1 : -i) << i;
    }
}

} // namespace vyk_pose_node_table_test
