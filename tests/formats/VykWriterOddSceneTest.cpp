// Writers given scenes an application can make but seldom does: each export
// ends, says whether it wrote, and leaves the scene as it was.
// The scene dump brings the layer classes the writer scene builds with.
#include "tests/support/VykSceneDump.h"
#include "tests/support/VykWriterScene.h"
#include "tests/support/VykSmallStack.h"
#include "tests/support/VykUnitQuad.h"
#include "tests/support/VykNamedFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using vyk_test::RunOnSmallStack;

class VykWriterOddSceneTest : public VykWriterSceneTest
{
protected:
    void SetUp() override
    {
        // The odd scenes are built by each test, in a scene of their own.
        mSkeletonOnly = true;
        VykWriterSceneTest::SetUp();
        mScene->Destroy();
        mScene = VykScene::Create(mManager, "odd");
    }

    // Exports to a fresh folder with the writer of extension; whether it wrote.
    bool Export(const std::string& extension)
    {
        int format = -1;
        if (!mManager->GetIOPluginRegistry()->DetectWriterFileFormat(("scene." + extension).c_str(), format))
            return false;
        return ExportAs(extension, extension, format);
    }

    // Exports with the writer of index format to scene.extension in the folder
    // of that name; whether it wrote.
    bool ExportAs(const std::string& folderName, const std::string& extension, int format)
    {
        const std::string folder = mFolder.PathOf(folderName);
        std::filesystem::create_directories(folder);
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        const bool written =
            exporter->Initialize((folder + "/scene." + extension).c_str(), format, mSettings) &&
            exporter->Export(mScene);
        mMessage = exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return written;
    }

    // A chain of count plain nodes below the root, each one unit up from its
    // parent; the bottom one.
    VykNode* AddLinkChain(int count)
    {
        VykNode* parent = mScene->GetRootNode();
        for (int i = 0; i < count; ++i) {
            VykNode* node = VykNode::Create(mScene, ("Link" + std::to_string(i)).c_str());
            node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 1, 0));
            parent->AddChild(node);
            parent = node;
        }
        return parent;
    }

    // A chain of count skeleton joints below the root, keyed once so that
    // the motion writers have a take to write.
    void AddJointChain(int count)
    {
        VykNode* parent = mScene->GetRootNode();
        for (int i = 0; i < count; ++i) {
            VykNode* node = VykNode::Create(mScene, ("Joint" + std::to_string(i)).c_str());
            VykSkeleton* joint = VykSkeleton::Create(mScene, "");
            joint->SetSkeletonType(i == 0 ? VykSkeleton::eRoot : VykSkeleton::eLimbNode);
            node->SetNodeAttribute(joint);
            node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 1, 0));
            parent->AddChild(node);
            parent = node;
        }
        mScene->GetRootNode()->GetChild(0)->SetSelected(true);
    }

    // Reads what was exported to the folder into a scene of its own on a
    // small stack: a reader may refuse a depth past its limit, saying why, but
    // never crashes.
    void ExpectReadBack(const std::string& folderName, const std::string& extension, bool reads)
    {
        VykScene* target = VykScene::Create(mManager, "read");
        const std::string path = mFolder.PathOf(folderName) + "/scene." + extension;
        bool imported = false;
        std::string message;
        auto read = [&] {
            VykImporter* importer = VykImporter::Create(mManager, "importer");
            imported = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(target);
            message = importer->GetStatus().GetErrorString();
            importer->Destroy();
        };
        ASSERT_TRUE(RunOnSmallStack(read)) << folderName;
        EXPECT_EQ(imported, reads) << folderName << ": " << message;
        EXPECT_TRUE(imported || !message.empty()) << folderName;
        target->Destroy();
    }

    std::string ReadOutput(const std::string& extension)
    {
        return VykTestTempFolder::ReadFile(mFolder.PathOf(extension) + "/scene." + extension);
    }

    // The status message of the last export.
    std::string mMessage;
};

TEST_F(VykWriterOddSceneTest, ALongChainOfNodesIsWrittenWithoutRecursion)
{
    AddLinkChain(5000);
    const std::string before = vyk_scene_dump::DumpScene(mScene, "");
    // COLLADA refuses a chain nested deeper than its reader reads.
    for (const char* extension : {"dae", "3ds", "obj", "dxf"}) {
        bool written = false;
        auto call = [&] { written = Export(extension); };
        ASSERT_TRUE(RunOnSmallStack(call)) << extension;
        EXPECT_EQ(written, std::string(extension) != "dae") << extension << ": " << mMessage;
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before) << extension;
    }
}

