/*
 * Checks a pool of fixed-size memory blocks from outside: how many blocks it preallocates, when it
 * grows and in which order it hands blocks back. The evidence comes from the SDK's replaceable
 * malloc and free handlers, swapped for functions that count calls or start to fail. Counters and
 * handlers are process-wide, so the counters are reset before use and the old handlers are put
 * back at the end. Whether a pool is built before or after the counter decides if its preallocated
 * blocks are counted.
 */
#include "vyksdk/foundation/VykMemoryPool.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace vyk_memory_pool_test {

std::atomic<int64_t> gAllocations{0};

void* CountingMalloc(size_t size)
{
    ++gAllocations;
    return std::malloc(size);
}

// Counts allocations through the hooks while it lives.
struct AllocationCounter {
    // The member initializer runs before the constructor body, so this holds the handler that was
    // in force before CountingMalloc replaced it.
    VykMallocHandler saved = VykGetMallocHandler();
    AllocationCounter()
    {
        gAllocations = 0;
        VykSetMallocHandler(CountingMalloc);
    }
    ~AllocationCounter() { VykSetMallocHandler(saved); }
    int64_t Count() const { return gAllocations; }
};

// Fails every allocation after the first kAllowed; counts frees.
constexpr int64_t kAllowed = 2;
std::atomic<int64_t> gFrees{0};

void* FailingMalloc(size_t size)
{
    // The increment comes first: calls 1 and 2 reach std::malloc, call 3 sees 3 > 2 and gets null.
    return ++gAllocations > kAllowed ? nullptr : std::malloc(size);
}

void CountingFree(void* block)
{
    ++gFrees;
    std::free(block);
}

} // namespace vyk_memory_pool_test

TEST(MemoryPool, ConstructionPreallocatesAndSetsTheLimit)
{
    struct Case {
        size_t blockSize;
        int64_t blockCount;
        bool resizable;
        bool concurrent;
        int64_t freeCount;
        int64_t limit;
    };
    // A resizable pool has no limit, shown as INT64_MAX, while a fixed one is limited to its block
    // count.
    const Case cases[] = {
        {24, 0, true, false, 0, INT64_MAX},
        {16, 3, false, false, 3, 3},
        {16, 3, false, true, 3, 3},
        {8, 2, true, true, 2, INT64_MAX},
        {0, 5, false, false, 0, 5}, // block size 0 preallocates nothing
    };
    for (const Case& c : cases) {
        vyk_memory_pool_test::AllocationCounter counter;
        VykMemoryPool pool(c.blockSize, c.blockCount, c.resizable, c.concurrent);
        EXPECT_EQ(pool.GetFreeCount(), c.freeCount) << c.blockSize << "/" << c.blockCount;
        EXPECT_EQ(counter.Count(), c.freeCount) << c.blockSize << "/" << c.blockCount;
        EXPECT_EQ(pool.GetBlockLimit(), c.limit) << c.blockSize << "/" << c.blockCount;
    }
}

TEST(MemoryPool, ReleasedBlocksAreReusedBeforeAnyNewAllocation)
{
    for (bool concurrent : {false, true}) {
        // Built before the counter, so the two preallocated blocks don't count and the later total
        // of 1 is the growth alone.
        VykMemoryPool pool(32, 2, false, concurrent);
        vyk_memory_pool_test::AllocationCounter counter;
        void* a = pool.Allocate();
        void* b = pool.Allocate();
        EXPECT_EQ(pool.GetFreeCount(), 0);
        void* c = pool.Allocate(); // empty pool with a block count grows
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(counter.Count(), 1);
        std::memset(c, 0xab, 32);
        pool.Release(a);
        pool.Release(c);
        EXPECT_EQ(pool.GetFreeCount(), 2);
        EXPECT_EQ(pool.Allocate(), c); // last released comes back first
        EXPECT_EQ(pool.Allocate(), a);
        EXPECT_EQ(counter.Count(), 1);
        pool.Release(a);
        pool.Release(b);
        pool.Release(c);
        pool.Release(nullptr); // ignored
        EXPECT_EQ(pool.GetFreeCount(), 3);
    }
}

