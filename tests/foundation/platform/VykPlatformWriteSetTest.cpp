// Files written through a write set replace their targets only when the set
// commits: the earlier bytes survive an abandoned or failed set, no temporary
// file is left, permissions carry over, links are followed and devices are
// written in place.
#include "tests/foundation/platform/VykWriteSetTestSupport.h"
#include "tests/support/VykChildProcess.h"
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
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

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
        ASSERT_TRUE(VykWriteThrough(set, path, "later"));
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
    ASSERT_TRUE(VykWriteThrough(set, path, "later"));
    ASSERT_TRUE(set.Commit());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));

    // A new file gets what the creation mask leaves of 0666.
    const mode_t mask = umask(022);
    umask(mask);
    const std::string fresh = PathOf("fresh.dat");
    VykPlatformWriteSet again;
    ASSERT_TRUE(VykWriteThrough(again, fresh, "new"));
    ASSERT_TRUE(again.Commit());
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms(0666 & ~mask));
}

TEST_F(VykPlatformWriteSetTest, ALinkIsFollowedAndKept)
{
    const std::string target = MakeFile("target.dat", "earlier");
    const std::string link = PathOf("link.dat");
    fs::create_symlink("target.dat", link);
    VykPlatformWriteSet set;
    ASSERT_TRUE(VykWriteThrough(set, link, "later"));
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
        EXPECT_EQ(VykWriteThrough(set, c.device, "bytes"), c.error == 0) << c.device;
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

// A set of more files than it keeps open (a cache of one file per frame)
// replaces them all at once, or none when it is abandoned.
TEST_F(VykPlatformWriteSetTest, ASetOfManyFilesReplacesAllOrNone)
{
    constexpr int kFiles = 100;
    std::set<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.insert("frame" + std::to_string(i) + ".dat");
        MakeFile("frame" + std::to_string(i) + ".dat", "earlier");
    }
    for (const bool commit : {false, true}) {
        VykPlatformWriteSet set;
        for (int i = 0; i < kFiles; ++i)
            ASSERT_TRUE(VykWriteThrough(set, PathOf("frame" + std::to_string(i) + ".dat"), "later")) << i;
        EXPECT_EQ(commit ? set.Commit() : (set.Abandon(), false), commit);
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(ReadAll(PathOf("frame" + std::to_string(i) + ".dat")), commit ? "later" : "earlier") << i;
        EXPECT_EQ(VykFolderNames(mTemp.Path()), names) << commit;
    }
}

// A process killed while it writes leaves nothing a later commit keeps: the
// temporaries of the same target that no living writer holds are removed,
// one still being written (locked) and those of other targets stay.
TEST_F(VykPlatformWriteSetTest, ACommitLeavesNoTemporaryOfAKilledWriter)
{
    const std::string path = MakeFile("scene.dat", "earlier");
    const std::string killed = VykRunInChild(
        [&] {
            VykPlatformWriteSet set;
            VykWriteThrough(set, path, std::string(100000, 'k'));
            raise(SIGKILL);
            return std::string("not killed");
        },
        false);
    EXPECT_NE(killed.find("signal 9"), std::string::npos) << killed;
    // Where the system has unnamed files nothing is left at all; else the
    // killed writer's temporary waits for the next commit.
    EXPECT_LE(VykFolderNames(mTemp.Path()).size(), 2u);
    EXPECT_EQ(ReadAll(path), "earlier");

    // Named temporaries as a killed writer of an earlier release left them,
    // one that a living writer holds, and one of another target, among more
    // files than one look at the folder lists.
    std::set<std::string> others{"scene.dat", ".scene.dat.Ef34Gh.tmp", ".other.dat.Ij56Kl.tmp"};
    for (int i = 0; i < 300; ++i) {
        const std::string name = "another file with a long name, number " + std::to_string(i) + ".dat";
        MakeFile(name, "");
        others.insert(name);
    }
    MakeFile(".scene.dat.Ab12Cd.tmp", "stale");
    MakeFile(".scene.dat.Ef34Gh.tmp", "held");
    MakeFile(".other.dat.Ij56Kl.tmp", "another target's");
    const int held = open(PathOf(".scene.dat.Ef34Gh.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    VykPlatformWriteSet set;
    ASSERT_TRUE(VykWriteThrough(set, path, "later"));
    ASSERT_TRUE(set.Commit());
    close(held);
    EXPECT_EQ(ReadAll(path), "later");
    EXPECT_EQ(VykFolderNames(mTemp.Path()), others);
}

// A folder is looked through once per process: its first commit removes the
// stale temporaries of its own targets and notes those of other targets,
// which go at their target's first commit; a temporary left after the look
// waits for the next process.
TEST_F(VykPlatformWriteSetTest, AFolderIsLookedThroughOncePerProcess)
{
    const std::string scene = MakeFile("scene.dat", "earlier");
    const std::string other = MakeFile("other.dat", "earlier");
    MakeFile(".scene.dat.Ab12Cd.tmp", "stale");
    MakeFile(".other.dat.Ij56Kl.tmp", "stale");
    const auto commit = [](const std::string& path) {
        VykPlatformWriteSet set;
        return VykWriteThrough(set, path, "later") && set.Commit();
    };
    ASSERT_TRUE(commit(scene));
    EXPECT_EQ(VykFolderNames(mTemp.Path()), (std::set<std::string>{"scene.dat", "other.dat", ".other.dat.Ij56Kl.tmp"}));
    MakeFile(".scene.dat.Mn78Op.tmp", "left after the look");
    MakeFile(".other.dat.Qr90St.tmp", "left after the look");
    ASSERT_TRUE(commit(scene));
    ASSERT_TRUE(commit(other));
    EXPECT_EQ(ReadAll(other), "later");
    EXPECT_EQ(VykFolderNames(mTemp.Path()),
              (std::set<std::string>{"scene.dat", "other.dat", ".scene.dat.Mn78Op.tmp", ".other.dat.Qr90St.tmp"}));
}

// A global object made before the SDK's own, whose destructor writes a file:
// the write set's state must still be there when it runs.
char gLatePath[4096];

struct LateWriter
{
    ~LateWriter()
    {
        if (!gLatePath[0])
            return;
        VykPlatformWriteSet set;
        if (VykWriteThrough(set, gLatePath, "written at exit"))
            set.Commit();
    }
};

LateWriter gLateWriter __attribute__((init_priority(101)));

TEST_F(VykPlatformWriteSetTest, AGlobalObjectsDestructorWritesThroughASet)
{
    const std::string path = PathOf("late.dat");
    ASSERT_LT(path.size(), sizeof(gLatePath));
    const std::string outcome = VykRunInChild(
        [&] {
            std::snprintf(gLatePath, sizeof(gLatePath), "%s", path.c_str());
            VykReportFromChild(std::string());
            std::exit(0);
            return std::string();
        },
        false);
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(ReadAll(path), "written at exit");
    EXPECT_EQ(VykFolderNames(mTemp.Path()), std::set<std::string>{"late.dat"});
}

} // namespace
