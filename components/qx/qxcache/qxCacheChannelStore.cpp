/*
 * Keeps one channel's sample times and its stored samples as two separate records. A regular
 * channel describes its times by startTime, endTime and samplingRate alone, while an irregular one
 * lists them in mTimes; AddSampleTime keeps the compact form as long as new times fit it and
 * otherwise goes through MakeIrregular. AddSampleArray and AddSampleDouble lock the mutex, may
 * record the time, then pass the sample to Insert, which keeps mSamples sorted so that Find can
 * search it by halves. The private helpers expect the mutex to be held already, because it is not
 * recursive.
 */
#include "components/qx/qxcache/qxCacheChannelStore.h"

#include "components/qx/qxcache/qxCacheDataType.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qx_channel_store_detail {

// (a - b) mod m for a run's grid, without overflow.
int64_t Offset(int32_t a, int32_t b)
{
    // Widening before the subtraction matters: 2147483647 minus -2147483648 is 4294967295, which
    // an int32 cannot hold.
    return int64_t(a) - int64_t(b);
}

// The most times a regular run is listed as when it turns irregular. A run
// this long was declared by a description rather than written sample by
// sample; listing it would reserve gigabytes for times no data holds.
constexpr int64_t kMaxListedTimes = int64_t(1) << 24;

} // namespace qx_channel_store_detail

namespace store = qx_channel_store_detail;

// Floating-point types can be blended between two samples, so they start out linear; Int32Array
// and unknown codes hold the previous sample instead.
qxCacheChannelStore::qxCacheChannelStore(const qxString& name, const qxString& interpretation, int32_t dataType)
    : name(name), interpretation(interpretation), dataType(dataType),
      interpolation(dataType == qxCacheDouble || dataType == qxCacheDoubleArray || dataType == qxCacheDoubleVectorArray ||
                            dataType == qxCacheFloatArray || dataType == qxCacheFloatVectorArray
                        ? qxCacheInterpolationLinear
                        : qxCacheInterpolationPrevious)
{
}

qxCacheChannelStore::~qxCacheChannelStore()
{
    // Stored has no destructor that frees copied arrays, so they must be released here before the
    // vector goes away.
    ClearSamples();
}

bool qxCacheChannelStore::IsEmpty() const
{
    // A new channel starts as the run 0 to -1, so an end below the start is how a regular channel
    // says it has no times.
    return samplingType == kIrregular ? mTimes.empty() : endTime < startTime;
}

// Counts both ends of the run: start 0, end 10 and rate 5 give 10 / 5 + 1 = 3 times. An end off
// the grid adds nothing, so 0 to 12 at rate 5 is also 3.
int64_t qxCacheChannelStore::RunTimeCount() const
{
    if (endTime < startTime)
        return 0;
    // Tested before the rate, because a run of a single time has rate 0 and would otherwise count
    // as empty.
    if (endTime == startTime)
        return 1;
    if (samplingRate <= 0)
        return 0;
    return store::Offset(endTime, startTime) / samplingRate + 1;
}

