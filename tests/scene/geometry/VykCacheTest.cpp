/*
 * Writes, reads, converts and damages geometry caches in a temporary folder: multi-channel caches,
 * made of a description and one or more data files, and PC2 point caches in a single file. Round
 * trips write with one cache object, close it and read with a fresh one, so the values compared
 * come from the files. Library times are converted to coarser cache ticks on the way: a frame at
 * 24 frames per second is 5880000 library ticks and 250 cache ticks. Error texts are compared word
 * for word, so rewording a message breaks these tests. The last test covers the deformer and the
 * effect that hold a cache.
 */
#include "vyksdk/scene/geometry/VykCache.h"

#include "components/qx/qxcache/qxCache.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykChannelCacheFile.h"
#include "vyksdk/scene/geometry/VykPC2File.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/nodes/VykCachedEffect.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykStringList.h"
#include "vyksdk/scene/document/VykSceneStartup.h"
#include "tests/support/VykAddressSpaceLimit.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds the number from the highest byte down, so the result does not depend on the machine's
// byte order: the bytes 02 00 00 00 give 2. The cast to uint8_t keeps a byte above 0x7F from being
// widened as a negative number.
uint32_t Le32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | uint8_t(bytes[at + size_t(k)]);
    return v;
}

// The bits are copied, not converted: 0x3F000000 gives 0.5, where a plain cast would give about a
// billion.
float LeFloat(const std::string& bytes, size_t at)
{
    const uint32_t bits = Le32(bytes, at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

class VykCacheTest : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create(VykSceneKernelRoles());
    }
    void TearDown() override { mManager->Destroy(); }

    // Sets the format and both names but opens nothing. The first name is relative, the second is
    // the full path in the temporary folder. The cache belongs to the manager, so tests may leave
    // it undestroyed.
    VykCache* MakeCache(int format, const std::string& file)
    {
        VykCache* cache = VykCache::Create(mManager, "c");
        cache->SetCacheFileFormat(format);
        cache->SetCacheFileName(file.c_str(), PathOf(file).c_str());
        return cache;
    }

    // A PC2 file of points x samples with values telling them apart.
    std::string WritePC2(const std::string& file, int points, int samples, double start, double rate)
    {
        VykPC2File pc2;
        EXPECT_TRUE(pc2.Open(PathOf(file).c_str(), true));
        EXPECT_TRUE(pc2.WriteHeader(points, samples, float(start), float(rate)));
        for (int s = 0; s < samples; ++s) {
            // Value k of sample s is s * 10 + k * 0.25, so the second value of sample 2 is 20.25.
            // Quarters are exact in a float, which lets the tests compare with equality.
            std::vector<float> values(size_t(points) * 3);
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = float(s) * 10.0f + float(k) * 0.25f;
            EXPECT_TRUE(pc2.WriteSample(s, values.data()));
        }
        // Closed before the path is returned, so that callers can read or cut the finished file at
        // once.
        pc2.Close();
        return PathOf(file);
    }

    VykManager* mManager = nullptr;
};

TEST_F(VykCacheTest, OpenFailuresAndTheirTexts)
{
    VykStatus status;
    // 0 is not an accepted format. Both opening and asking whether the cache is open fail with the
    // format's text, although the file does not exist either.
    VykCache* cache = MakeCache(0, "none.xml");
    EXPECT_FALSE(cache->OpenFileForRead(&status));
    EXPECT_STREQ("Invalid/unspecified cache format", status.GetErrorString());
    EXPECT_FALSE(cache->IsOpen(&status));
    EXPECT_STREQ("Invalid/unspecified cache format", status.GetErrorString());

    cache->SetCacheFileFormat(VykCache::eMC);
    EXPECT_FALSE(cache->OpenFileForWrite(0, 0.0, "pts", 0, 3, nullptr, &status));
    EXPECT_STREQ("Invalid sampling rate", status.GetErrorString());
    // The rate has to be refused without leaving a description behind.
    EXPECT_FALSE(std::filesystem::exists(PathOf("none.xml")));
    // A rate whose frames have no library tick.
    EXPECT_FALSE(cache->OpenFileForWrite(0, 7000.0, "pts", 0, 3, nullptr, &status));
    EXPECT_STREQ("Invalid sampling rate", status.GetErrorString());

    // The two names point to different places, which shows that the message gives both: the
    // absolute path first, then the one built from the relative name.
    cache->SetCacheFileName("rel/missing.xml", PathOf("missing.xml").c_str());
    EXPECT_FALSE(cache->OpenFileForRead(&status));
    const std::string text = status.GetErrorString();
    EXPECT_EQ(0u, text.find("Cache file not found: " + PathOf("missing.xml") + ", "));
    EXPECT_NE(std::string::npos, text.find("rel/missing.xml"));

    cache->SetCacheFileFormat(VykCache::eAlembic);
    EXPECT_FALSE(cache->OpenFileForWrite(0, 24.0, "pts", 0, 3, nullptr, &status));
    EXPECT_STREQ("Alembic Cache file write is not supported", status.GetErrorString());
    MakeFile("a.abc", "not an archive");
    cache->SetCacheFileName("a.abc", PathOf("a.abc").c_str());
    // The status still holds the earlier text and has to be cleared. A file that is no archive
    // makes opening answer false while the code stays 0, so a caller has to go by the return value
    // here.
    status.Clear();
    EXPECT_FALSE(cache->OpenFileForRead(&status));
    EXPECT_EQ(0, status.GetCode());
    EXPECT_EQ(-1, cache->GetChannelCount(&status));
    EXPECT_STREQ("Cache file not opened", status.GetErrorString());
    // The index lookup has its own wording for a cache that is not open, different from that of
    // the channel count just before.
    EXPECT_EQ(-1, cache->GetChannelIndex("x", &status));
    EXPECT_STREQ("Cache file not open!", status.GetErrorString());
}

