// Writers given scenes an application can make but seldom does: each export
// ends, says whether it wrote, and leaves the scene as it was.
// The scene dump brings the layer classes the writer scene builds with.
#include "tests/support/VykSceneDump.h"
#include "tests/io/VykWriterScene.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Runs call on a thread with a small stack, so that a walk that recurses once
// per level of a long chain fails here as it would on a far longer chain
// with the usual stack.
template <typename Call>
bool RunOnSmallStack(Call& call)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, 256 * 1024) != 0)
        return false;
    pthread_t thread;
    auto entry = [](void* data) -> void* {
        (*static_cast<Call*>(data))();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attributes, entry, &call) == 0;
    pthread_attr_destroy(&attributes);
    return started && pthread_join(thread, nullptr) == 0;
}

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
        const std::string folder = mFolder.PathOf(extension);
        std::filesystem::create_directories(folder);
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        const bool written =
            exporter->Initialize((folder + "/scene." + extension).c_str(), format, mSettings) &&
            exporter->Export(mScene);
        mMessage = exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return written;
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

    std::string ReadOutput(const std::string& extension)
    {
        return VykTestTempFolder::ReadFile(mFolder.PathOf(extension) + "/scene." + extension);
    }

    // The status message of the last export.
    std::string mMessage;
};

TEST_F(VykWriterOddSceneTest, ALongChainOfNodesIsWrittenWithoutRecursion)
{
    VykNode* parent = mScene->GetRootNode();
    for (int i = 0; i < 5000; ++i) {
        VykNode* node = VykNode::Create(mScene, ("Link" + std::to_string(i)).c_str());
        parent->AddChild(node);
        parent = node;
    }
    const std::string before = vyk_scene_dump::DumpScene(mScene, "");
    for (const char* extension : {"dae", "3ds", "obj", "dxf"}) {
        bool written = false;
        auto call = [&] { written = Export(extension); };
        ASSERT_TRUE(RunOnSmallStack(call)) << extension;
        EXPECT_TRUE(written) << extension;
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before) << extension;
    }
}

TEST_F(VykWriterOddSceneTest, ALongSkeletonChainIsWrittenWithoutRecursion)
{
    AddJointChain(3000);
    const std::string before = vyk_scene_dump::DumpScene(mScene, "");
    for (const char* extension : {"bvh", "htr", "trc", "aoa", "mcd"}) {
        bool written = false;
        auto call = [&] { written = Export(extension); };
        ASSERT_TRUE(RunOnSmallStack(call)) << extension;
        EXPECT_TRUE(written) << extension;
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before) << extension;
    }
    // The indent of a joint stops growing at some depth: the longest line of
    // the hierarchy stays short whatever the depth.
    size_t longest = 0;
    size_t start = 0;
    const std::string file = ReadOutput("bvh");
    const std::string text = file.substr(0, file.find("MOTION\n"));
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        longest = std::max(longest, end - start);
    EXPECT_LT(longest, 1000u);
    EXPECT_NE(text.find("JOINT Joint2998\n"), std::string::npos);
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
        EXPECT_EQ(mMessage, "Hierarchy deeper than 1000 levels below the root node") << extension;
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before) << extension;
    }
}

} // namespace
