/*
 * Checks how the names of scene objects are made distinct and legal, and how those changes are
 * undone, from a single name record up to whole scenes. The fixture provides a manager and a
 * scene, and its helpers hang named nodes below the root, run a rename by mode number and read the
 * names back. Changes are recorded in the names as suffixes, _ncl1_ for a repeat, _ncl2_ for a
 * difference in letter case and _NSclash for a namespace, so that another renamer can undo them.
 * The last test compares the clash table's look-ups with a plain scan.
 */
#include "vyksdk/io/VykClashTable.h"
#include "vyksdk/io/VykConversionRenamer.h"
#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/io/VykNameProcessor.h"
#include "vyksdk/io/VykRenamingStrategy.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include "tests/support/VykFinishesWithin.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace vyk_scene_renamer_test {

class SceneRenamer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykIOKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    // Tests also create further scenes from this manager and do not destroy them; this call is the
    // one clean-up step for scenes.
    void TearDown() override { mManager->Destroy(); }

    // A node of the scene under parent (the root node when null).
    VykNode* Node(const char* name, VykNode* parent = nullptr)
    {
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }
    std::vector<VykNode*> Nodes(const std::vector<const char*>& names)
    {
        std::vector<VykNode*> nodes;
        for (const char* name : names)
            nodes.push_back(Node(name));
        return nodes;
    }
    // Copies the names into strings, so a list taken before a later rename keeps its values. The
    // result follows the order of the objects, which lets the tests compare by position.
    template <typename T>
    static std::vector<std::string> Names(const std::vector<T*>& objects)
    {
        std::vector<std::string> names;
        for (const T* object : objects)
            names.emplace_back(object->GetName());
        return names;
    }
    // Builds a new renamer for each call, so a restoring mode has to work from the names in the
    // scene and not from what an earlier call remembered.
    void Rename(int mode) { VykSceneRenamer(mScene).RenameScene(mode); }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(SceneRenamer, ClashRenamerMakesNamesUniqueAcrossKindsAndGivesThemBack)
{
    const std::vector<VykNode*> nodes = Nodes({"Box", "Box", "Box"});
    VykMesh* mesh = VykMesh::Create(mScene, "Box");
    VykClashRenamer renamer;
    EXPECT_TRUE(renamer.EncodeScene(mScene));
    EXPECT_EQ(Names(nodes), (std::vector<std::string>{"Box", "Box_ncl1_1", "Box_ncl1_2"}));
    EXPECT_STREQ(mesh->GetName(), "Box_ncl1_3") << "one table across kinds";

    // A second renamer has not seen the encoding, so the original names can come only from the
    // suffixes.
    VykClashRenamer decoder;
    EXPECT_TRUE(decoder.DecodeScene(mScene));
    EXPECT_EQ(Names(nodes), (std::vector<std::string>{"Box", "Box", "Box"}));
    EXPECT_STREQ(mesh->GetName(), "Box");
    EXPECT_FALSE(decoder.DecodeScene(mScene)) << "names without suffix pass unchanged";
}

TEST_F(SceneRenamer, ClashRenamerSetsTheNamespaceBeforeTheLastSeparator)
{
    VykClashRenamer renamer;
    VykNameRecord record("a:b:Box");
    EXPECT_FALSE(renamer.EncodeName(record, false));
    EXPECT_STREQ(record.GetNamespace(), "a:b");
    // The first record put a:b:Box into the table, so the same full name is now a repeat and gets
    // a number after its last part.
    VykNameRecord again("a:b:Box");
    EXPECT_TRUE(renamer.EncodeName(again, false));
    EXPECT_STREQ(again.GetCurrentName(), "a:b:Box_ncl1_1");
    renamer.Clear();
    VykNameRecord cleared("a:b:Box");
    EXPECT_FALSE(renamer.EncodeName(cleared, false));
}

