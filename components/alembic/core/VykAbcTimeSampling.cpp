/*
 * Maps sample indexes to times and times back to indexes. Make checks the values before a sampling
 * takes them, and the searches depend on that check: because TimeOf does not fall as the index
 * rises, they can bisect it. UsableCount bounds them, and NearestIndex starts from FloorIndex's
 * result.
 */
#include "components/alembic/core/VykAbcTimeSampling.h"

#include <cmath>

bool VykAbcTimeSampling::Make(double timePerCycle, std::vector<double> storedTimes, VykAbcTimeSampling& out)
{
    if (storedTimes.empty())
        return false;
    for (size_t i = 0; i < storedTimes.size(); ++i) {
        if (!std::isfinite(storedTimes[i]) || (i > 0 && !(storedTimes[i] > storedTimes[i - 1])))
            return false;
    }
    VykAbcTimeSampling sampling;
    if (timePerCycle == kAcyclicTimePerCycle) {
        sampling.mKind = Kind::Acyclic;
    } else {
        // The span may equal the cycle: stored times 0 and 1 with a cycle of 1 give 0, 1, 1, 2, so
        // neighbouring samples may share a time but do not go back.
        if (!std::isfinite(timePerCycle) || !(timePerCycle > 0.0)
            || storedTimes.back() - storedTimes.front() > timePerCycle)
            return false;
        sampling.mKind = storedTimes.size() == 1 ? Kind::Uniform : Kind::Cyclic;
    }
    sampling.mTimePerCycle = timePerCycle;
    sampling.mStoredTimes = std::move(storedTimes);
    out = std::move(sampling);
    return true;
}

double VykAbcTimeSampling::TimeOf(uint64_t index) const
{
    const uint64_t stored = mStoredTimes.size();
    switch (mKind) {
    case Kind::Acyclic:
        return mStoredTimes[index < stored ? index : stored - 1];
    case Kind::Uniform:
        return mStoredTimes[0] + static_cast<double>(index) * mTimePerCycle;
    case Kind::Cyclic:
        break;
    }
    // With stored times 0 and 0.25 and a cycle of 1, index 5 is the second time of the third
    // cycle: 0.25 + 2 = 2.25.
    return mStoredTimes[index % stored] + mTimePerCycle * static_cast<double>(index / stored);
}

uint64_t VykAbcTimeSampling::UsableCount(uint64_t sampleCount) const
{
    // Counting no samples as one keeps the searches' count - 1 from wrapping round to a huge
    // index.
    if (sampleCount == 0)
        return 1;
    if (mKind == Kind::Acyclic && sampleCount > mStoredTimes.size())
        return mStoredTimes.size();
    return sampleCount;
}

// Sample times rise with the index, so both searches are binary.
uint64_t VykAbcTimeSampling::FloorIndex(double time, uint64_t sampleCount) const
{
    uint64_t low = 0;
    uint64_t high = UsableCount(sampleCount) - 1;
    if (!(TimeOf(0) < time + kTolerance))
        return 0;
    while (low < high) {
        // The middle is rounded up because low = middle must make progress: with low 3 and high 4,
        // rounding down would pick 3 for ever.
        const uint64_t middle = low + (high - low + 1) / 2;
        if (TimeOf(middle) <= time + kTolerance)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

uint64_t VykAbcTimeSampling::CeilIndex(double time, uint64_t sampleCount) const
{
    uint64_t low = 0;
    uint64_t high = UsableCount(sampleCount) - 1;
    if (!(TimeOf(high) > time - kTolerance))
        return high;
    while (low < high) {
        // Here the middle is rounded down, since high = middle is the branch that must shrink the
        // range.
        const uint64_t middle = low + (high - low) / 2;
        if (TimeOf(middle) >= time - kTolerance)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

uint64_t VykAbcTimeSampling::NearestIndex(double time, uint64_t sampleCount) const
{
    const uint64_t floor = FloorIndex(time, sampleCount);
    if (floor + 1 >= UsableCount(sampleCount))
        return floor;
    return std::fabs(time - TimeOf(floor)) <= std::fabs(TimeOf(floor + 1) - time) ? floor : floor + 1;
}
