/*
 * Pins down the locking and editing rules of the layer element array. Reading and writing pass
 * through counted locks or through pointers that must be returned with Release, and operations
 * report their outcome through GetStatus, so a check of the status has to follow the call it
 * concerns. A table of lock states is run against the same set of operations; further tests cover
 * typed views, index limits, growth, searching and assignment. Some calls name the base class
 * explicitly to reach the typed, status-reporting versions beneath the template's own.
 */
#include "vyksdk/scene/geometry/VykLayerElementArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vyk_layer_element_array_test {

using IntArray = VykLayerElementArrayTemplate<int>;

void Fill(IntArray& array, std::initializer_list<int> values)
{
    for (int value : values)
        array.Add(value);
}

// Release write locks before calling this: a write-locked array reports a count of -1, so the loop
// would not run and the result would be empty.
std::vector<int> Values(IntArray& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

// A lock state to put a fresh array of (1, 2, 3) into; the pointer is what
// GetLocked handed out, if anything.
struct LockState
{
    const char* name;
    // Returns null for the states that take a bare lock, which are undone with the unlock calls. A
    // non-null pointer has to go back through Release instead.
    std::function<void*(IntArray&)> enter;
    // -1 means that the count cannot be read while the array is write-locked; it is not a size.
    int count;
    VykLayerElementArrayStatus countStatus;
    VykLayerElementArrayStatus addStatus;
    // Tells whether AddMultiple(2) takes the three values to five or leaves them at three.
    bool addChanges;
    VykLayerElementArrayStatus getAtStatus;
    bool readGranted;
    VykLayerElementArrayStatus readStatus;
    bool writeGranted;
    VykLayerElementArrayStatus writeStatus;
};

// Reading shares and writing excludes: a read lock still grants read pointers but refuses adding
// and write pointers. A bare write lock lets the array grow, while a write pointer that is out
// does not (LockHeld). A second write pointer is granted on top of a write one but refused on top
// of a read-write one.
const LockState kLockStates[] = {
    {"free", [](IntArray&) -> void* { return nullptr; }, 3, eVykArraySuccess, eVykArraySuccess, true,
     eVykArraySuccess, true, eVykArraySuccess, true, eVykArraySuccess},
    {"read lock", [](IntArray& a) -> void* { a.ReadLock(); return nullptr; }, 3, eVykArraySuccess,
     eVykArrayReadLocked, false, eVykArraySuccess, true, eVykArraySuccess, false, eVykArrayLockConflict},
    {"write lock", [](IntArray& a) -> void* { a.WriteLock(); return nullptr; }, -1, eVykArrayWriteLocked,
     eVykArraySuccess, true, eVykArrayWriteLocked, false, eVykArrayLockConflict, true, eVykArraySuccess},
    {"read pointer", [](IntArray& a) -> void* { return a.GetLocked(eVykArrayAccessRead); }, 3, eVykArraySuccess,
     eVykArrayReadLocked, false, eVykArraySuccess, true, eVykArraySuccess, false, eVykArrayLockConflict},
    {"write pointer", [](IntArray& a) -> void* { return a.GetLocked(eVykArrayAccessWrite); }, -1,
     eVykArrayWriteLocked, eVykArrayLockHeld, false, eVykArrayWriteLocked, false, eVykArrayLockConflict, true,
     eVykArraySuccess},
    {"read-write pointer", [](IntArray& a) -> void* { return a.GetLocked(eVykArrayAccessReadWrite); }, -1,
     eVykArrayWriteLocked, eVykArrayLockHeld, false, eVykArrayWriteLocked, false, eVykArrayLockConflict, false,
     eVykArrayLockHeld},
};


TEST(LayerElementArrayLocks, EachLockStateAllowsOrRefusesTheOperations)
{
    for (const LockState& state : kLockStates) {
        SCOPED_TRACE(state.name);
        // Each block below builds its own array through this, because the operation under test
        // changes the status and often the locks too.
        const auto fresh = [&](IntArray& array) {
            Fill(array, {1, 2, 3});
            return state.enter(array);
        };
        {
            IntArray array;
            fresh(array);
            EXPECT_EQ(array.GetCount(), state.count);
            EXPECT_EQ(array.GetStatus(), state.countStatus);
        }
        {
            IntArray array;
            void* pointer = fresh(array);
            array.AddMultiple(2);
            EXPECT_EQ(array.GetStatus(), state.addStatus);
            if (pointer)
                array.Release(&pointer, eVykInt);
            // ReadUnlock returns the number of read locks still held, so the loop runs until none
            // is left and also ends at once when there were none.
            while (array.ReadUnlock() > 0) {
            }
            array.WriteUnlock();
            EXPECT_FALSE(array.IsInUse());
            // The count is readable again only now that the locks are gone, which is why the
            // effect of adding is checked last.
            EXPECT_EQ(array.GetCount(), state.addChanges ? 5 : 3);
        }
        {
            IntArray array;
            fresh(array);
            int value = -1;
            EXPECT_EQ(array.VykLayerElementArray::GetAt(1, &value, eVykInt), state.getAtStatus == eVykArraySuccess);
            EXPECT_EQ(array.GetStatus(), state.getAtStatus);
            // A refused read does not leave the output alone: the -1 put in beforehand is
            // overwritten with 0.
            EXPECT_EQ(value, state.getAtStatus == eVykArraySuccess ? 2 : 0);
        }
        {
            IntArray array;
            fresh(array);
            int* pointer = array.GetLocked(eVykArrayAccessRead);
            EXPECT_EQ(pointer != nullptr, state.readGranted);
            EXPECT_EQ(array.GetStatus(), state.readStatus);
        }
        {
            IntArray array;
            fresh(array);
            int* pointer = array.GetLocked(eVykArrayAccessWrite);
            EXPECT_EQ(pointer != nullptr, state.writeGranted);
            EXPECT_EQ(array.GetStatus(), state.writeStatus);
        }
    }
}

TEST(LayerElementArrayLocks, ReleasingEveryPointerFreesTheArray)
{
    IntArray array;
    Fill(array, {1, 2, 3});
    int* first = array.GetLocked(eVykArrayAccessRead);
    int* second = array.GetLocked(eVykArrayAccessRead);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(array.GetReadLockCount(), 2);
    // Release gives back one lock and nulls the caller's pointer. One read lock remains, so the
    // next add is refused; after the second release an add works, and the count is 3 + 1 = 4.
    array.Release(&first);
    EXPECT_EQ(first, nullptr);
    array.AddMultiple(1);
    EXPECT_EQ(array.GetStatus(), eVykArrayReadLocked);
    array.Release(&second);
    EXPECT_FALSE(array.IsInUse());
    array.AddMultiple(1);
    EXPECT_EQ(array.GetStatus(), eVykArraySuccess);
    EXPECT_EQ(array.GetCount(), 4);
}

TEST(LayerElementArrayLocks, WriteAccessGivesZeroesAndReadWriteKeepsTheValues)
{
    IntArray array;
    Fill(array, {4, 5, 6});
    int* values = array.GetLocked(eVykArrayAccessReadWrite);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[2], 6);
    values[2] = 60;
    array.Release(&values);
    EXPECT_EQ(Values(array), (std::vector<int>{4, 5, 60}));

    // Write access does not show the old values: the 4, 5, 60 are gone and zeroes stand in their
    // place. Slots the caller leaves unwritten stay 0 after the release, hence 0, 7, 0.
    values = array.GetLocked(eVykArrayAccessWrite);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[2], 0);
    values[1] = 7;
    array.Release(&values);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 7, 0}));
}

