#include "vyksdk/foundation/VykFolderIterator.h"

#include "vyksdk/foundation/VykPathUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace vyk_folder_iterator_test {


// A fresh folder in the temporary folder holding reader.so, README, a.b.txt,
// sub/ and a link to sub; removed with everything in it afterwards.
class FolderIteratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mMarker = VykPathUtils::GetTempFileName(nullptr, "vykiter");
        ASSERT_FALSE(mMarker.IsEmpty());
        mRoot = std::string(mMarker.Buffer()) + ".d";
        std::filesystem::create_directory(mRoot);
        for (const char* name : {"reader.so", "README", "a.b.txt"})
            std::fclose(std::fopen((mRoot / name).c_str(), "wb"));
        std::filesystem::create_directory(mRoot / "sub");
        std::filesystem::create_directory_symlink(mRoot / "sub", mRoot / "link");
    }

    void TearDown() override
    {
        std::filesystem::remove_all(mRoot);
        std::remove(mMarker);
    }

    // Every entry the iterator gives for path, with whether it is a folder.
    static std::map<std::string, bool> List(const std::string& path)
    {
        std::map<std::string, bool> entries;
        VykFolderIterator it;
        if (!it.Open(path.c_str()))
            return entries;
        do {
            const bool fresh = entries.emplace(it.GetName().Buffer(), it.IsFolder()).second;
            EXPECT_TRUE(fresh) << "listed twice: " << it.GetName().Buffer();
        } while (it.Next());
        return entries;
    }

    VykString mMarker;
    std::filesystem::path mRoot;
};

} // namespace vyk_folder_iterator_test

using vyk_folder_iterator_test::FolderIteratorTest;

TEST_F(FolderIteratorTest, ListsEveryEntryOfAFolderWithDotEntries)
{
    const std::map<std::string, bool> expected = {
        {".", true}, {"..", true}, {"README", false}, {"a.b.txt", false},
        {"reader.so", false}, {"sub", true}, {"link", false},
    };
    EXPECT_EQ(List(mRoot.string()), expected);
    // Backslashes, a trailing separator and "." components name the same folder.
    std::string backslashed = mRoot.string() + "/./";
    for (char& ch : backslashed)
        ch = ch == '/' ? '\\' : ch;
    EXPECT_EQ(List(backslashed), expected);
}

TEST_F(FolderIteratorTest, FiltersByNamePattern)
{
    const struct {
        const char* pattern;
        std::map<std::string, bool> names;
    } cases[] = {
        {"/*.so", {{"reader.so", false}}},
        {"\\*.so", {{"reader.so", false}}},
        {"/?EADM*", {{"README", false}}},
        {"/*.b.*", {{"a.b.txt", false}}},
        {"/s*", {{"sub", true}}},
        {"/*.dll", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(List(mRoot.string() + c.pattern), c.names) << c.pattern;
}

TEST_F(FolderIteratorTest, GivesTheTextAfterTheLastDotAsExtension)
{
    std::map<std::string, std::string> extensions;
    VykFolderIterator it;
    ASSERT_TRUE(it.Open(mRoot.c_str()));
    do {
        extensions[it.GetName().Buffer()] = it.GetExtension();
    } while (it.Next());
    EXPECT_EQ(extensions["reader.so"], "so");
    EXPECT_EQ(extensions["a.b.txt"], "txt");
    EXPECT_EQ(extensions["README"], "");
    EXPECT_EQ(extensions["sub"], "");
}

TEST_F(FolderIteratorTest, MissingFolderOrClosedSearchIsNotValid)
{
    VykFolderIterator it;
    EXPECT_FALSE(it.IsValid());
    EXPECT_FALSE(it.Next());
    EXPECT_FALSE(it.Open((mRoot / "missing").c_str()));
    EXPECT_FALSE(it.IsValid());
    EXPECT_TRUE(it.GetName().IsEmpty());
    EXPECT_STREQ(it.GetExtension(), "");
    EXPECT_FALSE(it.Open(nullptr));
    EXPECT_FALSE(it.Open((mRoot / "README").c_str()));

    // A search that is left open is closed by the next Open and by the destructor.
    ASSERT_TRUE(it.Open(mRoot.c_str()));
    ASSERT_TRUE(it.Open(mRoot.c_str()));
    EXPECT_TRUE(it.IsValid());
    it.Close();
    EXPECT_FALSE(it.IsValid());
    EXPECT_FALSE(it.Next());
    VykFolderIterator leftOpen;
    EXPECT_TRUE(leftOpen.Open(mRoot.c_str()));
}

TEST_F(FolderIteratorTest, StepPastTheLastEntryKeepsTheCurrentOne)
{
    VykFolderIterator it;
    ASSERT_TRUE(it.Open((mRoot / "*.so").c_str()));
    EXPECT_FALSE(it.Next());
    EXPECT_TRUE(it.IsValid());
    EXPECT_STREQ(it.GetName(), "reader.so");
}

TEST(FolderIterator, SearchOfTheRootListsTheRoot)
{
    // "/" becomes the pattern "//*.*", which must still mean the root.
    VykFolderIterator it;
    ASSERT_TRUE(it.Open("/"));
    bool sawTmp = false;
    do {
        sawTmp = sawTmp || it.GetName() == "tmp";
    } while (it.Next());
    EXPECT_EQ(sawTmp, std::filesystem::is_directory("/tmp"));
}

TEST_F(FolderIteratorTest, AnEmptyFolderNameOpensNothing)
{
    // Not the root, which "" would become with the pattern added; a search
    // left open is closed all the same.
    VykFolderIterator it;
    ASSERT_TRUE(it.Open(mRoot.c_str()));
    EXPECT_FALSE(it.Open(""));
    EXPECT_FALSE(it.IsValid());
    EXPECT_TRUE(it.GetName().IsEmpty());
    EXPECT_FALSE(it.Next());
}
