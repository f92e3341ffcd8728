/*
 * Checks that a mutex may be locked repeatedly by its owner and keeps other threads out until the
 * unlocks match the locks. Ownership is probed from a second thread, and a plain counter raised by
 * four threads shows that blocking and spinning locks exclude each other.
 */
#include "vyksdk/foundation/VykMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vyk_mutex_test {

// Whether another thread could take the mutex right now (it gives it back at once).
bool OtherThreadCanLock(VykMutex& mutex)
{
    bool locked = false;
    // The probe needs its own thread, because TryLock succeeds for a thread that already owns the
    // mutex.
    std::thread other([&] {
        locked = mutex.TryLock();
        if (locked)
            mutex.Unlock();
    });
    other.join();
    return locked;
}

} // namespace vyk_mutex_test

TEST(Mutex, OwnerMayLockAgainAndHoldsItUntilTheLastUnlock)
{
    VykMutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.LockBySpinning());
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(vyk_mutex_test::OtherThreadCanLock(mutex));
    // Four successful locks so far, so three unlocks still leave one hold.
    mutex.Unlock();
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(vyk_mutex_test::OtherThreadCanLock(mutex));
    mutex.Unlock();
    EXPECT_TRUE(vyk_mutex_test::OtherThreadCanLock(mutex));
}

TEST(Mutex, LockedAtCreationIsHeldByTheCreator)
{
    VykMutex locked(true);
    EXPECT_FALSE(vyk_mutex_test::OtherThreadCanLock(locked));
    locked.Unlock();
    EXPECT_TRUE(vyk_mutex_test::OtherThreadCanLock(locked));

    VykMutex unlocked;
    EXPECT_TRUE(vyk_mutex_test::OtherThreadCanLock(unlocked));
}

TEST(Mutex, LockAndLockBySpinningExcludeEachOther)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    VykMutex mutex;
    int64_t counter = 0; // protected by the mutex only
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                if (t % 2 == 0) {
                    VykMutexGuard guard(mutex);
                    // A separate read and write, so two threads inside at once could lose an
                    // increment and the sum would fall below 4 * 5000 = 20000.
                    counter = counter + 1;
                } else {
                    mutex.LockBySpinning();
                    mutex.Lock(); // recursive inside
                    counter = counter + 1;
                    mutex.Unlock();
                    mutex.Unlock();
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
}
