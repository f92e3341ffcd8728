/*
 * Checks a scene node through its public calls: its place in the tree, the attributes, materials
 * and targets connected to it, copying and destruction, and the transforms evaluated from it.
 * Parent, children, attributes and materials all rest on connections of the node's root property,
 * so many tests mix kinds of source or make connections directly and then ask the typed getters.
 * The evaluation tests follow one pattern: evaluate so that the evaluator holds a valid state,
 * write something, then expect that state to be invalid or the new value to be returned. Objects
 * are made either straight from the manager, and then belong to no scene, or from a scene, which
 * decides which evaluator a node uses. Several tables run their steps on the same objects, so the
 * order of those entries matters.
 */
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>


// Holds a fresh manager for each test. Tests mostly leave their objects behind and let the
// manager's destruction in TearDown deal with them, so an object pointer must not be kept beyond
// one test.
class VykNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
    }

    void TearDown() override { mManager->Destroy(); }

    // True while an object with that id is registered with the manager.
    bool IsAlive(uint64_t id) const
    {
        // Searches by id instead of taking a pointer, because the object asked about may already
        // be gone. Callers that expect a destroyed object must read its id before the call that
        // destroys it.
        for (int i = 0; i < mManager->GetObjectCount(); ++i) {
            if (mManager->GetObject(i)->GetUniqueID() == id)
                return true;
        }
        return false;
    }

    // Made from the manager and not from a scene, so GetScene() is null until the node is joined
    // to a parent that is in one.
    VykNode* Node(const char* name) { return VykNode::Create(mManager, name); }
    VykNull* Attribute(const char* name) { return VykNull::Create(mManager, name); }

    // The names of the node's children, in order.
    static std::string ChildNames(const VykNode* node)
    {
        std::string names;
        for (int i = 0; i < node->GetChildCount(); ++i)
            names += std::string(names.empty() ? "" : ",") + node->GetChild(i)->GetName();
        return names;
    }

    // A node holding freshly made attributes named by the letters of `names`.
    VykNode* NodeWithAttributes(const char* names, std::vector<VykNodeAttribute*>& attributes)
    {
        // Attributes are appended in the order of the letters, so with an empty vector and names
        // starting at "A", attributes[letter - 'A'] is the attribute of that letter. The first one
        // added also becomes the node's default.
        VykNode* node = Node("holder");
        for (const char* letter = names; *letter; ++letter) {
            const char name[2] = {*letter, 0};
            attributes.push_back(Attribute(name));
            EXPECT_TRUE(node->AddNodeAttribute(attributes.back()));
        }
        return node;
    }

    // grand > parent > child and grand > aunt > cousin, in the scene.
    struct Family
    {
        VykNode* grand;
        VykNode* parent;
        VykNode* child;
        VykNode* aunt;
        VykNode* cousin;
    };
    // All five nodes are created in the scene, so their evaluations go through that scene's
    // evaluator. The tree has two branches of equal depth, which lets a test change one and watch
    // the other.
    static Family MakeFamily(VykScene* scene)
    {
        Family f{VykNode::Create(scene, "grand"), VykNode::Create(scene, "parent"), VykNode::Create(scene, "child"),
                 VykNode::Create(scene, "aunt"), VykNode::Create(scene, "cousin")};
        // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(f.grand->AddChild(f.parent));
        EXPECT_TRUE(f.parent->AddChild(f.child));
        EXPECT_TRUE(f.grand->AddChild(f.aunt));
        EXPECT_TRUE(f.aunt->AddChild(f.cousin));
        return f;
    }

    // Gives a printable name even when the default index points at nothing, so a table can hold
    // "(none)" for that state.
    static std::string DefaultName(VykNode* node)
    {
        const VykNodeAttribute* attribute = node->GetNodeAttribute();
        return attribute ? attribute->GetName() : "(none)";
    }

    VykManager* mManager = nullptr;
};

TEST_F(VykNodeTest, NewNodeIsAnUnattachedVisibleNull)
{
    VykNode* node = Node("fresh");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), nullptr);
    EXPECT_EQ(node->GetChildCount(true), 0);
    EXPECT_EQ(node->GetNodeAttributeCount(), 0);
    // With no attributes there is no valid index, so the default is -1. Adding the first attribute
    // turns it into 0.
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), -1);
    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
    EXPECT_TRUE(node->GetVisibility());
    // The copy test relies on this starting value: a node that a refused copy left alone is
    // recognised by still having shading mode 3.
    EXPECT_EQ(node->GetShadingMode(), 3);
    EXPECT_EQ(node->cullingMode, 0);
    EXPECT_FALSE(node->legacyModelVersion);
    // The type name comes from the default attribute when there is one; a node without attributes
    // also reports "Null", so the name alone does not prove that an attribute exists.
    EXPECT_STREQ(node->GetTypeName(), "Null");
    const VykStringList flags = node->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "Null");
    EXPECT_STREQ(node->GetNamePrefix(), "Model::");
}

TEST_F(VykNodeTest, AddingAChildMovesItFromItsParentToTheEnd)
{
    VykNode* first = Node("first");
    VykNode* second = Node("second");
    VykNode* a = Node("a");
    VykNode* b = Node("b");
    VykNode* c = Node("c");
    ASSERT_TRUE(first->AddChild(a));
    ASSERT_TRUE(first->AddChild(b));
    ASSERT_TRUE(second->AddChild(c));

    // The node already has a parent here. Adding it elsewhere must break the old connection,
    // leaving "b" under the first parent, and place it after the existing child, giving "c,a".
    ASSERT_TRUE(second->AddChild(a));
    EXPECT_EQ(ChildNames(first), "b");
    EXPECT_EQ(ChildNames(second), "c,a");
    EXPECT_EQ(a->GetParent(), second);

    // Adding a child to the parent it already has is not a no-op: it goes to the end, so "c,a"
    // becomes "a,c" and no second entry appears.
    ASSERT_TRUE(second->AddChild(c));
    EXPECT_EQ(ChildNames(second), "a,c");
    EXPECT_FALSE(second->AddChild(nullptr));
}

// The parent follows every way the parent connection is made or broken,
// from either side, and a node with many other destinations still finds it.
TEST_F(VykNodeTest, ParentFollowsEveryPathThatConnectsOrBreaksTheParentConnection)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNode* first = VykNode::Create(scene, "first");
    VykNode* second = VykNode::Create(scene, "second");
    VykNode* child = VykNode::Create(scene, "child");
    std::vector<VykNull*> others;
    struct Step
    {
        const char* what;
        std::function<void()> apply;
        VykNode* expected;
    };
    // The steps share one child and build on each other, so each starts from the connections the
    // previous one left. Reordering them changes what is tested: for instance RemoveChild needs
    // the move to the second parent before it.
    const std::vector<Step> steps = {
        {"AddChild", [&] { ASSERT_TRUE(first->AddChild(child)); }, first},
        {"AddChild to another parent moves it", [&] { ASSERT_TRUE(second->AddChild(child)); }, second},
        {"RemoveChild", [&] { EXPECT_EQ(second->RemoveChild(child), child); }, nullptr},
        {"connected from the child's side",
         [&] { ASSERT_TRUE(child->GetRootProperty().ConnectDstObject(first)); }, first},
        {"disconnected from the parent's side",
         [&] { ASSERT_TRUE(first->GetRootProperty().DisconnectSrcObject(child)); }, nullptr},
        {"connected from the parent's side",
         [&] { ASSERT_TRUE(first->GetRootProperty().ConnectSrcObject(child)); }, first},
        {"disconnected from the child's side",
         [&] { ASSERT_TRUE(child->GetRootProperty().DisconnectDstObject(first)); }, nullptr},
        {"many other destinations listed before the parent",
         [&] {
             // Twelve attributes become destinations of the child before its parent does, so
             // looking only at the first few destinations would miss the parent. They are
             // destroyed in the next step, which shifts the parent's place in that list while the
             // answer has to stay the same.
             for (int i = 0; i < 12; ++i) {
                 others.push_back(Attribute("other"));
                 ASSERT_TRUE(child->GetRootProperty().ConnectDstObject(others.back()));
             }
             ASSERT_TRUE(second->AddChild(child));
         },
         second},
        {"other destinations leave", [&] {
             for (VykNull* other : others)
                 other->Destroy();
         },
         second},
        {"parent destroyed", [&] { second->Destroy(); }, nullptr},
        {"AddChild after its parent went", [&] { ASSERT_TRUE(first->AddChild(child)); }, first},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        EXPECT_EQ(child->GetParent(), step.expected);
        // The const and non-const forms of GetParent are asked separately, since each must give
        // the same answer after the change.
        const VykNode* constChild = child;
        EXPECT_EQ(constChild->GetParent(), step.expected);
    }
    EXPECT_EQ(child->GetScene(), scene);
}

