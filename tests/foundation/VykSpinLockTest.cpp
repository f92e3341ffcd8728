/*
 * Exercises VykSpinLock and VykSpinStack, a last-in-first-out stack that links blocks owned by the
 * caller. The lock is checked by a contended counter and by a waiter that must not get in early.
 * The stack is checked for order on one thread, then by four threads that keep popping, marking
 * and returning shared blocks, after which each block must still be there once.
 */
#include "vyksdk/foundation/VykSpinLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vyk_spin_lock_test {

// A block large enough for the stack's link word, tagged with its owner.
struct Block {
    // Comes first so that the stack's link word lands here; owner and index must survive a stay in
    // the stack, since the tests read them after Pop.
    void* link;
    int owner;
    int index;
};

} // namespace vyk_spin_lock_test

TEST(SpinLock, KeepsAPlainCounterExactUnderContention)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    VykSpinLock lock;
    int64_t counter = 0; // deliberately not atomic: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock.Lock();
                // A separate read and write: if two threads both read 5, both would store 6 and
                // one increment would be lost.
                counter = counter + 1;
                lock.Unlock();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
}

TEST(SpinLock, WaiterGetsTheLockOnlyAfterItIsReleased)
{
    VykSpinLock lock;
    // Taken before the waiter starts, so the waiter cannot get it first.
    lock.Lock();
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        lock.Lock();
        taken = true;
        lock.Unlock();
    });
    // Gives the waiter time to reach Lock. If it is slower than that, the check below still
    // passes, so a busy machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken);
    // Must come before the join, which would otherwise wait forever.
    lock.Unlock();
    waiter.join();
    EXPECT_TRUE(taken);
}

TEST(SpinLockedStack, PopsInReverseOrderAndIgnoresNull)
{
    VykSpinStack stack;
    EXPECT_EQ(stack.Pop(), nullptr);
    vyk_spin_lock_test::Block blocks[3] = {};
    for (auto& block : blocks)
        stack.Push(&block);
    stack.Push(nullptr);
    EXPECT_EQ(stack.Pop(), &blocks[2]);
    stack.Push(&blocks[2]);
    EXPECT_EQ(stack.Pop(), &blocks[2]);
    EXPECT_EQ(stack.Pop(), &blocks[1]);
    EXPECT_EQ(stack.Pop(), &blocks[0]);
    EXPECT_EQ(stack.Pop(), nullptr);

    // The locked and unlocked calls work on the same list, so they can be mixed while a single
    // thread uses the stack.
    stack.PushUnlocked(&blocks[0]);
    stack.PushUnlocked(&blocks[1]);
    EXPECT_EQ(stack.PopUnlocked(), &blocks[1]);
    EXPECT_EQ(stack.Pop(), &blocks[0]);
    EXPECT_EQ(stack.PopUnlocked(), nullptr);
}

TEST(SpinLockedStack, ConcurrentPushAndPopNeitherLoseNorDuplicateBlocks)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 64;
    constexpr int kRounds = 2000;
    VykSpinStack stack;
    std::vector<vyk_spin_lock_test::Block> blocks(kThreads * kBlocks);
    for (int i = 0; i < kThreads * kBlocks; ++i) {
        blocks[i].index = i;
        blocks[i].owner = -1;
        stack.Push(&blocks[i]);
    }
    std::atomic<int> doubleOwned{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                auto* block = static_cast<vyk_spin_lock_test::Block*>(stack.Pop());
                if (!block)
                    continue;
                // A block popped twice would be owned by two threads at once.
                if (block->owner != -1)
                    ++doubleOwned;
                block->owner = t;
                // Holds the block across a yield, giving another thread a chance to pop the same
                // block and overwrite owner.
                std::this_thread::yield();
                if (block->owner != t)
                    ++doubleOwned;
                // Reset before the push: once pushed, the block may already belong to another
                // thread.
                block->owner = -1;
                stack.Push(block);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(doubleOwned, 0);
    std::vector<int> seen;
    while (void* block = stack.Pop())
        seen.push_back(static_cast<vyk_spin_lock_test::Block*>(block)->index);
    std::sort(seen.begin(), seen.end());
    // Must hold before the loop indexes seen. With 256 sorted entries, a lost or repeated block
    // shows up as a gap or a double.
    ASSERT_EQ(seen.size(), blocks.size());
    for (int i = 0; i < kThreads * kBlocks; ++i)
        EXPECT_EQ(seen[i], i);
}
