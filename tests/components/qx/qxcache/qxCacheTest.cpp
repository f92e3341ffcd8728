/*
 * Checks a channel cache from the outside: the file names it derives, the sample times it keeps,
 * and what comes back when samples written to disk are read again. The data tests share one path:
 * WriteCache fills a folder with known values, OpenCache reads the description and attaches a
 * reader, and the samples read are compared with the same Value formula that produced them. Tests
 * of names and times alone use a bare cache from Create. CacheRef drops the reference when its
 * scope ends, also when a failed ASSERT returns early.
 */
#include "components/qx/qxcache/qxCache.h"

#include "tests/components/qx/qxcache/qxCacheTestFiles.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using qx_cache_test::Layout;
using qx_cache_test::Text;

class qxCacheTest : public VykTempFolderTest
{
protected:
    // Has no trailing slash. Tests add one before SetDirectory, since directory and file name are
    // joined as they stand. MakeFile calls with a "c/" prefix write into this same folder.
    std::string Dir() const { return PathOf("c"); }
    void SetUp() override
    {
        // The base set-up has to run first: create_directory makes only the last level, so the
        // parent folder must already exist.
        VykTempFolderTest::SetUp();
        std::filesystem::create_directory(Dir());
    }
};

// Releases a cache at the end of a scope.
struct CacheRef {
    // The reference returned by Create or OpenCache, or null when OpenCache failed. Copying a
    // CacheRef would release the same reference twice, so it is only built in place.
    qxCache* cache;
    ~CacheRef()
    {
        // OpenCache may return null, and the damage test leaves its scope with such a cache.
        if (cache)
            cache->Release();
    }
    // Does no null check, so tests that open files look at the cache member before the first
    // arrow.
    qxCache* operator->() const { return cache; }
};

TEST_F(qxCacheTest, FrameFileNames)
{
    CacheRef cache{qxCache::Create()};
    cache->SetBaseName(qxString(u"cache"));
    // With a base name but no file IO there is no extension yet, and the name comes back empty
    // rather than incomplete.
    EXPECT_EQ(qxString(), cache->GetFrameFileName(0));
    cache->SetFileIO(new qxCacheFileIffIO(qxCacheFileIO::kRead, qxString(u"mcc")));
    // Frame and tick come from a floor division by the 250 ticks per frame, so the tick is never
    // negative. 625 is 2 * 250 + 125, giving frame 2 tick 125. -1 is -1 * 250 + 249, giving frame
    // -1 tick 249, where division towards zero would give frame 0. A tick of 0 is left out of the
    // name.
    const struct {
        int32_t time;
        const char16_t* name;
    } cases[] = {{0, u"cacheFrame0.mc"},          {125, u"cacheFrame0Tick125.mc"}, {500, u"cacheFrame2.mc"},
                 {625, u"cacheFrame2Tick125.mc"}, {-250, u"cacheFrame-1.mc"},      {-125, u"cacheFrame-1Tick125.mc"},
                 {-1, u"cacheFrame-1Tick249.mc"}};
    for (const auto& c : cases)
        EXPECT_EQ(qxString(c.name), cache->GetFrameFileName(c.time)) << c.time;
    EXPECT_EQ(qxString(u"cache.mc"), cache->GetDataFileName());
    EXPECT_EQ(qxString(u"cache.xml"), cache->GetDescriptionFileName());
    // The directory goes in front unchanged, so it must bring its own separator.
    cache->SetDirectory(qxString(u"C:\\data\\"));
    EXPECT_EQ(qxString(u"C:\\data\\cacheFrame2Tick125.mc"), cache->GetFrameFileName(625));
    // The extension follows the format of the current file IO: mcc gives .mc and mcx gives .mcx.
    // Replacing the object changes the names from then on.
    cache->SetFileIO(new qxCacheFileIffIO(qxCacheFileIO::kRead, qxString(u"mcx")));
    EXPECT_EQ(qxString(u"C:\\data\\cache.mcx"), cache->GetDataFileName());
    // Ticks per frame of 0 or less are ignored.
    cache->SetTimePerFrame(0);
    cache->SetTimePerFrame(-5);
    EXPECT_EQ(250, cache->GetTimePerFrame());
}

