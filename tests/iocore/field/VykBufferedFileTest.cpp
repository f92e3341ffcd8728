/*
 * Checks the buffered file class by comparing what it returns, and what ends up on disk, with a
 * simple expectation: a byte pattern, a model held in memory or a plain VykFile driven side by
 * side. A fixture gives each test a folder of its own and helpers that read and write files
 * through the standard streams, so the expected bytes don't pass through the class under test.
 * Read tests create the file first and then read and seek in it. Write tests end with Close before
 * they look at the disk, since bytes may wait in the buffer until then. Two tests use random steps
 * with fixed seeds, so a failing step number can be reached again by running the test once more.
 */
#include "vyksdk/iocore/field/VykBufferedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vyk_buffered_file_test {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed afterwards.
class BufferedFileTest : public ::testing::Test
{
protected:
    // The folder name joins a random number and the test's name, so test processes running at the
    // same time don't work on each other's files.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = fs::temp_directory_path() /
                  ("vyk-buffered-" + std::to_string(std::random_device{}()) + "-" + info->name());
        fs::create_directories(mFolder);
    }
    void TearDown() override
    {
        // The overload taking an error code doesn't throw on a file system error, so a folder that
        // can't be removed doesn't fail a test that has already finished.
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    std::string PathOf(const char* name) const { return (mFolder / name).string(); }

    // Opening the stream this way truncates an existing file, so each call replaces the whole
    // content. The stream closes when the function returns, and the bytes are then visible to
    // whoever opens the path next.
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that can't be opened gives an empty vector rather than an error, so a comparison with
    // a non-empty expectation fails on it.
    static std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The term i * 7 alone repeats every 256 bytes; adding i / 251 breaks that cycle. Index 0
    // gives 0, while index 256 gives 1792 + 1, which is 1 after masking. Data taken from a wrong
    // offset, even one off by exactly 256, therefore shows up in a comparison.
    static std::vector<uint8_t> Pattern(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
        return bytes;
    }

    fs::path mFolder;
};

} // namespace vyk_buffered_file_test

using vyk_buffered_file_test::BufferedFileTest;

TEST_F(BufferedFileTest, CapacityIsAdjustedAndModeTwoOpensForReadingOnly)
{
    const std::string path = PathOf("data.bin");
    WriteBytes(path, Pattern(100));
    struct CapacityCase {
        int64_t requested;
        int64_t used;
    };
    // Zero and negative requests fall back to 8192, and sizes up to 32768 are kept. One byte more,
    // 32769, already jumps to 33554432, so the pair 32768 and 32769 pins the exact limit.
    const CapacityCase capacities[] = {
        {0, 8192}, {-5, 8192}, {100, 100}, {32768, 32768}, {32769, 33554432}, {1 << 20, 33554432},
    };
    for (const CapacityCase& c : capacities) {
        // A new object for each case, with the capacity set before Open, keeps an earlier case's
        // setting from showing in the result.
        VykBufferedFile file;
        file.SetCapacity(c.requested);
        ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeRead, true));
        EXPECT_EQ(file.GetCapacity(), c.used) << "requested " << c.requested;
    }

    struct ModeCase {
        int mode;
        bool opens;
        bool reading;
    };
    // Modes 0 and 5 lie just outside the accepted range of 1 to 4 and must be refused. Within it,
    // 1 and 2 read while 3 and 4 write.
    const ModeCase modes[] = {
        {0, false, false}, {1, true, true}, {2, true, true}, {3, true, false}, {4, true, false}, {5, false, false},
    };
    for (const ModeCase& c : modes) {
        // Written afresh for each mode, so the content check below doesn't depend on what the mode
        // before did to the file.
        WriteBytes(path, Pattern(100));
        VykBufferedFile file;
        EXPECT_EQ(file.Open(path.c_str(), c.mode, false), c.opens) << "mode " << c.mode;
        if (!c.opens)
            continue;
        EXPECT_EQ(file.IsReading(), c.reading) << "mode " << c.mode;
        EXPECT_EQ(file.IsWriting(), !c.reading) << "mode " << c.mode;
        if (c.reading) {
            // Mode 2 opens for reading only: writes are refused, the file stays.
            EXPECT_EQ(file.Write("xyz", 3), 0u);
            // Closed before the comparison, so that bytes wrongly accepted by the refused write
            // would have had their chance to reach the disk.
            file.Close();
            EXPECT_EQ(ReadBytes(path), Pattern(100));
        }
    }
    // The same object is used for both failing opens, so the second also shows that a failed Open
    // can be followed by another attempt.
    VykBufferedFile missing;
    EXPECT_FALSE(missing.Open(PathOf("missing.bin").c_str(), VykFile::kModeRead, true));
    EXPECT_FALSE(missing.Open(mFolder.string().c_str(), VykFile::kModeWrite, true)) << "a folder is refused";
}

