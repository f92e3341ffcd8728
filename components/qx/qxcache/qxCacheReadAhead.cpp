// The read-ahead worker: it reads the frames around the time last asked for
// into the channel stores before they are needed, evicting those no longer
// wanted. Locks nest only as buffer, then request, channel or frame-ready
// semaphore; request, then wake semaphore; state, then wake semaphore.
#include "components/qx/qxcache/qxCache.h"

#include "components/qx/qxcache/qxCacheDataType.h"
#include "components/qx/qxcache/qxCacheFileIffIO.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

// Loads frames into the channel stores on a detached thread and holds the calls through which
// readers work with it. A read posts its time with PostReadRequest; the worker turns that into a
// list of wanted times, loads the first one that a store lacks and posts mFrameReady, on which
// WaitForStoredSample sleeps. Frames are loaded into the stores under mBufferMutex, by the worker
// or by a reading thread. StopReadAhead only asks the worker to end; the worker then drops its own
// reference and deletes the cache if that was the last.
bool qxCache::StartReadAhead(bool verbose)
{
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        if (mRunning)
            return false;
    }
    mVerbose = verbose;
    // Done before the thread exists, because the worker computes its wanted times without scanning
    // files.
    EnsureAllSampleTimes();
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        mRunning = true;
        // This reference belongs to the worker and keeps the cache alive until ReadAheadMain has
        // finished with it.
        ++mReferences;
    }
    // Raised before the thread starts, since other methods take mBufferMutex only when this count
    // is above zero.
    ++mWorkers;
    try {
        std::thread(&qxCache::ReadAheadMain, this).detach();
    } catch (...) {
        // The thread could not be started, so the count, the flag and the reference are all taken
        // back before the exception goes on.
        --mWorkers;
        {
            std::lock_guard<std::mutex> lock(mStateMutex);
            mRunning = false;
            --mReferences;
        }
        throw;
    }
    return true;
}

// Returns without waiting for the worker, which may still be finishing a frame.
bool qxCache::StopReadAhead()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (!mRunning)
        return false;
    mRunning = false;
    // A worker asleep on mWake would otherwise not look at mRunning until the next request.
    mWake.Post();
    return true;
}

bool qxCache::IsReadAheadRunning()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mRunning;
}

void qxCache::SetBufferLimit(uint32_t limit)
{
    // Three is the least that holds the requested time, one time after it and one before it;
    // smaller limits are ignored.
    if (limit < 3)
        return;
    std::lock_guard<std::mutex> lock(mBufferMutex);
    mBufferLimit = limit;
}

uint32_t qxCache::GetBufferLimit()
{
    std::lock_guard<std::mutex> lock(mBufferMutex);
    return mBufferLimit;
}

// Takes off a tenth, but at least 1, and never goes below 3: 50 becomes 45, 5 becomes 4 and 3
// stays. The worker calls it after a frame that failed to load.
void qxCache::ShrinkBufferLimit()
{
    std::lock_guard<std::mutex> lock(mBufferMutex);
    const uint32_t d = std::max<uint32_t>(1, uint32_t(double(mBufferLimit) * 0.1));
    if (mBufferLimit - d >= 3 && d < mBufferLimit)
        mBufferLimit -= d;
}

void qxCache::PostReadRequest(int32_t time)
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    mWake.Post();
    mRequestPending = true;
    mRequestTime = time;
    // A failure noted for an earlier request must not end the wait for this one.
    mRequestFailed = false;
}

bool qxCache::GetReadRequest(int32_t& time)
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    time = mRequestTime;
    return mRequestPending;
}

void qxCache::ComputeWantedTimes(int32_t time, std::vector<int32_t>& wanted)
{
    std::lock_guard<std::mutex> lock(mBufferMutex);
    ComputeWantedTimesUnlocked(time, wanted, true);
}