int32_t qxCacheChannelStore::GetSampleTimeCount() const
{
    // A run over most of the time range has more times than an int32 counts:
    // the count saturates rather than wrapping to 0 or below.
    const int64_t count = samplingType == kIrregular ? int64_t(mTimes.size()) : RunTimeCount();
    return int32_t(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

// Index 2 of a run starting at 10 with rate 5 gives 20. The product is taken in 64 bits, and since
// index is below the count the result never passes endTime. On false, time is left as it was.
bool qxCacheChannelStore::GetSampleTimeAt(int32_t index, int32_t& time) const
{
    const int32_t count = GetSampleTimeCount();
    if (index < 0 || index >= count)
        return false;
    if (count == 1 && samplingType != kIrregular)
        time = startTime;
    else if (samplingType == kIrregular)
        time = mTimes[size_t(index)];
    else
        time = int32_t(int64_t(startTime) + int64_t(index) * samplingRate);
    return true;
}

void qxCacheChannelStore::SetSamplingType(int32_t type)
{
    // Switching to irregular here does not list the run's times; MakeIrregular is the method that
    // carries them over.
    samplingType = type;
    timesScanned = false;
    if (type == kRegular)
        mTimes.clear();
}

bool qxCacheChannelStore::HasSampleTime(int32_t time) const
{
    if (samplingType == kIrregular)
        return std::binary_search(mTimes.begin(), mTimes.end(), time);
    // A single-time run has rate 0, so it has to be answered before the rate test below rejects
    // it.
    if (startTime == endTime && time == startTime)
        return true;
    if (samplingRate <= 0 || endTime < startTime || time < startTime || time > endTime)
        return false;
    // The grid is anchored at startTime, not at 0: with start 3 and rate 5, time 13 is a sample
    // time (10 % 5 is 0) but 10 is not.
    return store::Offset(time, startTime) % samplingRate == 0;
}

bool qxCacheChannelStore::GetPreviousSampleTime(int32_t time, int32_t& previous) const
{
    if (time <= startTime)
        return false;
    if (time > endTime) {
        if (samplingType == kIrregular && mTimes.empty())
            return false;
        previous = endTime;
        return true;
    }
    // The result is strictly earlier than time, so a listed time yields its predecessor:
    // lower_bound finds time itself or the next one up, and the entry before it is the answer.
    if (samplingType == kIrregular) {
        auto at = std::lower_bound(mTimes.begin(), mTimes.end(), time);
        if (at == mTimes.begin())
            return false;
        previous = *(at - 1);
        return true;
    }
    if (samplingRate <= 0)
        return false;
    // A time on the grid is moved back by one so that rounding down lands on the step before it.
    // With start 0 and rate 5, time 10 becomes 9 and gives 5, while 7 stays 7 and also gives 5.
    const int64_t s = store::Offset(time, startTime) % samplingRate == 0 ? int64_t(time) - 1 : int64_t(time);
    const int64_t offset = s - startTime;
    previous = int32_t(startTime + (offset - offset % samplingRate));
    return true;
}

bool qxCacheChannelStore::GetNextSampleTime(int32_t time, int32_t& next) const
{
    // Strictly later than time: upper_bound skips an entry equal to time.
    if (samplingType == kIrregular) {
        auto at = std::upper_bound(mTimes.begin(), mTimes.end(), time);
        if (at == mTimes.end())
            return false;
        next = *at;
        return true;
    }
    if (time < startTime) {
        if (endTime < startTime)
            return false;
        next = startTime;
        return true;
    }
    if (time >= endTime || samplingRate <= 0)
        return false;
    // Rounds down to the grid and adds one step: with start 0 and rate 5, both 5 and 7 give 10.
    const int64_t offset = store::Offset(time, startTime);
    next = int32_t(startTime + (offset - offset % samplingRate) + samplingRate);
    return true;
}

bool qxCacheChannelStore::AddSampleTime(int32_t time)
{
    if (samplingType == kIrregular) {
        if (mTimes.empty()) {
            startTime = time;
            endTime = time;
        } else {
            startTime = std::min(startTime, time);
            endTime = std::max(endTime, time);
        }
        // Keeps mTimes sorted and free of duplicates, which the binary searches in this class
        // depend on.
        auto at = std::lower_bound(mTimes.begin(), mTimes.end(), time);
        if (at == mTimes.end() || *at != time)
            mTimes.insert(at, time);
        return true;
    }
    // The first time of an empty run makes a single-time run. Rate 0 marks that the spacing is not
    // known until a second, different time arrives.
    if (endTime < startTime) {
        startTime = time;
        endTime = time;
        samplingRate = 0;
        return true;
    }
    if (startTime == endTime) {
        if (time == startTime)
            return true;
        // The second time fixes the rate, whichever side it falls on: 10 then 15 gives rate 5, and
        // 10 then 4 gives the run 4 to 10 with rate 6. A gap too wide for an int32 rate cannot be
        // a run, so the channel is listed instead.
        const int64_t rate = time > endTime ? store::Offset(time, startTime) : store::Offset(endTime, time);
        if (rate <= std::numeric_limits<int32_t>::max()) {
            if (time > endTime)
                endTime = time;
            else
                startTime = time;
            samplingRate = int32_t(rate);
            return true;
        }
        return MakeIrregular(time);
    }
    // The run grows only by exactly one step at either end, and a time already on its grid changes
    // nothing. For the run 0 to 10 at rate 5, adding 15 extends it, 5 is accepted as present, and
    // 7 or 20 turns the channel irregular.
    if (samplingRate > 0) {
        if (time < startTime && store::Offset(startTime, time) == samplingRate) {
            startTime = time;
            return true;
        }
        if (time > endTime && store::Offset(time, endTime) == samplingRate) {
            endTime = time;
            return true;
        }
        if (time >= startTime && time <= endTime && store::Offset(time, startTime) % samplingRate == 0)
            return true;
    }
    return MakeIrregular(time);
}

bool qxCacheChannelStore::MakeIrregular(int32_t time)
{
    // The run's times (a single time included) are listed before time.
    if (samplingType != kIrregular) {
        // Refusing before anything is changed is what lets AddSampleTime promise an unchanged
        // channel on failure. The limit also keeps the count within the int32 loop index below.
        const int64_t count = RunTimeCount();
        if (count > store::kMaxListedTimes)
            return false;
        std::vector<int32_t> times;
        times.reserve(size_t(count) + 1);
        // GetSampleTimeAt still works from the run here, so samplingType may only change after
        // this loop.
        for (int32_t k = 0; k < int32_t(count); ++k) {
            int32_t t = 0;
            if (GetSampleTimeAt(k, t))
                times.push_back(t);
        }
        mTimes = std::move(times);
    }
    samplingType = kIrregular;
    // The bounds are taken from the list because a run's end may lie off its grid: 0 to 12 at rate
    // 5 lists 0, 5 and 10, so endTime becomes 10.
    if (!mTimes.empty()) {
        startTime = mTimes.front();
        endTime = mTimes.back();
    }
    // The channel is irregular by now, so this call takes the listing branch and cannot come back
    // here.
    return AddSampleTime(time);
}

bool qxCacheChannelStore::GetSampleTimes(std::vector<int32_t>& times) const
{
    if (samplingType != kIrregular)
        return false;
    times = mTimes;
    return true;
}

bool qxCacheChannelStore::CopySampleTimesFrom(const qxCacheChannelStore& other)
{
    if (samplingType != kIrregular || other.samplingType != kIrregular)
        return false;
    mTimes = other.mTimes;
    return true;
}

int32_t qxCacheChannelStore::GetStoredSampleCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return int32_t(mSamples.size());
}

int32_t qxCacheChannelStore::Find(int32_t time) const
{
    auto at = std::lower_bound(mSamples.begin(), mSamples.end(), time,
                               [](const Stored& s, int32_t t) { return s.sample->time < t; });
    if (at == mSamples.end() || at->sample->time != time)
        return -1;
    return int32_t(at - mSamples.begin());
}

// Pass lock as false only when access is already synchronized. The index is a position in the
// sorted list, so storing or evicting an earlier sample shifts it.
bool qxCacheChannelStore::FindSample(int32_t time, int32_t& index, bool lock)
{
    std::unique_lock<std::mutex> guard(mMutex, std::defer_lock);
    if (lock)
        guard.lock();
    const int32_t found = Find(time);
    if (found < 0)
        return false;
    index = found;
    return true;
}

void qxCacheChannelStore::Release(Stored& stored)
{
    // Only arrays that AddSampleArray allocated with malloc are freed; a caller's own pointer is
    // left alone. Clearing owned afterwards keeps a second Release from freeing the same block
    // again.
    if (stored.owned && dataType >= qxCacheDoubleArray && dataType <= qxCacheFloatVectorArray)
        std::free(stored.sample->data());
    stored.owned = false;
}

void qxCacheChannelStore::Insert(Stored stored)
{
    const int32_t time = stored.sample->time;
    auto at = std::lower_bound(mSamples.begin(), mSamples.end(), time,
                               [](const Stored& s, int32_t t) { return s.sample->time < t; });
    if (at != mSamples.end() && at->sample->time == time) {
        // The replaced sample's array has to be freed before the assignment drops the last pointer
        // to it.
        Release(*at);
        *at = std::move(stored);
        return;
    }
    mSamples.insert(at, std::move(stored));
}

bool qxCacheChannelStore::AddSampleArray(void* data, int32_t count, bool copy, int32_t time, bool addTime)
{
    std::lock_guard<std::mutex> lock(mMutex);
    void* stored = data;
    bool owned = false;
    const int32_t elementSize = qxCacheDataTypeElementSize(dataType);
    // The copy is made before the time is recorded, so a failed allocation leaves the sample times
    // untouched.
    if (copy && elementSize > 0) {
        if (count < 0 || (count > 0 && !data))
            return false;
        const uint64_t bytes = uint64_t(count) * uint64_t(elementSize);
        // Matters where ptrdiff_t has 32 bits: 100000000 vectors of 24 bytes need 2400000000
        // bytes, more than 2147483647.
        if (bytes > uint64_t(std::numeric_limits<ptrdiff_t>::max()))
            return false;
        // An empty array still asks for one byte, since malloc(0) may return null and would look
        // like a failure.
        stored = std::malloc(bytes > 0 ? size_t(bytes) : 1);
        if (!stored)
            return false;
        if (bytes > 0)
            std::memcpy(stored, data, size_t(bytes));
        owned = true;
    }
    // When the run is too long to list, the time is refused; the copy has not reached mSamples
    // yet, so it must be freed here.
    if (addTime && !AddSampleTime(time)) {
        if (owned)
            std::free(stored);
        return false;
    }
    Stored entry;
    entry.sample = std::make_unique<qxArrayChannelSample>(stored, count, time);
    entry.owned = owned;
    Insert(std::move(entry));
    ownsData = copy;
    return true;
}

bool qxCacheChannelStore::AddSampleDouble(double value, int32_t time)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The time is recorded first, so a refused time stores no sample.
    if (!AddSampleTime(time))
        return false;
    ownsData = false;
    Stored entry;
    entry.sample = std::make_unique<qxScalarChannelSample>(value, time);
    Insert(std::move(entry));
    return true;
}

