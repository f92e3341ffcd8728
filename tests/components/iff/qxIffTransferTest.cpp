// Raw transfer: the write cache, put-back and seeks on pipes, text lines, and
// streams read on two threads at once.
#include "components/iff/qxIffFile.h"
#include "components/iff/qxIffStream.h"
#include "tests/components/iff/qxIffTestBytes.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <gtest/gtest.h>

#include <thread>

using iff_test::Bytes;

namespace {

class IffTransferTest : public VykTempFolderTest {};

// A seek back into bytes that are still cached lets a later write overwrite them in place. The 100
// bytes end at position 100, the seek by -50 goes to 50, and ten digits end at 60 while bytes 60
// to 99 keep their old content.
TEST_F(IffTransferTest, WriteCacheServesAPatchBehindThePosition)
{
    const std::string path = PathOf("cache.bin");
    qxIffStream* s = qxIffOpen(path.c_str(), "w");
    ASSERT_NE(nullptr, s);
    const std::string hundred(100, 'a');
    ASSERT_EQ(100, qxIffWrite(s, hundred.data(), 100));
    ASSERT_EQ(0, qxIffSeek(s, -50, 1));
    ASSERT_EQ(10, qxIffWrite(s, "0123456789", 10));
    // Everything is still in the cache: nothing has reached the file.
    EXPECT_EQ(0u, ReadAll(path).size());
    EXPECT_EQ(60, qxIffTell(s));
    // The flush must write all 100 cached bytes and then leave the file at the logical position,
    // 60, not at the end of what it wrote. Otherwise the next write would land in the wrong place.
    ASSERT_EQ(0, qxIffFlushCache(s));
    std::fflush(s->file);
    EXPECT_EQ(60, VykPlatformTellStream(s->file));
    EXPECT_EQ(0, qxIffClose(s));
    // The file written beside the target replaced it at the close.
    EXPECT_EQ(std::string(50, 'a') + "0123456789" + std::string(40, 'a'), ReadAll(path));
}

TEST_F(IffTransferTest, IffPipePutBackAndSeeks)
{
    std::string content;
    // The alphabet repeats every 26 bytes, so a byte tells its offset within a cycle. Offset 1003
    // is 38 * 26 + 15, the letter P.
    for (int i = 0; i < 1100; ++i)
        content.push_back(char('A' + i % 26));
    const std::string path = MakeFile("letters.txt", content);
    // The leading bar makes the rest of the name a command whose output is read, so the stream
    // cannot rely on file seeks.
    const std::string name = "|cat " + path;
    qxIffStream* s = qxIffOpen(name.c_str(), "r");
    ASSERT_NE(nullptr, s);
    char two[2] = {};
    ASSERT_EQ(2, qxIffRead(s, two, 2));
    // Both bytes go back in front of the unread input, so the next read of three starts again at A
    // and crosses from the put-back bytes into the pipe.
    EXPECT_EQ(2, qxIffUnread(s, two, 2));
    char again[3] = {};
    ASSERT_EQ(3, qxIffRead(s, again, 3));
    EXPECT_EQ("ABC", std::string(again, 3));
    // A pipe refuses to go backwards or to seek from the end, each with its own non-zero result.
    // Neither refusal may move the position, which the next seek depends on.
    EXPECT_EQ(20, qxIffSeek(s, -1, 1));
    EXPECT_EQ(28, qxIffSeek(s, 0, 2));
    // Forward is the one direction that works here: from 3, after the three letters, to 1003.
    ASSERT_EQ(0, qxIffSeek(s, 1000, 1));
    EXPECT_EQ(1003, qxIffTell(s));
    char next = 0;
    ASSERT_EQ(1, qxIffRead(s, &next, 1));
    EXPECT_EQ(content[1003], next);
    // Past the end of the input.
    EXPECT_EQ(13, qxIffSeek(s, 1000, 1));
    EXPECT_EQ(0, qxIffClose(s));
}

TEST_F(IffTransferTest, ReadLineStopsAtCapacityAndLineEnds)
{
    std::string text = "ab\ncd";
    // The name carries the address and length of the text in decimal, so the string must stay
    // alive and unmoved until the stream is closed.
    const std::string name = "mem:" + std::to_string(reinterpret_cast<uintptr_t>(text.data())) + "," + std::to_string(text.size());
    qxIffStream* s = qxIffOpen(name.c_str(), "r");
    ASSERT_NE(nullptr, s);
    char line[8] = {};
    // Room for one character holds only the terminator, so the call returns null and consumes
    // nothing. The next call, with room for two, still gets the a.
    EXPECT_EQ(nullptr, qxIffReadLine(s, line, 1));
    ASSERT_NE(nullptr, qxIffReadLine(s, line, 2));
    EXPECT_STREQ("a", line);
    // The rest of the first line comes back with its newline kept. The last line, cd, has none and
    // ends at the end of the input, after which the call returns null.
    ASSERT_NE(nullptr, qxIffReadLine(s, line, 8));
    EXPECT_STREQ("b\n", line);
    ASSERT_NE(nullptr, qxIffReadLine(s, line, 8));
    EXPECT_STREQ("cd", line);
    EXPECT_EQ(nullptr, qxIffReadLine(s, line, 8));
    qxIffClose(s);
}

TEST_F(IffTransferTest, ContextsAndRecordsAreCountedInMemoryUse)
{
    const std::string path = PathOf("use.bin");
    qxIffStream64* s = qxIffOpen64(path.c_str(), "w");
    ASSERT_NE(nullptr, s);
    int64_t overhead = 0;
    const int64_t bytes = qxIffMemoryUse64(s, &overhead);
    // The sums are exact, 5243136 bytes and 384 of overhead, so a change to the cache size or to
    // the counted structures has to be matched here.
    EXPECT_EQ(0x500000 + 256, bytes); // the write cache
    EXPECT_EQ(352 + 32, overhead);
    qxIffClose64(s);
}

// Writes a file of groups and chunks through the 32-bit file class.
std::string WriteSample(const VykTestTempFolder& temp, const std::string& name, int groups)
{
    const std::string path = temp.PathOf(name);
    qxIffFile4 file;
    EXPECT_TRUE(file.openPlain(path.c_str(), "w"));
    for (int g = 0; g < groups; ++g) {
        file.beginGroup(qxIffTagFOR4, qxIffTag("FRME"));
        for (int c = 0; c < 20; ++c) {
            // Each value names its place: chunk 7 of group 3 holds 307. A chunk that is lost or
            // read twice therefore changes the reader's sum, except for the single zero value.
            const int32_t value = g * 100 + c;
            file.writeChunk(qxIffTag("VALU"), 4, &value);
        }
        file.endGroup();
    }
    file.close();
    return path;
}

TEST(IffThreadTest, TwoThreadsReadChunkFilesAtOnce)
{
    VykTestTempFolder temp;
    const std::string first = WriteSample(temp, "first.bin", 200);
    const std::string second = WriteSample(temp, "second.bin", 200);
    // Every call opens its own file object and reports through its own sum and error count, so the
    // two threads share no variables of the test.
    auto readAll = [](const std::string& path, int64_t* sum, int* errors) {
        for (int round = 0; round < 3; ++round) {
            qxIffFile4 file;
            if (!file.openPlain(path.c_str(), "r")) {
                ++*errors;
                return;
            }
            qxIffTag tag;
            qxIffTag type;
            while (file.readGroupHeader(&tag, &type) == 0) {
                int32_t size = 0;
                // A null result ends the group's chunks but does not say why, so the error code is
                // looked at afterwards. Codes 0 and 1 are accepted as a normal end.
                while (const void* data = file.readChunk(&tag, &size)) {
                    int32_t value = 0;
                    std::memcpy(&value, data, 4);
                    *sum += value;
                }
                if (qxIffGetError() != 0 && qxIffGetError() != 1)
                    ++*errors;
                // Steps back out to the enclosing level, where the next group header is read.
                file.leaveGroup();
            }
        }
    };
    int64_t sum1 = 0;
    int64_t sum2 = 0;
    int errors1 = 0;
    int errors2 = 0;
    std::thread worker(readAll, first, &sum1, &errors1);
    readAll(second, &sum2, &errors2);
    // The worker's results may be read only after the join, which also keeps its pointers to these
    // locals valid.
    worker.join();
    int64_t expected = 0;
    for (int g = 0; g < 200; ++g)
        for (int c = 0; c < 20; ++c)
            expected += g * 100 + c;
    // One pass over a file adds up to 39838000, from 2000 * 19900 for the groups plus 200 * 190
    // for the chunks, and each thread makes three passes.
    EXPECT_EQ(3 * expected, sum1);
    EXPECT_EQ(3 * expected, sum2);
    EXPECT_EQ(0, errors1);
    EXPECT_EQ(0, errors2);
}

} // namespace

