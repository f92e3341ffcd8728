/*
 * Checks the growth, resizing, insertion, removal and copying of VykArray, along with its
 * behaviour on refused or failing requests. Many tests install allocation hooks that fill memory
 * with marker bytes, so that a zero found in a slot must have been written by the array. The hooks
 * also log the reallocation sizes in a global list, which one test compares with the expected
 * capacities. A hook object must be created before the arrays it serves and outlive them, because
 * blocks from these hooks can be released only by their own free function.
 */
#include "vyksdk/foundation/VykArray.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vyk_array_test {

// Allocation hooks that record reallocation sizes, fill fresh bytes with 0xCD,
// always move a reallocated block and fill freed blocks with 0xDD, so that
// reads of uninitialised or stale memory show up as wrong values.
std::vector<size_t> gReallocSizes;

// The 16 bytes in front of the returned pointer hold the requested size, which PoisonFree and
// PoisonRealloc read back. A header of 16 rather than sizeof(size_t) keeps the 16-byte alignment
// that malloc commonly gives.
void* PoisonMalloc(size_t size)
{
    char* raw = static_cast<char*>(std::malloc(size + 16));
    std::memcpy(raw, &size, sizeof size);
    std::memset(raw + 16, 0xCD, size);
    return raw + 16;
}

void* PoisonCalloc(size_t count, size_t size)
{
    void* block = PoisonMalloc(count * size);
    // Overwrites the 0xCD marker, since memory from a calloc hook has to read as zero.
    std::memset(block, 0, count * size);
    return block;
}

void PoisonFree(void* block)
{
    if (!block)
        return;
    // Steps back to the address that malloc returned. This works only for blocks made by
    // PoisonMalloc.
    char* raw = static_cast<char*>(block) - 16;
    size_t size = 0;
    std::memcpy(&size, raw, sizeof size);
    // Must come before the release, and covers just the bytes the caller asked for.
    std::memset(block, 0xDD, size);
    std::free(raw);
}

void* PoisonRealloc(void* block, size_t size)
{
    // The logged size is the whole block the array requested, including the array's own 16 bytes
    // beside the elements.
    gReallocSizes.push_back(size);
    void* grown = PoisonMalloc(size);
    if (block) {
        size_t old = 0;
        std::memcpy(&old, static_cast<char*>(block) - 16, sizeof old);
        // Copies the smaller of the two sizes, so shrinking does not write past the new block and
        // growing leaves the extra bytes at 0xCD.
        std::memcpy(grown, block, old < size ? old : size);
        PoisonFree(block);
    }
    return grown;
}

// Stands for exhausted memory. Like a failing realloc, it leaves the old block as it was.
void* NullRealloc(void*, size_t) { return nullptr; }

struct PoisonHooks {
    // These initialisers run before the constructor body, so they read the previous handlers
    // before the body replaces them.
    VykMallocHandler m = VykGetMallocHandler();
    VykCallocHandler c = VykGetCallocHandler();
    VykReallocHandler r = VykGetReallocHandler();
    VykFreeHandler f = VykGetFreeHandler();
    PoisonHooks()
    {
        gReallocSizes.clear();
        VykSetMallocHandler(PoisonMalloc);
        VykSetCallocHandler(PoisonCalloc);
        VykSetReallocHandler(PoisonRealloc);
        VykSetFreeHandler(PoisonFree);
    }
    ~PoisonHooks()
    {
        // Any array still alive at this point would later pass its block to the wrong free
        // function. Declaring the hooks first in a scope avoids this, as locals are destroyed in
        // reverse order.
        VykSetMallocHandler(m);
        VykSetCallocHandler(c);
        VykSetReallocHandler(r);
        VykSetFreeHandler(f);
    }
};

// At 32 bytes an element, against 4 for int, this shows whether block sizes follow the element
// type.
struct Record {
    double x, y, z, w;
    bool operator==(const Record&) const = default;
};

// Takes the elements up to the count only, so spare capacity does not show up in comparisons.
std::vector<int> Contents(const VykArray<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

VykArray<int> Make(std::initializer_list<int> values)
{
    // Adding one at a time makes the capacity double, and several tests depend on the result: two
    // values give capacity 2, three or four give 4, and five give 8.
    VykArray<int> array;
    for (int v : values)
        array.Add(v);
    return array;
}

// Capacities after each of five insertions, and the block sizes requested.
template <typename T>
std::vector<int> CapacitiesOfFiveInserts(bool exact, std::vector<size_t>& blockSizes)
{
    PoisonHooks hooks;
    VykArray<T> array;
    std::vector<int> capacities;
    for (int i = 0; i < 5; ++i) {
        array.InsertAt(array.GetCount(), T{}, exact);
        capacities.push_back(array.GetCapacity());
    }
    // The log is copied out because the next PoisonHooks clears it.
    blockSizes = gReallocSizes;
    return capacities;
}


TEST(VykArray, EmptyArrayHoldsNoBlock)
{
    VykArray<int> array;
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetArray(), nullptr);
    EXPECT_EQ(array.Find(1), -1);
    EXPECT_EQ(array.RemoveIt(1), -1);
    EXPECT_FALSE(array.RemoveAt(0));
    EXPECT_FALSE(array.SetAt(0, 1));
    array.RemoveLast();
    EXPECT_TRUE(array.Resize(0));
    array.Clear();
    VykArray<int> copy(array);
    EXPECT_EQ(copy.GetArray(), nullptr);
    // The object is a single pointer, so the count and capacity must be kept in the block. An
    // empty array therefore needs no block to report 0 for both.
    EXPECT_EQ(sizeof(VykArray<Record>), sizeof(void*));
}

