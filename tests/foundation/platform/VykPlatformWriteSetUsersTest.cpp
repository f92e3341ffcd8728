// The write set among other users' files and folders: another user's link in
// a sticky shared folder is not followed, a file in a folder its writer may
// not change gets only complete bytes, a set whose later replacement fails
// puts every earlier file back, and a target mounted on its own is written.
// As root, with children that drop to an unprivileged user where the rule is
// one that root bypasses.
#include "tests/foundation/platform/VykWriteSetTestSupport.h"
#include "tests/support/VykChildProcess.h"
#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tests run as root and build a small tree of folders and files with chosen owners and modes,
// which a write set then works on. Checks that root would pass regardless are made from a child
// process instead.
class VykPlatformWriteSetUsersTest : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        // A non-empty text is the reason why no other user can be used. GTEST_SKIP in SetUp also
        // keeps the test body from running.
        if (const std::string why = VykOtherUserUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        // The unprivileged child must be able to search this folder to reach anything below it.
        // Without that, its writes would fail here and not by the rule under test.
        ASSERT_EQ(chmod(mTemp.Path().c_str(), 0755), 0);
    }

    // Makes a folder with exactly this owner and mode and returns its path. It uses EXPECT and not
    // ASSERT, because an ASSERT returns without a value and so cannot stand in a function that
    // returns one.
    std::string Folder(const std::string& name, uid_t owner, mode_t mode) const
    {
        const std::string path = PathOf(name);
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
        // The mode is set last and by chmod, since the umask cuts the mode given to mkdir and a
        // change of owner can clear mode bits.
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        return path;
    }

    // Loops call this again for the same name, to give a file its earlier bytes, owner and mode
    // back before the next case.
    std::string File(const std::string& name, const std::string& bytes, uid_t owner, mode_t mode) const
    {
        const std::string path = MakeFile(name, bytes);
        EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        return path;
    }
};

// What a child found wrong, one line per check that failed.
void Expect(std::string& failures, bool held, const std::string& what)
{
    // A failed EXPECT in a child process would be recorded in that process only. The child gathers
    // text instead, and the parent compares it with the empty string.
    if (!held)
        failures += what + "\n";
}

// A link in a sticky, world-writable folder is followed when its owner is the writer or the owner
// of the folder, and refused otherwise. The writer is root here, so one link of root's own and one
// in the other user's folder must pass.
TEST_F(VykPlatformWriteSetUsersTest, AnotherUsersLinkInAStickySharedFolderIsNotFollowed)
{
    Folder("private", 0, 0700);
    const std::string settings = PathOf("private/settings");
    Folder("shared", 0, 01777);
    // This folder is sticky and world-writable too, but the other user owns it, so that user's
    // link has the same owner as its folder.
    Folder("theirs", kVykUnprivilegedId, 01777);
    struct Case
    {
        const char* link;
        // Relative targets are resolved from the folder that holds the link: "../private" in
        // shared/ leads to private/ in the temporary folder.
        const char* target;
        uid_t owner;
        const char* written; // the path the write names
        bool followed;
    };
    const uid_t other = kVykUnprivilegedId;
    // In the second case the link stands in the middle of the written path: shared/folder is the
    // link and settings lies behind it. A check of the last name alone would let that write
    // through.
    const Case cases[] = {
        {"shared/out.dat", "../private/settings", other, "shared/out.dat", false},
        {"shared/folder", "../private", other, "shared/folder/settings", false},
        {"shared/mine.dat", "../private/settings", 0, "shared/mine.dat", true},
        {"theirs/out.dat", "../private/settings", other, "theirs/out.dat", true},
    };
    for (const Case& c : cases) {
        // A followed case overwrites the settings, so they are put back before each case.
        File("private/settings", "the earlier settings", 0, 0600);
        const std::string link = PathOf(c.link);
        ASSERT_EQ(symlink(c.target, link.c_str()), 0) << c.link;
        // lchown changes the link itself. chown would follow it and give root's settings file to
        // the other user.
        ASSERT_EQ(lchown(link.c_str(), c.owner, c.owner), 0) << c.link;
        const std::string folder = fs::path(link).parent_path().string();
        // Taken once the link exists, so that the comparison after the commit shows both a lost
        // link and a leftover temporary file.
        const std::set<std::string> listed = VykFolderNames(folder);

        VykPlatformWriteSet set;
        const std::string path = PathOf(c.written);
        EXPECT_EQ(VykWriteThrough(set, path, "written"), c.followed) << c.written;
        EXPECT_TRUE(set.Commit()) << c.written; // what was opened, which is nothing when refused
        EXPECT_EQ(ReadAll(settings), c.followed ? "written" : "the earlier settings") << c.written;
        if (!c.followed) {
            // The refusal is reported with the path as the caller named it, not with the place the
            // link leads to.
            EXPECT_EQ(set.GetOpenError(), EACCES) << c.written;
            EXPECT_EQ(set.GetOpenFailedPath(), path) << c.written;
        }
        // A followed write replaces the file behind the link. Renaming onto the link's own name
        // would turn it into a plain file.
        EXPECT_TRUE(fs::is_symlink(link)) << c.written;
        EXPECT_EQ(VykFolderNames(folder), listed) << c.written;
        EXPECT_EQ(VykFolderNames(PathOf("private")), std::set<std::string>{"settings"}) << c.written;
        fs::remove(link);
    }
}