TEST_F(VykNodeTest, RefusesAChildThatIsItselfOrAnAncestor)
{
    VykNode* root = Node("root");
    VykNode* middle = Node("middle");
    VykNode* leaf = Node("leaf");
    VykNode* other = Node("other");
    ASSERT_TRUE(root->AddChild(middle));
    ASSERT_TRUE(middle->AddChild(leaf));
    // The leaf is also held by a second node, so ancestry runs along both.
    ASSERT_TRUE(other->GetRootProperty().ConnectSrcObject(leaf));

    // Each pair reads as "parent takes child". The first two are nodes taking themselves and the
    // next three take a node above them. In the last, the other node holds the leaf only through
    // the direct connection, so a check that followed GetParent alone would miss it and let a loop
    // form.
    const struct {
        VykNode* parent;
        VykNode* child;
    } cases[] = {
        {root, root}, {middle, middle}, {leaf, root}, {leaf, middle}, {middle, root}, {leaf, other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parent->GetName()) + " <- " + c.child->GetName());
        EXPECT_FALSE(c.parent->AddChild(c.child));
    }
    // Nothing moved: the tree is as it was.
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(middle->GetParent(), root);
    EXPECT_EQ(leaf->GetParent(), middle);
    // The two are the middle node and the leaf, counted through the whole subtree. A refused call
    // must leave this number and the parents unchanged.
    EXPECT_EQ(root->GetChildCount(true), 2);
    // Moving a node further down its own branch's side is still fine.
    EXPECT_TRUE(leaf->AddChild(Node("below")));
    // The leaf leaves the middle node and lands behind it under the root, since that is an
    // ordinary move and closes no loop.
    EXPECT_TRUE(root->AddChild(leaf));
    EXPECT_EQ(ChildNames(root), "middle,leaf");

    // A loop made by direct connections (as a damaged file could) ends the
    // ancestry walk instead of running forever.
    VykNode* first = Node("first");
    VykNode* second = Node("second");
    // These two connections make each node the other's ancestor, a state AddChild itself refuses
    // to create. The refusal that follows needs the upward walk to stop at a node it has already
    // seen.
    ASSERT_TRUE(first->GetRootProperty().ConnectSrcObject(second));
    ASSERT_TRUE(second->GetRootProperty().ConnectSrcObject(first));
    EXPECT_FALSE(first->AddChild(second));
    EXPECT_TRUE(first->AddChild(Node("outside")));
}

