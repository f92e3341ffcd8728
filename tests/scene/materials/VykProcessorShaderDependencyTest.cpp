/*
 * Runs the shader gathering processor on real files. It reads the list in a table's
 * DescAbsoluteURL, whose entries are parted by a vertical bar, copies those files and the ones
 * they include into one folder, points the include directives at the copies and writes the new
 * list back to the table. Tests write their files first, then set the list and call ProcessObject.
 * RootProcessPath names the folder; if it is unset, the processor makes one and removes it when
 * destroyed, unless CleanupOnDestroy is off. The last tests drive the path map and the include
 * scanner directly.
 */
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykProcessorShaderDependency.h"

#include "VykMaterialsTest.h"
#include "fuzz/VykShaderIncludeHarness.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vyk_processor_shader_dependency_test {

// Binary mode keeps the bytes as they are on disk, line ends included. A file that cannot be
// opened gives an empty string and no error, so a missing copy shows up as a failed text
// comparison.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class VykShaderDependencyTest : public VykMaterialsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because the processor and the table below are created
        // on mManager.
        VykMaterialsTest::SetUp();
        ASSERT_TRUE(mFolder.IsValid());
        std::filesystem::create_directories(mFolder.PathOf("a"));
        std::filesystem::create_directories(mFolder.PathOf("b"));
        mProcessor = VykProcessorShaderDependency::Create(mManager, "gather");
        mTable = VykBindingTable::Create(mManager, "table");
    }

    std::string Write(const std::string& name, const std::string& text) { return mFolder.WriteFile(name, text); }
    // The path is filled in by ProcessObject when none was set, so call this after it. The result
    // is a copy of the text and stays usable once the processor is destroyed.
    std::string Root() const { return mProcessor->RootProcessPath.GetString().Buffer(); }

    // As a member, the folder lives until the fixture is destructed, which is after TearDown, so
    // the source files outlast the manager.
    VykTestTempFolder mFolder{"vykshader"};
    VykProcessorShaderDependency* mProcessor = nullptr;
    VykBindingTable* mTable = nullptr;
};

TEST_F(VykShaderDependencyTest, GathersFilesAndIncludesIntoItsOwnFolder)
{
    const std::string main = Write("a/main.fx", "#include \"light.h\"\n#include <b/../shade.h>\nfloat4 main;\n");
    // light.h includes main.fx in turn. This cycle ends only because a file that already has a
    // copy is not gathered again.
    Write("a/light.h", "#include \"main.fx\"\n// light\n");
    Write("shade.h", "// shade\n");
    Write("a/shade.h", "// shade beside main\n");
    mTable->DescAbsoluteURL.Set(main.c_str());
    ASSERT_TRUE(mProcessor->ProcessObject(mTable));

    const std::string root = Root();
    // With position 0, rfind tests for a prefix: it gives 0 only if the path begins with the
    // temporary folder.
    EXPECT_EQ(root.rfind(VykPathUtils::GetTempFolder().Buffer(), 0), 0u);
    EXPECT_NE(root.find("vyk.shader.temp."), std::string::npos);
    EXPECT_EQ(root.back(), '/');
    // The listed file first; the includes follow, each copied once.
    const std::string list = mTable->DescAbsoluteURL.GetString().Buffer();
    EXPECT_EQ(list.rfind(root + "main.fx|", 0), 0u);
    EXPECT_NE(list.find(root + "light.h"), std::string::npos);
    EXPECT_NE(list.find(root + "shade.h"), std::string::npos);
    // Two separators mean three entries, main.fx, light.h and shade.h; the include that leads back
    // to main.fx adds no fourth.
    EXPECT_EQ(std::count(list.begin(), list.end(), '|'), 2);
    // Angle brackets become double quotes around the copy's name.
    EXPECT_EQ(ReadAll(root + "main.fx"), "#include \"light.h\"\n#include \"shade.h\"\nfloat4 main;\n");
    EXPECT_EQ(ReadAll(root + "light.h"), "#include \"main.fx\"\n// light\n");

    // Destroying the processor removes the folder it made.
    mProcessor->Destroy();
    mProcessor = nullptr;
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST_F(VykShaderDependencyTest, EqualNamesFromTwoFoldersGetNumberedCopies)
{
    const std::string first = Write("a/fog.cg", "first");
    const std::string second = Write("b/fog.cg", "second");
    const std::string bare = Write("a/noext", "bare");
    const std::string bare2 = Write("b/noext", "bare two");
    // The first file is listed twice. Its second mention reuses the copy already made, so five
    // entries give five paths but only four files.
    mTable->DescAbsoluteURL.Set((first + "|" + second + "|" + first + "|" + bare + "|" + bare2).c_str());
    ASSERT_TRUE(mProcessor->ProcessObject(mTable));
    const std::string root = Root();
    // A clash is settled by a number before the extension, so the second fog.cg becomes fog1.cg. A
    // name without an extension gets the number and then a bare dot, which makes "noext1." out of
    // the second noext.
    EXPECT_EQ(std::string(mTable->DescAbsoluteURL.GetString().Buffer()),
              root + "fog.cg|" + root + "fog1.cg|" + root + "fog.cg|" + root + "noext|" + root + "noext1.");
    EXPECT_EQ(ReadAll(root + "fog1.cg"), "second");

    // A second table copies its files again, under the next free numbers.
    VykBindingTable* again = VykBindingTable::Create(mManager, "again");
    again->DescAbsoluteURL.Set(first.c_str());
    ASSERT_TRUE(mProcessor->ProcessObject(again));
    // Names in use in the folder count as taken, fog.cg and fog1.cg here, even though fog.cg is a
    // copy of this very file.
    EXPECT_EQ(std::string(again->DescAbsoluteURL.GetString().Buffer()), root + "fog2.cg");
}

TEST_F(VykShaderDependencyTest, IncludedCopiesFollowInTheOrderOfTheThirtyBuckets)
{
    // The map's hash, over signed bytes, computed here on its own.
    const auto bucket = [](const std::string& key) {
        uint32_t h = 0;
        for (const char ch : key) {
            // The cast to int8_t makes the sign extension the same whether char is signed or not:
            // the byte 0xE9 becomes -23 and adds 0xFFFFFFE9. The arithmetic is unsigned, so
            // overflow wraps in a defined way.
            h = (h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(ch)))) * 1025u;
            h ^= h >> 16;
        }
        // Multiplying by 9 equals h + (h << 3), and by 32769 equals h + (h << 15), with the
        // overflow dropped.
        h *= 9u;
        h ^= h >> 11;
        h *= 32769u;
        return h % 30u;
    };
    // The two bytes above 0x7F make signed and unsigned reading differ, which a plain ASCII name
    // could not show.
    EXPECT_EQ(VykShaderFileMap::Hash("\xE9t\xE9.h") % 30u, bucket("\xE9t\xE9.h"));

    std::string text;
    std::vector<std::string> includes;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "inc" + std::to_string(i) + ".h";
        includes.push_back(Write("a/" + name, "// " + name + "\n"));
        text += "#include \"" + name + "\"\n";
    }
    const std::string main = Write("a/main.fx", text);
    mTable->DescAbsoluteURL.Set(main.c_str());
    ASSERT_TRUE(mProcessor->ProcessObject(mTable));

    // Each bucket lists its newest key first; main.fx comes first as the listed file.
    std::vector<std::vector<std::string>> buckets(30);
    // The key is the full source path and not the copy's name, so the order changes with the place
    // of the temporary folder. That is why the expected list is worked out here and not written
    // down.
    for (const std::string& path : includes)
        buckets[bucket(path)].insert(buckets[bucket(path)].begin(), path);
    const std::string root = Root();
    std::string expected = root + "main.fx";
    // main.fx was kept out of the buckets, so it stands once at the front and is not repeated
    // among the includes.
    for (const auto& chain : buckets) {
        for (const std::string& path : chain)
            expected += "|" + root + std::filesystem::path(path).filename().string();
    }
    EXPECT_EQ(std::string(mTable->DescAbsoluteURL.GetString().Buffer()), expected);
}

