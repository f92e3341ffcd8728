/*
 * Encodes and decodes names in small scenes built in memory, and checks which ones gain a
 * "_ncl1_N" suffix and which get their old form back. The fixture gives each test a fresh manager
 * and scene, but the counter behind the "Scene" suffixes outlives both scenes and renamers. Those
 * numbers are therefore compared relative to the first one seen, while the suffix of a duplicate
 * name is compared as a fixed number.
 */
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/formats/vyk/common/VykNativeRenamer6.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vyk_native_renamer6_test {

class NativeRenamer6 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mScene = VykScene::Create(mManager, "");
    }
    void TearDown() override { mManager->Destroy(); }

    // The order of calls matters: of two nodes named "Cube", the one added first keeps its name
    // and the later one gets the suffix.
    VykNode* Node(const char* name)
    {
        VykNode* node = VykNode::Create(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

// The number after the "_ncl1_" the name ends with, or -1.
int SceneSuffix(const std::string& name, const std::string& base)
{
    // For base "Scene" the prefix has 11 characters, so "Scene_ncl1_7" gives 7. If no digits
    // follow, atoi gives 0, which the caller's lower bound of 1 rejects.
    const std::string prefix = base + "_ncl1_";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    return std::atoi(name.c_str() + prefix.size());
}

TEST_F(NativeRenamer6, SceneNamesTakeTheProcessCounterAndDuplicatesTheirOwnCount)
{
    VykNode* upper = Node("Scene");
    VykNode* lower = Node("scene");
    VykNode* firstCube = Node("Cube");
    VykNode* secondCube = Node("Cube");
    VykNode* plain = Node("Scenes");
    VykNativeRenamer6 renamer;
    EXPECT_FALSE(renamer.HasEncoded());
    EXPECT_TRUE(renamer.EncodeScene(mScene));
    EXPECT_TRUE(renamer.HasEncoded());

    const int first = SceneSuffix(upper->GetName(), "Scene");
    // Earlier encodes in the same process may have moved the counter, so just a lower bound is
    // known here. The later checks build on this number, hence the assertion.
    ASSERT_GE(first, 1) << upper->GetName();
    EXPECT_EQ(SceneSuffix(lower->GetName(), "scene"), first + 1) << lower->GetName();
    EXPECT_STREQ(firstCube->GetName(), "Cube");
    EXPECT_STREQ(secondCube->GetName(), "Cube_ncl1_1");
    EXPECT_STREQ(plain->GetName(), "Scenes");

    // A second walk goes on counting: the counter is never reset.
    VykScene* other = VykScene::Create(mManager, "");
    VykNode* again = VykNode::Create(other, "SCENE");
    other->GetRootNode()->AddChild(again);
    VykNativeRenamer6 second;
    second.EncodeScene(other);
    EXPECT_EQ(SceneSuffix(again->GetName(), "SCENE"), first + 2) << again->GetName();

    VykNativeRenamer6 decoder;
    EXPECT_TRUE(decoder.DecodeScene(mScene));
    EXPECT_STREQ(upper->GetName(), "Scene");
    EXPECT_STREQ(lower->GetName(), "scene");
    EXPECT_STREQ(secondCube->GetName(), "Cube");
    EXPECT_FALSE(decoder.DecodeScene(mScene)) << "names without suffix report no change";
}

TEST_F(NativeRenamer6, EncodeNameSkipsTheSceneTestOnRequestAndSetsTheNamespace)
{
    VykNativeRenamer6 renamer;
    VykNameRecord kept("scene");
    EXPECT_FALSE(renamer.EncodeName(kept, true));
    EXPECT_STREQ(kept.GetCurrentName(), "scene");

    // The result reports a changed name, not a found namespace: "ns" is split off although the
    // call returns false.
    VykNameRecord spaced("ns:Cube");
    EXPECT_FALSE(renamer.EncodeName(spaced, false));
    EXPECT_STREQ(spaced.GetNamespace(), "ns");

    VykNameRecord suffixed("Cube_ncl1_1");
    EXPECT_TRUE(renamer.DecodeName(suffixed));
    EXPECT_STREQ(suffixed.GetCurrentName(), "Cube");
}

TEST_F(NativeRenamer6, ShapesKeepTheirNames)
{
    // The node shares its name with the null attribute, which becomes number 1. The two shapes use
    // up no number.
    Node("Cube");
    VykShape* firstShape = VykShape::Create(mScene, "Cube");
    VykShape* secondShape = VykShape::Create(mScene, "Cube");
    VykNull* attribute = VykNull::Create(mScene, "Cube");
    VykNativeRenamer6 renamer;
    EXPECT_TRUE(renamer.EncodeScene(mScene));
    EXPECT_STREQ(firstShape->GetName(), "Cube");
    EXPECT_STREQ(secondShape->GetName(), "Cube");
    EXPECT_STREQ(attribute->GetName(), "Cube_ncl1_1") << "other attributes are encoded";
}

} // namespace vyk_native_renamer6_test
