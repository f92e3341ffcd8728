/*
 * Checks a thread class whose entry is a plain function taking a void pointer, together with a
 * sleep and a performance counter. The helper entries report back through atomics and events held
 * in the test's own locals, which must therefore outlive the thread that uses them. Threads start
 * either running or held. A held thread can be suspended again, resumed or cancelled, while an
 * entry that has begun can only be waited for. Once a thread has been waited for or terminated,
 * the object has no thread left and further operations on it return false.
 */
#include "vyksdk/foundation/VykThread.h"

#include "vyksdk/foundation/VykSyncHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace vyk_thread_test {

// The argument must point to an atomic int. It is atomic because several threads may add to the
// same counter while the test still holds it.
void Count(void* argument)
{
    ++*static_cast<std::atomic<int>*>(argument);
}

// Runs until its gate event is signalled, so a test controls when it ends.
struct Gated {
    // Signalled by the entry once it is running. Tests wait for it before they try an operation
    // whose result depends on the entry having begun.
    VykSyncEvent started;
    VykSyncEvent gate;
    std::atomic<bool> finished{false};
};

void RunGated(void* argument)
{
    auto* gated = static_cast<Gated*>(argument);
    gated->started.Signal();
    gated->gate.Wait();
    gated->finished = true;
}

// Works for a while after it starts, without being told to stop.
void RunSlowly(void* argument)
{
    auto* gated = static_cast<Gated*>(argument);
    gated->started.Signal();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    gated->finished = true;
}

// Both flags start as true, so the false that the test expects can only come from the calls made
// inside the entry.
struct SelfOwned {
    VykThread* thread = nullptr;
    bool waitedForItself = true;
    bool terminatedItself = true;
    VykSyncEvent destroyed;
};

// Runs on the thread that it deletes. After the delete only the shared structure is touched, and
// the signal comes last because the waiting test may then return and end the life of that
// structure.
void DestroyOwnThread(void* argument)
{
    auto* owned = static_cast<SelfOwned*>(argument);
    owned->waitedForItself = owned->thread->Wait();
    owned->terminatedItself = owned->thread->Terminate();
    delete owned->thread;
    owned->destroyed.Signal();
}

} // namespace vyk_thread_test

TEST(Thread, RunsTheEntryWithItsArgumentAndWaitReleasesItOnce)
{
    std::atomic<int> calls{0};
    // The counter is declared before the thread, so it is destroyed after it and the entry never
    // holds a dangling pointer.
    VykThread thread(vyk_thread_test::Count, &calls, false);
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thread.IsRunning(), VykThreadNoThread);
    // The first wait already released the thread, so a second one has nothing to wait for and
    // returns false at once instead of blocking.
    EXPECT_FALSE(thread.Wait());
    EXPECT_FALSE(thread.Terminate());
}

TEST(Thread, FinishedThreadIsReportedAndReleasedAtOnce)
{
    std::atomic<int> calls{0};
    VykThread waited(vyk_thread_test::Count, &calls, false);
    VykThread terminated(vyk_thread_test::Count, &calls, false);
    // Both threads must have ended before the next calls. Terminate refuses an entry that is still
    // running, so without this loop its result would depend on timing.
    while (waited.IsRunning() != VykThreadFinished || terminated.IsRunning() != VykThreadFinished)
        std::this_thread::yield();
    EXPECT_TRUE(waited.Wait());
    EXPECT_TRUE(terminated.Terminate());
    EXPECT_EQ(terminated.IsRunning(), VykThreadNoThread);
    EXPECT_FALSE(terminated.Wait());
}

