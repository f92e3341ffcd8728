/*
 * Exercises one cache channel on its own, without files: first the times it covers, then the
 * samples it stores. Times start as a regular run, held as start, end and rate, and turn into a
 * sorted list once a time falls off that grid; both forms answer the same questions about
 * neighbours and counts. Stored samples are kept by time and can be replaced, copied out or
 * evicted. The tests set the public fields directly where a particular run is needed.
 */
#include "components/qx/qxcache/qxCacheChannelStore.h"
#include "components/qx/qxcache/qxCacheDataType.h"

#include <gtest/gtest.h>

#include <vector>

namespace {


TEST(qxCacheChannelStoreTest, NewChannelsAndTimesOfARun)
{
    qxCacheChannelStore ints(qxString(u"i"), qxString(u"Points"), qxCacheInt32Array);
    qxCacheChannelStore floats(qxString(u"f"), qxString(), qxCacheFloatArray);
    EXPECT_EQ(qxCacheInterpolationPrevious, ints.interpolation);
    EXPECT_EQ(qxCacheInterpolationLinear, floats.interpolation);
    EXPECT_TRUE(ints.IsEmpty());
    EXPECT_EQ(0, ints.GetSampleTimeCount());
    EXPECT_EQ(0, ints.startTime);
    // An end before the start marks the empty run, so that a single sample at time 0 can be told
    // from no samples.
    EXPECT_EQ(-1, ints.endTime);

    ints.AddSampleTime(100);
    EXPECT_EQ(100, ints.startTime);
    EXPECT_EQ(100, ints.endTime);
    EXPECT_EQ(1, ints.GetSampleTimeCount());
    // Adding a known time again changes nothing.
    ints.AddSampleTime(100);
    EXPECT_EQ(1, ints.GetSampleTimeCount());
    // The second distinct time fixes the rate: 100 - 60 = 40. It may also lie before the first,
    // and then moves the start.
    ints.AddSampleTime(60);
    EXPECT_EQ(60, ints.startTime);
    EXPECT_EQ(100, ints.endTime);
    EXPECT_EQ(40, ints.samplingRate);
    EXPECT_EQ(qxCacheChannelStore::kRegular, ints.samplingType);
}

TEST(qxCacheChannelStoreTest, RunBecomesIrregularOffItsGrid)
{
    struct Case {
        std::vector<int32_t> added;
        int32_t type;
        int32_t start;
        int32_t end;
        std::vector<int32_t> listed;
    };
    // A run stays regular (0) only while new times fit its step. With a step of 250, 300 falls
    // between grid points and 1100 is 350 after the end, so both turn the run into a list (1)
    // holding the earlier times too. Going down from 500 to 0 is still regular.
    const Case cases[] = {
        {{0, 250, 500, 750}, 0, 0, 750, {}},
        {{0, 250, 500, 750, 300}, 1, 0, 750, {0, 250, 300, 500, 750}},
        {{0, 250, 500, 750, 1000}, 0, 0, 1000, {}},
        {{0, 250, 500, 750, 1100}, 1, 0, 1100, {0, 250, 500, 750, 1100}},
        {{500, 250, 0, 250}, 0, 0, 500, {}},
        {{0, 250, -100}, 1, -100, 250, {-100, 0, 250}},
    };
    for (const Case& c : cases) {
        qxCacheChannelStore channel(qxString(u"c"), qxString(), qxCacheDoubleArray);
        for (int32_t t : c.added)
            channel.AddSampleTime(t);
        EXPECT_EQ(c.type, channel.samplingType);
        EXPECT_EQ(c.start, channel.startTime);
        EXPECT_EQ(c.end, channel.endTime);
        std::vector<int32_t> listed;
        // Only an irregular channel hands out a list. For a regular one the call returns false and
        // the vector stays empty.
        EXPECT_EQ(c.type == 1, channel.GetSampleTimes(listed));
        EXPECT_EQ(c.listed, listed);
    }
}

TEST(qxCacheChannelStoreTest, NeighbouringTimes)
{
    qxCacheChannelStore run(qxString(u"c"), qxString(), qxCacheDoubleArray);
    run.startTime = 0;
    run.endTime = 750;
    run.samplingRate = 250;
    int32_t t = 0;
    EXPECT_TRUE(run.GetPreviousSampleTime(500, t));
    EXPECT_EQ(250, t);
    // Times off the grid are answered from the grid points around them: before 510 comes 500, and
    // anything past the end gets the end, 750.
    EXPECT_TRUE(run.GetPreviousSampleTime(510, t));
    EXPECT_EQ(500, t);
    EXPECT_FALSE(run.GetPreviousSampleTime(0, t));
    EXPECT_TRUE(run.GetPreviousSampleTime(900, t));
    EXPECT_EQ(750, t);
    EXPECT_TRUE(run.GetNextSampleTime(-10, t));
    EXPECT_EQ(0, t);
    EXPECT_TRUE(run.GetNextSampleTime(250, t));
    EXPECT_EQ(500, t);
    EXPECT_FALSE(run.GetNextSampleTime(750, t));
    EXPECT_TRUE(run.HasSampleTime(500));
    EXPECT_FALSE(run.HasSampleTime(510));
    // The count is (750 - 0) / 250 + 1 = 4, so the valid indices are 0 to 3.
    EXPECT_EQ(4, run.GetSampleTimeCount());
    EXPECT_TRUE(run.GetSampleTimeAt(3, t));
    EXPECT_EQ(750, t);
    EXPECT_FALSE(run.GetSampleTimeAt(4, t));

    // A run without a rate answers no neighbours instead of dividing by 0.
    run.samplingRate = 0;
    EXPECT_FALSE(run.HasSampleTime(250));
    EXPECT_FALSE(run.GetNextSampleTime(250, t));
    EXPECT_EQ(0, run.GetSampleTimeCount());

    qxCacheChannelStore listed(qxString(u"c"), qxString(), qxCacheDoubleArray);
    listed.SetSamplingType(qxCacheChannelStore::kIrregular);
    for (int32_t time : {0, 100, 400})
        listed.AddSampleTime(time);
    EXPECT_TRUE(listed.GetPreviousSampleTime(400, t));
    EXPECT_EQ(100, t);
    EXPECT_TRUE(listed.GetNextSampleTime(100, t));
    EXPECT_EQ(400, t);
    EXPECT_FALSE(listed.GetNextSampleTime(400, t));
    EXPECT_TRUE(listed.HasSampleTime(100));
    EXPECT_FALSE(listed.HasSampleTime(200));
    qxCacheChannelStore copy(qxString(u"d"), qxString(), qxCacheDoubleArray);
    // Times are copied only into a channel that is already irregular; a new one is regular and
    // refuses.
    EXPECT_FALSE(copy.CopySampleTimesFrom(listed));
    copy.SetSamplingType(qxCacheChannelStore::kIrregular);
    EXPECT_TRUE(copy.CopySampleTimesFrom(listed));
    EXPECT_EQ(3, copy.GetSampleTimeCount());
}

TEST(qxCacheChannelStoreTest, StoredSamplesCopyReplaceAndEvict)
{
    qxCacheChannelStore channel(qxString(u"c"), qxString(), qxCacheFloatVectorArray);
    float a[6] = {1, 2, 3, 4, 5, 6};
    float b[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(channel.AddSampleArray(a, 2, true, 250, true));
    // A second sample at the same time takes the place of the first, so the count stays 1 and the
    // nines are read back below.
    ASSERT_TRUE(channel.AddSampleArray(b, 2, true, 250, true));
    EXPECT_EQ(1, channel.GetStoredSampleCount());
    float out[6] = {};
    // The caller's count must match the stored one, here two vectors or six floats. On a mismatch
    // nothing is copied.
    EXPECT_FALSE(channel.CopySample(out, 1, 250));
    EXPECT_EQ(0.0f, out[0]);
    ASSERT_TRUE(channel.CopySample(out, 2, 250));
    EXPECT_EQ(9.0f, out[5]);
    a[0] = 7;
    ASSERT_TRUE(channel.AddSampleArray(a, 2, true, 0, false));
    ASSERT_TRUE(channel.AddSampleArray(a, 2, true, 500, false));
    // Stored without copying: the channel does not free it.
    ASSERT_TRUE(channel.AddSampleArray(b, 2, false, 750, false));
    int32_t index = -1;
    ASSERT_TRUE(channel.FindSample(500, index, true));
    // Samples are ordered by time, not by arrival: 0 was added after 250 but comes first, which
    // puts 500 at index 2.
    EXPECT_EQ(2, index);
    void* data = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(channel.GetSampleArray(data, count, 750));
    EXPECT_EQ(b, data);

    // The list names times that must be kept. With all four listed nothing goes; with 250 and 500
    // listed, 0 goes; with an empty list, 250 goes as the earliest one left.
    channel.EvictOneSample({0, 250, 500, 750});
    EXPECT_EQ(4, channel.GetStoredSampleCount());
    channel.EvictOneSample({250, 500});
    EXPECT_EQ(3, channel.GetStoredSampleCount());
    EXPECT_FALSE(channel.FindSample(0, index, true));
    channel.EvictOneSample({});
    EXPECT_FALSE(channel.FindSample(250, index, false));
    channel.ClearSamples();
    EXPECT_EQ(0, channel.GetStoredSampleCount());

    qxCacheChannelStore scalar(qxString(u"s"), qxString(), qxCacheDouble);
    ASSERT_TRUE(scalar.AddSampleDouble(2.5, 10));
    double value = 0;
    ASSERT_TRUE(scalar.GetSampleDouble(10, value));
    EXPECT_EQ(2.5, value);
    EXPECT_FALSE(scalar.CopySample(out, 0, 10));
    // Storing a sample also records its time, without a separate call.
    EXPECT_TRUE(scalar.HasSampleTime(10));
}

} // namespace