// Random reads and seeks of every origin, inside and outside the read-ahead
// window and past the buffer's size, against a model of the file.
TEST_F(BufferedFileTest, ReadAheadMatchesTheFileAcrossBufferBoundariesAndSeeks)
{
    const std::string path = PathOf("read.bin");
    const std::vector<uint8_t> bytes = Pattern(50000);
    WriteBytes(path, bytes);
    // A minimum buffer above the capacity makes the read-ahead that large.
    struct Sizes {
        int64_t capacity;
        int64_t minimum;
    };
    // The effective buffers are 16, 4096, 8192, 1000 and 65536 bytes. The last one is larger than
    // the 50000-byte file, so one fill can hold all of it, whereas 16 bytes force a boundary every
    // few reads.
    for (const Sizes sizes : {Sizes{16, 0}, Sizes{4096, 0}, Sizes{8192, 0}, Sizes{16, 1000}, Sizes{8192, 65536}}) {
        const int64_t capacity = std::max(sizes.capacity, sizes.minimum);
        VykBufferedFile file;
        file.SetCapacity(sizes.capacity);
        file.SetMinimumBuffer(sizes.minimum);
        ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeRead, true));
        EXPECT_EQ(file.GetCapacity(), sizes.capacity) << "the minimum leaves the capacity as set";
        // Seeded from the sizes, so every run repeats the same steps for a given pair, and the
        // step number in a failure message is enough to find it again.
        std::mt19937 random(static_cast<uint32_t>(sizes.capacity + sizes.minimum));
        int64_t position = 0;
        // The largest request below is capacity + 9999 bytes, so this always has room for it.
        std::vector<uint8_t> out(static_cast<size_t>(capacity) + 10000);
        for (int step = 0; step < 400; ++step) {
            // Values 0 and 1 read, 2 seeks from the current position, and 3 is split between seeks
            // from the start and from the end.
            const int action = static_cast<int>(random() % 4);
            if (action < 2) {
                // Small reads mostly; every fourth one is at least the buffer size.
                size_t size = random() % 64 + 1;
                if (random() % 4 == 0)
                    size = static_cast<size_t>(capacity) + random() % 10000;
                // A read across the end is cut short: at position 49990 a request for 64 bytes
                // must return 10, and at 50000 it must return 0. The subtraction can't wrap,
                // because every seek here keeps the position between 0 and 50000.
                const size_t expected = std::min<size_t>(size, bytes.size() - static_cast<size_t>(position));
                ASSERT_EQ(file.Read(out.data(), size), expected) << "step " << step;
                ASSERT_EQ(std::memcmp(out.data(), bytes.data() + position, expected), 0) << "step " << step;
                position += static_cast<int64_t>(expected);
            } else if (action == 2) {
                // Back or forward a little: usually inside the window.
                const int64_t delta = static_cast<int64_t>(random() % 200) - 120;
                // The step ranges from -120 to 79 and is clamped to the file. From position 30 a
                // step of -120 gives target 0, so the call becomes a relative seek of -30.
                const int64_t target = std::clamp<int64_t>(position + delta, 0, 50000);
                ASSERT_TRUE(file.Seek(target - position, 1));
                position = target;
            } else if (random() % 2) {
                // The modulus is one more than the file size, so the position exactly at the end
                // is also drawn.
                position = static_cast<int64_t>(random() % 50001);
                ASSERT_TRUE(file.Seek(position, 0));
            } else {
                const int64_t back = static_cast<int64_t>(random() % 3000);
                ASSERT_TRUE(file.Seek(-back, 2));
                position = 50000 - back;
            }
            // Checked after every step: the reported position must be that of the caller's next
            // byte, however far the read-ahead has already moved in the file beneath.
            ASSERT_EQ(file.Tell(), position) << "step " << step << " capacity " << capacity;
        }
        // Takes the last byte alone, then asks for one more. End of file is checked only after
        // that read has come back empty.
        file.Seek(-1, 2);
        uint8_t last = 0;
        EXPECT_EQ(file.Read(&last, 1), 1u);
        EXPECT_EQ(last, bytes.back());
        EXPECT_EQ(file.Read(&last, 1), 0u);
        EXPECT_TRUE(file.EndOfFile());
    }
}

