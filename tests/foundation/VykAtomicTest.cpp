/*
 * Checks the 64-bit atomic operations, first one call at a time and then with several threads at
 * once. Single-threaded behaviour is table-driven: a row wraps one call in a lambda and gives the
 * starting word, the operand, the expected return value and the word expected afterwards.
 * Compare-and-swap has a test of its own, because it takes two operands and a row has room for
 * one. The last two tests let threads work on shared local words and read the totals only after
 * joining them all, so those plain reads race with nothing.
 */
#include "vyksdk/foundation/VykAtomic.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vyk_atomic_test {

// One row: apply runs on a word that holds start, with operand n. Operations that take no operand
// ignore n, and their rows give 0 for it.
struct OperationCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    int64_t (*apply)(int64_t* word, int64_t n);
    int64_t start;
    int64_t n;
    int64_t result;
    int64_t after;
};

// Brings a return value that is only tested for true or false to 1 or 0, so that it fits the
// table's int64_t result column.
int64_t Flag(bool value) { return value ? 1 : 0; }

// FetchAnd rows expect the word as it was, AndFetch rows the word as it became: with 3 and 10,
// FetchAndAdd returns 3 and AddAndFetch 13, and both leave 13. Nand complements all 64 bits of the
// AND, so 1100 and 1010 leave every bit set except bit 3. The Increment and Decrement lambdas
// return a constant 0, so only the word is really checked there. In the last row INT64_MAX twice
// is 2^64 - 2, which wraps to -2.
const OperationCase kOperations[] = {
    {"Increment", [](int64_t* w, int64_t) { VykAtomicIncrement(w); return int64_t(0); }, 41, 0, 0, 42},
    {"Decrement", [](int64_t* w, int64_t) { VykAtomicDecrement(w); return int64_t(0); }, 0, 0, 0, -1},
    {"Add", [](int64_t* w, int64_t n) { return Flag(VykAtomicAdd(w, n)); }, 5, 7, 1, 12},
    {"Subtract", [](int64_t* w, int64_t n) { return Flag(VykAtomicSubtract(w, n)); }, 5, 7, 1, -2},
    {"And", [](int64_t* w, int64_t n) { return Flag(VykAtomicAnd(w, n)); }, 0b1100, 0b1010, 1, 0b1000},
    {"Or", [](int64_t* w, int64_t n) { return Flag(VykAtomicOr(w, n)); }, 0b1100, 0b1010, 1, 0b1110},
    {"Xor", [](int64_t* w, int64_t n) { return Flag(VykAtomicXor(w, n)); }, 0b1100, 0b1010, 1, 0b0110},
    {"Nand", [](int64_t* w, int64_t n) { return Flag(VykAtomicNand(w, n)); }, 0b1100, 0b1010, 1, ~int64_t(0b1000)},
    {"TestAndSet free", [](int64_t* w, int64_t) { return VykAtomicTestAndSet(w); }, 0, 0, 0, 1},
    {"TestAndSet held", [](int64_t* w, int64_t) { return VykAtomicTestAndSet(w); }, 1, 0, 1, 1},
    {"Exchange", [](int64_t* w, int64_t n) { return VykAtomicExchange(w, n); }, 3, -9, 3, -9},
    {"FetchAndIncrement", [](int64_t* w, int64_t) { return VykAtomicFetchAndIncrement(w); }, 3, 0, 3, 4},
    {"FetchAndDecrement", [](int64_t* w, int64_t) { return VykAtomicFetchAndDecrement(w); }, 3, 0, 3, 2},
    {"FetchAndAdd", [](int64_t* w, int64_t n) { return VykAtomicFetchAndAdd(w, n); }, 3, 10, 3, 13},
    {"FetchAndSubtract", [](int64_t* w, int64_t n) { return VykAtomicFetchAndSubtract(w, n); }, 3, 10, 3, -7},
    {"FetchAndOr", [](int64_t* w, int64_t n) { return VykAtomicFetchAndOr(w, n); }, 0b1100, 0b1010, 0b1100, 0b1110},
    {"FetchAndAnd", [](int64_t* w, int64_t n) { return VykAtomicFetchAndAnd(w, n); }, 0b1100, 0b1010, 0b1100, 0b1000},
    {"FetchAndXor", [](int64_t* w, int64_t n) { return VykAtomicFetchAndXor(w, n); }, 0b1100, 0b1010, 0b1100, 0b0110},
    {"FetchAndNand", [](int64_t* w, int64_t n) { return VykAtomicFetchAndNand(w, n); }, 0b1100, 0b1010, 0b1100, ~int64_t(0b1000)},
    {"IncrementAndFetch", [](int64_t* w, int64_t) { return VykAtomicIncrementAndFetch(w); }, 3, 0, 4, 4},
    {"DecrementAndFetch", [](int64_t* w, int64_t) { return VykAtomicDecrementAndFetch(w); }, 3, 0, 2, 2},
    {"AddAndFetch", [](int64_t* w, int64_t n) { return VykAtomicAddAndFetch(w, n); }, 3, 10, 13, 13},
    {"SubtractAndFetch", [](int64_t* w, int64_t n) { return VykAtomicSubtractAndFetch(w, n); }, 3, 10, -7, -7},
    {"OrAndFetch", [](int64_t* w, int64_t n) { return VykAtomicOrAndFetch(w, n); }, 0b1100, 0b1010, 0b1110, 0b1110},
    {"AndAndFetch", [](int64_t* w, int64_t n) { return VykAtomicAndAndFetch(w, n); }, 0b1100, 0b1010, 0b1000, 0b1000},
    {"XorAndFetch", [](int64_t* w, int64_t n) { return VykAtomicXorAndFetch(w, n); }, 0b1100, 0b1010, 0b0110, 0b0110},
    {"NandAndFetch", [](int64_t* w, int64_t n) { return VykAtomicNandAndFetch(w, n); }, 0b1100, 0b1010, ~int64_t(0b1000), ~int64_t(0b1000)},
    // Arithmetic wraps around at the ends of the 64-bit range.
    {"IncrementAndFetch wraps", [](int64_t* w, int64_t) { return VykAtomicIncrementAndFetch(w); }, INT64_MAX, 0, INT64_MIN, INT64_MIN},
    {"SubtractAndFetch wraps", [](int64_t* w, int64_t n) { return VykAtomicSubtractAndFetch(w, n); }, INT64_MIN, 1, INT64_MAX, INT64_MAX},
    {"AddAndFetch wraps", [](int64_t* w, int64_t n) { return VykAtomicAddAndFetch(w, n); }, INT64_MAX, INT64_MAX, -2, -2},
};

} // namespace vyk_atomic_test

