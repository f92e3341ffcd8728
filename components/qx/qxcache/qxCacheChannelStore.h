// One channel of a channel cache: its definition (name, interpretation, data
// type, interpolation, sampling), the times at which it has samples and the
// samples held in memory for it. The stored samples are guarded by the
// channel's own mutex so a read-ahead worker can store and evict them while
// the caller copies them out.
#pragma once

#include "components/qx/base/utility/qxString.h"
#include "components/qx/qxcache/qxChannelSample.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// How a read between two sample times is answered.
enum qxCacheInterpolation : int32_t {
    qxCacheInterpolationNone = 0,
    qxCacheInterpolationPrevious = 1,
    qxCacheInterpolationNext = 2,
    qxCacheInterpolationLinear = 3,
    qxCacheInterpolationCubic = 4,
};

class qxCacheChannelStore
{
public:
    static constexpr int32_t kRegular = 0;
    static constexpr int32_t kIrregular = 1;

    qxCacheChannelStore(const qxString& name, const qxString& interpretation, int32_t dataType);
    virtual ~qxCacheChannelStore();
    qxCacheChannelStore(const qxCacheChannelStore&) = delete;
    qxCacheChannelStore& operator=(const qxCacheChannelStore&) = delete;

    bool NameEquals(const qxString& text) const { return name == text; }
    bool InterpretationEquals(const qxString& text) const { return interpretation == text; }
    int32_t GetDataType() const { return dataType; }

    // Sample times: a regular channel's run start, start + rate, ... end, or
    // an irregular channel's list.
    bool IsEmpty() const;
    // Saturates at the int32 maximum for a run with more times.
    int32_t GetSampleTimeCount() const;
    bool GetSampleTimeAt(int32_t index, int32_t& time) const;
    // 0 also empties the time list.
    void SetSamplingType(int32_t type);
    bool HasSampleTime(int32_t time) const;
    bool GetPreviousSampleTime(int32_t time, int32_t& previous) const;
    bool GetNextSampleTime(int32_t time, int32_t& next) const;
    // Extends a regular run, or lists the time (turning the channel irregular
    // when the time leaves the run). False, with the channel unchanged, when
    // the run is too long to list.
    bool AddSampleTime(int32_t time);
    // Lists the run's times and then time; refuses a run of more times than
    // a channel lists.
    bool MakeIrregular(int32_t time);
    bool GetSampleTimes(std::vector<int32_t>& times) const;
    bool CopySampleTimesFrom(const qxCacheChannelStore& other);

    // Stored samples (locked).
    int32_t GetStoredSampleCount();
    bool FindSample(int32_t time, int32_t& index, bool lock);
    // Stores count elements at time, copied when copy is set (the copy is
    // then the channel's); addTime also records time as a sample time.
    bool AddSampleArray(void* data, int32_t count, bool copy, int32_t time, bool addTime);
    bool AddSampleDouble(double value, int32_t time);
    // The stored data at time, not copied.
    bool GetSampleArray(void*& data, int32_t& count, int32_t time);
    // Copies the stored sample at time when it holds exactly count elements.
    bool CopySample(void* destination, int32_t count, int32_t time);
    bool GetSampleDouble(int32_t time, double& value);
    void ClearSamples();
    // Deletes the earliest stored sample whose time is not wanted (the
    // earliest of all for an empty list); at most one.
    void EvictOneSample(const std::vector<int32_t>& wanted);

    qxString name;
    qxString interpretation;
    // Whether the last store copied its data; each stored sample keeps its
    // own ownership as well, which is what freeing follows.
    bool ownsData = false;
    int32_t dataType;
    int32_t interpolation;
    int32_t samplingType = kRegular;
    int32_t samplingRate = 0;
    int32_t startTime = 0;
    int32_t endTime = -1;
    // The data files were scanned for this irregular channel's times; set by
    // the cache, cleared when the sampling type is set again.
    bool timesScanned = false;

private:
    struct Stored {
        std::unique_ptr<qxChannelSample> sample;
        bool owned = false;
    };
    // Frees an owned array's data.
    void Release(Stored& stored);
    void Insert(Stored stored);
    // Index of the stored sample at time, -1 when none (unlocked).
    int32_t Find(int32_t time) const;
    // A regular channel with a usable run (rate above 0, start below end).
    bool HasRun() const { return samplingRate > 0 && startTime < endTime; }
    // Times of a regular run, in 64 bits.
    int64_t RunTimeCount() const;

    std::mutex mMutex;
    std::vector<Stored> mSamples;
    std::vector<int32_t> mTimes;
};
