// The file classes: group tags, the walker with callbacks and handlers, group
// buffering with exact and open flushes, and the assertion texts.
#include "components/iff/qxIffFile.h"
#include "tests/components/iff/qxIffTestBytes.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using iff_test::DecodeFile;
using iff_test::Seen;

namespace {

// Buffering is a process-wide switch and not a property of one file object, so each test that
// turns it on has to be cleaned up after, even when an assertion ends it early.
class IffFileTest : public VykTempFolderTest {
protected:
    void TearDown() override
    {
        // Turned off before the buffers are released, so that the next test starts with direct
        // writes and with nothing held over.
        qxIffSetBuffering(false);
        qxIffReleaseBuffers();
    }

    // Writes one form with two chunks of known size, in the width of the file passed in:
    // groupTag(0) picks the matching form tag. The file is closed before the path is returned, so
    // a reader sees it whole. A failed open is only reported here, as a function that returns a
    // value cannot use a fatal assertion.
    std::string WriteTwoChunks(qxIffFile& file, const std::string& name)
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(file.openPlain(path.c_str(), "w"));
        file.beginGroup(file.groupTag(0), qxIffTag("TEST"));
        file.writeChunk(qxIffTag("AAAA"), 5, "hello");
        file.writeChunk(qxIffTag("BBBB"), 8, "12345678");
        file.endGroup();
        file.close();
        return path;
    }
};

TEST_F(IffFileTest, GroupTagsFollowTheWidth)
{
    qxIffFile4 four;
    qxIffFile8 eight;
    // The first three kinds are form, collection and list. 7 stands for a kind out of range, which
    // falls back to the form tag.
    const int kinds[] = {0, 1, 2, 7};
    const char* expected4[] = {"FOR4", "CAT4", "LIS4", "FOR4"};
    const char* expected8[] = {"FOR8", "CAT8", "LIS8", "FOR8"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(qxIffTag(expected4[i]), four.groupTag(kinds[i]));
        EXPECT_EQ(qxIffTag(expected8[i]), eight.groupTag(kinds[i]));
    }
}

// What the callbacks saw, in order.
std::vector<std::string> gCalls;
// The callbacks take no user argument, so the answer OnChunk gives and the calls it records have
// to be globals. Each walking test sets or clears both before it starts.
int gChunkAnswer = 0;

// Records just the first letter of the group tag, so FOR4 and FOR8 give the same text and one
// expected list serves both widths. The type is unpacked from the highest byte down, which is the
// order of its letters.
int OnForm(qxIffFile*, qxIffTag* tag, qxIffTag* type)
{
    gCalls.push_back("form " + std::string(1, char(tag->value() >> 24)) + ":" +
                     std::string{char(type->value() >> 24), char(type->value() >> 16), char(type->value() >> 8), char(type->value())});
    return 0;
}

// The files written here hold no collection, so an entry from this callback would make the
// comparison of the lists fail.
int OnCollection(qxIffFile*, qxIffTag*, qxIffTag*)
{
    gCalls.push_back("collection");
    return 0;
}

// Any answer other than 0 ends the walk at this chunk and becomes the result of walk().
int OnChunk(qxIffFile*, qxIffTag* tag, int32_t size)
{
    const uint32_t v = tag->value();
    gCalls.push_back(std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)} + " " + std::to_string(size));
    return gChunkAnswer;
}

