/*
 * Tests a sized byte buffer whose copies share one block until Modify gives the caller a private
 * one. The cases cover empty and zero-filled construction, sharing, assignment, moving and
 * comparison by content. Addresses from GetData show whether two blobs share a block.
 */
#include "vyksdk/kernel/VykBlob.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Blob, SizesOfZeroOrLessGiveTheEmptyBlob)
{
    const int sizes[] = {0, -1, -1000};
    for (int size : sizes) {
        const VykBlob sized(size);
        EXPECT_EQ(sized.GetSize(), 0) << size;
        EXPECT_EQ(sized.GetData(), nullptr) << size;
        EXPECT_EQ(sized, VykBlob()) << size;
        const VykBlob copied("abc", size);
        EXPECT_EQ(copied.GetSize(), 0) << size;
        EXPECT_EQ(copied.GetData(), nullptr) << size;
    }
    // A null source gives the empty blob, not five zero bytes.
    EXPECT_EQ(VykBlob(nullptr, 5).GetSize(), 0);
}

TEST(Blob, NewBlocksAreZeroFilled)
{
    VykBlob blob(64);
    ASSERT_EQ(blob.GetSize(), 64);
    const unsigned char* bytes = static_cast<const unsigned char*>(blob.GetData());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST(Blob, CopiesShareUntilModifyMakesAPrivateCopy)
{
    VykBlob first("hello", 5);
    VykBlob second(first);
    EXPECT_EQ(second.GetData(), first.GetData());
    char* bytes = static_cast<char*>(second.Modify());
    EXPECT_NE(second.GetData(), first.GetData());
    bytes[0] = 'j';
    EXPECT_EQ(std::memcmp(first.GetData(), "hello", 5), 0);
    EXPECT_EQ(std::memcmp(second.GetData(), "jello", 5), 0);
    EXPECT_NE(first, second);
    // An unshared block is modified in place.
    const void* own = second.GetData();
    EXPECT_EQ(second.Modify(), own);
    EXPECT_EQ(VykBlob().Modify(), nullptr);
}

TEST(Blob, AssignmentAndClearReleaseTheSharedBlock)
{
    VykBlob a("abc", 3);
    VykBlob b("xy", 2);
    // Shares b's block, so the assignment below may drop only b's hold on it: c must still read
    // "xy".
    VykBlob c(b);
    b = a;
    EXPECT_EQ(b.GetData(), a.GetData());
    EXPECT_EQ(std::memcmp(c.GetData(), "xy", 2), 0);
    b = b;
    EXPECT_EQ(b, a);
    a.Clear();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(std::memcmp(b.GetData(), "abc", 3), 0);
    // Assigning from its own bytes keeps them.
    b.Assign(static_cast<const char*>(b.GetData()) + 1, 2);
    EXPECT_EQ(b, VykBlob("bc", 2));
    VykBlob moved(std::move(b));
    EXPECT_EQ(moved, VykBlob("bc", 2));
    EXPECT_EQ(b.GetSize(), 0);
}

TEST(Blob, EqualityComparesSizesAndBytes)
{
    EXPECT_EQ(VykBlob(), VykBlob(0));
    EXPECT_EQ(VykBlob("ab", 2), VykBlob("ab", 2));
    EXPECT_NE(VykBlob("ab", 2), VykBlob("ab", 1));
    EXPECT_NE(VykBlob("ab", 2), VykBlob("ac", 2));
    EXPECT_EQ(VykBlob(2), VykBlob("\0\0", 2));
}
