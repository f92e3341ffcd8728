// Measures how far one import or export has come and reports it to an
// optional callback, which can cancel the run. The worker advances it while
// the caller may poll it from another thread: every field is read and written
// under the tracker's lock, and the callback always runs outside it.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykString.h"

#include <cstddef>
#include <mutex>

// Returns false to cancel the run; an exception it throws counts as false.
using VykProgressCallback = bool (*)(void* userData, float percent, const char* statusText);

class VykProgressTracker
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    VykProgressTracker() = default;
    VykProgressTracker(const VykProgressTracker&) = delete;
    VykProgressTracker& operator=(const VykProgressTracker&) = delete;

    void SetProgressCallback(VykProgressCallback callback, void* userData);
    // A total that is not greater than 0 becomes 0.
    void SetTotal(float total);
    // The percentage of the total by which the work must grow before the next
    // report, clamped to [0, 100].
    void SetThreshold(float percent);
    // Begins a run: nothing done, empty text, not cancelled. The total stays.
    void Start();
    // Adds step (the result kept within [0, total]) and stores the text; with a
    // callback, reports once the work has grown strictly more than the
    // threshold since the last report, and a false answer cancels the run.
    // Does nothing once cancelled.
    void Advance(float step, const char* statusText);
    // Sets the work to the total, stores the text and reports; the callback's
    // answer, or true without one. Does not touch the cancelled flag.
    bool Complete(const char* statusText);
    // The percentage; the status text is copied into statusText when given.
    float GetProgress(VykString* statusText);
    float GetPercent();
    void Cancel();
    bool IsCancelled();

    // Hold the tracker's lock across several reads of the caller's own, only
    // when no callback is installed. No other operation of the tracker may be
    // called while it is held.
    void Lock();
    void Unlock();

    // current / total x 100, 100 unless below 100 (so 0/0 and x/0 give 100),
    // then 0 unless above 0.
    static float ToPercent(float current, float total);

private:
    std::mutex mLock;
    VykString mStatusText;
    VykProgressCallback mCallback = nullptr;
    void* mUserData = nullptr;
    float mCurrent = 0.0f;
    float mLastReported = 0.0f;
    float mTotal = 100.0f;
    float mThreshold = 0.01f;
    bool mCancelled = false;
    bool mHeldByCaller = false;  // Lock took the lock; only its holder reads this
};
