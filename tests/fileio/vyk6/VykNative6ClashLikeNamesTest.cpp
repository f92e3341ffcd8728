// Nodes whose names look like clash or letter-case suffixes, or carry the
// literal mark, through a VYK 6 trip: each comes back under its own name and
// the caller's scene keeps its names.
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/document/VykScene.h"

#include "tests/fileio/vyk7/VykNativeVyk7TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vyk6_clash_like_names_test {

constexpr int kVyk6Binary = 3;
constexpr int kVyk6Ascii = 4;

const char* const kNames[] = {
    "Box(2)", "Box (3)", "Cube_ncl1_1", "Cube", "Cube", "Cube_ncl1_1", "A_ncl2_ul1", "Tail(7)x",
    "(12)",   "Lit_ncl0_", "Lit_ncl0__ncl1_2", "Lit", "Scene", "scene_ncl1_4", "Plain", "",
};

std::vector<std::string> ChildNames(VykScene* scene)
{
    std::vector<std::string> names;
    VykNode* root = scene->GetRootNode();
    for (int i = 0; i < root->GetChildCount(); ++i)
        names.emplace_back(root->GetChild(i)->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

class Native6ClashLikeNames : public vyk7_test::NativeVyk7
{
};

TEST_F(Native6ClashLikeNames, EveryNodeComesBackUnderTheNameItWasWrittenWith)
{
    for (int format : {kVyk6Binary, kVyk6Ascii}) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "names");
        for (const char* name : kNames)
            scene->GetRootNode()->AddChild(VykNode::Create(scene, name));
        const std::vector<std::string> expected = ChildNames(scene);
        const std::string path = PathOf("names" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        EXPECT_EQ(ChildNames(scene), expected) << "the caller's names";
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        EXPECT_EQ(ChildNames(read), expected);
    }
}

} // namespace vyk6_clash_like_names_test