TEST_F(SceneRenamer, ModeThreeResolvesLetterCaseAndDuplicatesPerKind)
{
    VykMesh* first = VykMesh::Create(mScene, "Box");
    VykMesh* second = VykMesh::Create(mScene, "box");
    VykMesh* third = VykMesh::Create(mScene, "BOX");
    // The space and the dot of "my node.1" both become underscores. "ns:box" is left as it is
    // although Box is taken, because its namespace makes it a different name.
    const std::vector<VykNode*> nodes = Nodes({"Box", "Box", "my node.1", "ns:box"});
    VykSurfaceMaterial* material = VykSurfaceMaterial::Create(mScene, "Box");
    Rename(3);
    EXPECT_STREQ(first->GetName(), "Box");
    EXPECT_STREQ(second->GetName(), "Box_ncl2_ul1");
    EXPECT_STREQ(third->GetName(), "Box_ncl2_lu6");
    EXPECT_EQ(Names(nodes), (std::vector<std::string>{"Box", "Box_ncl1_1", "my_node_1", "ns:box"}));
    EXPECT_STREQ(nodes[3]->GetNamespace(), "ns");
    EXPECT_STREQ(material->GetName(), "Box") << "kinds do not clash with each other";
}

TEST_F(SceneRenamer, KindsMetInAnyOrderResolveAsEachKindAlone)
{
    // Nodes, meshes and materials interleaved among the scene's members,
    // against scenes that hold one kind each in the same order.
    const char* stems[] = {"Box", "box", "Box", "BOX", "a b", "Box", "9x", "a_b"};
    // The kind shifts the first stem, so the kinds meet the spellings in different orders: nodes
    // start with Box, box; meshes with box, Box; materials with Box, BOX.
    auto names = [&](int kind, int count) {
        std::vector<std::string> list;
        for (int i = 0; i < count; ++i)
            list.push_back(stems[(i + kind) % 8]);
        return list;
    };
    auto build = [&](VykScene* scene, bool nodes, bool meshes, bool materials) {
        std::vector<VykObject*> objects[3];
        const std::vector<std::string> kindNames[3] = {names(0, 40), names(1, 24), names(2, 12)};
        // The first 12 rounds create a node, a mesh and a material in turn, the next 12 a node and
        // a mesh, the rest just nodes. Within one kind the order is the same as in a scene of that
        // kind alone, which makes the results comparable.
        for (int i = 0; i < 40; ++i) {
            if (nodes) {
                VykNode* node = VykNode::Create(scene, kindNames[0][i].c_str());
                scene->GetRootNode()->AddChild(node);
                objects[0].push_back(node);
            }
            if (meshes && i < 24)
                objects[1].push_back(VykMesh::Create(scene, kindNames[1][i].c_str()));
            if (materials && i < 12)
                objects[2].push_back(VykSurfaceMaterial::Create(scene, kindNames[2][i].c_str()));
        }
        VykSceneRenamer(scene).RenameScene(3);
        std::vector<std::vector<std::string>> result;
        // A kind that was not built still gives an empty list, so that positions 0, 1 and 2 mean
        // nodes, meshes and materials in each result.
        for (const std::vector<VykObject*>& kind : objects)
            result.push_back(Names(kind));
        return result;
    };
    const auto mixed = build(mScene, true, true, true);
    EXPECT_EQ(mixed[0], build(VykScene::Create(mManager, "nodes"), true, false, false)[0]);
    EXPECT_EQ(mixed[1], build(VykScene::Create(mManager, "meshes"), false, true, false)[1]);
    EXPECT_EQ(mixed[2], build(VykScene::Create(mManager, "materials"), false, false, true)[2]);
    // The first spelling met stays and later ones are written in terms of it: for the meshes box
    // comes before Box, so Box turns into box with a suffix.
    EXPECT_EQ(mixed[1][0], "box");
    EXPECT_EQ(mixed[1][1], "box_ncl2_lu1");
    EXPECT_EQ(mixed[2][1], "Box_ncl2_lu6");
}

