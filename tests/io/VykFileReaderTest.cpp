/*
 * Checks what the base reader and writer classes do for a format that fills in only the required
 * operations. Small subclasses stub those operations and record what reaches them, so the results
 * come from the base classes. Opening through a file object ends in the open by name, with the
 * file's own path or that of a temporary copy. The node tests build small trees and check names
 * and selection. With plug-ins, the calls run in the order begin, parameters, end, and the
 * plug-in's own log is compared as a whole.
 */
#include "vyksdk/io/VykFileReader.h"

#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/io/VykPluginModule.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykDynamicLibrary.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vyk_file_reader_test {

// A reader that overrides only the pure operations and remembers what it opened.
class PlainReader : public VykFileReader
{
public:
    using VykFileReader::VykFileReader;
    // The base class opens a file object by calling this with a path, so the recorded name tells
    // which path it chose. The using line below brings back the base overloads that this override
    // would otherwise hide.
    bool FileOpen(const char* name) override
    {
        opened = name ? name : "";
        return true;
    }
    using VykFileReader::FileOpen;
    bool FileClose() override { return true; }
    // Open means that a name was recorded. FileClose does not clear it.
    bool IsFileOpen() override { return !opened.empty(); }
    bool GetReadOptions(bool) override { return true; }
    bool Read(VykDocument*) override { return true; }

    std::string opened;
};

// The counterpart for writing: its operations do no work, so a test sees only what the base class
// adds.
class PlainWriter : public VykFileWriter
{
public:
    using VykFileWriter::VykFileWriter;
    bool FileCreate(const char*) override { return true; }
    using VykFileWriter::FileCreate;
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    void GetWriteOptions() override {}
    bool Write(VykDocument*) override { return true; }
    bool PreprocessScene(VykScene&) override { return true; }
    bool PostprocessScene(VykScene&) override { return true; }
};

// A file that records the size of every read it answers.
class RecordingFile : public VykFile
{
public:
    size_t Read(void* buffer, size_t size) override
    {
        const size_t read = VykFile::Read(buffer, size);
        // The 0 at the end of the file is recorded too.
        reads->push_back(read);
        return read;
    }
    // Borrowed from the test. It must be set before the first Read, which uses it unchecked, and
    // must live as long as the file is read.
    std::vector<size_t>* reads = nullptr;
};

// A broken file object that claims to have read more than it was asked for.
class OverreportingFile : public VykFile
{
public:
    size_t Read(void* buffer, size_t size) override
    {
        const size_t read = VykFile::Read(buffer, size);
        // The end of the file is still reported as 0. Otherwise a request for 32768 bytes claims
        // 32868, more than the buffer could hold.
        return read == 0 ? 0 : size + 100;
    }
};

class FileReaderBase : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        // Temporary copies land in this test's own folder.
        ASSERT_TRUE(VykPathUtils::SetTempFolder(mTemp.Path().c_str()));
    }
    // The folder was set through a static function and would otherwise stay set for the tests that
    // follow.
    void TearDown() override { VykPathUtils::SetTempFolder(nullptr); }

    // Finds the copies by the start of their names, so the files a test makes itself do not count.
    std::vector<std::string> TemporaryCopies() const
    {
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(mTemp.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("kvykreader"))
                copies.push_back(entry.path().string());
        }
        return copies;
    }
};

} // namespace vyk_file_reader_test

namespace frt2 = vyk_file_reader_test;
using vyk_file_reader_test::FileReaderBase;