TEST_F(IffFileTest, WalkerReportsGroupsAndChunksInOrder)
{
    qxIffFile4 writer;
    const std::string path = WriteTwoChunks(writer, "walk.bin");
    struct Case {
        int answer;
        int result;
        std::vector<std::string> calls;
    };
    // A walk to the end returns 1, and the end marker reaches the chunk callback twice after the
    // last chunk. With the answers 5 and 47 the walk stops at AAAA, so BBBB is never reported.
    const Case cases[] = {
        {0, 1, {"form F:TEST", "AAAA 5", "BBBB 8", "GEND 0", "GEND 0"}},
        {5, 5, {"form F:TEST", "AAAA 5"}},
        {47, 47, {"form F:TEST", "AAAA 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        qxIffFile4 file;
        ASSERT_TRUE(file.openPlain(path.c_str(), "r"));
        file.setCallbacks(OnForm, OnCollection, OnChunk);
        gCalls.clear();
        gChunkAnswer = c.answer;
        // The error register outlives the file object. Without this reset the 5 recorded by the
        // second case could still be there in the third, which expects 0.
        qxIffSetError(0);
        EXPECT_EQ(c.result, file.walk());
        EXPECT_EQ(c.calls, gCalls);
        // 5 is recorded; 47 leaves the register as it was.
        EXPECT_EQ(c.answer == 5 ? 5 : 0, qxIffGetError());
    }
}

class RecordingHandler : public qxIffHandler {
public:
    std::vector<std::string> calls;
    int form2(qxIffFile*, qxIffTag*, qxIffTag*) override
    {
        calls.push_back("form2");
        return 9; // ignored by the walker
    }
    int chunk2(qxIffFile*, qxIffTag*, int32_t size) override
    {
        calls.push_back("chunk2 " + std::to_string(size));
        return 0;
    }
    // Belongs to the set that mode 2 must not use; it is recorded so that a wrong choice shows up
    // in the list.
    int form1(qxIffFile*, qxIffTag*, qxIffTag*) override
    {
        calls.push_back("form1");
        return 0;
    }
};

TEST_F(IffFileTest, HandlerModesChooseTheCallbackSet)
{
    qxIffFile8 writer;
    const std::string path = WriteTwoChunks(writer, "handler.bin");
    RecordingHandler handler;
    EXPECT_EQ(1, handler.setMode(2));
    qxIffFile8 file;
    ASSERT_TRUE(file.openPlain(path.c_str(), "r"));
    file.setHandler(&handler);
    EXPECT_EQ(1, file.walk());
    EXPECT_EQ((std::vector<std::string>{"form2", "chunk2 5", "chunk2 8", "chunk2 0", "chunk2 0"}), handler.calls);
}

TEST_F(IffFileTest, BufferedGroupIsWrittenWithItsExactSize)
{
    qxIffFile4 plain;
    // Written while buffering is still off, to have the bytes of a direct write to compare with.
    const std::string reference = ReadAll(WriteTwoChunks(plain, "plain.bin"));
    qxIffSetBuffering(true);
    qxIffFile4 buffered;
    const std::string path = PathOf("buffered.bin");
    ASSERT_TRUE(buffered.openPlain(path.c_str(), "w"));
    buffered.beginGroup(qxIffTagFOR4, qxIffTag("TEST"));
    buffered.beginChunk(qxIffTag("AAAA"), 5);
    buffered.writeChunkData("hello", 5);
    buffered.endChunk();
    // Begun without a size and filled in two parts of 4 bytes. As the whole group is held back
    // until it ends, the size 8 is known before anything is written, and the result equals the
    // chunk written with its size given.
    buffered.beginOpenChunk(qxIffTag("BBBB"));
    buffered.writeChunkData("1234", 4);
    buffered.writeChunkData("5678", 4);
    buffered.endChunk();
    // Nothing reached the stream yet.
    EXPECT_EQ(0, buffered.tell());
    buffered.endGroup();
    EXPECT_FALSE(qxIffBuffer::enabled());
    buffered.close();
    EXPECT_EQ(reference, ReadAll(path));

    // The 64-bit exact flush pads the chunks to 8 and the group with 4 bytes.
    qxIffSetBuffering(true);
    // Ending a buffered group turns buffering off, as checked above, so each further group needs
    // it turned on again.
    qxIffFile8 wide;
    const std::string path8 = PathOf("buffered8.bin");
    ASSERT_TRUE(wide.openPlain(path8.c_str(), "w"));
    wide.beginGroup(qxIffTagFOR8, qxIffTag("TEST"));
    wide.beginChunk(qxIffTag("AAAA"), 5);
    wide.writeString("abcd");
    wide.endChunk();
    wide.endGroup();
    wide.close();
    // The group size 28 is made up of 4 bytes of type, 16 of chunk header and the 5 data bytes
    // padded by 3 to 8. The last number in each entry is the padding; the group's own 4 bytes
    // bring 28 to 32, a multiple of 8, and are not part of its size.
    const std::vector<Seen> expected = {{0, "FOR8", 4 + 16 + 8, "TEST", 4}, {1, "AAAA", 5, "", 3}};
    EXPECT_EQ(expected, DecodeFile(ReadAll(path8), true));
}

TEST_F(IffFileTest, BufferingSpillsPastItsLimitAndStaysOff)
{
    qxIffSetBuffering(true);
    qxIffFile4 file;
    const std::string path = PathOf("spill.bin");
    ASSERT_TRUE(file.openPlain(path.c_str(), "w"));
    file.beginGroup(qxIffTagFOR4, qxIffTag("TEST"));
    file.beginOpenChunk(qxIffTag("BIGG"));
    const std::string block(60000, 'x');
    // 60,000 bytes are still under the limit, so they stay in the buffer and buffering remains on.
    EXPECT_EQ(60000, file.writeChunkData(block.data(), 60000));
    EXPECT_TRUE(qxIffBuffer::enabled());
    EXPECT_EQ(10000, file.writeChunkData(block.data(), 10000)); // 70,000 > 65,536
    EXPECT_FALSE(qxIffBuffer::enabled());
    // Goes straight to the file, into the chunk that was begun in the buffer. The caller notices
    // nothing of the change: each write returns its full count, and the one chunk ends with 60,000
    // + 10,000 + 1,000 = 71,000 bytes.
    EXPECT_EQ(1000, file.writeChunkData(block.data(), 1000));
    file.endChunk();
    file.endGroup();
    file.close();
    const std::vector<Seen> seen = DecodeFile(ReadAll(path), false);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("FOR4", seen[0].tag);
    EXPECT_EQ("BIGG", seen[1].tag);
    EXPECT_EQ(71000u, seen[1].size);
}

// No temporary folder here: in the "threadsafe" style each child runs the test
// again and dies without destructors. The statements run in the children only.
TEST(IffFileDeathTest, AssertionsNameTheExpression)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RecordingHandler handler;
    // Modes 1 to 4 are valid; 0 and 5 are the nearest values outside. The message is matched as a
    // regular expression, so its parentheses are escaped.
    EXPECT_DEATH(handler.setMode(0), "assertion failed \\(i>0 && i<5\\)");
    EXPECT_DEATH(handler.setMode(5), "assertion failed \\(i>0 && i<5\\)");
    // A buffer holds one group at a time, so a second begin inside the first is refused. Buffering
    // is turned on in the child process, which leaves the parent's switch untouched.
    EXPECT_DEATH(
        {
            qxIffSetBuffering(true);
            qxIffFile4 file;
            file.beginGroup(qxIffTagFOR4, qxIffTag("TEST"));
            file.beginGroup(qxIffTagFOR4, qxIffTag("TEST"));
        },
        "assertion failed \\(!fInGroup\\)");
    EXPECT_DEATH(
        {
            qxIffSetBuffering(true);
            qxIffFile8 file;
            file.endGroup();
        },
        "assertion failed \\(fInGroup\\)");
    // A chunk begun before any group already occupies the buffer, so its index is no longer -1
    // when the group begins.
    EXPECT_DEATH(
        {
            qxIffSetBuffering(true);
            qxIffFile4 file;
            file.beginChunk(qxIffTag("DATA"), 4);
            file.beginGroup(qxIffTagFOR4, qxIffTag("TEST"));
        },
        "assertion failed \\(qxIffBuffer::fsIndex == -1\\)");
}

TEST(IffPayload, CursorsReadValuesAndStopAtTheEnd)
{
    const uint8_t bytes[] = {1, 0, 0, 1, 2, 7};
    // The count goes down with each value: 6 less 1 for the flag is 5, less 4 for the number is 1,
    // less 1 for the byte is 0. The number is stored highest byte first, so 0, 0, 1, 2 reads as
    // 0x0102 = 258. With nothing left the cursor comes back null.
    int remaining = 6;
    bool flag = false;
    int32_t number = 0;
    uint8_t byte = 0;
    const uint8_t* at = qxIffPayloadBool(bytes, flag, remaining);
    EXPECT_TRUE(flag);
    at = qxIffPayloadInt32(at, number, remaining);
    EXPECT_EQ(0x00000102, number);
    at = qxIffPayloadByte(at, byte, remaining);
    EXPECT_EQ(7, byte);
    EXPECT_EQ(0, remaining);
    EXPECT_EQ(nullptr, qxIffPayloadByte(at, byte, remaining));
}

} // namespace