// The writer owns the target, but the folder is root's with mode 0755, so the writer can neither
// make a temporary file beside it nor rename one over it. Three sets in turn are abandoned, cut
// short and committed on the same target.
TEST_F(VykPlatformWriteSetUsersTest, AFileInAFolderItsWriterMayNotChangeGetsOnlyCompleteBytes)
{
    const std::string locked = Folder("locked", 0, 0755);
    const std::string target = File("locked/scene.dat", "the earlier bytes", kVykUnprivilegedId, 0640);
    const std::string scratch = Folder("scratch", kVykUnprivilegedId, 0700);
    const std::string failures = VykRunInChild(
        [&] {
            // Gives the child a temporary folder it may write to, which the parent checks for
            // leftovers at the end. The variable changes in the child only.
            setenv("TMPDIR", scratch.c_str(), 1);
            std::string failed;
            {
                VykPlatformWriteSet set;
                Expect(failed, VykWriteThrough(set, target, std::string(5000, 'a')), "abandoned: not written");
                set.Abandon();
                Expect(failed, ReadAll(target) == "the earlier bytes", "abandoned: the bytes changed");
            }
            {
                VykPlatformWriteSet set;
                {
                    // 5000 bytes do not fit under a limit of 1000, so the write fails. The limit
                    // ends with the inner block, before the commit.
                    VykFileSizeLimit lowered(1000);
                    Expect(failed, !VykWriteThrough(set, target, std::string(5000, 'b')), "limit: written");
                }
                // No limit is in force any more, so EFBIG must have been kept from the failed
                // write. A set with an incomplete file must refuse to commit.
                Expect(failed, !set.Commit() && set.GetError() == EFBIG, "limit: committed");
                Expect(failed, ReadAll(target) == "the earlier bytes", "limit: the bytes changed");
            }
            {
                // The new text has 5 bytes and the earlier one 17, so a copy that did not shorten
                // the target would leave an old tail behind.
                VykPlatformWriteSet set;
                Expect(failed, VykWriteThrough(set, target, "later"), "complete: not written");
                Expect(failed, ReadAll(target) == "the earlier bytes", "complete: changed before the commit");
                Expect(failed, set.Commit(), "complete: not committed");
                Expect(failed, ReadAll(target) == "later", "complete: " + ReadAll(target));
            }
            return failed;
        },
        true);
    EXPECT_EQ(failures, "");
    struct stat status = {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // Writing in place must leave the mode and the owner that File gave the target.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_uid, kVykUnprivilegedId);
    EXPECT_EQ(VykFolderNames(locked), std::set<std::string>{"scene.dat"});
    EXPECT_EQ(VykFolderNames(scratch), std::set<std::string>{});
}

// Three targets: one in the writer's own folder, one it may write in place
// only (its folder is root's), and root's world-writable file in a sticky
// folder, which the writer may write but not replace.
TEST_F(VykPlatformWriteSetUsersTest, ASetWhoseLaterReplacementFailsPutsEveryEarlierFileBack)
{
    const uid_t other = kVykUnprivilegedId;
    // The order counts: the listings at the end of the loop take own, locked and sticky as folders
    // 0, 1 and 2.
    const std::vector<std::string> folders = {Folder("own", other, 0755), Folder("locked", 0, 0755),
                                              Folder("sticky", 0, 01777)};
    const std::string scratch = Folder("scratch", other, 0700);
    const std::string own = PathOf("own/a.dat");
    const std::string locked = PathOf("locked/b.dat");
    const std::string sticky = PathOf("sticky/c.dat");
    struct Case
    {
        const char* what;
        std::vector<std::string> targets;
        rlim_t limitAtCommit; // 0: none
        // Points at one of the path strings above, which therefore have to outlive the table.
        const std::string* failing; // null: the commit succeeds
        int error;
    };
    // In the first case own/a.dat can be renamed over, then the sticky folder refuses to replace
    // root's file with EPERM. In the second the rename writes no file data, but the copy over
    // locked/b.dat stops at 16384 of 65536 bytes. Both times the files must get their old bytes
    // back.
    const Case cases[] = {
        {"a rename refused", {own, sticky}, 0, &sticky, EPERM},
        {"a copy over cut by the size limit", {own, locked}, 16384, &locked, EFBIG},
        {"a rename and a copy over", {own, locked}, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        File("own/a.dat", "old a", other, 0644);
        File("locked/b.dat", "old b", other, 0644);
        File("sticky/c.dat", "old c", 0, 0666);
        const std::string newer(65536, 'n');
        const std::string failures = VykRunInChild(
            [&] {
                setenv("TMPDIR", scratch.c_str(), 1);
                std::string failed;
                VykPlatformWriteSet set;
                for (const std::string& target : c.targets)
                    Expect(failed, VykWriteThrough(set, target, newer), "not written: " + target);
                bool committed = false;
                // The new bytes were written before this point, so the limit hits the commit
                // alone. Putting the 5 old bytes back fits under it.
                if (c.limitAtCommit) {
                    VykFileSizeLimit lowered(c.limitAtCommit);
                    committed = set.Commit();
                } else {
                    committed = set.Commit();
                }
                // A null pointer means that the commit has to succeed.
                Expect(failed, committed == !c.failing, "committed: " + std::to_string(committed));
                if (c.failing) {
                    Expect(failed, set.GetError() == c.error, "error " + std::to_string(set.GetError()));
                    Expect(failed, set.GetFailedPath() == *c.failing, std::string("path ") + set.GetFailedPath());
                }
                return failed;
            },
            true);
        EXPECT_EQ(failures, "") << c.what;
        for (const std::string& target : c.targets) {
            // The old text follows from the file name: own/a.dat has the stem "a" and held "old
            // a".
            const std::string old = "old " + fs::path(target).stem().string();
            EXPECT_EQ(ReadAll(target), c.failing ? old : newer) << c.what << ": " << target;
        }
        // No backup or temporary file may stay behind, whether the set was committed or put back.
        EXPECT_EQ(VykFolderNames(folders[0]), std::set<std::string>{"a.dat"}) << c.what;
        EXPECT_EQ(VykFolderNames(folders[1]), std::set<std::string>{"b.dat"}) << c.what;
        EXPECT_EQ(VykFolderNames(folders[2]), std::set<std::string>{"c.dat"}) << c.what;
        EXPECT_EQ(VykFolderNames(scratch), std::set<std::string>{}) << c.what;
    }
}

// Containers mount single files; such a target cannot be renamed over and
// is written by a copy over it instead.
TEST_F(VykPlatformWriteSetUsersTest, ATargetMountedOnItsOwnIsCopiedOver)
{
    const std::string source = MakeFile("source.dat", "the earlier bytes");
    const std::string target = MakeFile("mounted.dat", "hidden by the mount");
    // This child stays root, as a mount namespace and a bind mount need its privileges.
    const std::string outcome = VykRunInChild(
        [&] {
            // The order matters: the child first gets its own mount namespace, then its mounts are
            // made private so that the new one does not spread to the parent, and only then is the
            // source mounted over the target.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("skip: no mount namespace: ") + std::strerror(errno);
            std::string failed;
            VykPlatformWriteSet set;
            Expect(failed, VykWriteThrough(set, target, "later"), "not written");
            Expect(failed, set.Commit(), std::string("not committed: ") + std::strerror(set.GetError()));
            Expect(failed, ReadAll(target) == "later", "mounted file: " + ReadAll(target));
            return failed;
        },
        false);
    // A child cannot skip the parent's test, so it returns a reason behind the prefix "skip: ",
    // whose 6 characters are cut off here.
    if (outcome.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, "");
    // The target was the source file itself in the child, so the copy must show up under the
    // source's own name in the parent.
    EXPECT_EQ(ReadAll(source), "later");
    EXPECT_EQ(VykFolderNames(mTemp.Path()), (std::set<std::string>{"source.dat", "mounted.dat"}));
}

} // namespace
