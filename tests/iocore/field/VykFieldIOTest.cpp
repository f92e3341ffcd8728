// The field IO object: version tables, opening and creating files by path,
// project folders, memory files and the replacement of a file by its
// temporary twin.
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vyk_field_io_test {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class TempFolder
{
public:
    // Must be built inside a running test, because current_test_info() returns null elsewhere. The
    // name joins the test's name with the object's address, so two folders alive in one process
    // cannot collide. An address can recur in a later run, hence the removal of any leftover
    // before the folder is created.
    TempFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mPath = fs::temp_directory_path() / ("vykfieldio_" + std::string(info->name()) + "_" +
                                             std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(mPath);
        fs::create_directories(mPath);
    }
    // Both calls take an error_code, so a failed cleanup does not throw: an exception leaving a
    // destructor would end the whole test program.
    ~TempFolder()
    {
        std::error_code error;
        fs::permissions(mPath, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(mPath, error);
    }
    // Returns a string, not a path, so that results can be joined to message text. As / binds
    // tighter than +, "text" + folder / "a.vyk" builds the path first and then appends it to the
    // text.
    std::string operator/(const std::string& name) const { return (mPath / name).string(); }

private:
    fs::path mPath;
};

// Replaces whatever the file held. The stream is a temporary that dies at the end of the
// statement, so the text is flushed and the file closed before the function returns.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, since the iterator over an unopened stream starts at
// its end. Comparing the result with non-empty text therefore also tells that the file exists.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a small binary VYK file at path (created as given, extension kept).
void WriteVykFile(const std::string& path, int32_t answer)
{
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    // CreateFileInPlace is used because CreateFile would append .vyk to a name such as
    // Project.bin. A failed ASSERT here leaves this helper alone; the calling test runs on and
    // fails at its own checks.
    ASSERT_TRUE(io.CreateFileInPlace(path.c_str(), nullptr, true, false, nullptr)) << status.GetErrorString();
    io.WriteIntField("Answer", answer);
    io.Close();
    // Read after Close, so that an error raised while the file is being finished is caught too.
    ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
}

TEST(VykFieldIOVersionTest, IdentifiersMapToTheirNumbers)
{
    struct Case {
        const char* identifier;
        int32_t number;
    };
    // The match is exact: lower case, a trailing space, an unlisted number, an empty string and
    // null all give -1. The number is not simply the digits of the identifier, as VYK200508_CM70
    // gives 2005 and VYK60_CM60 gives 6000.
    const Case cases[] = {
        {"VYK202000", 202000}, {"VYK201900", 201900}, {"VYK201800", 201800},
        {"VYK201600", 201600}, {"VYK201400", 201400}, {"VYK201300", 201300},
        {"VYK201200", 201200}, {"VYK201100", 201100}, {"VYK201000", 201000},
        {"VYK200900", 200900}, {"VYK200611", 200611}, {"VYK200608", 200608},
        {"VYK200602_CM75", 200602}, {"VYK60_CM60", 6000}, {"VYK200508_CM70", 2005},
        {"vyk202000", -1},     {"VYK202000 ", -1},    {"VYK201700", -1},
        {"", -1},              {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VykFieldIO::GetVersionNumber(c.identifier), c.number) << (c.identifier ? c.identifier : "null");
    // The older identifiers all compare below 200900.
    EXPECT_LT(VykFieldIO::GetVersionNumber("VYK200508_CM70"), 200900);
    EXPECT_LT(VykFieldIO::GetVersionNumber("VYK60_CM60"), 200900);
}

TEST(VykFieldIOVersionTest, SplitsVersionsAndMapsTheVersionsWritersWrite)
{
    struct Split {
        int32_t version, major, minor, revision;
    };
    // The last two digits are the revision, the one before them the minor version and the rest the
    // major version: 200602 splits into 200, 6 and 02.
    const Split splits[] = {{7500, 7, 5, 0}, {200602, 200, 6, 2}, {7700, 7, 7, 0}, {2001, 2, 0, 1}, {0, 0, 0, 0}};
    for (const Split& s : splits) {
        // Starting from -1, which no case expects, shows that each output is written even where
        // the right answer is 0.
        int32_t major = -1, minor = -1, revision = -1;
        VykFieldIO::SplitVersion(s.version, &major, &minor, &revision);
        EXPECT_EQ(major, s.major) << s.version;
        EXPECT_EQ(minor, s.minor) << s.version;
        EXPECT_EQ(revision, s.revision) << s.version;
    }

    struct Mapping {
        int32_t asked, written;
    };
    // Listed versions map to themselves. 7000 and 7099 are raised to 7100, while the rest,
    // negative and too large ones included, fall back to 7700. An unlisted value between two
    // listed ones is not rounded to a neighbour: 7150 gives 7700, not 7100 or 7200.
    const Mapping mappings[] = {
        {5800, 5800}, {6100, 6100}, {7100, 7100}, {7200, 7200}, {7300, 7300}, {7400, 7400}, {7500, 7500},
        {7600, 7600}, {7700, 7700}, {7000, 7100}, {7099, 7100}, {6000, 7700}, {0, 7700},    {7800, 7700},
        {-1, 7700},   {7150, 7700}, {202000, 7700},
    };
    for (const Mapping& m : mappings)
        EXPECT_EQ(VykFieldIO::MapWriteVersion(m.asked), m.written) << m.asked;
}

TEST(VykFieldIOTest, CreatesFilesByPathWithTheVykExtension)
{
    TempFolder folder;
    struct Case {
        const char* given;
        const char* created;
    };
    // Names ending in .vyk, in either case, or in .tmp are kept. Another extension counts as part
    // of the name, so scene.dat becomes scene.dat.vyk.
    const Case cases[] = {{"out", "out.vyk"}, {"out.tmp", "out.tmp"}, {"other.VYK", "other.VYK"},
                          {"scene.dat", "scene.dat.vyk"}};
    for (const Case& c : cases) {
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateFile((folder / c.given).c_str(), nullptr, true, false)) << status.GetErrorString();
        // GetFileName gives the name without its folder, and with the extension that was added.
        EXPECT_STREQ(io.GetFileName(), c.created);
        io.WriteIntField("Answer", 7);
        io.Close();
        EXPECT_TRUE(fs::exists(folder / c.created)) << c.created;

        VykFieldIO reader(true, &status);
        reader.SetVersion7Mode(true);
        ASSERT_TRUE(reader.OpenFile((folder / c.created).c_str())) << status.GetErrorString();
        // The second argument differs from the 7 that was written, so handing it back unchanged
        // would fail the check.
        EXPECT_EQ(reader.ReadIntField("Answer", 0), 7);
        EXPECT_STREQ(reader.GetFileName(), c.created);
    }
}

TEST(VykFieldIOTest, OldFilesGoOnlyOnceTheNewFileIsOpen)
{
    TempFolder folder;
    // The new file cannot be opened (a folder has its name): the old project
    // folder stays.
    fs::create_directories(folder / "blocked.vyk");
    fs::create_directories(folder / "blocked.vyd");
    WriteText(folder / "blocked.vyd/media.png", "png");
    VykStatus status;
    // The same object serves both halves of the test, which also shows that a failed create leaves
    // it fit for another one.
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    // The path has no extension, so the name tried is blocked.vyk, which is taken by a folder.
    EXPECT_FALSE(io.CreateFile((folder / "blocked").c_str(), nullptr, true, false));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_EQ(std::string(status.GetErrorString()), "Unable to create file " + folder / "blocked.vyk");
    EXPECT_EQ(ReadText(folder / "blocked.vyd/media.png"), "png");
    EXPECT_FALSE(io.IsOpen());

    // It can: the old file is replaced and, once the new file is closed,
    // its project folder removed.
    WriteText(folder / "scene.vyk", "old content that is longer than nothing");
    fs::create_directories(folder / "scene.vyd");
    WriteText(folder / "scene.vyd/Project.txt", "old");
    ASSERT_TRUE(io.CreateFile((folder / "scene.vyk").c_str(), nullptr, true, false)) << status.GetErrorString();
    io.WriteIntField("Answer", 3);
    // Until Close the old project folder must still be whole, although the new file is already
    // open and has been written to.
    EXPECT_EQ(ReadText(folder / "scene.vyd/Project.txt"), "old");
    io.Close();
    EXPECT_FALSE(fs::exists(folder / "scene.vyd"));
    VykFieldIO reader(true, &status);
    reader.SetVersion7Mode(true);
    ASSERT_TRUE(reader.OpenFile((folder / "scene.vyk").c_str()));
    EXPECT_EQ(reader.ReadIntField("Answer", 0), 3);
}

TEST(VykFieldIOTest, TheEarlierFilesProjectFolderGoesOnlyWhenItsUnitReplacesTheFile)
{
    // Written inside a unit, the new file replaces the earlier one only when
    // the unit commits: the earlier file's project folder goes then, and
    // stays with the earlier file when the unit is abandoned.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        TempFolder folder;
        WriteText(folder / "scene.vyk", "old");
        fs::create_directories(folder / "scene.vyd");
        WriteText(folder / "scene.vyd/Project.txt", "old");
        // Declared outside the inner block because the unit is decided after the writer is gone:
        // Commit or Abandon runs once both the field IO and the scope have ended.
        VykPlatformWriteSet unit;
        {
            // Files created while the scope lives belong to the unit. It is declared before io and
            // so destroyed after it, which keeps the writer's destructor inside the unit as well.
            const VykPlatformWriteSet::Scope scope(&unit);
            VykStatus status;
            VykFieldIO io(true, &status);
            io.SetVersion7Mode(true);
            ASSERT_TRUE(io.CreateFile((folder / "scene.vyk").c_str(), nullptr, true, false))
                << status.GetErrorString();
            io.WriteIntField("Answer", 3);
            io.Close();
        }
        // Close alone is not enough to remove the folder here, unlike in a create without a unit:
        // the earlier file has not been replaced yet.
        EXPECT_EQ(ReadText(folder / "scene.vyd/Project.txt"), "old");
        if (commit)
            EXPECT_TRUE(unit.Commit());
        else
            unit.Abandon();
        EXPECT_EQ(fs::exists(folder / "scene.vyd"), !commit);
        // After a commit the path holds the new binary file, so the comparison with "old" is
        // false; after an abandon the earlier text must be back or untouched.
        EXPECT_EQ(ReadText(folder / "scene.vyk") == "old", !commit);
    }
}

TEST(VykFieldIOTest, OpensTheProjectFileOfAProjectFolder)
{
    TempFolder folder;
    fs::create_directories(folder / "scene.vyd");
    // There is no scene.vyk beside this folder, so the 11 read below can come from nowhere but
    // Project.bin.
    WriteVykFile(folder / "scene.vyd/Project.bin", 11);
    WriteVykFile(folder / "plain.vyk", 12);

    struct Case {
        const char* path;
        const char* fileName;
        int32_t answer;
    };
    // A file found in the project folder reports its name as Project, without extension, whereas a
    // plain file keeps its extension.
    const Case cases[] = {{"scene.vyk", "Project", 11}, {"plain.vyk", "plain.vyk", 12}};
    for (const Case& c : cases) {
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenProject((folder / c.path).c_str())) << status.GetErrorString();
        EXPECT_STREQ(io.GetFileName(), c.fileName);
        EXPECT_EQ(io.ReadIntField("Answer", 0), c.answer);
    }

    // Project.txt is tried first; a missing file reports the last name tried.
    VykStatus status;
    VykFieldIO io(true, &status);
    fs::create_directories(folder / "empty.vyd");
    EXPECT_FALSE(io.OpenProject((folder / "empty.vyk").c_str()));
    EXPECT_EQ(std::string(status.GetErrorString()),
              "File not opened: " + folder / "empty.vyd/Project.bin" + ": No such file or directory");
}

