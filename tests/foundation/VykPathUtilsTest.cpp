/*
 * Checks path text handling, folder operations on a real file system, and the wide-character token
 * and path helpers. Text functions run through tables of input and expected output. Tests that
 * create files or folders use a fixture that makes a unique folder before the test and removes it
 * afterwards. The current folder and the temporary-folder override belong to the whole process, so
 * tests that change them restore them before they end. The expectations assume a system where '/'
 * alone separates path components and a backslash may be part of a file name.
 */
#include "vyksdk/foundation/VykPathUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vyk_path_utils_test {


struct TextCase {
    const char* input;
    const char* expected;
};

// What first and second mean depends on the table: folder and name, path and new extension, or
// base file and target.
struct PairCase {
    const char* first;
    const char* second;
    const char* expected;
};

// A fresh folder in the temporary folder, removed with everything in it afterwards.
class PathUtilsFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creating the marker file reserves a unique name, and the folder name is then derived
        // from it.
        mMarker = VykPathUtils::GetTempFileName(nullptr, "vykpath");
        ASSERT_FALSE(mMarker.IsEmpty());
        mRoot = std::string(mMarker.Buffer()) + ".d";
        ASSERT_TRUE(std::filesystem::create_directory(mRoot));
    }

    void TearDown() override
    {
        // The error_code overload doesn't throw; TearDown also runs after SetUp has failed, when
        // there may be no folder to remove.
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
        std::remove(mMarker);
    }

    // Give a relative name: joining an absolute path would replace mRoot instead of extending it.
    std::string At(const char* relative) const { return (mRoot / relative).string(); }

    static void Touch(const std::string& path) { std::fclose(std::fopen(path.c_str(), "wb")); }

    VykString mMarker;
    std::filesystem::path mRoot;
};

// Runs a test body with the current folder set to folder, restoring it after.
class CurrentFolderGuard
{
public:
    explicit CurrentFolderGuard(const std::string& folder) : mSaved(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // A guard local to a test body runs this before the fixture's TearDown, so the current folder
    // is no longer inside the tree being removed.
    ~CurrentFolderGuard() { std::filesystem::current_path(mSaved); }

private:
    std::filesystem::path mSaved;
};

} // namespace vyk_path_utils_test

using vyk_path_utils_test::PairCase;
using vyk_path_utils_test::PathUtilsFolderTest;
using vyk_path_utils_test::TextCase;