namespace {

TEST_F(IffFileTest, IffPipeWalkOfOpenSizesInBothWidths)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const std::string path = PathOf(wide ? "walk8.bin" : "walk4.bin");
        std::unique_ptr<qxIffFile> out(wide ? static_cast<qxIffFile*>(new qxIffFile8) : new qxIffFile4);
        // Uses open and not openPlain, since the leading bar that starts a command is part of the
        // full name rules. A pipe cannot be rewound to fill in a size later, so an open chunk
        // stays marked as open in the file.
        ASSERT_TRUE(out->open(("|cat > " + path).c_str(), "w"));
        out->beginGroup(out->groupTag(0), qxIffTag("TEST"));
        out->beginOpenChunk(qxIffTag("AAAA"));
        out->writeChunkData("hello", 5);
        out->endChunk();
        out->writeChunk(qxIffTag("BBBB"), 8, "12345678");
        out->endGroup();
        out->close();
        std::unique_ptr<qxIffFile> in(wide ? static_cast<qxIffFile*>(new qxIffFile8) : new qxIffFile4);
        ASSERT_TRUE(in->open(("|cat " + path).c_str(), "r"));
        in->setCallbacks(OnForm, OnCollection, OnChunk);
        gCalls.clear();
        gChunkAnswer = 0;
        EXPECT_EQ(1, in->walk());
        // The open size is the 32-bit pattern 0x80000002, which is -2147483646 as a signed number.
        // The callback takes a 32-bit size in both widths, so the 64-bit file reports the same
        // value. BBBB was written with its size and keeps the 8.
        const std::string open = std::to_string(INT32_MIN + 2);
        EXPECT_EQ((std::vector<std::string>{"form F:TEST", "AAAA " + open, "BBBB 8", "GEND 0", "GEND 0"}), gCalls);
    }
}

} // namespace
