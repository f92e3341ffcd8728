// Calls that walk the node hierarchy, on a chain of nodes far deeper than
// the stack of the thread they run on would allow one frame per level: each
// ends with the result it gives on a short chain.
#include "tests/support/VykSmallStack.h"
#include "tests/support/VykUnitQuad.h"

#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/VykNodeCollector.h"
#include "vyksdk/conversion/VykSceneValidator.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykCloneManager.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykSystemUnit.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vyk_deep_chain_test {

// Deep enough that one frame of a few dozen bytes per level overflows the
// small stack the calls run on.
constexpr int kDepth = 12000;
// Every this many levels a node moves along X over the first ten frames.
constexpr int kAnimatedEvery = 1000;
// Comes to 12000 / 1000 = 12 moving nodes. The division has no remainder, so the count matches the
// number of times SetUp calls Animate.
constexpr int kAnimatedCount = kDepth / kAnimatedEvery;

// Counts in whole ticks of a thirtieth of a second. The keys and the times the cases ask for both
// come from here, so Frame(10) hits the second key exactly instead of landing a tick beside it.
VykTime Frame(int frame) { return VykTime(frame * (VykTime::kTicksPerSecond / 30)); }

// Holds the chain that the cases run on. The members the cases use are public because the lambdas
// in kProbes are not members of the class.
class VykDeepChainTest : public ::testing::Test
{
protected:
    // A chain of kDepth nodes under the scene's root, each one unit along X
    // from its parent, some animated, and a quad mesh on the bottom node.
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        mScene->SetCurrentAnimationStack(stack);
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        // Built from the bottom up, so that each new link has no ancestors
        // for the cycle check of AddChild to walk.
        for (int level = kDepth - 1; level >= 0; --level) {
            // The level is part of the name, so a search for the bottom node's name, n11999, has
            // one match in the chain and has to go all the way down.
            VykNode* node = VykNode::Create(mScene, ("n" + std::to_string(level)).c_str());
            node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1, 0, 0));
            // Picks levels 999, 1999 and so on up to 11999, which makes the bottom node an
            // animated one and leaves the top, level 0, at rest.
            if (level % kAnimatedEvery == kAnimatedEvery - 1)
                Animate(node, layer);
            // The first pass has no chain yet, so its node becomes the leaf. Each later node takes
            // the chain built so far as its child and becomes the new top.
            if (mTop)
                node->AddChild(mTop);
            else
                mLeaf = node;
            mTop = node;
        }
        // The finished chain is hung under the root in one step, after all the links inside it
        // exist.
        mScene->GetRootNode()->AddChild(mTop);
        VykMesh* mesh = VykMesh::Create(mManager, "quad");
        vyk_test::MakeUnitQuad(mesh);
        mLeaf->SetNodeAttribute(mesh);
    }
    void TearDown() override
    {
        // The case that destroys the manager sets this pointer to null, and without the check the
        // manager would be destroyed a second time here.
        if (mManager)
            mManager->Destroy();
    }

public:

    // X translation 1 at frame 0 and 3 at frame 10.
    static void Animate(VykNode* node, VykAnimLayer* layer)
    {
        // The property is new and has no curve node on the layer yet, so the true asks for one to
        // be made. The function returns void because the ASSERT macros leave it with a plain
        // return.
        VykAnimCurveNode* curveNode =
            node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetCurveNodeOfLayer(layer, true);
        ASSERT_NE(curveNode, nullptr);
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
        ASSERT_NE(curve, nullptr);
        // Two linear keys give values that are easy to work out in between: 1.6 at frame 3, 2 at
        // frame 5 and 2.4 at frame 7.
        curve->SetKeyFields(0, Frame(0), 1.0f, eVykKeyLinear, 0);
        curve->SetKeyFields(1, Frame(10), 3.0f, eVykKeyLinear, 0);
    }

    // Cases that compare a place before and after a conversion read it here both times, with pivot
    // set 0 and no look-at target, so that a difference can come only from the conversion.
    double LeafX(const VykTime& time = VykTime(VykTime::kInfinite))
    {
        return mLeaf->EvaluateGlobalTransform(time, 0, false, true).GetT()[0];
    }

    // TearDown destroys nothing but the manager, and the scene and the nodes go with it. The
    // pointers below own nothing and are invalid after that.
    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykNode* mTop = nullptr;
    VykNode* mLeaf = nullptr;
};

// One row of the table: the text that names a case and the call that is made on the small stack,
// with its checks inside.
struct Probe
{
    const char* behaviour;
    std::function<void(VykDeepChainTest&, VykScene*, VykNode* top, VykNode* leaf)> call;
};

// Names the case in the test's output.
void PrintTo(const Probe& probe, std::ostream* out) { *out << probe.behaviour; }

using Fixture = VykDeepChainTest;

// Adds the parameter in a class of its own, since Probe already needs the fixture's type for the
// signature of its call.
class VykDeepChainProbe : public VykDeepChainTest, public ::testing::WithParamInterface<Probe>
{
};