TEST(Thread, SuspendedStartRunsNothingUntilEverySuspendIsResumed)
{
    std::atomic<int> calls{0};
    // The last argument asks for a held start, which counts as one suspend. The extra Suspend
    // makes two, the first Resume leaves one, and only the second Resume lets the entry run.
    VykThread thread(vyk_thread_test::Count, &calls, true);
    EXPECT_EQ(thread.IsRunning(), VykThreadActive);
    EXPECT_TRUE(thread.Suspend()); // a second hold on a thread that has not begun
    EXPECT_TRUE(thread.Resume());
    // Gives a thread that was released one Resume too early the time to show itself by raising the
    // counter.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(thread.IsRunning(), VykThreadActive);
    EXPECT_TRUE(thread.Resume());
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(calls, 1);
}

TEST(Thread, RunningThreadIsNeverKilledOrSuspended)
{
    vyk_thread_test::Gated gated;
    VykThread thread(vyk_thread_test::RunGated, &gated, false);
    // A thread that has not begun can be suspended and cancelled, so both refusals below hold only
    // after the entry has signalled its start.
    gated.started.Wait();
    EXPECT_FALSE(thread.Suspend());
    EXPECT_FALSE(thread.Terminate());
    EXPECT_TRUE(thread.Resume()); // nothing to resume, but there is a thread
    EXPECT_EQ(thread.IsRunning(), VykThreadActive);
    // The gate has to open before the wait, or the entry would block for ever and the wait with
    // it.
    gated.gate.Signal();
    EXPECT_TRUE(thread.Wait());
    EXPECT_TRUE(gated.finished);
}

TEST(Thread, TerminateCancelsAThreadThatHasNotBegun)
{
    std::atomic<int> calls{0};
    VykThread thread(vyk_thread_test::Count, &calls, true);
    // The entry is still held, so it is dropped without running: the counter stays at 0 and Resume
    // finds no thread.
    EXPECT_TRUE(thread.Terminate());
    EXPECT_EQ(thread.IsRunning(), VykThreadNoThread);
    EXPECT_FALSE(thread.Resume());
    EXPECT_EQ(calls, 0);
}

TEST(Thread, DestroyingWaitsForARunningEntryAndCancelsAHeldOne)
{
    // Both arguments live outside the inner block, so they still exist while the two destructors
    // run at its end.
    vyk_thread_test::Gated slow;
    std::atomic<int> calls{0};
    {
        VykThread running(vyk_thread_test::RunSlowly, &slow, false);
        VykThread held(vyk_thread_test::Count, &calls, true);
        // Makes sure the slow entry has begun. Otherwise its destructor could meet a thread that
        // has not started, which is the cancelled case and not the waiting one.
        slow.started.Wait();
    }
    // The entry touched its argument to the end before the object went away.
    EXPECT_TRUE(slow.finished);
    EXPECT_EQ(calls, 0);
}

TEST(Thread, EntryCannotWaitForItselfButMayDestroyItsThreadObject)
{
    vyk_thread_test::SelfOwned owned;
    // A held start is needed here: the entry reads the thread pointer from the structure, and it
    // could run before the assignment had stored it.
    owned.thread = new VykThread(vyk_thread_test::DestroyOwnThread, &owned, true);
    EXPECT_EQ(owned.thread->IsRunning(), VykThreadActive);
    // From this call on the entry may delete the object at any moment, so the test must not use
    // the pointer again.
    owned.thread->Resume();
    // Waits on the event and not on the thread, whose object no longer exists by then.
    EXPECT_TRUE(owned.destroyed.Wait());
    EXPECT_FALSE(owned.waitedForItself);
    EXPECT_FALSE(owned.terminatedItself);
}

TEST(Thread, WithoutAnEntryThereIsNoThreadAndEveryOperationFails)
{
    VykThread thread(nullptr, nullptr, false);
    // Covers the second constructor, which also takes a priority. Even with one requested,
    // GetPriority reports None because there is no thread to carry it.
    VykThread prioritised(nullptr, nullptr, VykThreadPriority::Lowest, false);
    for (VykThread* t : {&thread, &prioritised}) {
        EXPECT_EQ(t->IsRunning(), VykThreadNoThread);
        EXPECT_FALSE(t->Suspend());
        EXPECT_FALSE(t->Resume());
        EXPECT_FALSE(t->Wait());
        EXPECT_FALSE(t->Terminate());
        EXPECT_EQ(t->GetPriority(), VykThreadPriority::None);
        EXPECT_FALSE(t->SetPriority(VykThreadPriority::Normal));
    }
}

