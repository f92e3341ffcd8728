// Scenes an application can make but seldom does, written as COLLADA: each
// export writes a document the reader reads back, with the nodes' names.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vyk_collada_writer_odd_scene_test {

using namespace vyk_collada_test;

TEST_F(ColladaWriterTest, OddScenesAreWrittenSoThatTheyReadBack)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // What each scene holds, how it is built, and the names of the top nodes
    // read back (a node without a name is named after its id).
    const struct
    {
        const char* what;
        std::function<void()> build;
        std::vector<std::string> names;
    } kCases[] = {
        {"XML-special characters", [this] { AddQuad(AddNode("a<b&c>\"d'e")); }, {"a<b&c>\"d'e"}},
        {"control bytes", [this] { AddQuad(AddNode("ctl\x01\x08\x1F\x7F" "end")); },
         {"ctl\x01\x08\x1F\x7F" "end"}},
        {"bytes that are no UTF-8", [this] { AddQuad(AddNode("bad\xFF\xC3" "end")); }, {"bad\xFF\xC3" "end"}},
        {"an empty name", [this] { AddQuad(AddNode("")); }, {"_"}},
        {"two nodes of one name",
         [this] {
             AddQuad(AddNode("twin"));
             AddQuad(AddNode("twin"));
         },
         {"twin", "twin"}},
        {"a mesh without polygons",
         [this] {
             VykMesh* mesh = VykMesh::Create(mScene, "points");
             mesh->InitControlPoints(3);
             AddNode("cloud")->SetNodeAttribute(mesh);
         },
         {"cloud"}},
        {"NaN and infinite transforms",
         [this, nan, inf] {
             VykNode* node = AddNode("lost");
             node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(nan, 0, 0));
             node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0, inf, 0));
             node->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(1, 1, -inf));
             AddQuad(node);
         },
         {"lost"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        mScene->Destroy();
        mScene = VykScene::Create(mManager, "scene");
        c.build();
        const std::string path = Export("odd.dae");
        mScene->Destroy();
        mScene = VykScene::Create(mManager, "read");
        ASSERT_TRUE(ImportFile(path)) << mStatus.GetErrorString();
        std::vector<std::string> names;
        for (int i = 0; i < mScene->GetRootNode()->GetChildCount(); ++i)
            names.push_back(mScene->GetRootNode()->GetChild(i)->GetName());
        EXPECT_EQ(names, c.names);
    }
}

// A node's target is named by the target's id: two nodes of one name, a
// name that is no id, no name, or an id kept from a document read before,
// still lead to the node targeted.
TEST_F(ColladaWriterTest, NodeTargetsReadBackAsTheNodesTargeted)
{
    const struct
    {
        const char* name;
        const char* id;
    } kTargets[] = {{"twin", ""}, {"twin", ""}, {"look at me", ""}, {"", ""}, {"Box", "Box-node"}};
    for (const auto& target : kTargets) {
        VykNode* node = AddNode(target.name);
        if (*target.id)
            VykColladaDom::SetObjectNameAndId(node, target.name, target.id);
    }
    const int count = mScene->GetRootNode()->GetChildCount();
    for (int i = 0; i < count; ++i)
        AddNode(("viewer" + std::to_string(i)).c_str())->SetTarget(mScene->GetRootNode()->GetChild(i));
    const std::string path = Export("targets.dae");
    mScene->Destroy();
    mScene = VykScene::Create(mManager, "read");
    ASSERT_TRUE(ImportFile(path)) << mStatus.GetErrorString();
    VykNode* root = mScene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2 * count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(root->GetChild(count + i)->GetTarget(), root->GetChild(i)) << i;
}

} // namespace vyk_collada_writer_odd_scene_test
