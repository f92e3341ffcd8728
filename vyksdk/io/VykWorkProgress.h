// A reader's or writer's share of the run's progress tracker: the work is
// counted in the plug-in's own units (records, objects, frames or bytes)
// against a total set when the work begins, and every step answers whether
// the run goes on or was cancelled. Without a tracker nothing is counted and
// nothing cancels.
#pragma once

#include <cstdint>

class VykProgressTracker;

class VykWorkProgress
{
public:
    void SetTracker(VykProgressTracker* tracker) { mTracker = tracker; }
    VykProgressTracker* GetTracker() const { return mTracker; }

    // Sets the tracker's total to the units of the whole work; positions
    // (ReachPosition, StepOne) count from 0 again.
    void Begin(double total);
    void Begin(VykProgressTracker* tracker, double total)
    {
        SetTracker(tracker);
        Begin(total);
    }
    // Adds amount units at once; false when the run is cancelled.
    bool Step(double amount = 1.0, const char* statusText = nullptr);
    // Counts the units up to position (an offset or count that only grows),
    // at most once per chunk of 1/256 of the total: cheap enough to call per
    // record. False when the run is cancelled.
    bool ReachPosition(int64_t position) { return position < mNextPosition || StepTo(position); }
    // One more unit done, counted like a position; a run counts either by
    // positions or by units, not both.
    bool StepOne() { return ReachPosition(++mUnitsDone); }
    bool IsCancelled() const;

private:
    bool StepTo(int64_t position);

    VykProgressTracker* mTracker = nullptr;
    int64_t mPosition = 0;
    int64_t mNextPosition = 0;
    int64_t mChunk = 1;
    int64_t mUnitsDone = 0;
};

// The status texts of a run its tracker's callback cancelled.
inline constexpr const char* kVykImportCancelledText = "Import cancelled";
inline constexpr const char* kVykExportCancelledText = "Export cancelled";