// Guards the cost of the cycle check. In the ladder built here the number of upward paths doubles
// with each level, so a walk that follows paths instead of remembering visited nodes would not
// finish in any useful time.
TEST_F(VykNodeTest, CycleCheckWalksEachAncestorAtMostOnce)
{
    // A ladder: every node of a level is held by both nodes of the level above.
    constexpr int kLevels = 1500;
    std::vector<std::pair<VykNode*, VykNode*>> levels{{Node("l0"), Node("r0")}};
    // The visit counter belongs to the class and not to one node, so only differences between two
    // readings mean anything.
    const uint64_t beforeLadder = VykNode::GetAncestryVisitCount();
    for (int level = 1; level < kLevels; ++level) {
        auto [left, right] = levels.back();
        VykNode* nextLeft = Node("l");
        VykNode* nextRight = Node("r");
        // AddChild settles the parent of both new nodes first. The second holder is then connected
        // directly, because another AddChild would move the node and leave only one connection
        // upwards.
        ASSERT_TRUE(left->AddChild(nextLeft));
        ASSERT_TRUE(right->AddChild(nextRight));
        ASSERT_TRUE(right->GetRootProperty().ConnectSrcObject(nextLeft));
        ASSERT_TRUE(left->GetRootProperty().ConnectSrcObject(nextRight));
        levels.push_back({nextLeft, nextRight});
    }
    // Nodes without children cannot close a cycle: nothing is walked.
    EXPECT_EQ(VykNode::GetAncestryVisitCount(), beforeLadder);

    VykNode* bottom = levels.back().first;
    const struct {
        const char* what;
        VykNode* child;
        bool accepted;
    } cases[] = {
        {"a leaf", Node("leaf"), true},
        {"a subtree", Node("subtree"), true},
        {"the top of the ladder", levels.front().second, false},
    };
    // Without a child of its own this node could not close a loop and nothing would be walked. The
    // extra node below it forces the full search up the ladder.
    ASSERT_TRUE(cases[1].child->AddChild(Node("below")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = VykNode::GetAncestryVisitCount();
        EXPECT_EQ(bottom->AddChild(c.child), c.accepted);
        // The bottom node has two ancestors on each of the 1499 levels above it, 2998 in all. One
        // visit per ancestor stays under the limit of 3000, while repeated visits soon pass it.
        EXPECT_LE(VykNode::GetAncestryVisitCount() - before, uint64_t(2 * kLevels));
    }
}

TEST_F(VykNodeTest, CountsChildrenAndRemovesThem)
{
    VykNode* root = Node("root");
    VykNode* child = Node("child");
    VykNode* grandchild = Node("grandchild");
    VykNode* stranger = Node("stranger");
    root->AddChild(child);
    child->AddChild(grandchild);
    // Attributes and materials are sources too but are not children.
    root->AddNodeAttribute(Attribute("attr"));
    root->AddMaterial(VykSurfaceMaterial::Create(mManager, "mat"));

    // Only the direct child counts without recursion. With it the grandchild is added, giving 2;
    // the attribute and the material appear in neither number.
    EXPECT_EQ(root->GetChildCount(false), 1);
    EXPECT_EQ(root->GetChildCount(true), 2);
    EXPECT_EQ(root->GetChild(0), child);
    EXPECT_EQ(root->GetChild(1), nullptr);
    EXPECT_EQ(root->GetChild(-1), nullptr);

    // RemoveChild hands back its argument even when that node was not a child, so the return value
    // does not tell whether anything was removed.
    EXPECT_EQ(root->RemoveChild(stranger), stranger);
    EXPECT_EQ(root->RemoveChild(nullptr), nullptr);
    EXPECT_EQ(root->RemoveChild(child), child);
    // The grandchild leaves the count together with its parent but stays attached to it: removal
    // cuts one connection, not the branch.
    EXPECT_EQ(root->GetChildCount(true), 0);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(grandchild->GetParent(), child);
}

// A wide parent's children by index follow every change of its sources:
// each step changes them, then every index is asked again (the later ones
// past the first entries, which are read differently), with the sources
// that are not nodes sitting among the children.
TEST_F(VykNodeTest, ChildrenByIndexFollowEveryChangeOfAWideParent)
{
    // The parent gets 40 children, with an attribute coming in after ten of them and a material
    // after twenty-five. A child's index therefore differs from its place among all sources: child
    // 10 has one other source before it and child 25 has two.
    constexpr int kChildren = 40;
    VykNode* parent = Node("parent");
    VykNode* other = Node("other");
    std::vector<VykNode*> expected;
    for (int i = 0; i < kChildren; ++i) {
        if (i == 10) {
            ASSERT_TRUE(parent->AddNodeAttribute(Attribute("attribute")));
        }
        if (i == 25)
            parent->AddMaterial(VykSurfaceMaterial::Create(mManager, "material"));
        expected.push_back(Node(("child" + std::to_string(i)).c_str()));
        ASSERT_TRUE(parent->AddChild(expected.back()));
    }
    // Keeps the expected list in step with the parent. The node must still be in the list, since
    // erasing the end iterator is undefined.
    const auto erase = [&](VykNode* node) { expected.erase(std::find(expected.begin(), expected.end(), node)); };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The changes pile up on one parent. The expected count runs 40, 39, 39, 39, 38, 37, 38, 37
    // and finally 2, so an index remembered from an earlier step would show up as a wrong child or
    // a wrong count.
    const Step steps[] = {
        {"as built", [] {}},
        {"a child among the first removed",
         [&] {
             VykNode* gone = expected[3];
             parent->RemoveChild(gone);
             erase(gone);
         }},
        {"a child past the first added again moves to the end",
         [&] {
             VykNode* moved = expected[30];
             ASSERT_TRUE(parent->AddChild(moved));
             erase(moved);
             expected.push_back(moved);
         }},
        {"a first child added again moves to the end",
         [&] {
             VykNode* moved = expected[0];
             ASSERT_TRUE(parent->AddChild(moved));
             erase(moved);
             expected.push_back(moved);
         }},
        {"a child taken by another parent",
         [&] {
             // The child is not removed from this parent explicitly. Being added to the other one
             // must take it out here too, with the later children moving up one index.
             VykNode* taken = expected[20];
             ASSERT_TRUE(other->AddChild(taken));
             erase(taken);
         }},
        {"a child destroyed",
         [&] {
             VykNode* gone = expected[17];
             erase(gone);
             gone->Destroy();
         }},
        {"a new child",
         [&] {
             expected.push_back(Node("late"));
             ASSERT_TRUE(parent->AddChild(expected.back()));
         }},
        {"the last child removed",
         [&] {
             // The last child at this point is the node "late" that the previous step added, so
             // the end of the list is tested once growing and once shrinking.
             VykNode* gone = expected.back();
             parent->RemoveChild(gone);
             erase(gone);
         }},
        {"all but two children removed",
         [&] {
             while (expected.size() > 2) {
                 parent->RemoveChild(expected.front());
                 expected.erase(expected.begin());
             }
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const int count = static_cast<int>(expected.size());
        ASSERT_EQ(parent->GetChildCount(), count);
        // From the last index down, then up: the answers do not depend on
        // the order they are asked in.
        for (int i = count - 1; i >= 0; --i)
            EXPECT_EQ(parent->GetChild(i), expected[size_t(i)]) << i;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(static_cast<const VykNode*>(parent)->GetChild(i), expected[size_t(i)]) << i;
        // Besides the direct neighbours of the valid range this asks index 50, beyond the original
        // width. Once the list has shrunk to 2, the indices past the end were valid earlier and
        // must now give null.
        for (const int outside : {-1, count, count + 1, kChildren + 10})
            EXPECT_EQ(parent->GetChild(outside), nullptr) << outside;
        // The attribute and the material have to survive all the changes to the children around
        // them.
        EXPECT_EQ(parent->GetNodeAttributeCount(), 1);
        EXPECT_EQ(parent->GetMaterialCount(), 1);
    }
}

TEST_F(VykNodeTest, FindsDescendantsByNameDepthFirst)
{
    // root: a(target(x)), target, self-named "root" below nothing
    VykNode* root = Node("root");
    VykNode* a = Node("a");
    VykNode* deepTarget = Node("target");
    VykNode* x = Node("x");
    VykNode* shallowTarget = Node("target");
    root->AddChild(a);
    a->AddChild(deepTarget);
    deepTarget->AddChild(x);
    root->AddChild(shallowTarget);
    // Only the current name changes; the initial name given at creation remains "x". The table
    // below uses both to show that the last argument of FindChild chooses which one is compared.
    x->SetName("renamed");

    // Two nodes are called "target" so that the result shows the search order: the deeper one is
    // found first in a recursive search because its branch comes earlier, although the other is
    // closer to the root.
    const struct {
        const char* name;
        bool recursive;
        bool initialName;
        VykNode* expected;
    } cases[] = {
        {"target", true, false, deepTarget},     // pre-order reaches a's subtree first
        {"target", false, false, shallowTarget}, // direct children only
        {"x", false, false, nullptr},            // a grandchild is not a child
        {"x", true, false, nullptr},             // renamed away
        {"x", true, true, x},                    // still found by its initial name
        {"renamed", true, false, x},
        {"root", true, false, nullptr},          // never the node itself
        {"Target", true, false, nullptr},        // byte for byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.recursive ? " recursive" : "") + (c.initialName ? " initial" : ""));
        EXPECT_EQ(root->FindChild(c.name, c.recursive, c.initialName), c.expected);
    }
}

TEST_F(VykNodeTest, ChildJoinsTheSceneOfItsParentAndStaysAfterRemoval)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    VykNode* parent = VykNode::Create(scene, "parent");
    VykNode* child = Node("child");
    VykNull* attribute = Attribute("attr");
    // Attached while the child is still outside any scene, so the later join has to carry along
    // what already hangs on the child.
    child->AddNodeAttribute(attribute);
    ASSERT_EQ(child->GetScene(), nullptr);

    ASSERT_TRUE(parent->AddChild(child));
    EXPECT_EQ(child->GetScene(), scene);
    EXPECT_EQ(attribute->GetScene(), scene);

    // Removal ends the parent relation only. The child remains a member of the scene it was
    // brought into and does not return to having none.
    parent->RemoveChild(child);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetScene(), scene);
}

TEST_F(VykNodeTest, TargetsHoldOneNodeOnly)
{
    using Setter = bool (VykNode::*)(VykNode*);
    using Getter = VykNode* (VykNode::*)() const;
    const struct {
        const char* property;
        Setter set;
        Getter get;
    } cases[] = {
        {"LookAtProperty", &VykNode::SetTarget, &VykNode::GetTarget},
        {"UpVectorProperty", &VykNode::SetTargetUp, &VykNode::GetTargetUp},
    };
    // Both target kinds go through the same steps by member pointer, so the look-at target and the
    // up target are held to the same rules.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        VykNode* node = Node("aimer");
        VykNode* first = Node("first");
        VykNode* second = Node("second");
        const VykProperty property = node->FindProperty(c.property);
        ASSERT_TRUE(property.IsValid());

        EXPECT_TRUE((node->*c.set)(first));
        // The second call replaces the first target instead of adding to it: the property still
        // has one source, which is the later node.
        EXPECT_TRUE((node->*c.set)(second));
        EXPECT_EQ((node->*c.get)(), second);
        EXPECT_EQ(property.GetSrcObjectCount(), 1);

        // Null is how a target is cleared. The call returns false although it did its work, so
        // that result must not be read as "nothing changed".
        EXPECT_FALSE((node->*c.set)(nullptr));
        EXPECT_EQ(property.GetSrcObjectCount(), 0);
        EXPECT_EQ((node->*c.get)(), nullptr);

        // A source that is not a node is not a target.
        ASSERT_TRUE(node->FindProperty(c.property).ConnectSrcObject(VykSurfaceMaterial::Create(mManager, "m")));
        // The property itself accepts a source of another class when connected directly. The
        // getter has to check the class and answer null, not hand out a material as a node.
        EXPECT_EQ((node->*c.get)(), nullptr);
    }
}

TEST_F(VykNodeTest, NewNodeIsVisibleWhenItsClassPageIsNot)
{
    // A node keeps its own visibility when the class page it reads from no
    // longer holds the default.
    ASSERT_NE(Node("first"), nullptr);
    VykPropertyHandle* classRoot = VykNode::ClassId.GetRootProperty(mManager);
    ASSERT_TRUE(classRoot && classRoot->IsValid());
    VykProperty classVisibility = VykProperty(*classRoot).Find("Visibility");
    ASSERT_TRUE(classVisibility.IsValid());
    // Changes the value that the class's own property holds, which a node without its own value
    // would read.
    ASSERT_TRUE(classVisibility.Set(0.25));
    VykNode* node = Node("later");
    ASSERT_NE(node, nullptr);
    // The number is read instead of the GetVisibility result, so that a 0.25 coming through from
    // the class property would be seen as such.
    EXPECT_DOUBLE_EQ(node->FindProperty("Visibility").GetDouble(), 1.0);
}

TEST_F(VykNodeTest, VisibilityReadsZeroAsHiddenAndNanAsVisible)
{
    VykNode* node = Node("node");
    EXPECT_TRUE(node->SetVisibility(false));
    EXPECT_FALSE(node->GetVisibility());
    EXPECT_TRUE(node->SetVisibility(true));
    EXPECT_TRUE(node->GetVisibility());
    // NaN compares unequal to everything, zero included, so a test for "not zero" counts it as
    // visible. The value goes through the property because SetVisibility takes only a bool.
    node->FindProperty("Visibility").Set(std::nan(""), false);
    EXPECT_TRUE(node->GetVisibility());
}

TEST_F(VykNodeTest, InheritTypeReachesPropertyAndTransform)
{
    VykNode* node = Node("node");
    node->SetInheritType(2);
    int32_t type = -1;
    node->GetInheritType(type);
    EXPECT_EQ(type, 2);
    // The type is kept both as a property and in the node's transform. One setter call has to
    // update both, or evaluation would use a different type from the one the getter reports.
    EXPECT_EQ(node->GetTransform().GetInheritType(), 2);
}