TEST_F(BufferedFileTest, LargeReadsBypassTheBufferAndSeekBackPositionsTheFile)
{
    const std::string path = PathOf("large.bin");
    const std::vector<uint8_t> bytes = Pattern(30000);
    WriteBytes(path, bytes);
    VykBufferedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeRead, true));
    std::vector<uint8_t> out(8192);
    ASSERT_EQ(file.Read(out.data(), 8192), 8192u);
    EXPECT_EQ(file.Tell(), 8192);
    // A relative seek has to count from the caller's position, 8192, so it lands on byte 8191, the
    // last one the large read returned.
    ASSERT_TRUE(file.Seek(-1, 1));
    uint8_t byte = 0;
    ASSERT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, bytes[8191]);
    // A small read now fills the buffer; a seek inside it serves from memory.
    ASSERT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, bytes[8192]);
    ASSERT_TRUE(file.Seek(8192 + 5000, 0));
    ASSERT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, bytes[8192 + 5000]);
    EXPECT_EQ(file.GetSize(), 30000) << "the real size, not 0";
}

// Random writes and seeks against a model; the file on disk must equal it.
TEST_F(BufferedFileTest, WriteBehindMatchesTheModelAcrossBufferBoundariesAndSeeks)
{
    struct Sizes {
        int64_t capacity;
        int64_t minimum;
    };
    for (const Sizes sizes : {Sizes{16, 0}, Sizes{4096, 0}, Sizes{16, 600}}) {
        const int64_t capacity = std::max(sizes.capacity, sizes.minimum);
        // The path is the same for each pair of sizes, while the model starts empty. Opening must
        // therefore drop what the previous round left, or the size check would not match.
        const std::string path = PathOf("write.bin");
        VykBufferedFile file;
        file.SetCapacity(sizes.capacity);
        file.SetMinimumBuffer(sizes.minimum);
        ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWriteRead, true));
        std::mt19937 random(static_cast<uint32_t>(sizes.capacity + sizes.minimum) + 1);
        std::vector<uint8_t> model;
        size_t position = 0;
        for (int step = 0; step < 400; ++step) {
            // Three of five steps write; the rest seek, so that later writes land inside, at the
            // end of and beyond what is already there.
            const int action = static_cast<int>(random() % 5);
            if (action < 3) {
                // Small writes of 1 to 40 bytes gather in the buffer; about one in five is at
                // least as large as the whole buffer.
                size_t size = random() % 40 + 1;
                if (random() % 5 == 0)
                    size = static_cast<size_t>(capacity) + random() % 9000;
                std::vector<uint8_t> chunk(size);
                for (uint8_t& b : chunk)
                    b = static_cast<uint8_t>(random());
                ASSERT_EQ(file.Write(chunk.data(), size), size) << "step " << step;
                // The model grows only when the write passes its end. A write that stays inside
                // replaces bytes and leaves the size alone.
                if (position + size > model.size())
                    model.resize(position + size);
                std::memcpy(model.data() + position, chunk.data(), size);
                position += size;
            } else if (action == 3) {
                // Back into (or just past) the pending bytes.
                const size_t back = random() % 50;
                // Stops at 0 instead of letting the unsigned subtraction wrap: position 10 with
                // back 25 gives 0.
                position = back > position ? 0 : position - back;
                ASSERT_TRUE(file.Seek(static_cast<int64_t>(position), 0));
            } else if (random() % 2) {
                // Adding 1 allows a seek all the way back to the start, and also keeps the modulus
                // from being zero while the model is still empty.
                const int64_t back = static_cast<int64_t>(random() % (model.size() + 1));
                ASSERT_TRUE(file.Seek(-back, 2));
                position = model.size() - static_cast<size_t>(back);
            } else {
                // A little past the end leaves a hole of zero bytes once written.
                const size_t ahead = random() % 3;
                position = model.size() + ahead;
                ASSERT_TRUE(file.Seek(static_cast<int64_t>(position), 0));
                // The mark is written in the same step because the seek alone doesn't make the
                // file longer; this way the position is within the model again before the size is
                // compared.
                if (ahead) {
                    const uint8_t mark = 0x5A;
                    ASSERT_EQ(file.Write(&mark, 1), 1u);
                    model.resize(position + 1);
                    model[position] = mark;
                    ++position;
                }
            }
            ASSERT_EQ(file.Tell(), static_cast<int64_t>(position)) << "step " << step;
            // Bytes still waiting in the buffer count towards the size, so this must hold without
            // a flush by the caller.
            ASSERT_EQ(file.GetSize(), static_cast<int64_t>(model.size())) << "step " << step;
        }
        ASSERT_TRUE(file.Close());
        EXPECT_FALSE(file.IsOpen()) << "closing closes the file itself";
        EXPECT_EQ(ReadBytes(path), model) << "capacity " << capacity;
    }
}

