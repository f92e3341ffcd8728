// The nodes held under an id: the last node read outside any copy wins over
// copies, copies take a name no such node holds, and look-ups made between
// records see the same holders as a look-up made after all of them.
#include "vyksdk/formats/collada/VykColladaNodeNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_collada_node_names_test {

// Stand-ins for nodes: only their addresses are recorded.
struct Nodes
{
    char storage[4] = {};
    VykNode* operator[](int i) { return reinterpret_cast<VykNode*>(&storage[i]); }
};

struct Record
{
    const char* name;
    int node;
    bool copy;
};

struct Case
{
    const char* what;
    std::vector<Record> records;
    // The holder of "a" afterwards: the node's number, -1 for none.
    int holder;
};

TEST(VykColladaNodeNames, HolderFollowsSceneNodesOverCopies)
{
    const Case cases[] = {
        {"nothing recorded", {}, -1},
        {"another name only", {{"b", 0, false}}, -1},
        {"one scene node", {{"a", 0, false}}, 0},
        {"the later scene node", {{"a", 0, false}, {"a", 1, false}}, 1},
        {"a copy alone", {{"a", 0, true}}, 0},
        {"the later copy", {{"a", 0, true}, {"a", 1, true}}, 1},
        {"a copy after a scene node", {{"a", 0, false}, {"a", 1, true}}, 0},
        {"a scene node after a copy", {{"a", 0, true}, {"a", 1, false}}, 1},
        {"copies around a scene node", {{"a", 0, true}, {"a", 1, false}, {"a", 2, true}}, 1},
        {"an empty name apart", {{"", 0, false}, {"a", 1, true}}, 1},
        {"a longer name apart", {{"ab", 0, false}, {"a", 1, true}, {"ba", 2, false}}, 1},
    };
    for (const Case& c : cases) {
        Nodes nodes;
        VykNode* const expected = c.holder < 0 ? nullptr : nodes[c.holder];
        // Looked up once at the end, and after every record.
        VykColladaNodeNames atEnd;
        VykColladaNodeNames throughout;
        for (const Record& r : c.records) {
            atEnd.Add(r.name, nodes[r.node], r.copy);
            throughout.Add(r.name, nodes[r.node], r.copy);
            throughout.Find(r.name);
        }
        EXPECT_EQ(atEnd.Find("a"), expected) << c.what;
        EXPECT_EQ(throughout.Find("a"), expected) << c.what;
        EXPECT_EQ(atEnd.Find("missing"), nullptr) << c.what;
    }
}

} // namespace vyk_collada_node_names_test