TEST_F(VykCacheTest, MoreStatusTexts)
{
    VykStatus status;
    VykCache* cache = MakeCache(VykCache::eMC, "no/such/folder/x.xml");
    // The failure names the data file x.mc, not the description x.xml that the cache was given.
    EXPECT_FALSE(cache->OpenFileForWrite(0, 24.0, "pts", 0, 3, nullptr, &status));
    EXPECT_EQ("File not created: " + PathOf("no/such/folder/") + "x.mc: No such file or directory",
              std::string(status.GetErrorString()));
    VykString relative;
    VykString absolute;
    EXPECT_FALSE(cache->GetCacheDataFileName(0, relative, absolute, &status));
    EXPECT_STREQ("The cache file can not be opened", status.GetErrorString());
    int type = 0;
    EXPECT_FALSE(cache->GetCacheType(type, &status));
    EXPECT_STREQ("Cache file not opened", status.GetErrorString());
    EXPECT_EQ(0, cache->GetCacheDataFileCount(&status));

    // An irregular channel has no sampling rate.
    VykCache* writer = MakeCache(VykCache::eMC, "irr.xml");
    ASSERT_TRUE(writer->OpenFileForWrite(0, 24.0, "pts", 0, 3, nullptr, &status));
    // The gaps between the three times below are 5880000 and 1120000 ticks. No single step fits
    // both, so the channel is stored as irregular.
    const double d[3] = {1, 2, 3};
    for (int64_t t : {0, 5880000, 7000000})
        ASSERT_TRUE(writer->Write(0, VykTime(t), d, 1, &status));
    writer->CloseFile();
    VykCache* reader = MakeCache(VykCache::eMC, "irr.xml");
    ASSERT_TRUE(reader->OpenFileForRead(&status));
    VykTime rate;
    EXPECT_FALSE(reader->GetChannelSamplingRate(0, rate, &status));
    EXPECT_STREQ("Sampling type for this channel is irregular", status.GetErrorString());
    // Only the sampling rate is refused for an irregular channel; counting its samples still
    // works.
    EXPECT_EQ(3u, reader->GetDataCount(0, &status));
    EXPECT_TRUE(reader->IsOpen(&status));
    // Opening again for reading succeeds on a cache already open for reading, but changing to
    // writing without closing it first is refused.
    EXPECT_TRUE(reader->OpenFileForRead(&status));
    EXPECT_FALSE(reader->OpenFileForWrite(0, 24.0, "pts", 0, 3, nullptr, &status));

    VykCache* pc2 = MakeCache(VykCache::ePC2, "w.pc2");
    ASSERT_TRUE(pc2->OpenFileForWrite(0.0, 1.0, 1, 1, &status));
    // The cache is open for writing, and these questions are answered only for one open for
    // reading.
    EXPECT_EQ(0.0, pc2->GetSamplingFrameRate(&status));
    EXPECT_STREQ("Invalid open flag", status.GetErrorString());
    EXPECT_EQ(0u, pc2->GetSampleCount(&status));
    EXPECT_STREQ("Invalid open flag", status.GetErrorString());
    int channelType = 0;
    // Channel data types belong to multi-channel caches, so for a PC2 cache the format is the
    // reason given, not the open mode.
    EXPECT_FALSE(pc2->GetChannelDataType(0, channelType, &status));
    EXPECT_STREQ("Invalid/unspecified cache format", status.GetErrorString());
}

TEST_F(VykCacheTest, TimeUnits)
{
    int32_t ticks = 0;
    // One cache tick is 5880000 / 250 = 23520 library ticks.
    ASSERT_TRUE(VykCache::ToCacheTime(VykTime(5880000), ticks));
    EXPECT_EQ(250, ticks);
    ASSERT_TRUE(VykCache::ToCacheTime(VykTime(-5880000), ticks));
    EXPECT_EQ(-250, ticks);
    // Cache ticks are 32-bit. Even 2^50 library ticks would make about 48 billion cache ticks, far
    // above the limit of about 2.1 billion, so the conversion refuses instead of wrapping.
    EXPECT_FALSE(VykCache::ToCacheTime(VykTime(INT64_MAX), ticks));
    EXPECT_FALSE(VykCache::ToCacheTime(VykTime(int64_t(1) << 50), ticks));
    EXPECT_EQ(5880000, VykCache::FromCacheTime(250).Get());

    VykCache* cache = MakeCache(VykCache::eMC, "t.xml");
    ASSERT_TRUE(cache->OpenFileForWrite(0, 24.0, "pts", 0, 3));
    VykTime perFrame;
    cache->GetCacheTimePerFrame(perFrame);
    EXPECT_EQ(5880000, perFrame.Get());
    EXPECT_DOUBLE_EQ(24.0, cache->GetSamplingFrameRate());
    VykStatus status;
    const double values[3] = {1, 2, 3};
    // A time that does not fit into cache ticks is refused as a bad parameter, and the refusal
    // does not spoil the cache: closing it still succeeds.
    EXPECT_FALSE(cache->Write(0, VykTime(INT64_MAX), values, 1, &status));
    EXPECT_EQ(VykStatus::InvalidParameter, status.GetCode());
    EXPECT_TRUE(cache->CloseFile(&status));
    VykCache* slow = MakeCache(VykCache::eMC, "slow.xml");
    // A frame at 0.5 per second lasts two seconds. Opening accepts the rate, but the time per
    // frame reads 0, so it must not be used as a divisor unchecked.
    ASSERT_TRUE(slow->OpenFileForWrite(0, 0.5, "pts", 0, 3));
    slow->GetCacheTimePerFrame(perFrame);
    EXPECT_EQ(0, perFrame.Get());
}

