/*
 * Checks VykSemaphore and VykSyncEvent, first on one thread through return values, then between
 * threads through atomic counters. The semaphore adds up signals and Wait(n) uses up n of them,
 * while the event stays set for all waiters until Reset(). Blocking is observed indirectly: a
 * waiter starts, the test pauses, sees that the waiter's counter or flag has not moved, then
 * signals and joins. A waiter that is never released makes the test hang in join() rather than
 * fail.
 */
#include "vyksdk/foundation/VykSyncHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vyk_sync_handle_test {

// Long enough for a wrongly released waiter to show itself.
void Pause()
{
    // The delay cannot make correct code fail, because a waiter that is slow to start has not set
    // its flag either.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace vyk_sync_handle_test

TEST(Semaphore, CountsAreCheckedWithoutWaiting)
{
    struct Step {
        const char* what;
        bool signal; // else wait
        int32_t count;
        bool result;
    };
    // Each step runs on the same semaphore, in order; none of them may block.
    const Step steps[] = {
        {"wait for none", false, 0, true},
        {"wait for a negative count", false, -1, false},
        {"signal none", true, 0, false},
        {"signal a negative count", true, -3, false},
        {"signal two", true, 2, true},
        {"wait for two", false, 2, true},
        {"signal one", true, 1, true},
        {"signal up to the largest count", true, 0x7fffffff - 1, true},
        {"signal past the largest count", true, 1, false},
        {"signal far past the largest count", true, 0x7fffffff, false},
        {"take one", false, 1, true},
        {"refused signals added nothing: one fits again", true, 1, true},
        {"and the count is full again", true, 1, false},
    };
    VykSemaphore semaphore;
    for (const Step& step : steps) {
        const bool result = step.signal ? semaphore.Signal(step.count) : semaphore.Wait(step.count);
        EXPECT_EQ(result, step.result) << step.what;
    }
}

TEST(Semaphore, WaiterForSeveralSignalsReturnsOnlyWhenAllCame)
{
    VykSemaphore semaphore;
    // Atomic because the waiter writes it while the main thread reads it.
    std::atomic<bool> finished{false};
    std::thread waiter([&] {
        EXPECT_TRUE(semaphore.Wait(3));
        finished = true;
    });
    // Signals sent before the waiter has started are kept in the count, so it does not matter
    // which thread runs first.
    EXPECT_TRUE(semaphore.Signal(1));
    EXPECT_TRUE(semaphore.Signal(1));
    vyk_sync_handle_test::Pause();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(semaphore.Signal(1));
    waiter.join();
    EXPECT_TRUE(finished);
}

TEST(Semaphore, ProducersAndConsumersBalanceExactly)
{
    constexpr int kPairs = 3;
    constexpr int kItems = 2000;
    VykSemaphore items;
    std::atomic<int> consumed{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPairs; ++p) {
        threads.emplace_back([&] {
            // The amounts alternate 1, 2, 1, 2, so a thread handles 3 for every two passes.
            // Producers and consumers use the same sequence, so the supply just covers the demand
            // and one lost signal would leave a consumer waiting.
            for (int i = 0; i < kItems; ++i)
                items.Signal(1 + i % 2);
        });
        threads.emplace_back([&] {
            for (int i = 0; i < kItems; ++i) {
                items.Wait(1 + i % 2);
                consumed += 1 + i % 2;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 3 pairs * 1000 * (1 + 2) = 9000.
    EXPECT_EQ(consumed, kPairs * (kItems / 2) * 3);
    // Nothing is left over: one more signal is taken and the next wait would block.
    EXPECT_TRUE(items.Signal(1));
    EXPECT_TRUE(items.Wait(1));
}

TEST(SyncEvent, StaysSignalledUntilReset)
{
    VykSyncEvent event;
    EXPECT_FALSE(event.TryWait());
    EXPECT_TRUE(event.Signal());
    EXPECT_TRUE(event.TryWait());
    // Two waits in a row: if the event cleared itself after releasing one waiter, the second would
    // never return.
    EXPECT_TRUE(event.Wait());
    EXPECT_TRUE(event.Wait());
    // Signalling a set event succeeds again, and so does the second Reset() below on a clear one.
    EXPECT_TRUE(event.Signal());
    EXPECT_TRUE(event.Reset());
    EXPECT_FALSE(event.TryWait());
    EXPECT_TRUE(event.Reset());
    EXPECT_FALSE(event.TryWait());
}

TEST(SyncEvent, OneSignalReleasesEveryWaiter)
{
    constexpr int kWaiters = 6;
    VykSyncEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            EXPECT_TRUE(event.Wait());
            ++released;
        });
    vyk_sync_handle_test::Pause();
    EXPECT_EQ(released, 0);
    // A single signal for six threads; an event that let just one through would leave the others
    // stuck in the joins.
    event.Signal();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released, kWaiters);

    // After a reset, new waiters block again until the next signal.
    event.Reset();
    // Started only after Reset(), because an earlier start could slip through on the previous
    // signal.
    std::thread late([&] {
        event.Wait();
        ++released;
    });
    vyk_sync_handle_test::Pause();
    EXPECT_EQ(released, kWaiters);
    event.Signal();
    late.join();
    EXPECT_EQ(released, kWaiters + 1);
}