// Optional queries answer false or null, and outputs that have a neutral value are reset to it.
TEST(FileReaderDefaults, AReaderWithOnlyThePureOperationsSupportsNothingOptional)
{
    frt2::PlainReader reader(nullptr, 3, nullptr);
    // Start values other than 0 show that the failed call writes the zeros itself.
    int major = 9;
    int minor = 9;
    int revision = 9;
    EXPECT_FALSE(reader.GetVersion(major, minor, revision));
    EXPECT_EQ(major + minor + revision, 0);
    VykTimeMode mode = static_cast<VykTimeMode>(5);
    EXPECT_FALSE(reader.GetFrameRate(mode));
    EXPECT_EQ(static_cast<int>(mode), 0);
    EXPECT_FALSE(reader.GetStatistics(nullptr));
    EXPECT_FALSE(reader.GetAxisInfo(nullptr, nullptr));
    EXPECT_EQ(reader.GetSceneInfo(), nullptr);
    EXPECT_EQ(reader.GetTakeInfo(), nullptr);
    EXPECT_FALSE(reader.SupportsStreams());
    // The casts choose the overload, since a plain null pointer would fit more than one.
    EXPECT_FALSE(reader.FileOpen(static_cast<VykIOStream*>(nullptr), nullptr));
    EXPECT_FALSE(reader.FileOpen(static_cast<VykFile*>(nullptr)));
    EXPECT_FALSE(reader.IsBuiltIn());
    EXPECT_EQ(reader.GetReaderId(), 3);

    VykString camera = "unchanged";
    VykString resolution;
    double width = 1.0;
    double height = 1.0;
    EXPECT_FALSE(reader.GetDefaultRenderResolution(camera, resolution, width, height));
    // Unlike the version and the frame rate, the camera name is left as it was when there is
    // nothing to return.
    EXPECT_STREQ(camera, "unchanged");
    reader.SetDefaultRenderResolution("Producer Perspective", "Fixed Ratio", 640.0, 480.0);
    // The first resolution set is kept and this second one is ignored.
    reader.SetDefaultRenderResolution("Other", "Custom", 1.0, 2.0);
    ASSERT_TRUE(reader.GetDefaultRenderResolution(camera, resolution, width, height));
    EXPECT_STREQ(camera, "Producer Perspective");
    EXPECT_STREQ(resolution, "Fixed Ratio");
    EXPECT_EQ(width, 640.0);
    EXPECT_EQ(height, 480.0);

    // The flags of the named open are ignored.
    EXPECT_TRUE(reader.FileOpen("scene.tst", 3));
    EXPECT_EQ(reader.opened, "scene.tst");
}

// The version and the options are plain stored values, empty or 0 until set. An open on a stream
// is refused because the writer supports none.
TEST(FileWriterDefaults, KeepTheExportVersionAndOptionsAndRefuseStreams)
{
    frt2::PlainWriter writer(nullptr, 2, nullptr);
    EXPECT_STREQ(writer.GetFileExportVersion(), "");
    EXPECT_TRUE(writer.SetFileExportVersion("VYK201300"));
    EXPECT_STREQ(writer.GetFileExportVersion(), "VYK201300");
    EXPECT_EQ(writer.GetExportOptionDouble(), 0.0);
    EXPECT_EQ(writer.GetExportOptionInt(), 0);
    writer.SetExportOptionInt(4);
    EXPECT_EQ(writer.GetExportOptionInt(), 4);
    EXPECT_FALSE(writer.SupportsStreams());
    EXPECT_FALSE(writer.FileCreate(nullptr, nullptr));
    EXPECT_FALSE(writer.IsBuiltIn());
    EXPECT_EQ(writer.GetSettings(), nullptr);
}