TEST(VykArray, InsertionDoublesTheCapacityOrAddsOneInExactMode)
{
    struct Case {
        bool exact;
        std::vector<int> capacities;
    };
    const Case cases[] = {
        {false, {1, 2, 4, 4, 8}},
        {true, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exact ? "exact" : "doubling");
        std::vector<size_t> blockSizes;
        EXPECT_EQ(CapacitiesOfFiveInserts<int>(c.exact, blockSizes), c.capacities);
        std::vector<int> grown = c.capacities;
        // An insertion that fits requests no block, so repeated capacities are dropped: {1, 2, 4,
        // 4, 8} becomes {1, 2, 4, 8}. For int this gives blocks of 20, 24, 32 and 48 bytes.
        grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
        std::vector<size_t> expectedSizes;
        for (int capacity : grown)
            expectedSizes.push_back(16 + capacity * sizeof(int));
        EXPECT_EQ(blockSizes, expectedSizes);

        EXPECT_EQ(CapacitiesOfFiveInserts<Record>(c.exact, blockSizes), c.capacities);
        expectedSizes.clear();
        for (int capacity : grown)
            expectedSizes.push_back(16 + capacity * sizeof(Record));
        EXPECT_EQ(blockSizes, expectedSizes);
    }
}

TEST(VykArray, GrowthStopsAtTheLargestInt32Capacity)
{
    struct Case {
        int capacity;
        bool exact;
        int next;
    };
    // Doubling 1 << 30 would give 2^31, one more than an int holds, so the result stops at
    // INT_MAX. From INT_MAX there is no larger capacity, and -1 reports that.
    const Case cases[] = {
        {0, false, 1},          {0, true, 1},          {1, false, 2},         {1, true, 2},
        {4, false, 8},          {4, true, 5},          {1 << 30, false, INT_MAX},
        {INT_MAX - 1, true, INT_MAX}, {INT_MAX, false, -1}, {INT_MAX, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VykArrayCore::NextCapacity(c.capacity, c.exact), c.next) << c.capacity << " exact " << c.exact;
}

TEST(VykArray, InsertAtClampsThePositionAndRefusesNegativeIndexes)
{
    struct Case {
        int index;
        int position;
        std::vector<int> result;
    };
    const Case cases[] = {
        {0, 0, {7, 10, 20, 30}},  {1, 1, {10, 7, 20, 30}},  {3, 3, {10, 20, 30, 7}},
        {100, 3, {10, 20, 30, 7}}, {-1, -1, {10, 20, 30}}, {INT_MIN, -1, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        VykArray<int> array = Make({10, 20, 30});
        // An index past the end is clamped to the count, so 100 appends at 3 and the position used
        // is returned. A negative index returns -1 and inserts nothing.
        EXPECT_EQ(array.InsertAt(c.index, 7), c.position) << c.index;
        EXPECT_EQ(Contents(array), c.result) << c.index;
    }
}

TEST(VykArray, InsertingAnElementOfTheSameArrayInsertsItsValueBeforeTheMove)
{
    struct Case {
        bool full; // the block must move to make room
        int from;
        int to;
        std::vector<int> result;
    };
    const Case cases[] = {
        {false, 1, 0, {2, 1, 2, 3}},
        {false, 2, 1, {1, 3, 2, 3}},
        {true, 1, 0, {2, 1, 2, 3}},
        {true, 0, 3, {1, 2, 3, 1}},
    };
    PoisonHooks hooks;
    for (const Case& c : cases) {
        // Three added values leave one spare slot, so the insertion happens in place. Resize(3)
        // below trims the capacity to 3 and forces a new block.
        VykArray<int> array = Make({1, 2, 3});
        if (c.full)
            array.Resize(3);
        // Inserting element 1 at index 0 first moves 1 into slot 1. Reading the source only then
        // would insert 1 instead of 2, and after a block move it would read 0xDD bytes.
        EXPECT_EQ(array.InsertAt(c.to, array[c.from]), c.to);
        EXPECT_EQ(Contents(array), c.result) << "from " << c.from << " to " << c.to << " full " << c.full;
    }
}

TEST(VykArray, ResizeSetsCountAndCapacityExactlyAndZeroFills)
{
    PoisonHooks hooks;
    VykArray<int> array;
    EXPECT_TRUE(array.Resize(3));
    EXPECT_EQ(Contents(array), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(array.GetCapacity(), 3);
    EXPECT_TRUE(array.Resize(0));
    EXPECT_EQ(array.GetArray(), nullptr);

    array = Make({5, 6, 7});
    array.RemoveLast(); // capacity 4 holds a stale 7 in slot 2
    // The capacity already suffices, but slot 2 must still be cleared or the removed 7 would
    // reappear. The spare slot is also given up, which brings the capacity from 4 to 3.
    EXPECT_TRUE(array.Resize(3));
    EXPECT_EQ(Contents(array), (std::vector<int>{5, 6, 0}));
    EXPECT_EQ(array.GetCapacity(), 3);

    EXPECT_TRUE(array.Resize(1));
    EXPECT_EQ(Contents(array), std::vector<int>{5});
    EXPECT_EQ(array.GetCapacity(), 1);

    EXPECT_FALSE(array.Resize(-1));
    EXPECT_EQ(Contents(array), std::vector<int>{5});
}

TEST(VykArray, GrowAddsToTheCountAndRefusesToPassInt32)
{
    VykArray<int> array = Make({1, 2});
    EXPECT_TRUE(array.Grow(2));
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(array.GetCapacity(), 4);

    int* before = array.GetArray();
    // The count 2 plus INT_MAX does not fit in an int. The unchanged pointer below shows that the
    // refusal comes before any reallocation.
    EXPECT_FALSE(array.Grow(INT_MAX));
    EXPECT_FALSE(array.Grow(-5));
    EXPECT_EQ(array.GetArray(), before);
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 0, 0}));
}

