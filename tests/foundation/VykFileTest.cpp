/*
 * Checks a file object that opens a path in one of five numbered modes and then reads, writes,
 * seeks, prints and truncates. The tests prepare files in a temporary folder, act through the
 * object and compare the bytes on disk, as a rule after Close or another step that ends the file,
 * since written bytes may wait in a buffer until then. The object's own state is checked as
 * closely as the bytes. A refused open leaves it as it was, a successful one first ends the file
 * it held, and a closed object answers calls with neutral results.
 */
#include "vyksdk/foundation/VykFile.h"

#include "tests/support/VykTestLocale.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vyk_file_test {

namespace fs = std::filesystem;

class File : public VykTempFolderTest
{
protected:
    // Reads from the current position to the end in pieces of 64 bytes. Only the first got bytes
    // of a piece are valid, so just those are appended. A result of 0 ends the loop for whatever
    // reason, so a file that cannot be read gives an empty string.
    static std::string ReadRest(VykFile& file)
    {
        std::string text;
        char chunk[64];
        for (size_t got; (got = file.Read(chunk, sizeof(chunk))) > 0;)
            text.append(chunk, got);
        return text;
    }

    // mTemp belongs to the base class, which is constructed first, so it can be used in this
    // initializer.
    const fs::path mFolder{mTemp.Path()};
};

TEST_F(File, RefusedOpensLeaveTheObjectAsItWas)
{
    fs::create_directory(mFolder / "folder");
    const std::string existing = MakeFile("a.txt", "a");
    // The valid modes run from 1 to 5, so 0 and 6 are the nearest values outside. A folder is
    // tried in all five, because it must be refused for reading as well as for writing.
    struct Case {
        const char* name;
        std::string path;
        int mode;
    } cases[] = {
        {"read of a missing file", PathOf("missing.txt"), VykFile::kModeRead},
        {"mode 0", existing, 0},
        {"mode 6", existing, 6},
        {"folder, read", PathOf("folder"), 1},
        {"folder, read-write", PathOf("folder"), 2},
        {"folder, write", PathOf("folder"), 3},
        {"folder, write-read", PathOf("folder"), 4},
        {"folder, append", PathOf("folder"), 5},
        {"empty path", std::string(), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each refusal is tried on two objects: this one must stay closed with no path and mode 0,
        // the other must keep the file it already holds. An Open that closed the old file before
        // it was sure of the new one would fail the second half.
        VykFile closed;
        EXPECT_FALSE(closed.Open(c.path.c_str(), c.mode, true));
        EXPECT_FALSE(closed.IsOpen());
        EXPECT_TRUE(closed.GetFilePathName().IsEmpty());
        EXPECT_EQ(closed.GetFileMode(), 0);

        VykFile open;
        ASSERT_TRUE(open.Open(existing.c_str(), VykFile::kModeRead, true));
        EXPECT_FALSE(open.Open(c.path.c_str(), c.mode, true));
        EXPECT_TRUE(open.IsOpen());
        EXPECT_EQ(open.GetFilePathName(), existing.c_str());
        EXPECT_EQ(open.GetFileMode(), VykFile::kModeRead);
    }
    // A refused read must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(PathOf("missing.txt")));
    VykFile file;
    EXPECT_FALSE(file.Open(nullptr, 3, true));
}

TEST_F(File, OpensBackslashSeparatedPathsInEveryMode)
{
    fs::create_directories(mFolder / "a" / "b");
    std::string name = PathOf("a/b/f.txt");
    // Every '/' is replaced, also in the part that leads to the temporary folder, so Open has to
    // convert the whole path and not just its end.
    for (char& c : name) {
        if (c == '/')
            c = '\\';
    }
    VykFile file;
    ASSERT_TRUE(file.Open(name.c_str(), VykFile::kModeWrite, true));
    EXPECT_EQ(file.Write("abc", 3), 3u);
    file.Close();
    EXPECT_EQ(ReadAll(PathOf("a/b/f.txt")), "abc");
    ASSERT_TRUE(file.Open(name.c_str(), VykFile::kModeRead, true));
    EXPECT_EQ(ReadRest(file), "abc");
    file.Close();
    ASSERT_TRUE(file.Open(name.c_str(), VykFile::kModeAppend, true));
    EXPECT_EQ(file.Write("d", 1), 1u);
    file.Close();
    EXPECT_EQ(ReadAll(PathOf("a/b/f.txt")), "abcd");
    // The folder a is the one entry expected at the top level; nothing may have been created
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(mFolder), fs::directory_iterator()), 1);
}

