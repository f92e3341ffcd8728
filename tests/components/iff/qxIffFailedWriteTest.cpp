// Chunk files written directly (outside an export or a cache) replace their
// target only when closed whole: until the close the target keeps its bytes,
// a write that fails (past the file-size limit, into a full device) keeps the
// earlier file byte for byte and leaves no temporary file, and a device is
// written in place and stays a device.
#include "components/iff/qxIffFile.h"

#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kEarlier = "the earlier chunk file";
constexpr int32_t kChunkBytes = 64 * 1024;

// A way of opening a chunk file for writing: the width and whether the path
// goes through the full name rules (open) or is taken as it is (openPlain).
struct Opening
{
    const char* what;
    bool wide;
    bool plain;
};
const Opening kOpenings[] = {
    {"32-bit plain", false, true},
    {"32-bit named", false, false},
    {"64-bit plain", true, true},
    {"64-bit named", true, false},
};

class IffFailedWriteTest : public VykTempFolderTest
{
protected:
    static std::unique_ptr<qxIffFile> OpenForWrite(const Opening& opening, const std::string& path)
    {
        std::unique_ptr<qxIffFile> file;
        if (opening.wide)
            file = std::make_unique<qxIffFile8>();
        else
            file = std::make_unique<qxIffFile4>();
        const bool opened = opening.plain ? file->openPlain(path.c_str(), "w") : file->open(path.c_str(), "w");
        return opened ? std::move(file) : nullptr;
    }

    // One group holding a chunk of kChunkBytes.
    static void WriteGroup(qxIffFile& file)
    {
        const std::vector<char> bytes(kChunkBytes, 'x');
        file.beginGroup(file.groupTag(0), qxIffTag("TEST"));
        file.writeChunk(qxIffTag("DATA"), kChunkBytes, bytes.data());
        file.endGroup();
    }
};

TEST_F(IffFailedWriteTest, TheTargetKeepsItsBytesUntilTheFileClosesWhole)
{
    for (const Opening& opening : kOpenings) {
        SCOPED_TRACE(opening.what);
        const std::string path = MakeFile("whole.bin", kEarlier);
        std::unique_ptr<qxIffFile> file = OpenForWrite(opening, path);
        ASSERT_NE(file, nullptr);
        WriteGroup(*file);
        file->flush();
        EXPECT_EQ(ReadAll(path), kEarlier);
        EXPECT_EQ(file->close(), 0);
        const std::string written = ReadAll(path);
        EXPECT_GT(written.size(), size_t(kChunkBytes));
        EXPECT_EQ(written.substr(0, 3), "FOR");
        EXPECT_EQ(VykFolderNames(mTemp.Path()), std::set<std::string>{"whole.bin"});
    }
}

TEST_F(IffFailedWriteTest, AWritePastTheFileSizeLimitKeepsTheEarlierFile)
{
    for (const Opening& opening : kOpenings) {
        SCOPED_TRACE(opening.what);
        const std::string path = MakeFile("limited.bin", kEarlier);
        const std::set<std::string> listed = VykFolderNames(mTemp.Path());
        int closed = 0;
        {
            VykFileSizeLimit lowered(16 * 1024); // below the chunk's bytes
            ASSERT_TRUE(lowered.IsSet());
            std::unique_ptr<qxIffFile> file = OpenForWrite(opening, path);
            ASSERT_NE(file, nullptr);
            WriteGroup(*file);
            closed = file->close();
        }
        EXPECT_NE(closed, 0);
        EXPECT_EQ(ReadAll(path), kEarlier);
        EXPECT_EQ(VykFolderNames(mTemp.Path()), listed);
    }
}

TEST_F(IffFailedWriteTest, ALinkIsFollowedAndAFullDeviceIsWrittenInPlace)
{
    // A link to a regular file: the file it names is replaced, the link kept.
    const std::string named = MakeFile("named.bin", kEarlier);
    const std::string link = PathOf("link.bin");
    ASSERT_EQ(symlink(named.c_str(), link.c_str()), 0);
    std::unique_ptr<qxIffFile> file = OpenForWrite(kOpenings[0], link);
    ASSERT_NE(file, nullptr);
    WriteGroup(*file);
    EXPECT_EQ(file->close(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(named).substr(0, 4), "FOR4");

    struct stat device = {};
    if (stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode))
        GTEST_SKIP() << "no /dev/full on this system";
    const std::string full = PathOf("full.bin");
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    const std::set<std::string> listed = VykFolderNames(mTemp.Path());
    for (const Opening& opening : kOpenings) {
        SCOPED_TRACE(opening.what);
        std::unique_ptr<qxIffFile> writer = OpenForWrite(opening, full);
        ASSERT_NE(writer, nullptr);
        WriteGroup(*writer);
        EXPECT_NE(writer->close(), 0);
        struct stat after = {};
        ASSERT_EQ(stat("/dev/full", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        EXPECT_EQ(after.st_rdev, device.st_rdev);
        EXPECT_TRUE(std::filesystem::is_symlink(full));
        EXPECT_EQ(VykFolderNames(mTemp.Path()), listed);
    }
}

} // namespace