TEST_F(qxCacheTest, FrameScanTakesPrefixedNamesWithinTheSpan)
{
    // Two names fail on the prefix (oldcacheFrame1.mc) or on the missing frame part (cache.xml).
    // Frame 9 stands for 9 * 250 = 2250, beyond the end time of 1000. Both extensions count,
    // although no format was set.
    for (const char* name : {"cacheFrame2Tick125.mc", "cacheFrame2.mcx", "oldcacheFrame1.mc", "cache.xml",
                             "cacheFrame9.mc", "cacheFrame-1.mc"})
        MakeFile(std::string("c/") + name, "");
    CacheRef cache{qxCache::Create()};
    cache->SetDirectory(Text(Dir() + "/"));
    cache->SetBaseName(qxString(u"cache"));
    int32_t index = 0;
    ASSERT_TRUE(cache->AddChannel(qxString(u"a"), qxString(), qxCacheDoubleArray, index));
    // The scan is limited to the channel's span, with the start included: frame -1 is exactly -250
    // and is kept.
    cache->SetStartTime(0, -250);
    cache->SetEndTime(0, 1000);
    std::vector<int32_t> times;
    ASSERT_TRUE(cache->ScanFrameTimes(times));
    // The multiset ignores the order in which the directory lists its files, yet would still show
    // a time reported twice.
    EXPECT_EQ((std::multiset<int32_t>{625, 500, -250}), std::multiset<int32_t>(times.begin(), times.end()));
    cache->SetDirectory(Text(PathOf("missing/")));
    // A directory that cannot be listed is a failure, not an empty result.
    EXPECT_FALSE(cache->ScanFrameTimes(times));
}

TEST_F(qxCacheTest, LongRegularRunsCountSafelyAndAreNotListed)
{
    // A description may declare a run over the whole time range: its count
    // must not wrap, and a write off its grid must not list billions of times
    // (it is refused, the channel left as it was).
    const struct {
        // The count is (end - start) / rate + 1, capped at INT32_MAX. The full range by 4 gives
        // 4294967295 / 4 + 1 = 1073741824, which fits. By 2 it gives 2147483648, one too many, so
        // the cap applies.
        int32_t start;
        int32_t end;
        int32_t rate;
        int32_t count;
        // A time between or before the grid points. With the full range at rate 1 no such time
        // exists, so that row uses the start itself and expects a write that changes nothing.
        int32_t offGrid;
        // Whether the run is short enough to be turned into a list of times. The rows pin the
        // limit: 1 << 24 samples are listed, one more is not.
        bool listed;
    } cases[] = {
        {0, 750, 250, 4, -3, true},
        {0, (1 << 24) - 1, 1, 1 << 24, -3, true},
        {0, 1 << 24, 1, (1 << 24) + 1, -3, false},
        {0, INT32_MAX, 1, INT32_MAX, -3, false},
        {INT32_MIN, INT32_MAX, 1, INT32_MAX, INT32_MIN, false},
        {INT32_MIN, INT32_MAX, 2, INT32_MAX, INT32_MIN + 1, false},
        {INT32_MIN, INT32_MAX, 4, 1073741824, INT32_MIN + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " by " << c.rate);
        CacheRef cache{qxCache::Create()};
        int32_t index = 0;
        ASSERT_TRUE(cache->AddChannel(qxString(u"a"), qxString(), qxCacheInt32Array, index));
        cache->SetStartTime(0, c.start);
        cache->SetEndTime(0, c.end);
        cache->SetSamplingRate(0, c.rate);
        EXPECT_EQ(c.count, cache->GetSampleCount(0));
        int32_t last = 0;
        EXPECT_TRUE(cache->GetSampleTime(0, c.count - 1, last));
        // Computed in 64 bits, because the offset alone can exceed 32 bits even where the sum
        // fits: the full range by 2 ends at -2147483648 + 2147483646 * 2 = 2147483644.
        EXPECT_EQ(int64_t(c.start) + int64_t(c.count - 1) * c.rate, last);

        const int32_t values[1] = {7};
        const bool onGrid = c.offGrid == c.start;
        // Without file IO a write only updates the sample times. It succeeds if the run can be
        // listed or if the time is already on the grid.
        EXPECT_EQ(c.listed || onGrid, cache->WriteChannel(0, c.offGrid, values, 1));
        EXPECT_EQ(!c.listed, cache->IsChannelRegular(0));
        // A listed run gains the one new time. A refused or on-grid write leaves the count alone.
        EXPECT_EQ(c.listed ? c.count + 1 : c.count, cache->GetSampleCount(0));
    }
}

