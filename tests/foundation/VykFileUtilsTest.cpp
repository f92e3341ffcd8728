/*
 * Runs the static helpers of VykFileUtils and the VykPlatform functions for temporary files and
 * account names against real files on disk. The fixture supplies the folder; tests put files in it
 * with MakeFile, name further paths with PathOf and read results back with ReadAll or
 * std::filesystem, so an outcome is mostly judged apart from the helper that produced it. Larger
 * tests loop over a table of cases, where SCOPED_TRACE puts the row's name into a failure message.
 * An opened FILE is closed by the test, and strings or buffers handed out go back through VykFree.
 */
#include "vyksdk/foundation/VykFileUtils.h"

#include "vyksdk/foundation/VykAlloc.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace vyk_file_utils_test {

namespace fs = std::filesystem;

// A fresh folder per test, removed with everything in it afterwards.
class FileUtils : public VykTempFolderTest
{
protected:
    // The base class, and with it mTemp, is constructed before this member, so the path is ready
    // here. As a filesystem path it joins with / and compares directly with parent_path().
    const fs::path mFolder{mTemp.Path()};
};

// The size counts the terminator too, so one result holds at most size - 1 characters: with size
// 4, "abcdef\n" comes out as "abc", "def" and "\n".
struct ReadLineCase {
    const char* name;
    std::string bytes;
    int size;
    std::vector<std::string> lines; // every non-null result, in order; then null
};