TEST(FileReaderBuiltIn, FollowsTheRegistryEntryOfTheReaderId)
{
    VykManager* manager = VykManager::Create(VykIOKernelRoles());
    VykFormatRegistry* registry = manager->GetIOPluginRegistry();
    ASSERT_NE(registry, nullptr);
    int first = 0;
    int count = 0;
    // Returns the id of the first format added and how many were added.
    registry->RegisterReaderLibrary(VYK_TEST_FORMAT_PLUGIN, first, count);
    ASSERT_EQ(count, 2);
    frt2::PlainReader added(manager, first, nullptr);
    EXPECT_FALSE(added.IsBuiltIn());
    // The format count is one past the last valid id, so this reader has no registry entry.
    frt2::PlainReader outside(manager, registry->GetReaderFormatCount(), nullptr);
    EXPECT_FALSE(outside.IsBuiltIn());
    // Id 0 is a built-in format only if there are more formats than the plug-in added.
    if (registry->GetReaderFormatCount() > count) {
        frt2::PlainReader builtIn(manager, 0, nullptr);
        EXPECT_TRUE(builtIn.IsBuiltIn());
    }
    manager->Destroy();
}

// The file is still found under its path, so the reader gets that path and no copy is made.
TEST_F(FileReaderBase, OpensAnExistingFileByItsPathWithoutACopy)
{
    const std::string path = MakeFile("scene.tst", "content");
    VykFile* file = new VykFile();
    ASSERT_TRUE(file->Open(path.c_str(), VykFile::kModeRead, true));
    frt2::PlainReader reader(nullptr, 0, nullptr);
    EXPECT_TRUE(reader.FileOpen(file));
    EXPECT_EQ(reader.opened, path);
    EXPECT_TRUE(TemporaryCopies().empty());
}

TEST_F(FileReaderBase, CopiesAFileWhosePathIsGoneInChunksIntoATemporaryFile)
{
    std::string bytes(70000, '\0');
    // The pattern runs through all 256 byte values, zeros and line ends included, so a copy that
    // treated the bytes as text would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    const std::string path = MakeFile("moved.tst", bytes);
    std::vector<size_t> reads;
    auto* file = new frt2::RecordingFile();
    file->reads = &reads;
    ASSERT_TRUE(file->Open(path.c_str(), VykFile::kModeRead, true));
    // The open file can still be read, but its path leads nowhere, which forces the reader to make
    // a copy.
    std::filesystem::rename(path, PathOf("elsewhere.tst"));

    {
        // The inner block ends the reader's life, so the removal of its copy can be checked
        // afterwards.
        frt2::PlainReader reader(nullptr, 0, nullptr);
        EXPECT_TRUE(reader.FileOpen(file));
        // 70000 bytes are two full chunks of 32768 and a rest of 4464. The last read returns 0 and
        // ends the copy.
        EXPECT_EQ(reads, std::vector<size_t>({32768, 32768, 4464, 0}));
        const std::vector<std::string> copies = TemporaryCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(reader.opened, copies[0]);
        EXPECT_EQ(reader.GetTemporaryCopy().Buffer(), copies[0]);
        // The copy must be complete on disk by the time the reader opens it by name.
        EXPECT_EQ(VykTestTempFolder::ReadFile(copies[0]), bytes);
    }
    // The copy goes with its reader.
    EXPECT_TRUE(TemporaryCopies().empty());
}

// The file reports more bytes than were requested, so the copy has to be given up before anything
// is opened by name.
TEST_F(FileReaderBase, AFailedCopyOpensNothingAndLeavesNoTemporaryFile)
{
    const std::string path = MakeFile("broken.tst", std::string(100, 'x'));
    auto* file = new frt2::OverreportingFile();
    ASSERT_TRUE(file->Open(path.c_str(), VykFile::kModeRead, true));
    // Without this the reader would open the file by its path and never read from the broken
    // object.
    std::filesystem::remove(path);

    frt2::PlainReader reader(nullptr, 0, nullptr);
    EXPECT_FALSE(reader.FileOpen(file));
    EXPECT_TRUE(reader.opened.empty());
    EXPECT_TRUE(TemporaryCopies().empty());
}