TEST_F(qxCacheTest, ChannelsAndWritingWithoutFiles)
{
    CacheRef cache{qxCache::Create()};
    int32_t index = -1;
    ASSERT_TRUE(cache->AddChannel(qxString(u"a"), qxString(u"Points"), qxCacheInt32Array, index));
    EXPECT_EQ(0, index);
    // The name is taken, so nothing is added, yet index still changes to 1. Channel 1 does not
    // exist, as the failing GetInterpolation below shows, so callers must go by the return value.
    EXPECT_FALSE(cache->AddChannel(qxString(u"a"), qxString(), qxCacheDoubleArray, index));
    EXPECT_EQ(1, index);
    int32_t mode = 0;
    ASSERT_TRUE(cache->GetInterpolation(0, mode));
    // Int32 channels start with the previous sample as their mode, not with a linear blend.
    EXPECT_EQ(qxCacheInterpolationPrevious, mode);
    EXPECT_FALSE(cache->GetInterpolation(1, mode));
    const int32_t values[2] = {1, 2};
    EXPECT_TRUE(cache->WriteChannel(0, 250, values, 2));
    // Two samples are still a regular run, whatever their distance: the rate becomes 600 - 250 =
    // 350.
    EXPECT_TRUE(cache->WriteChannel(0, 600, values, 2));
    EXPECT_FALSE(cache->WriteChannel(3, 600, values, 2));
    int32_t rate = -1;
    EXPECT_TRUE(cache->GetSamplingRate(0, rate));
    EXPECT_EQ(350, rate);
    // 700 lies 100 after 600, not 350, so the channel turns irregular. It then has no rate, and
    // GetSamplingRate fails and sets its output to 0.
    cache->WriteChannel(0, 700, values, 2);
    EXPECT_FALSE(cache->IsChannelRegular(0));
    EXPECT_FALSE(cache->GetSamplingRate(0, rate));
    EXPECT_EQ(0, rate);
    EXPECT_EQ(3, cache->GetSampleCount(0));
    int32_t start = 0;
    int32_t end = 0;
    ASSERT_TRUE(cache->GetTimeRange(start, end));
    EXPECT_EQ(250, start);
    EXPECT_EQ(700, end);
    // Narrows the range at both ends, from 250..700 to 300..650.
    cache->ClampTimeRange(300, 650);
    ASSERT_TRUE(cache->GetTimeRange(start, end));
    EXPECT_EQ(300, start);
    EXPECT_EQ(650, end);
    cache->AddExtra(qxString(u"x"));
    qxString text(u"unchanged");
    // Only extra 0 exists. A failed lookup must leave the caller's string as it was.
    EXPECT_FALSE(cache->GetExtra(1, text));
    EXPECT_EQ(qxString(u"unchanged"), text);
    EXPECT_EQ(0, cache->GetFileCount());
}

