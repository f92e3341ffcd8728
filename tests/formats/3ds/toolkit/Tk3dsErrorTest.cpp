/*
 * Pins down the error stack that the 3DS toolkit keeps per thread: its message texts, its limit of
 * nineteen slots plus one overflow entry, its printed form, the status sink and a length check
 * that reports through it. Errors go in through one raise function and are then read back by slot,
 * by last code or as text. The fixture empties the stack around every case, so the tests can name
 * exact slot positions.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"

#include "vyksdk/foundation/VykStatus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

class Tk3dsErrorTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetErrors3ds(); }
    void TearDown() override
    {
        // The sink may still point at a VykStatus local to the finished test body, so it is
        // detached before anything else can raise through it.
        SetStatusSink3ds(nullptr);
        ResetErrors3ds();
    }
};

// Captures the printed stack in memory. The stream must be closed before text and size are read,
// because open_memstream only guarantees them after a flush or close; the buffer is then the
// caller's to free.
std::string PrintedStack()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    PrintErrorStack3ds(stream);
    std::fclose(stream);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST_F(Tk3dsErrorTest, MessagesKeepTheirExactText)
{
    EXPECT_STREQ(ErrorText3ds(0), "3DS-NO_FTK_ERRORS: No errors are pending");
    EXPECT_STREQ(ErrorText3ds(2),
                 "3DS-ERR_INVALID_ARG: The argument passed to the function is invalid.  Usually caused by a NULL "
                 "pointer or an out of range numeric argument.");
    EXPECT_STREQ(ErrorText3ds(19),
                 "3DS-ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files.");
    EXPECT_STREQ(ErrorText3ds(22), "3DS-N_ERRORS: More errors were reported then could be recorded.");
    // Codes 20 and 21 lie between known codes 19 and 22, yet have no text of their own.
    for (int32_t code : {20, 21, 100, -1})
        EXPECT_STREQ(ErrorText3ds(code), "Unknown error code was encountered") << code;
}

TEST_F(Tk3dsErrorTest, RaisingZeroOnlyClearsTheLastCode)
{
    RaiseError3ds(0);
    EXPECT_FALSE(ErrorPending3ds());
    EXPECT_EQ(ErrorStack3ds()[0].code, 0);
    RaiseError3ds(13);
    RaiseError3ds(0);
    // Pending follows the stack, not the last code: 13 still fills slot 0 although the last code
    // is now 0.
    EXPECT_TRUE(ErrorPending3ds());
    EXPECT_EQ(LastError3ds(), 0);
    EXPECT_EQ(ErrorStack3ds()[0].code, 13);
    EXPECT_EQ(ErrorStack3ds()[1].code, 0);
}

TEST_F(Tk3dsErrorTest, NineteenSlotsThenTheOverflowEntry)
{
    for (int32_t i = 1; i <= 19; ++i)
        RaiseError3ds(i);
    EXPECT_EQ(ErrorStack3ds()[18].code, 19);
    EXPECT_EQ(ErrorStack3ds()[19].code, 0);
    EXPECT_EQ(ErrorOverflow3ds().code, 0);

    // The twentieth error lands in the overflow entry under its own code, 100. Further ones turn
    // that entry into 22, while the last code still follows the newest error, 5.
    RaiseError3ds(100);
    EXPECT_EQ(ErrorOverflow3ds().code, 100);
    EXPECT_STREQ(ErrorOverflow3ds().message, "Unknown error code was encountered");
    RaiseError3ds(4);
    RaiseError3ds(5);
    EXPECT_EQ(ErrorOverflow3ds().code, 22);
    EXPECT_EQ(LastError3ds(), 5);
    EXPECT_EQ(ErrorStack3ds()[19].code, 0);

    // Printing runs from newest to oldest and leaves the overflow entry out.
    std::string expected;
    for (int32_t i = 19; i >= 1; --i)
        expected += std::string(ErrorText3ds(i)) + "\n";
    EXPECT_EQ(PrintedStack(), expected);
}

TEST_F(Tk3dsErrorTest, ResetEmptiesTheStack)
{
    RaiseError3ds(4);
    ResetErrors3ds();
    EXPECT_FALSE(ErrorPending3ds());
    EXPECT_STREQ(LastErrorText3ds(), "3DS-NO_FTK_ERRORS: No errors are pending");
    EXPECT_EQ(PrintedStack(), "");
}

TEST_F(Tk3dsErrorTest, StatusSinkReceivesCodeOneAndTheMessage)
{
    VykStatus status;
    SetStatusSink3ds(&status);
    RaiseError3ds(4);
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), ErrorText3ds(4));
    SetStatusSink3ds(nullptr);
    RaiseError3ds(13);
    EXPECT_STREQ(status.GetErrorString(), ErrorText3ds(4));
}

TEST_F(Tk3dsErrorTest, BoundedLengthAcceptsUpToTheLimit)
{
    struct Case
    {
        const char* text;
        uint32_t maximum;
        uint32_t length;
        int32_t error;
    };
    // A text exactly as long as the limit passes; one character more gives length 0 and error 18,
    // and null gives error 2.
    const Case cases[] = {
        {"abc", 3, 3, 0}, {"abcd", 3, 0, 18}, {"", 0, 0, 0}, {nullptr, 3, 0, 2},
    };
    for (const Case& c : cases) {
        ResetErrors3ds();
        EXPECT_EQ(BoundedLength3ds(c.text, c.maximum), c.length) << (c.text ? c.text : "null");
        EXPECT_EQ(LastError3ds(), c.error) << (c.text ? c.text : "null");
    }
}

TEST_F(Tk3dsErrorTest, EachThreadHasItsOwnStack)
{
    RaiseError3ds(13);
    // Starts as true, so the check below passes only if the thread ran and saw an empty stack.
    bool otherPending = true;
    std::thread other([&] {
        otherPending = ErrorPending3ds();
        RaiseError3ds(4);
    });
    other.join();
    EXPECT_FALSE(otherPending);
    EXPECT_EQ(LastError3ds(), 13);
    EXPECT_EQ(ErrorStack3ds()[1].code, 0);
}

} // namespace