TEST_F(SceneRenamer, EveryModeOfTheTable)
{
    const std::vector<const char*> input = {"a.b:c d", "9x", "Box", "box", "Box"};
    const struct
    {
        // The numbers 0 and 99 are in the table to show that such a mode leaves the names alone
        // and does not fail.
        int mode;
        // Names in the order of the input. Modes 1, 2, 3 and 6 replace characters and resolve both
        // repeats and letter case; 4, 12 and 16 number just the exact repeat, so box stays beside
        // Box. Modes 7 and 13 find no suffix to undo here, though 7 still replaces characters.
        // Mode 10 turns the dot into a colon, and 11 the colon into a dot.
        std::vector<std::string> expected;
    } cases[] = {
        {1, {"a_b:c_d", "9x", "Box", "Box_ncl2_ul1", "Box_ncl1_1"}},
        {2, {"a_b:c_d", "9x", "Box", "Box_ncl2_ul1", "Box_ncl1_1"}},
        {3, {"a_b:c_d", "9x", "Box", "Box_ncl2_ul1", "Box_ncl1_1"}},
        {6, {"a_b:c_d", "9x", "Box", "Box_ncl2_ul1", "Box_ncl1_1"}},
        {4, {"a.b:c d", "9x", "Box", "box", "Box_ncl1_1"}},
        {12, {"a.b:c d", "9x", "Box", "box", "Box_ncl1_1"}},
        {16, {"a.b:c d", "9x", "Box", "box", "Box_ncl1_1"}},
        {7, {"a_b:c_d", "9x", "Box", "box", "Box"}},
        {13, {"a.b:c d", "9x", "Box", "box", "Box"}},
        {10, {"a:b:c_d", "9x", "Box", "box", "Box_ncl1_1"}},
        {11, {"a.b.c_d", "9x", "Box", "box", "Box"}},
        {17, {"a.b_c d", "_9x", "Box", "box", "Box_ncl1_1"}},
        {5, {"a.b:c d", "9x", "Box", "box", "Box"}},
        {8, {"a.b:c d", "9x", "Box", "box", "Box"}},
        {9, {"a.b:c d", "9x", "Box", "box", "Box"}},
        {14, {"a.b:c d", "9x", "Box", "box", "Box"}},
        {15, {"a.b:c d", "9x", "Box", "box", "Box"}},
        {0, {"a.b:c d", "9x", "Box", "box", "Box"}},
        {99, {"a.b:c d", "9x", "Box", "box", "Box"}},
    };
    for (const auto& c : cases) {
        std::vector<VykNode*> nodes = Nodes(input);
        Rename(c.mode);
        EXPECT_EQ(Names(nodes), c.expected) << "mode " << c.mode;
        // Nodes left in the scene would take part in the next mode's rename, and the names of the
        // new nodes would then clash with theirs.
        for (VykNode* node : nodes)
            node->Destroy();
    }
}

TEST_F(SceneRenamer, ModeSeventeenPrefixesDigitsAndReplacesTheSeparator)
{
    const std::vector<VykNode*> nodes = Nodes({"9lives", "a:b"});
    Rename(17);
    EXPECT_EQ(Names(nodes), (std::vector<std::string>{"_9lives", "a_b"}));
}

TEST_F(SceneRenamer, RestoreUndoesTheSuffixes)
{
    // A number in brackets before the suffix goes with it, so Box(2)_ncl1_1 gives Box, but
    // brackets around a letter block the change. A name that is nothing but a suffix stays, as no
    // text would be left. With two suffixes both are undone: Box_ncl2_ul1_ncl1_1 loses its number
    // and then becomes box.
    const struct
    {
        const char* name;
        const char* expected;
        bool changed;
    } cases[] = {
        {"Box_ncl2_ul1", "box", true},
        {"Box_ncl1_3", "Box", true},
        {"Box(2)_ncl1_1", "Box", true},
        {"Box(a)_ncl1_1", "Box(a)_ncl1_1", false},
        {"_ncl1_1", "_ncl1_1", false},
        {"Box_ncl2_ul1_ncl1_1", "box", true},
        {"Box", "Box", false},
    };
    VykConversionRenamer renamer(VykConversionRenamer::eRestore);
    renamer.SetCaseSensitive(true);
    for (const auto& c : cases) {
        VykNameRecord record(c.name);
        EXPECT_EQ(renamer.Process(record), c.changed) << c.name;
        EXPECT_STREQ(record.GetCurrentName(), c.expected) << c.name;
    }
}