TEST_F(BufferedFileTest, SeeksAroundThePendingBytes)
{
    struct Case {
        const char* what;
        int64_t seekTo;
        std::string expected; // after writing "XY" there and closing
    };
    // 10 pending bytes "0123456789" written at file offset 0.
    const Case cases[] = {
        {"back into the pending bytes", 3, "012XY56789"},
        {"to exactly their end", 10, "0123456789XY"},
        {"one byte further", 11, std::string("0123456789\0XY", 13)},
        {"to the start", 0, "XY23456789"},
    };
    // Seeking to 3 makes XY replace "34" and leaves 10 bytes. Seeking to 11 skips offset 10, which
    // becomes a zero byte; that expected string is built with its length, 13, because the zero
    // would otherwise end it early.
    for (const Case& c : cases) {
        const std::string path = PathOf("pending.bin");
        VykBufferedFile file;
        ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWrite, true));
        ASSERT_EQ(file.Write("0123456789", 10), 10u);
        ASSERT_TRUE(file.Seek(c.seekTo, 0));
        EXPECT_EQ(file.Tell(), c.seekTo) << c.what;
        ASSERT_EQ(file.Write("XY", 2), 2u);
        ASSERT_TRUE(file.Close());
        const std::vector<uint8_t> bytes = ReadBytes(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected) << c.what;
    }
}

TEST_F(BufferedFileTest, AHeaderRewrittenBehindTheFlushedBytesLeavesTheEndWhereItWas)
{
    // Capacity 16: the first 40 bytes are on disk before the header is rewritten.
    const std::string path = PathOf("patched.bin");
    VykBufferedFile file;
    file.SetCapacity(16);
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWriteRead, true));
    std::string expected(40, '.');
    ASSERT_EQ(file.Write(expected.data(), 40), 40u);
    ASSERT_EQ(file.Write("tail", 4), 4u);
    expected += "tail";
    // Rewritten twice, as a record header is, then back to the end.
    ASSERT_TRUE(file.Seek(2, 0));
    ASSERT_EQ(file.Write("HEAD", 4), 4u);
    EXPECT_EQ(file.Tell(), 6);
    ASSERT_TRUE(file.Seek(30, 0));
    ASSERT_EQ(file.Write("xy", 2), 2u);
    expected.replace(2, 4, "HEAD");
    expected.replace(30, 2, "xy");
    // 40 dots and "tail" make 44 bytes, so this is the end. The two rewrites lay inside the file,
    // and the size must still be 44, with "!" going to offset 44.
    ASSERT_TRUE(file.Seek(44, 0));
    EXPECT_EQ(file.GetSize(), 44);
    ASSERT_EQ(file.Write("!", 1), 1u);
    expected += "!";
    // A read in between sees the rewritten bytes.
    char read[4] = {};
    // "he" replaces offsets 2 and 3, and the read follows with no seek in between. It must go on
    // at offset 4 and return "AD", the rest of the earlier header, which leaves "heAD" in the
    // file.
    ASSERT_TRUE(file.Seek(2, 0));
    ASSERT_EQ(file.Write("he", 2), 2u);
    ASSERT_EQ(file.Read(read, 2), 2u);
    EXPECT_EQ(std::string(read, 2), "AD");
    expected.replace(2, 2, "he");
    ASSERT_TRUE(file.Close());
    const std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST_F(BufferedFileTest, ReadStringAndReadsInterleaveAtTheLogicalPosition)
{
    const std::string path = PathOf("text.txt");
    const std::string text = "first line\nsecond words here\nthird\n";
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    VykBufferedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeRead, false));
    // One byte longer than the read and zeroed, so the five bytes form a terminated string; the
    // other small arrays filled by Read do the same.
    char head[6] = {};
    ASSERT_EQ(file.Read(head, 5), 5u); // fills the read-ahead buffer
    EXPECT_EQ(std::string(head), "first");
    char buffer[64];
    // The first ReadString takes the rest of the line with its newline. The second, with the last
    // argument true, stops at the space after "second".
    ASSERT_NE(file.ReadString(buffer, sizeof(buffer), false), nullptr);
    EXPECT_STREQ(buffer, " line\n");
    ASSERT_NE(file.ReadString(buffer, sizeof(buffer), true), nullptr);
    EXPECT_STREQ(buffer, "second");
    // 11 bytes of the first line plus 6 of "second" make 17. The space that ended the word is not
    // consumed, so the next read starts with it.
    EXPECT_EQ(file.Tell(), 17);
    char next[7] = {};
    ASSERT_EQ(file.Read(next, 6), 6u);
    EXPECT_EQ(std::string(next), " words");
    // A short buffer gets count - 1 bytes and its NUL, nothing beyond.
    char small[8];
    // The filler makes stray writes visible. A count of 4 leaves three characters and a NUL in
    // places 0 to 3, so place 4 must still hold its '#'.
    std::memset(small, '#', sizeof(small));
    ASSERT_NE(file.ReadString(small, 4, false), nullptr);
    EXPECT_STREQ(small, " he");
    EXPECT_EQ(small[4], '#');
}