TEST(PathUtils, CleanResolvesDotsAndWritesForwardSlashes)
{
    // A ".." cancels the name before it. With none left, a relative path keeps it, so a\..\..\b
    // becomes ../b, but a rooted path that climbs above its root gives an empty string. On a
    // network path the server stays: \\srv\share\..\x becomes //srv/x.
    const TextCase cases[] = {
        {"C:/a/./b/../c/", "C:/a/c"},
        {"a\\..\\..\\b", "../b"},
        {"C:\\..\\x", ""},
        {"\\\\srv\\share\\..\\x", "//srv/x"},
        {"//srv/share/x", "//srv/share/x"},
        {"/a/b", "/a/b"},
        {"\\a\\b", "/a/b"},
        {"/a//b/", "/a/b"},
        {"/", "/"},
        {"//", "//"},
        {"/..", ""},
        {"/a/../..", ""},
        {"/a/../b/./c/..", "/b"},
        {".", ""},
        {"", ""},
        {"./", ""},
        {"C:", "C:/"},
        {"C:\\", "C:/"},
        {"a/b/../../..", ".."},
        {"../../a/../b", "../../b"},
        {"a/.../b", "a/.../b"},
        {"./x/./y", "x/y"},
        // A ':' after the first separator is part of a name, not a drive.
        {"/tmp/a:b/../c", "/tmp/c"},
        {"dir/a:b", "dir/a:b"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VykPathUtils::Clean(c.input), c.expected) << '"' << c.input << '"';
    EXPECT_STREQ(VykPathUtils::Clean(nullptr), "");
}

TEST(PathUtils, CleanHandlesVeryLongPaths)
{
    // 5000 names followed by 5000 steps up cancel out and leave "end"; below, the extra "/.."
    // removes that too and leaves the root.
    std::string climbing;
    for (int i = 0; i < 5000; ++i)
        climbing += "dir/";
    for (int i = 0; i < 5000; ++i)
        climbing += "../";
    climbing += "end";
    EXPECT_STREQ(VykPathUtils::Clean(climbing.c_str()), "end");
    EXPECT_STREQ(VykPathUtils::Clean(("/" + climbing + "/..").c_str()), "/");

    std::string ups;
    for (int i = 0; i < 3000; ++i)
        ups += "..\\";
    // The leading steps all survive: 3000 of them take two dots and a slash, less the final slash,
    // 8999 characters.
    EXPECT_EQ(VykPathUtils::Clean(ups.c_str()).GetLen(), 3000u * 3 - 1);
    // The drive makes the path rooted even with no separator after it, so climbing gives an empty
    // result.
    EXPECT_STREQ(VykPathUtils::Clean(("C:" + ups).c_str()), "");
}

TEST(PathUtils, AbsolutePathsBeginWithARootADriveOrANetworkPrefix)
{
    // A drive letter is enough to make a path absolute, even in "C:a", but in "a/b:c" the colon
    // comes after a separator and names no drive.
    const struct {
        const char* path;
        bool relative;
    } cases[] = {
        {"/a", false}, {"\\a", false}, {"//srv/x", false}, {"C:a", false}, {"C:\\a", false},
        {"a", true}, {"", true}, {"./a", true}, {"a/b:c", true}, {"../x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VykPathUtils::IsRelative(c.path), c.relative) << c.path;
    EXPECT_FALSE(VykPathUtils::IsRelative(nullptr));
}

TEST(PathUtils, BindJoinsFolderAndNameUnlessTheNameIsAbsolute)
{
    // With the last argument false the parts are joined as they are: a slash is added just where
    // the folder lacks a closing separator, and backslashes and ".." stay.
    const PairCase raw[] = {
        {"C:\\dir", "f.txt", "C:\\dir/f.txt"},
        {"C:\\dir\\", "f.txt", "C:\\dir\\f.txt"},
        {"C:\\dir", "D:\\x", "D:\\x"},
        {"/dir", "f", "/dir/f"},
        {"/dir/", "f", "/dir/f"},
        {"/dir", "/etc/f", "/etc/f"},
        {"/dir", "sub/../f", "/dir/sub/../f"},
        // An empty folder leaves the name relative instead of moving it to the root.
        {"", "f.txt", "f.txt"},
    };
    for (const auto& c : raw)
        EXPECT_STREQ(VykPathUtils::Bind(c.first, c.second, false), c.expected) << c.first << " + " << c.second;
    EXPECT_STREQ(VykPathUtils::Bind("/dir", "sub/../f", true), "/dir/f");
    // Joined first and cleaned after: two of the three steps up cancel b and a, and the third
    // remains.
    EXPECT_STREQ(VykPathUtils::Bind("a\\b", "..\\..\\..\\f", true), "../f");
    EXPECT_STREQ(VykPathUtils::Bind(nullptr, "f", false), "f");
}

TEST(PathUtils, TakesFolderFileNameAndExtensionApart)
{
    // Only the last dot of the file name starts the extension, so x.tar.gz splits into x.tar and
    // gz, and the dot in folder a.b is ignored. A leading dot counts as well, which leaves .hidden
    // with an empty stem. The folder loses its closing separator except when it is the root.
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* stem;
        const char* extension;
    } cases[] = {
        {"a/b.c.d", "a", "b.c.d", "b.c", "d"},
        {"a/b", "a", "b", "b", ""},
        {"a.b/c", "a.b", "c", "c", ""},
        {"x.tar.gz", "", "x.tar.gz", "x.tar", "gz"},
        {"C:\\m\\scene.vyk", "C:\\m", "scene.vyk", "scene", "vyk"},
        {"/scene.vyk", "/", "scene.vyk", "scene", "vyk"},
        {"dir/", "dir", "", "", ""},
        {"dir/.hidden", "dir", ".hidden", "", "hidden"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(VykPathUtils::GetFolderName(c.path), c.folder) << c.path;
        EXPECT_STREQ(VykPathUtils::GetFileName(c.path, true), c.name) << c.path;
        EXPECT_STREQ(VykPathUtils::GetFileName(c.path, false), c.stem) << c.path;
        EXPECT_STREQ(VykPathUtils::GetExtensionName(c.path), c.extension) << c.path;
    }
}

TEST(PathUtils, ChangeExtensionTouchesOnlyTheEndOfTheFileName)
{
    // The new extension brings its own dot, and an empty one removes the old extension together
    // with its dot.
    const PairCase cases[] = {
        {"C:/m/scene.vyk", ".vym", "C:/m/scene.vym"},
        {"C:/m/scene", ".vym", "C:/m/scene.vym"},
        {"/m.d/scene", ".vym", "/m.d/scene.vym"},
        // Text repeated in a folder or earlier in the name stays as it was.
        {"/data/a", ".vym", "/data/a.vym"},
        {"/x/a.vyk.bak/a.vyk", ".vym", "/x/a.vyk.bak/a.vym"},
        {"a.vyk.vyk", ".vym", "a.vyk.vym"},
        {"a.b", "", "a"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VykPathUtils::ChangeExtension(c.first, c.second), c.expected) << c.first;
}

TEST(PathUtils, DriveIsTheLetterPartOrTheServerAndShare)
{
    // The letters come back in upper case while the separators keep their style. A network path
    // needs both server and share, so //srv alone has no drive.
    const TextCase cases[] = {
        {"c:\\x", "C:"},
        {"c:", "C:"},
        {"\\\\srv\\share\\x\\y", "\\\\SRV\\SHARE"},
        {"//srv/share", "//SRV/SHARE"},
        {"//srv", ""},
        {"/a/b", ""},
        {"/tmp/a:b", ""},
        {"a/b", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VykPathUtils::GetDrive(c.input), c.expected) << c.input;
    EXPECT_STREQ(VykPathUtils::GetFolderPathWithoutDrive("C:/out/scene.vyk"), "/out/");
    // Server and share count as the drive here, so //srv/share and the file name f fall away and
    // /d/ remains, with both its slashes.
    EXPECT_STREQ(VykPathUtils::GetFolderPathWithoutDrive("//srv/share/d/f"), "/d/");
    EXPECT_STREQ(VykPathUtils::GetFolderPathWithoutDrive("/out/scene.vyk"), "/out/");
    EXPECT_STREQ(VykPathUtils::GetFolderPathWithoutDrive("/scene.vyk"), "/");
}

TEST(PathUtils, RelativeFilePathFromABaseFile)
{
    // The first path is a file, so its folder is the starting point. From /out/deep/er the common
    // part with /out/tex is /out: two steps up, then tex/a.png. Drive letters are compared without
    // regard to case, and a target on another drive comes back as a cleaned absolute path.
    const PairCase cases[] = {
        {"C:\\out\\scene.vyk", "C:\\out\\tex\\a.png", "tex/a.png"},
        {"C:\\out\\scene.vyk", "C:\\a.png", "../a.png"},
        {"C:\\out\\scene.vyk", "D:\\a.png", "D:/a.png"},
        {"c:/out/scene.vyk", "C:/out/a.png", "a.png"},
        {"/out/scene.vyk", "/out/a.png", "a.png"},
        {"/out/scene.vyk", "/out/tex/sub/a.png", "tex/sub/a.png"},
        {"/out/deep/er/scene.vyk", "/out/tex/a.png", "../../tex/a.png"},
        {"/scene.vyk", "/a/b.png", "a/b.png"},
        {"/out/scene.vyk", "//srv/share/a.png", "//srv/share/a.png"},
        // Names are case-sensitive: Tex and tex are different folders.
        {"/out/Tex/scene.vyk", "/out/tex/a.png", "../tex/a.png"},
        {"/out/./x/../scene.vyk", "/out/tex/../a.png", "a.png"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VykPathUtils::GetRelativeFilePath(c.first, c.second), c.expected) << c.first << " -> " << c.second;
    EXPECT_STREQ(VykPathUtils::GetRelativePath("/a/b/s.vyk", "/a/c/d/x.png"), "../c/d/x.png");
    EXPECT_STREQ(VykPathUtils::GetRelativePath("/a/s.vyk", "/a/c/"), "c/");
    EXPECT_STREQ(VykPathUtils::GetRelativeFilePath("/out/s.vyk", "/.."), "");
    EXPECT_STREQ(VykPathUtils::GetRelativeFilePath(nullptr, "/a"), "");
}

TEST(PathUtils, RelativePathsAreTakenFromTheCurrentFolder)
{
    const VykString here = VykPathUtils::GetCurrentFolder();
    ASSERT_FALSE(here.IsEmpty());
    EXPECT_STREQ(VykPathUtils::GetFullPath("x/./y/../z.png"), VykPathUtils::Clean(here + "/x/z.png"));
    EXPECT_STREQ(VykPathUtils::GetFullPath("/abs/./p"), "/abs/p");
    EXPECT_STREQ(VykPathUtils::GetFullPath(nullptr), "");
    EXPECT_STREQ(VykPathUtils::GetRelativeFilePath("scene.vyk", "tex/a.png"), "tex/a.png");
    EXPECT_STREQ(VykPathUtils::GetRelativeFilePath("scene.vyk", "a.png"), "a.png");
}

TEST(PathUtils, SplitComponentsStopsAtTheCallersCapacity)
{
    VykString path("/a/b\\c/");
    char* parts[3] = {nullptr, nullptr, nullptr};
    char canary = 0;
    // Stands in the slot just past the capacity of 2, so a write there would replace the pointer.
    parts[2] = &canary;
    // The return value counts all components, 3, even though two are stored.
    EXPECT_EQ(VykPathUtils::SplitComponents(path, parts, 2), 3);
    EXPECT_STREQ(parts[0], "a");
    EXPECT_STREQ(parts[1], "b");
    EXPECT_EQ(parts[2], &canary);

    char* all[4] = {};
    VykString again("/a/b\\c/");
    EXPECT_EQ(VykPathUtils::SplitComponents(again, all, 4), 3);
    EXPECT_STREQ(all[2], "c");
    // With room to spare, the entry after the last component is an empty string.
    EXPECT_STREQ(all[3], "");

    VykString none("name");
    // No separator at all gives -1 and leaves the text as it was.
    EXPECT_EQ(VykPathUtils::SplitComponents(none, nullptr, 0), -1);
    EXPECT_STREQ(none, "name");
}

TEST(PathUtils, TempFolderOverrideRefusesLongPathsAndKeepsTheOldValue)
{
    const VykString system = VykPathUtils::GetTempFolder();
    EXPECT_TRUE(system.GetLen() > 1 && system[static_cast<int>(system.GetLen()) - 1] == '/') << system.Buffer();
    EXPECT_TRUE(VykPathUtils::FolderExists(system));

    EXPECT_TRUE(VykPathUtils::SetTempFolder("/override/"));
    EXPECT_FALSE(VykPathUtils::SetTempFolder(std::string(300, 'x').c_str()));
    EXPECT_FALSE(VykPathUtils::SetTempFolder(std::string(260, 'x').c_str()));
    EXPECT_STREQ(VykPathUtils::GetTempFolder(), "/override/");
    // 1 + 258 = 259 characters is the most that is accepted, one below the refused 260.
    const std::string longest = "/" + std::string(258, 'y');
    EXPECT_TRUE(VykPathUtils::SetTempFolder(longest.c_str()));
    EXPECT_STREQ(VykPathUtils::GetTempFolder(), longest.c_str());
    // Null drops the override. It must not outlive the test, because the fixture's SetUp asks for
    // a file name without giving a folder.
    EXPECT_TRUE(VykPathUtils::SetTempFolder(nullptr));
    EXPECT_STREQ(VykPathUtils::GetTempFolder(), system);
}

TEST(PathUtils, EnvironmentAndApplicationFolder)
{
    EXPECT_STREQ(VykPathUtils::GetEnvironmentVariable("PATH"), std::getenv("PATH"));
    EXPECT_STREQ(VykPathUtils::GetEnvironmentVariable("VYK_SURELY_UNSET_VARIABLE_9F"), "");
    EXPECT_STREQ(VykPathUtils::GetEnvironmentVariable(nullptr), "");

    const VykString folder = VykPathUtils::GetApplicationFolder();
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(folder[static_cast<int>(folder.GetLen()) - 1], '/');
    // The folder already ends in '/', so the name is appended directly. The check depends on an
    // entry named vyktest_foundation being in that folder.
    EXPECT_TRUE(std::filesystem::exists(std::string(folder.Buffer()) + "vyktest_foundation"));
}

TEST(PathUtils, WideTokensCountAndCopyLikeNarrowTokens)
{
    EXPECT_EQ(VykCountWideTokens(u"\\a\\\\b\\", u"\\/"), 2);
    EXPECT_EQ(VykCountWideTokens(u"a b", nullptr), 1);
    EXPECT_EQ(VykCountWideTokens(u"", u" "), 0);
    EXPECT_EQ(VykCountWideTokens(nullptr, u" "), 0);

    // One element more than a token may fill, used as a guard against overruns.
    char16_t out[kVykWideTokenSize + 1];
    out[kVykWideTokenSize] = u'#';
    // Indexes start at 0 and pass over empty tokens, so 1 is "two". The call returns false
    // although the token was found.
    EXPECT_FALSE(VykGetWideToken(out, 1, u"/one//two/three", u"/"));
    EXPECT_EQ(std::u16string(out), u"two");
    VykGetWideToken(out, 2, u"/one//two/three", u"/");
    EXPECT_EQ(std::u16string(out), u"three");
    // The text has tokens 0 to 2, so both indexes miss and the output becomes an empty string.
    for (int index : {-1, 3}) {
        VykGetWideToken(out, index, u"/one//two/three", u"/");
        EXPECT_EQ(out[0], u'\0') << index;
    }
    // A token longer than the buffer is cut, never written past it.
    const std::u16string longToken = u"x/" + std::u16string(1000, u'a');
    VykGetWideToken(out, 1, longToken.c_str(), u"/");
    EXPECT_EQ(std::u16string(out), std::u16string(kVykWideTokenSize - 1, u'a'));
    EXPECT_EQ(out[kVykWideTokenSize], u'#');

    EXPECT_TRUE(VykIsWideCharInSet(u'/', u"\\/"));
    EXPECT_FALSE(VykIsWideCharInSet(u'\0', u"\\/"));
    EXPECT_FALSE(VykIsWideCharInSet(u'/', nullptr));
}

TEST(PathUtils, WidePathCleanNormalisesIntoTheCallersBuffer)
{
    const struct {
        const char16_t* source;
        const char16_t* expected;
    } cases[] = {
        {u"plugins/*.so", u"plugins/*.so"},
        {u"\\\\srv\\share\\..\\x", u"//srv/x"},
        {u"//*.*", u"/*.*"},
        {u"C:\\a\\.\\b\\..\\c\\", u"C:/a/c"},
        {u"C:\\..\\x", u""},
        {u"a\\..\\..\\b", u"../b"},
    };
    for (const auto& c : cases) {
        char16_t out[64];
        VykWidePathClean(out, 64, c.source);
        EXPECT_EQ(std::u16string(out), c.expected);
    }
    char16_t inPlace[32] = u"a/./b/../c";
    // Source and destination may be the same buffer.
    VykWidePathClean(inPlace, 32, inPlace);
    EXPECT_EQ(std::u16string(inPlace), u"a/c");

    char16_t small[5] = {u'#', u'#', u'#', u'#', u'#'};
    // A capacity of 4 leaves three characters and the terminator; small[4] lies beyond it and must
    // stay untouched.
    VykWidePathClean(small, 4, u"/abc/def");
    EXPECT_EQ(std::u16string(small), u"/ab");
    EXPECT_EQ(small[4], u'#');
    VykWidePathClean(small, 4, nullptr);
    EXPECT_EQ(small[0], u'\0');
}

TEST_F(PathUtilsFolderTest, CreateMakesEveryMissingParent)
{
    const std::string nested = At("new/a/b");
    EXPECT_TRUE(VykPathUtils::Create(nested.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // Existing folders are fine; backslashes and dots are normalised first.
    EXPECT_TRUE(VykPathUtils::Create(nested.c_str()));
    EXPECT_TRUE(VykPathUtils::Create((mRoot.string() + "\\new\\.\\c\\").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(At("new/c")));

    EXPECT_FALSE(VykPathUtils::Create(nullptr));
    EXPECT_FALSE(VykPathUtils::Create(""));
}

TEST_F(PathUtilsFolderTest, CreateReportsAFileInTheWay)
{
    Touch(At("file"));
    EXPECT_FALSE(VykPathUtils::Create(At("file").c_str()));
    EXPECT_FALSE(VykPathUtils::Create(At("file/sub").c_str()));
    EXPECT_TRUE(std::filesystem::is_regular_file(At("file")));
}

TEST_F(PathUtilsFolderTest, CreateTakesRelativePathsFromTheCurrentFolder)
{
    vyk_path_utils_test::CurrentFolderGuard guard(mRoot.string());
    EXPECT_TRUE(VykPathUtils::Create("rel/x"));
    EXPECT_TRUE(std::filesystem::is_directory(At("rel/x")));
    EXPECT_TRUE(VykPathUtils::FolderExists("rel\\x"));
}

TEST_F(PathUtilsFolderTest, FolderExistsOnlyForFolders)
{
    Touch(At("file"));
    std::filesystem::create_directory(At("dir"));
    EXPECT_TRUE(VykPathUtils::FolderExists(At("dir").c_str()));
    EXPECT_TRUE(VykPathUtils::FolderExists((mRoot.string() + "\\dir\\").c_str()));
    EXPECT_FALSE(VykPathUtils::FolderExists(At("file").c_str()));
    EXPECT_FALSE(VykPathUtils::FolderExists(At("missing").c_str()));
    EXPECT_FALSE(VykPathUtils::FolderExists(""));
    EXPECT_FALSE(VykPathUtils::FolderExists(nullptr));
}

TEST_F(PathUtilsFolderTest, DeleteRemovesATreeWithoutFollowingLinks)
{
    std::filesystem::create_directories(At("tree/a/b"));
    Touch(At("tree/f1"));
    Touch(At("tree/a/f2"));
    Touch(At("tree/a/b/f3"));
    // Names that are separators or wildcards elsewhere are still plain names here.
    Touch(At("tree/a/star*name"));
    std::filesystem::create_directory(At("tree/back\\slash"));
    Touch(At("tree/back\\slash/f4"));
    std::filesystem::create_directory(At("outside"));
    Touch(At("outside/keep"));
    // Delete must remove this link without entering it, or outside/keep would be lost.
    std::filesystem::create_directory_symlink(At("outside"), At("tree/a/link"));
    // Names that would climb out of the tree if their '\\' were read as a separator.
    Touch(At("sibling"));
    Touch(At("tree/..\\sibling"));
    // Read as a separator, the backslash would lead to the real outside folder and delete its
    // contents.
    std::filesystem::create_directory(At("tree/..\\outside"));
    Touch(At("tree/..\\outside/keep"));

    EXPECT_TRUE(VykPathUtils::Delete(At("tree").c_str()));
    EXPECT_FALSE(std::filesystem::exists(At("tree")));
    EXPECT_TRUE(std::filesystem::exists(At("outside/keep")));
    EXPECT_TRUE(std::filesystem::exists(At("sibling")));

    // A link given as the folder itself is not entered.
    std::filesystem::create_directory_symlink(At("outside"), At("link2"));
    EXPECT_FALSE(VykPathUtils::Delete(At("link2").c_str()));
    EXPECT_TRUE(std::filesystem::exists(At("outside/keep")));
}

TEST_F(PathUtilsFolderTest, DeleteRefusesPathsItMustNotTouch)
{
    EXPECT_FALSE(VykPathUtils::Delete(nullptr));
    EXPECT_FALSE(VykPathUtils::Delete("a"));
    EXPECT_FALSE(VykPathUtils::Delete(At("missing").c_str()));
    Touch(At("file"));
    EXPECT_FALSE(VykPathUtils::Delete(At("file").c_str()));
    EXPECT_TRUE(std::filesystem::exists(At("file")));

    const std::string tooLong = mRoot.string() + "/" + std::string(1001, 'x');
    EXPECT_FALSE(VykPathUtils::Delete(tooLong.c_str()));

    // A bare root is never emptied. "C:/" is the root of a drive; here it would
    // be the folder "C:" below the current folder, which must survive.
    vyk_path_utils_test::CurrentFolderGuard guard(mRoot.string());
    std::filesystem::create_directory(At("C:"));
    Touch(At("C:/keep"));
    EXPECT_FALSE(VykPathUtils::Delete("C:/"));
    // Normalises to the same root, so the refusal must be decided on the cleaned path.
    EXPECT_FALSE(VykPathUtils::Delete("C:\\."));
    EXPECT_TRUE(std::filesystem::exists(At("C:/keep")));
}

TEST_F(PathUtilsFolderTest, FolderIsEmptyWhenItListsOnlyDotEntries)
{
    std::filesystem::create_directory(At("empty"));
    EXPECT_TRUE(VykPathUtils::IsFolderEmpty(At("empty").c_str()));
    // A folder that doesn't exist also counts as empty.
    EXPECT_TRUE(VykPathUtils::IsFolderEmpty(At("missing").c_str()));
    Touch(At("empty/f"));
    EXPECT_FALSE(VykPathUtils::IsFolderEmpty(At("empty").c_str()));
}

TEST_F(PathUtilsFolderTest, TempFileNamesAreUniqueNewFiles)
{
    // The file is created along with the name, so it occupies the name when the second one is
    // chosen.
    const VykString first = VykPathUtils::GetTempFileName(mRoot.c_str(), "pre");
    const VykString second = VykPathUtils::GetTempFileName(mRoot.c_str(), "pre");
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::is_regular_file(first.Buffer()));
    EXPECT_EQ(std::filesystem::path(first.Buffer()).parent_path(), mRoot);
    EXPECT_EQ(std::filesystem::path(first.Buffer()).filename().string().rfind("pre", 0), 0u);

    // A folder that does not exist falls back to the temp folder.
    const VykString fallback = VykPathUtils::GetTempFileName(At("missing").c_str(), "vykpath");
    ASSERT_FALSE(fallback.IsEmpty());
    EXPECT_TRUE(std::filesystem::is_regular_file(fallback.Buffer()));
    // The temporary folder ends in '/', and parent_path on it takes off that slash so both sides
    // compare equal.
    EXPECT_EQ(std::filesystem::path(fallback.Buffer()).parent_path(), std::filesystem::path(VykPathUtils::GetTempFolder().Buffer()).parent_path());
    // This file lies outside mRoot, so TearDown would not remove it.
    std::remove(fallback);
}

TEST_F(PathUtilsFolderTest, CurrentFolderCanBeSetAndRead)
{
    const VykString saved = VykPathUtils::GetCurrentFolder();
    std::filesystem::create_directory(At("here"));
    ASSERT_TRUE(VykPathUtils::SetCurrentFolder((mRoot.string() + "\\here").c_str()));
    // canonical resolves links, as the system may report the current folder with links resolved
    // when mRoot was reached through one.
    EXPECT_EQ(std::filesystem::path(VykPathUtils::GetCurrentFolder().Buffer()), std::filesystem::canonical(At("here")));
    EXPECT_FALSE(VykPathUtils::SetCurrentFolder(At("missing").c_str()));
    EXPECT_FALSE(VykPathUtils::SetCurrentFolder(nullptr));
    // Must happen before TearDown, which removes the folder the process is standing in.
    EXPECT_TRUE(VykPathUtils::SetCurrentFolder(saved));
    EXPECT_STREQ(VykPathUtils::GetCurrentFolder(), saved);
}