namespace {

TEST_F(IffTransferTest, SizesOfFrameGroupAndShapeChunksAreRepairedOnReading)
{
    Bytes b;
    // The group's 28 bytes are the type (4) and two chunks of 12. The first chunk claims 1000
    // bytes although 16 are left after its header. Cutting it at the group's end would give 16 and
    // swallow the second chunk, so the expected size of 4 shows that the next header is found.
    b.header("CAT4", 28, false).tag("TEST").header("FRAM", 1000, false).raw("abcd").header("GRUP", 4, false).raw("wxyz");
    const std::string path = MakeFile("repair.bin", b.text);
    qxIffStream* s = qxIffOpen(path.c_str(), "r");
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(0, qxIffReadGroupHeader(s, nullptr, nullptr));
    uint32_t tag = 0;
    int32_t size = 0;
    const void* data = qxIffReadChunk(s, &tag, &size);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(4, size);
    EXPECT_EQ("abcd", std::string(static_cast<const char*>(data), 4));
    data = qxIffReadChunk(s, &tag, &size);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(qxIffTag("GRUP").value(), tag);
    EXPECT_EQ("wxyz", std::string(static_cast<const char*>(data), 4));
    EXPECT_EQ(nullptr, qxIffReadChunk(s, &tag, &size));

    // Reopening for reading under the same name only rewinds.
    qxIffStream* again = qxIffReopen(nullptr, "r", s);
    ASSERT_EQ(s, again);
    EXPECT_EQ(0, qxIffTell(s));
    uint32_t type = 0;
    ASSERT_EQ(0, qxIffReadGroupHeader(s, &tag, &type));
    EXPECT_EQ(qxIffTag("TEST").value(), type);
    // Reopening for writing replaces the file.
    again = qxIffReopen(PathOf("other.bin").c_str(), "w", s);
    ASSERT_EQ(s, again);
    ASSERT_EQ(0, qxIffBeginGroup(s, qxIffTagFOR4, int32_t(qxIffTag("NEXT").value())));
    EXPECT_EQ(0, qxIffClose(s)); // finishes the open group
    // The empty group takes 8 bytes of header and 4 of type.
    EXPECT_EQ(12u, ReadAll(PathOf("other.bin")).size());
}

} // namespace