TEST_F(File, EachModeReadsWritesAndKeepsTheFileAsItsModeText)
{
    // Because read is taken from the start after the write, it shows both steps: in read-write
    // mode "XY" covers the first two of "abc" and leaves "XYc". Modes that cannot read give an
    // empty string. Append puts the bytes at the end, giving "abcXY".
    struct Case {
        int mode;
        bool binary;
        size_t written;   // of "XY", at the start
        std::string read; // everything from the start after the write
        std::string after;
    } cases[] = {
        {VykFile::kModeRead, true, 0, "abc", "abc"},
        {VykFile::kModeReadWrite, false, 2, "XYc", "XYc"},
        {VykFile::kModeWrite, true, 2, "", "XY"},
        {VykFile::kModeWriteRead, false, 2, "XY", "XY"},
        {VykFile::kModeAppend, true, 2, "", "abcXY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Puts "abc" back for each mode, since the mode before may have changed or emptied the
        // file.
        const std::string path = MakeFile("m.txt", "abc");
        VykFile file;
        ASSERT_TRUE(file.Open(path.c_str(), c.mode, c.binary));
        EXPECT_EQ(file.GetFileMode(), c.mode);
        EXPECT_EQ(file.GetFilePathName(), path.c_str());
        EXPECT_FALSE(file.IsOverStream());
        EXPECT_EQ(file.Write("XY", 2), c.written);
        EXPECT_TRUE(file.Seek(0, 0));
        // In read mode the write above was refused; clearing the error keeps that from affecting
        // the reads that follow.
        file.ClearError();
        EXPECT_EQ(ReadRest(file), c.read);
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ReadAll(path), c.after);
    }
    // A write open creates the file.
    VykFile created;
    EXPECT_TRUE(created.Open(PathOf("new.txt").c_str(), VykFile::kModeWrite, false));
    EXPECT_TRUE(fs::exists(PathOf("new.txt")));
}

TEST_F(File, CloseResetsTheObjectAndTheDestructorCloses)
{
    const std::string path = PathOf("c.txt");
    VykFile file;
    // Closing an object that holds no file counts as success, here before any open and again below
    // after a first Close.
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWrite, true));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.GetFilePathName().IsEmpty());
    EXPECT_EQ(file.GetFileMode(), 0);
    EXPECT_TRUE(file.Close());

    // Every operation on a closed file gives its neutral result.
    char buffer[8] = "x";
    EXPECT_FALSE(file.Seek(0, 0));
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.ReadString(buffer, sizeof(buffer), false), nullptr);
    EXPECT_EQ(file.Write("ab", 2), 0u);
    EXPECT_FALSE(file.Print("%d", 1));
    EXPECT_FALSE(file.Truncate(0));
    // This stays false on a closed file, so a loop that waits only for EndOfFile would never end;
    // callers need the result of the read as well.
    EXPECT_FALSE(file.EndOfFile());
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.GetError(), 0);

    {
        // Leaves its scope without a Close, so the bytes reach the disk only if the destructor
        // ends the file properly.
        VykFile scoped;
        ASSERT_TRUE(scoped.Open(path.c_str(), VykFile::kModeWrite, true));
        EXPECT_EQ(scoped.Write("kept", 4), 4u);
    }
    EXPECT_EQ(ReadAll(path), "kept");

    // Opening an open object closes the first file, whose data is written.
    VykFile reopened;
    ASSERT_TRUE(reopened.Open(PathOf("first.txt").c_str(), VykFile::kModeWrite, true));
    reopened.Write("one", 3);
    ASSERT_TRUE(reopened.Open(path.c_str(), VykFile::kModeRead, true));
    EXPECT_EQ(ReadAll(PathOf("first.txt")), "one");
    EXPECT_EQ(reopened.GetFilePathName(), path.c_str());
}

TEST_F(File, SizeSeekTellAndEndOfFile)
{
    const std::string path = MakeFile("s.bin", "0123456789");
    VykFile file;
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeReadWrite, true));
    // The second argument picks the origin: 0 is the start, 1 the current position and 2 the end.
    // So 3 from the start and 2 further on is 5, and -1 from the end of 10 bytes is 9.
    EXPECT_TRUE(file.Seek(3, 0));
    // Asking for the size must not move the position, which the next line still finds at 3.
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_TRUE(file.Seek(2, 1));
    EXPECT_EQ(file.Tell(), 5);
    EXPECT_TRUE(file.Seek(-1, 2));
    EXPECT_EQ(file.Tell(), 9);
    // An unknown origin is refused and the position stays at 9.
    EXPECT_FALSE(file.Seek(0, 7));
    EXPECT_EQ(file.Tell(), 9);
    // A target before the start is refused too. The read below still gets '9', so the position was
    // kept.
    EXPECT_FALSE(file.Seek(-20, 0));
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, '9');
    // Having read the last byte is not yet the end of the file. Only a read that finds nothing
    // more sets it, and that is not an error.
    EXPECT_FALSE(file.EndOfFile());
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_TRUE(file.EndOfFile());
    EXPECT_EQ(file.GetError(), 0);

    // Size counts bytes still in the write buffer.
    EXPECT_TRUE(file.Seek(0, 2));
    EXPECT_EQ(file.Write("ab", 2), 2u);
    // The 10 bytes of the file plus the 2 just written at its end.
    EXPECT_EQ(file.GetSize(), 12);
}