// Every layout and width: written, reopened by a fresh cache and read back
// bit for bit, with the sizes and files the cache reports.
TEST_F(qxCacheTest, RoundTripsOfEveryLayoutAndType)
{
    const std::vector<int32_t> times = {0, 250, 500, 750};
    for (Layout layout : {Layout{1, "mcc"}, Layout{1, "mcx"}, Layout{2, "mcc"}, Layout{2, "mcx"}}) {
        SCOPED_TRACE(std::to_string(layout.cacheType) + layout.format);
        // Files of the previous layout have to go: the bases are the same, and leftover frames
        // could be counted or read as part of this cache.
        std::filesystem::remove_all(Dir());
        std::filesystem::create_directory(Dir());
        ASSERT_TRUE(qx_cache_test::WriteCache(Dir(), "rt", layout, times, qx_cache_test::AllTypes(), 5));
        CacheRef cache{qx_cache_test::OpenCache(Dir(), "rt")};
        ASSERT_NE(nullptr, cache.cache);
        EXPECT_EQ(5, cache->GetChannelCount());
        // The description counts as a file. One data file makes 2, and four frame files make 5.
        // The last valid index is therefore 1 or 4, and the next one fails.
        EXPECT_EQ(layout.cacheType == 1 ? 2 : 5, cache->GetFileCount());
        qxString name;
        ASSERT_TRUE(cache->GetFileName(layout.cacheType == 1 ? 1 : 4, name));
        EXPECT_TRUE(std::filesystem::exists(name.GetUtf8())) << name.GetUtf8();
        EXPECT_FALSE(cache->GetFileName(layout.cacheType == 1 ? 2 : 5, name));
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass reads through the channel stores.
            if (pass == 1) {
                ASSERT_TRUE(cache->SetBufferedReads(true));
            }
            for (int32_t c = 0; c < 5; ++c) {
                const int32_t type = qx_cache_test::AllTypes()[size_t(c)];
                EXPECT_EQ(4, cache->GetSampleCount(c));
                // Deliberately not in time order, so reading has to go back in the file as well as
                // forward.
                for (int32_t t : {750, 0, 500, 250}) {
                    int32_t count = 0;
                    ASSERT_TRUE(cache->GetSampleSizeAt(c, t, count));
                    EXPECT_EQ(5, count);
                    // Sample is called here just for its size; the bytes start as zeros, so a read
                    // that stored nothing would not match.
                    std::vector<uint8_t> bytes(qx_cache_test::Sample(type, c, t, 5).size());
                    int32_t found = 0;
                    ASSERT_TRUE(cache->ReadSample(c, t, 5, bytes.data(), found)) << c << " " << t;
                    EXPECT_EQ(5, found);
                    EXPECT_EQ(qx_cache_test::Sample(type, c, t, 5), bytes);
                }
                // A buffer of the wrong size fails and tells the size.
                std::vector<uint8_t> small(64);
                int32_t found = 0;
                // The sample holds 5 elements and 1 is offered. For double vectors 5 elements need
                // 120 bytes, more than small has, so the size must be checked before anything is
                // copied.
                EXPECT_FALSE(cache->ReadSampleExact(c, 250, 1, small.data(), found));
                EXPECT_EQ(5, found);
                EXPECT_TRUE(cache->HasChannelDataAt(c, 500));
                // 600 lies between two samples. ReadSample could blend there, but this call asks
                // for a stored sample.
                EXPECT_FALSE(cache->HasChannelDataAt(c, 600));
            }
        }
    }
}

// Off-grid times written as 29.97 frames per second make the channel
// irregular; a reader rediscovers the times from the files.
TEST_F(qxCacheTest, IrregularTimesAreRescanned)
{
    std::vector<int32_t> times;
    for (int k = 0; k < 6; ++k)
        times.push_back(int32_t(double(k) * 6000.0 / 29.97));
    // At 6000 ticks per second the cast cuts the times to 0, 200, 400, 600, 800 and 1001. Only the
    // last step differs, 201 instead of 200, and that alone makes the channel irregular.
    for (Layout layout : {Layout{1, "mcx"}, Layout{2, "mcc"}}) {
        std::filesystem::remove_all(Dir());
        std::filesystem::create_directory(Dir());
        ASSERT_TRUE(qx_cache_test::WriteCache(Dir(), "ir", layout, times, {qxCacheFloatVectorArray}, 3, 200));
        CacheRef cache{qx_cache_test::OpenCache(Dir(), "ir")};
        ASSERT_NE(nullptr, cache.cache);
        EXPECT_FALSE(cache->IsChannelRegular(0));
        ASSERT_EQ(6, cache->GetSampleCount(0));
        for (int k = 0; k < 6; ++k) {
            int32_t t = 0;
            ASSERT_TRUE(cache->GetSampleTime(0, k, t));
            EXPECT_EQ(times[size_t(k)], t);
        }
        int32_t next = 0;
        // The next time is strictly later: asking at a sample's own time gives the one after it.
        ASSERT_TRUE(cache->GetNextTime(times[2], next));
        EXPECT_EQ(times[3], next);
        // One description and six frame files make 7, the last frame being one tick off the
        // 200-tick grid.
        EXPECT_EQ(layout.cacheType == 1 ? 2 : 7, cache->GetFileCount());
        // Between two samples the linear blend of both.
        float blended[9] = {};
        int32_t found = 0;
        // (200 + 400) / 2 = 300, so f is 0.5. Element 4 is the second component of the second
        // vector; its values 100.5 and 200.5 blend to 150.5.
        const int32_t mid = (times[1] + times[2]) / 2;
        ASSERT_TRUE(cache->ReadSample(0, mid, 3, blended, found));
        const double f = double(mid - times[1]) / double(times[2] - times[1]);
        EXPECT_FLOAT_EQ(float((1 - f) * float(qx_cache_test::Value(0, times[1], 4)) +
                              f * float(qx_cache_test::Value(0, times[2], 4))),
                        blended[4]);
    }
}

