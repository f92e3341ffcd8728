// A thread running one entry function, with the thread layer's sleep and
// high-resolution counter. A running thread is never killed or suspended from
// outside: such requests return false, and destroying a VykThread waits for its
// thread to finish.
#pragma once

#include <cstdint>

using VykThreadEntry = void (*)(void* argument);

enum class VykThreadPriority : int32_t {
    None = 0, // no thread, or a priority set outside this class
    Idle = 1,
    Lowest = 2,
    BelowNormal = 3,
    Normal = 4,
    AboveNormal = 5,
    Highest = 6,
    TimeCritical = 7,
};

// IsRunning's answers.
enum VykThreadState : int32_t {
    VykThreadFinished = 0,
    VykThreadActive = 1,
    VykThreadNoThread = 2,
};

struct VykThreadRecord;

class VykThread
{
public:
    // Starts a thread that calls entry(argument). A held ("suspended") thread does
    // not call entry until Resume. A null entry or a failed creation leaves the
    // object without a thread: every operation then reports failure.
    VykThread(VykThreadEntry entry, void* argument, bool startSuspended);
    // The same, with the priority set before the thread may run.
    VykThread(VykThreadEntry entry, void* argument, VykThreadPriority priority, bool startSuspended);
    // Waits for a thread that has begun its entry function; a thread that never
    // began is cancelled. Called by the entry function on its own thread, it frees
    // everything at once and the thread finishes on its own.
    virtual ~VykThread();
    VykThread(const VykThread&) = delete;
    VykThread& operator=(const VykThread&) = delete;

    // Holds the thread back again, as at creation; only possible before its entry
    // function has begun. Each Suspend needs one Resume.
    bool Suspend();
    // Undoes one Suspend (or the suspended start); true whenever there is a thread.
    bool Resume();

    // Waits until the entry function has returned, then releases the thread (as
    // Terminate does); false without a thread or when called on the thread itself.
    bool Wait();
    // Releases a thread that has finished or has not begun its entry function (the
    // latter never runs it); true then, and the object has no thread afterwards.
    // False, changing nothing, while the entry function runs, and without a thread.
    bool Terminate();

    // VykThreadActive (also while held), VykThreadFinished or VykThreadNoThread.
    VykThreadState IsRunning() const;

    VykThreadPriority GetPriority() const;
    // False for a value outside Idle..TimeCritical, without a thread, or when the
    // system refuses (raising a priority may need privileges).
    bool SetPriority(VykThreadPriority priority);

private:
    VykThreadRecord* mRecord;
};

// Blocks the calling thread; 0 gives up the rest of its time slice.
void VykSleep(uint32_t milliseconds);

// A monotonic counter and its ticks per second.
int64_t VykGetPerformanceCounter();
int64_t VykGetPerformanceFrequency();
