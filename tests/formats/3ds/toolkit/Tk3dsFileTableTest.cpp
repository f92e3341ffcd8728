/*
 * Exercises the table of open 3DS files against real files in a temporary folder: opening by name
 * and mode, sharing or replacing records for one path, reusing slots, and closing. Reads and
 * writes go through a current file, which has to be selected before the load and store calls.
 * Table, current file and errors belong to the calling thread, so the threaded cases check both
 * separation and cleanup when a thread ends.
 */
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"
#include "vyksdk/foundation/VykFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

class Tk3dsFileTableTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetErrors3ds(); }
    void TearDown() override
    {
        // Files are closed here while mFolder still exists, since fixture members are destroyed
        // only after TearDown. The second reset drops whatever closing reports.
        ResetErrors3ds();
        CloseAllFiles3ds();
        ResetErrors3ds();
    }
    std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    VykTestTempFolder mFolder{"tk3dsfiles"};
};

// A failed open returns null and sets an error, but the name can still be looked up in the table
// afterwards.
TEST_F(Tk3dsFileTableTest, AMissingFileStaysRegisteredButIsNotReturned)
{
    const std::string path = mFolder.PathOf("missing.bin");
    EXPECT_EQ(OpenFile3ds(path.c_str(), "rb"), nullptr);
    EXPECT_EQ(LastError3ds(), kTk3dsErrOpeningFile);
    EXPECT_NE(FindOpenFile3ds(path.c_str()), nullptr);
}

