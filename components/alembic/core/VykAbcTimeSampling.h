// How a property's sample indexes map to times: uniform (a start and a step),
// cyclic (stored times repeated every cycle) or acyclic (the stored times
// themselves), and the index a time selects.
#pragma once

#include <cstdint>
#include <vector>

class VykAbcTimeSampling
{
public:
    enum class Kind { Uniform, Cyclic, Acyclic };
    // The time per cycle that marks an acyclic sampling.
    static constexpr double kAcyclicTimePerCycle = 1.7976931348623157e308 / 32.0;
    // Times this close to a sample time count as that sample's.
    static constexpr double kTolerance = 1e-5;

    // Uniform, one second per sample, from 0: the archive's sampling 0.
    VykAbcTimeSampling() = default;
    // False (and out untouched) when the values cannot describe a sampling:
    // no stored time, times not strictly increasing or not finite, or, unless
    // acyclic, a time per cycle that is not finite and positive or a cycle
    // shorter than its stored times span.
    static bool Make(double timePerCycle, std::vector<double> storedTimes, VykAbcTimeSampling& out);

    Kind GetKind() const { return mKind; }
    double TimePerCycle() const { return mTimePerCycle; }
    const std::vector<double>& StoredTimes() const { return mStoredTimes; }

    // The time of sample index (index clamped to the stored times when acyclic).
    double TimeOf(uint64_t index) const;

    // For a property of sampleCount samples (at least 1; an acyclic sampling
    // caps it at its stored times): the last sample at or before time, the
    // first at or after it, and the nearer of the two (the earlier on a tie),
    // each clamped to the samples that exist.
    uint64_t FloorIndex(double time, uint64_t sampleCount) const;
    uint64_t CeilIndex(double time, uint64_t sampleCount) const;
    uint64_t NearestIndex(double time, uint64_t sampleCount) const;

private:
    uint64_t UsableCount(uint64_t sampleCount) const;

    Kind mKind = Kind::Uniform;
    double mTimePerCycle = 1.0;
    std::vector<double> mStoredTimes{0.0};
};
