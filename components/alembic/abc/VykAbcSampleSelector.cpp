/*
 * Turns a requested index or time into a sample index and its time. The three time look-ups share
 * one path: each builds a selector with its own rule, lets getIndex choose, and reads the chosen
 * index's time back from the same sampling.
 */
#include "components/alembic/abc/VykAbcSampleSelector.h"

namespace vykabc {

chrono_t TimeSampling::getSampleTime(index_t index) const
{
    // Cast to unsigned, -1 would become a huge index.
    return mSampling.TimeOf(index < 0 ? 0 : static_cast<uint64_t>(index));
}

std::pair<index_t, chrono_t> TimeSampling::getFloorIndex(chrono_t time, index_t numSamples) const
{
    const index_t index = ISampleSelector(time, ISampleSelector::kFloorIndex).getIndex(mSampling, numSamples);
    return {index, getSampleTime(index)};
}

std::pair<index_t, chrono_t> TimeSampling::getCeilIndex(chrono_t time, index_t numSamples) const
{
    const index_t index = ISampleSelector(time, ISampleSelector::kCeilIndex).getIndex(mSampling, numSamples);
    return {index, getSampleTime(index)};
}

std::pair<index_t, chrono_t> TimeSampling::getNearIndex(chrono_t time, index_t numSamples) const
{
    const index_t index = ISampleSelector(time, ISampleSelector::kNearIndex).getIndex(mSampling, numSamples);
    return {index, getSampleTime(index)};
}

index_t ISampleSelector::getIndex(const VykAbcTimeSampling& sampling, index_t numSamples) const
{
    if (numSamples <= 0)
        return 0;
    // Index requests are settled here without the sampling: with 10 samples, index 12 gives 9.
    // Selectors made from a time hold -1 and go on to the rule.
    if (mIndex >= 0)
        return mIndex < numSamples ? mIndex : numSamples - 1;
    const uint64_t count = static_cast<uint64_t>(numSamples);
    switch (mType) {
    case kFloorIndex:
        return static_cast<index_t>(sampling.FloorIndex(mTime, count));
    case kCeilIndex:
        return static_cast<index_t>(sampling.CeilIndex(mTime, count));
    case kNearIndex:
        break;
    }
    return static_cast<index_t>(sampling.NearestIndex(mTime, count));
}

} // namespace vykabc