TEST(VykFieldIOTest, FailedOpensReportAndLeaveTheObjectClosed)
{
    TempFolder folder;
    VykStatus status;
    VykFieldIO io(true, &status);
    EXPECT_FALSE(io.OpenFile((folder / "missing.vyk").c_str()));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_EQ(std::string(status.GetErrorString()), "File not opened: " + folder / "missing.vyk" + ": No such file or directory");
    EXPECT_FALSE(io.IsOpen());
    // The values a closed object reports after a failed open: no current section, and 7700 as the
    // file version.
    EXPECT_EQ(io.GetSectionIndex(), -1);
    EXPECT_EQ(io.GetFileVersion(), 7700);

    // A null stream is refused with an error rather than dereferenced, and the message prints both
    // null pointers as 0.
    EXPECT_FALSE(io.OpenStream(nullptr, nullptr));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "Unable to open stream 0 with data 0");

    // A file that is neither binary nor ASCII: not reported as corrupt when
    // opened by path; the 64-bit variant then refuses it silently.
    WriteText(folder / "junk.vyk", "no header here\n");
    // The earlier failures left code 1 behind. Without clearing it, the check for 0 below could
    // not show that this open reports nothing.
    status.Clear();
    EXPECT_FALSE(io.OpenFile((folder / "junk.vyk").c_str()));
    EXPECT_EQ(status.GetCode(), 0);
    EXPECT_FALSE(io.IsOpen());

    // A file object in a mode the field IO does not take.
    WriteVykFile(folder / "ok.vyk", 1);
    // Gives the test a way to set the mode that Open stored, so that a file which is really open
    // can claim a mode of the test's choosing.
    class OddModeFile : public VykFile
    {
    public:
        void SetMode(int32_t mode) { mMode = mode; }
    };
    OddModeFile file;
    ASSERT_TRUE(file.Open((folder / "ok.vyk").c_str(), VykFile::kModeRead, true));
    // Changed after a successful open of a valid file, so the mode is the one thing left for
    // OpenFileObject to refuse.
    file.SetMode(6);
    EXPECT_FALSE(io.OpenFileObject(&file));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "Unknown error");
}

