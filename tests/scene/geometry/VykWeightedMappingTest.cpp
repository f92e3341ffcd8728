/*
 * Checks a mapping that relates sources (side 0) to destinations (side 1) by weight. Each relation
 * is held twice, once in the list of its source and once in that of its destination, so most tests
 * look at both sides after a change. Assignment, normalizing and clearing are where the two copies
 * could drift apart. A block watch around an inner scope counts live allocations, which must
 * return to zero once the mappings in that scope are gone.
 */
#include "vyksdk/scene/geometry/VykWeightedMapping.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vyk_weighted_mapping_test {

TEST(VykWeightedMapping, NewMappingHasEmptyListsOnBothSides)
{
    VykWeightedMapping m(3, 2);
    EXPECT_EQ(m.GetElementCount(0), 3);
    EXPECT_EQ(m.GetElementCount(1), 2);
    // The valid sides are 0 and 1; another side counts as having no elements.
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
    // Add returns the position in the destination's list: both relations go to destination 1, so
    // the answers are 0 and 1 although the sources differ.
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
    // The queries accept an element or a side out of range and answer as if its list were empty.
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
        // Side 1 is normalized, so the sum runs over destination 0; the copies held by the two
        // sources must follow.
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
        // Larger than a, so assignment keeps its 4 elements, but its own relation at (3, 3) must
        // not survive.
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

// Sources 0..3, destinations 0..4; source 1 and destination 3 have no relations.
void AddSmallRelations(VykWeightedMapping& m)
{
    // Destination 4 ends up with the sources 0, 2 and 2 and the weights -1.5, 2.0 and 0.25, which
    // add up to 0.75, or 3.75 in absolute value.
    m.Add(0, 0, 0.5);
    m.Add(0, 4, -1.5);
    m.Add(2, 4, 2.0);
    m.Add(3, 1, 1.0);
    m.Add(2, 4, 0.25); // the same pair twice is two relations
}

TEST(VykWeightedMapping, QueriesAnswerFromTheRelationsOfEachElement)
{
    VykWeightedMapping m(4, 5);
    AddSmallRelations(m);
    // A pair related twice is found at its first position: 0 in the list of source 2, and 1 in
    // that of destination 4. The last four rows are out of range. The weights are exact in binary,
    // so the sums can be compared for equality.
    const struct {
        int32_t side, element, index;
        int32_t relations, found;
        double sum, absoluteSum;
    } cases[] = {
        {0, 0, 4, 2, 1, -1.0, 2.0},  {0, 1, 0, 0, -1, 0.0, 0.0},  {0, 2, 4, 2, 0, 2.25, 2.25},
        {0, 3, 1, 1, 0, 1.0, 1.0},   {1, 4, 2, 3, 1, 0.75, 3.75}, {1, 3, 0, 0, -1, 0.0, 0.0},
        {1, 0, 0, 1, 0, 0.5, 0.5},   {0, 4, 0, 0, -1, 0.0, 0.0},  {1, 5, 0, 0, -1, 0.0, 0.0},
        {0, -1, 0, 0, -1, 0.0, 0.0}, {2, 0, 0, 0, -1, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " element " << c.element);
        EXPECT_EQ(m.GetRelationCount(c.side, c.element), c.relations);
        EXPECT_EQ(m.FindRelation(c.side, c.element, c.index), c.found);
        EXPECT_EQ(m.GetWeightSum(c.side, c.element, false), c.sum);
        EXPECT_EQ(m.GetWeightSum(c.side, c.element, true), c.absoluteSum);
    }
    // GetRelation does not treat sides as the other queries do: they find nothing on side 2, while
    // it reads side 1.
    EXPECT_EQ(m.GetRelation(1, 4, 2).weight, 0.25);
    EXPECT_EQ(m.GetRelation(7, 4, 2).index, 2); // any side but 0 reads side 1
}

TEST(VykWeightedMapping, RelationOutsideTheListsStopsTheProgram)
{
    VykWeightedMapping m(4, 5);
    AddSmallRelations(m);
    // EXPECT_DEATH runs the statement in a child process, so the mapping here lives on for the
    // next line. The texts tell an index past the list from an element past the side.
    EXPECT_DEATH(m.GetRelation(0, 1, 0), "index 0 is outside the 0 elements"); // no relations
    EXPECT_DEATH(m.GetRelation(0, 3, 1), "index 1 is outside the 1 elements");
    EXPECT_DEATH(m.GetRelation(1, 5, 0), "index 5 is outside the 5 elements");
    EXPECT_DEATH(m.GetRelation(0, -1, 0), "index -1");
}

TEST(VykWeightedMapping, AssignmentKeepsTheLongerSidesAndOnlyOthersRelations)
{
    VykWeightedMapping other(4, 5);
    AddSmallRelations(other);
    const struct {
        int32_t sources, destinations; // of the mapping assigned to
        int32_t ownSource, ownDestination; // a relation it held before
    } cases[] = {{1, 1, 0, 0}, {4, 5, 1, 3}, {9, 2, 8, 1}, {2, 9, 1, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sources << "x" << c.destinations);
        // The other mapping already holds its blocks at this point, so the zero at the end covers
        // just those made while the watch exists.
        VykBlockWatch watch;
        {
            VykWeightedMapping m(c.sources, c.destinations);
            m.Add(c.ownSource, c.ownDestination, 9.0);
            m = other;
            EXPECT_EQ(m.GetElementCount(0), c.sources > 4 ? c.sources : 4);
            EXPECT_EQ(m.GetElementCount(1), c.destinations > 5 ? c.destinations : 5);
            // Comparing with the other mapping also works beyond its sides, where it answers -1 or
            // 0, as the assigned one must for its dropped relation.
            EXPECT_EQ(m.FindRelation(0, c.ownSource, c.ownDestination),
                      other.FindRelation(0, c.ownSource, c.ownDestination));
            EXPECT_EQ(m.GetRelationCount(1, c.ownDestination), other.GetRelationCount(1, c.ownDestination));
            for (int32_t side = 0; side < 2; ++side) {
                for (int32_t e = 0; e < other.GetElementCount(side); ++e) {
                    ASSERT_EQ(m.GetRelationCount(side, e), other.GetRelationCount(side, e));
                    for (int32_t i = 0; i < m.GetRelationCount(side, e); ++i) {
                        EXPECT_EQ(m.GetRelation(side, e, i).index, other.GetRelation(side, e, i).index);
                        EXPECT_EQ(m.GetRelation(side, e, i).weight, other.GetRelation(side, e, i).weight);
                    }
                }
            }
            m.Add(0, 0, 1.0); // the copy is its own
            EXPECT_EQ(other.GetRelationCount(0, 0), 2);
        }
        EXPECT_EQ(watch.GetLiveCount(), 0u);
    }
}

TEST(VykWeightedMapping, ClearingOneSideKeepsTheOther)
{
    VykWeightedMapping m(4, 5);
    AddSmallRelations(m);
    // The sides are cleared separately: destination 4 keeps its three entries even though their
    // sources no longer exist.
    m.ClearSide(0);
    EXPECT_EQ(m.GetElementCount(0), 0);
    EXPECT_EQ(m.GetRelationCount(0, 0), 0);
    EXPECT_EQ(m.GetElementCount(1), 5);
    EXPECT_EQ(m.GetRelationCount(1, 4), 3);
    EXPECT_EQ(m.Add(0, 0, 1.0), -1); // no source left to relate
    // A negative size is taken as 0.
    m.Reset(-3, 2);
    EXPECT_EQ(m.GetElementCount(0), 0);
    EXPECT_EQ(m.GetElementCount(1), 2);
    EXPECT_EQ(m.GetRelationCount(1, 0), 0);
}

TEST(VykWeightedMapping, HugeSidesCostOnlyTheirRelations)
{
    // 1 << 26 is 67108864 elements per side, so storage made for each element in advance would be
    // far too much.
    const int32_t huge = 1 << 26;
    VykBlockWatch watch;
    {
        VykWeightedMapping m(huge, huge);
        EXPECT_EQ(m.Add(huge - 1, huge - 1, 2.0), 0);
        // This is the second relation of its source but the first of destination 5, and the result
        // is 0, the destination's position.
        EXPECT_EQ(m.Add(huge - 1, 5, 6.0), 0);
        EXPECT_EQ(m.Add(7, huge - 1, 1.0), 1);
        EXPECT_EQ(m.Add(huge, 0, 1.0), -1);
        // Two sources and two destinations have relations, which makes four lists with two blocks
        // each. The copy below doubles that to 16.
        EXPECT_LE(watch.GetLiveCount(), 8u); // a list and its block per related element
        // The last source has the weights 2 and 6, so the second becomes 6/8 = 0.75 in both its
        // copies.
        m.Normalize(0, false);
        EXPECT_EQ(m.GetRelation(0, huge - 1, 1).weight, 0.75);
        EXPECT_EQ(m.GetRelation(1, 5, 0).weight, 0.75);
        VykWeightedMapping copy(1, 1);
        copy = m;
        EXPECT_EQ(copy.GetElementCount(0), huge);
        EXPECT_EQ(copy.GetElementCount(1), huge);
        EXPECT_EQ(copy.GetRelationCount(1, huge - 1), 2);
        EXPECT_EQ(copy.GetRelationCount(0, huge - 2), 0);
        EXPECT_LE(watch.GetLiveCount(), 16u);
    }
    EXPECT_EQ(watch.GetLiveCount(), 0u);
}

} // namespace vyk_weighted_mapping_test
