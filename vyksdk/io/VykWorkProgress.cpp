/*
 * Turns absolute positions into increments for the tracker, and tells the caller to stop by
 * returning false once it is cancelled.
 */
#include "vyksdk/io/VykWorkProgress.h"

#include "vyksdk/io/VykProgressTracker.h"

#include <algorithm>

void VykWorkProgress::Begin(double total)
{
    mPosition = 0;
    mUnitsDone = 0;
    // A total of 25600 gives chunks of 100; totals below 512 give 1, so the next position still
    // moves forward.
    mChunk = std::max<int64_t>(1, static_cast<int64_t>(total / 256.0));
    // Without a tracker no position is ever worth a step.
    mNextPosition = mTracker ? 0 : INT64_MAX;
    if (mTracker)
        mTracker->SetTotal(static_cast<float>(total));
}

bool VykWorkProgress::Step(double amount, const char* statusText)
{
    if (!mTracker)
        return true;
    mTracker->Advance(static_cast<float>(amount), statusText);
    return !mTracker->IsCancelled();
}

bool VykWorkProgress::StepTo(int64_t position)
{
    const int64_t step = position - mPosition;
    mPosition = position;
    mNextPosition = position + mChunk;
    return Step(static_cast<double>(step));
}

bool VykWorkProgress::IsCancelled() const
{
    return mTracker && mTracker->IsCancelled();
}