TEST_F(VykNodeTest, CopyTakesSettingsButNoRelations)
{
    VykNode* source = Node("source");
    source->SetShadingMode(5);
    source->cullingMode = 2;
    source->SetVisibility(false);
    source->SetPostTargetRotation(VykVector4(1, 2, 3, 0));
    source->SetTargetUpVectorRotation(VykVector4(4, 5, 6, 0));
    // Values go into two different pivot sets, set 0 and set 1, so a copy that handles only the
    // first set is caught.
    source->GetPivots().SetVector(0, VykPivotVector::RotationPivot, VykVector4(7, 8, 9, 0));
    source->GetPivots().SetVector(1, VykPivotVector::GeometricScaling, VykVector4(2, 2, 2, 0));
    source->AddChild(Node("sourceChild"));
    source->AddNodeAttribute(Attribute("sourceAttr"));

    VykNode* target = Node("target");
    VykNode* targetChild = Node("targetChild");
    target->AddChild(targetChild);
    VykNode* parent = Node("parent");
    parent->AddChild(target);

    // The target already has a parent and a child of its own. These must stay as they are, and the
    // source's child and attribute must not come along.
    EXPECT_EQ(&target->Copy(*source), target);
    EXPECT_EQ(target->GetShadingMode(), 5);
    EXPECT_EQ(target->cullingMode, 2);
    EXPECT_FALSE(target->GetVisibility());
    EXPECT_EQ(target->GetPostTargetRotation(), VykVector4(1, 2, 3, 0));
    EXPECT_EQ(target->GetTargetUpVectorRotation(), VykVector4(4, 5, 6, 0));
    EXPECT_EQ(target->GetPivots().GetVector(0, VykPivotVector::RotationPivot), VykVector4(7, 8, 9, 0));
    // The copied vector alone is not enough: the transform also tracks whether a rotation pivot is
    // in use, and that has to follow the copy.
    EXPECT_TRUE(target->GetTransform().HasRotationPivot());
    EXPECT_EQ(target->GetPivots().GetVector(1, VykPivotVector::GeometricScaling), VykVector4(2, 2, 2, 0));
    EXPECT_EQ(target->GetParent(), parent);
    EXPECT_EQ(ChildNames(target), "targetChild");
    EXPECT_EQ(target->GetNodeAttributeCount(), 0);

    // Another class: nothing happens.
    VykNull* other = Attribute("other");
    VykNode* untouched = Node("untouched");
    // Copying from an object of another class returns the node itself without an error, so callers
    // get no sign that nothing was copied.
    EXPECT_EQ(&untouched->Copy(*other), untouched);
    EXPECT_EQ(untouched->GetShadingMode(), 3);
    EXPECT_STREQ(untouched->GetName(), "untouched");
}

TEST_F(VykNodeTest, DestroyTakesOwnedSourcesOnly)
{
    VykNode* parent = Node("parent");
    VykNode* child = Node("child");
    VykNode* neighbour = Node("neighbour");
    VykNull* own = Attribute("own");
    VykNull* shared = Attribute("shared");
    parent->AddChild(child);
    parent->AddNodeAttribute(own);
    parent->AddNodeAttribute(shared);
    // The shared attribute now has two holders. Destroying the first must only disconnect it,
    // while the attribute held by that node alone goes with it.
    neighbour->AddNodeAttribute(shared);
    // The ids are read before the destruction, because afterwards these pointers may no longer be
    // followed.
    const uint64_t ownId = own->GetUniqueID();
    // A constraint or deformer source goes with the node; a material stays
    // unless the destroy is recursive.
    VykConstraint* constraint = VykConstraint::Create(mManager, "constraint");
    VykDeformer* deformer = VykDeformer::Create(mManager, "deformer");
    VykSurfaceMaterial* material = VykSurfaceMaterial::Create(mManager, "material");
    ASSERT_TRUE(parent->GetRootProperty().ConnectSrcObject(constraint));
    ASSERT_TRUE(parent->GetRootProperty().ConnectSrcObject(deformer));
    ASSERT_EQ(parent->AddMaterial(material), 0);
    const uint64_t constraintId = constraint->GetUniqueID();
    const uint64_t deformerId = deformer->GetUniqueID();

    parent->Destroy(false);
    EXPECT_FALSE(IsAlive(ownId));
    EXPECT_FALSE(IsAlive(constraintId));
    EXPECT_FALSE(IsAlive(deformerId));
    ASSERT_TRUE(IsAlive(material->GetUniqueID()));
    // The material is still alive but no longer has a destination, so no connection to the
    // destroyed node is left behind.
    EXPECT_EQ(material->GetRootProperty().GetDstObjectCount(), 0);
    ASSERT_TRUE(IsAlive(child->GetUniqueID()));
    // A plain destroy does not go down the tree: the child survives as a node without a parent.
    EXPECT_EQ(child->GetParent(), nullptr);
    ASSERT_TRUE(IsAlive(shared->GetUniqueID()));
    EXPECT_EQ(neighbour->GetNodeAttribute(), shared);

    VykNode* grandchild = Node("grandchild");
    child->AddChild(grandchild);
    const uint64_t grandchildId = grandchild->GetUniqueID();
    const uint64_t childId = child->GetUniqueID();
    VykNode* top = Node("top");
    top->AddChild(child);
    top->AddMaterial(material);
    const uint64_t materialId = material->GetUniqueID();
    // With the recursive flag the destruction covers the child and the grandchild below it, and
    // the material as well, which the plain form spared above.
    top->Destroy(true);
    EXPECT_FALSE(IsAlive(childId));
    EXPECT_FALSE(IsAlive(grandchildId));
    EXPECT_FALSE(IsAlive(materialId));
}

TEST_F(VykNodeTest, MaterialsAreCountedAndFoundByName)
{
    VykNode* node = Node("node");
    VykSurfaceMaterial* red = VykSurfaceMaterial::Create(mManager, "red");
    VykSurfaceMaterial* blue = VykSurfaceMaterial::Create(mManager, "blue");
    node->AddChild(Node("child")); // other sources do not shift material indices
    EXPECT_EQ(node->AddMaterial(red), 0);
    EXPECT_EQ(node->AddMaterial(blue), 1);
    // The return value is the material's index in both the new and the repeated case, so 0 here
    // means "already first" and not "added". Only -1 stands for a refusal.
    EXPECT_EQ(node->AddMaterial(red), 0); // already attached: its index, no duplicate
    EXPECT_EQ(node->AddMaterial(nullptr), -1);
    EXPECT_EQ(node->GetMaterialCount(), 2);
    EXPECT_EQ(node->GetMaterial(1), blue);
    EXPECT_EQ(node->GetMaterialIndex("blue"), 1);
    EXPECT_EQ(node->GetMaterialIndex("green"), -1);

    EXPECT_TRUE(node->RemoveMaterial(red));
    EXPECT_FALSE(node->RemoveMaterial(red));
    // Indices are positions and not fixed handles: once the material before it is gone, blue moves
    // from 1 to 0. An index kept across a removal has to be looked up again.
    EXPECT_EQ(node->GetMaterialIndex("blue"), 0);
    node->RemoveAllMaterials();
    EXPECT_EQ(node->GetMaterialCount(), 0);
    EXPECT_EQ(node->GetChildCount(), 1);
}