TEST(VykArray, ForOverwriteResizesKeepTheOldElementsAndLeaveTheNewToTheCaller)
{
    PoisonHooks hooks;
    VykArray<int> array = Make({1, 2});
    array.RemoveLast(); // a stale 2 stays in the spare slot
    // The count is 1 after the removal, so growing by 3 gives 4. Slots 1 to 3 have no defined
    // content until the loop below writes them, and nothing may read them before that.
    EXPECT_TRUE(array.GrowForOverwrite(3));
    EXPECT_EQ(array.GetCount(), 4);
    EXPECT_EQ(array.GetCapacity(), 4);
    EXPECT_EQ(array[0], 1);
    for (int i = 1; i < 4; ++i)
        array[i] = 10 * i;
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 10, 20, 30}));

    EXPECT_TRUE(array.ResizeForOverwrite(2));
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 10}));
    EXPECT_EQ(array.GetCapacity(), 2);
    // The zeroing resize still zeroes what follows.
    EXPECT_TRUE(array.Resize(4));
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 10, 0, 0}));

    // Refused sizes change nothing.
    int* before = array.GetArray();
    // The refused sizes are negative or would take the count past an int, and in each case the
    // block and its contents stay as they are.
    EXPECT_FALSE(array.ResizeForOverwrite(-1));
    EXPECT_FALSE(array.GrowForOverwrite(INT_MAX));
    EXPECT_FALSE(array.GrowForOverwrite(-5));
    EXPECT_EQ(array.GetArray(), before);
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 10, 0, 0}));

    EXPECT_TRUE(array.ResizeForOverwrite(0));
    EXPECT_EQ(array.GetArray(), nullptr);
    VykArray<Record> records;
    ASSERT_TRUE(records.ResizeForOverwrite(3));
    EXPECT_EQ(records.GetCount(), 3);
    EXPECT_EQ(records.GetCapacity(), 3);
}

TEST(VykArray, ReserveKeepsTheCountAndSetAtStaysInsideTheCapacity)
{
    PoisonHooks hooks;
    VykArray<int> array = Make({1, 2});
    EXPECT_FALSE(array.Reserve(0));
    EXPECT_FALSE(array.Reserve(-3));
    EXPECT_TRUE(array.Reserve(2));
    EXPECT_EQ(array.GetCapacity(), 2);

    EXPECT_TRUE(array.Reserve(10));
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array.GetCapacity(), 10);
    // Goes through the raw pointer, because operator[] stops the program for an index outside the
    // count, which is still 2.
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(array.GetArray()[i], 0) << i;

    // Writing past the count but inside the capacity raises the count to index + 1 = 6. Slots 2 to
    // 4 become elements without being written, so it matters that spare slots are zero.
    EXPECT_TRUE(array.SetAt(5, 9));
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 0, 0, 0, 9}));
    EXPECT_TRUE(array.SetAt(0, 4));
    EXPECT_EQ(array.GetCount(), 6);
    // Index 10 equals the capacity and is refused: SetAt does not allocate.
    for (int index : {10, 11, -1, INT_MIN})
        EXPECT_FALSE(array.SetAt(index, 8)) << index;
    EXPECT_EQ(Contents(array), (std::vector<int>{4, 2, 0, 0, 0, 9}));
}

