/*
 * Exercises VykStatus, an error record with a code, a message and an optional history of messages.
 * The tests set codes and formatted messages, then read them back directly and through the History
 * helper, which turns the reported copies into plain strings. Later tests cover merging, copying
 * and assignment, where the history must belong to each object separately. FailingHooks swaps the
 * global allocation handlers for ones that run out after a set count, to show that a failed
 * assignment leaves its target alone.
 */
#include "vyksdk/foundation/VykStatus.h"

#include "tests/support/VykTestLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vyk_status_test {

// The history newest first, as GetHistory reports it; the copies are deleted.
std::vector<std::string> History(const VykStatus& status)
{
    // The caller owns the strings GetHistory adds, so their texts are copied out before
    // DeleteHistoryCopies destroys them and empties the array.
    VykArray<VykString*> copies;
    const int count = status.GetHistory(copies);
    std::vector<std::string> texts;
    for (const VykString* text : copies)
        texts.push_back(text->Buffer());
    EXPECT_EQ(count, copies.GetCount());
    VykStatus::DeleteHistoryCopies(copies);
    EXPECT_EQ(copies.GetCount(), 0);
    return texts;
}

using Texts = std::vector<std::string>;

// Allocation hooks that fail once a given number of allocations has passed.
int gAllocationsLeft = -1;
// A negative count means no limit, and zero fails this and later calls. With 2 left, two
// allocations pass and the third returns null. The count is shared with FailingRealloc.
void* FailingMalloc(size_t size)
{
    if (gAllocationsLeft == 0)
        return nullptr;
    if (gAllocationsLeft > 0)
        --gAllocationsLeft;
    return std::malloc(size);
}
// On failure the old block is left untouched and still allocated, as with std::realloc, so the
// caller keeps its data.
void* FailingRealloc(void* block, size_t size)
{
    if (gAllocationsLeft == 0)
        return nullptr;
    if (gAllocationsLeft > 0)
        --gAllocationsLeft;
    return std::realloc(block, size);
}

// Installs the failing handlers for one scope. The member initializers save the current handlers
// before the constructor body replaces them, and the destructor puts them back even when an
// exception leaves the scope.
struct FailingHooks {
    VykMallocHandler malloc = VykGetMallocHandler();
    VykReallocHandler realloc = VykGetReallocHandler();
    explicit FailingHooks(int allowed)
    {
        gAllocationsLeft = allowed;
        VykSetMallocHandler(FailingMalloc);
        VykSetReallocHandler(FailingRealloc);
    }
    ~FailingHooks()
    {
        VykSetMallocHandler(malloc);
        VykSetReallocHandler(realloc);
        gAllocationsLeft = -1;
    }
};

TEST(Status, StartsAsSuccess)
{
    const VykStatus status;
    EXPECT_EQ(status.GetCode(), VykStatus::Success);
    EXPECT_STREQ(status.GetErrorString(), "");
    EXPECT_TRUE(History(status).empty());
    const VykStatus coded(VykStatusCode::InvalidFile);
    EXPECT_EQ(coded.GetCode(), 7);
    EXPECT_STREQ(coded.GetErrorString(), "");
}

