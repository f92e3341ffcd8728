/*
 * Tests the ReadString function that VykIOStream offers on top of its virtual Read, and VykFile
 * when it works over a stream instead of a file on disk. Both use MemoryStream, which keeps its
 * bytes in a string, counts calls and can be told to refuse an open, shorten writes or fail a
 * close. The tests set these switches through public members, run the operation and then look at
 * the recorded state.
 */
#include "vyksdk/foundation/VykIOStream.h"

#include "vyksdk/foundation/VykFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vyk_io_stream_test {

// A stream over a byte string, recording what the file asks of it.
class MemoryStream : public VykIOStream
{
public:
    explicit MemoryStream(std::string bytes = std::string()) : mBytes(std::move(bytes)) {}

    int GetState() override { return mState; }
    bool Open(void* streamData) override
    {
        mOpenData = streamData;
        // The state is 1 when open, 0 when refused and 2 after Close.
        mState = mRefuseOpen ? 0 : 1;
        return !mRefuseOpen;
    }
    bool Close() override
    {
        ++mCloseCalls;
        mState = 2;
        return mCloseResult;
    }
    bool Release() override { return true; }
    int Write(const void* data, int size) override
    {
        // The limit applies to each call, so a longer write is accepted in part and the caller
        // learns it from the count.
        const int accepted = size < mWriteLimit ? size : mWriteLimit;
        // Writing past the end grows the string first; writing inside it replaces bytes and keeps
        // the length.
        if (mPosition + static_cast<size_t>(accepted) > mBytes.size())
            mBytes.resize(mPosition + static_cast<size_t>(accepted));
        std::memcpy(&mBytes[mPosition], data, static_cast<size_t>(accepted));
        mPosition += static_cast<size_t>(accepted);
        return accepted;
    }
    int Read(void* buffer, int size) override
    {
        ++mReadCalls;
        // The position stays within the string, since Seek clamps it and Write grows the string
        // first, so this subtraction cannot wrap around.
        const size_t left = mBytes.size() - mPosition;
        const size_t count = static_cast<size_t>(size) < left ? static_cast<size_t>(size) : left;
        std::memcpy(buffer, mBytes.data() + mPosition, count);
        mPosition += count;
        return static_cast<int>(count);
    }
    int GetReaderID() override { return -1; }
    int GetWriterID() override { return -1; }
    void Seek(const int64_t& offset, const int& origin) override
    {
        // Origin 1 counts from the current position, 2 from the end, and other values from the
        // start.
        const int64_t base = origin == 1 ? static_cast<int64_t>(mPosition)
            : origin == 2                ? static_cast<int64_t>(mBytes.size())
                                         : 0;
        const int64_t target = base + offset;
        if (target < 0)
            mPosition = 0;
        else
            mPosition = static_cast<size_t>(target) > mBytes.size() ? mBytes.size() : static_cast<size_t>(target);
    }
    int64_t GetPosition() override { return static_cast<int64_t>(mPosition); }
    void SetPosition(int64_t position) override { Seek(position, 0); }
    int GetError() override { return mError; }
    void ClearError() override { mError = 0; }

    std::string mBytes;
    size_t mPosition = 0;
    int mState = 0;
    int mError = 0;
    int mReadCalls = 0;
    int mCloseCalls = 0;
    int mWriteLimit = 1 << 30;
    bool mRefuseOpen = false;
    bool mCloseResult = true;
    void* mOpenData = nullptr;
};

struct ReadStringCase {
    const char* name;
    std::string bytes;
    int maxLength;
    bool stopAtSpace;
    std::vector<std::string> texts; // every non-null result, in order; then null
};

