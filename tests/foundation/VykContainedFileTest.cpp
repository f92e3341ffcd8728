// Files written below a chosen folder never follow a symbolic link planted
// below it, replace an earlier file of their name only when complete, and
// private folders are unguessable, owner-only and removed without following
// the links inside them.
#include "vyksdk/foundation/VykContainedFile.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykTemporaryFolders.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vyk_contained_file_test {

namespace fs = std::filesystem;

// Every entry below folder (links not entered), relative to it, sorted.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    // The iteration order is unspecified, so without the sort below a comparison with a fixed list
    // could fail by chance.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test two sibling folders: root, below which files are written, and victim, which the
// planted links point at. A test looks at the result of the write and also at whether victim is
// still as it was.
class ContainedFile : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base's SetUp, so that one has to be called here, before the
        // folders are laid out.
        VykTempFolderTest::SetUp();
        fs::create_directories(PathOf("victim"));
        mVictim = MakeFile("victim/a.txt", "victim bytes");
        fs::create_directories(PathOf("root"));
    }
    // Writes bytes to relative below the root folder; the error of a refusal.
    int WriteBelowRoot(const std::string& relative, const std::string& bytes)
    {
        VykContainedFile file;
        if (!file.Open(PathOf("root").c_str(), relative.c_str()))
            return file.GetError();
        // An ASSERT macro returns without a value and cannot stand in a function that returns int,
        // so a failed write is only recorded here.
        EXPECT_TRUE(file.Write(bytes.data(), bytes.size()));
        // Success is 0, so a test can compare this one number with either success or an expected
        // error code.
        return file.Commit() ? 0 : file.GetError();
    }

    std::string mVictim;
};

// The SDK's temporary folder set to folder for a scope.
struct TempFolderOverride {
    // A constructor returns nothing, so the outcome is kept in ok for the test to assert.
    explicit TempFolderOverride(const std::string& folder) { ok = VykPathUtils::SetTempFolder(folder.c_str()); }
    // Runs on every way out of the scope, including the early return of a failed ASSERT.
    ~TempFolderOverride() { VykPathUtils::SetTempFolder(nullptr); }
    bool ok = false;
};

} // namespace vyk_contained_file_test

using namespace vyk_contained_file_test;

TEST_F(ContainedFile, PlantedLinksAreRefusedAndWhatTheyNameKeepsItsBytes)
{
    // plant prepares the root folder, relative is the name then written below it, and error is the
    // code that the write must give.
    struct Case {
        const char* label;
        // A std::function and not a plain function pointer, because the lambdas capture the paths
        // and the test object.
        std::function<void()> plant;
        std::string relative;
        int error;
    };
    const std::string victim = mVictim;
    const std::string victimFolder = PathOf("victim");
    const Case cases[] = {
        {"a link as the file", [&] { fs::create_symlink(victim, PathOf("root/tex.png")); }, "tex.png",
         kVykErrorLink},
        {"a dangling link as the file", [&] { fs::create_symlink(PathOf("victim/new.txt"), PathOf("root/tex.png")); },
         "tex.png", kVykErrorLink},
        {"a link as the first folder", [&] { fs::create_symlink(victimFolder, PathOf("root/media")); },
         "media/a.txt", kVykErrorLink},
        {"a link as a deeper folder",
         [&] {
             // The link is the third part of media/templates/a/b/a.txt and has more parts after
             // it, so a check of only the first folder or of the file itself would miss it.
             fs::create_directories(PathOf("root/media/templates"));
             fs::create_symlink(victimFolder, PathOf("root/media/templates/a"));
         },
         "media/templates/a/b/a.txt", kVykErrorLink},
        {"a folder as the file", [&] { fs::create_directories(PathOf("root/tex.png")); }, "tex.png",
         kVykErrorIsAFolder},
        {"a climbing name", [] {}, "../victim/a.txt", kVykErrorInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs an empty root, or what an earlier case planted would decide its result.
        // remove_all deletes a link itself and not its target, so victim survives this.
        fs::remove_all(PathOf("root"));
        fs::create_directories(PathOf("root"));
        c.plant();
        EXPECT_EQ(WriteBelowRoot(c.relative, "author's bytes"), c.error);
        EXPECT_EQ(ReadAll(victim), "victim bytes");
        // The listing catches what reading a.txt cannot: a new.txt created through the dangling
        // link, or a folder b made behind the deeper one.
        EXPECT_EQ(Entries(victimFolder), std::vector<std::string>{"a.txt"});
    }
}

TEST_F(ContainedFile, AnEarlierFileIsReplacedWholeOrKept)
{
    // A hard link of the victim stands where the file goes: the new bytes
    // take the name, the victim's bytes stay.
    ASSERT_EQ(WriteBelowRoot("media/tex.png", "first"), 0);
    EXPECT_EQ(ReadAll(PathOf("root/media/tex.png")), "first");
    // The name must be free first, as create_hard_link fails when it already exists.
    fs::remove(PathOf("root/media/tex.png"));
    fs::create_hard_link(mVictim, PathOf("root/media/tex.png"));
    ASSERT_EQ(WriteBelowRoot("media/tex.png", "second"), 0);
    EXPECT_EQ(ReadAll(PathOf("root/media/tex.png")), "second");
    // Until the commit both names stood for the same data, so a write in place would show up here
    // as "second".
    EXPECT_EQ(ReadAll(mVictim), "victim bytes");

    // A file abandoned, or never committed, leaves the earlier one and no
    // fresh file behind.
    {
        // The inner scope destroys this file with bytes written and no Commit. The earlier content
        // is checked below, together with the abandoned case.
        VykContainedFile file;
        ASSERT_TRUE(file.Open(PathOf("root").c_str(), "media/tex.png"));
        EXPECT_TRUE(file.Write("part", 4));
    }
    VykContainedFile abandoned;
    ASSERT_TRUE(abandoned.Open(PathOf("root").c_str(), "media/tex.png"));
    abandoned.Abandon();
    // Abandon is final: a Commit after it has to fail and must not touch the earlier file.
    EXPECT_FALSE(abandoned.Commit());
    EXPECT_EQ(ReadAll(PathOf("root/media/tex.png")), "second");
    // A leftover fresh file would appear in this listing whatever its name.
    EXPECT_EQ(Entries(PathOf("root")), (std::vector<std::string>{"media", "media/tex.png"}));
}

TEST_F(ContainedFile, TheChosenFolderMayItselfBeALink)
{
    fs::create_directories(PathOf("real"));
    // The ban covers links below the chosen folder, not the chosen folder itself, so writing
    // through chosen must reach real. The folder sub does not exist beforehand and is made on the
    // way.
    fs::create_symlink(PathOf("real"), PathOf("chosen"));
    VykContainedFile file;
    ASSERT_TRUE(file.Open(PathOf("chosen").c_str(), "sub/tex.png"));
    ASSERT_TRUE(file.Write("bytes", 5));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(PathOf("real/sub/tex.png")), "bytes");
    int error = 0;
    // Missing parents of the chosen folder are made along with a/b below it.
    EXPECT_TRUE(VykMakeContainedFolder(PathOf("made/with/parents").c_str(), "a/b", &error));
    EXPECT_TRUE(fs::is_directory(PathOf("made/with/parents/a/b")));
    // Making folders follows the same rule as writing files: the link in the middle is refused,
    // and no folder c may appear in victim behind it.
    fs::create_symlink(PathOf("victim"), PathOf("made/with/parents/a/link"));
    EXPECT_FALSE(VykMakeContainedFolder(PathOf("made/with/parents").c_str(), "a/link/c", &error));
    EXPECT_EQ(error, kVykErrorLink);
    EXPECT_FALSE(fs::exists(PathOf("victim/c")));
}

