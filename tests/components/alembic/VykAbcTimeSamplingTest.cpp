/*
 * Checks the metadata parser and the time sampling class on their own, with no archive involved.
 * Metadata text goes through Parse and is judged by its pair count and one lookup. A sampling is
 * made from a time per cycle and a list of times; Make has to refuse values that give no
 * increasing sequence of times, and accepted ones are queried for floor, ceil and nearest index
 * through CheckSelections.
 */
#include "components/alembic/core/VykAbcMetadata.h"
#include "components/alembic/core/VykAbcTimeSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vyk_abc_time_sampling_test {

TEST(VykAbcMetadata, ReadsPairsUntilAPieceWithoutEquals)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;
        // Pairs kept after parsing, where a repeated key adds none. The count also tells a missing
        // key from an empty value, since Get returns "" for both.
        size_t count;
    };
    const Case cases[] = {
        {"schema=AbcGeom_Xform_v3;schemaObjTitle=AbcGeom_Xform_v3:.xform", "schemaObjTitle",
         "AbcGeom_Xform_v3:.xform", 2},
        {"a=1;b=x=y", "b", "x=y", 2},           // the value keeps later '='
        {"a=1;a=2", "a", "1", 1},               // the first value stays
        {"a=1;broken;b=2", "b", "", 1},         // a piece without '=' ends the parse
        {"a=1;", "a", "1", 1},                  // a trailing ';' is harmless
        {"=v;k=", "", "v", 2},                  // empty key and empty value are kept
        {"", "a", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const VykAbcMetadata metadata = VykAbcMetadata::Parse(c.text);
        EXPECT_EQ(metadata.Count(), c.count);
        EXPECT_EQ(metadata.Get(c.key), c.value);
    }
}

TEST(VykAbcTimeSampling, RefusesValuesThatDescribeNoSampling)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double timePerCycle;
        std::vector<double> times;
    };
    // Sample times have to increase across cycles too: with times {0.0, 1.5} and a cycle of 1.0,
    // the next cycle would start at 1.0, before 1.5. NaN needs its own cases because ordered
    // comparisons with it are false.
    const Case cases[] = {
        {"no stored time", 1.0, {}},
        {"zero time per cycle", 0.0, {0.0}},
        {"negative time per cycle", -1.0, {0.0}},
        {"NaN time per cycle", nan, {0.0}},
        {"infinite time per cycle", inf, {0.0}},
        {"times not increasing", 1.0, {0.0, 0.5, 0.5}},
        {"NaN time", VykAbcTimeSampling::kAcyclicTimePerCycle, {0.0, nan}},
        {"cycle shorter than its times", 1.0, {0.0, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykAbcTimeSampling sampling;
        EXPECT_FALSE(VykAbcTimeSampling::Make(c.timePerCycle, c.times, sampling));
    }
}

// Each row: a time, then the floor, ceil and nearest indexes of a property
// with the given sample count.
struct Selection {
    double time;
    uint64_t floor, ceil, nearest;
};

// The count limits the answer: indexes stay within 0 to count - 1, however late the time is.
void CheckSelections(const VykAbcTimeSampling& sampling, uint64_t count, std::initializer_list<Selection> rows)
{
    for (const Selection& row : rows) {
        SCOPED_TRACE(row.time);
        EXPECT_EQ(sampling.FloorIndex(row.time, count), row.floor);
        EXPECT_EQ(sampling.CeilIndex(row.time, count), row.ceil);
        EXPECT_EQ(sampling.NearestIndex(row.time, count), row.nearest);
    }
}

TEST(VykAbcTimeSampling, SelectsSamplesOfAUniformSampling)
{
    VykAbcTimeSampling sampling;
    ASSERT_TRUE(VykAbcTimeSampling::Make(0.25, {0.25}, sampling));
    EXPECT_EQ(sampling.GetKind(), VykAbcTimeSampling::Kind::Uniform);
    // 0.25 + 3 * 0.25 = 1.0. The four samples queried below lie at 0.25, 0.5, 0.75 and 1.0.
    EXPECT_DOUBLE_EQ(sampling.TimeOf(3), 1.0);
    CheckSelections(sampling, 4,
                    {{-1.0, 0, 0, 0},
                     {0.25, 0, 0, 0},
                     {0.5 - 1e-6, 1, 1, 1},  // within the tolerance of sample 1
                     {0.375, 0, 1, 0},       // a tie goes to the earlier sample
                     {0.4, 0, 1, 1},
                     {0.75, 2, 2, 2},
                     {10.0, 3, 3, 3}});
    // The default is sampling 0: one second per sample from 0.
    CheckSelections(VykAbcTimeSampling(), 1, {{0.0, 0, 0, 0}, {5.0, 0, 0, 0}});
}

TEST(VykAbcTimeSampling, SelectsSamplesOfACyclicSampling)
{
    VykAbcTimeSampling sampling;
    ASSERT_TRUE(VykAbcTimeSampling::Make(1.0, {0.75, 1.0, 1.25}, sampling));
    EXPECT_EQ(sampling.GetKind(), VykAbcTimeSampling::Kind::Cyclic);
    // With three times per cycle, sample i has time i % 3 of the list plus i / 3 cycles: sample 3
    // is 0.75 + 1 and sample 5 is 1.25 + 1.
    EXPECT_DOUBLE_EQ(sampling.TimeOf(3), 1.75);
    EXPECT_DOUBLE_EQ(sampling.TimeOf(5), 2.25);
    // 1.5 lies halfway between sample 2 at 1.25 and sample 3 at 1.75, so the earlier one is the
    // nearest.
    CheckSelections(sampling, 6,
                    {{0.0, 0, 0, 0}, {1.1, 1, 2, 1}, {1.5, 2, 3, 2}, {1.6, 2, 3, 3}, {2.25, 5, 5, 5}, {9.0, 5, 5, 5}});
}

TEST(VykAbcTimeSampling, SelectsSamplesOfAnAcyclicSampling)
{
    VykAbcTimeSampling sampling;
    ASSERT_TRUE(VykAbcTimeSampling::Make(VykAbcTimeSampling::kAcyclicTimePerCycle, {0.0, 1.0, 3.0}, sampling));
    EXPECT_EQ(sampling.GetKind(), VykAbcTimeSampling::Kind::Acyclic);
    // Only the stored times exist, whatever sample count a property claims.
    CheckSelections(sampling, 100, {{-2.0, 0, 0, 0}, {2.0, 1, 2, 1}, {2.5, 1, 2, 2}, {50.0, 2, 2, 2}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN has no nearest sample, so the test asks just for an index that exists, 0 to 2.
    EXPECT_LE(sampling.NearestIndex(nan, 3), 2u);
}

} // namespace vyk_abc_time_sampling_test
