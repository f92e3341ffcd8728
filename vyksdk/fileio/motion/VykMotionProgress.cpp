/*
 * Counts work done against a total and reports it to the tracker in granules, remembering a
 * cancellation until the next Begin.
 */
#include "vyksdk/fileio/motion/VykMotionProgress.h"

#include "vyksdk/fileio/VykProgressTracker.h"

void VykMotionProgress::Begin(VykProgressTracker* tracker, int64_t total)
{
    mTracker = tracker;
    mTotal = total > 0 ? total : 1;
    mDone = 0;
    mReported = 0;
    // A total of 250000 gives a granule of 250; a total of 500 would give 0, so 1 is used.
    mGranule = mTotal / 1000 > 0 ? mTotal / 1000 : 1;
    mCancelled = tracker && tracker->IsCancelled();
    if (tracker)
        tracker->SetTotal(static_cast<float>(mTotal));
}

bool VykMotionProgress::MoveTo(int64_t done)
{
    if (mCancelled)
        return false;
    if (done <= mDone)
        return true;
    mDone = done < mTotal ? done : mTotal;
    if (!mTracker || mDone - mReported < mGranule)
        return true;
    mTracker->Advance(static_cast<float>(mDone - mReported), "");
    mReported = mDone;
    mCancelled = mTracker->IsCancelled();
    return !mCancelled;
}