TEST(Thread, PrioritiesAreSetWithinRangeAndReadBack)
{
    std::atomic<int> calls{0};
    VykThread thread(vyk_thread_test::Count, &calls, true);
    EXPECT_EQ(thread.GetPriority(), VykThreadPriority::Normal);
    // Valid numbers run from 1 to 7, so 0 and 8 are the nearest values outside. A refused value
    // leaves the priority as it was.
    for (int32_t outside : {0, 8, -1})
        EXPECT_FALSE(thread.SetPriority(static_cast<VykThreadPriority>(outside))) << outside;
    EXPECT_EQ(thread.GetPriority(), VykThreadPriority::Normal);

    // Lowering a priority is always allowed; raising one may need privileges, so
    // only its reported outcome is checked. Each case uses a fresh held thread.
    for (int32_t number = 1; number <= 7; ++number) {
        const auto priority = static_cast<VykThreadPriority>(number);
        VykThread fresh(vyk_thread_test::Count, &calls, true);
        const bool set = fresh.SetPriority(priority);
        if (number <= static_cast<int32_t>(VykThreadPriority::Normal)) {
            EXPECT_TRUE(set) << number;
        }
        // A refused raise must leave Normal in place, so the value read back has to agree with the
        // result of the call in either case.
        EXPECT_EQ(fresh.GetPriority(), set ? priority : VykThreadPriority::Normal) << number;
        EXPECT_TRUE(fresh.Terminate());
    }

    VykThread lowered(vyk_thread_test::Count, &calls, VykThreadPriority::Lowest, true);
    EXPECT_EQ(lowered.GetPriority(), VykThreadPriority::Lowest);
    EXPECT_TRUE(lowered.Terminate());
    EXPECT_EQ(lowered.GetPriority(), VykThreadPriority::None);
    EXPECT_EQ(calls, 0);
}

TEST(Thread, PriorityConstructorRunsTheEntryUnlessSuspended)
{
    std::atomic<int> calls{0};
    VykThread thread(vyk_thread_test::Count, &calls, VykThreadPriority::BelowNormal, false);
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(calls, 1);
}

TEST(Thread, ManyThreadsRunAndAreAllWaitedFor)
{
    constexpr int kThreads = 8;
    std::atomic<int> calls{0};
    std::vector<std::unique_ptr<VykThread>> threads;
    // Threads with an even index start held and the others run at once. Resume must still succeed
    // for the latter, even if such an entry has already finished, because its thread has not been
    // released.
    for (int i = 0; i < kThreads; ++i)
        threads.push_back(std::make_unique<VykThread>(vyk_thread_test::Count, &calls, i % 2 == 0));
    for (auto& thread : threads)
        EXPECT_TRUE(thread->Resume());
    for (auto& thread : threads)
        EXPECT_TRUE(thread->Wait());
    EXPECT_EQ(calls, kThreads);
}

TEST(ThreadClock, CounterAdvancesAtTheStatedFrequencyAcrossASleep)
{
    const int64_t frequency = VykGetPerformanceFrequency();
    EXPECT_EQ(frequency, 1000000000);
    EXPECT_EQ(VykGetPerformanceFrequency(), frequency);
    const int64_t before = VykGetPerformanceCounter();
    VykSleep(5);
    const int64_t after = VykGetPerformanceCounter();
    // Five milliseconds at 1000000000 counts a second are 5000000 counts. Only a lower limit is
    // checked, since a sleep may last longer than asked.
    EXPECT_GE(after - before, frequency * 5 / 1000);
    VykSleep(0);
    EXPECT_GE(VykGetPerformanceCounter(), after);
}