TEST(MemoryPool, FixedPoolWithoutBlocksGivesOnlyWhatWasReleasedIntoIt)
{
    // With a block count of 0 an empty fixed pool returns null, unlike the fixed pool of two
    // blocks above, which grows.
    VykMemoryPool pool(16, 0, false, false);
    EXPECT_EQ(pool.Allocate(), nullptr);
    void* outside = VykMalloc(16);
    pool.Release(outside);
    EXPECT_EQ(pool.Allocate(), outside);
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.Release(outside);
}

TEST(MemoryPool, BlocksSmallerThanAPointerSurviveTheFreeStore)
{
    // The free store links blocks through their first word; tiny blocks must
    // still have room for it (a sanitizer build shows any overrun).
    for (size_t size : {size_t(0), size_t(1), size_t(4)})
        for (bool concurrent : {false, true}) {
            // Size 0 preallocates nothing, so all three blocks are made on demand; for sizes 1 and
            // 4 only the third is.
            VykMemoryPool pool(size, 2, true, concurrent);
            void* a = pool.Allocate();
            void* b = pool.Allocate();
            void* c = pool.Allocate();
            ASSERT_NE(c, nullptr);
            pool.Release(a);
            pool.Release(b);
            pool.Release(c);
            EXPECT_EQ(pool.Allocate(), c) << size;
            pool.Release(c);
        }
}

TEST(MemoryPool, FreeAllEmptiesThePoolWhichStaysUsable)
{
    VykMemoryPool pool(24, 4, true, false);
    pool.FreeAll();
    EXPECT_EQ(pool.GetFreeCount(), 0);
    vyk_memory_pool_test::AllocationCounter counter;
    void* block = pool.Allocate();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(counter.Count(), 1);
    pool.Release(block);
    EXPECT_EQ(pool.GetFreeCount(), 1);
}

TEST(MemoryPool, ConcurrentPoolHandsEachBlockToOneThreadAtATime)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    constexpr size_t kSize = 64;
    vyk_memory_pool_test::AllocationCounter counter;
    std::atomic<int> clashes{0};
    {
        VykMemoryPool pool(kSize, 8, true, true);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                void* held[3] = {};
                for (int i = 0; i < kRounds; ++i) {
                    // A reference, so the new block lands in held. With three slots a block stays
                    // with its thread for three rounds before it is checked and released.
                    void*& slot = held[i % 3];
                    if (slot) {
                        // The block still holds this thread's mark: nobody else had it.
                        const auto* bytes = static_cast<const unsigned char*>(slot);
                        for (size_t k = 0; k < kSize; ++k)
                            if (bytes[k] != static_cast<unsigned char>(t + 1)) {
                                ++clashes;
                                break;
                            }
                        pool.Release(slot);
                    }
                    slot = pool.Allocate();
                    // Marks run from 1 to 4 and fill the whole block, so a byte written by another
                    // thread or by the free store shows up.
                    std::memset(slot, t + 1, kSize);
                }
                // Without this the last three blocks of each thread would be missing from the free
                // count compared below.
                for (void* block : held)
                    pool.Release(block);
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(clashes, 0);
        // Every block ever made is back in the pool, counted once.
        EXPECT_EQ(pool.GetFreeCount(), counter.Count());
    }
}

TEST(MemoryPool, ConstructionThatRunsOutOfMemoryFreesWhatItAllocated)
{
    VykMallocHandler savedMalloc = VykGetMallocHandler();
    VykFreeHandler savedFree = VykGetFreeHandler();
    vyk_memory_pool_test::gAllocations = 0;
    vyk_memory_pool_test::gFrees = 0;
    VykSetMallocHandler(vyk_memory_pool_test::FailingMalloc);
    VykSetFreeHandler(vyk_memory_pool_test::CountingFree);
    for (bool concurrent : {false, true}) {
        // Without the reset the second pool would fail on its first allocation and have nothing to
        // free.
        vyk_memory_pool_test::gAllocations = 0;
        EXPECT_THROW(VykMemoryPool(16, 5, false, concurrent), std::bad_alloc);
    }
    VykSetMallocHandler(savedMalloc);
    VykSetFreeHandler(savedFree);
    // gFrees is not reset between the two pools: each gets 2 of its 5 blocks and must free both, 4
    // in total.
    EXPECT_EQ(vyk_memory_pool_test::gFrees, 2 * vyk_memory_pool_test::kAllowed);
}