// Line mode ends a text after CR or LF separately, so "\r\n" gives two results. Word mode drops
// the blank or control that ends a word. With length 4, "abcdef gh" gives "abc" and "def", both
// cut off by the full buffer; the next call meets the blank first and returns an empty word, then
// "gh" follows.
TEST(IOStreamReadString, ReadsWordsAndLinesByteByByte)
{
    const ReadStringCase cases[] = {
        {"line ends are kept", "ab\ncd\r\nx", 16, false, {"ab\n", "cd\r", "\n", "x"}},
        {"lines longer than the buffer", "abcdef", 4, false, {"abc", "def"}},
        {"words end at blanks and controls", "ab cd\tef\vgh", 16, true, {"ab", "cd", "ef", "gh"}},
        {"leading blank gives an empty word", " ab", 16, true, {"", "ab"}},
        {"words longer than the buffer", "abcdef gh", 4, true, {"abc", "def", "", "gh"}},
        {"nothing to read", "", 16, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(c.bytes);
        std::vector<char> block(static_cast<size_t>(c.maxLength) + 8, '#');
        for (const std::string& expected : c.texts) {
            ASSERT_EQ(stream.ReadString(block.data(), c.maxLength, c.stopAtSpace), block.data());
            EXPECT_EQ(std::string(block.data()), expected);
            EXPECT_EQ(std::string(block.data() + c.maxLength, 8), std::string(8, '#'));
        }
        // Null marks the end, as an empty string is a valid word.
        EXPECT_EQ(stream.ReadString(block.data(), c.maxLength, c.stopAtSpace), nullptr);
    }
}

TEST(IOStreamReadString, TinyBuffersNeverReadOrOverflow)
{
    MemoryStream stream("abc");
    char buffer[2] = {'#', '#'};
    EXPECT_EQ(stream.ReadString(buffer, 1, true), buffer);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');
    buffer[0] = '#';
    EXPECT_EQ(stream.ReadString(buffer, 0, false), nullptr);
    EXPECT_EQ(stream.ReadString(buffer, -5, true), nullptr);
    EXPECT_EQ(stream.ReadString(nullptr, 8, true), nullptr);
    EXPECT_EQ(buffer[0], '#');
    // Even the successful call with length 1 must not touch the stream, as a byte read there would
    // be lost.
    EXPECT_EQ(stream.mReadCalls, 0);
}

TEST(FileOverStream, OpensThroughTheStreamAndForwardsEveryOperation)
{
    MemoryStream stream("hello world\nsecond line\n");
    int data = 0;
    VykFile file;
    EXPECT_FALSE(file.OpenStream(nullptr, &data));
    ASSERT_TRUE(file.OpenStream(&stream, &data));
    EXPECT_EQ(stream.mOpenData, &data);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsOverStream());
    EXPECT_TRUE(file.GetFilePathName().IsEmpty());
    EXPECT_EQ(file.GetFileMode(), 0);

    EXPECT_EQ(file.GetSize(), 24);
    // The position is still 0 after GetSize, so finding the size must not move it for the caller.
    EXPECT_EQ(file.Tell(), 0);
    char buffer[32] = {};
    ASSERT_NE(file.ReadString(buffer, sizeof(buffer), true), nullptr);
    EXPECT_STREQ(buffer, "hello");
    ASSERT_NE(file.ReadString(buffer, sizeof(buffer), false), nullptr);
    // The blank after "hello" went with the word, so this line starts at the "w".
    EXPECT_STREQ(buffer, "world\n");
    EXPECT_EQ(file.Read(buffer, 6), 6u);
    EXPECT_EQ(std::string(buffer, 6), "second");
    // 6 bytes for the word and its blank, 6 for the rest of the line and 6 from Read.
    EXPECT_EQ(file.Tell(), 18);
    EXPECT_FALSE(file.EndOfFile()); // no end-of-file state over a stream

    EXPECT_TRUE(file.Seek(0, 2));
    EXPECT_EQ(file.Write("tail", 4), 4u);
    EXPECT_TRUE(file.Print("-%d-", 7));
    EXPECT_EQ(stream.mBytes, "hello world\nsecond line\ntail-7-");
    EXPECT_FALSE(file.Truncate(0));

    stream.mError = 5;
    // The error lives in the stream; the file passes it on and clears it there.
    EXPECT_EQ(file.GetError(), 5);
    file.ClearError();
    EXPECT_EQ(stream.mError, 0);

    stream.mCloseResult = false;
    // The stream's failure is returned, yet the file counts as closed. The second Close has
    // nothing left to do, returns true and does not reach the stream again.
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(stream.mCloseCalls, 1);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(stream.mCloseCalls, 1);
}

TEST(FileOverStream, ShortWritesAndRefusedOpensAreReported)
{
    MemoryStream refusing;
    refusing.mRefuseOpen = true;
    {
        VykFile file;
        EXPECT_FALSE(file.OpenStream(&refusing, nullptr));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Write("x", 1), 0u);
    }
    EXPECT_EQ(refusing.mCloseCalls, 0); // never opened, never closed

    MemoryStream limited;
    limited.mWriteLimit = 3;
    {
        VykFile file;
        ASSERT_TRUE(file.OpenStream(&limited, nullptr));
        // Three of six bytes are accepted and the rest is not tried again. Print then gets "wxy"
        // of "wxyz" through and reports false, which leaves "abcwxy" in the stream.
        EXPECT_EQ(file.Write("abcdef", 6), 3u);
        EXPECT_FALSE(file.Print("%s", "wxyz"));
    }
    EXPECT_EQ(limited.mCloseCalls, 1); // the destructor closes the stream, and does not delete it
    EXPECT_EQ(limited.mBytes, "abcwxy");
}

} // namespace vyk_io_stream_test