TEST(VykArray, SlotsGainedByDoublingReadAsZero)
{
    PoisonHooks hooks;
    VykArray<int> array = Make({1, 2, 3, 4, 5});
    // SetAt(7) below succeeds only if slot 7 exists, so the test stops here if the capacity is
    // smaller.
    ASSERT_EQ(array.GetCapacity(), 8);
    EXPECT_TRUE(array.SetAt(7, 8));
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 3, 4, 5, 0, 0, 8}));
}

TEST(VykArray, RemovalShiftsDownKeepsTheCapacityAndChecksTheIndex)
{
    VykArray<int> array = Make({1, 2, 3, 2});
    EXPECT_TRUE(array.RemoveAt(0));
    EXPECT_EQ(Contents(array), (std::vector<int>{2, 3, 2}));
    EXPECT_EQ(array.GetCapacity(), 4);
    // Index 3 was valid before the removal and now equals the count, so it is refused.
    for (int index : {-1, 3, 100})
        EXPECT_FALSE(array.RemoveAt(index)) << index;

    EXPECT_EQ(array.Find(2), 0);
    // Removes the first match and returns the index it had, or -1 if there is none.
    EXPECT_EQ(array.RemoveIt(3), 1);
    EXPECT_EQ(array.RemoveIt(3), -1);
    EXPECT_EQ(Contents(array), (std::vector<int>{2, 2}));
    array.RemoveLast();
    array.RemoveLast();
    // The array is already empty here, so this call must do nothing and not take the count below
    // 0.
    array.RemoveLast();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 4);
}

TEST(VykArray, CopiesAreExactSizedAndIndependent)
{
    PoisonHooks hooks;
    VykArray<Record> source;
    for (int i = 0; i < 3; ++i)
        source.Add(Record{double(i), 0, 0, 0});
    ASSERT_EQ(source.GetCapacity(), 4);

    VykArray<Record> target;
    // The larger capacity shows that assignment does not keep the target's old room: it ends at 3,
    // the count of the source, not at 8 or at the source's 4.
    target.Reserve(8);
    target = source;
    EXPECT_EQ(target.GetCount(), 3);
    EXPECT_EQ(target.GetCapacity(), 3);
    source[0].x = 42;
    EXPECT_EQ(target[0].x, 0);
    EXPECT_EQ(target[2].x, 2);

    VykArray<Record> copy(target);
    EXPECT_EQ(copy.GetCapacity(), 3);
    EXPECT_NE(copy.GetArray(), target.GetArray());
    const VykArray<Record>& self = copy;
    // Self-assignment must not release the block before copying from it. With these hooks the
    // freed block would read as 0xDD bytes.
    copy = self;
    EXPECT_EQ(copy.GetCount(), 3);

    const VykArray<Record> empty;
    copy = empty;
    EXPECT_EQ(copy.GetArray(), nullptr);

    VykArray<Record> moved(std::move(target));
    EXPECT_EQ(moved.GetCount(), 3);
    // The move hands over the block itself and leaves the source as an empty array that can still
    // be queried.
    EXPECT_EQ(target.GetArray(), nullptr);
}

TEST(VykArray, FailedAllocationLeavesTheArrayUnchanged)
{
    VykArray<int> array = Make({1, 2});
    const VykReallocHandler saved = VykGetReallocHandler();
    // Installed only after Make, which needs working allocation. At count 2 and capacity 2 the
    // array is full, so each of the three calls below has to allocate.
    VykSetReallocHandler(NullRealloc);
    EXPECT_THROW(array.Add(3), std::bad_alloc);
    EXPECT_THROW(array.Reserve(100), std::bad_alloc);
    EXPECT_THROW(array.Resize(5), std::bad_alloc);
    // Restored before the checks, since copying or growing an array would fail until then.
    VykSetReallocHandler(saved);
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 2}));
    EXPECT_EQ(array.GetCapacity(), 2);
}

TEST(VykArrayDeathTest, ElementAccessOutsideTheCountStopsTheProgram)
{
    VykArray<int> array = Make({1, 2, 3});
    // Slot 2 is still allocated after this, so the death below shows that the index is checked
    // against the count and not the capacity.
    array.RemoveLast();
    // The statement runs in a child process, so this process and its array go on to the next
    // check.
    EXPECT_DEATH(array[2] = 5, "index 2 is outside the 2 elements");
    EXPECT_DEATH(array[-1] = 5, "index -1");
}

} // namespace vyk_array_test