TEST_F(SceneRenamer, ResolveThenRestoreGivesBackTheScene)
{
    const std::vector<const char*> original = {"Box", "box", "BOX", "Box", "Cube", "cube", "Cube"};
    // Each pair is a resolving mode and the mode that undoes it. Mode 12 compares letters exactly,
    // so it has just the second Box and the second Cube to number, while mode 3 also changes box,
    // BOX and cube.
    for (const auto& modes : {std::pair{3, 7}, std::pair{12, 13}}) {
        std::vector<VykNode*> nodes = Nodes(original);
        Rename(modes.first);
        std::vector<std::string> resolved = Names(nodes);
        for (size_t i = 0; i < resolved.size(); ++i) {
            for (size_t j = 0; j < i; ++j)
                EXPECT_NE(resolved[i], resolved[j]) << "mode " << modes.first;
        }
        Rename(modes.second);
        EXPECT_EQ(Names(nodes), std::vector<std::string>(original.begin(), original.end())) << modes.second;
        for (VykNode* node : nodes)
            node->Destroy();
    }
}

TEST_F(SceneRenamer, NamespaceClashesAreResolvedAndUndone)
{
    Node("p:q:X");
    Node("r:p:Y");
    // The namespace part p already occurs outside x, so p within x is a clash. The suffix goes on
    // that part and not on the end of the name, and the child in the same namespace must get the
    // same number.
    VykNode* clashing = Node("x:p:s:Z");
    VykNode* child = Node("x:p:s:W", clashing);
    Rename(3);
    EXPECT_STREQ(clashing->GetName(), "x:p_NSclash1:s:Z");
    EXPECT_STREQ(clashing->GetNamespace(), "x:p_NSclash1:s");
    EXPECT_STREQ(child->GetName(), "x:p_NSclash1:s:W");
    // The undo has to correct the stored namespace as well as the name, since nodes keep both.
    Rename(7);
    EXPECT_STREQ(clashing->GetName(), "x:p:s:Z");
    EXPECT_STREQ(child->GetName(), "x:p:s:W");
    EXPECT_STREQ(child->GetNamespace(), "x:p:s");
}

TEST_F(SceneRenamer, NamespaceClashesOfNodesFromAnotherSceneAreResolved)
{
    // The scene's own names hold no separator; only the nodes of another
    // scene hung below its root hold namespaces.
    Node("plain");
    VykScene* other = VykScene::Create(mManager, "other");
    std::vector<VykNode*> nodes;
    for (const char* name : {"p:q:X", "r:p:Y", "x:p:s:Z"}) {
        VykNode* node = VykNode::Create(other, name);
        const std::string full(name);
        // The namespace is the text before the last colon, p:q for p:q:X. The names in this list
        // all hold a colon; without one, rfind would give npos and the whole name would become the
        // namespace.
        node->SetNamespace(VykString(full.substr(0, full.rfind(':')).c_str()));
        mScene->GetRootNode()->AddChild(node);
        nodes.push_back(node);
    }
    // The renamer has to follow the node hierarchy here: a look through the objects owned by this
    // scene would find just "plain" and no namespace to resolve.
    Rename(3);
    EXPECT_STREQ(nodes[2]->GetName(), "x:p_NSclash1:s:Z");
    EXPECT_STREQ(nodes[2]->GetNamespace(), "x:p_NSclash1:s");
}

TEST_F(SceneRenamer, UndoStopsAtASuffixWithoutSeparator)
{
    VykConversionRenamer renamer(VykConversionRenamer::eRestore);
    VykNode* node = Node("ns_NSclash2:Box");
    EXPECT_TRUE(renamer.UndoNamespaceClashes(node));
    EXPECT_STREQ(node->GetName(), "ns:Box");
    EXPECT_STREQ(node->GetNamespace(), "ns");

    // A namespace suffix is taken off where a separator follows it. This name ends right after the
    // suffix, so the undo fails at this node and does not go on to the child, whose own suffix
    // could be removed.
    VykNode* stuck = Node("x_NSclash1");
    VykNode* child = Node("c_NSclash1:leaf", stuck);
    EXPECT_FALSE(renamer.UndoNamespaceClashes(stuck));
    EXPECT_STREQ(stuck->GetName(), "x_NSclash1");
    EXPECT_STREQ(child->GetName(), "c_NSclash1:leaf") << "children are left alone";
}