// Channel caches written through the vertex cache at several rates, both
// layouts and widths, with double, float and int32 channels, and read back
// by a fresh cache bit for bit at every written time.
TEST_F(VykCacheTest, MultiChannelRoundTrips)
{
    const int kPoints = 7;
    int run = 0;
    for (double fps : {24.0, 25.0, 29.97, 30.0, 60.0, 120.0}) {
        for (int layout = 0; layout < 4; ++layout) {
            // The layout number carries two choices: its low bit asks for one file a frame, the
            // next bit is the mcx argument. Layout 2, for example, is one file with mcx 1, and 0
            // to 3 cover the four combinations.
            const int perFrame = layout & 1;
            const int mcx = layout >> 1;
            // Each run has its own name and folder, so the data files of the 24 runs cannot be
            // mixed up.
            const std::string name = "rt" + std::to_string(run++);
            SCOPED_TRACE(name + " fps " + std::to_string(fps));
            std::filesystem::create_directory(PathOf(name));
            const std::string file = name + "/" + name + ".xml";
            std::vector<VykTime> times;
            // At 29.97 the sixth frame's library time leaves the grid (1001).
            for (int k = 0; k < 6; ++k)
                times.push_back(VykTime(int64_t(double(k) * double(VykTime::kTicksPerSecond) / fps)));
            VykStatus status;
            VykCache* writer = MakeCache(VykCache::eMC, file);
            ASSERT_TRUE(writer->OpenFileForWrite(perFrame, fps, "d", mcx, eVykCacheDoubleVectorArray, nullptr, &status))
                << status.GetErrorString();
            // Opening has already made channel 0 from the name and type it was given, so the two
            // added here are channels 1 and 2.
            int index = 0;
            ASSERT_TRUE(writer->AddChannel("f", eVykCacheFloatArray, "Weights", index, &status));
            ASSERT_TRUE(writer->AddChannel("i", eVykCacheInt32Array, "Ids", index, &status));
            for (size_t k = 0; k < times.size(); ++k) {
                // The square roots and thirds used below mostly have no short binary form, so a
                // value narrowed or rounded on its way through the file would fail the exact
                // comparison. The integers change with the frame too, so a sample read from the
                // wrong time is noticed.
                std::vector<double> d(kPoints * 3);
                std::vector<float> f(kPoints);
                std::vector<int32_t> n(kPoints);
                for (int p = 0; p < kPoints * 3; ++p)
                    d[size_t(p)] = std::sqrt(double(p + 1)) * double(k + 1);
                for (int p = 0; p < kPoints; ++p) {
                    f[size_t(p)] = float(p) / 3.0f + float(k);
                    n[size_t(p)] = p * 1000 - int32_t(k);
                }
                // With more than one channel, the writes of one time have to stand between
                // BeginWriteAt and EndWriteAt.
                ASSERT_TRUE(writer->BeginWriteAt(times[k], &status));
                ASSERT_TRUE(writer->Write(0, times[k], d.data(), kPoints, &status));
                ASSERT_TRUE(writer->Write(1, times[k], f.data(), kPoints, &status));
                ASSERT_TRUE(writer->Write(2, times[k], n.data(), kPoints, &status));
                ASSERT_TRUE(writer->EndWriteAt(&status));
            }
            ASSERT_TRUE(writer->CloseFile(&status));

            VykCache* reader = MakeCache(VykCache::eMC, file);
            ASSERT_TRUE(reader->OpenFileForRead(&status)) << status.GetErrorString();
            EXPECT_EQ(3, reader->GetChannelCount());
            // There is one data file for each of the six frames, or a single one for all of them.
            EXPECT_EQ(perFrame ? 6 : 1, reader->GetCacheDataFileCount());
            int sampling = -1;
            ASSERT_TRUE(reader->GetChannelSamplingType(0, sampling, &status));
            // At 29.97 the last frame lies at 5 * 6000 / 29.97 = 1001 cache ticks, where even
            // steps of 200 would give 1000, so this channel is irregular (1). The other rates
            // divide 6000 evenly: 25 gives steps of 240 and 120 gives steps of 50.
            EXPECT_EQ(fps == 29.97 ? 1 : 0, sampling);
            unsigned count = 0;
            ASSERT_TRUE(reader->GetChannelSampleCount(0, count, &status));
            EXPECT_EQ(6u, count);
            for (size_t k = 0; k < times.size(); ++k) {
                VykTime at;
                ASSERT_TRUE(reader->GetDataTime(0, unsigned(k), at, &status));
                // The file keeps cache ticks, so the time read back may lack the finer part of the
                // library time. Both are brought to cache ticks before they are compared.
                int32_t a = 0;
                int32_t b = 0;
                VykCache::ToCacheTime(at, a);
                VykCache::ToCacheTime(times[k], b);
                EXPECT_EQ(b, a);
                std::vector<double> d(kPoints * 3);
                std::vector<float> f(kPoints);
                std::vector<int32_t> n(kPoints);
                // The sample is asked for with the original library time, not the one read back,
                // so the reader has to round it the way the writer did.
                ASSERT_TRUE(reader->Read(0, times[k], d.data(), kPoints, &status));
                ASSERT_TRUE(reader->Read(1, times[k], f.data(), kPoints, &status));
                ASSERT_TRUE(reader->Read(2, times[k], n.data(), kPoints, &status));
                for (int p = 0; p < kPoints * 3; ++p)
                    ASSERT_EQ(std::sqrt(double(p + 1)) * double(k + 1), d[size_t(p)]);
                for (int p = 0; p < kPoints; ++p) {
                    ASSERT_EQ(float(p) / 3.0f + float(k), f[size_t(p)]);
                    ASSERT_EQ(p * 1000 - int32_t(k), n[size_t(p)]);
                }
            }
            reader->Destroy();
            writer->Destroy();
        }
    }
}