TEST_F(VykNodeTest, TargetRotationsReadBackWithEveryBitAndStartAtZero)
{
    // Negative zero equals zero under ==, so a plain comparison could not tell whether its sign
    // survived storing and copying.
    const double negativeZero = std::copysign(0.0, -1.0);
    // The last entry is zero again on purpose of order: it comes after (1, 2, 3, 0), so the
    // setters have to overwrite an earlier rotation and not treat zero as "nothing to store".
    const VykVector4 cases[] = {
        VykVector4(0, 0, 0, 0),
        VykVector4(negativeZero, 0, 0, 0),
        VykVector4(0, 0, 0, negativeZero),
        VykVector4(1, 2, 3, 0),
        VykVector4(0, 0, 0, 0),
    };
    const auto sameBits = [](const VykVector4& a, const VykVector4& b) {
        // Compares raw bytes, which separates negative from positive zero where == would not.
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    VykNode* fresh = Node("fresh");
    EXPECT_TRUE(sameBits(fresh->GetPostTargetRotation(), VykVector4()));
    EXPECT_TRUE(sameBits(fresh->GetTargetUpVectorRotation(), VykVector4()));
    VykNode* node = Node("node");
    VykNode* copy = Node("copy");
    for (const VykVector4& value : cases) {
        node->SetPostTargetRotation(value);
        // The components are reversed so that the two rotations differ where the value is not
        // symmetric: (1, 2, 3, 0) is stored with (0, 3, 2, 1) beside it. Mixing up the two would
        // then fail the check.
        node->SetTargetUpVectorRotation(VykVector4(value[3], value[2], value[1], value[0]));
        EXPECT_TRUE(sameBits(node->GetPostTargetRotation(), value)) << value[0] << " " << value[1];
        EXPECT_TRUE(sameBits(node->GetTargetUpVectorRotation(), VykVector4(value[3], value[2], value[1], value[0])));
        copy->Copy(*node);
        EXPECT_TRUE(sameBits(copy->GetPostTargetRotation(), value));
        EXPECT_TRUE(sameBits(copy->GetTargetUpVectorRotation(), node->GetTargetUpVectorRotation()));
    }
    // Setting zero on a node that never held a rotation changes nothing else.
    fresh->SetPostTargetRotation(VykVector4());
    EXPECT_EQ(fresh->GetChildNameCount(), 0);
    EXPECT_EQ(fresh->GetCharacterLinkCount(), 0);
    EXPECT_EQ(fresh->GetChildName(0), nullptr);
}

TEST_F(VykNodeTest, ChildNamesAreKeptInOrderAndCheckedOnRead)
{
    VykNode* node = Node("node");
    // The call returns the position of the new name, counted from 0, which is the index
    // GetChildName takes.
    EXPECT_EQ(node->AddChildName("one"), 0);
    EXPECT_EQ(node->AddChildName("two"), 1);
    EXPECT_EQ(node->GetChildNameCount(), 2);
    EXPECT_STREQ(node->GetChildName(1), "two");
    EXPECT_EQ(node->GetChildName(2), nullptr);
    EXPECT_EQ(node->GetChildName(-1), nullptr);
}

TEST_F(VykNodeTest, FirstAttributeBecomesDefaultAndDuplicatesAreRefused)
{
    VykNode* node = Node("node");
    VykNull* a = Attribute("A");
    VykNull* b = Attribute("B");
    EXPECT_FALSE(node->AddNodeAttribute(nullptr));
    EXPECT_TRUE(node->AddNodeAttribute(a));
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
    EXPECT_EQ(node->GetNodeAttribute(), a);
    EXPECT_TRUE(node->AddNodeAttribute(b));
    // Only the first attribute selects itself as default. Adding more leaves the index where it
    // was.
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
    // The same attribute is refused a second time, and the count of 2 below shows that no
    // duplicate entry was made.
    EXPECT_FALSE(node->AddNodeAttribute(a));
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);
    EXPECT_EQ(node->GetNodeAttributeByIndex(1), b);
    EXPECT_EQ(node->GetNodeAttributeByIndex(2), nullptr);
    EXPECT_STREQ(node->GetTypeName(), "Null");
}

TEST_F(VykNodeTest, AttributesAndChildrenAreFoundAmongEachOtherHoweverManyThereAre)
{
    // The attributes sit among the children, the other sources of the
    // node's root: before, between and after them, in lists short and long.
    for (const int others : {0, 3, 15, 16, 17, 40}) {
        SCOPED_TRACE(others);
        VykNode* node = Node("node");
        std::vector<VykNode*> children;
        const auto addChildren = [&](int count) {
            for (int i = 0; i < count; ++i) {
                children.push_back(Node("child"));
                ASSERT_TRUE(node->AddChild(children.back()));
            }
        };
        VykNull* a = Attribute("A");
        VykNull* b = Attribute("B");
        VykNull* c = Attribute("C");
        ASSERT_TRUE(node->AddNodeAttribute(a));
        addChildren(others);
        ASSERT_TRUE(node->AddNodeAttribute(b));
        addChildren(others);
        ASSERT_TRUE(node->AddNodeAttribute(c));
        EXPECT_FALSE(node->AddNodeAttribute(b));
        // Children are counted without the three attributes, so the total is twice the group size,
        // and 0 leaves attributes only.
        ASSERT_EQ(node->GetChildCount(), 2 * others);
        for (int i = 0; i < 2 * others; ++i)
            EXPECT_EQ(node->GetChild(i), children[i]) << "child " << i;
        EXPECT_EQ(node->GetChild(2 * others), nullptr);
        if (others > 0) {
            // The node is the ancestor of its own last child, so this would close a loop. The
            // refusal must also leave the child where it is.
            EXPECT_FALSE(children.back()->AddChild(node));
            EXPECT_EQ(children.back()->GetParent(), node);
        }
        ASSERT_EQ(node->GetNodeAttributeCount(), 3);
        const VykNull* expected[] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(node->GetNodeAttributeByIndex(i), expected[i]);
            // The index counts attributes alone: C is number 2 however many children are connected
            // before it.
            EXPECT_EQ(node->GetNodeAttributeIndex(expected[i]), i);
        }
        EXPECT_EQ(node->GetNodeAttributeByIndex(3), nullptr);
        EXPECT_EQ(node->GetNodeAttribute(), a);
        // Removing A leaves B and C. The default index stays 0 and now names B, and C moves down
        // to 1.
        EXPECT_EQ(node->RemoveNodeAttribute(a), a);
        EXPECT_EQ(node->GetNodeAttribute(), b);
        EXPECT_EQ(node->GetNodeAttributeByIndex(1), c);
        EXPECT_EQ(b->GetNode(0), node);
        // The connection has to be gone from both ends: B still knows its node, while A no longer
        // reports any.
        EXPECT_EQ(a->GetNodeCount(), 0);
    }
}

TEST_F(VykNodeTest, AddingTheFirstAttributeClearsTheStatusOnlyWhenItSetsTheDefault)
{
    VykNode* node = Node("node");
    VykStatus status;
    // The code is set to an error beforehand, so a later reading tells whether the call wrote to
    // the status or left it alone.
    status.SetCode(VykStatus::IndexOutOfRange);
    EXPECT_FALSE(node->AddNodeAttribute(nullptr, &status));
    EXPECT_EQ(status.GetCode(), VykStatus::IndexOutOfRange);
    EXPECT_TRUE(node->AddNodeAttribute(Attribute("A"), &status));
    // Setting the default is what writes Success here. The second attribute changes no default, so
    // the old error code stays even though the call returns true; callers should go by the return
    // value.
    EXPECT_EQ(status.GetCode(), VykStatus::Success);
    status.SetCode(VykStatus::IndexOutOfRange);
    EXPECT_TRUE(node->AddNodeAttribute(Attribute("B"), &status));
    EXPECT_EQ(status.GetCode(), VykStatus::IndexOutOfRange);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
}

TEST_F(VykNodeTest, RemovingAttributesKeepsTheDefaultIndexInStep)
{
    // Each case: attributes, starting default, removals (by letter, or by
    // index when a digit), default index and default name after each.
    const struct {
        const char* attributes;
        int startDefault;
        std::vector<std::string> removals;
        std::vector<int> defaults;
        std::vector<std::string> defaultNames;
    } cases[] = {
        {"ABC", 2, {"A", "C"}, {1, 0}, {"C", "B"}},
        {"AB", 0, {"A", "B"}, {0, 0}, {"B", "(none)"}},
        {"AB", 1, {"B"}, {0}, {"A"}},
        {"ABC", 0, {"C"}, {0}, {"A"}},
        {"AB", 1, {"5"}, {1}, {"B"}}, // past the end: nothing removed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " default " + std::to_string(c.startDefault));
        std::vector<VykNodeAttribute*> attributes;
        VykNode* node = NodeWithAttributes(c.attributes, attributes);
        ASSERT_TRUE(node->SetDefaultNodeAttributeIndex(c.startDefault));
        for (size_t i = 0; i < c.removals.size(); ++i) {
            const std::string& removal = c.removals[i];
            // A removal that starts with a digit is an index and anything else is a letter. The
            // only index used is past the end, so that branch expects null and an unchanged
            // default.
            if (std::isdigit(static_cast<unsigned char>(removal[0]))) {
                EXPECT_EQ(node->RemoveNodeAttributeByIndex(std::stoi(removal)), nullptr);
            } else {
                VykNodeAttribute* attribute = attributes[removal[0] - 'A'];
                EXPECT_EQ(node->RemoveNodeAttribute(attribute), attribute);
                // Removal detaches the attribute without destroying it, so it can still be used or
                // attached elsewhere.
                EXPECT_TRUE(IsAlive(attribute->GetUniqueID()));
            }
            EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), c.defaults[i]);
            EXPECT_EQ(DefaultName(node), c.defaultNames[i]);
        }
    }
}