TEST(LayerElementArrayLocks, OverwriteLockSizesTheArrayAndKeepsWhatIsWritten)
{
    // Growing from values already there, shrinking, and from no block at all;
    // every value is written through the pointer before its release.
    struct Case
    {
        std::vector<int> before;
        int count;
    };
    const Case cases[] = {{{1, 2, 3}, 9}, {{1, 2, 3, 4, 5, 6}, 2}, {{}, 5}, {{7}, 1}};
    for (const Case& c : cases) {
        IntArray array;
        for (int value : c.before)
            array.Add(value);
        int* values = array.LockForOverwrite(c.count);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(array.GetCount(), -1) << "write-locked until released";
        std::vector<int> expected;
        for (int i = 0; i < c.count; ++i) {
            values[i] = 100 + i;
            expected.push_back(100 + i);
        }
        array.Release(&values);
        EXPECT_EQ(values, nullptr);
        EXPECT_EQ(array.GetStatus(), eVykArraySuccess);
        EXPECT_EQ(Values(array), expected);
        // Add returns the index of the new value, which equals the count before it: 9 after the
        // first case.
        EXPECT_EQ(array.Add(1), c.count) << "the array grows on as usual";
    }

    // Refused: nothing to hand out, or a pointer already out.
    IntArray array;
    Fill(array, {1, 2});
    EXPECT_EQ(array.LockForOverwrite(0), nullptr);
    EXPECT_EQ(array.GetStatus(), eVykArrayInvalidArgument);
    int* read = array.GetLocked(eVykArrayAccessRead);
    // Refused because a read pointer is out: resizing could move the block it points into. The two
    // values are unchanged.
    EXPECT_EQ(array.LockForOverwrite(4), nullptr);
    array.Release(&read);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2}));
}

