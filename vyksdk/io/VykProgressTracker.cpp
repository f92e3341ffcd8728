/*
 * Keeps the amount of work done against a total and asks a callback, at intervals, whether to go
 * on. Advance updates the state under the lock, copies what the report needs, and releases the
 * lock before it calls out; a false answer comes back through Cancel. Later calls to Advance then
 * return at once, until Start clears the flag.
 */
#include "vyksdk/io/VykProgressTracker.h"

#include <algorithm>
#include <mutex>

// Holds the tracker's lock for one scope.
using Guard = std::lock_guard<std::mutex>;

namespace vyk_progress_tracker_detail {

// The callback's answer; an exception it throws answers false: it would
// otherwise pass through the reader or writer that reported, or end the
// process on a worker thread.
bool Ask(VykProgressCallback callback, void* userData, float percent, const char* statusText)
{
    try {
        return callback(userData, percent, statusText);
    } catch (...) {
        return false;
    }
}

} // namespace vyk_progress_tracker_detail

float VykProgressTracker::ToPercent(float current, float total)
{
    float percent = current / total * 100.0f;
    // The negated tests also catch NaN, which compares false, so 0/0 becomes 100. An ordinary 30
    // of 120 passes both and gives 25.
    if (!(percent < 100.0f))
        percent = 100.0f;
    if (!(percent > 0.0f))
        percent = 0.0f;
    return percent;
}

void VykProgressTracker::SetProgressCallback(VykProgressCallback callback, void* userData)
{
    Guard guard(mLock);
    mCallback = callback;
    mUserData = userData;
}

void VykProgressTracker::SetTotal(float total)
{
    Guard guard(mLock);
    mTotal = total > 0.0f ? total : 0.0f;
}

void VykProgressTracker::SetThreshold(float percent)
{
    Guard guard(mLock);
    mThreshold = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
}

void VykProgressTracker::Start()
{
    Guard guard(mLock);
    mCurrent = 0.0f;
    mLastReported = 0.0f;
    mStatusText.Clear();
    mCancelled = false;
}

void VykProgressTracker::Advance(float step, const char* statusText)
{
    VykProgressCallback callback = nullptr;
    void* userData = nullptr;
    float percent = 0.0f;
    {
        Guard guard(mLock);
        if (mCancelled)
            return;
        float current = mCurrent + step;
        // Written negated so that a NaN sum lands on the total instead of staying in mCurrent.
        if (!(current < mTotal))
            current = mTotal;
        if (!(current > 0.0f))
            current = 0.0f;
        mCurrent = current;
        mStatusText = statusText;
        // With a total of 200 and a threshold of 25 percent, 50 units since the last report stay
        // silent and 51 report.
        if (!mCallback || !(mCurrent - mLastReported > mThreshold * mTotal))
            return;
        // Noted before the lock is released, so that another thread's Advance measures from this
        // report.
        mLastReported = mCurrent;
        callback = mCallback;
        userData = mUserData;
        percent = ToPercent(mCurrent, mTotal);
    }
    // The callback runs outside the lock, so that it may poll the tracker.
    if (!vyk_progress_tracker_detail::Ask(callback, userData, percent, statusText))
        Cancel();
}

bool VykProgressTracker::Complete(const char* statusText)
{
    VykProgressCallback callback = nullptr;
    void* userData = nullptr;
    float percent = 0.0f;
    {
        Guard guard(mLock);
        mCurrent = mTotal;
        // Leaves no growth for a later Advance to report.
        mLastReported = mTotal;
        mStatusText = statusText;
        callback = mCallback;
        userData = mUserData;
        percent = ToPercent(mCurrent, mTotal);
    }
    return callback ? vyk_progress_tracker_detail::Ask(callback, userData, percent, statusText) : true;
}

float VykProgressTracker::GetProgress(VykString* statusText)
{
    Guard guard(mLock);
    if (statusText)
        *statusText = mStatusText;
    return ToPercent(mCurrent, mTotal);
}

float VykProgressTracker::GetPercent()
{
    Guard guard(mLock);
    return ToPercent(mCurrent, mTotal);
}

void VykProgressTracker::Cancel()
{
    Guard guard(mLock);
    mCancelled = true;
}

bool VykProgressTracker::IsCancelled()
{
    Guard guard(mLock);
    return mCancelled;
}

void VykProgressTracker::Lock()
{
    mLock.lock();
    // With a callback installed the lock is given back at once, and mHeldByCaller stays false so
    // that Unlock does nothing.
    if (mCallback) {
        mLock.unlock();
        return;
    }
    mHeldByCaller = true;
}

void VykProgressTracker::Unlock()
{
    if (!mHeldByCaller)
        return;
    // Cleared while the lock is still held: after the unlock another caller's Lock may set it.
    mHeldByCaller = false;
    mLock.unlock();
}
