// Nodes whose names look like clash or letter-case suffixes, or carry the
// literal mark, through a VYK 5 trip: each comes back under its own name and
// the caller's scene keeps its names.
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/document/VykScene.h"

#include "tests/fileio/vyk5/VykNative5TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vyk5_clash_like_names_test {

const char* const kNames[] = {
    "Box(2)", "Box (3)", "Cube_ncl1_1", "Cube", "A_ncl2_ul1", "Tail(7)x", "(12)", "Lit_ncl0_",
    "Lit_ncl0__ncl1_2", "Lit", "Plain",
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

class Native5ClashLikeNames : public vyk5_test::Native5
{
};

TEST_F(Native5ClashLikeNames, EveryNodeComesBackUnderTheNameItWasWrittenWith)
{
    for (int fileType : {1, 0}) {
        SCOPED_TRACE(fileType);
        VykScene* scene = VykScene::Create(mManager, "names");
        for (const char* name : kNames)
            scene->GetRootNode()->AddChild(VykNode::Create(scene, name));
        const std::vector<std::string> expected = ChildNames(scene);
        const std::string path = PathOf("names" + std::to_string(fileType) + ".vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        EXPECT_EQ(ChildNames(scene), expected) << "the caller's names";
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        EXPECT_EQ(ChildNames(read), expected);
    }
}

} // namespace vyk5_clash_like_names_test