TEST_F(qxCacheTest, InterpolationModes)
{
    ASSERT_TRUE(qx_cache_test::WriteCache(Dir(), "in", Layout{2, "mcc"}, {0, 250, 500, 750},
                                          {qxCacheDoubleArray, qxCacheInt32Array, qxCacheFloatArray}, 2));
    CacheRef cache{qx_cache_test::OpenCache(Dir(), "in")};
    ASSERT_NE(nullptr, cache.cache);
    using qx_cache_test::Value;
    double d[2] = {};
    int32_t found = 0;
    // The mode was never set, so this shows the default of a double channel: linear. 100 / 250
    // gives 0.4, and 0.6 * 0.125 + 0.4 * 125.125 is 50.125.
    ASSERT_TRUE(cache->ReadSample(0, 100, 2, d, found));
    EXPECT_DOUBLE_EQ(0.6 * Value(0, 0, 1) + 0.4 * Value(0, 250, 1), d[1]);
    // Outside the sampled span the nearest end sample is held; there is no extrapolation.
    ASSERT_TRUE(cache->ReadSample(0, -50, 2, d, found));
    EXPECT_EQ(Value(0, 0, 1), d[1]);
    ASSERT_TRUE(cache->ReadSample(0, 800, 2, d, found));
    EXPECT_EQ(Value(0, 750, 1), d[1]);
    ASSERT_TRUE(cache->ReadSample(0, 250, 2, d, found));
    EXPECT_EQ(Value(0, 250, 1), d[1]);
    // Int32 channels take the previous sample, or a truncated blend.
    int32_t n[2] = {};
    ASSERT_TRUE(cache->ReadSample(1, 100, 2, n, found));
    // The test data stores Int32 values as eight times the formula, here 8000 at time 0 and 9000
    // at 250.
    EXPECT_EQ(int32_t(Value(1, 0, 0) * 8), n[0]);
    cache->SetInterpolation(1, qxCacheInterpolationLinear);
    // 101 / 250 is 0.404, and the blend of 8000 and 9000 is 8404. The cast truncates, so a double
    // just below that would give 8403; the expected side does the same arithmetic in double.
    ASSERT_TRUE(cache->ReadSample(1, 101, 2, n, found));
    EXPECT_EQ(int32_t(0.596 * int32_t(Value(1, 0, 0) * 8) + 0.404 * int32_t(Value(1, 250, 0) * 8)), n[0]);
    cache->SetInterpolation(0, qxCacheInterpolationNext);
    ASSERT_TRUE(cache->ReadSample(0, 100, 2, d, found));
    EXPECT_EQ(Value(0, 250, 1), d[1]);
    cache->SetInterpolation(0, qxCacheInterpolationNone);
    // Without interpolation a time between samples is an error.
    EXPECT_FALSE(cache->ReadSample(0, 100, 2, d, found));
    // Catmull-Rom through the samples at 0, 250, 500 and 750 between 250 and 500.
    cache->SetInterpolation(0, qxCacheInterpolationCubic);
    ASSERT_TRUE(cache->ReadSample(0, 375, 2, d, found));
    // The four values are 0, 125, 250 and 375. They lie on a line, so the curve passes through
    // 187.5 at time 375.
    const double p0 = Value(0, 0, 0), p1 = Value(0, 250, 0), p2 = Value(0, 500, 0), p3 = Value(0, 750, 0);
    const double f = 0.5;
    EXPECT_DOUBLE_EQ(0.5 * (2 * p1 + (p2 - p0) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f +
                            (-p0 + 3 * p1 - 3 * p2 + p3) * f * f * f),
                     d[0]);
    float fl[2] = {};
    cache->SetInterpolation(2, qxCacheInterpolationCubic);
    ASSERT_TRUE(cache->ReadSample(2, 375, 2, fl, found));
    // Catmull-Rom reproduces values that are linear in time, so the formula at 375 can serve as
    // the expected value: 2187.5.
    EXPECT_FLOAT_EQ(float(Value(2, 375, 0)), fl[0]);
}

