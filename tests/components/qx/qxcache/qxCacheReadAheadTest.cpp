// The read-ahead worker. Every wait here is bounded: a test that would hang
// fails instead.
#include "components/qx/qxcache/qxCache.h"

#include "tests/components/qx/qxcache/qxCacheTestFiles.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using qx_cache_test::Layout;

// Polls a condition for up to thirty seconds: long enough for a loaded machine.
bool Eventually(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// A reader whose destruction is observed: the cache deletes it when it goes.
class WatchedIO : public qxCacheFileIffIO
{
public:
    WatchedIO(const qxString& format, std::atomic<int>& destroyed)
        : qxCacheFileIffIO(kRead, format), mDestroyed(destroyed)
    {
    }
    ~WatchedIO() override { ++mDestroyed; }

private:
    std::atomic<int>& mDestroyed;
};

class qxCacheReadAheadThread : public VykTempFolderTest
{
protected:
    std::string Dir() const { return PathOf("c"); }
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        std::filesystem::create_directory(Dir());
    }
    // Channels every 250 ticks from 0 to 2000.
    qxCache* Open(Layout layout)
    {
        std::vector<int32_t> times;
        for (int32_t t = 0; t <= 2000; t += 250)
            times.push_back(t);
        EXPECT_TRUE(qx_cache_test::WriteCache(Dir(), "ra", layout, times,
                                              {qxCacheDoubleArray, qxCacheFloatVectorArray}, 4));
        return qx_cache_test::OpenCache(Dir(), "ra");
    }
    static bool Stored(qxCache* cache, int32_t channel, int32_t time)
    {
        int32_t index = 0;
        return cache->GetChannel(channel)->FindSample(time, index, true);
    }
    // Stops the worker and waits until it has released its reference.
    static void StopAndRelease(qxCache* cache)
    {
        cache->StopReadAhead();
        EXPECT_TRUE(Eventually([&] { return cache->GetReferenceCount() == 1; }));
        cache->Release();
    }
};

TEST_F(qxCacheReadAheadThread, LimitsAndWantedTimes)
{
    qxCache* cache = Open(Layout{2, "mcc"});
    ASSERT_NE(nullptr, cache);
    cache->SetBufferLimit(2);
    EXPECT_EQ(3u, cache->GetBufferLimit());
    cache->ShrinkBufferLimit();
    EXPECT_EQ(3u, cache->GetBufferLimit());
    for (const auto& c : {std::pair<uint32_t, uint32_t>{10, 9}, {40, 36}, {8, 7}}) {
        cache->SetBufferLimit(c.first);
        cache->ShrinkBufferLimit();
        EXPECT_EQ(c.second, cache->GetBufferLimit());
    }
    std::vector<int32_t> wanted;
    cache->SetBufferLimit(3);
    cache->ComputeWantedTimes(500, wanted);
    EXPECT_EQ((std::vector<int32_t>{500, 750, 250}), wanted);
    cache->ComputeWantedTimes(0, wanted);
    EXPECT_EQ((std::vector<int32_t>{0, 250}), wanted);
    cache->SetBufferLimit(5);
    cache->ComputeWantedTimes(500, wanted);
    EXPECT_EQ((std::vector<int32_t>{500, 750, 1000, 1250, 250}), wanted);
    EXPECT_FALSE(cache->StopReadAhead());
    cache->Release();
}

TEST_F(qxCacheReadAheadThread, WorkerFillsAroundTheRequestAndWaits)
{
    for (Layout layout : {Layout{2, "mcc"}, Layout{1, "mcx"}}) {
        std::filesystem::remove_all(Dir());
        std::filesystem::create_directory(Dir());
        qxCache* cache = Open(layout);
        ASSERT_NE(nullptr, cache);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(cache->StartReadAhead(true));
        EXPECT_FALSE(cache->StartReadAhead(false));
        EXPECT_TRUE(cache->IsReadAheadRunning());
        cache->PostReadRequest(500);
        EXPECT_TRUE(Eventually([&] {
            return Stored(cache, 0, 500) && Stored(cache, 0, 750) && Stored(cache, 1, 250) && Stored(cache, 1, 750);
        }));
        StopAndRelease(cache);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ("cacheBuffer 0% full\ncacheBuffer 33% full\ncacheBuffer 66% full\n", printed);
    }
}