TEST(LayerElementArrayLocks, AForeignPointerChangesNothing)
{
    IntArray array;
    IntArray other;
    Fill(array, {1});
    Fill(other, {2});
    int* mine = array.GetLocked(eVykArrayAccessRead);
    int* foreign = other.GetLocked(eVykArrayAccessRead);
    // Release nulls the pointer it accepts, so a copy is passed in. This keeps foreign valid for
    // the comparison and for its proper release further down.
    int* passed = foreign;
    array.Release(&passed);
    EXPECT_EQ(array.GetStatus(), eVykArrayForeignPointer);
    EXPECT_EQ(passed, foreign);
    // The array's own pointer still holds its read lock.
    EXPECT_EQ(array.GetReadLockCount(), 1);
    array.Release(&mine);
    other.Release(&foreign);
    EXPECT_FALSE(array.IsInUse());
    EXPECT_FALSE(other.IsInUse());
}

TEST(LayerElementArrayLocks, ARefusedLockKeepsThePointerAlreadyOut)
{
    IntArray array;
    Fill(array, {1, 2});
    int* mine = array.GetLocked(eVykArrayAccessRead);
    ASSERT_NE(mine, nullptr);
    // A view in a type that int does not convert to is refused.
    void* refused = array.GetLocked(eVykArrayAccessRead, eVykDouble4x4);
    EXPECT_EQ(refused, nullptr);
    // The refused view took no lock: the count is still the one lock of mine, and a single release
    // frees the array.
    EXPECT_EQ(array.GetReadLockCount(), 1);
    // A read-write view refused for the read lock leaves the status as it was.
    const VykLayerElementArrayStatus before = array.GetStatus();
    EXPECT_EQ(array.GetLocked(eVykArrayAccessReadWrite), nullptr);
    EXPECT_EQ(array.GetStatus(), before);
    array.Release(&mine);
    EXPECT_FALSE(array.IsInUse());
}

TEST(LayerElementArrayLocks, ASecondWriteViewZeroesTheValuesWhereTheFirstPoints)
{
    IntArray array;
    Fill(array, {1, 2, 3, 4, 5});
    int* first = array.GetLocked(eVykArrayAccessWrite);
    ASSERT_NE(first, nullptr);
    first[0] = 9;
    int* second = array.GetLocked(eVykArrayAccessWrite);
    // Both views share one block, so zeroing for the second also wipes the 9 written through the
    // first. Each view still needs its own release before the array is free.
    ASSERT_EQ(second, first);
    EXPECT_EQ(first[0], 0);
    first[4] = 7; // the first view still points into the array's block
    array.Release(&second);
    array.Release(&first);
    EXPECT_FALSE(array.IsInUse());
    EXPECT_EQ(Values(array), (std::vector<int>{0, 0, 0, 0, 7}));
}

TEST(LayerElementArrayViews, AConvertedViewReachesTheArrayOnlyOnAWritingRelease)
{
    VykLayerElementArrayTemplate<VykVector4> array;
    array.Add(VykVector4(1.0, 2.0, 3.0, 1.0));
    array.Add(VykVector4(4.0, 5.0, 6.0, 1.0));

    // A view in another type is a converted copy, with the stride of the view's type for as long
    // as it is out. Writes to it do not reach the array at once, and for a read view they are
    // dropped on release.
    void* view = array.GetLocked(eVykArrayAccessRead, eVykDouble3);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(array.GetStride(), sizeof(VykDouble3));
    auto* narrow = static_cast<VykDouble3*>(view);
    EXPECT_EQ(narrow[1][0], 4.0);
    EXPECT_EQ(narrow[1][2], 6.0);
    narrow[1][0] = 40.0;
    EXPECT_EQ(array.GetAt(1)[0], 4.0);
    array.Release(&view, eVykDouble3);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(array.GetAt(1)[0], 4.0);
    EXPECT_EQ(array.GetStride(), sizeof(VykVector4));

    view = array.GetLocked(eVykArrayAccessReadWrite, eVykDouble3);
    ASSERT_NE(view, nullptr);
    static_cast<VykDouble3*>(view)[1][0] = 40.0;
    EXPECT_EQ(array.GetCount(), -1);
    // The release converts the view back and stores it. Values the caller did not touch, such as
    // the 6.0 beside the 40.0, come back unchanged.
    array.Release(&view, eVykDouble3);
    EXPECT_EQ(array.GetStatus(), eVykArraySuccess);
    EXPECT_EQ(array.GetAt(1)[0], 40.0);
    EXPECT_EQ(array.GetAt(1)[2], 6.0);
    EXPECT_EQ(array.GetAt(0)[1], 2.0);
    EXPECT_FALSE(array.IsInUse());
}

