#include "vyksdk/foundation/VykThread.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformThread.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// Everything a VykThread and its running thread share; the lock guards all of
// it except entry and argument, which are fixed before the thread starts.
struct VykThreadRecord {
    VykThreadEntry entry = nullptr;
    void* argument = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    bool hasThread = false; // a thread that has not been released (joined) yet
    int32_t holds = 0;      // the thread waits before its entry while this is above 0
    bool started = false;   // threadId and baseNice are known
    bool entered = false;   // past the start gate: the entry runs, or was cancelled
    bool cancelled = false; // released from the gate without running the entry
    bool done = false;      // the entry has returned (or was cancelled)
    int64_t threadId = 0;
    int baseNice = 0; // the niceness the thread started with: its normal priority
    int nice = 0;     // the niceness last set through SetPriority
    VykThreadPriority priority = VykThreadPriority::Normal;
};

namespace vyk_thread_detail {

// Niceness added to the thread's starting niceness for each priority, by number.
constexpr int kNiceOffsets[] = {0, 19, 10, 5, 0, -5, -10, -20};

std::atomic<int64_t> gPerformanceFrequency{0};

// The record of the VykThread whose entry runs on this thread; cleared when the
// entry destroys that VykThread, so the thread no longer touches the record.
thread_local VykThreadRecord* tOwnRecord = nullptr;

void FreeRecord(VykThreadRecord* record)
{
    record->~VykThreadRecord();
    VykFree(record);
}

void Trampoline(VykThreadRecord* record)
{
    bool cancelled = false;
    {
        std::unique_lock<std::mutex> hold(record->lock);
        record->threadId = VykPlatformGetThreadId();
        int nice = 0;
        VykPlatformGetThreadNice(record->threadId, nice);
        record->baseNice = nice;
        record->nice = nice;
        record->started = true;
        record->changed.notify_all();
        record->changed.wait(hold, [record] { return record->holds == 0 || record->cancelled; });
        record->entered = true;
        cancelled = record->cancelled;
    }
    if (!cancelled) {
        tOwnRecord = record;
        record->entry(record->argument);
        const bool recordFreed = tOwnRecord == nullptr;
        tOwnRecord = nullptr;
        if (recordFreed)
            return;
    }
    std::lock_guard<std::mutex> hold(record->lock);
    record->done = true;
    record->changed.notify_all();
}

void Start(VykThreadRecord* record, bool held)
{
    if (!record->entry)
        return;
    record->holds = held ? 1 : 0;
    try {
        record->thread = std::thread(Trampoline, record);
        record->hasThread = true;
    } catch (const std::system_error&) {
        // No thread: every operation reports failure.
    }
}

bool IsSelf(const VykThreadRecord* record)
{
    return record->hasThread && record->thread.get_id() == std::this_thread::get_id();
}

// Cancels a thread still before its entry, waits for it to finish and joins it.
// The caller holds the lock and has checked that the thread is not running its
// entry or is allowed to be waited for.
bool Release(VykThreadRecord* record, std::unique_lock<std::mutex>& hold)
{
    if (!record->entered) {
        record->cancelled = true;
        record->changed.notify_all();
    }
    record->changed.wait(hold, [record] { return record->done || !record->hasThread; });
    // Another caller may have released it meanwhile.
    if (!record->hasThread)
        return false;
    record->thread.join();
    record->hasThread = false;
    return true;
}

} // namespace vyk_thread_detail

VykThread::VykThread(VykThreadEntry entry, void* argument, bool startSuspended)
    : mRecord(new (VykMalloc(sizeof(VykThreadRecord))) VykThreadRecord())
{
    mRecord->entry = entry;
    mRecord->argument = argument;
    vyk_thread_detail::Start(mRecord, startSuspended);
}

VykThread::VykThread(VykThreadEntry entry, void* argument, VykThreadPriority priority,
                     bool startSuspended)
    : mRecord(new (VykMalloc(sizeof(VykThreadRecord))) VykThreadRecord())
{
    mRecord->entry = entry;
    mRecord->argument = argument;
    vyk_thread_detail::Start(mRecord, true);
    if (!mRecord->hasThread)
        return;
    SetPriority(priority);
    if (!startSuspended)
        Resume();
}