// A described run whose files lack a frame: the frame and every blend that
// needs it are refused, with the frame's file named; the frames around it and
// blends between them read as before, and the run stays regular.
TEST_F(qxCacheTest, AMissingFrameIsNeverMadeUpFromItsNeighbours)
{
    ASSERT_TRUE(
        qx_cache_test::WriteCache(Dir(), "gap", Layout{2, "mcc"}, {0, 250, 500, 750}, {qxCacheDoubleArray}, 1));
    // Frame 1 is time 250. The description still declares all four samples, so only the read can
    // find the gap.
    std::filesystem::remove(Dir() + "/gapFrame1.mc");
    for (bool buffered : {false, true}) {
        CacheRef cache{qx_cache_test::OpenCache(Dir(), "gap")};
        ASSERT_NE(nullptr, cache.cache);
        cache->SetBufferedReads(buffered);
        // 250 is the lost frame itself, 100 needs it as the later neighbour and 400 as the earlier
        // one.
        for (int32_t time : {250, 100, 400}) {
            double d = -1;
            int32_t found = 0;
            EXPECT_FALSE(cache->ReadSample(0, time, 1, &d, found)) << time;
            // A refused read must not touch the caller's buffer.
            EXPECT_EQ(-1, d) << time;
            EXPECT_EQ(Text(Dir() + "/gapFrame1.mc"), cache->GetFailedFile()) << time;
        }
        double d = 0;
        int32_t found = 0;
        ASSERT_TRUE(cache->ReadSample(0, 500, 1, &d, found));
        EXPECT_DOUBLE_EQ(qx_cache_test::Value(0, 500, 0), d);
        // A read that succeeds clears the file name left by the failure before it.
        EXPECT_EQ(qxString(), cache->GetFailedFile());
        ASSERT_TRUE(cache->ReadSample(0, 600, 1, &d, found));
        EXPECT_DOUBLE_EQ(0.6 * qx_cache_test::Value(0, 500, 0) + 0.4 * qx_cache_test::Value(0, 750, 0), d);
        EXPECT_TRUE(cache->IsChannelRegular(0));
        // A cubic blend there also needs the frame before 500.
        cache->SetInterpolation(0, qxCacheInterpolationCubic);
        EXPECT_FALSE(cache->ReadSample(0, 600, 1, &d, found));
        EXPECT_EQ(Text(Dir() + "/gapFrame1.mc"), cache->GetFailedFile());
    }
}

// A description whose regular channel has no rate: its times come from the
// files. A frame holding a channel the description lacks: that channel's data
// is passed over and the channels after it are stored.
TEST_F(qxCacheTest, RatelessRunsAndUnknownChannels)
{
    ASSERT_TRUE(qx_cache_test::WriteCache(Dir(), "u", Layout{2, "mcx"}, {0, 250, 500},
                                          {qxCacheDoubleArray, qxCacheFloatArray}, 2));
    {
        // Overwrites the u.xml from WriteCache with one that knows only ch1 and gives a start and
        // an end but no rate. The inner scope releases this cache before the folder is opened
        // again.
        CacheRef described{qxCache::Create()};
        int32_t index = 0;
        ASSERT_TRUE(described->AddChannel(qxString(u"ch1"), qxString(), qxCacheFloatArray, index));
        described->SetCacheType(qxCacheTypeOneFilePerFrame);
        described->SetFormat(qxString(u"mcx"));
        described->SetStartTime(0, 0);
        described->SetEndTime(0, 500);
        ASSERT_TRUE(described->WriteDescriptionTo(Text(Dir() + "/u.xml")));
    }
    CacheRef cache{qx_cache_test::OpenCache(Dir(), "u")};
    ASSERT_NE(nullptr, cache.cache);
    ASSERT_EQ(1, cache->GetChannelCount());
    // Without a rate the times cannot be computed, so they are listed from the three frame files
    // and the channel counts as irregular.
    EXPECT_FALSE(cache->IsChannelRegular(0));
    EXPECT_EQ(3, cache->GetSampleCount(0));
    ASSERT_TRUE(cache->SetBufferedReads(true));
    float values[2] = {};
    int32_t found = 0;
    ASSERT_TRUE(cache->ReadSample(0, 250, 2, values, found));
    // Channel 0 of this cache is ch1 in the files, hence the 1 passed to Value: 125 + 1000 + 0.125
    // = 1125.125. The values of ch0, stored first, would be 1000 lower.
    EXPECT_EQ(float(qx_cache_test::Value(1, 250, 1)), values[1]);
}