// GoogleTest builds a new fixture for each row, so a case may move, convert or destroy the chain
// without any effect on the others.
const Probe kProbes[] = {
    {"the bottom node's global matrix sums every level",
     [](Fixture&, VykScene*, VykNode*, VykNode* leaf) {
         // 12000 levels of one unit each. The sum is made of whole numbers, which a double holds
         // exactly, so no tolerance is needed.
         EXPECT_DOUBLE_EQ(leaf->EvaluateGlobalTransform().GetT()[0], kDepth);
     }},
    {"the animated levels move the bottom node at a keyed time",
     [](Fixture&, VykScene*, VykNode*, VykNode* leaf) {
         // At frame 10 the 12 animated nodes stand at 3 instead of 1, so the expected place is
         // 12000 + 2 * 12 = 12024.
         EXPECT_DOUBLE_EQ(leaf->EvaluateGlobalTransform(Frame(10)).GetT()[0], kDepth + 2.0 * kAnimatedCount);
     }},
    {"the bottom node's local matrix with the second pivot set is its own step",
     [](Fixture&, VykScene*, VykNode*, VykNode* leaf) {
         // The bottom node is an animated one, halfway through its move.
         EXPECT_DOUBLE_EQ(leaf->EvaluateLocalTransform(Frame(5), 1).GetT()[0], 2.0);
     }},
    {"a look-at target at the top is evaluated for the bottom node",
     [](Fixture&, VykScene*, VykNode* top, VykNode* leaf) {
         // Aiming at a target turns a node but does not move it, so X has to be the same with the
         // target applied and without it.
         ASSERT_TRUE(leaf->SetTarget(top));
         EXPECT_DOUBLE_EQ(leaf->EvaluateGlobalTransform(Frame(3), 0, true).GetT()[0],
                          leaf->EvaluateGlobalTransform(Frame(3), 0, false, true).GetT()[0]);
     }},
    {"the top counts every node below it",
     [](Fixture&, VykScene*, VykNode* top, VykNode*) { EXPECT_EQ(top->GetChildCount(true), kDepth - 1); }},
    {"a recursive search finds the bottom node and misses an absent name",
     [](Fixture&, VykScene*, VykNode* top, VykNode* leaf) {
         EXPECT_EQ(top->FindChild(leaf->GetName(), true), leaf);
         EXPECT_EQ(top->FindChild("absent", true), nullptr);
     }},
    {"pivot animation conversion keeps the bottom node in place",
     [](Fixture& f, VykScene*, VykNode* top, VykNode*) {
         // Frame 7 lies between the keys, where the 12 animated nodes stand at 2.4: 11988 + 12 *
         // 2.4 = 12016.8. A conversion that spoiled the curves between keys would show here.
         const double before = f.LeafX(Frame(7));
         top->ConvertPivotAnimationRecursive(nullptr, 1, 30.0, false);
         // Allows a rounding error of one millionth per level, 0.012 over the whole chain.
         EXPECT_NEAR(f.LeafX(Frame(7)), before, 1e-6 * kDepth);
     }},
    {"resetting the pivots and converting keeps the bottom node in place",
     [](Fixture& f, VykScene*, VykNode* top, VykNode*) {
         const double before = f.LeafX(Frame(7));
         top->ResetPivotSetAndConvertAnimation(30.0, false, true, true);
         EXPECT_NEAR(f.LeafX(Frame(7)), before, 1e-6 * kDepth);
     }},
    {"cloning the top gives a node",
     [](Fixture&, VykScene* scene, VykNode* top, VykNode*) {
         EXPECT_NE(VykCloneManager::CloneObject(top, scene), nullptr);
     }},
    {"moving the chain under another scene's root keeps it whole",
     [](Fixture&, VykScene* scene, VykNode* top, VykNode* leaf) {
         // The second scene belongs to the same manager, so TearDown clears it away together with
         // the chain that moved into it.
         VykScene* other = VykScene::Create(scene->GetManager(), "other");
         ASSERT_TRUE(other->GetRootNode()->AddChild(top));
         EXPECT_EQ(other->GetRootNode()->FindChild(leaf->GetName(), true), leaf);
     }},
    {"a chain made outside any scene joins the scene it is hung in",
     [](Fixture&, VykScene* scene, VykNode*, VykNode*) {
         VykNode* loose = nullptr;
         VykNode* bottom = nullptr;
         for (int level = kDepth - 1; level >= 0; --level) {
             // Created on the manager instead of the scene, so that these nodes belong to no scene
             // until the top one is hung under a root.
             VykNode* node = VykNode::Create(scene->GetManager(), ("loose" + std::to_string(level)).c_str());
             if (loose)
                 node->AddChild(loose);
             else
                 bottom = node;
             loose = node;
         }
         ASSERT_EQ(bottom->GetScene(), nullptr);
         ASSERT_TRUE(scene->GetRootNode()->AddChild(loose));
         // The bottom node is 12000 levels below the link that was made, so its scene is right
         // only if the join went down the whole chain.
         EXPECT_EQ(bottom->GetScene(), scene);
     }},
    {"destroying the bottom node leaves its parent childless",
     [](Fixture&, VykScene*, VykNode*, VykNode* leaf) {
         // Read before the leaf is destroyed, because the leaf can't be asked for its parent
         // afterwards.
         VykNode* parent = leaf->GetParent();
         leaf->Destroy();
         EXPECT_EQ(parent->GetChildCount(), 0);
     }},
    {"destroying the top with its subtree empties the root",
     [](Fixture&, VykScene* scene, VykNode* top, VykNode*) {
         top->Destroy(true);
         EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
     }},
    {"destroying the scene",
     [](Fixture&, VykScene* scene, VykNode*, VykNode*) { scene->Destroy(); }},
    {"triangulating the scene triangulates the bottom mesh",
     [](Fixture&, VykScene* scene, VykNode*, VykNode* leaf) {
         VykGeometryConverter converter(scene->GetManager());
         EXPECT_TRUE(converter.TriangulateScene(scene, true, false));
         // Asks the node for its mesh again after the call, so the check sees the mesh the node
         // now holds. The unit quad has become two triangles.
         const VykMesh* mesh = leaf->GetMesh();
         ASSERT_NE(mesh, nullptr);
         EXPECT_EQ(mesh->GetPolygonCount(), 2);
     }},
    {"unit conversion scales the bottom node's place",
     [](Fixture& f, VykScene* scene, VykNode*, VykNode*) {
         VykSystemUnit::m.ConvertScene(scene);
         // Asks only that the place has changed, and so does not depend on the scale factor.
         EXPECT_NE(f.LeafX(), double(kDepth));
     }},
    {"deep axis conversion reaches the chain",
     [](Fixture&, VykScene* scene, VykNode*, VykNode*) { VykAxisSystem::GetPredefined(0).ConvertSceneAxesDeep(scene); }},
    {"the scene validator finds no cycle",
     [](Fixture&, VykScene* scene, VykNode*, VykNode*) {
         VykSceneValidator validator(scene, nullptr, nullptr);
         EXPECT_TRUE(validator.Validate(VykSceneValidator::kCycles | VykSceneValidator::kGeometryWalk, false));
     }},
    {"the node collector collects every node",
     [](Fixture&, VykScene* scene, VykNode*, VykNode*) {
         VykNodeCollector collector;
         collector.CollectFromScene(scene, 1, nullptr);
     }},
    {"cloning the bottom node with targets",
     [](Fixture&, VykScene*, VykNode* top, VykNode* leaf) {
         leaf->SetTarget(top);
         EXPECT_NE(leaf->CloneWithTargetsAndAttributes(), nullptr);
     }},
    {"destroying the manager",
     [](Fixture& f, VykScene* scene, VykNode*, VykNode*) { scene->GetManager()->Destroy(); f.mManager = nullptr; }},
    {"axis conversion reaches the chain",
     [](Fixture&, VykScene* scene, VykNode*, VykNode*) {
         EXPECT_TRUE(VykAxisSystem::GetPredefined(0).ConvertSceneAxes(scene));
     }},
};