VykThread::~VykThread()
{
    VykThreadRecord* record = mRecord;
    mRecord = nullptr;
    {
        std::unique_lock<std::mutex> hold(record->lock);
        if (vyk_thread_detail::IsSelf(record)) {
            // The entry destroys its own thread object: joining oneself is impossible,
            // so the thread goes on detached and no longer touches the record.
            record->thread.detach();
            record->hasThread = false;
            vyk_thread_detail::tOwnRecord = nullptr;
        } else if (record->hasThread) {
            vyk_thread_detail::Release(record, hold);
        }
    }
    vyk_thread_detail::FreeRecord(record);
}

bool VykThread::Suspend()
{
    std::lock_guard<std::mutex> hold(mRecord->lock);
    if (!mRecord->hasThread || mRecord->entered)
        return false;
    ++mRecord->holds;
    return true;
}

bool VykThread::Resume()
{
    std::lock_guard<std::mutex> hold(mRecord->lock);
    if (!mRecord->hasThread)
        return false;
    if (mRecord->holds > 0 && --mRecord->holds == 0)
        mRecord->changed.notify_all();
    return true;
}

bool VykThread::Wait()
{
    std::unique_lock<std::mutex> hold(mRecord->lock);
    if (!mRecord->hasThread || vyk_thread_detail::IsSelf(mRecord))
        return false;
    mRecord->changed.wait(hold, [this] { return mRecord->entered || !mRecord->hasThread; });
    return vyk_thread_detail::Release(mRecord, hold);
}

bool VykThread::Terminate()
{
    std::unique_lock<std::mutex> hold(mRecord->lock);
    if (!mRecord->hasThread)
        return false;
    if (mRecord->entered && !mRecord->done)
        return false;
    return vyk_thread_detail::Release(mRecord, hold);
}

VykThreadState VykThread::IsRunning() const
{
    std::lock_guard<std::mutex> hold(mRecord->lock);
    if (!mRecord->hasThread)
        return VykThreadNoThread;
    return mRecord->done ? VykThreadFinished : VykThreadActive;
}

VykThreadPriority VykThread::GetPriority() const
{
    std::lock_guard<std::mutex> hold(mRecord->lock);
    if (!mRecord->hasThread)
        return VykThreadPriority::None;
    int nice = 0;
    if (mRecord->started && VykPlatformGetThreadNice(mRecord->threadId, nice) && nice != mRecord->nice)
        return VykThreadPriority::None; // changed outside this class
    return mRecord->priority;
}

bool VykThread::SetPriority(VykThreadPriority priority)
{
    const int32_t number = static_cast<int32_t>(priority);
    if (number < static_cast<int32_t>(VykThreadPriority::Idle) ||
        number > static_cast<int32_t>(VykThreadPriority::TimeCritical))
        return false;
    std::unique_lock<std::mutex> hold(mRecord->lock);
    if (!mRecord->hasThread)
        return false;
    mRecord->changed.wait(hold, [this] { return mRecord->started; });
    const int nice = std::clamp(mRecord->baseNice + vyk_thread_detail::kNiceOffsets[number], -20, 19);
    if (!VykPlatformSetThreadNice(mRecord->threadId, nice))
        return false;
    mRecord->nice = nice;
    mRecord->priority = priority;
    return true;
}

void VykSleep(uint32_t milliseconds)
{
    VykPlatformSleep(milliseconds);
}

int64_t VykGetPerformanceCounter()
{
    return VykPlatformGetCounter();
}

int64_t VykGetPerformanceFrequency()
{
    int64_t frequency = vyk_thread_detail::gPerformanceFrequency.load(std::memory_order_relaxed);
    if (frequency != 0)
        return frequency;
    frequency = VykPlatformGetCounterFrequency();
    if (frequency <= 0)
        frequency = 1;
    vyk_thread_detail::gPerformanceFrequency.store(frequency, std::memory_order_relaxed);
    return frequency;
}