TEST(LayerElementArrayViews, TypeZeroOnAReferenceArrayGivesItsOwnElements)
{
    int objects[2];
    VykLayerElementArrayTemplate<int*> array;
    array.Add(&objects[0]);
    array.Add(&objects[1]);
    void* own = array.GetLocked(eVykArrayAccessRead, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(static_cast<int**>(own)[1], &objects[1]);
    array.Release(&own, 0);
    EXPECT_FALSE(array.IsInUse());

    // Type 0 stands for the array's own type on every array.
    IntArray numbers;
    Fill(numbers, {3});
    void* elements = numbers.GetLocked(eVykArrayAccessRead, 0);
    ASSERT_NE(elements, nullptr);
    // Asking for the own type needs no conversion, so the pointer is the array's block itself.
    EXPECT_EQ(elements, numbers.GetRawPointer());
    EXPECT_EQ(numbers.GetStride(), sizeof(int));
    numbers.Release(&elements, 0);
    EXPECT_EQ(numbers.GetReadLockCount(), 0);
}

TEST(LayerElementArrayEdits, IndexesOutsideTheArrayAreRefused)
{
    struct Case
    {
        const char* operation;
        int index;
        VykLayerElementArrayStatus status;
        std::vector<int> after;
    };
    // With three values, insert accepts 0 to 3, where 3 appends, while set and remove stop at 2. A
    // refused call leaves the values as they were.
    const Case cases[] = {
        {"insert", 3, eVykArraySuccess, {1, 2, 3, 9}},
        {"insert", 4, eVykArrayInvalidArgument, {1, 2, 3}},
        {"insert", -1, eVykArrayInvalidArgument, {1, 2, 3}},
        {"insert", 0, eVykArraySuccess, {9, 1, 2, 3}},
        {"set", 2, eVykArraySuccess, {1, 2, 9}},
        {"set", 3, eVykArrayInvalidArgument, {1, 2, 3}},
        {"set", -1, eVykArrayInvalidArgument, {1, 2, 3}},
        {"remove", 1, eVykArraySuccess, {1, 3}},
        {"remove", 3, eVykArrayInvalidArgument, {1, 2, 3}},
        {"remove", -1, eVykArrayInvalidArgument, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " at " + std::to_string(c.index));
        IntArray array;
        Fill(array, {1, 2, 3});
        const std::string operation = c.operation;
        if (operation == "insert")
            array.InsertAt(c.index, 9);
        else if (operation == "set")
            array.SetAt(c.index, 9);
        else
            array.RemoveAt(c.index);
        // Read before Values, whose GetCount and GetAt calls set the status themselves.
        EXPECT_EQ(array.GetStatus(), c.status);
        EXPECT_EQ(Values(array), c.after);
    }
}

TEST(LayerElementArrayEdits, RefusesNullItemsAndForeignTypes)
{
    IntArray array;
    Fill(array, {1});
    const double value = 2.0;
    array.VykLayerElementArray::SetAt(0, &value, eVykDouble);
    EXPECT_EQ(array.GetStatus(), eVykArrayTypeMismatch);
    // A null item is refused with -1 in place of an index. The double above it is refused as well:
    // the base call checks the type and does not convert.
    EXPECT_EQ(array.VykLayerElementArray::Add(nullptr, eVykInt), -1);
    EXPECT_EQ(array.GetStatus(), eVykArrayInvalidArgument);
    EXPECT_EQ(array.GetItemPointer(0, eVykDouble), nullptr);
    EXPECT_EQ(array.GetStatus(), eVykArrayTypeMismatch);
    EXPECT_EQ(Values(array), (std::vector<int>{1}));
}

TEST(LayerElementArrayEdits, AddingAnElementOfTheArrayItselfSurvivesGrowth)
{
    IntArray array;
    Fill(array, {1, 2, 3, 4});
    // Points into the array's own block. If adding moves the block, the value must still be read
    // correctly, or the last entry would not be 1.
    int* first = static_cast<int*>(array.GetItemPointer(0, eVykInt));
    array.VykLayerElementArray::Add(first, eVykInt);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3, 4, 1}));
}