TEST_F(SceneRenamer, SeparatorReplacementThatHoldsTheSearchedTextEnds)
{
    // The replacement contains the searched text, so the search has to go on behind what was
    // inserted. Starting again from the front would find a colon each time and not end.
    VykConversionRenamer renamer(VykConversionRenamer::eResolve);
    renamer.SetFindText(":");
    renamer.SetReplaceText("::");
    VykNameRecord record("a:b");
    renamer.Resolve(record);
    EXPECT_STREQ(record.GetCurrentName(), "a::b");
}

TEST_F(SceneRenamer, SetPassEmptiesTheTableOnlyOnAChange)
{
    VykConversionRenamer renamer(VykConversionRenamer::eResolve);
    renamer.SetPass(1);
    VykNameRecord a("Box");
    renamer.Resolve(a);
    // Setting the pass that is already set keeps the table, so the second Box is still a repeat
    // and Resolve returns true.
    renamer.SetPass(1);
    VykNameRecord b("Box");
    EXPECT_TRUE(renamer.Resolve(b));
    renamer.SetPass(2);
    VykNameRecord c("Box");
    EXPECT_FALSE(renamer.Resolve(c)) << "the case pass starts from an empty table";
    // This renamer gives no copy, unlike VykUniqueNamer below, so code that clones a name
    // processor must be ready for null.
    EXPECT_EQ(renamer.Clone(), nullptr);
}

TEST_F(SceneRenamer, UniqueNamerDoesNotRememberWhatItMakes)
{
    VykUniqueNamer namer;
    std::vector<std::string> results;
    std::vector<bool> changed;
    // The second Box becomes Box1, but Box1 is not remembered, so a Box1 given next is new and
    // stays unchanged. The counter of Box does go on, which makes the last one Box2.
    for (const char* name : {"Box", "Box", "Box1", "Box"}) {
        VykNameRecord record(name);
        changed.push_back(namer.Process(record));
        results.emplace_back(record.GetCurrentName());
    }
    EXPECT_EQ(results, (std::vector<std::string>{"Box", "Box1", "Box1", "Box2"}));
    EXPECT_EQ(changed, (std::vector<bool>{false, true, false, true}));
    namer.Reset();
    VykNameRecord fresh("Box");
    EXPECT_FALSE(namer.Process(fresh));
    // The clone is made while the namer remembers Box, and it belongs to the caller, who deletes
    // it below.
    VykNameProcessor* clone = namer.Clone();
    ASSERT_NE(clone, nullptr);
    VykNameRecord cloned("Box");
    EXPECT_FALSE(clone->Process(cloned)) << "a clone starts empty";
    delete clone;
}

TEST_F(SceneRenamer, UniqueNamerNumbersUnrepeatedNamesWithoutRememberingThem)
{
    struct Step
    {
        const char* name;
        bool unrepeated;
        const char* expected;
    };
    // An unrepeated name is numbered against the names remembered, and a new
    // one is not remembered: the same name given later is new again.
    const Step steps[] = {{"a", false, "a"}, {"a", true, "a1"}, {"a", false, "a2"}, {"b", true, "b"},
                          {"b", false, "b"}, {"b", true, "b1"}, {"c", true, "c"},  {"c", true, "c"}};
    // One namer runs through the steps, as each result depends on those before it. Both calls
    // share the counter of a name: the unrepeated a takes 1, so the next plain a gets 2. The first
    // b is unrepeated and forgotten, the second is remembered, and so the third becomes b1.
    VykUniqueNamer namer;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.name << (step.unrepeated ? " unrepeated" : ""));
        VykNameRecord record(step.name);
        const bool changed = step.unrepeated ? namer.ProcessUnrepeated(record) : namer.Process(record);
        EXPECT_STREQ(record.GetCurrentName(), step.expected);
        // The returned flag must agree with the name: true exactly when the record now differs
        // from what was given.
        EXPECT_EQ(changed, std::string(step.expected) != step.name);
    }
}

TEST_F(SceneRenamer, DeepHierarchiesAreWalkedWithoutRecursion)
{
    // Built from the bottom up: each new node takes the chain as its child.
    VykNode* last = VykNode::Create(mScene, "ns_NSclash1:n");
    VykNode* top = last;
    // A walk that called itself for each level would nest about 20,000 calls here and could
    // exhaust the stack.
    for (int i = 0; i < 20000; ++i) {
        VykNode* node = VykNode::Create(mScene, "ns_NSclash1:n");
        node->AddChild(top);
        top = node;
    }
    mScene->GetRootNode()->AddChild(top);
    Rename(7);
    // The highest and the deepest node are checked, which shows that the walk went down the whole
    // chain.
    EXPECT_STREQ(top->GetName(), "ns:n");
    EXPECT_STREQ(last->GetName(), "ns:n");
}