namespace {

TEST_F(IffTransferTest, BufferedChunksReserveAndResize)
{
    const std::string path = PathOf("buffered.bin");
    qxIffStream* s = qxIffOpen(path.c_str(), "w");
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(0, qxIffBeginGroup(s, qxIffTagFOR4, int32_t(qxIffTag("TEST").value())));
    auto* data = static_cast<char*>(qxIffBeginBufferedChunk(s, qxIffTag("DATA"), 5));
    ASSERT_NE(nullptr, data);
    std::memcpy(data, "hello", 5);
    // A size of 0 keeps the size reserved at the beginning, here 5, as the expected header shows.
    ASSERT_EQ(0, qxIffEndBufferedChunk(s, 0));
    ASSERT_EQ(0, qxIffEndGroup(s));
    auto* raw = static_cast<char*>(qxIffReserve(s, 4));
    ASSERT_NE(nullptr, raw);
    std::memcpy(raw, "tail", 4);
    // Four bytes were reserved, so 13 is over the limit of 12. The refusal leaves the reservation
    // usable, and the following commit of 0 writes the four reserved bytes.
    EXPECT_EQ(16, qxIffCommit(s, 13)); // more than reserved + 8
    ASSERT_EQ(0, qxIffCommit(s, 0));
    ASSERT_EQ(0, qxIffClose(s));
    Bytes expected;
    // The group's size of 20 counts type (4), chunk header (8), data (5) and padding (3). The tail
    // lies after the group and is not counted.
    expected.header("FOR4", 20, false).tag("TEST").header("DATA", 5, false).raw("hello").zeros(3).raw("tail");
    EXPECT_EQ(expected.text, ReadAll(path));

    // Resizing needs a memory image; inside an open chunk the gap is
    // rounded to the chunk's alignment and the chunk's size field follows.
    qxIffStream* f = qxIffOpen(PathOf("no.bin").c_str(), "w");
    EXPECT_EQ(nullptr, qxIffResize(f, 4));
    EXPECT_EQ(24, qxIffGetError());
    qxIffAbandon(f);
    std::string image(64, '\0');
    const std::string name = "mem:" + std::to_string(reinterpret_cast<uintptr_t>(image.data()));
    qxIffStream* m = qxIffOpen(name.c_str(), "w");
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(0, qxIffBeginGroup(m, qxIffTagFOR4, int32_t(qxIffTag("TEST").value())));
    ASSERT_EQ(0, qxIffBeginChunk(m, qxIffTag("DATA"), 4));
    ASSERT_EQ(2, qxIffWriteChunkData(m, "ab", 2));
    // One extra byte is rounded up to 4, so the chunk grows from 4 to 8. Its size field is at
    // offset 16, after the group header (8), the type (4) and the chunk's tag (4). Two bytes are
    // already written, so six more fill it.
    ASSERT_NE(nullptr, qxIffResize(m, 1));
    EXPECT_EQ(8u, iff_test::Be(image, 16, 4));
    ASSERT_EQ(6, qxIffWriteChunkData(m, "cdefgh", 6));
    ASSERT_EQ(0, qxIffEndChunk(m));
    ASSERT_EQ(0, qxIffEndGroup(m));
    EXPECT_EQ(20u, iff_test::Be(image, 4, 4));
    qxIffClose(m);
}

TEST_F(IffTransferTest, AbandonLeavesOpenSizesInPlace)
{
    const std::string path = PathOf("abandoned.bin");
    qxIffFile4 file(path.c_str(), "w");
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(0, file.beginGroup(qxIffTagFOR4, qxIffTag("TEST")));
    ASSERT_EQ(0, file.writeChunk(qxIffTag("DATA"), 4, "abcd"));
    EXPECT_EQ(0, file.abandon());
    const std::string bytes = ReadAll(path);
    ASSERT_EQ(24u, bytes.size());
    // Closing would have put the real size, 16, into the group header. Abandoning keeps the marker
    // written when the group was begun, while the 24 bytes themselves still reach the file.
    EXPECT_EQ(0x80000001u, iff_test::Be(bytes, 4, 4));
}

TEST(IffThreadTest, ReaderAtTheEndWaitsForAGrowingFile)
{
    VykTestTempFolder temp;
    const std::string path = temp.WriteFile("growing.bin", "12345");
    qxIffStream* s = qxIffOpen(path.c_str(), "r");
    ASSERT_NE(nullptr, s);
    // A negative count behaves like no retries.
    qxIffSetEofRetries(-3);
    char bytes[10] = {};
    EXPECT_EQ(5, qxIffRead(s, bytes, 10)); // no retries: short at once
    qxIffSeek(s, 0, 0);
    // With retries allowed, the same read of ten must wait at the end until the writer has
    // appended the missing five bytes. The writer sleeps first so that the reader can get there
    // before it.
    qxIffSetEofRetries(5000);
    std::thread writer([&] {
        VykPlatformSleep(20);
        FILE* out = std::fopen(path.c_str(), "ab");
        std::fputs("67890", out);
        std::fclose(out);
    });
    EXPECT_EQ(10, qxIffRead(s, bytes, 10));
    writer.join();
    // The setting belongs to no stream, so it is put back to keep later tests from waiting at the
    // end of their files.
    qxIffSetEofRetries(0);
    EXPECT_EQ("1234567890", std::string(bytes, 10));
    qxIffClose(s);
}

} // namespace