TEST(VykFieldIOTest, ReadsThroughAnOpenFileObject)
{
    TempFolder folder;
    WriteVykFile(folder / "object.vyk", 99);
    // Opened for reading, or for update.
    for (int32_t mode : {VykFile::kModeRead, VykFile::kModeReadWrite}) {
        // The file is declared before the field IO that reads through it, so it outlives the
        // reader.
        VykFile file;
        ASSERT_TRUE(file.Open((folder / "object.vyk").c_str(), mode, true));
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenFileObject(&file)) << status.GetErrorString();
        EXPECT_STREQ(io.GetFileName(), "object.vyk");
        EXPECT_EQ(io.ReadIntField("Answer", 0), 99);
    }
}

TEST(VykFieldIOTest, WritesOnlyFilesItsRecordWidthCanHold)
{
    struct Case {
        bool is64;
        int32_t version;
        bool creates;
    };
    // Of the versions tried, the 64-bit variant writes 7700 and refuses 7400, and the 32-bit one
    // does the reverse. Version 0 is refused by the 32-bit variant just as 7700 is, in line with
    // MapWriteVersion, which turns 0 into 7700.
    const Case cases[] = {{true, 7700, true}, {true, 7400, false}, {false, 7400, true}, {false, 7700, false},
                          {false, 0, false}};
    for (const Case& c : cases) {
        VykStatus status;
        VykFieldIO io(c.is64, &status);
        VykHeaderInfo info;
        info.fileVersion = c.version;
        EXPECT_EQ(io.CreateMemory(nullptr, 0, nullptr, true, false, &info), c.creates) << c.version;
        // A version that does not fit the record width has its own code, 3, apart from the 1
        // reported for files that cannot be opened.
        EXPECT_EQ(status.GetCode(), c.creates ? 0 : 3) << c.version;
        EXPECT_EQ(io.IsOpen(), c.creates);
    }
}