namespace vyk_file_reader_test {

// A scene whose root holds the chain given by parent indexes: node i hangs
// below node parents[i] (-1: the root).
class WriterScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykIOKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // Makes the nodes in the order given and returns them in that order. A parent must stand
    // before its children in the list, because its entry in made is read when the child is added.
    std::vector<VykNode*> Build(const std::vector<std::pair<const char*, int>>& nodes)
    {
        std::vector<VykNode*> made;
        for (const auto& [name, parent] : nodes) {
            VykNode* node = VykNode::Create(mScene, name);
            (parent < 0 ? mScene->GetRootNode() : made[parent])->AddChild(node);
            made.push_back(node);
        }
        return made;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

} // namespace vyk_file_reader_test

using vyk_file_reader_test::WriterScene;

TEST_F(WriterScene, NamesWithBlanksAreListedDepthFirst)
{
    // The tree is "a b" > "plain" > "c\td", with "e\nf" as a second child of the root. Tabs and
    // line breaks count as blanks.
    Build({{"a b", -1}, {"plain", 0}, {"c\td", 1}, {"e\nf", -1}});
    frt2::PlainWriter writer(mManager, 0, nullptr);
    VykString names = "before";
    EXPECT_FALSE(writer.CheckSpaceInNodeNameRecursive(mScene->GetRootNode(), names));
    // Each name found is added on a line of its own behind four spaces, after the text already
    // there.
    EXPECT_STREQ(names, "before\n    a b\n    c\td\n    e\nf");

    // A clean subtree passes and leaves the text alone.
    const auto clean = Build({{"x", -1}, {"y", 0}, {"z", 1}});
    VykString untouched = "same";
    // The check starts at the clean node and not at the root, which still holds the names with
    // blanks from above.
    EXPECT_TRUE(writer.CheckSpaceInNodeNameRecursive(clean[0], untouched));
    EXPECT_STREQ(untouched, "same");
}

// A chain far deeper than a recursive walk's stack would allow.
TEST_F(WriterScene, NamesWithBlanksAreFoundAtTheBottomOfAVeryLongChain)
{
    VykNode* parent = mScene->GetRootNode();
    // The chain is built in a loop, each node becoming the parent of the next, 300000 levels deep.
    for (int depth = 0; depth < 300000; ++depth) {
        VykNode* node = VykNode::Create(mScene, "link");
        parent->AddChild(node);
        parent = node;
    }
    // Only the last node gets a blank in its name, so the check must reach the bottom to find it.
    parent->SetName("a b");
    frt2::PlainWriter writer(mManager, 0, nullptr);
    VykString names;
    EXPECT_FALSE(writer.CheckSpaceInNodeNameRecursive(mScene->GetRootNode(), names));
    EXPECT_STREQ(names, "\n    a b");
}

// The search goes down from the root as long as there is exactly one child, and returns the first
// selected node it meets. A fork ends it with null, even if a node at or below the fork is
// selected.
TEST_F(WriterScene, FindsTheFirstSelectedNodeOnTheChainOfOnlyChildren)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> nodes;
        int selected;  // index of the node selected, -1 none
        int expected;  // index of the node found, -1 null
    };
    // In the last case "a" has the two children "b" and "c", so the search ends there and the
    // selected "b" is not found.
    const Case cases[] = {
        {"the root's only child", {{"a", -1}, {"b", 0}}, 0, 0},
        {"deeper on the chain", {{"a", -1}, {"b", 0}, {"c", 1}}, 2, 2},
        {"nothing selected", {{"a", -1}, {"b", 0}}, -1, -1},
        {"two children of the root", {{"a", -1}, {"b", -1}}, 0, -1},
        {"the chain forks before the selection", {{"a", -1}, {"b", 0}, {"c", 0}}, 1, -1},
    };
    for (const Case& c : cases) {
        // Each case has its own scene, so the nodes and the selection of earlier cases play no
        // part.
        VykScene* scene = VykScene::Create(mManager, c.what);
        std::vector<VykNode*> made;
        for (const auto& [name, parent] : c.nodes) {
            VykNode* node = VykNode::Create(scene, name);
            (parent < 0 ? scene->GetRootNode() : made[parent])->AddChild(node);
            made.push_back(node);
        }
        if (c.selected >= 0)
            made[c.selected]->SetSelected(true);
        frt2::PlainWriter writer(mManager, 0, nullptr);
        EXPECT_EQ(writer.FindRootNode(*scene), c.expected < 0 ? nullptr : made[c.expected]) << c.what;
    }
}