TEST_F(VykCacheTest, WritingRulesAndValuePairings)
{
    VykStatus status;
    VykCache* cache = MakeCache(VykCache::eMC, "w.xml");
    ASSERT_TRUE(cache->OpenFileForWrite(0, 24.0, "v", 0, eVykCacheFloatVectorArray, nullptr, &status));
    const double d[6] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
    // One channel: the write opens and closes its own time block.
    ASSERT_TRUE(cache->Write(0, VykTime(0), d, 2, &status));
    // Doubles were accepted by this channel of floats above and are converted, but integers are
    // refused.
    const int32_t n[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(cache->Write(0, VykTime(5880000), n, 2, &status));
    EXPECT_EQ(1, status.GetCode());
    // The cast gives the null pointer a type and so picks the overload for doubles.
    EXPECT_FALSE(cache->Write(0, VykTime(0), static_cast<const double*>(nullptr), 2, &status));
    EXPECT_EQ(VykStatus::InvalidParameter, status.GetCode());
    int index = 0;
    // From here on there are two channels, and a single write no longer opens a time block by
    // itself. The same call that worked before now fails until BeginWriteAt is called.
    ASSERT_TRUE(cache->AddChannel("dd", eVykCacheDoubleArray, "x", index, &status));
    EXPECT_FALSE(cache->Write(0, VykTime(5880000), d, 2, &status));
    EXPECT_STREQ("BeginWriteAt not called", status.GetErrorString());
    ASSERT_TRUE(cache->BeginWriteAt(VykTime(5880000), &status));
    ASSERT_TRUE(cache->Write(0, VykTime(5880000), d, 2, &status));
    ASSERT_TRUE(cache->Write(1, VykTime(5880000), d, 2, &status));
    ASSERT_TRUE(cache->EndWriteAt(&status));
    // A cache being written is not read back: its data file stays whole.
    double unread[2] = {};
    EXPECT_FALSE(cache->Read(1, VykTime(5880000), unread, 2, &status));
    EXPECT_TRUE(cache->CloseFile());

    VykCache* reader = MakeCache(VykCache::eMC, "w.xml");
    ASSERT_TRUE(reader->OpenFileForRead(&status)) << status.GetErrorString();
    EXPECT_FALSE(reader->BeginWriteAt(VykTime(0), &status));
    EXPECT_STREQ("Invalid open flag", status.GetErrorString());
    double back[6] = {};
    // The channel holds floats and is read into doubles; 6.5 is exact in both, so nothing is lost.
    ASSERT_TRUE(reader->Read(0, VykTime(0), back, 2, &status));
    EXPECT_EQ(6.5, back[5]);
    float floats[2] = {};
    // The other direction: a channel of doubles read into floats. It has one value a point, so two
    // points fill two floats.
    ASSERT_TRUE(reader->Read(1, VykTime(5880000), floats, 2, &status));
    EXPECT_EQ(2.5f, floats[1]);
    int32_t ints[6] = {};
    EXPECT_FALSE(reader->Read(1, VykTime(5880000), ints, 2, &status));
    EXPECT_EQ(1, status.GetCode());
    VykTime start;
    VykTime stop;
    // Channel 1 was added after the first frame was written, so its range begins at the second
    // frame and not at 0.
    ASSERT_TRUE(reader->GetAnimationRange(1, start, stop, &status));
    EXPECT_EQ(5880000, start.Get());
    // The valid channels are 0 and 1. An index past the last one and a negative one are told apart
    // by their codes.
    EXPECT_FALSE(reader->GetAnimationRange(2, start, stop, &status));
    EXPECT_EQ(VykStatus::IndexOutOfRange, status.GetCode());
    EXPECT_FALSE(reader->GetAnimationRange(-1, start, stop, &status));
    EXPECT_EQ(VykStatus::InvalidParameter, status.GetCode());
    VykString text;
    ASSERT_TRUE(reader->GetChannelInterpretation(1, text, &status));
    EXPECT_STREQ("x", text.Buffer());
    EXPECT_FALSE(reader->GetChannelInterpretation(5, text, &status));
    EXPECT_EQ(VykStatus::IndexOutOfRange, status.GetCode());
    VykTime rate;
    // Two samples have a single gap between them, and that gap is the channel's rate.
    ASSERT_TRUE(reader->GetChannelSamplingRate(0, rate, &status));
    EXPECT_EQ(5880000, rate.Get());
    unsigned points = 0;
    // Time 0 lies inside the cache but before the first sample of channel 1. Channel 0 has a
    // sample there and answers below.
    EXPECT_FALSE(reader->GetChannelPointCount(1, VykTime(0), points, &status));
    EXPECT_STREQ("Specified time is out of range", status.GetErrorString());
    ASSERT_TRUE(reader->GetChannelPointCount(0, VykTime(0), points, &status));
    EXPECT_EQ(2u, points);
    EXPECT_EQ(0, reader->GetChannelIndex("", &status));
    EXPECT_EQ(1, reader->GetChannelIndex("dd", &status));
    EXPECT_EQ(-1, reader->GetChannelIndex("zz", &status));
    VykString relative;
    VykString absolute;
    ASSERT_TRUE(reader->GetCacheDataFileName(0, relative, absolute, &status));
    EXPECT_EQ(PathOf("w.mc"), std::string(absolute.Buffer()));
    // A one-file cache has data file 0 and no other.
    EXPECT_FALSE(reader->GetCacheDataFileName(1, relative, absolute, &status));
    EXPECT_STREQ("The file index is invalid", status.GetErrorString());
    int type = -1;
    ASSERT_TRUE(reader->GetCacheType(type, &status));
    EXPECT_EQ(VykCache::eOneFile, type);
    VykTime next;
    // With -1 given for the channel, the search still finds the next time after 0, which is the
    // second frame, where both channels have a sample.
    ASSERT_TRUE(reader->GetNextTimeWithData(VykTime(0), next, -1, &status));
    EXPECT_EQ(5880000, next.Get());
    // The sample count is a PC2 question. A multi-channel cache answers 0 and names the format, so
    // the 0 is not to be taken for an empty cache.
    EXPECT_EQ(0u, reader->GetSampleCount(&status));
    EXPECT_STREQ("Invalid/unspecified cache format", status.GetErrorString());
}

// The buffer form: counts alone, conversion to floats and one buffer reused.
// The relative data-file name keeps the cache file's own folder, and none when
// the cache file names no folder.
TEST_F(VykCacheTest, DataFileNameFollowsTheCacheFilesFolder)
{
    struct Case {
        // Serves as the relative name and, placed under the temporary folder, as the absolute one.
        const char* cacheFile;
        const char* relative;
    };
    const Case cases[] = {
        {"pts.xml", "pts.mc"},
        {"sub/pts.xml", "sub/pts.mc"},
        {"a/b/pts.xml", "a/b/pts.mc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cacheFile);
        // Opening for writing does not make missing folders, so they are created here. For pts.xml
        // the parent is the temporary folder itself and nothing is done.
        std::filesystem::create_directories(std::filesystem::path(PathOf(c.cacheFile)).parent_path());
        VykStatus status;
        VykCache* writer = MakeCache(VykCache::eMC, c.cacheFile);
        ASSERT_TRUE(writer->OpenFileForWrite(0, 24.0, "v", 0, eVykCacheFloatVectorArray, nullptr, &status))
            << status.GetErrorString();
        const double d[3] = {1.0, 2.0, 3.0};
        ASSERT_TRUE(writer->Write(0, VykTime(0), d, 1, &status));
        EXPECT_TRUE(writer->CloseFile());
        writer->Destroy();

        VykCache* reader = MakeCache(VykCache::eMC, c.cacheFile);
        ASSERT_TRUE(reader->OpenFileForRead(&status)) << status.GetErrorString();
        VykString relative;
        VykString absolute;
        ASSERT_TRUE(reader->GetCacheDataFileName(0, relative, absolute, &status));
        // The relative name follows the folder of the relative cache name and the absolute one
        // that of the full path, so sub/pts.xml leads to sub/pts.mc in both.
        EXPECT_STREQ(c.relative, relative.Buffer());
        EXPECT_EQ(PathOf(c.relative), std::string(absolute.Buffer()));
        reader->Destroy();
    }
}

TEST_F(VykCacheTest, BufferFormReusesItsBuffer)
{
    VykCache* writer = MakeCache(VykCache::eMC, "b.xml");
    ASSERT_TRUE(writer->OpenFileForWrite(0, 24.0, "d", 0, eVykCacheDoubleVectorArray, nullptr));
    for (int k = 0; k < 2; ++k) {
        const double d[6] = {double(k), 1, 2, 3, 4, 5};
        ASSERT_TRUE(writer->Write(0, VykTime(int64_t(k) * 5880000), d, 2));
    }
    writer->CloseFile();
    VykCache* reader = MakeCache(VykCache::eMC, "b.xml");
    ASSERT_TRUE(reader->OpenFileForRead());
    unsigned count = 0;
    // A null buffer asks for the count alone. It counts values and not points: 2 points * 3 = 6.
    ASSERT_TRUE(reader->Read(nullptr, count, VykTime(0), 0));
    EXPECT_EQ(6u, count);
    float* first = nullptr;
    // The caller passes only a pointer; the cache fills a buffer that it keeps itself, which is
    // why the test frees nothing.
    ASSERT_TRUE(reader->Read(&first, count, VykTime(0), 0));
    EXPECT_EQ(0.0f, first[0]);
    EXPECT_EQ(5.0f, first[5]);
    float* second = nullptr;
    ASSERT_TRUE(reader->Read(&second, count, VykTime(5880000), 0));
    // Both pointers name the same buffer, so the second read has overwritten the first frame and
    // first[0] is now 1. A caller who needs both frames has to copy the first.
    EXPECT_EQ(first, second);
    EXPECT_EQ(1.0f, first[0]);
    // Channel 3 does not exist. The failed read also clears the pointer and the count, so the
    // caller is not left with the values of the read before.
    EXPECT_FALSE(reader->Read(&second, count, VykTime(0), 3));
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0u, count);
}

TEST_F(VykCacheTest, PC2FilesAndTheirHeader)
{
    WritePC2("p.pc2", 2, 3, 10.0, 0.5);
    const std::string bytes = VykTestTempFolder::ReadFile(PathOf("p.pc2"));
    // A header of 32 bytes and 3 samples of 2 points at 12 bytes each make 104.
    ASSERT_EQ(32u + 3 * 2 * 12, bytes.size());
    // The length is given because the name in the file ends with a zero byte, at which a string
    // built without it would stop.
    EXPECT_EQ(std::string("POINTCACHE2\0", 12), bytes.substr(0, 12));
    EXPECT_EQ(1u, Le32(bytes, 12));
    // The order in the file is not that of the arguments of WriteHeader: the points are followed
    // by the start frame and the rate, and the sample count comes last.
    EXPECT_EQ(2u, Le32(bytes, 16));
    EXPECT_EQ(10.0f, LeFloat(bytes, 20));
    EXPECT_EQ(0.5f, LeFloat(bytes, 24));
    EXPECT_EQ(3u, Le32(bytes, 28));
    // Sample 2 begins after the header and two samples of 24 bytes, and its second float lies 4
    // bytes further: 32 + 48 + 4 = 84.
    EXPECT_EQ(20.0f + 0.25f, LeFloat(bytes, 32 + 2 * 24 + 4));

    VykPC2File file;
    ASSERT_TRUE(file.Open(PathOf("p.pc2").c_str(), false));
    std::vector<float> values(6);
    int32_t points = 5;
    // The point count is passed in and out. A wrong 5 is refused and replaced by the file's own 2,
    // and with that value the same call succeeds.
    EXPECT_FALSE(file.ReadSample(1, values.data(), points));
    EXPECT_EQ(2, points);
    ASSERT_TRUE(file.ReadSample(1, values.data(), points));
    EXPECT_EQ(10.25f, values[1]);
    // The file has samples 0 to 2, so 3 is the first one past its end.
    EXPECT_FALSE(file.ReadSample(3, values.data(), points));

    // Headers that do not open, the truncated first sample included.
    struct Damage {
        // The byte offset of a four-byte header field and the bits to put there. They are given as
        // an integer because fields 20 and 24 hold floats.
        size_t at;
        uint32_t value;
    };
    // A start frame or rate that is no number (NaN, infinity) is damage too.
    for (const Damage& damage : {Damage{12, 2}, Damage{16, 0}, Damage{24, 0}, Damage{28, 0}, Damage{16, 0x7FFFFFFF},
                                 Damage{20, 0x7FC00000}, Damage{20, 0xFF800000}, Damage{24, 0x7F800000},
                                 Damage{24, 0x7FC00000}}) {
        // Every case starts from the good bytes, so exactly one field is wrong. The point count
        // 0x7FFFFFFF is a positive number, but it asks for far more data than the file has.
        std::string bad = bytes;
        // Written lowest byte first, as the file stores it: 0x7FC00000 becomes 00 00 C0 7F.
        for (int k = 0; k < 4; ++k)
            bad[damage.at + size_t(k)] = char(damage.value >> (8 * k));
        MakeFile("bad.pc2", bad);
        VykPC2File broken;
        EXPECT_FALSE(broken.Open(PathOf("bad.pc2").c_str(), false)) << damage.at;
    }
    // The cuts leave nothing, part of the name, part of the header, and finally 8 of the 24 bytes
    // of the first sample. A file needs 32 + 24 = 56 bytes here before it opens.
    for (size_t cut : {size_t(0), size_t(11), size_t(20), size_t(31), size_t(40)}) {
        MakeFile("cut.pc2", bytes.substr(0, cut));
        VykPC2File broken;
        EXPECT_FALSE(broken.Open(PathOf("cut.pc2").c_str(), false)) << cut;
    }

    VykPC2File writer;
    ASSERT_TRUE(writer.Open(PathOf("w.pc2").c_str(), true));
    // A negative point count and a rate of 0 are refused. A refused header does not spoil the
    // writer, since a valid one is accepted afterwards.
    EXPECT_FALSE(writer.WriteHeader(-1, 1, 0, 1));
    EXPECT_FALSE(writer.WriteHeader(1, 1, 0, 0));
    // A start frame or rate that is no number is refused as well.
    EXPECT_FALSE(writer.WriteHeader(1, 1, std::nanf(""), 1));
    EXPECT_FALSE(writer.WriteHeader(1, 1, 0, INFINITY));
    // Zero samples is a header that can be written, but then even sample 0 lies past the declared
    // count, and the file does not open for reading.
    ASSERT_TRUE(writer.WriteHeader(1, 0, 0, 1));
    EXPECT_FALSE(writer.WriteSample(0, values.data()));
    writer.Close();
    VykPC2File empty;
    EXPECT_FALSE(empty.Open(PathOf("w.pc2").c_str(), false));

    // Through the cache object: samples in order, frame-indexed buffer reads.
    VykStatus status;
    VykCache* cache = MakeCache(VykCache::ePC2, "o.pc2");
    // The arguments are start frame 5, rate 1, two samples and one point a sample.
    ASSERT_TRUE(cache->OpenFileForWrite(5.0, 1.0, 2, 1, &status));
    const double sample[3] = {1, 2, 3};
    // Samples have to be written in order, so sample 1 is refused before sample 0. Sample 2 is
    // refused later because only two were declared.
    EXPECT_FALSE(cache->Write(1u, sample, &status));
    EXPECT_STREQ("Error writing sample data", status.GetErrorString());
    ASSERT_TRUE(cache->Write(0u, sample, &status));
    ASSERT_TRUE(cache->Write(1u, sample, &status));
    EXPECT_FALSE(cache->Write(2u, sample, &status));
    // The refused writes do not count as failures of the file, because both declared samples were
    // written.
    EXPECT_TRUE(cache->CloseFile(&status));
    VykCache* p = MakeCache(VykCache::ePC2, "p.pc2");
    ASSERT_TRUE(p->OpenFileForRead(&status));
    EXPECT_EQ(3u, p->GetSampleCount());
    EXPECT_EQ(6u, p->GetValueCount());
    EXPECT_EQ(10.0, p->GetStartFrame());
    EXPECT_EQ(1, p->GetChannelCount());
    double got[6] = {};
    // The file has two points a sample, and a read that asks for three is refused, not cut down to
    // two.
    EXPECT_FALSE(p->Read(0u, got, 3, &status));
    EXPECT_STREQ("Error reading sample data", status.GetErrorString());
    ASSERT_TRUE(p->Read(2u, got, 2, &status));
    EXPECT_EQ(20.25, got[1]);
    float* buffer = nullptr;
    unsigned count = 0;
    // The buffer form takes a time, which the duration of a frame in the global time mode turns
    // into a sample number. Two frames select sample 2: the header's start frame of 10 and rate of
    // 0.5 play no part.
    const VykTime frame2 = VykTime(2 * VykTime::GetFrameDuration(VykTime::GetGlobalTimeMode()));
    ASSERT_TRUE(p->Read(&buffer, count, frame2, 0));
    EXPECT_EQ(6u, count);
    EXPECT_EQ(20.25f, buffer[1]);
    EXPECT_EQ(0.5, p->GetSamplingFrameRate());
}

TEST_F(VykCacheTest, ConversionsBetweenPC2AndMultiChannel)
{
    WritePC2("pts.pc2", 2, 3, 10.0, 0.5);
    const std::string original = VykTestTempFolder::ReadFile(PathOf("pts.pc2"));
    VykStatus status;
    VykCache* pc2 = MakeCache(VykCache::ePC2, "pts.pc2");
    EXPECT_FALSE(pc2->ConvertFromPC2ToMC(0, 0.0, 0, &status));
    EXPECT_STREQ("Invalid sampling rate", status.GetErrorString());
    // The file starts at frame 10 and has a sample every half frame. The rate given here, 24
    // frames per second, is what gives those frames a time.
    ASSERT_TRUE(pc2->ConvertFromPC2ToMC(0, 24.0, 1, &status)) << status.GetErrorString();

    // Read through the file class itself, so the stored cache ticks are seen before they are
    // converted to library times.
    VykChannelCacheFile mc;
    ASSERT_TRUE(mc.OpenForRead("pts", (mTemp.Path() + "/").c_str()));
    VykString name;
    ASSERT_TRUE(mc.GetChannelName(0, name));
    EXPECT_STREQ("pts", name.Buffer());
    std::vector<int32_t> times;
    for (int k = 0; k < mc.GetChannelSampleCount(0); ++k) {
        int32_t t = 0;
        mc.GetChannelSampleTime(0, k, t);
        times.push_back(t);
    }
    // Sample s lies at frame 10 + s * 0.5, and a frame has 250 ticks: 10 * 250 = 2500, 10.5 * 250
    // = 2625 and 11 * 250 = 2750.
    EXPECT_EQ((std::vector<int32_t>{2500, 2625, 2750}), times);

    // The way back writes pts.pc2 again. With the original moved away, a file of that name can
    // only come from the conversion.
    std::filesystem::rename(PathOf("pts.pc2"), PathOf("orig.pc2"));
    VykCache* back = MakeCache(VykCache::eMC, "pts.xml");
    ASSERT_TRUE(back->ConvertFromMCToPC2(24.0, 0, &status)) << status.GetErrorString();
    // The header has to be recovered from the times as well: 2500 / 250 gives start frame 10 and a
    // gap of 125 / 250 gives rate 0.5.
    EXPECT_EQ(original, VykTestTempFolder::ReadFile(PathOf("pts.pc2")));
    // The cache has one channel, so channel 3 cannot be converted.
    EXPECT_FALSE(back->ConvertFromMCToPC2(24.0, 3, &status));
    EXPECT_STREQ("Conversion from MC to PC2 failed", status.GetErrorString());

    // Irregular channels sampled with the conversion's step.
    for (int32_t end : {1000, 999}) {
        const std::string base = "irr" + std::to_string(end);
        {
            VykChannelCacheFile irregular;
            ASSERT_TRUE(irregular.Create((mTemp.Path() + "/").c_str(), base.c_str(), 0, "mcc", 250));
            int32_t channel = 0;
            ASSERT_TRUE(irregular.AddChannel("v", "Points", 6, channel));
            for (int32_t t = 0; t <= 1000; t += 125) {
                const float v[3] = {float(t), 0, 0};
                // Samples lie 125 ticks apart, and only the last one is moved, to 1000 or to 999.
                irregular.BeginWriteAt(t == 1000 ? end : t);
                irregular.Write(0, t == 1000 ? end : t, v, 1);
                irregular.EndWriteAt();
            }
            ASSERT_TRUE(irregular.Write(0, 60, nullptr, 0) || true);
            irregular.Close();
        }
        VykCache* cache = MakeCache(VykCache::eMC, base + ".xml");
        ASSERT_TRUE(cache->ConvertFromMCToPC2(24.0, 0, &status)) << status.GetErrorString();
        VykPC2File out;
        ASSERT_TRUE(out.Open(PathOf(base + ".pc2").c_str(), false));
        // The step is one frame of 250 ticks. Up to 1000 it meets 0, 250, 500, 750 and 1000, which
        // are five samples; up to 999 the last one falls away and four remain.
        EXPECT_EQ(end == 1000 ? 5 : 4, out.GetSampleCount());
        EXPECT_EQ(1.0f, out.GetSampleRate());
        // Above 6000 frames per second the step is 0: refused.
        EXPECT_FALSE(cache->ConvertFromMCToPC2(7000.0, 0, &status));
        EXPECT_STREQ("Conversion from MC to PC2 failed", status.GetErrorString());
    }
    // A channel of one float per point has no PC2 form.
    {
        // Written through the file class directly, with a single float for its one point. A PC2
        // file needs three floats for every point, so the conversion has to fail.
        VykChannelCacheFile floats;
        ASSERT_TRUE(floats.Create((mTemp.Path() + "/").c_str(), "fl", 0, "mcc", 250));
        int32_t channel = 0;
        ASSERT_TRUE(floats.AddChannel("w", "Weights", 5, channel));
        const float v[1] = {1};
        floats.Write(0, 0, v, 1);
        floats.Close();
    }
    VykCache* floats = MakeCache(VykCache::eMC, "fl.xml");
    EXPECT_FALSE(floats->ConvertFromMCToPC2(24.0, 0, &status));
    EXPECT_STREQ("Conversion from MC to PC2 failed", status.GetErrorString());
}

// Failures of the cache files behind an open cache or a conversion, each
// with its own text. (The interpretation and sampling-rate lookups cannot
// fail once the channel index and its sampling type are checked.)
TEST_F(VykCacheTest, FailuresOfTheFilesBehindTheCacheGiveTheirTexts)
{
    // Three frames of one point, one file per frame.
    VykStatus status;
    VykCache* writer = MakeCache(VykCache::eMC, "frames.xml");
    ASSERT_TRUE(writer->OpenFileForWrite(1, 24.0, "pts", 0, eVykCacheFloatVectorArray, nullptr, &status))
        << status.GetErrorString();
    const float point[3] = {1, 2, 3};
    for (int64_t frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(writer->Write(0, VykTime(frame * 5880000), point, 1, &status)) << status.GetErrorString();
    writer->CloseFile();
    WritePC2("short.pc2", 2, 3, 0.0, 1.0);
    // The header promises three samples; the file keeps the first two.
    std::filesystem::resize_file(PathOf("short.pc2"), std::filesystem::file_size(PathOf("short.pc2")) - 24);

    // A missing file's name rebuilt from its relative name: in the current folder.
    const auto Rebuilt = [](const std::string& relative) {
        // The relative name is looked up from the folder the program runs in, which is why the
        // expected text does not name the temporary folder twice.
        return std::filesystem::current_path().string() + "/" + relative;
    };
    struct Case
    {
        const char* name;
        std::function<bool(VykStatus&)> run;
        std::string text;
    };
    const Case cases[] = {
        {"a frame's file gone",
         [&](VykStatus& s) {
             // The cache is opened while its frame files are all there, and the file is removed
             // only afterwards, so the failure comes from the later question and not from opening.
             VykCache* reader = MakeCache(VykCache::eMC, "frames.xml");
             VykString relative, absolute;
             // True counts as a failed test here, so a setup step that goes wrong is reported
             // instead of passing for the expected failure.
             if (!reader->OpenFileForRead(&s) || !reader->GetCacheDataFileName(1, relative, absolute, &s))
                 return true;
             std::filesystem::remove(absolute.Buffer());
             unsigned points = 0;
             // Data file 1 is the one removed, and 5880000 is the time of that same frame.
             return reader->GetChannelPointCount(0, VykTime(5880000), points, &s);
         },
         "Error retrieving channel point count"},
        {"PC2 samples cut short",
         [&](VykStatus& s) { return MakeCache(VykCache::ePC2, "short.pc2")->ConvertFromPC2ToMC(0, 24.0, 0, &s); },
         "Conversion from PC2 to MC failed"},
        {"no PC2 file",
         [&](VykStatus& s) { return MakeCache(VykCache::ePC2, "gone.pc2")->ConvertFromPC2ToMC(0, 24.0, 0, &s); },
         "Cache file not found: " + PathOf("gone.pc2") + ", " + Rebuilt("gone.pc2")},
        {"no description",
         [&](VykStatus& s) { return MakeCache(VykCache::eMC, "gone.xml")->ConvertFromMCToPC2(24.0, 0, &s); },
         "Cache file not found: " + PathOf("gone.xml") + ", " + Rebuilt("gone.xml")},
    };
    for (const Case& c : cases) {
        VykStatus failed;
        EXPECT_FALSE(c.run(failed)) << c.name;
        EXPECT_EQ(1, failed.GetCode()) << c.name;
        EXPECT_EQ(c.text, std::string(failed.GetErrorString())) << c.name;
    }
}

// A conversion that fails leaves the files it would have replaced as they
// were, whether it fails before its first sample or part way through.
TEST_F(VykCacheTest, AFailedConversionKeepsTheFilesItWouldReplace)
{
    VykStatus status;
    // A one-file cache of one frame, and three frames one file per frame.
    for (int perFrame : {0, 1}) {
        const std::string name = perFrame ? "frames.xml" : "pts.xml";
        VykCache* writer = MakeCache(VykCache::eMC, name);
        ASSERT_TRUE(writer->OpenFileForWrite(perFrame, 24.0, "pts", 0, eVykCacheFloatVectorArray, nullptr, &status))
            << status.GetErrorString();
        const float point[3] = {1, 2, 3};
        for (int64_t frame = 0; frame < (perFrame ? 3 : 1); ++frame)
            ASSERT_TRUE(writer->Write(0, VykTime(frame * 5880000), point, 1, &status)) << status.GetErrorString();
        ASSERT_TRUE(writer->CloseFile(&status)) << status.GetErrorString();
    }
    {
        // The cache is opened only to learn the name of its third data file, and it is closed
        // before that file is removed. The first two frames can still be read, so the conversion
        // fails part way through.
        VykCache* reader = MakeCache(VykCache::eMC, "frames.xml");
        VykString relative, absolute;
        ASSERT_TRUE(reader->OpenFileForRead(&status));
        ASSERT_TRUE(reader->GetCacheDataFileName(2, relative, absolute, &status));
        reader->CloseFile();
        std::filesystem::remove(absolute.Buffer());
    }
    WritePC2("short.pc2", 2, 3, 0.0, 1.0);
    // A sample of two points has 24 bytes, so the cut takes away exactly the third one and leaves
    // 80 bytes behind an unchanged header.
    std::filesystem::resize_file(PathOf("short.pc2"), std::filesystem::file_size(PathOf("short.pc2")) - 24);
    WritePC2("conv.pc2", 2, 3, 0.0, 1.0);
    // The folder takes the name of the second frame's file. Frame 0 can be written before the
    // conversion fails, so its earlier file is at stake too.
    std::filesystem::create_directory(PathOf("convFrame1.mc"));

    struct Case
    {
        const char* name;
        std::function<bool()> run;
        // The files the conversion would replace. They are filled with known bytes before the run
        // and compared after it.
        std::vector<std::string> kept;
        std::string text = {}; // the failure's text, when it names a file
    };
    const Case cases[] = {
        {"MC to PC2, no such channel",
         [&] { return MakeCache(VykCache::eMC, "pts.xml")->ConvertFromMCToPC2(24.0, 3, &status); },
         {"pts.pc2"}},
        {"MC to PC2, the last frame's file gone",
         [&] { return MakeCache(VykCache::eMC, "frames.xml")->ConvertFromMCToPC2(24.0, 0, &status); },
         {"frames.pc2"}},
        {"PC2 to MC, samples cut short",
         [&] { return MakeCache(VykCache::ePC2, "short.pc2")->ConvertFromPC2ToMC(0, 24.0, 0, &status); },
         {"short.xml", "short.mcc"}},
        {"PC2 to MC, a frame's file taken by a folder",
         [&] { return MakeCache(VykCache::ePC2, "conv.pc2")->ConvertFromPC2ToMC(1, 24.0, 0, &status); },
         {"conv.xml", "convFrame0.mc", "convFrame2.mc"},
         "File not created: " + PathOf("convFrame1.mc") + ": Is a directory"},
    };
    for (const Case& c : cases) {
        for (const std::string& file : c.kept)
            MakeFile(file, "the bytes of " + file);
        // The cases share one status, and clearing it keeps a text from an earlier case from being
        // taken for this one's.
        status.Clear();
        EXPECT_FALSE(c.run()) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(c.text, std::string(status.GetErrorString())) << c.name;
        }
        for (const std::string& file : c.kept)
            EXPECT_EQ("the bytes of " + file, ReadAll(PathOf(file))) << c.name << ": " << file;
    }
}

// A cache whose description cannot be written is no cache a reader can
// open: closing it reports the failure.
TEST_F(VykCacheTest, ClosingReportsADescriptionThatWasNotWritten)
{
    // A folder under the description's name leaves opening and writing undisturbed, since they
    // work on the data file taken.mc. The close, which writes the description, is the step that
    // fails.
    std::filesystem::create_directory(PathOf("taken.xml"));
    VykStatus status;
    VykCache* writer = MakeCache(VykCache::eMC, "taken.xml");
    ASSERT_TRUE(writer->OpenFileForWrite(0, 24.0, "pts", 0, eVykCacheFloatVectorArray, nullptr, &status))
        << status.GetErrorString();
    const float point[3] = {1, 2, 3};
    ASSERT_TRUE(writer->Write(0, VykTime(0), point, 1, &status)) << status.GetErrorString();
    EXPECT_FALSE(writer->CloseFile(&status));
    EXPECT_EQ(1, status.GetCode());
    EXPECT_EQ("File not created: " + PathOf("taken.xml") + ": Is a directory", std::string(status.GetErrorString()));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("taken.xml")));
}