TEST_F(VykShaderDependencyTest, DirectivesAreFoundWhereverTheKeywordStands)
{
    // In the first directive only a line break parts the keyword from the opening quote; the
    // rewrite puts a single blank there, which joins the first two lines.
    const std::string main =
        Write("a/main.fx", "// #include\n\"light.h\" in a comment\n#include \"missing.h\"\n#include \"light.h\"\n");
    Write("a/light.h", "light");
    mTable->DescAbsoluteURL.Set(main.c_str());
    // A name that does not resolve ends the scan but does not fail the run.
    ASSERT_TRUE(mProcessor->ProcessObject(mTable));
    const std::string root = Root();
    // The commented keyword took the quote on the next line; the scan stopped
    // at the name that does not resolve, and what was found is rewritten.
    EXPECT_EQ(ReadAll(root + "main.fx"),
              "// #include \"light.h\" in a comment\n#include \"missing.h\"\n#include \"light.h\"\n");
}

TEST_F(VykShaderDependencyTest, ScanningShortAndUnfinishedTextsFindsNothing)
{
    VykXRefResolver resolver;
    // The texts stop at successive points of a directive, from nothing at all to a name without
    // its closing bracket, so a scanner that looks ahead too far would read past the end. Finding
    // nothing still counts as success.
    for (const char* text : {"", "#", "#includ", "#include", "#include \"", "#include <a", "x#include\""}) {
        VykShaderIncludes includes;
        EXPECT_TRUE(VykScanShaderIncludes(text, includes, resolver)) << text;
        EXPECT_EQ(includes.GetCount(), 0) << text;
    }
}