TEST(FileReaderPlugins, AMissingPluginIsANoticeOnEntrySeven)
{
    VykManager* manager = VykManager::Create(VykIOKernelRoles());
    frt2::PlainReader reader(manager, 0, nullptr);
    // Without an issue log nothing is posted and reading goes on.
    reader.PluginsReadParameters("Ghost", "1.2");
    // The log is not handed to the reader, which has to find it through the manager they share.
    VykIssueLog* log = VykIssueLog::Create(manager, "", "");
    reader.PluginsReadParameters("Ghost", "1.2");
    const VykIssueEntry* entry = log->GetEntry(VykIssueLog::eReadingOrWriting);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetName(), "Reading or writing file.");  // the standard entry is used
    // The plug-in was reported missing twice, but the first time there was no log yet, so there is
    // one detail.
    ASSERT_EQ(entry->GetDetailCount(), 1);
    EXPECT_STREQ(*entry->GetDetail(0),
                 "The VYK plug-in cannot locate VYK plug-in extension Ghost version 1.2 that is associated with this "
                 "file. The import process will continue without it, which may cause unexpected results.");
    manager->Destroy();
}

namespace vyk_file_reader_test {

// A reader and a writer that show which parameter object they were given;
// the writer stores one field of its own in the plug-in's block.
class ParameterReader : public PlainReader
{
public:
    using PlainReader::PlainReader;
    // The name of the object shows which plug-in's parameters were passed in.
    void PluginReadParameters(VykObject& parameters) override { seen = parameters.GetName(); }
    std::string seen;
};

class ParameterWriter : public PlainWriter
{
public:
    using PlainWriter::PlainWriter;
    void PluginWriteParameters(VykObject& parameters) override
    {
        seen = parameters.GetName();
        // Goes into the block that is open in the file at the time of the call, and is read back
        // from there by the test.
        fieldIO->WriteIntField("Stored", 5);
    }
    // Borrowed from the test, which must set it before the plug-ins' parameters are written. It is
    // used unchecked.
    VykFieldIO* fieldIO = nullptr;
    std::string seen;
};

} // namespace vyk_file_reader_test