TEST(VykFieldIOTest, AMemoryFileHandsItsBlockOutOnlyWhenAsked)
{
    // Both closes must leave nothing allocated (checked by the sanitizer build).
    for (bool ask : {true, false}) {
        VykFieldIO io(true, nullptr);
        io.SetVersion7Mode(true);
        // The one-byte block passes to the field IO: the test keeps no pointer to it and frees
        // nothing but the block it gets back from Close. It must come from VykMalloc to match the
        // allocator that releases it.
        ASSERT_TRUE(io.CreateMemory(VykMalloc(1), 0, nullptr, true, false, nullptr));
        io.WriteIntField("Answer", 5);
        void* block = nullptr;
        int64_t size = 0;
        // With both addresses given, Close hands the finished block to the caller, who must
        // release it with VykFree. The plain Close leaves block null and the field IO disposes of
        // the memory itself.
        EXPECT_TRUE(ask ? io.Close(&block, &size) : io.Close());
        EXPECT_EQ(block != nullptr, ask);
        if (!ask)
            continue;
        EXPECT_GT(size, 27);
        // The finished file is padded to a multiple of 16 bytes. Together with the check above,
        // the smallest size that passes is 32.
        EXPECT_EQ(size % 16, 0);
        VykFieldIO reader(true, nullptr);
        reader.SetVersion7Mode(true);
        ASSERT_TRUE(reader.OpenMemory(block, static_cast<uint64_t>(size)));
        EXPECT_EQ(reader.ReadIntField("Answer", 0), 5);
        // The reader works on the caller's block, so it is closed before that block is freed.
        reader.Close();
        VykFree(block);
    }
    // A new create finishes and frees the file still open.
    VykFieldIO io(true, nullptr);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.CreateMemory(nullptr, 0, nullptr, true, false, nullptr));
    // The first file is still open here, and the second one is left to the destructor, so neither
    // gets an explicit Close.
    ASSERT_TRUE(io.CreateMemory(nullptr, 0, nullptr, true, false, nullptr));
}