TEST_F(VykNodeTest, SettingTheDefaultIndexChecksTheRange)
{
    std::vector<VykNodeAttribute*> attributes;
    VykNode* node = NodeWithAttributes("AB", attributes);
    // The value -1, which a node without attributes reports, cannot be set by hand. 2 is the first
    // index past the two attributes. All are refused and leave the default at 0.
    for (int index : {-1, 2, 7}) {
        VykStatus status;
        EXPECT_FALSE(node->SetDefaultNodeAttributeIndex(index, &status));
        EXPECT_EQ(status.GetCode(), VykStatus::IndexOutOfRange);
        EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
    }
    // Starts with an error code so that the successful call has to be seen clearing it.
    VykStatus status(VykStatus::UnknownError);
    EXPECT_TRUE(node->SetDefaultNodeAttributeIndex(1, &status));
    EXPECT_EQ(status.GetCode(), 0);
    EXPECT_EQ(node->GetNodeAttribute(), attributes[1]);

    VykStatus lookup;
    EXPECT_EQ(node->GetNodeAttributeIndex(nullptr, &lookup), -1);
    EXPECT_EQ(lookup.GetCode(), VykStatus::InvalidParameter);
    // Null and an attribute that is not attached both return -1. Only the status tells them apart:
    // InvalidParameter for null, UnknownError with a message for the other.
    EXPECT_EQ(node->GetNodeAttributeIndex(Attribute("stranger"), &lookup), -1);
    EXPECT_EQ(lookup.GetCode(), VykStatus::UnknownError);
    EXPECT_STREQ(lookup.GetErrorString(), "Cannot find node attribute");
    EXPECT_EQ(node->GetNodeAttributeIndex(attributes[1], &lookup), 1);
    EXPECT_EQ(lookup.GetCode(), 0);
}

TEST_F(VykNodeTest, SetNodeAttributeReplacesTheListAndHandsBackTheDefault)
{
    std::vector<VykNodeAttribute*> attributes;
    VykNode* node = NodeWithAttributes("AB", attributes);
    node->SetDefaultNodeAttributeIndex(1);
    const uint64_t aId = attributes[0]->GetUniqueID();
    VykNull* c = Attribute("C");

    // The former default, B, is returned detached and still alive, so it is now up to the caller.
    // A was attached too but was not the default, and it is destroyed along the way; its id was
    // read earlier for that reason.
    EXPECT_EQ(node->SetNodeAttribute(c), attributes[1]);
    EXPECT_TRUE(IsAlive(attributes[1]->GetUniqueID()));
    EXPECT_EQ(attributes[1]->GetRootProperty().GetDstObjectCount(), 0);
    EXPECT_FALSE(IsAlive(aId));
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    EXPECT_EQ(node->GetNodeAttribute(), c);

    // An attached attribute is only selected.
    VykNull* d = Attribute("D");
    node->AddNodeAttribute(d);
    // D is already in the list, so nothing is replaced: the index moves to 1 and null is returned,
    // because no attribute was given up.
    EXPECT_EQ(node->SetNodeAttribute(d), nullptr);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 1);
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);

    // Null empties the list and leaves the index.
    EXPECT_EQ(node->SetNodeAttribute(nullptr), d);
    EXPECT_EQ(node->GetNodeAttributeCount(), 0);
    // The index keeps its old value 1 although the list is empty, so a valid-looking index does
    // not mean there is an attribute. GetNodeAttribute copes with this by answering null.
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 1);
    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
}

TEST_F(VykNodeTest, SetNodeAttributeNeverDestroysAnAttributeAnotherNodeHolds)
{
    VykNull* shared = Attribute("shared");
    VykNull* own = Attribute("own");
    VykNode* node = Node("node");
    VykNode* neighbour = Node("neighbour");
    node->AddNodeAttribute(shared);
    node->AddNodeAttribute(own);
    node->SetDefaultNodeAttributeIndex(1);
    neighbour->AddNodeAttribute(shared);

    // The shared attribute is not the default, the position in which the previous test loses one.
    // Here the neighbour's hold keeps it alive, and it is merely disconnected from this node.
    EXPECT_EQ(node->SetNodeAttribute(Attribute("new")), own);
    ASSERT_TRUE(IsAlive(shared->GetUniqueID()));
    EXPECT_EQ(neighbour->GetNodeAttribute(), shared);
    EXPECT_EQ(node->GetNodeAttributeIndex(shared), -1);
}

TEST_F(VykNodeTest, TypedGettersFollowTheDefaultOrTheGeometryRule)
{
    VykNode* node = Node("node");
    VykNurbsSurface* surface = VykNurbsSurface::Create(mManager, "surface");
    VykLight* light = VykLight::Create(mManager, "light");
    VykMesh* mesh = VykMesh::Create(mManager, "mesh");
    VykCamera* camera = VykCamera::Create(mManager, "camera");
    // The order fixes the indices used below: surface 0, light 1, mesh 2, camera 3, with the
    // surface as the default to begin with.
    node->AddNodeAttribute(surface);
    node->AddNodeAttribute(light);
    node->AddNodeAttribute(mesh);
    node->AddNodeAttribute(camera);

    EXPECT_EQ(node->GetGeometry(), surface);
    EXPECT_EQ(node->GetNurbsSurface(), surface);
    // The mesh is found although the surface is the default, while the light is not. GetMesh looks
    // through the attributes, whereas GetLight answers only for the default one.
    EXPECT_EQ(node->GetMesh(), mesh);
    EXPECT_EQ(node->GetLight(), nullptr);
    EXPECT_STREQ(node->GetTypeName(), "NurbsSurface");

    node->SetDefaultNodeAttributeIndex(1);
    EXPECT_EQ(node->GetLight(), light);
    EXPECT_EQ(node->GetCamera(), nullptr);
    // With the light as default there is no geometry to report from GetGeometry, yet GetMesh still
    // finds the mesh at index 2. The two cannot stand in for each other.
    EXPECT_EQ(node->GetGeometry(), nullptr);
    EXPECT_EQ(node->GetMesh(), mesh);
    EXPECT_EQ(node->GetNull(), nullptr);

    node->SetDefaultNodeAttributeIndex(3);
    EXPECT_EQ(node->GetCamera(), camera);
    // An ordinary camera is not passed off as a stereo camera, even when it is the default.
    EXPECT_EQ(node->GetCameraStereo(), nullptr);
}

TEST_F(VykNodeTest, PropertyWritesInvalidateTheNodeStateOfTheSceneEvaluator)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykAnimEvaluator* evaluator = scene->GetAnimationEvaluator();
    ASSERT_NE(evaluator, nullptr);
    VykNode* inScene = VykNode::Create(scene, "inScene");
    VykNode* other = VykNode::Create(scene, "other");
    ASSERT_EQ(inScene->GetAnimationEvaluator(), evaluator);
    // The evaluations give both nodes a valid state. Without them there would be nothing for the
    // write below to invalidate.
    inScene->EvaluateGlobalTransform();
    other->EvaluateGlobalTransform();

    inScene->SetVisibility(false);
    // The state stays in place and is only marked as not valid, so finding a state is not enough:
    // its flag has to be read as well.
    ASSERT_NE(evaluator->GetEvalState()->FindNodeState(inScene), nullptr);
    EXPECT_FALSE(evaluator->GetEvalState()->FindNodeState(inScene)->valid);
    EXPECT_TRUE(evaluator->GetEvalState()->FindNodeState(other)->valid);
}

// States the scene's evaluator made for a node it was asked about directly
// (the node's own evaluation calls never ran) are dropped by each write that
// reaches the node: to it, to a node above, or a move to another parent.
TEST_F(VykNodeTest, WritesDropStatesTheEvaluatorMadeWithoutAskingTheNode)
{
    struct Case
    {
        const char* what;
        // A plain function pointer suffices because the lambdas in the table capture nothing and
        // get all nodes through the family.
        void (*write)(const Family& f);
    };
    const Case cases[] = {
        {"the child's translation",
         [](const Family& f) {
             f.child->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1.0, 2.0, 3.0));
         }},
        {"a pivot of the grandparent", [](const Family& f) { f.grand->SetRotationPivot(0, {1, 0, 0, 0}); }},
        {"the parent's inherit type", [](const Family& f) { f.parent->SetInheritType(2); }},
        {"the child moved under the aunt", [](const Family& f) { f.aunt->AddChild(f.child); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykAnimEvaluator* evaluator = scene->GetAnimationEvaluator();
        ASSERT_NE(evaluator, nullptr);
        const Family f = MakeFamily(scene);
        const auto valid = [evaluator](VykNode* node) {
            // A missing state and an invalid one both count as "not valid", since either makes the
            // evaluator compute again.
            const auto* state = evaluator->GetEvalState()->FindNodeState(node);
            return state && state->valid;
        };
        // Asks the evaluator itself, not the node. Evaluating the child also leaves a valid state
        // for the grandparent, as its global transform goes into the child's.
        evaluator->GetNodeGlobalTransform(f.child, VykTime());
        ASSERT_TRUE(valid(f.child));
        ASSERT_TRUE(valid(f.grand));
        c.write(f);
        EXPECT_FALSE(valid(f.child));
        scene->Destroy();
    }
}