TEST_F(ContainedFile, PrivateFoldersAreUnguessableOwnerOnlyAndGoWithTheirList)
{
    // Lives for the whole test, so the list in the inner scope is both filled and destroyed while
    // the override holds.
    const TempFolderOverride temporary(mTemp.Path());
    ASSERT_TRUE(temporary.ok);
    // Declared outside the scope because the paths are still needed after the list is gone.
    std::vector<std::string> made;
    {
        VykTemporaryFolders folders;
        for (int i = 0; i < 2; ++i)
            made.push_back(folders.Make("vykmedia-").Buffer());
        ASSERT_FALSE(made[0].empty());
        EXPECT_NE(made[0], made[1]);
        for (const std::string& folder : made) {
            EXPECT_EQ(fs::path(folder).parent_path(), fs::path(mTemp.Path()));
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the name begins with the prefix.
            EXPECT_EQ(fs::path(folder).filename().string().rfind("vykmedia-", 0), 0u) << folder;
            // The word struct is required, since stat is also the name of the function called
            // next.
            struct stat info {};
            ASSERT_EQ(stat(folder.c_str(), &info), 0);
            // The mask drops the file type bits. 0700 leaves read, write and search to the owner
            // and nothing to group or others.
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
        // What a folder holds goes with it; a link inside goes, its target stays.
        fs::create_directories(made[0] + "/sub");
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before the next step.
        std::ofstream(made[0] + "/sub/file.bin") << "x";
        fs::create_symlink(PathOf("victim"), made[0] + "/sub/link");
        // Only what lies below a kept folder is held by it.
        const struct
        {
            std::string path;
            std::string holder;
        } holders[] = {{made[0] + "/sub/file.bin", made[0]}, {made[1] + "/a", made[1]}, {made[0], ""},
                       {made[0] + "x/a", ""}, {PathOf("victim"), ""}, {"", ""}};
        // The path made[0] + "x/a" begins with the same characters as a kept folder but lies in a
        // sibling of it, so a bare prefix comparison would give a wrong holder. A kept folder does
        // not count as lying below itself.
        for (const auto& held : holders)
            EXPECT_EQ(folders.FolderHolding(held.path.c_str()), held.holder) << held.path;
        EXPECT_TRUE(folders.Remove(made[1].c_str()));
        // After its removal a folder is forgotten as well as deleted: it holds nothing, and a
        // second Remove is refused.
        EXPECT_EQ(folders.FolderHolding((made[1] + "/a").c_str()), "");
        EXPECT_FALSE(folders.Remove(made[1].c_str()));
        EXPECT_FALSE(fs::exists(made[1]));
        EXPECT_EQ(folders.GetCount(), 1);
    }
    // The destructor of the list removed the last folder, link included; the victim's bytes show
    // that the link was not followed.
    EXPECT_FALSE(fs::exists(made[0]));
    EXPECT_EQ(ReadAll(mVictim), "victim bytes");
}