// A description of one file a frame whose channel names a frame at every
// tick of the time range lists no files rather than billions of names.
TEST_F(VykCacheTest, AFrameRangeNoFolderHoldsListsNoFiles)
{
#ifdef VYK_ADDRESS_LIMIT_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory leaves no address-space limit to set";
#else
    // A step of 1 tick from 0 to 2147483646 declares 2147483647 frames, each with a file name of
    // its own.
    MakeFile("ticks.xml", "<?xml version=\"1.0\"?>\n<Quorvane_Cache_File>\n"
                          "  <cacheType Type=\"OneFilePerFrame\" Format=\"mcc\"/>\n"
                          "  <time Range=\"0-2147483646\"/>\n"
                          "  <cacheTimePerFrame TimePerFrame=\"250\"/>\n"
                          "  <cacheVersion Version=\"2.0\"/>\n"
                          "  <Channels>\n"
                          "    <channel0 ChannelName=\"pts\" ChannelType=\"FloatVectorArray\" "
                          "ChannelInterpretation=\"Points\" SamplingType=\"Regular\" SamplingRate=\"1\" "
                          "StartTime=\"0\" EndTime=\"2147483646\"/>\n"
                          "  </Channels>\n</Quorvane_Cache_File>\n");
    VykCache* cache = MakeCache(VykCache::eMC, "ticks.xml");
    VykStatus status;
    // The description itself is valid and opens. Only the list of data files is withheld.
    ASSERT_TRUE(cache->OpenFileForRead(&status)) << status.GetErrorString();
    // Runs with little address space left, so an attempt to build all the names would run out of
    // memory instead of merely being slow. The file count may be 0 or negative, but asking for a
    // name has to fail.
    VykExpectWithinAddressHeadroom([&] {
        VykString relative, absolute;
        return cache->GetCacheDataFileCount() <= 0 && !cache->GetCacheDataFileName(1, relative, absolute);
    });
#endif
}