// Writes reach the evaluator of the scene the node is in at the time of the
// write, however often it moves between scenes.
TEST_F(VykNodeTest, PropertyWritesFollowTheNodeFromSceneToScene)
{
    VykScene* first = VykScene::Create(mManager, "first");
    VykScene* second = VykScene::Create(mManager, "second");
    VykNode* node = VykNode::Create(first, "node");
    // Whether the scene's evaluator holds a state of the node that is valid.
    auto validIn = [node](VykScene* scene) {
        const auto* state = scene->GetAnimationEvaluator()->GetEvalState()->FindNodeState(node);
        return state && state->valid;
    };
    struct Step
    {
        const char* what;
        VykScene* leave;
        VykScene* join;
    };
    const Step steps[] = {
        {"stays in the first scene", nullptr, nullptr},
        {"moves to the second scene", first, second},
        {"writes again in the same scene", nullptr, nullptr},
        {"back to the first scene", second, first},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.leave) {
            // A move cuts the old scene's connection and then makes the new one. In between the
            // node belongs to no scene, and the visibility write there has to work as well.
            ASSERT_TRUE(step.leave->GetRootProperty().DisconnectSrcObject(node));
            node->SetVisibility(true);
            ASSERT_TRUE(step.join->GetRootProperty().ConnectSrcObject(node));
        }
        VykScene* scene = node->GetScene();
        ASSERT_NE(scene, nullptr);
        node->EvaluateGlobalTransform();
        ASSERT_TRUE(validIn(scene));
        // In the steps without a move the node is already hidden, so this writes the value it has.
        // The state must become invalid all the same.
        node->SetVisibility(false);
        EXPECT_FALSE(validIn(scene));
        // Evaluated again because the first write left the state invalid; otherwise the
        // translation write would have nothing to show.
        node->EvaluateGlobalTransform();
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1.0, 2.0, 3.0));
        EXPECT_FALSE(validIn(scene));
    }
}

TEST_F(VykNodeTest, InASceneAChangeToANodeReachesItsWholeSubtree)
{
    // Translations: grand (1,0,0), parent (0,1,0), child (0,0,1).
    struct Case
    {
        const char* change;
        std::function<void(Family&)> apply;
        VykVector4 child; // the child's global translation afterwards
    };
    const auto translate = [](VykNode* node, double x, double y, double z) {
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(x, y, z));
    };
    // Before each change the child is at (1, 1, 1), the sum of the three translations. Moving the
    // grandparent to x = 5 gives (5, 1, 1); leaving out the parent drops its y, giving (1, 0, 1);
    // and leaving the parent with no other keeps only (0, 0, 1).
    const Case cases[] = {
        {"grandparent moves", [&](Family& n) { translate(n.grand, 5, 0, 0); }, {5, 1, 1, 0}},
        {"parent moves and is evaluated first",
         [&](Family& n) {
             translate(n.parent, 0, 2, 0);
             // This makes the parent's state valid again while the child's is still old. The child
             // must not take a valid parent as a sign that its own state is current.
             n.parent->EvaluateGlobalTransform();
         },
         {1, 2, 1, 0}},
        {"child moves under the grandparent", [](Family& n) { n.grand->AddChild(n.child); }, {1, 0, 1, 0}},
        {"child moves under the aunt", [](Family& n) { n.aunt->AddChild(n.child); }, {1, 0, 1, 0}},
        {"child leaves its parent", [](Family& n) { n.parent->RemoveChild(n.child); }, {0, 0, 1, 0}},
        {"parent stores a rotation offset",
         [](Family& n) { n.parent->SetRotationOffset(0, VykVector4(0, 3, 0, 0)); }, {1, 4, 1, 0}},
        {"parent stores a translation limit",
         [](Family& n) {
             // The parent's y of 1 is below the minimum 6 and is raised to it, giving (1, 6, 1).
             // The limit applies because TranslationActive is switched on for the parent before
             // the change.
             n.parent->GetTranslationLimits().SetMinYActive(true);
             n.parent->GetTranslationLimits().SetMin(VykVector4(0, 6, 0, 0));
         },
         {1, 6, 1, 0}},
        {"parent reloads its records from its properties",
         [](Family& n) {
             n.parent->GetNodeProperties()[VykNodeProperty::RotationOffset].Set(VykDouble3(0, 2, 0));
             // The evaluation in the middle makes the child's state valid again after the property
             // write. The reload that follows must therefore invalidate it by itself; the offset 2
             // then adds to the parent's y of 1 to give 3.
             n.child->EvaluateGlobalTransform();
             n.parent->UpdatePivotsAndLimitsFromProperties();
         },
         {1, 3, 1, 0}},
        {"parent loads pivot set 1",
         [](Family& n) {
             n.parent->SetRotationOffset(1, VykVector4(0, 0, 9, 0));
             // Evaluating here renews the child's state after the write to set 1, so only loading
             // the set can bring in the new offset: z becomes 1 + 9 = 10.
             n.child->EvaluateGlobalTransform();
             n.parent->LoadPivotSet(1);
         },
         {1, 1, 10, 0}},
        {"parent copies another node",
         [&](Family& n) {
             // The other node has offset 2 and no translation. The copy replaces the parent's
             // translation too, so y is 0 + 2 = 2 and not 1 + 2 = 3.
             VykNode* other = Node("other");
             other->SetRotationOffset(0, VykVector4(0, 2, 0, 0));
             n.parent->Copy(*other);
         },
         {1, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        VykScene* scene = VykScene::Create(mManager, "scene");
        Family n = MakeFamily(scene);
        n.parent->GetNodeProperties()[VykNodeProperty::TranslationActive].Set(true);
        translate(n.grand, 1, 0, 0);
        translate(n.parent, 0, 1, 0);
        translate(n.child, 0, 0, 1);
        // This checks the starting point and also fills the evaluator with states that the change
        // then has to make stale.
        ASSERT_EQ(n.child->EvaluateGlobalTransform().GetT(), VykVector4(1, 1, 1, 0));
        ASSERT_EQ(n.cousin->EvaluateGlobalTransform().GetT(), VykVector4(1, 0, 0, 0));

        c.apply(n);
        EXPECT_EQ(n.child->EvaluateGlobalTransform().GetT(), c.child);
        scene->Destroy();
    }
}

TEST_F(VykNodeTest, InASceneAChangeLeavesOtherSubtreesEvaluated)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykAnimEvaluator* evaluator = scene->GetAnimationEvaluator();
    const Family f = MakeFamily(scene);
    f.child->EvaluateGlobalTransform();
    f.cousin->EvaluateGlobalTransform();
    const auto valid = [&](VykNode* node) {
        const VykNodeEvalState* state = evaluator->GetEvalState()->FindNodeState(node);
        return state && state->valid;
    };
    // A pivot of the parent affects the parent and what lies below it. The grandparent is above
    // and the aunt's branch is beside it, so their states must stay valid and need no new
    // evaluation.
    f.parent->SetRotationPivot(0, VykVector4(1, 0, 0, 0));
    EXPECT_FALSE(valid(f.parent));
    EXPECT_FALSE(valid(f.child));
    EXPECT_TRUE(valid(f.grand));
    EXPECT_TRUE(valid(f.aunt));
    EXPECT_TRUE(valid(f.cousin));
}

TEST_F(VykNodeTest, InASceneALookAtFrameFollowsItsTarget)
{
    struct Case
    {
        const char* change;
        bool moveParent; // else the target itself moves
    };
    const Case cases[] = {{"target moves", false}, {"target's parent moves", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykNode* aimer = VykNode::Create(scene, "aimer");
        VykNode* holder = VykNode::Create(scene, "holder");
        VykNode* target = VykNode::Create(scene, "target");
        ASSERT_TRUE(holder->AddChild(target));
        ASSERT_TRUE(aimer->SetTarget(target));
        target->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(3, 0, 0));
        const VykTime statics(VykTime::kInfinite);
        // The target lies on the x axis, so the aiming node's first matrix row points along x.
        EXPECT_NEAR(aimer->EvaluateGlobalTransform(statics, 0, true)[0][0], 1.0, 1e-12);

        VykNode* moved = c.moveParent ? holder : target;
        // Both changes bring the target to (0, 0, 4): directly, or through its holder as (-3, 0,
        // 4) + (3, 0, 0). The aimer itself is not written to in either case, so its stored state
        // must be given up because of the target.
        moved->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(
            c.moveParent ? VykDouble3(-3, 0, 4) : VykDouble3(0, 0, 4));
        const VykAffineMatrix& global = aimer->EvaluateGlobalTransform(statics, 0, true);
        // The first row has turned from x to z, which is the direction of the target's new place
        // seen from the origin.
        EXPECT_NEAR(global[0][0], 0.0, 1e-12);
        EXPECT_NEAR(global[0][2], 1.0, 1e-12);
        scene->Destroy();
    }
}