TEST(LayerElementArrayEdits, BlockSizesFollowResizeClearAndGrowth)
{
    IntArray array;
    Fill(array, {1, 2, 3, 4, 5});
    int removed = 0;
    array.VykLayerElementArray::RemoveAt(4, &removed, eVykInt);
    EXPECT_EQ(removed, 5);
    // The slot freed by the removal comes back as 0 and does not show the old 5 again. The same
    // holds below when the count shrinks to 2 and grows to 4: the 3 and 4 are not restored.
    array.Resize(5);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3, 4, 0}));

    array.SetCount(2);
    array.SetCount(4);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 0, 0}));

    // Resizing to 0 empties the array but keeps its block; Clear gives the block up as well, so
    // the raw pointer turns null.
    array.Resize(0);
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_NE(array.GetRawPointer(), nullptr);
    array.Clear();
    EXPECT_EQ(array.GetRawPointer(), nullptr);
    EXPECT_EQ(array.GetCount(), 0);

    array.AddMultiple(0);
    array.AddMultiple(-3);
    EXPECT_EQ(array.GetCount(), 0);
    array.AddMultiple(3);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 0, 0}));
}

TEST(LayerElementArrayEdits, FindsByBytesInBothDirections)
{
    IntArray array;
    Fill(array, {5, 7, 5, 7});
    const int seven = 7;
    struct Case
    {
        int start;
        int after;
        int before;
    };
    // The start index itself is not searched: from 1, which holds a 7, the next match is 3 and
    // there is none before. Start -1 searches forward from the beginning, while 4 and -2 are
    // refused in both directions, although a 7 sits just before 4.
    const Case cases[] = {{-1, 1, -1}, {0, 1, -1}, {1, 3, -1}, {2, 3, 1}, {3, -1, 1}, {4, -1, -1}, {-2, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(array.FindAfter(c.start, &seven), c.after);
        EXPECT_EQ(array.FindBefore(c.start, &seven), c.before);
    }
    EXPECT_EQ(array.Find(5), 0);
    // Takes out the first match only, the 7 at index 1; the one at the end stays.
    EXPECT_TRUE(array.Remove(&seven, eVykInt));
    EXPECT_EQ(Values(array), (std::vector<int>{5, 5, 7}));
    const int absent = 8;
    EXPECT_FALSE(array.Remove(&absent, eVykInt));
}

TEST(LayerElementArrayEdits, GetAtOutsideTheArrayZeroFills)
{
    IntArray array;
    Fill(array, {3});
    int value = 99;
    EXPECT_FALSE(array.VykLayerElementArray::GetAt(1, &value, eVykInt));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(array.GetStatus(), eVykArrayInvalidArgument);
    EXPECT_EQ(array.GetAt(-1), 0);
}

TEST(LayerElementArrayEdits, TheDummyElementNeverKeepsAWrite)
{
    VykLayerElementArrayTemplate<VykColor> colours;
    colours.Add(VykColor(0.5, 0.5, 0.5, 0.5));
    EXPECT_EQ(colours[0], VykColor(0.5, 0.5, 0.5, 0.5));
    colours[3] = VykColor(0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(colours[3], VykColor(1.0, 1.0, 1.0, 1.0));
    EXPECT_EQ(colours.GetCount(), 1);

    VykLayerElementArrayTemplate<VykVector4> normals;
    normals[0] = VykVector4(1.0, 1.0, 1.0, 1.0);
    EXPECT_EQ(normals[0], VykVector4(0.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(normals.GetCount(), 0);
}

TEST(LayerElementArrayEdits, AssignmentCopiesCountAndValues)
{
    IntArray source;
    IntArray target;
    Fill(source, {1, 2, 3});
    Fill(target, {9});
    target = source;
    EXPECT_TRUE(target.IsEqual(source));
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));
    // Assigning an array to itself must not empty it before its values are read.
    target = target;
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));

    IntArray empty;
    EXPECT_FALSE(empty.IsEqual(target));
    target = empty;
    EXPECT_TRUE(target.IsEqual(empty));

    source.ReadLock();
    IntArray copy;
    // A read lock on the source does not hinder copying from it, but one on the target does: the
    // second assignment is refused with ReadLocked.
    copy = source;
    EXPECT_EQ(Values(copy), (std::vector<int>{1, 2, 3}));
    copy.ReadLock();
    copy = target;
    EXPECT_EQ(copy.GetStatus(), eVykArrayReadLocked);
}

} // namespace vyk_layer_element_array_test
