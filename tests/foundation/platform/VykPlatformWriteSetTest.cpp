// Files written through a write set replace their targets only when the set
// commits: the earlier bytes survive an abandoned or failed set, no temporary
// file is left, permissions carry over, links are followed and devices are
// written in place.
#include "tests/support/VykFolderListing.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Writes text to path through VykFile while set is current; whether every
// write and the close succeeded.
bool WriteThrough(VykPlatformWriteSet& set, const std::string& path, const std::string& text)
{
    const VykPlatformWriteSet::Scope scope(&set);
    VykFile file;
    if (!file.Open(path.c_str(), VykFile::kModeWrite, true))
        return false;
    const bool written = file.Write(text.data(), text.size()) == text.size();
    return file.Close() && written;
}

bool IsCharacterDevice(const char* path)
{
    struct stat status = {};
    return stat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

class VykPlatformWriteSetTest : public VykTempFolderTest
{
};

TEST_F(VykPlatformWriteSetTest, TheTargetChangesOnlyWhenTheSetCommits)
{
    const std::string path = MakeFile("scene.dat", "earlier");
    for (const bool commit : {false, true}) {
        VykPlatformWriteSet set;
        ASSERT_TRUE(WriteThrough(set, path, "later"));
        // Until the commit the target keeps its bytes; the new ones wait
        // beside it (without a name where the system allows).
        EXPECT_EQ(ReadAll(path), "earlier");
        EXPECT_LE(VykFolderNames(mTemp.Path()).size(), 2u);
        if (commit)
            EXPECT_TRUE(set.Commit());
        else
            set.Abandon();
        EXPECT_EQ(ReadAll(path), commit ? "later" : "earlier") << commit;
        EXPECT_EQ(VykFolderNames(mTemp.Path()), std::set<std::string>{"scene.dat"}) << commit;
    }
}

TEST_F(VykPlatformWriteSetTest, PermissionsOfTheReplacedFileCarryOver)
{
    const std::string path = MakeFile("kept.dat", "earlier");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    VykPlatformWriteSet set;
    ASSERT_TRUE(WriteThrough(set, path, "later"));
    ASSERT_TRUE(set.Commit());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));

    // A new file gets what the creation mask leaves of 0666.
    const mode_t mask = umask(022);
    umask(mask);
    const std::string fresh = PathOf("fresh.dat");
    VykPlatformWriteSet again;
    ASSERT_TRUE(WriteThrough(again, fresh, "new"));
    ASSERT_TRUE(again.Commit());
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms(0666 & ~mask));
}

TEST_F(VykPlatformWriteSetTest, ALinkIsFollowedAndKept)
{
    const std::string target = MakeFile("target.dat", "earlier");
    const std::string link = PathOf("link.dat");
    fs::create_symlink("target.dat", link);
    VykPlatformWriteSet set;
    ASSERT_TRUE(WriteThrough(set, link, "later"));
    ASSERT_TRUE(set.Commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(target), "later");
    EXPECT_EQ(VykFolderNames(mTemp.Path()), (std::set<std::string>{"link.dat", "target.dat"}));
}

TEST_F(VykPlatformWriteSetTest, ADeviceIsWrittenInPlaceAndItsFailuresAreKept)
{
    struct Case
    {
        const char* device;
        int error;
    };
    for (const Case& c : {Case{"/dev/null", 0}, Case{"/dev/full", ENOSPC}}) {
        if (!IsCharacterDevice(c.device)) {
            std::cout << "[ NOTE     ] no " << c.device << ": case skipped\n";
            continue;
        }
        VykPlatformWriteSet set;
        EXPECT_EQ(WriteThrough(set, c.device, "bytes"), c.error == 0) << c.device;
        EXPECT_EQ(set.Commit(), c.error == 0) << c.device;
        EXPECT_EQ(set.GetError(), c.error) << c.device;
        if (c.error != 0) {
            EXPECT_STREQ(set.GetFailedPath(), c.device);
        }
        ASSERT_TRUE(IsCharacterDevice(c.device)) << c.device << " was replaced";
    }
}

TEST_F(VykPlatformWriteSetTest, AUnitOfItsOwnCommitsOnlyWhatIsComplete)
{
    const std::string path = MakeFile("unit.dat", "earlier");
    for (const bool complete : {false, true}) {
        VykWriteUnit unit;
        FILE* file = VykPlatformOpenFile(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("later", file);
        std::fclose(file);
        EXPECT_EQ(unit.Finish(complete), complete);
        EXPECT_EQ(ReadAll(path), complete ? "later" : "earlier");
        EXPECT_EQ(VykFolderNames(mTemp.Path()), std::set<std::string>{"unit.dat"});
    }
    // Outside any unit a file is opened in place, as before.
    EXPECT_EQ(VykPlatformWriteSet::Current(), nullptr);
}

} // namespace
