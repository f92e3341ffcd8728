// Node names and order on VYK 5 trips: nodes that share a name all come
// back under it, every node keeps its place among its siblings, and the
// caller's scene keeps its names through the write.
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <string>
#include <vector>

namespace vyk5_names_and_order_test {

using vyk5_test::Native5;

struct Placed
{
    const char* name;
    const char* parent; // null: below the root
};

// In the order made; siblings in this order too.
const Placed kNodes[] = {
    {"Zeta", nullptr}, {"Box", nullptr},    {"Alpha", nullptr}, {"Box", nullptr},   {"Mid", nullptr},
    {"Box", "Alpha"},  {"Cone", "Alpha"},   {"Apex", "Alpha"},  {"scene", nullptr},
};

class Native5NamesAndOrder : public Native5
{
protected:
    VykScene* NamedScene()
    {
        VykScene* scene = VykScene::Create(mManager, "names");
        std::vector<VykNode*> made;
        for (const Placed& placed : kNodes) {
            VykNode* node = VykNode::Create(scene, placed.name);
            VykNode* parent = scene->GetRootNode();
            for (VykNode* earlier : made) {
                if (placed.parent && std::string(earlier->GetName()) == placed.parent)
                    parent = earlier;
            }
            parent->AddChild(node);
            made.push_back(node);
        }
        // Each node tells which one it is by its translation.
        for (size_t i = 0; i < made.size(); ++i)
            made[i]->FindProperty("Lcl Translation").Set(VykDouble3(static_cast<double>(i), 0.0, 0.0));
        return scene;
    }

    // The tree below node as "name(x)[children]" texts, x from the translation.
    static std::string Tree(VykNode* node)
    {
        std::string text;
        for (int i = 0; i < node->GetChildCount(); ++i) {
            VykNode* child = node->GetChild(i);
            text += child->GetName();
            text += "(" + std::to_string(static_cast<int>(child->FindProperty("Lcl Translation").GetDouble3()[0])) +
                    ")";
            if (child->GetChildCount() > 0)
                text += "[" + Tree(child) + "]";
            text += " ";
        }
        return text;
    }
};

TEST_F(Native5NamesAndOrder, NodesSharingANameAllComeBackInTheirPlaces)
{
    for (const int fileType : {1, 0}) {
        SCOPED_TRACE(fileType);
        VykScene* scene = NamedScene();
        const std::string expected = Tree(scene->GetRootNode());
        const std::string path = PathOf("names" + std::to_string(fileType) + ".vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        // The write leaves the caller's names alone.
        EXPECT_EQ(Tree(scene->GetRootNode()), expected);
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        EXPECT_EQ(Tree(read->GetRootNode()), expected);
        EXPECT_EQ(read->GetNodeCount(), scene->GetNodeCount());
    }
}

} // namespace vyk5_names_and_order_test