// A line ends after LF, after CR LF, after a CR that no LF follows, or when the buffer is full,
// and its end characters stay in the result. With size 4, "ab\r\ncd" has room for "ab\r" only; the
// LF is left in the file and comes back as a line of its own, so no byte is lost.
TEST_F(FileUtils, ReadLineSplitsAtEveryLineEndAndAtTheBufferSize)
{
    const ReadLineCase cases[] = {
        {"CR LF then a last line without end", "ab\r\ncd", 10, {"ab\r\n", "cd"}},
        {"CR LF whose LF does not fit", "ab\r\ncd", 4, {"ab\r", "\n", "cd"}},
        {"lone CR leaves the next character", "ab\rcd", 10, {"ab\r", "cd"}},
        {"LF endings", "ab\ncd\n", 10, {"ab\n", "cd\n"}},
        {"line longer than the buffer", "abcdef\n", 4, {"abc", "def", "\n"}},
        {"CR LF split after the CR", "abc\r\nX", 5, {"abc\r", "\n", "X"}},
        {"mixed empty lines", "\r\r\n\n\n", 10, {"\r", "\r\n", "\n", "\n"}},
        {"CR at the end of the file", "ab\r", 10, {"ab\r"}},
        {"CR LF exactly filling the buffer", "a\r\nb", 4, {"a\r\n", "b"}},
        {"empty file", "", 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeFile("lines.txt", c.bytes);
        // Binary mode hands CR and LF over as written, also on platforms whose text mode would
        // translate them.
        FILE* file = VykFileUtils::OpenFile(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        // The buffer sits inside a larger block whose tail must stay untouched.
        std::vector<char> block(static_cast<size_t>(c.size) + 8, '#');
        for (const std::string& expected : c.lines) {
            ASSERT_EQ(VykFileUtils::ReadLine(block.data(), c.size, file), block.data());
            EXPECT_EQ(std::string(block.data()), expected);
            // A terminator put at index size instead of size - 1 would overwrite the first of
            // these marks.
            EXPECT_EQ(std::string(block.data() + c.size, 8), std::string(8, '#'));
        }
        // The end of the file must give null, not an empty string; for the empty file this is the
        // very first call.
        EXPECT_EQ(VykFileUtils::ReadLine(block.data(), c.size, file), nullptr);
        std::fclose(file);
    }
}

// Sizes of zero or less give null and leave the buffer alone. Size 1 is a valid call with room for
// the terminator only, so it succeeds with an empty string and takes nothing from the file.
TEST_F(FileUtils, ReadLineWithNoRoomReadsNothing)
{
    const std::string path = MakeFile("lines.txt", "xy\n");
    FILE* file = VykFileUtils::OpenFile(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(VykFileUtils::ReadLine(buffer, 0, file), nullptr);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(VykFileUtils::ReadLine(buffer, -3, file), nullptr);
    EXPECT_EQ(VykFileUtils::ReadLine(buffer, 1, file), buffer);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');
    // Nothing was consumed.
    EXPECT_EQ(VykFileUtils::ReadLine(buffer, 4, file), buffer);
    // All three characters are still there after the four calls above, and with the terminator
    // they fill the four bytes exactly.
    EXPECT_STREQ(buffer, "xy\n");
    EXPECT_EQ(VykFileUtils::ReadLine(nullptr, 4, file), nullptr);
    EXPECT_EQ(VykFileUtils::ReadLine(buffer, 4, nullptr), nullptr);
    std::fclose(file);
}

TEST_F(FileUtils, CopiesMultiMegabyteAndEmptyFilesExactly)
{
    // Three full 1 MiB chunks and a partial one.
    std::string data(3 * 1048576 + 123, '\0');
    // The fixed seed gives the same 3145851 bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (char& byte : data)
        byte = static_cast<char>(random());
    const std::string source = MakeFile("big.bin", data);
    const std::string copy = PathOf("big-copy.bin");
    ASSERT_TRUE(VykFileUtils::Copy(copy.c_str(), source.c_str()));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data.
    EXPECT_TRUE(ReadAll(copy) == data);

    // An existing destination is replaced, an empty source gives an empty file.
    const std::string empty = MakeFile("empty.bin", "");
    // The destination still holds the big copy, so a size of 0 afterwards shows that the old
    // content was cut off and not just written over from the start.
    ASSERT_TRUE(VykFileUtils::Copy(copy.c_str(), empty.c_str()));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(fs::file_size(copy), 0u);
}

TEST_F(FileUtils, CopyFailuresReportFalseAndCreateNothing)
{
    const std::string file = MakeFile("a.txt", "keep me");
    fs::create_directory(mFolder / "folder");
    // Nobody holds the other end of this FIFO, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string destination;
        std::string source;
    } cases[] = {
        {"missing source", PathOf("out1.txt"), PathOf("missing.txt")},
        {"folder as source", PathOf("out2.txt"), PathOf("folder")},
        {"FIFO as source, refused without waiting", PathOf("out5.txt"), PathOf("fifo")},
        {"device as source", PathOf("out6.txt"), "/dev/null"},
        {"destination in a missing folder", PathOf("nowhere/out3.txt"), file},
        {"folder as destination", PathOf("folder"), file},
        {"null source", PathOf("out4.txt"), std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A std::string cannot hold a null pointer, so an empty source in the table stands for
        // one.
        const char* source = c.source.empty() ? nullptr : c.source.c_str();
        EXPECT_FALSE(VykFileUtils::Copy(c.destination.c_str(), source));
        // The folder used as a destination exists before the call, so only the other rows can
        // check that nothing was created.
        if (c.destination != PathOf("folder")) {
            EXPECT_FALSE(fs::exists(c.destination));
        }
    }
    EXPECT_FALSE(VykFileUtils::Copy(nullptr, file.c_str()));
}

// Opening the destination for writing would empty the source before a byte was read, so the
// refusal has to come before that. The symbolic link shows that comparing path texts is not
// enough: both names differ, yet they lead to the same file.
TEST_F(FileUtils, CopyOntoItselfIsRefusedAndKeepsTheData)
{
    const std::string file = MakeFile("self.txt", "precious");
    fs::create_symlink(file, mFolder / "alias.txt");
    EXPECT_FALSE(VykFileUtils::Copy(file.c_str(), file.c_str()));
    EXPECT_FALSE(VykFileUtils::Copy(PathOf("alias.txt").c_str(), file.c_str()));
    EXPECT_EQ(ReadAll(file), "precious");
}

TEST_F(FileUtils, CopyReportsAReadErrorAsFailure)
{
    // The process's memory file opens, but reading at offset 0 fails.
    FILE* probe = std::fopen("/proc/self/mem", "rb");
    if (!probe)
        GTEST_SKIP() << "no readable memory file";
    // The probe only shows that the file can be opened; Copy opens it again by itself.
    std::fclose(probe);
    // A copy loop that took the failed read for the end of the file would report success here and
    // leave an empty copy.
    EXPECT_FALSE(VykFileUtils::Copy(PathOf("mem.bin").c_str(), "/proc/self/mem"));
}

TEST_F(FileUtils, StatusQueriesOnFilesFoldersAndMissingPaths)
{
    const std::string file = MakeFile("five.txt", "12345");
    const std::string folder = mFolder.string();
    const std::string missing = PathOf("missing");
    struct Case {
        std::string path;
        bool exists;
        int64_t size;
        bool folder;
    } cases[] = {
        {file, true, 5, false},
        {folder, true, -1, true}, // a folder's size is the file system's business
        {missing, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(VykFileUtils::Exist(c.path.c_str()), c.exists);
        VykFileStatus status;
        // The odd start value shows that Stat fills the structure on failure too: for the missing
        // path the size must come back as 0, not 99.
        status.size = 99;
        EXPECT_EQ(VykFileUtils::Stat(c.path.c_str(), &status), c.exists);
        EXPECT_EQ((status.mode & kVykFileTypeMask) == kVykFileTypeFolder, c.folder);
        // A size of -1 in the table means that the size is not checked, as for the folder.
        if (c.size >= 0) {
            EXPECT_EQ(VykFileUtils::Size(c.path.c_str()), c.size);
            EXPECT_EQ(status.size, c.size);
        }
        // This runs for the missing path as well, which must not be reported as read-only.
        EXPECT_FALSE(VykFileUtils::IsReadOnly(c.path.c_str()));
    }
    EXPECT_FALSE(VykFileUtils::Exist(nullptr));
    EXPECT_FALSE(VykFileUtils::Stat(file.c_str(), nullptr));

    // Only the owner's write permission goes; the other permission bits stay as they were.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_TRUE(VykFileUtils::IsReadOnly(file.c_str()));
}

TEST_F(FileUtils, TimeStampsAreSetAndReadInSeconds)
{
    const std::string file = MakeFile("t.txt", "x");
    ASSERT_TRUE(VykFileUtils::SetFileTime(file.c_str(), 1000000000));
    EXPECT_EQ(VykFileUtils::GetModificationTime(file.c_str()), 1000000000);

    VykFileTimes times;
    times.accessTime = 1200000000;
    // The value is 4294967301, that is 2^32 + 5. Stat must give it back whole, while
    // GetModificationTime keeps the low 32 bits and so reports 5.
    times.modificationTime = (int64_t(1) << 32) + 5; // beyond 32 bits: the low bits are reported
    ASSERT_TRUE(VykFileUtils::SetFileTimes(file.c_str(), times));
    VykFileStatus status;
    ASSERT_TRUE(VykFileUtils::Stat(file.c_str(), &status));
    // The two times differ, so swapping them on the way in or out would show.
    EXPECT_EQ(status.accessTime, 1200000000);
    EXPECT_EQ(status.modificationTime, times.modificationTime);
    EXPECT_EQ(VykFileUtils::GetModificationTime(file.c_str()), 5);

    EXPECT_FALSE(VykFileUtils::SetFileTime(PathOf("missing").c_str(), 1));
    // A missing file gives 0, which a file stamped with time 0 gives as well, so the result alone
    // does not prove that the file exists.
    EXPECT_EQ(VykFileUtils::GetModificationTime(PathOf("missing").c_str()), 0);
}

TEST_F(FileUtils, DeleteRemovesFilesAndLinksButNotFolders)
{
    const std::string target = MakeFile("target.txt", "t");
    fs::create_symlink(target, mFolder / "link.txt");
    EXPECT_TRUE(VykFileUtils::Delete(PathOf("link.txt").c_str()));
    // is_symlink looks at the link itself, where exists would follow it to the target.
    EXPECT_FALSE(fs::is_symlink(mFolder / "link.txt"));
    EXPECT_TRUE(fs::exists(target));

    EXPECT_TRUE(VykFileUtils::Delete(target.c_str()));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(VykFileUtils::Delete(target.c_str()));

    fs::create_directory(mFolder / "empty");
    // The C function remove() deletes an empty folder on POSIX systems, so refusing one is a rule
    // of Delete itself and not something the system call provides.
    EXPECT_FALSE(VykFileUtils::Delete(PathOf("empty").c_str()));
    EXPECT_TRUE(fs::is_directory(mFolder / "empty"));
    EXPECT_FALSE(VykFileUtils::Delete(nullptr));
}

TEST_F(FileUtils, RenameMovesTheFile)
{
    const std::string from = MakeFile("from.txt", "moved");
    const std::string to = PathOf("to.txt");
    EXPECT_TRUE(VykFileUtils::Rename(from.c_str(), to.c_str()));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(to), "moved");
    // The first call moved the source away, so the same call again has nothing to rename.
    EXPECT_FALSE(VykFileUtils::Rename(from.c_str(), to.c_str()));
    EXPECT_FALSE(VykFileUtils::Rename(nullptr, to.c_str()));
}

TEST_F(FileUtils, OpenFileTakesUtf8NamesAndRefusesMissingArguments)
{
    // The name holds a two-byte and a three-byte UTF-8 sequence; std::filesystem must find the
    // file under exactly these bytes.
    const std::string name = PathOf("caf\xC3\xA9-\xE6\x96\x87.txt");
    FILE* file = VykFileUtils::OpenFile(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(fs::exists(fs::path(name)));
    EXPECT_TRUE(VykFileUtils::Exist(name.c_str()));
    EXPECT_EQ(VykFileUtils::OpenFile(nullptr, "rb"), nullptr);
    EXPECT_EQ(VykFileUtils::OpenFile(name.c_str(), nullptr), nullptr);
    EXPECT_EQ(VykFileUtils::OpenFile(PathOf("missing").c_str(), "rb"), nullptr);
}

// The path with every '/' written as '\\', as a caller on another system
// would give it.
std::string WithBackslashes(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

TEST_F(FileUtils, BackslashSeparatedPathsReachTheFilesTheyName)
{
    // The folders must exist before MakeFile is asked for a file inside them.
    fs::create_directories(mFolder / "a" / "b");
    const std::string file = MakeFile("a/b/f.txt", "12345");
    const std::string name = WithBackslashes(file);
    const std::string folder = WithBackslashes(PathOf("a/b"));

    // On POSIX systems a backslash is an ordinary character in a file name, so without conversion
    // these calls would look for one oddly named file and fail.
    EXPECT_TRUE(VykFileUtils::Exist(name.c_str()));
    EXPECT_EQ(VykFileUtils::Size(name.c_str()), 5);
    VykFileStatus status;
    EXPECT_TRUE(VykFileUtils::Stat(name.c_str(), &status));
    EXPECT_TRUE(VykFileUtils::SetFileTime(name.c_str(), 1000000000));
    EXPECT_EQ(VykFileUtils::GetModificationTime(name.c_str()), 1000000000);
    EXPECT_TRUE(VykFileUtils::Exist(folder.c_str()));

    EXPECT_TRUE(VykFileUtils::Copy((folder + "\\copy.txt").c_str(), name.c_str()));
    EXPECT_EQ(ReadAll(PathOf("a/b/copy.txt")), "12345");
    EXPECT_TRUE(VykFileUtils::Rename((folder + "\\copy.txt").c_str(), (folder + "\\moved.txt").c_str()));
    EXPECT_EQ(ReadAll(PathOf("a/b/moved.txt")), "12345");
    EXPECT_TRUE(VykFileUtils::Delete((folder + "\\moved.txt").c_str()));
    EXPECT_FALSE(fs::exists(PathOf("a/b/moved.txt")));

    // Opening for writing creates the file in the folder, not a file whose
    // name holds the backslashes.
    FILE* made = VykFileUtils::OpenFile((folder + "\\new.txt").c_str(), "wb");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    EXPECT_TRUE(fs::exists(PathOf("a/b/new.txt")));
    // A helper that passed a path on unconverted while creating, copying or renaming would leave
    // an entry with a backslash in its name somewhere below the folder.
    for (const auto& entry : fs::recursive_directory_iterator(mFolder))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();

    char* temp = nullptr;
    FILE* scratch = VykPlatformCreateTempFile(folder.c_str(), "t", &temp);
    ASSERT_NE(scratch, nullptr);
    std::fclose(scratch);
    // The returned path has to use forward slashes too, otherwise parent_path() would not split it
    // at the folder.
    EXPECT_EQ(fs::path(temp).parent_path(), mFolder / "a" / "b");
    VykFree(temp);
}

TEST_F(FileUtils, ReadRegularFileReadsWholeFilesUpToTheBound)
{
    // The length is given because the text holds a NUL, at which a plain literal would be cut to
    // "1". The literal is split because an octal escape takes up to three digits: "\0345" would be
    // read as \034 followed by 5.
    const std::string five = MakeFile("five.bin", std::string("1\0" "345", 5));
    const std::string empty = MakeFile("empty.bin", "");
    fs::create_directory(mFolder / "folder");
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        int64_t maxSize;
        bool read;
    } cases[] = {
        {"exactly the bound", five, 5, true},
        {"one byte over the bound", five, 4, false},
        {"empty file", empty, 0, true},
        {"negative bound", five, -1, false},
        {"missing file", PathOf("missing"), 100, false},
        {"folder", PathOf("folder"), 100, false},
        {"FIFO, without waiting for a writer", PathOf("fifo"), 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither null nor a real block, and the size starts at -1, so failing rows show that the
        // call itself resets both outputs to null and 0.
        char* bytes = reinterpret_cast<char*>(1);
        int64_t size = -1;
        EXPECT_EQ(VykFileUtils::ReadRegularFile(c.path.c_str(), c.maxSize, &bytes, &size), c.read);
        if (c.read) {
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(std::string(bytes, static_cast<size_t>(size)), ReadAll(c.path));
            // A terminator follows the data without being counted in size. The empty file
            // therefore still yields a non-null block, whose first byte is the terminator.
            EXPECT_EQ(bytes[size], '\0');
        } else {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0);
        }
        VykFree(bytes);
    }
}

// A non-blocking open of a FIFO for reading succeeds at once, while one for writing fails as long
// as nobody reads. The table expects just these results from OpenFile.
TEST_F(FileUtils, OpeningAFifoNeverWaits)
{
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
    const std::string fifo = PathOf("fifo");
    const struct {
        const char* mode;
        bool opens;
    } cases[] = {
        {"rb", true},  // no writer: opens, and reads find the end
        {"wb", false}, // no reader: refused
        {"ab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The open runs on a thread of its own, so that a blocked one can be noticed by the
        // timeout and does not stop the test.
        auto open = std::async(std::launch::async, [&] {
            FILE* file = VykFileUtils::OpenFile(fifo.c_str(), c.mode);
            const bool opened = file != nullptr;
            if (file) {
                char byte = 0;
                EXPECT_EQ(std::fread(&byte, 1, 1, file), 0u);
                std::fclose(file);
            }
            return opened;
        });
        if (open.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waits";
            // Release an open blocked on the FIFO by opening its other end.
            const int other = ::open(fifo.c_str(), (c.mode[0] == 'r' ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
            if (other >= 0)
                close(other);
        }
        EXPECT_EQ(open.get(), c.opens);
    }
}

TEST_F(FileUtils, TemporaryFilesAreUniqueAndOpenForReadAndWrite)
{
    char* first = nullptr;
    char* second = nullptr;
    FILE* a = VykPlatformCreateTempFile(mFolder.c_str(), "tolp", &first);
    FILE* b = VykPlatformCreateTempFile(mFolder.c_str(), "tolp", &second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STRNE(first, second);
    EXPECT_EQ(fs::path(first).parent_path(), mFolder);
    EXPECT_EQ(fs::path(first).filename().string().rfind("tolp", 0), 0u);
    EXPECT_EQ(std::fwrite("data", 1, 4, a), 4u);
    // A stream open for both reading and writing needs a repositioning call between a write and
    // the following read.
    std::rewind(a);
    char back[5] = {};
    EXPECT_EQ(std::fread(back, 1, 4, a), 4u);
    EXPECT_STREQ(back, "data");
    std::fclose(a);
    std::fclose(b);
    VykFree(first);
    VykFree(second);

    // The pointer still holds the address freed above; the failing call must replace it with null,
    // so that a caller who frees it anyway does no harm.
    EXPECT_EQ(VykPlatformCreateTempFile(PathOf("missing").c_str(), "x", &first), nullptr);
    EXPECT_EQ(first, nullptr);
}

TEST_F(FileUtils, OwnerAndGroupNamesComeFromTheAccounts)
{
    // The root folder belongs to the administrator account on every system we run on.
    char* owner = VykPlatformGetFileOwner("/");
    char* group = VykPlatformGetFileGroup("/");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(owner, "root");
    EXPECT_STREQ(group, "root");
    VykFree(owner);
    VykFree(group);
    // A path that cannot be looked up gives null, not an empty name.
    EXPECT_EQ(VykPlatformGetFileOwner(PathOf("missing").c_str()), nullptr);
    EXPECT_EQ(VykPlatformGetFileGroup(nullptr), nullptr);
}

} // namespace vyk_file_utils_test