TEST_F(Tk3dsFileTableTest, ModeTextsChooseReadingOrWriting)
{
    const std::string path = mFolder.WriteFile("a.bin", "x");
    struct Case
    {
        const char* mode;
        int32_t fileMode;
    };
    // A fileMode of 0 marks a text that must be refused. "rw" counts as reading, and the long text
    // is refused even though it ends in r.
    const Case cases[] = {{"rb", 1}, {"r+", 1}, {"rw", 1}, {"wb", 2}, {"w+", 2}, {"a", 0}, {"", 0},
                          {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbr", 0}};
    for (const Case& c : cases) {
        ResetErrors3ds();
        Tk3dsFile* file = OpenFile3ds(path.c_str(), c.mode);
        if (c.fileMode == 0) {
            EXPECT_EQ(file, nullptr) << c.mode;
            EXPECT_TRUE(ErrorPending3ds()) << c.mode;
            continue;
        }
        ASSERT_NE(file, nullptr) << c.mode;
        EXPECT_EQ(file->mode, c.fileMode) << c.mode;
        // Without this close, the next mode would meet a record already open for the same path and
        // take the sharing or replacing route instead.
        CloseFile3ds(file);
    }
}

TEST_F(Tk3dsFileTableTest, TheSameNameAndModeGivesTheSameRecord)
{
    const std::string path = mFolder.WriteFile("a.bin", "abc");
    Tk3dsFile* first = OpenFile3ds(path.c_str(), "rb");
    Tk3dsFile* second = OpenFile3ds(path.c_str(), "rb");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->index, 0);
    // Index 1 is still unused, so the second open took no slot of its own.
    EXPECT_FALSE(IsFileIndexValid3ds(1));
}

TEST_F(Tk3dsFileTableTest, AReaderIsMovedAsideForAWriterAndDeletedWhenClosed)
{
    const std::string path = mFolder.WriteFile("a.bin", "abcdef");
    Tk3dsFile* reader = OpenFile3ds(path.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    SetCurrentFile3ds(reader);
    // Words are little-endian: 'a' is 0x61 and 'b' is 0x62, giving 0x6261. This also moves the
    // reader to offset 2, which matters further down.
    EXPECT_EQ(LoadWord3ds(), 'a' | 'b' << 8);

    Tk3dsFile* writer = OpenFile3ds(path.c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    ASSERT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    EXPECT_NE(writer, reader);
    EXPECT_TRUE(reader->temporary);
    // Copied now because the record is closed before the name is needed again.
    const std::string aside = reader->name;
    EXPECT_EQ(std::filesystem::path(aside).parent_path(), std::filesystem::path(path).parent_path());
    // The path now names the writer's empty file, while the reader goes on in the old content at
    // its old offset and gets 'c'.
    EXPECT_EQ(Read(path), "");
    SetCurrentFile3ds(reader);
    EXPECT_EQ(LoadByte3ds(), 'c');

    CloseFile3ds(reader);
    EXPECT_FALSE(std::filesystem::exists(aside));
    // The reader was the current file, so closing it must also clear the selection.
    EXPECT_EQ(GetCurrentFile3ds(), nullptr);
    CloseFile3ds(writer);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(Tk3dsFileTableTest, FilesAThreadLeavesOpenAreClosedWhenItEnds)
{
    const std::string path = mFolder.WriteFile("t.bin", "abcdef");
    std::string aside;
    std::thread worker([&] {
        Tk3dsFile* reader = OpenFile3ds(path.c_str(), "rb");
        // A failed ASSERT in a lambda leaves only the lambda, so the test body would carry on; the
        // check that aside is not empty catches that case.
        ASSERT_NE(reader, nullptr);
        Tk3dsFile* writer = OpenFile3ds(path.c_str(), "wb");
        ASSERT_NE(writer, nullptr);
        SetCurrentFile3ds(writer);
        StoreDword3ds(7);
        aside = reader->name;
        EXPECT_TRUE(std::filesystem::exists(aside));
    });
    worker.join();
    ASSERT_FALSE(aside.empty());
    EXPECT_FALSE(std::filesystem::exists(aside));
    EXPECT_EQ(Read(path).size(), 4u); // the writer was flushed and closed
}

TEST_F(Tk3dsFileTableTest, AWrittenFileHoldsItsPatchedBytesAndAFailedWriteIsReportedAtClose)
{
    const std::string path = mFolder.PathOf("patched.bin");
    Tk3dsFile* file = OpenFile3ds(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    SetCurrentFile3ds(file);
    StoreChunkHeader3ds(0x4D4D, 0);
    StoreDword3ds(0x04030201);
    // The header takes 6 bytes and the dword 4, so the position is 10 and the size at offset 0's
    // chunk becomes 0x0A. The 9 stored next must land at the end, which shows that patching
    // restores the write position.
    PatchChunkSize3ds(0, TellCurrentFile3ds());
    StoreByte3ds(9);
    CloseFile3ds(file);
    EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
    // The length 11 is given explicitly because the bytes contain zeros, which would otherwise end
    // the string early.
    EXPECT_EQ(Read(path), std::string("\x4D\x4D\x0A\x00\x00\x00\x01\x02\x03\x04\x09", 11));

    // A device that takes no bytes: the failure shows when the file is closed.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Tk3dsFile* full = OpenFile3ds("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    SetCurrentFile3ds(full);
    StoreDword3ds(7);
    CloseFile3ds(full);
    EXPECT_EQ(LastError3ds(), kTk3dsErrWritingFile);
}

TEST_F(Tk3dsFileTableTest, AWriterIsClosedForAReader)
{
    const std::string path = mFolder.PathOf("w.bin");
    Tk3dsFile* writer = OpenFile3ds(path.c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    SetCurrentFile3ds(writer);
    StoreDword3ds(7);
    // The writer is still open here. Its four bytes have to reach the disk before the reader
    // opens, or the load below could not return 7; the writer pointer is not used again.
    Tk3dsFile* reader = OpenFile3ds(path.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(FindOpenFile3ds(path.c_str()), reader);
    SetCurrentFile3ds(reader);
    EXPECT_EQ(LoadDword3ds(), 7u);
}

TEST_F(Tk3dsFileTableTest, SlotsAreReusedAndLimitedTo252)
{
    std::vector<Tk3dsFile*> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(OpenFile3ds(mFolder.PathOf("f" + std::to_string(i)).c_str(), "wb"));
    // Indexes 0 to 2 are taken; closing the middle one frees index 1, which the next open takes,
    // bringing the count back to 3.
    CloseFile3ds(files[1]);
    Tk3dsFile* again = OpenFile3ds(mFolder.PathOf("g").c_str(), "wb");
    EXPECT_EQ(again->index, 1);
    EXPECT_EQ(Tk3dsThreadState().count, 3);

    // Adds 249 files to the 3 already open, filling the table to exactly 252 without an error.
    for (int i = 3; i < 252; ++i)
        ASSERT_NE(OpenFile3ds(mFolder.PathOf("f" + std::to_string(i)).c_str(), "wb"), nullptr) << i;
    EXPECT_FALSE(ErrorPending3ds());
    // The 253rd file is still returned and open, but with an error set and no slot index, so it is
    // closed through its pointer below.
    Tk3dsFile* extra = OpenFile3ds(mFolder.PathOf("extra").c_str(), "wb");
    EXPECT_EQ(LastError3ds(), kTk3dsErrTooManyFiles);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->index, kTk3dsNoFile);
    EXPECT_TRUE(extra->stream->IsOpen());
    CloseFile3ds(extra);
}

TEST_F(Tk3dsFileTableTest, SelectingAnUnusedIndexKeepsTheCurrentFile)
{
    Tk3dsFile* file = OpenFile3ds(mFolder.PathOf("a").c_str(), "wb");
    SetCurrentFile3ds(file);
    for (uint8_t index : {uint8_t(255), uint8_t(1), uint8_t(200)}) {
        SetCurrentFileByIndex3ds(index);
        EXPECT_EQ(GetCurrentFile3ds(), file) << int(index);
        EXPECT_FALSE(IsFileIndexValid3ds(index));
    }
    EXPECT_TRUE(IsFileIndexValid3ds(0));
}

TEST_F(Tk3dsFileTableTest, EachThreadHasItsOwnTableAndCurrentFile)
{
    const std::string paths[2] = {mFolder.WriteFile("t0.bin", std::string("\x01\x00", 2)),
                                mFolder.WriteFile("t1.bin", std::string("\x02\x00", 2))};
    // The starting values differ from the expected ones, so a thread whose first open fails cannot
    // pass unnoticed.
    uint16_t words[2] = {};
    int indexes[2] = {-1, -1};
    bool pending[2] = {true, true};
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while threads run. Each thread writes
    // only its own array elements, so no lock is needed.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                Tk3dsFile* file = OpenFile3ds(paths[t].c_str(), "rb");
                if (!file)
                    break;
                SetCurrentFile3ds(file);
                words[t] = LoadWord3ds();
                indexes[t] = file->index;
                // Closing every round frees the slot, so the index stays 0 through all 50 rounds;
                // both threads getting 0 shows that they do not share a table.
                CloseFile3ds(file);
            }
            pending[t] = ErrorPending3ds();
            // Must run inside the thread, as the fixture's TearDown reaches only the main thread's
            // table.
            CloseAllFiles3ds();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 2);
    EXPECT_EQ(indexes[0], 0);
    EXPECT_EQ(indexes[1], 0);
    EXPECT_FALSE(pending[0]);
    EXPECT_FALSE(pending[1]);
}

} // namespace
