// Time samplings and sample selectors under the names archive callers use:
// a selector names a sample index, or a time with the rule that picks the
// sample for it (the last at or before, the first at or after, or the nearer
// of the two).
#pragma once

#include "components/alembic/core/VykAbcTimeSampling.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vykabc {

using index_t = int64_t;
using chrono_t = double;

class TimeSampling
{
public:
    TimeSampling() = default;
    explicit TimeSampling(VykAbcTimeSampling sampling) : mSampling(std::move(sampling)) {}

    chrono_t getSampleTime(index_t index) const;
    // The index and time of the chosen sample among numSamples (index 0 at
    // time 0's sample when there are none).
    std::pair<index_t, chrono_t> getFloorIndex(chrono_t time, index_t numSamples) const;
    std::pair<index_t, chrono_t> getCeilIndex(chrono_t time, index_t numSamples) const;
    std::pair<index_t, chrono_t> getNearIndex(chrono_t time, index_t numSamples) const;

    chrono_t getTimePerCycle() const { return mSampling.TimePerCycle(); }
    size_t getNumStoredTimes() const { return mSampling.StoredTimes().size(); }
    const std::vector<chrono_t>& getStoredTimes() const { return mSampling.StoredTimes(); }
    VykAbcTimeSampling::Kind getKind() const { return mSampling.GetKind(); }
    const VykAbcTimeSampling& core() const { return mSampling; }

private:
    VykAbcTimeSampling mSampling;
};

using TimeSamplingPtr = std::shared_ptr<TimeSampling>;

class ISampleSelector
{
public:
    enum TimeIndexType { kFloorIndex, kCeilIndex, kNearIndex };

    // A sample by index (clamped to the samples that exist); a negative
    // index selects by time instead.
    ISampleSelector(index_t requestedIndex = 0) : mIndex(requestedIndex) {}
    ISampleSelector(chrono_t requestedTime, TimeIndexType type = kNearIndex)
        : mIndex(-1), mTime(requestedTime), mType(type)
    {
    }

    index_t getRequestedIndex() const { return mIndex; }
    chrono_t getRequestedTime() const { return mTime; }
    TimeIndexType getRequestedTimeIndexType() const { return mType; }

    // The index selected among numSamples samples of sampling; 0 when there
    // are none.
    index_t getIndex(const VykAbcTimeSampling& sampling, index_t numSamples) const;

private:
    index_t mIndex;
    chrono_t mTime = 0.0;
    TimeIndexType mType = kNearIndex;
};

} // namespace vykabc