bool qxCacheChannelStore::GetSampleArray(void*& data, int32_t& count, int32_t time)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int32_t index = Find(time);
    if (index < 0)
        return false;
    // An owned array is freed when its sample is replaced, evicted or cleared, and the pointer
    // handed out is good only until then. CopySample copies under the lock instead.
    data = mSamples[size_t(index)].sample->data();
    count = mSamples[size_t(index)].sample->count();
    return true;
}

bool qxCacheChannelStore::CopySample(void* destination, int32_t count, int32_t time)
{
    const int32_t elementSize = qxCacheDataTypeElementSize(dataType);
    if (elementSize <= 0 || count < 0 || !destination)
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    const int32_t index = Find(time);
    if (index < 0)
        return false;
    const qxChannelSample& sample = *mSamples[size_t(index)].sample;
    // The count must match exactly, so destination is never partly filled or overrun. An empty
    // sample may have null data, as nothing is copied from it.
    if (sample.count() != count || (count > 0 && !sample.data()))
        return false;
    if (count > 0)
        std::memcpy(destination, sample.data(), size_t(count) * size_t(elementSize));
    return true;
}

bool qxCacheChannelStore::GetSampleDouble(int32_t time, double& value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int32_t index = Find(time);
    if (index < 0)
        return false;
    value = mSamples[size_t(index)].sample->value();
    return true;
}

void qxCacheChannelStore::ClearSamples()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (Stored& stored : mSamples)
        Release(stored);
    mSamples.clear();
}

void qxCacheChannelStore::EvictOneSample(const std::vector<int32_t>& wanted)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto at = mSamples.begin(); at != mSamples.end(); ++at) {
        // Samples are visited in time order: with 1, 2 and 3 stored and 1 and 2 wanted, 3 is
        // dropped. When each stored time is wanted, nothing is.
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), at->sample->time) != wanted.end())
            continue;
        Release(*at);
        mSamples.erase(at);
        // Erasing invalidates the iterator, so the loop must not go on.
        return;
    }
}