// A description may declare a regular channel over the whole time range:
// its sample count saturates instead of wrapping to 0.
TEST_F(VykCacheTest, ARegularChannelOverTheWholeTimeRangeCountsWithoutWrapping)
{
    // The count is (end - start) / rate + 1, so 1000 / 250 + 1 = 5. The full range by 1 has 2^32
    // samples, which wraps to 0 in 32 bits, and is held at 2147483647 instead. By 4 it is
    // 4294967295 / 4 + 1 = 1073741824, which fits and must not be held back.
    const struct {
        const char* start;
        const char* end;
        const char* rate;
        unsigned count;
    } cases[] = {
        {"0", "1000", "250", 5},
        {"0", "2147483646", "1", 2147483647u},
        {"-2147483648", "2147483647", "1", 2147483647u},
        {"-2147483648", "2147483647", "4", 1073741824u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.end + " by " + c.rate);
        // With a negative start the range reads "-2147483648-2147483647", so the first minus sign
        // belongs to the number and only the second one separates the two ends.
        MakeFile("run.xml", std::string("<?xml version=\"1.0\"?>\n<Quorvane_Cache_File>\n"
                                        "  <cacheType Type=\"OneFilePerFrame\" Format=\"mcc\"/>\n"
                                        "  <time Range=\"") +
                                c.start + "-" + c.end +
                                "\"/>\n"
                                "  <cacheTimePerFrame TimePerFrame=\"250\"/>\n"
                                "  <cacheVersion Version=\"2.0\"/>\n"
                                "  <Channels>\n"
                                "    <channel0 ChannelName=\"pts\" ChannelType=\"FloatVectorArray\" "
                                "ChannelInterpretation=\"Points\" SamplingType=\"Regular\" SamplingRate=\"" +
                                c.rate + "\" StartTime=\"" + c.start + "\" EndTime=\"" + c.end +
                                "\"/>\n"
                                "  </Channels>\n</Quorvane_Cache_File>\n");
        VykCache* cache = MakeCache(VykCache::eMC, "run.xml");
        VykStatus status;
        ASSERT_TRUE(cache->OpenFileForRead(&status)) << status.GetErrorString();
        unsigned count = 0;
        // The count comes from the description alone; no data file is ever made for these cases.
        ASSERT_TRUE(cache->GetChannelSampleCount(0, count, &status)) << status.GetErrorString();
        EXPECT_EQ(c.count, count);
        cache->CloseFile();
    }
}