TEST(AtomicOperations, EachOperationGivesItsResultAndLeavesItsWord)
{
    for (const auto& c : vyk_atomic_test::kOperations) {
        // A fresh word for each row keeps the rows independent. The alignment is spelled out
        // because some 32-bit platforms align int64_t to 4 bytes only.
        alignas(8) int64_t word = c.start;
        EXPECT_EQ(c.apply(&word, c.n), c.result) << c.name;
        EXPECT_EQ(word, c.after) << c.name;
    }
}

TEST(AtomicOperations, CompareAndSwapStoresOnlyOnAMatch)
{
    alignas(8) int64_t word = 5;
    // The stored 5 does not match 4, so the swap reports false and 9 is not stored; the second
    // call names the right value and succeeds.
    EXPECT_FALSE(VykAtomicCompareAndSwap(&word, 4, 9));
    EXPECT_EQ(word, 5);
    EXPECT_TRUE(VykAtomicCompareAndSwap(&word, 5, 9));
    EXPECT_EQ(word, 9);
}

TEST(AtomicOperations, ConcurrentUpdatesLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    alignas(8) int64_t counter = 0;
    alignas(8) int64_t bits = 0;
    alignas(8) int64_t casTotal = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it while the thread runs. The words are
        // captured by reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // One round adds 1 + 2 - 1 = 2, hence the factor 2 in the final check: 4 * 20000 *
                // 2 = 160000. Mixing three kinds of call shows that they are atomic against each
                // other too.
                VykAtomicIncrement(&counter);
                VykAtomicFetchAndAdd(&counter, 2);
                VykAtomicDecrementAndFetch(&counter);
                int64_t seen = VykAtomicLoad(&casTotal);
                // The swap fails when another thread raised casTotal after the load. seen is then
                // out of date and must be loaded again, or the loop would go on failing.
                while (!VykAtomicCompareAndSwap(&casTotal, seen, seen + 1))
                    seen = VykAtomicLoad(&casTotal);
            }
            // Thread t sets bit t, so four threads must leave 1111, which is 15; a lost update
            // would leave a zero bit.
            VykAtomicOr(&bits, int64_t(1) << t);
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, int64_t(kThreads) * kRounds * 2);
    EXPECT_EQ(casTotal, int64_t(kThreads) * kRounds);
    EXPECT_EQ(bits, (int64_t(1) << kThreads) - 1);
}

TEST(AtomicOperations, TestAndSetLetsExactlyOneThreadTakeTheFlag)
{
    constexpr int kThreads = 8;
    alignas(8) int64_t flag = 0;
    alignas(8) int64_t winners = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // The call returns the former value, so 0 means that this thread found the flag free.
            // Nothing clears the flag again, so later threads read 1 and the total is one however
            // the threads are scheduled.
            if (VykAtomicTestAndSet(&flag) == 0)
                VykAtomicIncrement(&winners);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(flag, 1);
}