// The caller holds mBufferMutex. The list is in order of need: the requested time, the times after
// it, then the one before it. With a limit of 5, samples every 10 and a request for 100, it is
// 100, 110, 120, 130, 90.
void qxCache::ComputeWantedTimesUnlocked(int32_t time, std::vector<int32_t>& wanted, bool ensure)
{
    wanted.clear();
    if (mBufferLimit < 3)
        return;
    wanted.push_back(time);
    int32_t current = time;
    // The worker's times were learned when it started; it never scans.
    for (uint32_t k = 0; k + 2 < mBufferLimit; ++k) {
        if (ensure)
            EnsureSampleTimesForWanted();
        bool found = false;
        int32_t next = 0;
        for (const qxCacheChannelStore* channel : mChannels) {
            int32_t t = 0;
            // The nearest following time over all channels, so channels sampled at different times
            // share one list.
            if (channel->GetNextSampleTime(current, t) && (!found || t < next)) {
                next = t;
                found = true;
            }
        }
        if (!found)
            break;
        wanted.push_back(next);
        current = next;
    }
    if (ensure)
        EnsureSampleTimesForWanted();
    bool found = false;
    int32_t previous = 0;
    for (const qxCacheChannelStore* channel : mChannels) {
        int32_t t = 0;
        if (channel->GetPreviousSampleTime(time, t) && (!found || t > previous)) {
            previous = t;
            found = true;
        }
    }
    if (found)
        wanted.push_back(previous);
}

void qxCache::EnsureSampleTimesForWanted()
{
    std::vector<int32_t> frames;
    bool scanned = false;
    for (size_t k = 0; k < mChannels.size(); ++k) {
        if (!EnsureSampleTimesUnlocked(int32_t(k), &frames, &scanned))
            return;
    }
}

// Picks the first wanted time at which some channel has a sample that is not stored yet. False
// means there is no request or nothing left to load, and the worker then sleeps.
bool qxCache::FindNextTimeToBuffer(int32_t& time)
{
    int32_t request = 0;
    if (!GetReadRequest(request))
        return false;
    std::vector<int32_t> wanted;
    ComputeWantedTimesUnlocked(request, wanted, false);
    for (size_t i = 0; i < wanted.size(); ++i) {
        for (qxCacheChannelStore* channel : mChannels) {
            int32_t index = 0;
            if (!channel->HasSampleTime(wanted[i]) || channel->FindSample(wanted[i], index, true))
                continue;
            time = wanted[i];
            if (mVerbose)
                std::fprintf(stderr, "cacheBuffer %d%% full\n", int(float(i) / float(wanted.size()) * 100.0f));
            return true;
        }
    }
    return false;
}