TEST_F(VykNodeTest, NodesOutsideASceneEvaluateTheirCurrentValues)
{
    VykNode* parent = Node("parent");
    VykNode* child = Node("child");
    ASSERT_TRUE(parent->AddChild(child));
    ASSERT_EQ(child->GetScene(), nullptr);
    // Without a scene the node uses the manager's default evaluator, which nodes outside a scene
    // share.
    ASSERT_EQ(child->GetAnimationEvaluator(), mManager->GetDefaultEvaluator());
    EXPECT_EQ(child->EvaluateGlobalTransform().GetT(), VykVector4(0, 0, 0, 0));

    // Written after a first evaluation at the same (static) time.
    parent->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(5, 0, 0));
    child->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 2, 0));
    // The result is the parent's 5 along x plus the child's 2 along y. Getting (0, 0, 0) again
    // would mean that the first evaluation was reused after the writes.
    EXPECT_EQ(child->EvaluateGlobalTransform().GetT(), VykVector4(5, 2, 0, 0));
    EXPECT_EQ(child->EvaluateLocalTranslation(), VykVector4(0, 2, 0, 0));
    child->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(3, 3, 3));
    EXPECT_EQ(child->EvaluateLocalScaling(), VykVector4(3, 3, 3, 0));
}

TEST_F(VykNodeTest, CloneWithTargetsAndAttributesClonesThemToo)
{
    VykNode* node = Node("node");
    VykNode* target = Node("target");
    node->SetTarget(target);
    node->AddNodeAttribute(Attribute("attr"));
    node->SetShadingMode(4);

    VykNode* clone = node->CloneWithTargetsAndAttributes();
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, node);
    EXPECT_EQ(clone->GetShadingMode(), 4);
    ASSERT_NE(clone->GetTarget(), nullptr);
    // The clone points to a copy of the target with the same name, not to the original, so later
    // changes to one target do not reach the other node.
    EXPECT_NE(clone->GetTarget(), target);
    EXPECT_STREQ(clone->GetTarget()->GetName(), "target");
    // The source has no up target, and cloning does not make one up.
    EXPECT_EQ(clone->GetTargetUp(), nullptr);
    ASSERT_EQ(clone->GetNodeAttributeCount(), 1);
    EXPECT_NE(clone->GetNodeAttribute(), node->GetNodeAttribute());
    EXPECT_EQ(node->GetTarget(), target);
}

TEST_F(VykNodeTest, CharacterLinkRegisterMatchesEntriesOnAllFourFields)
{
    VykNode* node = Node("bone");
    VykCharacter* character = VykCharacter::Create(mManager, "character");
    VykCharacter* other = VykCharacter::Create(mManager, "other");
    EXPECT_EQ(node->AddCharacterLink(character, 0, 5, 0), 0);
    EXPECT_EQ(node->AddCharacterLink(character, 3, 2, 7), 1);
    EXPECT_EQ(node->AddCharacterLink(other, 0, 5, 0), 2);
    EXPECT_EQ(node->AddCharacterLink(nullptr, 0, 5, 0), -1);
    EXPECT_EQ(node->GetCharacterLinkCount(), 3);

    struct Case {
        VykCharacter* owner;
        int32_t kind, index, aux;
        int found;
    };
    // The misses differ from a stored entry in one field at a time: kind 1 for 0, aux 6 for 7,
    // index 4 for 5, and a null owner. Leaving any field out of the comparison would turn one of
    // them into a hit.
    const Case cases[] = {
        {character, 0, 5, 0, 0}, {character, 3, 2, 7, 1}, {other, 0, 5, 0, 2},   {character, 1, 5, 0, -1},
        {character, 3, 2, 6, -1}, {character, 0, 4, 0, -1}, {nullptr, 0, 5, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(node->FindCharacterLink(c.owner, c.kind, c.index, c.aux), c.found)
            << c.kind << " " << c.index << " " << c.aux;

    // A kind that does not match removes nothing.
    EXPECT_EQ(node->RemoveCharacterLink(character, 2, 2, 7), -1);
    // The return value is the index the entry had. The later entries move down, so the one with
    // kind 3 goes from index 1 to 0, which is where it is read below.
    EXPECT_EQ(node->RemoveCharacterLink(character, 0, 5, 0), 0);
    EXPECT_EQ(node->GetCharacterLinkCount(), 2);

    VykCharacter* owner = nullptr;
    int32_t kind = -1, index = -1, aux = -1;
    EXPECT_FALSE(node->GetCharacterLink(2, &owner, &kind, &index, &aux));
    // One missing output pointer makes the whole call fail, and the owner is not written either,
    // as the null check after it shows.
    EXPECT_FALSE(node->GetCharacterLink(0, &owner, nullptr, &index, &aux));
    EXPECT_EQ(owner, nullptr);
    ASSERT_TRUE(node->GetCharacterLink(0, &owner, &kind, &index, &aux));
    EXPECT_EQ(owner, character);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(aux, 7);
    // These entries were made by hand, not by slots that hold the node: take
    // them out before the teardown, which may free the characters first.
    node->RemoveCharacterLink(character, 3, 2, 7);
    node->RemoveCharacterLink(other, 0, 5, 0);
}

TEST_F(VykNodeTest, BoundingBoxUnitesTheMeshesThroughTheNodeAndGeometricTransforms)
{
    VykNode* node = Node("node");
    VykVector4 min, max, centre;
    EXPECT_FALSE(node->EvaluateBoundingBox(min, max, centre));
    node->AddNodeAttribute(VykCamera::Create(mManager, "camera"));
    // A camera adds no points, so the result is still false. The corners are left at their
    // starting extremes, minimum above maximum, and must not be used as a box.
    EXPECT_FALSE(node->EvaluateBoundingBox(min, max, centre));
    EXPECT_EQ(centre, VykVector4(0, 0, 0, 0));
    EXPECT_EQ(min.X(), DBL_MAX);
    EXPECT_EQ(max.X(), -DBL_MAX);

    // Points move by the geometric offset first, then by the node: scaled
    // by 2 and moved 10 along x.
    VykMesh* mesh = VykMesh::Create(mManager, "mesh");
    mesh->SetControlPointAt(VykVector4(-1, -1, -1, 1), 0);
    mesh->SetControlPointAt(VykVector4(1, 2, 3, 1), 1);
    node->AddNodeAttribute(mesh);
    node->AddNodeAttribute(VykMesh::Create(mManager, "empty")); // no points: not counted
    node->SetGeometricTranslation(0, VykVector4(0, 0, 5, 0));
    node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(10, 0, 0));
    node->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(2, 2, 2));
    ASSERT_TRUE(node->EvaluateBoundingBox(min, max, centre));
    // The point (-1, -1, -1) is first moved to z = 4, then doubled to (-2, -2, 8) and moved to (8,
    // -2, 8). The point (1, 2, 3) becomes (12, 4, 16) in the same way. Scaling before the
    // geometric offset would give z = 3 and 11 instead.
    EXPECT_EQ(min, VykVector4(8, -2, 8, 0));
    EXPECT_EQ(max, VykVector4(12, 4, 16, 0));
    EXPECT_EQ(centre, VykVector4(10, 1, 12, 0));

    // A second mesh widens the box.
    VykMesh* far = VykMesh::Create(mManager, "far");
    far->SetControlPointAt(VykVector4(0, 0, 20, 1), 0);
    node->AddNodeAttribute(far);
    ASSERT_TRUE(node->EvaluateBoundingBox(min, max, centre));
    EXPECT_EQ(min, VykVector4(8, -2, 8, 0));
    // The new point ends at (10, 0, 50), as (20 + 5) * 2 is 50. Its x and y lie inside the old
    // box, so only the largest z changes.
    EXPECT_EQ(max, VykVector4(12, 4, 50, 0));
    VykVector4 sameMin, sameMax, sameCentre;
    ASSERT_TRUE(node->GetBoundingBox(sameMin, sameMax, sameCentre));
    EXPECT_EQ(sameMin, min);
    EXPECT_EQ(sameMax, max);
}