// A caller stream over a byte vector.
class VectorStream : public VykIOStream
{
public:
    int GetState() override { return mState; }
    // Rewinds but keeps the bytes, so a stream that has been written can be opened again to read
    // the same content back.
    bool Open(void* streamData) override
    {
        mOpenedWith = streamData;
        mState = 1;
        mPosition = 0;
        return true;
    }
    bool Close() override
    {
        mState = 2;
        return true;
    }
    bool Release() override { return true; }
    // Overwrites in place and grows the vector just when the write passes its end, so a writer can
    // seek back and patch earlier bytes. With 10 bytes held and the position at 8, writing 4
    // replaces two bytes and extends the vector to 12.
    int Write(const void* data, int size) override
    {
        if (mPosition + size > bytes.size())
            bytes.resize(mPosition + size);
        std::memcpy(bytes.data() + mPosition, data, size);
        mPosition += size;
        return size;
    }
    int Read(void* buffer, int size) override
    {
        // The inner min keeps the unsigned subtraction from wrapping when the position lies past
        // the end: with 10 bytes and position 12 it gives 10 - 10 = 0, so nothing is read. Near
        // the end the count is cut to what is left.
        const size_t count = std::min<size_t>(size, bytes.size() - std::min(mPosition, bytes.size()));
        std::memcpy(buffer, bytes.data() + mPosition, count);
        mPosition += count;
        return static_cast<int>(count);
    }
    int GetReaderID() override { return -1; }
    int GetWriterID() override { return -1; }
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. A result before the start is held at 0, while one past the end is kept: with 40 bytes,
    // offset -16 from the end gives 24.
    void Seek(const int64_t& offset, const int& origin) override
    {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(mPosition)
                                                          : static_cast<int64_t>(bytes.size());
        mPosition = static_cast<size_t>(std::max<int64_t>(0, base + offset));
    }
    int64_t GetPosition() override { return static_cast<int64_t>(mPosition); }
    void SetPosition(int64_t position) override { mPosition = static_cast<size_t>(position); }
    int GetError() override { return 0; }
    void ClearError() override {}

    std::vector<uint8_t> bytes;
    void* mOpenedWith = nullptr;

private:
    int mState = 0;
    size_t mPosition = 0;
};

TEST(VykFieldIOTest, WritesAndReadsThroughACallerStream)
{
    // Stream and status are declared outside the writer's block, so they outlive it and show what
    // its destructor wrote and reported.
    VectorStream stream;
    int streamData = 0;
    VykStatus status;
    {
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateStream(&stream, &streamData, nullptr, true, false)) << status.GetErrorString();
        // The caller's data pointer must reach Open unchanged.
        EXPECT_EQ(stream.mOpenedWith, &streamData);
        io.WriteStringField("Name", "Model::Cube");
        // The destructor finishes the section.
    }
    ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
    EXPECT_EQ(stream.bytes.size() % 16, 0u);
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenStream(&stream, &streamData)) << status.GetErrorString();
    EXPECT_STREQ(io.ReadStringField("Name", ""), "Model::Cube");
    // A stream has no path, so the file name is an empty string, not null.
    EXPECT_STREQ(io.GetFileName(), "");
}