TEST_F(SceneRenamer, ResolvesTenThousandRenamedObjects)
{
    // Every name is renamed: half lose an invalid byte, half repeat one name.
    constexpr int kCount = 10000;
    std::vector<VykNode*> nodes;
    for (int i = 0; i < kCount; ++i)
        nodes.push_back(Node(i % 2 ? "part" : ("part-" + std::to_string(i)).c_str()));
    VykFinishesWithin(std::chrono::seconds(60), "renaming 10,000 objects", [&] { Rename(3); });
    std::set<std::string> distinct;
    int repeat = 0;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = nodes[static_cast<size_t>(i)]->GetName();
        // The condition reads repeat before raising it, and the branch sees the raised value. The
        // first part finds 0 and stays "part"; the second finds 1, raises it to 2 and expects
        // part_ncl1_1.
        const std::string expected = i % 2 ? (repeat++ ? "part_ncl1_" + std::to_string(repeat - 1) : "part")
                                           : "part_" + std::to_string(i);
        ASSERT_EQ(name, expected) << "node " << i;
        distinct.insert(name);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kCount));
}

TEST(ClashTable, FindsTheFirstEntryExactlyAndIgnoringLetterCase)
{
    // Letter-case variants and repeats among many other names, so that the
    // table grows several times while it is asked.
    const char* stems[] = {"Box", "box", "BOX", "bOx", "Cube", "CUBE", "a", "A", ""};
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back(stems[i % 9]);
        // Since 97 is odd, a number comes back with the other ending: n5X at i = 5 and n5x at i =
        // 102.
        names.push_back("n" + std::to_string(i % 97) + (i % 2 ? "X" : "x"));
    }
    auto folded = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Adds the names one by one, each look-up answered as a scan of the
    // names added so far would answer it.
    auto check = [&](VykClashTable& table, bool noCase, const char* state) {
        // Runs once more than there are names, so that the full table is asked too; the index then
        // wraps to the first name. The spelling bOX is not in the list, so it can be found only by
        // ignoring letter case.
        for (size_t added = 0; added <= names.size(); ++added) {
            for (const std::string& name : {names[added % names.size()], std::string("bOX"), std::string("n5x")}) {
                int exact = -1;
                int similar = -1;
                for (size_t j = 0; j < added; ++j) {
                    if (exact < 0 && names[j] == name)
                        exact = static_cast<int>(j);
                    // Stays -1 for a table built without noCase, where FindNoCase must find
                    // nothing. With it, n5x matches n5X at position 11, well before its exact
                    // entry at 205.
                    if (similar < 0 && noCase && folded(names[j]) == folded(name))
                        similar = static_cast<int>(j);
                }
                ASSERT_EQ(table.FindExact(name.c_str()), exact) << state << ": " << name << " after " << added;
                ASSERT_EQ(table.FindNoCase(name.c_str()), similar) << state << ": " << name << " after " << added;
            }
            if (added < names.size()) {
                // Add returns the position of the new entry, and a repeat is an entry of its own:
                // the second Box gets 18 and not 0.
                ASSERT_EQ(table.Add(names[added].c_str()), static_cast<int>(added)) << state;
            }
        }
    };
    for (const bool noCase : {true, false}) {
        VykClashTable table(noCase);
        check(table, noCase, "new");
        // Emptied when full, and when a few names (repeats and letter-case
        // variants among them) sit in a table sized for many.
        table.Clear();
        // The check expects positions from 0 again, so Clear has to reset the numbering as well as
        // drop the names.
        check(table, noCase, "emptied when full");
        table.Clear();
        table.Reserve(8192);
        for (size_t i = 0; i < 24; ++i)
            table.Add(names[i].c_str());
        table.Clear();
        check(table, noCase, "emptied with a few names");
    }
}

} // namespace vyk_scene_renamer_test
