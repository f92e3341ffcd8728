#include "vyksdk/scene/geometry/VykWeightedMapping.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

namespace vyk_weighted_mapping_test {

TEST(VykWeightedMapping, NewMappingHasEmptyListsOnBothSides)
{
    VykWeightedMapping m(3, 2);
    EXPECT_EQ(m.GetElementCount(0), 3);
    EXPECT_EQ(m.GetElementCount(1), 2);
    EXPECT_EQ(m.GetElementCount(2), 0);
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(m.GetRelationCount(0, e), 0);
        EXPECT_EQ(m.GetWeightSum(0, e, false), 0.0);
    }
    EXPECT_EQ(m.FindRelation(1, 0, 0), -1);
}

TEST(VykWeightedMapping, AddKeepsBothCopiesInOrder)
{
    VykWeightedMapping m(3, 2);
    EXPECT_EQ(m.Add(0, 1, 0.25), 0);
    EXPECT_EQ(m.Add(2, 1, 0.75), 1);
    ASSERT_EQ(m.GetRelationCount(1, 1), 2);
    EXPECT_EQ(m.GetRelation(1, 1, 0).index, 0);
    EXPECT_EQ(m.GetRelation(1, 1, 0).weight, 0.25);
    EXPECT_EQ(m.GetRelation(1, 1, 1).index, 2);
    EXPECT_EQ(m.GetRelation(0, 0, 0).index, 1);
    EXPECT_EQ(m.GetRelation(0, 2, 0).weight, 0.75);
    EXPECT_EQ(m.FindRelation(1, 1, 2), 1);
    EXPECT_EQ(m.GetWeightSum(1, 1, false), 1.0);
}

TEST(VykWeightedMapping, OutOfRangeIndexesAddNothing)
{
    VykWeightedMapping m(2, 2);
    const int cases[][2] = {{-1, 0}, {2, 0}, {0, -1}, {0, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(m.Add(c[0], c[1], 1.0), -1);
    for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(m.GetRelationCount(0, e), 0);
        EXPECT_EQ(m.GetRelationCount(1, e), 0);
    }
    EXPECT_EQ(m.GetRelationCount(0, 7), 0);
    EXPECT_EQ(m.GetWeightSum(3, 0, false), 0.0);
}

TEST(VykWeightedMapping, NormalizeRewritesBothCopies)
{
    const struct {
        double w0, w1;
        bool absolute;
        double e0, e1;
    } cases[] = {{2.0, 6.0, false, 0.25, 0.75}, {1.0, -1.0, false, 0.0, 0.0}, {-2.0, 6.0, true, 0.25, 0.75}};
    for (const auto& c : cases) {
        VykWeightedMapping m(2, 1);
        m.Add(0, 0, c.w0);
        m.Add(1, 0, c.w1);
        m.Normalize(1, c.absolute);
        EXPECT_EQ(m.GetRelation(1, 0, 0).weight, c.e0);
        EXPECT_EQ(m.GetRelation(1, 0, 1).weight, c.e1);
        EXPECT_EQ(m.GetRelation(0, 0, 0).weight, c.e0);
        EXPECT_EQ(m.GetRelation(0, 1, 0).weight, c.e1);
    }
}

TEST(VykWeightedMapping, AssignmentCopiesAndResetFreesEveryList)
{
    VykBlockWatch watch;
    {
        VykWeightedMapping a(2, 2);
        a.Add(0, 1, 0.5);
        a.Add(1, 1, 0.5);
        VykWeightedMapping b(1, 1); // smaller than a: grown first
        b = a;
        EXPECT_EQ(b.GetElementCount(0), 2);
        EXPECT_EQ(b.GetRelationCount(1, 1), 2);
        EXPECT_EQ(b.GetRelation(0, 1, 0).index, 1);
        VykWeightedMapping c(4, 4);
        c.Add(3, 3, 1.0);
        c = a;
        EXPECT_EQ(c.GetElementCount(0), 4);
        EXPECT_EQ(c.GetRelationCount(0, 3), 0);
        c.Reset(1, 1);
        EXPECT_EQ(c.GetElementCount(1), 1);
        c.ClearSide(0);
        EXPECT_EQ(c.GetElementCount(0), 0);
    }
    EXPECT_EQ(watch.GetLiveCount(), 0u);
}

} // namespace vyk_weighted_mapping_test