TEST_F(BufferedFileTest, PendingBytesReachTheFileOnCloseAndReadsInWriteModeSeeThem)
{
    const std::string path = PathOf("close.bin");
    VykBufferedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWriteRead, true));
    ASSERT_TRUE(file.Print("%s=%d;", "count", 12));
    const std::string longText(20000, 'q');
    ASSERT_TRUE(file.Print("%s", longText.c_str())) << "a text beyond 16 KB is written whole";
    ASSERT_EQ(file.Write("tail", 4), 4u);
    // Goes back to the start before anything was closed, so the read that follows has to return
    // the printed text wherever it is at that moment.
    ASSERT_TRUE(file.Seek(0, 0));
    char head[9] = {};
    ASSERT_EQ(file.Read(head, 8), 8u);
    EXPECT_EQ(std::string(head), "count=12");
    EXPECT_EQ(file.Tell(), 8);
    // The read stopped at offset 8, where the semicolon of "count=12;" stands, so the mark
    // replaces it and the file keeps its length.
    ASSERT_EQ(file.Write("!", 1), 1u) << "writing goes on where the read stopped";
    ASSERT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // After Close both directions return 0 bytes instead of touching a file.
    EXPECT_EQ(file.Read(head, 1), 0u);
    EXPECT_EQ(file.Write("x", 1), 0u);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "count=12!" + longText + "tail");
}

TEST_F(BufferedFileTest, AFailedWriteBehindIsReported)
{
    // This Linux device can be opened for writing but fails each write as if the disk were full;
    // systems without it skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    VykBufferedFile file;
    // 10000 bytes fit into 16384, so the first write only fills the buffer. The second would bring
    // it to 20000 and forces the flush that fails.
    file.SetCapacity(16384);
    ASSERT_TRUE(file.Open("/dev/full", VykFile::kModeWrite, true));
    const std::vector<uint8_t> chunk(10000, 1);
    EXPECT_EQ(file.Write(chunk.data(), chunk.size()), chunk.size()) << "held in the buffer";
    EXPECT_EQ(file.Write(chunk.data(), chunk.size()), 0u) << "the flush failed";
    // The failure persists: even a single byte is refused afterwards, the error stays set, and
    // Close reports it too.
    EXPECT_EQ(file.Write(chunk.data(), 1), 0u);
    EXPECT_NE(file.GetError(), 0);
    EXPECT_FALSE(file.Close());
}