TEST_F(VykWriterOddSceneTest, ALongChainWithAMeshAtItsBottomIsWrittenAndReadBack)
{
    VykNode* parent = AddLinkChain(5000);
    VykMesh* mesh = VykMesh::Create(mScene, "quad");
    vyk_test::MakeUnitQuad(mesh);
    parent->SetNodeAttribute(mesh);
    const std::string before = vyk_scene_dump::DumpScene(mScene, "");
    // The folder, the extension, the writer's description (its extension's
    // writer when empty) and whether the file is written and reads back:
    // the COLLADA writer refuses a document nested deeper than its reader reads.
    const struct
    {
        const char* folder;
        const char* extension;
        const char* description;
        bool reads;
    } kWriters[] = {
        {"binary", "vyk", "VYK binary (*.vyk)", true}, {"ascii", "vyk", "VYK ascii (*.vyk)", true},
        {"dae", "dae", "", false}, {"3ds", "3ds", "", true}, {"obj", "obj", "", true}, {"dxf", "dxf", "", true},
    };
    VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
    for (const auto& writer : kWriters) {
        SCOPED_TRACE(writer.folder);
        int format = -1;
        if (*writer.description)
            format = registry->FindWriterByDescription(writer.description);
        else
            registry->DetectWriterFileFormat((std::string("scene.") + writer.extension).c_str(), format);
        ASSERT_GE(format, 0);
        bool written = false;
        auto write = [&] { written = ExportAs(writer.folder, writer.extension, format); };
        ASSERT_TRUE(RunOnSmallStack(write));
        EXPECT_EQ(written, writer.reads) << mMessage;
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before);
        if (!written)
            continue;
        ExpectReadBack(writer.folder, writer.extension, writer.reads);
    }
}

TEST_F(VykWriterOddSceneTest, ALongSkeletonChainIsWrittenWithoutRecursion)
{
    AddJointChain(3000);
    const std::string before = vyk_scene_dump::DumpScene(mScene, "");
    // BVH refuses a chain nested deeper than its reader reads.
    for (const char* extension : {"bvh", "htr", "trc", "aoa", "mcd"}) {
        bool written = false;
        auto call = [&] { written = Export(extension); };
        ASSERT_TRUE(RunOnSmallStack(call)) << extension;
        EXPECT_EQ(written, std::string(extension) != "bvh") << extension << ": " << mMessage;
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before) << extension;
    }
}

TEST_F(VykWriterOddSceneTest, WritersRefuseAHierarchyDeeperThanTheirReadersRead)
{
    // The longest chain each writer writes and its reader reads back (a
    // COLLADA node sits 3 levels below the document's root and holds its
    // extra's text 4 levels below itself; a BVH leaf joint ends on an End
    // Site one level below it); one link more is refused with the
    // message, and the file written before stays as it was.
    const struct
    {
        const char* extension;
        bool joints;
        int longest;
        const char* message;
    } kCases[] = {
        {"dae", false, 506,
         "Hierarchy too deep: the document would nest elements more than 512 levels deep, deeper than COLLADA files "
         "are read"},
        {"bvh", true, 1001, "Hierarchy deeper than 1000 levels below the root node"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.extension);
        for (int count : {c.longest, c.longest + 1}) {
            mScene->Destroy();
            mScene = VykScene::Create(mManager, "odd");
            if (c.joints)
                AddJointChain(count);
            else
                AddLinkChain(count);
            const std::string before = vyk_scene_dump::DumpScene(mScene, "");
            const std::string previous = count > c.longest ? ReadOutput(c.extension) : std::string();
            bool written = false;
            auto call = [&] { written = Export(c.extension); };
            ASSERT_TRUE(RunOnSmallStack(call));
            EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before);
            if (count == c.longest) {
                EXPECT_TRUE(written) << mMessage;
                ExpectReadBack(c.extension, c.extension, true);
                continue;
            }
            EXPECT_FALSE(written);
            EXPECT_TRUE(VykNamesFile(mMessage, c.message, std::string("scene.") + c.extension));
            EXPECT_FALSE(previous.empty());
            EXPECT_EQ(ReadOutput(c.extension), previous);
        }
    }
}

TEST_F(VykWriterOddSceneTest, TheBvhIndentStopsGrowingInADeepChain)
{
    AddJointChain(1001);
    bool written = false;
    auto call = [&] { written = Export("bvh"); };
    ASSERT_TRUE(RunOnSmallStack(call));
    ASSERT_TRUE(written) << mMessage;
    // The indent of a joint stops growing at some depth: the longest line of
    // the hierarchy stays short whatever the depth.
    size_t longest = 0;
    size_t start = 0;
    const std::string file = ReadOutput("bvh");
    const std::string text = file.substr(0, file.find("MOTION\n"));
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        longest = std::max(longest, end - start);
    EXPECT_LT(longest, 1000u);
    EXPECT_NE(text.find("JOINT Joint1000\n"), std::string::npos);
}

TEST_F(VykWriterOddSceneTest, AcclaimFilesRefuseAHierarchyDeeperThanTheyAreRead)
{
    AddJointChain(1002);
    const std::string before = vyk_scene_dump::DumpScene(mScene, "");
    for (const char* extension : {"asf", "amc"}) {
        bool written = true;
        auto call = [&] { written = Export(extension); };
        ASSERT_TRUE(RunOnSmallStack(call)) << extension;
        EXPECT_FALSE(written) << extension;
        EXPECT_TRUE(VykNamesFile(mMessage, "Hierarchy deeper than 1000 levels below the root node",
                                 std::string("scene.") + extension));
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before) << extension;
    }
}

} // namespace