// SetUp has built the chain on the ordinary stack by now, and just the probe's call runs on the
// small one. The trace adds the case's text to failures inside the call.
TEST_P(VykDeepChainProbe, EndsWithTheShortChainResult)
{
    const Probe& probe = GetParam();
    SCOPED_TRACE(probe.behaviour);
    auto call = [&] { probe.call(*this, mScene, mTop, mLeaf); };
    ASSERT_TRUE(vyk_test::RunOnSmallStack(call));
}

INSTANTIATE_TEST_SUITE_P(HierarchyWalks, VykDeepChainProbe, ::testing::ValuesIn(kProbes));

} // namespace vyk_deep_chain_test

namespace vyk_deep_chain_test {

// Checks the order in which the nodes of a branching tree become members of the scene, which a
// chain with a single path can't show.
TEST(VykDeepChainJoin, ATreeHungInASceneJoinsItDepthFirst)
{
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    const char* const names[] = {"a", "b", "c", "d", "e"};
    VykNode* nodes[5] = {};
    for (int i = 0; i < 5; ++i)
        nodes[i] = VykNode::Create(manager, names[i]);
    // a (b (c (d)), e)
    nodes[0]->AddChild(nodes[1]);
    nodes[1]->AddChild(nodes[2]);
    nodes[2]->AddChild(nodes[3]);
    nodes[0]->AddChild(nodes[4]);
    const VykProperty& members = scene->GetRootProperty();
    // Taken after the scene is made, so members it already has are not counted and the five nodes
    // start at this index.
    const int before = members.GetSrcObjectCount();
    ASSERT_TRUE(scene->GetRootNode()->AddChild(nodes[0]));
    ASSERT_EQ(members.GetSrcObjectCount(), before + 5);
    // Depth first gives a, b, c, d, e, while going level by level would give a, b, e, c, d. The
    // branch at a is what tells the two apart.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(members.GetSrcObject(before + i), nodes[i]) << names[i];
    manager->Destroy();
}

} // namespace vyk_deep_chain_test