// A .vyk ending in either case is replaced by .tmp; any other ending is kept and .tmp added. Each
// result is compared before the next call on the same object.
TEST(VykFieldIOTest, TemporaryNamesEndInTmp)
{
    VykFieldIO io(false, nullptr);
    EXPECT_STREQ(io.GetTemporaryFileName("dir/scene"), "dir/scene.tmp");
    EXPECT_STREQ(io.GetTemporaryFileName("dir/scene.vyk"), "dir/scene.tmp");
    EXPECT_STREQ(io.GetTemporaryFileName("dir/scene.VYK"), "dir/scene.tmp");
    EXPECT_STREQ(io.GetTemporaryFileName("dir/scene.dat"), "dir/scene.dat.tmp");
}

TEST(VykFieldIOTest, ReplacesAFileWithItsTemporaryTwinWithoutLosingEither)
{
    struct Case {
        const char* what;
        bool target;
        bool temp;
        bool readOnly;
        bool projectFolder;
        bool result;
        const char* message; // "%T" target, "%P" temporary file, "%F" project folder
        const char* finalTarget;
        bool tempRemains;
        bool folderRemains;
    };
    // The project folder goes with the old file once the new one takes its place. In the failing
    // cases what existed before the call stays as it was: a read-only target keeps its content,
    // its folder and the waiting temporary file.
    const Case cases[] = {
        {"both", true, true, false, true, true, "", "new", false, false},
        {"only the new file", false, true, false, false, true, "", "new", false, false},
        // Nothing replaces the old file, so it stays.
        {"no new file", true, false, false, true, false,
         "Failed at renaming the new saved %P file to %T   Current saved file will be named %P", "old", false, true},
        {"neither", false, false, false, false, false,
         "Failed at renaming the new saved %P file to %T   Current saved file will be named %P", nullptr, false,
         false},
        {"read-only target", true, true, true, true, false, "Can't overwrite %T. File is read-only.", "old", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string target = folder / "scene.vyk";
        const std::string temp = folder / "scene.tmp";
        const std::string project = folder / "scene.vyd";
        if (c.target)
            WriteText(target, "old");
        if (c.temp)
            WriteText(temp, "new");
        if (c.projectFolder) {
            fs::create_directories(project);
            WriteText(project + "/Project.txt", "x");
        }
        // Write permission is taken from owner, group and others alike, so the target counts as
        // read-only whichever class applies.
        if (c.readOnly)
            fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        VykFieldIO io(true, nullptr);
        char message[512] = "untouched";
        // The path is given without extension; the target, the temporary file and the project
        // folder are all derived from it. On success the message buffer is left alone, which its
        // initial "untouched" shows.
        EXPECT_EQ(io.ReplaceWithTemporaryFile((folder / "scene").c_str(), message, sizeof message), c.result);
        std::string expected = c.result ? "untouched" : c.message;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"%T", target}, {"%P", temp},
                                         {"%F", project}}) {
            // Repeats until the key is gone, because a message can name the same file twice, as
            // the failed rename does with %P.
            for (size_t at = expected.find(key); at != std::string::npos; at = expected.find(key))
                expected.replace(at, 2, value);
        }
        // Cut to the buffer, as long paths under the temporary folder are.
        EXPECT_EQ(std::string(message), expected.substr(0, sizeof message - 1));
        if (c.finalTarget)
            EXPECT_EQ(ReadText(target), c.finalTarget);
        else
            EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(fs::exists(temp), c.tempRemains);
        EXPECT_EQ(fs::exists(project), c.folderRemains);
    }
}

TEST(VykFieldIOTest, ReplacementMessagesFitTheCallersBuffer)
{
    TempFolder folder;
    VykFieldIO io(true, nullptr);
    char message[16];
    std::memset(message, 'x', sizeof message);
    EXPECT_FALSE(io.ReplaceWithTemporaryFile((folder / "none").c_str(), message, 8));
    // A size of 8 leaves room for seven characters and the terminator, so the text is cut after
    // the space in "Failed ". The byte just past the given size must keep its 'x', although the
    // real array is longer.
    EXPECT_STREQ(message, "Failed ");
    EXPECT_EQ(message[8], 'x');
    // A null buffer of size 0 is accepted: the failure is then told by the return value alone.
    EXPECT_FALSE(io.ReplaceWithTemporaryFile((folder / "none").c_str(), nullptr, 0));
}

} // namespace vyk_field_io_test