// Codes outside the table keep their value with the text "Unknown error", so
// a failure is never turned into success.
TEST(Status, CodesGetTheirStandardMessages)
{
    const struct {
        int code;
        int storedCode;
        const char* message;
    } cases[] = {
        {0, 0, ""},
        {1, 1, "Unknown error"},
        {2, 2, "Insufficient memory"},
        {3, 3, "Invalid parameter"},
        {4, 4, "Index out of range"},
        {5, 5, "Invalid password"},
        {6, 6, "Unsupported file version"},
        {7, 7, "Invalid file"},
        {8, 8, "Malformed scene"},
        {9, 9, "Unknown error"},
        {-1, -1, "Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        VykStatus status;
        // Starts from a failure with its own text, so SetCode must replace both code and message;
        // for code 0 it must clear them.
        status.SetCodeMessage(VykStatus::InvalidFile, "earlier failure");
        status.SetCode(c.code);
        EXPECT_EQ(status.GetCode(), c.storedCode);
        EXPECT_STREQ(status.GetErrorString(), c.message);
        // Tells a listed code from the fallback: 1 has "Unknown error" as its own entry, while 9
        // gives an empty standard message although GetErrorString reports "Unknown error".
        EXPECT_STREQ(VykStatus::GetStandardMessage(c.code), c.code >= 1 && c.code <= 8 ? c.message : "");
    }
}

TEST(Status, FormatsMessagesAndCutsThemAt4096Bytes)
{
    VykStatus status;
    status.SetCodeMessage(12, "record %d of %s", 7, "mesh");
    EXPECT_EQ(status.GetCode(), 12);
    EXPECT_STREQ(status.GetErrorString(), "record 7 of mesh");
    const std::string longText(5000, 'a');
    status.SetCodeMessage(3, "%s", longText.c_str());
    // Of the 5000 characters the first 4096 remain; the rest is dropped without changing the code.
    EXPECT_EQ(std::string(status.GetErrorString()), longText.substr(0, 4096));
    // An empty or null format is SetCode.
    const char* empty = "";
    const char* none = nullptr;
    for (const char* format : {empty, none}) {
        VykStatus other;
        other.SetCodeMessage(3, format);
        EXPECT_EQ(other.GetCode(), 3);
        EXPECT_STREQ(other.GetErrorString(), "Invalid parameter");
    }
}

TEST(Status, FormatsNumbersTheSameUnderADecimalCommaLocale)
{
    const VykDecimalCommaLocale comma;
    // Without such a locale the check would pass whatever the formatting did, so it is skipped.
    if (!comma.IsActive())
        GTEST_SKIP() << "no decimal-comma locale installed";
    VykStatus status;
    status.SetCodeMessage(7, "scale %.1f of %g at %e", 2.5, 0.25, 1.5);
    EXPECT_STREQ(status.GetErrorString(), "scale 2.5 of 0.25 at 1.500000e+00");
}

TEST(Status, ClearKeepsTheHistoryFlag)
{
    VykStatus status;
    status.KeepHistory(true);
    status.SetCode(4);
    status.Clear();
    EXPECT_EQ(status.GetCode(), 0);
    EXPECT_STREQ(status.GetErrorString(), "");
    EXPECT_TRUE(History(status).empty());
    // KeepHistory returns the previous setting, so true here means that Clear left the flag on.
    EXPECT_TRUE(status.KeepHistory(true));
}

TEST(Status, HistoryReportsNewestFirstWithoutRepeats)
{
    VykStatus status;
    EXPECT_FALSE(status.KeepHistory(true));
    status.SetCodeMessage(7, "bad header %d", 3);
    status.SetCodeMessage(6, "version %d", 5);
    EXPECT_EQ(status.GetCode(), 6);
    EXPECT_STREQ(status.GetErrorString(), "version 5");
    // The current message is itself the newest entry of the history.
    EXPECT_EQ(History(status), (Texts{"version 5", "bad header 3"}));

    VykStatus repeated;
    repeated.KeepHistory(true);
    for (int i = 0; i < 3; ++i)
        repeated.SetCodeMessage(7, "same");
    EXPECT_EQ(History(repeated), (Texts{"same"}));
    repeated.SetCodeMessage(7, "other");
    repeated.SetCodeMessage(7, "same");
    // The repeated text is reported once, at its newest place, although "other" came between.
    EXPECT_EQ(History(repeated), (Texts{"same", "other"}));

    // SetCode does not clear a record that keeps history, and adds its message.
    status.SetCode(0);
    EXPECT_EQ(status.GetCode(), 6);
    status.SetCode(2);
    EXPECT_EQ(History(status), (Texts{"Insufficient memory", "version 5", "bad header 3"}));

    // The caller's array is appended to.
    VykArray<VykString*> out;
    status.GetHistory(out);
    // Each call adds three copies, and the result is the array's total, not the number just added.
    EXPECT_EQ(status.GetHistory(out), 6);
    VykStatus::DeleteHistoryCopies(out);
}

TEST(Status, SwitchingHistoryOffDestroysIt)
{
    VykStatus status;
    status.KeepHistory(true);
    status.SetCodeMessage(7, "one");
    status.SetCodeMessage(8, "two");
    EXPECT_TRUE(status.KeepHistory(false));
    EXPECT_TRUE(History(status).empty());
    // Only the history goes; the current code and message stay.
    EXPECT_EQ(status.GetCode(), 8);
    EXPECT_STREQ(status.GetErrorString(), "two");
    EXPECT_FALSE(status.KeepHistory(true));
    // Switching history on again starts empty: the failure still current, "two", is not entered.
    EXPECT_TRUE(History(status).empty());
}

TEST(Status, MergeTakesTheFirstFailureAndEveryHistory)
{
    VykStatus other;
    other.KeepHistory(true);
    other.SetCodeMessage(7, "a");
    other.SetCodeMessage(8, "b");

    VykStatus clean;
    clean.Merge(other);
    // A target without a failure takes the source's current code and message, here those of the
    // latest one, 8 and "b".
    EXPECT_EQ(clean.GetCode(), 8);
    EXPECT_STREQ(clean.GetErrorString(), "b");
    EXPECT_EQ(History(clean), (Texts{"b", "a"}));
    EXPECT_TRUE(clean.KeepHistory(true));

    VykStatus failed;
    failed.SetCode(3);
    failed.Merge(other);
    EXPECT_EQ(failed.GetCode(), 3);
    EXPECT_STREQ(failed.GetErrorString(), "Invalid parameter");
    // This status kept no history when it failed, so its own "Invalid parameter" is missing from
    // the list although it remains the current message. The merge also switches its history on, as
    // the next check shows.
    EXPECT_EQ(History(failed), (Texts{"b", "a"}));
    EXPECT_TRUE(failed.KeepHistory(true));

    VykStatus noHistory(5);
    VykStatus target;
    target.Merge(noHistory);
    EXPECT_EQ(target.GetCode(), 5);
    // A source that keeps no history passes on its code but leaves the target's flag off.
    EXPECT_FALSE(target.KeepHistory(false));

    // Merging a status into itself appends each entry once.
    other.Merge(other);
    other.KeepHistory(true);
    other.SetCodeMessage(1, "c");
    EXPECT_EQ(History(other), (Texts{"c", "b", "a"}));
}

TEST(Status, CopiesOwnTheirHistory)
{
    VykStatus small;
    small.KeepHistory(true);
    small.SetCodeMessage(7, "x");
    small.SetCodeMessage(7, "y");

    VykStatus large;
    large.KeepHistory(true);
    for (const char* text : {"1", "2", "3", "4", "5"})
        large.SetCodeMessage(2, "%s", text);
    // The target holds five entries and the source two, so entries left over from the longer list
    // would show up in the check below.
    large = small;
    EXPECT_EQ(History(large), (Texts{"y", "x"}));
    EXPECT_EQ(large.GetCode(), 7);
    EXPECT_STREQ(large.GetErrorString(), "y");

    const VykStatus copy(small);
    small.SetCodeMessage(1, "z");
    // Self-assignment must not destroy the history it is about to copy from; all three entries are
    // expected afterwards.
    small = small;
    EXPECT_EQ(History(copy), (Texts{"y", "x"}));
    EXPECT_EQ(History(small), (Texts{"z", "y", "x"}));
}

// An assignment that runs out of memory leaves its target as it was.
TEST(Status, FailedAssignmentChangesNothing)
{
    VykStatus source;
    source.KeepHistory(true);
    for (const char* text : {"one", "two", "three", "four"})
        source.SetCodeMessage(6, "%s", text);
    VykStatus target;
    target.KeepHistory(true);
    target.SetCodeMessage(2, "kept");
    // Each round lets one more allocation through, so the failure strikes at a later point of the
    // copy. The last round allows five, so the assignment must need at least six; if it comes to
    // need fewer, the ASSERT on threw fails and this bound has to come down.
    for (int allowed = 0; allowed < 6; ++allowed) {
        SCOPED_TRACE(allowed);
        bool threw = false;
        {
            // The inner block ends before the checks, so the normal handlers are back when History
            // allocates its copies.
            FailingHooks hooks(allowed);
            try {
                target = source;
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        ASSERT_TRUE(threw);
        // The unchanged target is also the starting state of the next round, so it is never set up
        // again.
        EXPECT_EQ(target.GetCode(), 2);
        EXPECT_STREQ(target.GetErrorString(), "kept");
        EXPECT_EQ(History(target), (Texts{"kept"}));
    }
}

} // namespace vyk_status_test