TEST_F(File, WordReadsStayInsideTheBuffer)
{
    const std::string path = MakeFile("w.txt", "  alpha\tbe\nlongerword x");
    VykFile file;
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeRead, false));
    // count includes the terminating zero, so 4 takes at most three characters: "longerword"
    // arrives as "lon", "ger" and, once there is room, "word". A count of 1 has room for the
    // terminator only and gives an empty string without using up any input, as "word" still
    // follows. Blanks, tabs and line ends before a word are skipped.
    struct Step {
        size_t count;
        const char* word; // null: nothing read
    } steps[] = {
        {16, "alpha"}, {16, "be"}, {4, "lon"}, {4, "ger"}, {1, ""}, {16, "word"}, {2, "x"}, {16, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.count);
        // The four extra '#' bytes are real memory behind the size told to ReadString, so a write
        // past count shows up as a changed byte.
        std::vector<char> block(step.count + 4, '#');
        char* got = file.ReadString(block.data(), step.count, true);
        if (!step.word) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_EQ(got, block.data());
        EXPECT_STREQ(got, step.word);
        EXPECT_EQ(std::string(block.data() + step.count, 4), "####");
    }
    char buffer[1] = {'#'};
    // With a count of 0 not even the terminator fits, so the result is null and the buffer is left
    // alone.
    EXPECT_EQ(file.ReadString(buffer, 0, true), nullptr);
    EXPECT_EQ(buffer[0], '#');
}

TEST_F(File, LineReadsKeepTheLineEnd)
{
    const std::string path = MakeFile("l.txt", "one\r\ntwo\rthree");
    VykFile file;
    // Binary mode keeps a platform from translating "\r\n" before ReadString sees it.
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeRead, true));
    char buffer[16];
    // "\r\n" counts as one line end and a lone "\r" also ends a line. The last line has no end and
    // is returned as it stands; only the call after it gives null.
    for (const char* expected : {"one\r\n", "two\r", "three"}) {
        ASSERT_NE(file.ReadString(buffer, sizeof(buffer), false), nullptr);
        EXPECT_STREQ(buffer, expected);
    }
    EXPECT_EQ(file.ReadString(buffer, sizeof(buffer), false), nullptr);
}

TEST_F(File, PrintWritesTheWholeFormattedText)
{
    const std::string path = PathOf("p.txt");
    const std::string longText(40000, 'z');
    VykFile file;
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWrite, false));
    EXPECT_TRUE(file.Print("%s=%d;%c", "n", 42, 'x'));
    EXPECT_TRUE(file.Print("%s|", longText.c_str()));
    // An empty text is a success although no character is written, so Print must not take a count
    // of zero for a failure.
    EXPECT_TRUE(file.Print("%s", ""));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadAll(path), "n=42;x" + longText + "|");

    VykFile readOnly;
    ASSERT_TRUE(readOnly.Open(path.c_str(), VykFile::kModeRead, false));
    // Formatting would work here, but the file is open for reading only, and Print has to report
    // the refused write.
    EXPECT_FALSE(readOnly.Print("%s", longText.c_str()));
}

TEST_F(File, PrintWritesNumbersTheSameUnderADecimalCommaLocale)
{
    const VykDecimalCommaLocale comma;
    // Without such a locale the numbers would come out with a point anyway and the test would
    // prove nothing, so it is skipped and not counted as passed.
    if (!comma.IsActive())
        GTEST_SKIP() << "no decimal-comma locale installed";
    const std::string path = PathOf("n.txt");
    const std::string longText(20000, 'z');
    VykFile file;
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWrite, false));
    EXPECT_TRUE(file.Print("%.1f;%g", 2.5, 0.125));
    // A text too long for the local buffer is formatted a second time.
    EXPECT_TRUE(file.Print("%s%.2f", longText.c_str(), 1.5));
    ASSERT_TRUE(file.Close());
    // "1.50" follows the long text, so the second formatting pass must keep the decimal point as
    // well as the first.
    EXPECT_EQ(ReadAll(path), "2.5;0.125" + longText + "1.50");
}

TEST_F(File, TruncateCutsOrExtendsIncludingPendingWrites)
{
    const std::string path = PathOf("t.bin");
    VykFile file;
    ASSERT_TRUE(file.Open(path.c_str(), VykFile::kModeWriteRead, true));
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    // The ten bytes may still wait in the write buffer. They have to be dealt with before the cut,
    // or a later flush would bring back the part cut off.
    EXPECT_TRUE(file.Truncate(4));
    EXPECT_EQ(file.GetSize(), 4);
    // Growing from 4 to 6 bytes fills the gap with zeros. The negative size after it is refused
    // and leaves the file at 6.
    EXPECT_TRUE(file.Truncate(6));
    EXPECT_FALSE(file.Truncate(-1));
    ASSERT_TRUE(file.Close());
    // The length 6 is given because the expected text ends in two zero bytes, which a conversion
    // from the bare literal would drop.
    EXPECT_EQ(ReadAll(path), std::string("0123\0\0", 6));
}

} // namespace vyk_file_test