TEST_F(VykShaderDependencyTest, FailuresLeaveTheTableAlone)
{
    // The table lists no file yet, and a table with nothing to gather counts as a failure.
    EXPECT_FALSE(mProcessor->ProcessObject(mTable));
    mTable->DescAbsoluteURL.Set(mFolder.PathOf("a/none.fx").c_str());
    EXPECT_FALSE(mProcessor->ProcessObject(mTable));
    EXPECT_STREQ(mTable->DescAbsoluteURL.GetString().Buffer(), mFolder.PathOf("a/none.fx").c_str());
    EXPECT_FALSE(mProcessor->ProcessTableFiles(nullptr));
    // Objects other than tables are skipped.
    EXPECT_TRUE(mProcessor->ProcessObject(mProcessor));
    // Null passes here but fails in ProcessTableFiles: ProcessObject treats whatever is not a
    // table as skipped, while ProcessTableFiles needs a table to work on.
    EXPECT_TRUE(mProcessor->ProcessObject(nullptr));
}

TEST_F(VykShaderDependencyTest, ACallersFolderIsNeverDeleted)
{
    std::filesystem::create_directories(mFolder.PathOf("mine"));
    const std::string kept = Write("mine/keep.txt", "keep");
    const std::string shader = Write("a/s.fx", "s");
    // Without a trailing separator the copies land beside, prefixed by the last component.
    mProcessor->RootProcessPath.Set(mFolder.PathOf("mine/pre_").c_str());
    mTable->DescAbsoluteURL.Set(shader.c_str());
    ASSERT_TRUE(mProcessor->ProcessObject(mTable));
    EXPECT_TRUE(std::filesystem::exists(mFolder.PathOf("mine/pre_s.fx")));
    // Cleanup forgets the path but leaves the files, because this folder was given by the caller
    // and not made by the processor.
    mProcessor->Cleanup();
    EXPECT_STREQ(mProcessor->RootProcessPath.GetString().Buffer(), "");
    EXPECT_TRUE(std::filesystem::exists(kept));

    // The path has to be set again because Cleanup emptied it. This round ends in Destroy, the
    // other way by which a folder could be deleted.
    mProcessor->RootProcessPath.Set((mFolder.PathOf("mine") + "/").c_str());
    // The table now lists mine/pre_s.fx, written back by the first round, so this run works only
    // because Cleanup left that copy in place.
    ASSERT_TRUE(mProcessor->ProcessObject(mTable));
    mProcessor->Destroy();
    mProcessor = nullptr;
    EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST_F(VykShaderDependencyTest, KeptFolderSurvivesTheProcessor)
{
    mProcessor->CleanupOnDestroy.Set(false);
    mTable->DescAbsoluteURL.Set(Write("a/s.fx", "s").c_str());
    ASSERT_TRUE(mProcessor->ProcessObject(mTable));
    const std::string root = Root();
    mProcessor->Destroy();
    mProcessor = nullptr;
    EXPECT_TRUE(std::filesystem::exists(root + "s.fx"));
    // The kept folder lies in the system's temporary folder and outside mFolder, so the test has
    // to remove it itself.
    std::filesystem::remove_all(root);
}

TEST(VykShaderFileMapTable, HoldsFarMorePathsThanBucketsAndFindsEach)
{
    // Thousands of paths in the thirty chains: each is found, and the chains
    // hold each once.
    constexpr int kCount = 5000;
    VykShaderFileMap map;
    // 5000 keys in thirty chains come to about 167 in each, so a lookup has to compare whole paths
    // along its chain, and the copy's number shows that the right one was found.
    auto key = [](int i) { return "/shaders/lib" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".fx"; };
    for (int i = 0; i < kCount; ++i)
        map.Insert(key(i).c_str(), ("copy" + std::to_string(i)).c_str());
    for (int i = 0; i < kCount; ++i) {
        const char* copy = map.Find(key(i).c_str());
        ASSERT_NE(copy, nullptr) << key(i);
        ASSERT_EQ(std::string(copy), "copy" + std::to_string(i));
    }
    // This is the path key(5000) would give, the first of the series that was never inserted.
    EXPECT_EQ(map.Find("/shaders/lib0/file5000.fx"), nullptr);
    int held = 0;
    // The chains are walked directly because Find would not reveal a path that is stored twice.
    for (int b = 0; b < VykShaderFileMap::kBucketCount; ++b) {
        for (const VykShaderFileMap::Node* node = map.GetBucket(b); node; node = node->next)
            ++held;
    }
    EXPECT_EQ(held, kCount);
    map.Clear();
    EXPECT_EQ(map.Find(key(1).c_str()), nullptr);
}

TEST(VykShaderIncludeFixtures, EachFixtureRunsThroughTheScannerAndRewriter)
{
    const std::filesystem::path folder = std::filesystem::path(VYK_TEST_DATA_DIR) / "shaders";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    // One harness serves all the files, and directory order is unspecified, so the verdict on a
    // file must not depend on the files run before it.
    VykShaderIncludeHarness harness;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = ReadAll(entry.path().string());
        SCOPED_TRACE(entry.path().filename().string());
        // The file name carries the expected result: a name that starts with "fail" must make Run
        // return false, any other true. Only the start counts, so "nofail.fx" would be expected to
        // pass.
        const bool expected = entry.path().filename().string().rfind("fail", 0) != 0;
        EXPECT_EQ(harness.Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), expected);
        ++count;
    }
    // An empty folder would go through the loop without a single check, so at least one file must
    // have run.
    EXPECT_GT(count, 0);
}

} // namespace vyk_processor_shader_dependency_test