// Loads every known channel of one frame. The caller holds mBufferMutex. Samples added before a
// failure stay in their stores.
bool qxCache::ReadFrameIntoStore(int32_t time, const std::vector<int32_t>& wanted, qxCacheFileIO* reader)
{
    for (qxCacheChannelStore* channel : mChannels) {
        // At most one sample per channel is evicted for each frame read, and only from a channel
        // holding more than the limit.
        if (uint32_t(channel->GetStoredSampleCount()) > mBufferLimit)
            channel->EvictOneSample(wanted);
    }
    if (!reader)
        return false;
    const bool perFrame = mCacheType == qxCacheTypeOneFilePerFrame;
    // The single file is opened once by the reader's owner and stays open between frames, so only
    // per-frame files are opened and closed here.
    if (perFrame && !reader->Open(GetFrameFileName(time)))
        return false;
    if (!reader->IsOpen())
        return false;
    if (!EnterFrame(reader, time)) {
        if (perFrame)
            reader->Close();
        return false;
    }
    const int64_t limit = reader->GetDataLimit();
    bool ok = true;
    std::vector<uint8_t> block;
    qxString name;
    while (ok && reader->ReadChannelName(name)) {
        const int32_t n = reader->ReadSize();
        int32_t index = 0;
        if (!FindChannel(name, index)) {
            // A channel this cache does not know: its data is passed over.
            int32_t unused = 0;
            reader->ReadInt32Array(&unused, -1);
            continue;
        }
        qxCacheChannelStore& channel = *mChannels[size_t(index)];
        const int32_t elementSize = qxCacheDataTypeElementSize(channel.dataType);
        // Widened before multiplying: 300000000 elements of 8 bytes are 2400000000 bytes, more
        // than an int32 holds.
        const int64_t bytes = int64_t(n) * elementSize;
        // The count sizes a buffer only when the file can hold its data.
        if (elementSize <= 0 || n < 0 || (limit >= 0 && bytes > limit)) {
            ok = false;
            break;
        }
        try {
            // An empty sample still gets one byte, so data() points at real storage.
            block.resize(size_t(bytes > 0 ? bytes : 1));
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
        ok = ReadDataByType(reader, channel.dataType, block.data(), n) &&
             channel.AddSampleArray(block.data(), n, true, time, false);
    }
    reader->EndReadChannels();
    if (perFrame)
        reader->Close();
    return ok;
}

bool qxCache::ReadAheadFrame(int32_t time)
{
    int32_t request = 0;
    GetReadRequest(request);
    std::vector<int32_t> wanted;
    ComputeWantedTimesUnlocked(request, wanted, false);
    return ReadFrameIntoStore(time, wanted, mReadAheadIO);
}

// True means that the waiting is over, either because the sample is stored or because the worker
// failed on this time, so the caller must still check its copy. False means that no worker is
// running.
bool qxCache::WaitForStoredSample(qxCacheChannelStore& channel, int32_t time)
{
    for (;;) {
        if (!IsReadAheadRunning())
            return false;
        int32_t index = 0;
        if (channel.FindSample(time, index, true))
            return true;
        {
            std::lock_guard<std::mutex> lock(mRequestMutex);
            if (mRequestFailed && mFailedTime == time)
                return true;
        }
        // The worker posts this after a loaded frame, after a failed one and when it ends, and
        // each time the loop tests all conditions again.
        mFrameReady.Wait();
    }
}

void qxCache::ReadAheadMain()
{
    // The worker's own reader (the kind of each file probed when opened); it
    // is the read-ahead IO only during this worker's steps, so a worker that
    // is still ending never meets a new one's reader.
    std::unique_ptr<qxCacheFileIO> reader = std::make_unique<qxCacheFileIffIO>(qxCacheFileIO::kRead, qxString());
    if (mCacheType == qxCacheTypeOneFile)
        reader->Open(GetDataFileName());
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mStateMutex);
            if (!mRunning)
                break;
        }
        // Held from choosing the time until its frame is stored, so no other thread can load or
        // evict in between.
        std::unique_lock<std::mutex> buffer(mBufferMutex);
        int32_t time = 0;
        if (!FindNextTimeToBuffer(time)) {
            // Released before sleeping, or readers that need mBufferMutex would be blocked until
            // the next wake.
            buffer.unlock();
            mWake.Wait();
            continue;
        }
        mReadAheadIO = reader.get();
        const bool read = ReadAheadFrame(time);
        mReadAheadIO = nullptr;
        if (read) {
            mFrameReady.Post();
            buffer.unlock();
            continue;
        }
        // ShrinkBufferLimit locks this mutex itself, so it must be free by then.
        buffer.unlock();
        ShrinkBufferLimit();
        {
            std::lock_guard<std::mutex> lock(mRequestMutex);
            mRequestFailed = true;
            mFailedTime = time;
        }
        // A waiting reader learns of the failure; the frame is tried again
        // after the next request, not in a busy loop.
        mFrameReady.Post();
        mWake.Wait();
    }
    if (reader->IsOpen())
        reader->Close();
    reader.reset();
    --mWorkers;
    // A reader waiting for a frame sees the worker gone.
    mFrameReady.Post();
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        // Decided under the lock but acted on after it, because the mutex is a member and must not
        // be destroyed while held. Nothing may touch the cache after this block unless another
        // reference remains.
        last = --mReferences == 0;
    }
    if (last)
        delete this;
}