// The test plug-in keeps a log of the calls it gets. One read round and two write rounds are run,
// and then the files, the log and the manager's object count are checked.
TEST_F(FileReaderBase, EveryLoadedPluginHearsOfTheSceneAndKeepsItsParametersInAField)
{
    VykManager* manager = VykManager::Create(VykIOKernelRoles());
    ASSERT_TRUE(manager->LoadPlugin(VYK_TEST_FORMAT_PLUGIN));
    VykArray<VykPluginModule*> plugins;
    manager->GetPlugins(plugins);
    ASSERT_EQ(plugins.GetCount(), 1);  // the plug-in that failed to initialise is not listed
    using CallsFunction = const char* (*)();
    // Looks up a function in the loaded library that returns the plug-in's log as text.
    const auto calls =
        reinterpret_cast<CallsFunction>(VykDynamicLibrary::GetSymbol(plugins[0]->GetModuleHandle(), "VykTestPluginCalls"));
    ASSERT_NE(calls, nullptr);
    // The result is dropped: what was logged before this point is not part of the text expected at
    // the end.
    calls();
    VykScene* scene = VykScene::Create(manager, "scene");
    // Counted after the scene is made, so that only objects left over from the rounds below would
    // change it.
    const int objects = manager->GetObjectCount();

    frt2::ParameterReader reader(manager, 0, nullptr);
    reader.PluginsReadBegin(*scene);
    reader.PluginsReadParameters("good test plug-in", "1.0");
    reader.PluginsReadEnd(*scene);
    EXPECT_EQ(reader.seen, "good test plug-in Parameters");

    // One "PluginParameters" field per plug-in, with and without the object's address.
    for (const bool writeId : {true, false}) {
        SCOPED_TRACE(writeId);
        const std::string path = PathOf(writeId ? "with-id.vyk" : "without-id.vyk");
        VykStatus status;
        frt2::ParameterWriter writer(manager, 0, &status);
        {
            // The inner block closes and ends the output before the same file is opened for
            // reading.
            VykFieldIO out(true, &status);
            out.SetVersion7Mode(true);
            ASSERT_TRUE(out.CreateFile(path.c_str(), &writer, false, false)) << status.GetErrorString();
            // Must come before the parameters are written, as the writer stores its own field
            // through this pointer.
            writer.fieldIO = &out;
            writer.PluginsWriteBegin(*scene);
            writer.PluginsWriteParameters(out, writeId);
            writer.PluginsWriteEnd(*scene);
            out.Close();
        }
        EXPECT_EQ(writer.seen, "good test plug-in Parameters");
        VykFieldIO in(true, &status);
        in.SetVersion7Mode(true);
        ASSERT_TRUE(in.OpenFile(path.c_str())) << status.GetErrorString();
        ASSERT_TRUE(in.BeginReadField("PluginParameters"));
        // With the id, a 64-bit number stands in front of the name. It has to be read first, or
        // the strings after it would not be found.
        if (writeId) {
            EXPECT_NE(in.ReadInt64(), 0);
        }
        EXPECT_STREQ(in.ReadString(), "good test plug-in");
        EXPECT_STREQ(in.ReadString(), "1.0");
        ASSERT_TRUE(in.BeginReadBlock());
        // The default is 0, so 5 can only come from the field the writer stored in the block.
        EXPECT_EQ(in.ReadIntField("Stored", 0), 5);
        in.EndReadBlock();
        in.EndReadField();
    }

    const char* scenes = "good test plug-in scene\n";
    const char* parameters = "good test plug-in good test plug-in Parameters\n";
    std::string expected = std::string("ReadBegin ") + scenes + "ReadParameters " + parameters + "ReadEnd " + scenes;
    // One round for each value of writeId; the file's form makes no difference to what the plug-in
    // hears.
    for (int i = 0; i < 2; ++i)
        expected += std::string("WriteBegin ") + scenes + "WriteParameters " + parameters + "WriteEnd " + scenes;
    EXPECT_EQ(calls(), expected);
    // Every parameter object is gone again.
    EXPECT_EQ(manager->GetObjectCount(), objects);
    // The function behind calls lives in the plug-in's library, so it must not be called after
    // this.
    EXPECT_TRUE(manager->UnloadPlugins());
    manager->Destroy();
}

// Below "top" lie "A" with a child "B", then another "A" and another "B". Names that occur twice
// are listed once each, although the two "B" nodes have different parents. "C" lies outside the
// subtree.
TEST_F(WriterScene, ReaderListsTheDuplicateNodeNamesBelowANode)
{
    const auto nodes = Build({{"top", -1}, {"A", 0}, {"B", 1}, {"A", 0}, {"B", 0}, {"C", -1}});
    frt2::PlainReader reader(mManager, 0, nullptr);
    VykString names = "Duplicates:";
    EXPECT_FALSE(reader.CheckDuplicateNodeNames(nodes[0], names, 0));
    EXPECT_STREQ(names, "Duplicates:\n    A\n    B");
    VykString untouched = "same";
    // The first "A" has a single "B" below it, so nothing repeats and the text stays as it was.
    EXPECT_TRUE(reader.CheckDuplicateNodeNames(nodes[1], untouched, 1));
    EXPECT_STREQ(untouched, "same");
}