TEST_F(qxCacheTest, CopiesBetweenCaches)
{
    ASSERT_TRUE(qx_cache_test::WriteCache(Dir(), "src", Layout{1, "mcc"}, {0, 250, 500}, {qxCacheDoubleVectorArray}, 2));
    CacheRef source{qx_cache_test::OpenCache(Dir(), "src")};
    ASSERT_NE(nullptr, source.cache);
    source->AddExtra(qxString(u"note"));
    CacheRef target{qxCache::Create()};
    ASSERT_TRUE(source->CopyChannelsTo(*target.cache));
    // The second copy meets the ch0 that the first one created, and a channel name may occur once.
    EXPECT_FALSE(source->CopyChannelsTo(*target.cache));
    EXPECT_EQ(1, target->GetChannelCount());
    EXPECT_EQ(1, target->GetExtraCount());
    int32_t end = 0;
    target->GetEndTime(0, end);
    EXPECT_EQ(500, end);
    EXPECT_TRUE(qxCache::CopySample(*source.cache, 0, *target.cache, 0, 250, false));
    // The last argument allows interpolation. 300 is not a sample time, so the copy fails without
    // it and succeeds with it.
    EXPECT_FALSE(qxCache::CopySample(*source.cache, 0, *target.cache, 0, 300, false));
    EXPECT_TRUE(qxCache::CopySample(*source.cache, 0, *target.cache, 0, 300, true));
    EXPECT_FALSE(qxCache::CopySampleByName(*source.cache, qxString(u"ch0"), *target.cache, qxString(u"no"), 0, false));
    EXPECT_TRUE(qxCache::CopySampleByName(*source.cache, qxString(u"ch0"), *target.cache, qxString(u"ch0"), 0, false));
}

TEST_F(qxCacheTest, DamagedDescriptionsAndDataFail)
{
    ASSERT_TRUE(qx_cache_test::WriteCache(Dir(), "bad", Layout{1, "mcc"}, {0, 250}, {qxCacheDoubleVectorArray}, 4));
    // Kept in memory so that each round starts from the intact bytes and damages one place only.
    const std::string data = VykTestTempFolder::ReadFile(Dir() + "/bad.mc");
    // Truncated and flipped data files, and counts far beyond the file.
    for (size_t at = 0; at < data.size(); at += 4) {
        {
            // One damage per word: cut there, a flipped bit, or an oversized byte.
            const size_t variant = (at / 4) % 3;
            // The kind of damage repeats every three words and buffering alternates every word, so
            // six words in a row cover each kind both buffered and unbuffered.
            std::string bytes = data;
            if (variant == 0)
                bytes.resize(at);
            else if (variant == 1)
                bytes[at] = char(bytes[at] ^ 0x40);
            else
                bytes[at] = char(0x7F);
            MakeFile("c/bad.mc", bytes);
            // Released at the end of each round, before the next one rewrites the file.
            CacheRef cache{qx_cache_test::OpenCache(Dir(), "bad")};
            // Refusing to open is a valid answer to damage.
            if (!cache.cache)
                continue;
            cache->SetBufferedReads(at % 8 == 0);
            for (int32_t t : {0, 250, 125}) {
                int32_t count = 0;
                cache->GetSampleSizeAt(0, t, count);
                double values[12] = {};
                int32_t found = 0;
                // The results are not compared, since some damage only changes a value. The test
                // is that no damage crashes or hangs the reader or makes it write beyond the 12
                // doubles, which are 4 vectors.
                cache->ReadSample(0, t, 4, values, found);
            }
        }
    }
    // Puts the intact data back, so that the description alone is at fault from here on.
    MakeFile("c/bad.mc", data);
    for (const char* broken : {"", "<root>", "<x><cacheType Type=\"x\"/></x>"}) {
        MakeFile("c/bad.xml", broken);
        CacheRef cache{qxCache::Create()};
        EXPECT_FALSE(cache->ReadDescription(qxString(u"bad"), Text(Dir() + "/")));
        // The base name is stored even when reading the description fails.
        EXPECT_EQ(qxString(u"bad"), cache->GetBaseName());
    }
}

} // namespace