// Bytes still waiting in the write-behind buffer are written over in place,
// without moving the position; anything reaching outside them is refused and
// changes nothing, so the caller seeks instead.
TEST_F(BufferedFileTest, OnlyPendingBytesAreWrittenOverInPlace)
{
    const std::string path = PathOf("over.bin");
    VykBufferedFile file;
    file.SetCapacity(100);
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWrite, true));
    std::vector<uint8_t> expected = Pattern(150);
    // In pieces of 30: the first 100 bytes fill the buffer and go out, the
    // last 50 stay pending.
    for (size_t at = 0; at < expected.size(); at += 30)
        ASSERT_EQ(file.Write(expected.data() + at, 30), 30u);
    const uint8_t patch[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    // Offsets 100 to 149 are pending. The pieces at 100 and 146 touch the first and last of them,
    // and an empty piece inside is accepted. The piece at 98 begins too early, the one at 147
    // would reach offset 150, and 150 and -1 lie wholly outside.
    struct Case {
        int64_t offset;
        size_t size;
        bool inPlace;
    } const cases[] = {
        {100, 4, true}, {146, 4, true}, {120, 0, true}, {98, 4, false}, {147, 4, false}, {150, 1, false}, {-1, 1, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(file.OverwritePending(c.offset, patch, c.size), c.inPlace) << c.offset << "+" << c.size;
        // Refused pieces aren't copied to the expectation, so the comparison at the end also shows
        // that they changed nothing in the file.
        if (c.inPlace)
            std::copy(patch, patch + c.size, expected.begin() + c.offset);
        EXPECT_EQ(file.Tell(), 150) << c.offset;
    }
    // An ordinary write after all the patches must still land at offset 150, which shows that the
    // append position wasn't disturbed.
    ASSERT_EQ(file.Write(patch, 1), 1u);
    expected.push_back(patch[0]);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), expected);
}

// A file smaller than the buffer, read past its end, then sought around its
// end (which the read-ahead serves), and grown by another writer: every answer
// is the plain file's.
TEST_F(BufferedFileTest, AroundTheEndOfAReadFileEveryAnswerIsThePlainFiles)
{
    const std::string path = PathOf("end.bin");
    const std::vector<uint8_t> bytes = Pattern(5000);
    WriteBytes(path, bytes);
    VykBufferedFile buffered;
    VykFile plain;
    ASSERT_TRUE(buffered.Open(path.c_str(), VykFile::kModeRead, true));
    ASSERT_TRUE(plain.Open(path.c_str(), VykFile::kModeRead, true));

    enum class Op { Read, SeekSet, SeekEnd, Grow };
    struct Step {
        Op op;
        int64_t value;
    };
    // The first read asks for 6000 of 5000 bytes. Growing by 300 happens right after a read that
    // ran into the old end, and the later steps cross offset 5000, the new end at 5300 and a place
    // 10 bytes beyond it.
    const Step steps[] = {
        {Op::Read, 6000},   {Op::SeekEnd, 0},     {Op::Read, 1},       {Op::SeekEnd, -16},  {Op::Read, 20},
        {Op::SeekSet, 100}, {Op::Read, 10},       {Op::SeekEnd, 0},    {Op::SeekSet, 4990}, {Op::Read, 100},
        {Op::Grow, 300},    {Op::Read, 10},       {Op::SeekSet, 5000}, {Op::Read, 200},     {Op::SeekEnd, -50},
        {Op::Read, 100},    {Op::SeekSet, 5300},  {Op::Read, 1},       {Op::SeekEnd, 10},   {Op::Read, 1},
    };
    std::vector<uint8_t> fromBuffered(8192);
    std::vector<uint8_t> fromPlain(8192);
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        switch (step.op) {
        case Op::Read: {
            const size_t got = buffered.Read(fromBuffered.data(), static_cast<size_t>(step.value));
            // Both objects take the same step, so their positions move together. The expected
            // count comes from the plain file rather than from a number written here.
            ASSERT_EQ(got, plain.Read(fromPlain.data(), static_cast<size_t>(step.value))) << "step " << i;
            EXPECT_EQ(std::memcmp(fromBuffered.data(), fromPlain.data(), got), 0) << "step " << i;
            break;
        }
        case Op::SeekSet:
        case Op::SeekEnd: {
            const int origin = step.op == Op::SeekSet ? 0 : 2;
            // The results are compared with each other, not with true, so a seek beyond the end
            // has to be answered just as the plain file answers it.
            ASSERT_EQ(buffered.Seek(step.value, origin), plain.Seek(step.value, origin)) << "step " << i;
            break;
        }
        case Op::Grow: {
            // Appends through a separate stream that closes at the end of this block, so the new
            // bytes are in the file before the next step, and neither open object is told about
            // them.
            std::ofstream out(path, std::ios::binary | std::ios::app);
            out.write(reinterpret_cast<const char*>(bytes.data()), step.value);
            break;
        }
        }
        // Compared after every step, growth included, so stale knowledge of the old end in the
        // read-ahead would show here.
        EXPECT_EQ(buffered.Tell(), plain.Tell()) << "step " << i;
        EXPECT_EQ(buffered.EndOfFile(), plain.EndOfFile()) << "step " << i;
        EXPECT_EQ(buffered.GetSize(), plain.GetSize()) << "step " << i;
    }
}
