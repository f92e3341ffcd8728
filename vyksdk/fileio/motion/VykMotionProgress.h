// The progress of one motion-file read or write, kept in the format's own
// unit (bytes of the file, frames, bones) and handed on to the tracker the
// importer or exporter gave, which may cancel the run. The tracker hears of
// the work about once per thousandth of the total, so that a format may step
// once per record without paying for a report each time.
#pragma once

#include <cstdint>

class VykProgressTracker;

// The status texts of a run the tracker's callback cancelled.
inline constexpr const char* kVykMotionImportCancelled = "Import cancelled";
inline constexpr const char* kVykMotionExportCancelled = "Export cancelled";

class VykMotionProgress
{
public:
    // Begins counting total units (at least one) against tracker, which may
    // be null: nothing is then reported and nothing can cancel. A run the
    // tracker already holds as cancelled stays cancelled.
    void Begin(VykProgressTracker* tracker, int64_t total);
    // Moves to done units of the total; a smaller done than before changes
    // nothing. False once the run is cancelled.
    bool MoveTo(int64_t done);
    // One more unit done; false once the run is cancelled.
    bool Step() { return MoveTo(mDone + 1); }
    bool IsCancelled() const { return mCancelled; }

private:
    VykProgressTracker* mTracker = nullptr;
    int64_t mTotal = 1;
    int64_t mDone = 0;
    // What the tracker has been told, and the least growth worth telling.
    int64_t mReported = 0;
    int64_t mGranule = 1;
    bool mCancelled = false;
};