// Sequential reads through the worker return every sample, and the stores
// stay within the buffer limit by evicting what is no longer wanted.
TEST_F(qxCacheReadAheadThread, ReadsThroughTheWorkerAndEvicts)
{
    for (Layout layout : {Layout{1, "mcc"}, Layout{2, "mcx"}}) {
        std::filesystem::remove_all(Dir());
        std::filesystem::create_directory(Dir());
        qxCache* cache = Open(layout);
        ASSERT_NE(nullptr, cache);
        ASSERT_TRUE(cache->StartReadAhead(false));
        for (int32_t t = 0; t <= 2000; t += 250) {
            for (int32_t c = 0; c < 2; ++c) {
                const int32_t type = c == 0 ? qxCacheDoubleArray : qxCacheFloatVectorArray;
                std::vector<uint8_t> bytes(qx_cache_test::Sample(type, c, t, 4).size());
                int32_t found = 0;
                ASSERT_TRUE(cache->ReadSample(c, t, 4, bytes.data(), found)) << t;
                EXPECT_EQ(qx_cache_test::Sample(type, c, t, 4), bytes);
            }
            EXPECT_LE(cache->GetChannel(0)->GetStoredSampleCount(), 5);
        }
        // The final request's wanted times stay stored; earlier ones go.
        EXPECT_FALSE(Stored(cache, 0, 0));
        StopAndRelease(cache);
    }
}

TEST_F(qxCacheReadAheadThread, FailedFrameEndsTheWaitAndStopWhileReading)
{
    qxCache* cache = Open(Layout{2, "mcc"});
    ASSERT_NE(nullptr, cache);
    std::filesystem::remove(Dir() + "/raFrame3.mc");
    ASSERT_TRUE(cache->StartReadAhead(false));
    double values[4] = {};
    int32_t found = 0;
    // The worker cannot read frame 750: the reader is told instead of waiting.
    EXPECT_FALSE(cache->ReadSampleExact(0, 750, 4, values, found));
    EXPECT_LT(cache->GetBufferLimit(), 4u);
    EXPECT_TRUE(cache->ReadSampleExact(0, 500, 4, values, found));
    EXPECT_EQ(qx_cache_test::Value(0, 500, 3), values[3]);

    // A reader thread keeps reading while the worker is stopped.
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread reader([&] {
        for (int round = 0; round < 20; ++round) {
            for (int32_t t : {0, 250, 500, 1000, 1250}) {
                double v[4] = {};
                int32_t n = 0;
                if (!cache->ReadSampleExact(0, t, 4, v, n) || v[0] != qx_cache_test::Value(0, t, 0))
                    ++failures;
            }
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cache->StopReadAhead();
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(0, failures.load());
    EXPECT_TRUE(Eventually([&] { return cache->GetReferenceCount() == 1; }));
    cache->Release();
}

// The caller lets go first; the worker's release is the last and destroys
// the cache, whose reader goes with it.
TEST_F(qxCacheReadAheadThread, WorkerDropsTheLastReference)
{
    std::atomic<int> destroyed{0};
    qxCache* cache = Open(Layout{2, "mcc"});
    ASSERT_NE(nullptr, cache);
    cache->SetFileIO(new WatchedIO(cache->GetFormat(), destroyed));
    ASSERT_TRUE(cache->StartReadAhead(false));
    {
        // A request while the buffer mutex is held leaves the worker waiting
        // for it, so it usually ends after the caller's release.
        std::lock_guard<std::mutex> hold(cache->GetBufferMutex());
        cache->PostReadRequest(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cache->StopReadAhead();
        cache->Release();
    }
    EXPECT_TRUE(Eventually([&] { return destroyed.load() == 1; }));
}

} // namespace