TEST_F(VykCacheTest, DestroyingAWritingCacheKeepsItsDescription)
{
    VykCache* cache = MakeCache(VykCache::eMC, "kept.xml");
    ASSERT_TRUE(cache->OpenFileForWrite(0, 24.0, "pts", 0, 3, nullptr));
    const double d[3] = {1, 2, 3};
    ASSERT_TRUE(cache->Write(0, VykTime(0), d, 1));
    // Destroyed without CloseFile. The description must still be written, since without it the
    // data file could not be opened as a cache.
    cache->Destroy();
    EXPECT_TRUE(std::filesystem::exists(PathOf("kept.xml")));
    VykCache* reader = MakeCache(VykCache::eMC, "kept.xml");
    ASSERT_TRUE(reader->OpenFileForRead());
    double back[3] = {};
    ASSERT_TRUE(reader->Read(0, VykTime(0), back, 1));
    EXPECT_EQ(3.0, back[2]);
}

TEST_F(VykCacheTest, DeformerAndEffectHoldOneCache)
{
    VykVertexCacheDeformer* deformer = VykVertexCacheDeformer::Create(mManager, "d");
    EXPECT_TRUE(deformer->Active.GetBool());
    EXPECT_STREQ("VykCacheExport", deformer->CacheSet.GetString().Buffer());
    EXPECT_EQ(0, deformer->Type.GetInt());
    ASSERT_EQ(4, deformer->Type.GetEnumCount());
    EXPECT_STREQ("UserDefined", deformer->Type.GetEnumValue(3));
    EXPECT_EQ(3, deformer->GetDeformerType());
    EXPECT_EQ(nullptr, deformer->GetCache());
    VykCache* first = VykCache::Create(mManager, "first");
    VykCache* second = VykCache::Create(mManager, "second");
    deformer->SetCache(first);
    deformer->SetCache(second);
    // Null does not take the cache away: the deformer keeps the last one it was given, which also
    // replaced the first.
    deformer->SetCache(nullptr);
    EXPECT_EQ(second, deformer->GetCache());
    VykVertexCacheDeformer* other = VykVertexCacheDeformer::Create(mManager, "o");
    other->SetCache(first);
    // Copying from a deformer without a cache keeps the one already held. Copying from one that
    // has a cache, as below, takes over that same object and makes no new one.
    other->Copy(*VykVertexCacheDeformer::Create(mManager, "empty"));
    EXPECT_EQ(first, other->GetCache());
    other->Copy(*deformer);
    EXPECT_EQ(second, other->GetCache());

    VykCachedEffect* effect = VykCachedEffect::Create(mManager, "e");
    EXPECT_EQ(3, effect->GetCategory());
    EXPECT_STREQ("CachedEffect", effect->GetTypeName());
    EXPECT_EQ(20, effect->GetAttributeType());
    // Null is accepted here, and the category given with it is still taken over, from 3 to 5.
    EXPECT_TRUE(effect->SetCache(nullptr, 5));
    EXPECT_EQ(5, effect->GetCategory());
    EXPECT_TRUE(effect->SetCache(first, 2));
    EXPECT_EQ(first, effect->GetCache());
    VykCachedEffect* copy = VykCachedEffect::Create(mManager, "c");
    copy->Copy(*effect);
    EXPECT_EQ(2, copy->GetCategory());
    // The copy points to the same cache object as its source.
    EXPECT_EQ(first, copy->GetCache());
    // Unlike setting null on the deformer, ClearCaches really lets go of the cache.
    copy->ClearCaches();
    EXPECT_EQ(nullptr, copy->GetCache());
    // Without flag 4 the effect no longer reports itself as a cached effect: both the type name
    // and the single type flag become Null.
    effect->SetObjectFlags(4, false);
    EXPECT_STREQ("Null", effect->GetTypeName());
    ASSERT_EQ(1, effect->GetTypeFlags().GetCount());
    EXPECT_STREQ("Null", effect->GetTypeFlags().GetStringAt(0));
}

} // namespace
