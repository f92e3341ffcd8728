/*
 * Checks the scene's animation evaluator against matrices, vectors and quaternions worked out
 * separately in the tests. The fixture makes a scene, tests build nodes in it, give them static
 * values or animate them through layers and curve nodes, and compare the evaluated matrices with
 * products whose factors are listed in the order they act on row vectors. Further tests change the
 * graph or the properties between evaluations. The evaluator holds a state per node for the
 * current time, so tests that change something it may not notice use another time, a Reset or a
 * forced evaluation before they compare.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "tests/support/VykReferenceMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vyk_anim_eval_classic_test {

using namespace vyk_reference_matrix;

// Then lists its factors in acting order, so X turns first and Z last.
Mat RotXYZ(double x, double y, double z) { return Then({Rot(0, x), Rot(1, y), Rot(2, z)}); }

// The matrix whose rows are the three axes.
Mat Rows(VykDouble3 x, VykDouble3 y, VykDouble3 z)
{
    // With row vectors, row i is where axis i ends up: Rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0}) sends
    // X to Y, Y to Z and Z to X.
    Mat r;
    for (int j = 0; j < 3; ++j) {
        r.m[0][j] = x[j];
        r.m[1][j] = y[j];
        r.m[2][j] = z[j];
    }
    return r;
}

// The translation sits in row 3, so clearing its first three entries leaves rotation, scaling and
// shear.
Mat Linear(const Mat& a)
{
    Mat r = a;
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0;
    return r;
}

// a's linear part followed by moving the origin to where a takes the point p.
Mat WithOrigin(const Mat& linear, const Mat& a, double x, double y, double z)
{
    // The 1 in the fourth place makes a's translation row count. With the scaled parent of the
    // inherit type test, scaling (2, 1, 1), 30 degrees about Z and a move by (1, 2, 3), the point
    // (4, 0, 0) goes to (8, 0, 0), then (6.93, 4, 0), then (7.93, 6, 3).
    const double p[4] = {x, y, z, 1.0};
    double q[3] = {};
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 4; ++k)
            q[c] += p[k] * a.m[k][c];
    }
    return Then(Linear(linear), Move(q[0], q[1], q[2]));
}

// Holds one manager and one scene per test together with the evaluator the scene hands out. Nodes,
// stacks and layers are made through the helpers below, which put them into the current mScene.
class VykAnimEvalClassicTest : public ::testing::Test
{
protected:
    static constexpr int64_t kTime = 10;

    // Sets all three pointers anew, which the test that calls TearDown and SetUp itself between
    // its cases relies on. A failed ASSERT here keeps GoogleTest from running the test body.
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
        mScene = VykScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
        mEvaluator = mScene->GetAnimationEvaluator();
        ASSERT_NE(mEvaluator, nullptr);
    }

    void TearDown() override { mManager->Destroy(); }

    // Without a parent the node goes below the scene's root node, so its local and global matrices
    // are expected to agree.
    VykNode* Node(const char* name, VykNode* parent = nullptr)
    {
        VykNode* node = VykNode::Create(static_cast<VykObject*>(mScene), name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    // The returned property is a handle: calling Set on it writes to the node, although it is
    // returned by value.
    static VykProperty Prop(VykNode* node, VykNodeProperty which) { return node->GetNodeProperties()[which]; }

    static void SetTRS(VykNode* node, VykDouble3 t, VykDouble3 r, VykDouble3 s)
    {
        Prop(node, VykNodeProperty::LclTranslation).Set(t);
        Prop(node, VykNodeProperty::LclRotation).Set(r);
        Prop(node, VykNodeProperty::LclScaling).Set(s);
    }

    // Converts the result into a Mat at once, so the value stays as it was when later evaluations
    // change the evaluator's state. The evaluation is not forced: while the node's state is valid
    // for this time, that state is what comes back, even for another pivot set.
    Mat Global(VykNode* node, int64_t time = kTime, int pivotSet = 0, bool applyTarget = false)
    {
        return FromSdk(mEvaluator->GetNodeGlobalTransform(node, VykTime(time), pivotSet, applyTarget));
    }

    // A stack made current, with layers named in order.
    VykAnimStack* Stack()
    {
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        // The tests create their layers on this stack and expect the evaluator to use them, so it
        // has to be the scene's current one before anything is evaluated.
        mScene->SetCurrentAnimationStack(stack);
        return stack;
    }

    static VykAnimLayer* Layer(VykAnimStack* stack, const char* name)
    {
        // Creating the layer with the stack as its container is enough to make it a member, and
        // the order of creation is the order in which the layers are blended.
        return VykAnimLayer::Create(static_cast<VykObject*>(stack), name);
    }

    // Animates the property in the layer with constant curves of the values.
    static VykAnimCurveNode* Animate(VykAnimLayer* layer, VykProperty property, VykDouble3 values)
    {
        // The curves get no keys, only a default value, so they give the same number at any time.
        // EXPECT and an explicit return stand in for ASSERT, which GoogleTest allows only in
        // functions returning void.
        VykAnimCurveNode* node = layer->CreateCurveNode(property);
        EXPECT_NE(node, nullptr);
        if (!node)
            return nullptr;
        for (int i = 0; i < 3; ++i)
            node->CreateCurve(node->GetName(), i)->GetKFCurve()->SetDefaultValue(static_cast<float>(values[i]));
        return node;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimEvaluator* mEvaluator = nullptr;
};

// Each case shapes a fresh node below the root, so nothing carries over from one case to the next.
// The expected products are written out factor by factor instead of being taken from any evaluator
// result.
TEST_F(VykAnimEvalClassicTest, RootGlobalTransformsMatchTheTransformModel)
{
    struct Case {
        const char* what;
        std::function<void(VykNode*)> setup;
        Mat expected;
    } const cases[] = {
        {"translation, rotation and scaling",
         [](VykNode* n) { SetTRS(n, {1, 2, 3}, {10, 20, 30}, {2, 3, 4}); },
         Then({Scale(2, 3, 4), RotXYZ(10, 20, 30), Move(1, 2, 3)})},
        {"rotation order without RotationActive is plain XYZ",
         [](VykNode* n) {
             // The order and the pre-rotation are set but RotationActive is not, so both must stay
             // without effect.
             SetTRS(n, {0, 0, 0}, {10, 20, 30}, {1, 1, 1});
             n->SetRotationOrder(0, 5);
             n->SetPreRotation(0, VykVector4(0, 0, 90, 0));
         },
         RotXYZ(10, 20, 30)},
        {"rotation order, pre- and post-rotation with RotationActive",
         [](VykNode* n) {
             SetTRS(n, {0, 0, 0}, {10, 20, 30}, {1, 1, 1});
             n->SetRotationOrder(0, 5);
             n->SetPreRotation(0, VykVector4(0, 0, 90, 0));
             // The post-rotation enters as its inverse and acts before the node's own rotation,
             // hence the leading -45 about X in the expected product; the pre-rotation acts after
             // it, hence the closing 90 about Z.
             n->SetPostRotation(0, VykVector4(45, 0, 0, 0));
             n->SetRotationActive(true);
         },
         Then({Rot(0, -45), Rot(2, 30), Rot(1, 20), Rot(0, 10), Rot(2, 90)})},
        {"pivots and offsets",
         [](VykNode* n) {
             // Following the origin through the expected factors: the scaling pivot, scaling and
             // scaling offset take it to (0, 0, 2), the rotation about the pivot at (1, 0, 0) to
             // (1, -1, 2), the rotation offset to (1, 0, 2) and the translation to (6, 0, 2).
             SetTRS(n, {5, 0, 0}, {0, 0, 90}, {2, 2, 2});
             n->SetRotationPivot(0, VykVector4(1, 0, 0, 0));
             n->SetRotationOffset(0, VykVector4(0, 1, 0, 0));
             n->SetScalingPivot(0, VykVector4(0, 0, 1, 0));
             n->SetScalingOffset(0, VykVector4(0, 0, 3, 0));
         },
         Then({Move(0, 0, -1), Scale(2, 2, 2), Move(0, 0, 1), Move(0, 0, 3), Move(-1, 0, 0), Rot(2, 90),
               Move(1, 0, 0), Move(0, 1, 0), Move(5, 0, 0)})},
        {"active limits clamp, inactive ones do not",
         [](VykNode* n) {
             // X is cut from 50 to 10 and Y raised from -50 to -5. The rotation limit of 90 is set
             // up as well, but RotationActive stays off, so the 120 degrees pass.
             SetTRS(n, {50, -50, 0}, {0, 0, 120}, {1, 1, 1});
             n->GetTranslationLimits().SetMaxActive(true, false, false);
             n->GetTranslationLimits().SetMax(VykVector4(10, 0, 0, 0));
             n->GetTranslationLimits().SetMinActive(false, true, false);
             n->GetTranslationLimits().SetMin(VykVector4(0, -5, 0, 0));
             Prop(n, VykNodeProperty::TranslationActive).Set(true);
             n->GetRotationLimits().SetMaxActive(false, false, true);
             n->GetRotationLimits().SetMax(VykVector4(0, 0, 90, 0));
         },
         Then({Rot(2, 120), Move(10, -5, 0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykNode* node = Node(c.what);
        c.setup(node);
        EXPECT_TRUE(Near(c.expected, Global(node)));
        // A root's local matrix is its global one, and the static time agrees.
        EXPECT_TRUE(Near(c.expected, FromSdk(mEvaluator->GetNodeLocalTransform(node, VykTime(kTime)))));
        EXPECT_TRUE(Near(c.expected, Global(node, VykAnimEvaluator::kStaticTime)));
    }
}

// Compares how the parent's scaling along one axis reaches a child turned by 90 degrees. The
// origin is the same for each type, the child's translation taken through the parent's whole
// global matrix; only the axes differ.
TEST_F(VykAnimEvalClassicTest, InheritTypesDecideWhatTheChildTakesFromAScaledParent)
{
    VykNode* parent = Node("parent");
    SetTRS(parent, {1, 2, 3}, {0, 0, 30}, {2, 1, 1});
    const Mat parentGlobal = Then({Scale(2, 1, 1), Rot(2, 30), Move(1, 2, 3)});
    // With these numbers the child's X and Y axes come out 2 and 3 long for type 0, 1 and 6 long
    // for type 1, where the turned Y axis lies along the parent's stretched X, and 1 and 3 long
    // for type 2.
    const Mat childLocal = Then({Scale(1, 3, 1), Rot(2, 90), Move(4, 0, 0)});
    struct Case {
        int32_t type;
        Mat expected;
    } const cases[] = {
        // The parent's scale is applied in the parent's axes after the child's rotation.
        {eVykInheritRrSs, WithOrigin(Then({Scale(1, 3, 1), Scale(2, 1, 1), Rot(2, 90), Rot(2, 30)}), parentGlobal,
                                     4, 0, 0)},
        // The plain hierarchy.
        {eVykInheritRSrs, Then(childLocal, parentGlobal)},
        // The parent's own scaling stays out of the child's axes.
        {eVykInheritRrs, WithOrigin(Then({Scale(1, 3, 1), Rot(2, 90), Rot(2, 30)}), parentGlobal, 4, 0, 0)},
        // An unknown type composes as type 0.
        {7, WithOrigin(Then({Scale(1, 3, 1), Scale(2, 1, 1), Rot(2, 90), Rot(2, 30)}), parentGlobal, 4, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VykNode* child = Node("child", parent);
        SetTRS(child, {4, 0, 0}, {0, 0, 90}, {1, 3, 1});
        child->SetInheritType(c.type);
        EXPECT_TRUE(Near(parentGlobal, Global(parent)));
        const Mat global = Global(child);
        EXPECT_TRUE(Near(c.expected, global));
        // Local = inverse(parent global) x global: parent global after local gives global.
        EXPECT_TRUE(Near(global, Then(FromSdk(mEvaluator->GetNodeLocalTransform(child, VykTime(kTime))),
                                      parentGlobal)));
        // The child is detached and destroyed so that the next case starts with a parent that has
        // no other children.
        parent->RemoveChild(child);
        child->Destroy();
    }
}

// Follows the valid flag of the parent's state through an evaluation of the child, a property
// write and a change of time.
TEST_F(VykAnimEvalClassicTest, EvaluatingAChildEvaluatesItsParentOnceForTheTime)
{
    VykNode* parent = Node("parent");
    VykNode* child = Node("child", parent);
    SetTRS(parent, {1, 0, 0}, {0, 0, 0}, {1, 1, 1});
    SetTRS(child, {0, 1, 0}, {0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(Near(Move(1, 1, 0), Global(child)));
    // The lookup finds a state that exists because the child's evaluation needed its parent. The
    // pointer is kept and read again below: invalidating clears the flag and leaves the state
    // where it is.
    const VykNodeEvalState* parentState = mEvaluator->GetEvalState()->FindNodeState(parent);
    ASSERT_NE(parentState, nullptr);
    EXPECT_TRUE(parentState->valid);

    // A property write invalidates the states of the node and its subtree;
    // another time every state.
    Prop(parent, VykNodeProperty::LclTranslation).Set(VykDouble3(2, 0, 0));
    EXPECT_FALSE(parentState->valid);
    // Evaluating the parent makes its own state valid again but does not go down the tree, so the
    // child's state stays invalid until the child itself is asked for.
    EXPECT_TRUE(Near(Move(2, 0, 0), Global(parent)));
    EXPECT_FALSE(mEvaluator->GetEvalState()->FindNodeState(child)->valid);
    EXPECT_TRUE(Near(Move(2, 1, 0), Global(child)));
    // Both states are valid at this point, so the flag read next can have been cleared only by the
    // change of time.
    mEvaluator->GetEvalState(VykTime(kTime + 1));
    EXPECT_FALSE(parentState->valid);
}

// The pivot set is used while a state is being computed and is not part of what makes the held
// state valid, so a caller that switches sets at the same time has to force the evaluation.
TEST_F(VykAnimEvalClassicTest, PivotSetsApplyOnlyWhileTheStateIsComputed)
{
    VykNode* node = Node("node");
    SetTRS(node, {1, 0, 0}, {0, 0, 0}, {1, 1, 1});
    // Only pivot set 1 gets the offset, so a Y of 5 in a result shows that set 1 was used.
    node->SetRotationOffset(1, VykVector4(0, 5, 0, 0));
    const VykNodeEvalState* state = mEvaluator->GetNodeState(node, VykTime(kTime), 0);
    EXPECT_TRUE(Near(Move(1, 0, 0), Global(node)));
    // A valid state is handed out for another pivot set unless forced.
    EXPECT_EQ(state, mEvaluator->GetNodeState(node, VykTime(kTime), 1));
    EXPECT_TRUE(Near(Move(1, 0, 0), Global(node, kTime, 1)));
    // The last argument forces the evaluation. It refills the state that the pointer taken earlier
    // refers to, so that pointer now shows the offset of set 1.
    mEvaluator->GetNodeState(node, VykTime(kTime), 1, false, true);
    EXPECT_TRUE(Near(Move(1, 5, 0), FromSdk(state->globalTransform)));
    // Pivot set 0 is back in the transform record afterwards.
    EXPECT_TRUE(Near(VykVector4(0, 0, 0, 0), node->GetTransform().GetRotationOffset()));
}

// Covers which layers count and what blending starts from. Translation and scaling begin in
// different layers here, so the starting value is tested for each property by itself.
TEST_F(VykAnimEvalClassicTest, LayersAnimateTheLocalTransform)
{
    VykNode* node = Node("node");
    SetTRS(node, {100, 100, 100}, {0, 0, 0}, {1, 1, 1});
    VykProperty translation = Prop(node, VykNodeProperty::LclTranslation);
    VykProperty scaling = Prop(node, VykNodeProperty::LclScaling);
    VykAnimStack* stack = Stack();
    // The creation order puts a muted and an empty layer below the two that matter; neither may
    // take the place of the first counted layer.
    VykAnimLayer* muted = Layer(stack, "muted");
    Layer(stack, "empty");
    VykAnimLayer* first = Layer(stack, "first");
    VykAnimLayer* second = Layer(stack, "second");
    Animate(muted, translation, {1000, 1000, 1000});
    muted->Mute.Set(true);
    // The first counted layer is written, not blended: its weight does not act.
    first->Weight.Set(10.0);
    Animate(first, scaling, {2, 2, 2});
    // Translation animated only in the second layer starts from zero, not
    // from the static value.
    Animate(second, translation, {1, 2, 3});
    Animate(second, scaling, {3, 3, 3});
    EXPECT_TRUE(Near(VykVector4(1, 2, 3, 0), mEvaluator->GetNodeLocalTranslation(node, VykTime(kTime))));
    // Multiplicative scaling: 2 x 3.
    EXPECT_TRUE(Near(VykVector4(6, 6, 6, 0), mEvaluator->GetNodeLocalScaling(node, VykTime(kTime))));
    EXPECT_TRUE(Near(Then({Scale(6, 6, 6), Move(1, 2, 3)}), Global(node)));
    // Static values at the static time.
    EXPECT_TRUE(Near(Move(100, 100, 100), Global(node, VykAnimEvaluator::kStaticTime)));
}

// The base layer animates only the translation, so the scaling has no value from below when the
// upper layer is blended. It must start from 1, not from the static 5.
TEST_F(VykAnimEvalClassicTest, ScalingAnimatedOnlyAboveTheFirstLayerScalesTheUnitScale)
{
    VykNode* node = Node("node");
    SetTRS(node, {0, 0, 0}, {0, 0, 0}, {5, 5, 5});
    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, "base");
    VykAnimLayer* upper = Layer(stack, "upper");
    VykAnimLayer* top = Layer(stack, "top");
    Animate(base, Prop(node, VykNodeProperty::LclTranslation), {1, 2, 3});
    const VykDouble3 layerScale(2, -3, 0.5);
    Animate(upper, Prop(node, VykNodeProperty::LclScaling), layerScale);
    struct Case {
        int mode;
        double weight;
        // The entry with a top scale has to stay last: the curve node it adds to the top layer is
        // not taken out again and would multiply into any case after it.
        double topScale; // 0: the top layer does not animate scaling
    } const cases[] = {
        {0, 100, 0}, {0, 50, 0}, {1, 100, 0}, {1, 25, 0}, {2, 50, 0}, {0, 100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " weight " << c.weight << " top " << c.topScale);
        upper->BlendMode.Set(c.mode);
        upper->Weight.Set(c.weight);
        if (c.topScale != 0)
            Animate(top, Prop(node, VykNodeProperty::LclScaling), {c.topScale, c.topScale, c.topScale});
        // Over the unit scale every mode gives |v|^w, times the top layer's scale.
        VykVector4 expected(0, 0, 0, 0);
        // The sign is lost on the way: -3 at weight 50 gives 1.732, the root of 3. In the last
        // case (2, -3, 0.5) at full weight times 4 gives (8, 12, 2).
        for (int j = 0; j < 3; ++j)
            expected[j] = std::pow(std::fabs(layerScale[j]), c.weight / 100.0) * (c.topScale != 0 ? c.topScale : 1.0);
        // The mode and the weight change while the time stays the same, so the evaluation is
        // forced. The Global call after it then reads the state just computed.
        EXPECT_TRUE(Near(expected, mEvaluator->GetNodeLocalScaling(node, VykTime(kTime), 0, false, true), 1e-6));
        EXPECT_TRUE(Near(Then({Scale(expected[0], expected[1], expected[2]), Move(1, 2, 3)}), Global(node)));
    }
}

// Rebuilds the whole chain from the key values at each time and checks global matrices, local
// matrices and the way back from global to local values.
TEST_F(VykAnimEvalClassicTest, KeyedLayersAnimateAChainAtEveryTime)
{
    // Three levels keyed linearly from (a) at 0 to (b) at 1 s in the base
    // layer; an additive upper layer moves the middle node by a keyed offset.
    constexpr int64_t kSecond = VykTime::kTicksPerSecond;
    struct Level {
        // The values let the expected product be a plain chain without setting an inherit type:
        // the top level scales uniformly, and the last level turns only about Y below a middle
        // node that scales only along Y, so that scaling and that rotation can swap places. Other
        // values would need the inherit type set to eVykInheritRSrs.
        VykDouble3 t0, t1, r0, r1, s0, s1;
    } const levels[3] = {
        {{1, 2, 3}, {3, 2, 1}, {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {2, 2, 2}},
        {{0, 4, 0}, {0, 4, 2}, {10, 20, 30}, {30, 20, 10}, {1, 2, 1}, {1, 2, 1}},
        {{5, 0, 0}, {-5, 0, 0}, {0, 45, 0}, {0, -45, 0}, {0.5, 1, 1}, {1, 1, 0.5}},
    };
    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, "base");
    VykAnimLayer* upper = Layer(stack, "upper");
    // Keys are written by index, the one at 0 first and the one at one second after it, so each
    // curve has exactly two keys and runs linearly between them.
    const auto key = [](VykAnimLayer* layer, VykProperty property, VykDouble3 a, VykDouble3 b) {
        VykAnimCurveNode* curveNode = layer->CreateCurveNode(property);
        for (int j = 0; j < 3; ++j) {
            VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), j);
            curve->SetKeyFields(0, VykTime(0), float(a[j]), eVykKeyLinear);
            curve->SetKeyFields(1, VykTime(kSecond), float(b[j]), eVykKeyLinear);
        }
    };
    VykNode* nodes[3] = {};
    for (int i = 0; i < 3; ++i) {
        nodes[i] = Node("level", i ? nodes[i - 1] : nullptr);
        key(base, Prop(nodes[i], VykNodeProperty::LclTranslation), levels[i].t0, levels[i].t1);
        key(base, Prop(nodes[i], VykNodeProperty::LclRotation), levels[i].r0, levels[i].r1);
        key(base, Prop(nodes[i], VykNodeProperty::LclScaling), levels[i].s0, levels[i].s1);
    }
    key(upper, Prop(nodes[1], VykNodeProperty::LclTranslation), {0, 0, 0}, {8, 0, 0});
    for (int64_t time : {int64_t(0), kSecond / 4, kSecond}) {
        SCOPED_TRACE(time);
        const double u = double(time) / double(kSecond);
        // The curves carry float values, so the expected value is rounded through float too;
        // without that, the tolerance of 1e-9 could fail on rounding alone. At a quarter second
        // the top level's translation is (1.5, 2, 2.5).
        const auto at = [u](VykDouble3 a, VykDouble3 b, int j) { return double(float(a[j] + (b[j] - a[j]) * u)); };
        Mat parent = Then({});
        for (int i = 0; i < 3; ++i) {
            const Level& l = levels[i];
            // The upper layer adds its offset to the middle node only: 0, 2 and 8 at the three
            // times.
            VykVector4 t(at(l.t0, l.t1, 0) + (i == 1 ? 8.0 * u : 0.0), at(l.t0, l.t1, 1), at(l.t0, l.t1, 2), 0.0);
            const VykVector4 r(at(l.r0, l.r1, 0), at(l.r0, l.r1, 1), at(l.r0, l.r1, 2), 0.0);
            const VykVector4 s(at(l.s0, l.s1, 0), at(l.s0, l.s1, 1), at(l.s0, l.s1, 2), 0.0);
            const Mat global = Then({Scale(s[0], s[1], s[2]), RotXYZ(r[0], r[1], r[2]), Move(t[0], t[1], t[2]),
                                     parent});
            EXPECT_TRUE(Near(global, Global(nodes[i], time), 1e-9)) << i;
            EXPECT_TRUE(Near(global, Then(FromSdk(mEvaluator->GetNodeLocalTransform(nodes[i], VykTime(time))),
                                          parent), 1e-9)) << i;
            // The triple br is not compared, because different Euler angles can describe the same
            // rotation.
            VykVector4 bt, br, bs;
            ASSERT_TRUE(mEvaluator->ComputeLocalTRSFromGlobal(bt, br, bs, nodes[i],
                                                               mEvaluator->GetNodeGlobalTransform(nodes[i], VykTime(time)),
                                                               VykTime(time)));
            EXPECT_TRUE(Near(t, bt, 1e-7)) << i;
            EXPECT_TRUE(Near(s, bs, 1e-7)) << i;
            // The next level is built on the expected matrix, not the evaluated one, so an error
            // higher up cannot hide in the expectation.
            parent = global;
        }
    }
}

// Unit quaternions (x, y, z, w) acting on column vectors, for the test's own
// rotation blending.
struct Quat {
    // The defaults make the identity rotation.
    double x = 0, y = 0, z = 0, w = 1;
};

// The Hamilton product. As the quaternions act on column vectors, b turns first and a after it,
// the reverse of the reading order in Then.
Quat Mul(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat Axis(int axis, double degrees)
{
    // A quaternion holds half the angle, so degrees become radians through 360 instead of 180: a
    // half turn gives w = 0.
    const double h = degrees * M_PI / 360.0;
    Quat q{0, 0, 0, std::cos(h)};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(h);
    return q;
}

// X first, then Y, then Z.
Quat FromXYZ(double x, double y, double z) { return Mul(Axis(2, z), Mul(Axis(1, y), Axis(0, x))); }

// The rotation by the angle times t about the same axis, the angle taken
// along the shorter arc.
Quat Power(Quat q, double t)
{
    // q and its negative are the same rotation, so flipping to a w of at least 0 picks the arc of
    // at most 180 degrees: 190 degrees about Z becomes 170 the other way. The clamp keeps a w
    // rounded slightly past 1 from making acos return NaN, and the tiny-angle return avoids
    // dividing by a zero sine.
    if (q.w < 0)
        q = {-q.x, -q.y, -q.z, -q.w};
    const double a = std::acos(std::clamp(q.w, -1.0, 1.0));
    if (std::fabs(a) < 1e-15)
        return q;
    const double k = std::sin(a * t) / std::sin(a);
    return {q.x * k, q.y * k, q.z * k, std::cos(a * t)};
}

VykDouble3 Rotate(const Quat& q, VykDouble3 v)
{
    // Computes q v q*, with v as a quaternion without real part. The conjugate is the inverse only
    // for a unit q, so q must have length 1.
    const Quat p = Mul(Mul(q, Quat{v[0], v[1], v[2], 0.0}), Quat{-q.x, -q.y, -q.z, q.w});
    return {p.x, p.y, p.z};
}

VykDouble3 Rotate(const Mat& rowMatrix, VykDouble3 v)
{
    // Multiplies v as a row vector and leaves out row 3, so a translation in the matrix has no
    // effect. Together with the quaternion overload it lets both forms of a rotation be compared
    // on one vector.
    VykDouble3 r;
    for (int c = 0; c < 3; ++c)
        r[c] = v[0] * rowMatrix.m[0][c] + v[1] * rowMatrix.m[1][c] + v[2] * rowMatrix.m[2][c];
    return r;
}

// Goes through the three blend modes with both ways of accumulating scaling and checks the
// evaluator against formulas written out here, at a weight of 50 percent so that each formula
// gives its own value.
TEST_F(VykAnimEvalClassicTest, KeyedLayersBlendScalingAndRotationByTheirAccumulationModes)
{
    VykNode* node = Node("node");
    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, "base");
    VykAnimLayer* upper = Layer(stack, "upper");
    const auto key = [](VykAnimLayer* layer, VykProperty property, VykDouble3 v) {
        VykAnimCurveNode* curveNode = layer->CreateCurveNode(property);
        for (int j = 0; j < 3; ++j) {
            VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), j);
            curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), float(v[j]));
            // The two keys hold the same value and enclose kTime, so the curve is read between
            // keys while the expected number stays exact.
            curve->SetKeyValue(curve->AddDefaultKey(VykTime(2 * kTime)), float(v[j]));
        }
    };
    // Negative components are included because multiplying works on absolute values while adding
    // keeps the sign.
    const VykDouble3 baseScale(2, -4, 1), layerScale(-8, 1, 4);
    const VykDouble3 baseRotation(30, 0, 0), layerRotation(0, 40, 60);
    key(base, Prop(node, VykNodeProperty::LclScaling), baseScale);
    key(upper, Prop(node, VykNodeProperty::LclScaling), layerScale);
    key(base, Prop(node, VykNodeProperty::LclRotation), baseRotation);
    key(upper, Prop(node, VykNodeProperty::LclRotation), layerRotation);
    upper->Weight.Set(50.0);
    const double w = 0.5;
    const Quat a = FromXYZ(baseRotation[0], baseRotation[1], baseRotation[2]);
    const Quat l = FromXYZ(layerRotation[0], layerRotation[1], layerRotation[2]);
    for (int mode = 0; mode < 3; ++mode) {
        for (int scaleMode = 0; scaleMode < 2; ++scaleMode) {
            SCOPED_TRACE(::testing::Message() << "blend " << mode << " scale accumulation " << scaleMode);
            upper->BlendMode.Set(mode);
            upper->ScaleAccumulationMode.Set(scaleMode);
            upper->RotationAccumulationMode.Set(0);
            // Forced, since the layer's modes changed while the time did not.
            const VykVector4 scaling = mEvaluator->GetNodeLocalScaling(node, VykTime(kTime), 0, false, true);
            for (int j = 0; j < 3; ++j) {
                // For X, v is -8 and b is 2. Multiplying gives 5.66, 2.83 and 4 for modes 0, 1 and
                // 2; adding gives -2, -4 and -3.
                const double v = layerScale[j], b = baseScale[j];
                const double byMultiplying[3] = {std::pow(std::fabs(v), w) * std::fabs(b), std::pow(std::fabs(v), w),
                                                 std::pow(std::fabs(v), w) * std::pow(std::fabs(b), 1 - w)};
                const double byAdding[3] = {b + w * v, w * v, w * v + (1 - w) * b};
                EXPECT_NEAR(scaling[j], scaleMode == 0 ? byMultiplying[mode] : byAdding[mode], 1e-5) << j;
            }
            // By layer: quaternions; the evaluated Euler triple must give the same rotation.
            Quat q;
            if (mode == 0)
                q = Mul(a, Power(l, w));
            else if (mode == 1)
                q = Power(l, w);
            else {
                // Mode 2 goes along the great arc from the base rotation to the layer's. When the
                // dot product is negative the layer's quaternion is negated through s2, which
                // keeps to the shorter arc. The two rotations must differ, as sin(theta) is a
                // divisor.
                const double d = a.x * l.x + a.y * l.y + a.z * l.z + a.w * l.w;
                const double theta = std::acos(std::clamp(std::fabs(d), -1.0, 1.0));
                const double s1 = std::sin((1 - w) * theta) / std::sin(theta);
                const double s2 = (d < 0 ? -1 : 1) * std::sin(w * theta) / std::sin(theta);
                q = {s1 * a.x + s2 * l.x, s1 * a.y + s2 * l.y, s1 * a.z + s2 * l.z, s1 * a.w + s2 * l.w};
            }
            const VykVector4 r = mEvaluator->GetNodeLocalRotation(node, VykTime(kTime), 0, false, true);
            // The rotations are compared by what they do to a vector, because the evaluator may
            // return other Euler angles for the same rotation.
            const VykDouble3 probe(1, 2, 3);
            const VykDouble3 expected = Rotate(q, probe);
            const VykDouble3 actual = Rotate(RotXYZ(r[0], r[1], r[2]), probe);
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(actual[j], expected[j], 1e-4) << j;
        }
    }
    // By channel: the component formulas on the angles.
    upper->BlendMode.Set(0);
    upper->RotationAccumulationMode.Set(1);
    // Adds half of the layer's angles to the base: (30, 0, 0) + 0.5 * (0, 40, 60) = (30, 20, 30).
    EXPECT_TRUE(Near(VykVector4(30, 20, 30, 0), mEvaluator->GetNodeLocalRotation(node, VykTime(kTime), 0, false, true),
                     1e-5));
}

// A weighted rotation must scale the turn along the shorter arc: -170 degrees at half weight is
// -85, not the 95 that half of the equal turn by 190 would give.
TEST_F(VykAnimEvalClassicTest, RotationByLayerAtAFractionalWeightTurnsTheShorterWay)
{
    VykNode* node = Node("node");
    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, "base");
    VykAnimLayer* upper = Layer(stack, "upper");
    // The base layer animates only the translation, which makes the upper layer a blended one
    // while the rotation below it is still the identity.
    Animate(base, Prop(node, VykNodeProperty::LclTranslation), {0, 0, 0});
    VykAnimCurveNode* curveNode = Animate(upper, Prop(node, VykNodeProperty::LclRotation), {0, 0, 0});
    ASSERT_NE(curveNode, nullptr);
    struct Case {
        // The angles stay within 180 degrees either way, so the shorter arc has the sign of the
        // angle itself and the expected turn is simply angle times weight.
        double degrees; // about Z, in the layer
        double weight;
        int mode;
    } const cases[] = {
        {-170, 50, 1}, {-170, 50, 0}, {170, 50, 1}, {-100, 25, 0}, {-179, 90, 1}, {150, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.degrees << " degrees at weight " << c.weight << " mode " << c.mode);
        // Channel 2 is the Z angle. The curve is changed in place under an unchanged time, which
        // is why the evaluation below is forced.
        curveNode->GetCurve(2)->GetKFCurve()->SetDefaultValue(static_cast<float>(c.degrees));
        upper->Weight.Set(c.weight);
        upper->BlendMode.Set(c.mode);
        // Over an identity base both modes give the layer's rotation scaled by the weight.
        const double expected = c.degrees * c.weight / 100.0;
        const VykVector4 r = mEvaluator->GetNodeLocalRotation(node, VykTime(kTime), 0, false, true);
        const VykDouble3 probe(1, 2, 3);
        const VykDouble3 want = Rotate(Axis(2, expected), probe);
        const VykDouble3 got = Rotate(RotXYZ(r[0], r[1], r[2]), probe);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(got[j], want[j], 1e-4) << j;
    }
}

// The rotation applying the Euler angles in the order's sequence (0 XYZ, 1 XZY,
// 2 YZX, 3 YXZ, 4 ZXY, 5 ZYX).
Mat RotInOrder(int order, VykVector4 r)
{
    // Each row names the axes in the order they turn, while the angles are looked up by axis and
    // not by position: order 2 starts with Y and uses r[1]. The order indexes the table unchecked
    // and must be from 0 to 5.
    static const int kSequences[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const int* axes = kSequences[order];
    return Then({Rot(axes[0], r[axes[0]]), Rot(axes[1], r[axes[1]]), Rot(axes[2], r[axes[2]])});
}

// The inverse of RotXYZ.
Mat RotXYZInverse(VykDouble3 r) { return Then({Rot(2, -r[2]), Rot(1, -r[1]), Rot(0, -r[0])}); }

VykDouble3 Normalized(VykDouble3 v)
{
    // The vector must not be zero, as the length is a divisor.
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

VykDouble3 Cross(VykDouble3 a, VykDouble3 b)
{
    // Right-handed: X cross Y gives Z. The look-at frame further down depends on the order of the
    // arguments.
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Checks one part of the transform at a time on the lowest node of a keyed chain of three. A case
// pairs a setup on the evaluated node with a Local function giving the matrix that setup should
// produce, and where values are limited, with a Clamp that does the same to the expected values.
TEST_F(VykAnimEvalClassicTest, KeyedLayersReachEveryPartOfTheNodeTransform)
{
    // A root with uniform scaling, a middle node and the node under test, all
    // keyed linearly from 0 to 1 s in the base layer; an additive upper layer
    // moves the node under test along X by 8 over the second. Each case sets
    // up one part of the transform model on that node and says what its local
    // matrix is for the evaluated T, R, S.
    constexpr int64_t kSecond = VykTime::kTicksPerSecond;
    using Local = std::function<Mat(VykVector4 t, VykVector4 r, VykVector4 s)>;
    using Clamp = std::function<void(VykVector4& t, VykVector4& r, VykVector4& s)>;
    const auto plain = [](VykVector4 t, VykVector4 r, VykVector4 s) {
        return Then({Scale(s[0], s[1], s[2]), RotXYZ(r[0], r[1], r[2]), Move(t[0], t[1], t[2])});
    };
    const VykDouble3 pre(10, 0, 20), post(0, 30, 0);
    // Expected side of withOrder: the inverse of the post-rotation acts before the node's own
    // rotation and the pre-rotation after it. The returned function captures by value because it
    // outlives this call.
    const auto ordered = [pre, post](int order) {
        return [pre, post, order](VykVector4 t, VykVector4 r, VykVector4 s) {
            return Then({Scale(s[0], s[1], s[2]), RotXYZInverse(post), RotInOrder(order, r),
                         RotXYZ(pre[0], pre[1], pre[2]), Move(t[0], t[1], t[2])});
        };
    };
    // Has to set the same order, pre- and post-rotation that ordered expects, and RotationActive,
    // without which none of the three takes effect.
    const auto withOrder = [pre, post](int order) {
        return [pre, post, order](VykNode* n) {
            n->SetRotationOrder(0, order);
            n->SetPreRotation(0, VykVector4(pre[0], pre[1], pre[2], 0));
            n->SetPostRotation(0, VykVector4(post[0], post[1], post[2], 0));
            n->SetRotationActive(true);
        };
    };
    // Both limit cases set up identical limits and differ only in the three switches, so a
    // difference in the result can come only from the switches.
    const auto limit = [](VykNode* n, bool on) {
        n->GetTranslationLimits().SetMaxActive(true, false, false);
        n->GetTranslationLimits().SetMax(VykVector4(4, 0, 0, 0));
        n->GetTranslationLimits().SetMinActive(false, true, false);
        n->GetTranslationLimits().SetMin(VykVector4(0, 0.5, 0, 0));
        n->GetRotationLimits().SetMaxActive(false, false, true);
        n->GetRotationLimits().SetMax(VykVector4(0, 0, 30, 0));
        n->GetScalingLimits().SetMinActive(true, false, false);
        n->GetScalingLimits().SetMin(VykVector4(0.75, 0, 0, 0));
        Prop(n, VykNodeProperty::TranslationActive).Set(on);
        Prop(n, VykNodeProperty::ScalingActive).Set(on);
        n->SetRotationActive(on);
    };
    enum class LookAt { None, Target, TargetAndUp };
    struct Case {
        const char* what;
        int32_t inheritType;
        // Needed by the look-at cases, whose expected matrix takes the scaling from above as a
        // single factor.
        bool uniformMiddle;  // the middle node keeps its scaling uniform
        VykDouble3 r0, r1;   // the node's keyed rotation
        std::function<void(VykNode*)> setup;
        Local local;
        // Left null where the keyed values reach the matrix unchanged.
        Clamp clamp;
        LookAt lookAt;
    };
    const VykDouble3 r0(0, 45, 0), r1(20, -45, 60);
    const auto none = [](VykNode*) {};
    const Case cases[] = {
        {"inherit type 0", eVykInheritRrSs, false, r0, r1, none, plain, nullptr, LookAt::None},
        {"inherit type 1", eVykInheritRSrs, false, r0, r1, none, plain, nullptr, LookAt::None},
        {"inherit type 2", eVykInheritRrs, false, r0, r1, none, plain, nullptr, LookAt::None},
        {"pivots and offsets", eVykInheritRSrs, false, r0, r1,
         [](VykNode* n) {
             n->SetRotationPivot(0, VykVector4(1, 0, 0, 0));
             n->SetRotationOffset(0, VykVector4(0, 1, 0, 0));
             n->SetScalingPivot(0, VykVector4(0, 0, 1, 0));
             n->SetScalingOffset(0, VykVector4(0, 0, 3, 0));
         },
         [](VykVector4 t, VykVector4 r, VykVector4 s) {
             return Then({Move(0, 0, -1), Scale(s[0], s[1], s[2]), Move(0, 0, 1), Move(0, 0, 3), Move(-1, 0, 0),
                          RotXYZ(r[0], r[1], r[2]), Move(1, 0, 0), Move(0, 1, 0), Move(t[0], t[1], t[2])});
         },
         nullptr, LookAt::None},
        {"order 0 with pre- and post-rotation", eVykInheritRSrs, false, r0, r1, withOrder(0), ordered(0), nullptr,
         LookAt::None},
        {"order 1", eVykInheritRSrs, false, r0, r1, withOrder(1), ordered(1), nullptr, LookAt::None},
        {"order 2", eVykInheritRSrs, false, r0, r1, withOrder(2), ordered(2), nullptr, LookAt::None},
        {"order 3", eVykInheritRSrs, false, r0, r1, withOrder(3), ordered(3), nullptr, LookAt::None},
        {"order 4", eVykInheritRSrs, false, r0, r1, withOrder(4), ordered(4), nullptr, LookAt::None},
        {"order 5", eVykInheritRSrs, false, r0, r1, withOrder(5), ordered(5), nullptr, LookAt::None},
        {"limits switched on clamp the keyed values", eVykInheritRSrs, false, r0, r1,
         [limit](VykNode* n) { limit(n, true); }, plain,
         [](VykVector4& t, VykVector4& r, VykVector4& s) {
             // At a quarter second the blended X of 4.5 becomes 4, Y goes from 0.25 to 0.5 and the
             // X scaling from 0.625 to 0.75; at one second the Z angle goes from 60 to 30.
             t[0] = std::min(t[0], 4.0);
             t[1] = std::max(t[1], 0.5);
             r[2] = std::min(r[2], 30.0);
             s[0] = std::max(s[0], 0.75);
         },
         LookAt::None},
        {"limits switched off leave them", eVykInheritRSrs, false, r0, r1, [limit](VykNode* n) { limit(n, false); },
         plain, nullptr, LookAt::None},
        // Only about Z: the clamp happens 20 degrees further on, after the
        // pre-rotation, and the matrix is plain XYZ again.
        {"rotation space for limits only", eVykInheritRSrs, false, {0, 0, -30}, {0, 0, 60},
         [](VykNode* n) {
             n->SetRotationOrder(0, 5);
             // At one second the keyed 60 degrees are 40 once the pre-rotation of 20 is taken off.
             // The limit cuts that to 10, and adding the 20 back leaves 30 in the matrix.
             n->SetPreRotation(0, VykVector4(0, 0, 20, 0));
             n->SetRotationSpaceForLimitOnly(0, true);
             n->GetRotationLimits().SetMaxActive(false, false, true);
             n->GetRotationLimits().SetMax(VykVector4(0, 0, 10, 0));
             n->SetRotationActive(true);
         },
         plain, [](VykVector4&, VykVector4& r, VykVector4&) { r[2] = std::min(r[2] - 20.0, 10.0) + 20.0; },
         LookAt::None},
        {"look-at", eVykInheritRSrs, true, r0, r1, none, plain, nullptr, LookAt::Target},
        {"look-at with an up node and a post-target rotation", eVykInheritRSrs, true, r0, r1,
         [](VykNode* n) { n->SetPostTargetRotation(VykVector4(0, 0, 90, 0)); }, plain, nullptr,
         LookAt::TargetAndUp},
    };

    const auto key = [](VykAnimLayer* layer, VykProperty property, VykDouble3 a, VykDouble3 b) {
        VykAnimCurveNode* curveNode = layer->CreateCurveNode(property);
        for (int j = 0; j < 3; ++j) {
            VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), j);
            curve->SetKeyFields(0, VykTime(0), float(a[j]), eVykKeyLinear);
            curve->SetKeyFields(1, VykTime(kSecond), float(b[j]), eVykKeyLinear);
        }
    };
    // The six vectors are three pairs of from and to values, for translation, rotation and scaling
    // in that order; the function at below indexes them the same way.
    const auto keyTRS = [key](VykAnimLayer* layer, VykNode* node, const VykDouble3 (&v)[6]) {
        key(layer, Prop(node, VykNodeProperty::LclTranslation), v[0], v[1]);
        key(layer, Prop(node, VykNodeProperty::LclRotation), v[2], v[3]);
        key(layer, Prop(node, VykNodeProperty::LclScaling), v[4], v[5]);
    };
    const VykDouble3 rootKeys[6] = {{1, 2, 3}, {3, 2, 1}, {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {2, 2, 2}};
    const VykDouble3 targetFrom(10, 0, 0), targetTo(0, 10, 10), upFrom(0, 0, 5), upTo(0, 5, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A scene of its own for each case.
        TearDown();
        // Everything made in the previous scene is gone after the rebuild, so stack, layers and
        // nodes are all created again inside the loop and no pointer is carried over.
        SetUp();
        VykAnimStack* stack = Stack();
        VykAnimLayer* base = Layer(stack, "base");
        VykAnimLayer* upper = Layer(stack, "upper");
        const VykDouble3 middleKeys[6] = {{0, 4, 0}, {0, 4, 2}, {10, 20, 30}, {30, 20, 10},
                                          c.uniformMiddle ? VykDouble3(1, 1, 1) : VykDouble3(1, 2, 1),
                                          c.uniformMiddle ? VykDouble3(1.5, 1.5, 1.5) : VykDouble3(1, 2, 3)};
        const VykDouble3 nodeKeys[6] = {{5, 0, 0}, {-5, 1, 0}, c.r0, c.r1, {0.5, 1, 1}, {1, 1, 0.5}};
        VykNode* root = Node("root");
        VykNode* middle = Node("middle", root);
        VykNode* node = Node("node", middle);
        // The two upper nodes use the plain hierarchy whatever the case is about, so their
        // expected matrices are simple products and only the lowest node depends on the case's
        // inherit type.
        root->SetInheritType(eVykInheritRSrs);
        middle->SetInheritType(eVykInheritRSrs);
        node->SetInheritType(c.inheritType);
        keyTRS(base, root, rootKeys);
        keyTRS(base, middle, middleKeys);
        keyTRS(base, node, nodeKeys);
        key(upper, Prop(node, VykNodeProperty::LclTranslation), {0, 0, 0}, {8, 0, 0});
        c.setup(node);
        VykNode* target = nullptr;
        VykNode* up = nullptr;
        if (c.lookAt != LookAt::None) {
            // The target is placed directly below the scene's root node, so its keyed translation
            // serves as its global position in the expected values.
            target = Node("target");
            key(base, Prop(target, VykNodeProperty::LclTranslation), targetFrom, targetTo);
            node->SetTarget(target);
        }
        if (c.lookAt == LookAt::TargetAndUp) {
            up = Node("up");
            key(base, Prop(up, VykNodeProperty::LclTranslation), upFrom, upTo);
            node->SetTargetUp(up);
        }

        for (int64_t time : {int64_t(0), kSecond / 4, kSecond}) {
            SCOPED_TRACE(time);
            const double u = double(time) / double(kSecond);
            // Index 0 is the translation, 1 the rotation and 2 the scaling. The result is rounded
            // through float, like the values the curves give.
            const auto at = [u](const VykDouble3 (&v)[6], int i) {
                VykVector4 r(0, 0, 0, 0);
                for (int j = 0; j < 3; ++j)
                    r[j] = double(float(v[2 * i][j] + (v[2 * i + 1][j] - v[2 * i][j]) * u));
                return r;
            };
            const auto point = [u](VykDouble3 a, VykDouble3 b) {
                VykDouble3 r;
                for (int j = 0; j < 3; ++j)
                    r[j] = double(float(a[j] + (b[j] - a[j]) * u));
                return r;
            };
            const VykVector4 rootS = at(rootKeys, 2), middleS = at(middleKeys, 2);
            const Mat rootGlobal = plain(at(rootKeys, 0), at(rootKeys, 1), rootS);
            const Mat middleGlobal = Then(plain(at(middleKeys, 0), at(middleKeys, 1), middleS), rootGlobal);
            // The middle node's global matrix is a scaling followed by a rotation.
            const VykVector4 rm = at(middleKeys, 1), rr = at(rootKeys, 1);
            // Multiplying the two rotations is enough because the root scales uniformly, and a
            // uniform scaling can be moved past a rotation.
            const Mat middleRotation = Then(RotXYZ(rm[0], rm[1], rm[2]), RotXYZ(rr[0], rr[1], rr[2]));
            const double k = rootS[0];

            VykVector4 t = at(nodeKeys, 0), r = at(nodeKeys, 1), s = at(nodeKeys, 2);
            // The layer's offset is added before the clamp, as limits act on the blended value:
            // 2.5 + 2 is cut to 4, while clamping 2.5 first would leave 4.5.
            t[0] += 8.0 * u;
            if (c.clamp)
                c.clamp(t, r, s);
            const Mat local = c.local(t, r, s);
            // The local matrix without its scaling is the node's rotation.
            const Mat rotation = Linear(c.local(VykVector4(0, 0, 0, 0), r, VykVector4(1, 1, 1, 0)));
            Mat expected;
            if (c.lookAt != LookAt::None) {
                // Looking at a target turns the node but does not move it, so the position still
                // comes from the ordinary composition.
                const Mat origin = WithOrigin(Mat(), Then(local, middleGlobal), 0, 0, 0);
                const VykDouble3 position(origin.m[3][0], origin.m[3][1], origin.m[3][2]);
                const VykDouble3 aim = point(targetFrom, targetTo);
                const VykDouble3 x = Normalized({aim[0] - position[0], aim[1] - position[1], aim[2] - position[2]});
                // The scene's up direction, or towards the up node.
                VykDouble3 upward(0, 1, 0);
                if (up) {
                    const VykDouble3 upAt = point(upFrom, upTo);
                    upward = {upAt[0] - position[0], upAt[1] - position[1], upAt[2] - position[2]};
                }
                // X points at the target, Z is X cross up and Y is Z cross X, which makes a
                // right-handed frame even when up is not perpendicular to X. For X along (1, 0, 0)
                // and up along (0, 1, 0) this is the identity.
                const VykDouble3 z = Normalized(Cross(x, Normalized(upward)));
                const VykDouble3 y = Normalized(Cross(z, x));
                const Mat postTarget = up ? Rot(2, 90) : Mat();
                // The root's factor times the middle node's, which stands for the scaling along
                // each axis only because both are uniform in these cases.
                const double f = k * middleS[0];
                expected = Then({Scale(s[0] * f, s[1] * f, s[2] * f), postTarget, Rows(x, y, z),
                                 Move(position[0], position[1], position[2])});
            } else if (c.inheritType == eVykInheritRSrs) {
                expected = Then(local, middleGlobal);
            } else {
                // Type 0 keeps the middle node's scaling between the node's own
                // scaling and rotation; type 2 leaves out the middle node's own.
                const Mat middleScale = c.inheritType == eVykInheritRrSs
                                            ? Scale(k * middleS[0], k * middleS[1], k * middleS[2])
                                            : Scale(k, k, k);
                // At one second the scaling from above is (2, 4, 6) for type 0 and (2, 2, 2) for
                // type 2. The origin is that of the plain hierarchy in both, since the type
                // changes only the axes.
                expected = WithOrigin(Then({Scale(s[0], s[1], s[2]), middleScale, rotation, middleRotation}),
                                      Then(local, middleGlobal), 0, 0, 0);
            }
            // The look-at switch is on in each case; a node without a target has to ignore it.
            const Mat global = Global(node, time, 0, true);
            EXPECT_TRUE(Near(expected, global, 1e-9));
            EXPECT_TRUE(Near(global, Then(FromSdk(mEvaluator->GetNodeLocalTransform(node, VykTime(time), 0, true)),
                                          middleGlobal), 1e-9));
            EXPECT_TRUE(Near(middleGlobal, Global(middle, time), 1e-9));
            // The decomposition undoes the plain hierarchy (inverse parent
            // global times global), which is what inherit type 1 composes.
            if (c.lookAt != LookAt::None || c.inheritType != eVykInheritRSrs)
                continue;
            VykVector4 bt, br, bs;
            ASSERT_TRUE(mEvaluator->ComputeLocalTRSFromGlobal(bt, br, bs, node,
                                                               mEvaluator->GetNodeGlobalTransform(node, VykTime(time)),
                                                               VykTime(time)));
            EXPECT_TRUE(Near(t, bt, 1e-7));
            EXPECT_TRUE(Near(s, bs, 1e-7));
        }
    }
}

// The steps share one scene and run in order, each building on the changes before it, so they
// cannot be reordered or left out singly.
TEST_F(VykAnimEvalClassicTest, EvaluationFollowsGraphChangesBetweenCalls)
{
    // Each step changes connections or properties after an evaluation; the
    // next evaluation, at another time, sees the change.
    VykNode* node = Node("node");
    VykNode* holder = Node("holder");
    SetTRS(holder, {100, 0, 0}, {0, 0, 0}, {1, 1, 1});
    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, "base");
    VykAnimCurveNode* curveNode = Animate(base, Prop(node, VykNodeProperty::LclTranslation), {1, 2, 3});
    ASSERT_NE(curveNode, nullptr);
    VykAnimCurve* first = curveNode->GetCurve(0);
    // Created in the scene and not through the curve node, so it drives nothing until a step
    // connects it.
    VykAnimCurve* replacement = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "replacement");
    replacement->GetKFCurve()->SetDefaultValue(7.0f);
    // Filled by the step that adds the layer and used by the next one to take it out, which works
    // because the steps capture by reference.
    VykAnimLayer* over = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        Mat expected;
    } const steps[] = {
        {"as keyed", [] {}, Move(1, 2, 3)},
        {"another curve drives X",
         [&] {
             curveNode->DisconnectCurveFromChannel(first, 0);
             curveNode->ConnectCurveToChannel(replacement, 0);
         },
         Move(7, 2, 3)},
        {"X without a curve takes the channel's value",
         [&] {
             curveNode->DisconnectCurveFromChannel(replacement, 0);
             curveNode->SetChannelValue(0, -4.0);
         },
         Move(-4, 2, 3)},
        {"under another parent", [&] { holder->AddChild(node); }, Move(96, 2, 3)},
        {"an overriding layer added",
         [&] {
             over = Layer(stack, "over");
             over->BlendMode.Set(1);
             Animate(over, Prop(node, VykNodeProperty::LclTranslation), {0, 0, 9});
         },
         Move(100, 0, 9)},
        {"the layer taken out of the stack", [&] { stack->RemoveMember(over); }, Move(96, 2, 3)},
        {"back under the root", [&] { mScene->GetRootNode()->AddChild(node); }, Move(-4, 2, 3)},
        {"the curve node leaves its layer", [&] { base->RemoveMember(curveNode); }, Move(0, 0, 0)},
    };
    // Advanced before each evaluation, so a step does not read a state held from the step before
    // it.
    int64_t time = kTime;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_TRUE(Near(step.expected, Global(node, ++time)));
        // Repeats the evaluation at the same time by force, to show that the first result did not
        // hang on something left over.
        const VykAffineMatrix& forced = mEvaluator->GetNodeGlobalTransform(node, VykTime(time), 0, false, true);
        EXPECT_TRUE(Near(step.expected, FromSdk(forced)));
    }
    // A channel added after the curve node was evaluated is evaluated too.
    EXPECT_EQ(curveNode->GetEvaluatedChannelCount(), 3);
    // The new channel is made beside the existing ones, below the parent property of channel 0.
    VykProperty::CreateChild(curveNode->GetChannel(0).GetParent(), VykGetStandardDataType(VykStandardDataType::Number),
                             "W")
        .Set(5.0);
    ASSERT_EQ(curveNode->GetEvaluatedChannelCount(), 4);
    // Evaluate fills one entry per evaluated channel, so the array has to grow with the count
    // checked just above.
    double values[4] = {};
    curveNode->Evaluate(values, VykTime(time));
    EXPECT_EQ(values[1], 2.0);
    EXPECT_EQ(values[3], 5.0);
    // And one taken away is no longer.
    ASSERT_TRUE(curveNode->GetChannel(3).Destroy());
    EXPECT_EQ(curveNode->GetEvaluatedChannelCount(), 3);
}

// Reset keeps records that a node can get back in the next pass. Anything such a record remembers
// of the parent, the layer or the curve node must be looked up again once the connection has
// changed.
TEST_F(VykAnimEvalClassicTest, APassAfterAResetFollowsGraphChangesMadeInBetween)
{
    // Each pass evaluates the same nodes in the same order after a Reset, so
    // that each node gets the record it had; a change made in between shows.
    VykNode* holder = Node("holder");
    SetTRS(holder, {100, 0, 0}, {0, 0, 90}, {1, 1, 1});
    VykNode* node = Node("node", holder);
    SetTRS(node, {0, 0, 0}, {0, 0, 0}, {2, 2, 2});
    VykAnimStack* stack = Stack();
    VykAnimLayer* base = Layer(stack, "base");
    VykAnimLayer* other = Layer(stack, "other");
    VykAnimCurveNode* curveNode = Animate(base, Prop(node, VykNodeProperty::LclTranslation), {1, 2, 3});
    ASSERT_NE(curveNode, nullptr);
    // The node's origin goes from (1, 2, 3) to (-2, 1, 3) by the holder's quarter turn and ends at
    // (98, 1, 3).
    const Mat underHolder = Then({Scale(2, 2, 2), Move(1, 2, 3), Rot(2, 90), Move(100, 0, 0)});
    struct Step {
        const char* what;
        std::function<void()> change;
        Mat expected;
    } const steps[] = {
        {"as made", [] {}, underHolder},
        {"nothing changed", [] {}, underHolder},
        {"under the root", [&] { mScene->GetRootNode()->AddChild(node); }, Then(Scale(2, 2, 2), Move(1, 2, 3))},
        {"the curve node in another layer",
         [&] {
             base->RemoveMember(curveNode);
             other->AddMember(curveNode);
         },
         Then(Scale(2, 2, 2), Move(1, 2, 3))},
        {"the curve node in no layer", [&] { other->RemoveMember(curveNode); }, Scale(2, 2, 2)},
        {"back under the holder", [&] { holder->AddChild(node); }, Then({Scale(2, 2, 2), Rot(2, 90), Move(100, 0, 0)})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The change comes before the Reset, and the holder is evaluated before the node in each
        // pass; this fixed order is what gives both nodes the records they had.
        mEvaluator->Reset();
        Global(holder);
        EXPECT_TRUE(Near(step.expected, Global(node)));
    }
}

TEST_F(VykAnimEvalClassicTest, APassOnANewEvaluatorOrAfterAResetFollowsChangesMadeInBetween)
{
    // A pass keeps what the records it takes over hold (the graph lookups,
    // the values read from the properties) and what curve nodes hold of
    // their channels and curves only while nothing they came from changed: each change below shows in the next pass, whether it is
    // made before a Reset, between two evaluators or on a new evaluator
    // before its first pass.
    enum class Pass { AfterReset, NewEvaluator, NewEvaluatorChangedFirst };
    // The enumerators differ in when the change happens: before a Reset, before a new evaluator is
    // created, or between its creation and its first evaluation.
    for (const Pass pass : {Pass::AfterReset, Pass::NewEvaluator, Pass::NewEvaluatorChangedFirst}) {
        SCOPED_TRACE(static_cast<int>(pass));
        VykNode* holder = Node("holder");
        SetTRS(holder, {100, 0, 0}, {0, 0, 90}, {1, 1, 1});
        VykNode* node = Node("node", holder);
        SetTRS(node, {0, 0, 0}, {0, 0, 0}, {2, 2, 2});
        // Its values are the node class's.
        VykNode* plain = Node("plain", node);
        // The property is taken from the node class, not from the node. Writing it changes the
        // rotation of nodes that have no value of their own, as plain has none.
        VykProperty classRotation = plain->GetClassRootProperty().Find("Lcl Rotation");
        ASSERT_TRUE(classRotation.IsValid());
        VykAnimStack* stack = Stack();
        VykAnimLayer* base = Layer(stack, "base");
        VykAnimCurveNode* curveNode = Animate(base, Prop(node, VykNodeProperty::LclTranslation), {1, 2, 3});
        ASSERT_NE(curveNode, nullptr);
        // A second curve of Y, which drives the channel only once put first;
        // without curves, Y takes the channel's own value.
        VykAnimCurve* secondY = curveNode->CreateCurve(curveNode->GetName(), 1);
        ASSERT_NE(secondY, nullptr);
        secondY->GetKFCurve()->SetDefaultValue(7.0f);
        VykAnimCurve* firstY = curveNode->GetCurve(1);
        // Y now has three possible sources with distinct values, the first curve with 2, the
        // second with 7 and the channel itself with 9, so the result tells which one was read.
        // When the X channel is destroyed, Y and Z move down a place and the translation becomes
        // (9, 3, 0).
        curveNode->SetChannelValue(1, 9.0);
        const Mat holderAt = Then(Rot(2, 90), Move(100, 0, 0));
        struct Step {
            const char* what;
            std::function<void()> change;
            // Expected for node and plain alike, because plain adds no transform of its own until
            // the class's rotation is written.
            Mat node;
            // False where only the rotations read are checked.
            bool matrixKnown = true;
        } const steps[] = {
            {"as made", [] {}, Then({Scale(2, 2, 2), Move(1, 2, 3), holderAt})},
            {"nothing changed", [] {}, Then({Scale(2, 2, 2), Move(1, 2, 3), holderAt})},
            {"under the root", [&] { mScene->GetRootNode()->AddChild(node); }, Then(Scale(2, 2, 2), Move(1, 2, 3))},
            {"another curve put first on Y", [&] { curveNode->ConnectCurveToChannel(secondY, 1, true); },
             Then(Scale(2, 2, 2), Move(1, 7, 3))},
            {"that curve taken off Y", [&] { curveNode->DisconnectCurveFromChannel(secondY, 1); },
             Then(Scale(2, 2, 2), Move(1, 2, 3))},
            {"the last curve taken off Y", [&] { curveNode->DisconnectCurveFromChannel(firstY, 1); },
             Then(Scale(2, 2, 2), Move(1, 9, 3))},
            {"the X channel destroyed", [&] { curveNode->GetChannel(0).Destroy(); },
             Then(Scale(2, 2, 2), Move(9, 3, 0))},
            {"the curve node in no layer", [&] { base->RemoveMember(curveNode); }, Scale(2, 2, 2)},
            {"its translation written", [&] { Prop(node, VykNodeProperty::LclTranslation).Set(VykDouble3(0, 5, 0)); },
             Then(Scale(2, 2, 2), Move(0, 5, 0))},
            {"its scaling written", [&] { Prop(node, VykNodeProperty::LclScaling).Set(VykDouble3(3, 3, 3)); },
             Then(Scale(3, 3, 3), Move(0, 5, 0))},
            {"back under the holder", [&] { holder->AddChild(node); },
             Then({Scale(3, 3, 3), Move(0, 5, 0), holderAt})},
            // The rotations read from the class change.
            {"the class's rotation written", [&] { classRotation.Set(VykDouble3(0, 0, 30)); }, Mat(), false},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            VykAnimEvaluator* evaluator = mEvaluator;
            if (pass == Pass::AfterReset) {
                step.change();
                mEvaluator->Reset();
            } else {
                if (pass == Pass::NewEvaluator)
                    step.change();
                // A new evaluator is made for each step and destroyed at the end of it; the
                // scene's own evaluator stays and is told apart by the pointer comparison there.
                evaluator = VykAnimEvalClassic::Create(static_cast<VykObject*>(mScene), "pass");
                if (pass == Pass::NewEvaluatorChangedFirst)
                    step.change();
            }
            // The order of holder, node and plain is the same in each pass, so records taken over
            // from the pass before go back to the same nodes.
            evaluator->GetNodeGlobalTransform(holder, VykTime(kTime));
            evaluator->GetNodeGlobalTransform(node, VykTime(kTime));
            const Mat plainAt = FromSdk(evaluator->GetNodeGlobalTransform(plain, VykTime(kTime)));
            const Mat nodeAt = FromSdk(evaluator->GetNodeGlobalTransform(node, VykTime(kTime)));
            if (step.matrixKnown) {
                EXPECT_TRUE(Near(step.node, nodeAt));
                EXPECT_TRUE(Near(step.node, plainAt));
            }
            for (VykNode* read : {holder, node, plain}) {
                // The expected angles are read from the property at this moment, so the check also
                // holds for the last step, where plain gets its rotation from the class.
                const VykDouble3 r = Prop(read, VykNodeProperty::LclRotation).GetDouble3();
                EXPECT_TRUE(Near(VykVector4(r[0], r[1], r[2], 0), evaluator->GetNodeLocalRotation(read, VykTime(kTime))));
            }
            if (evaluator != mEvaluator)
                evaluator->Destroy();
        }
        EXPECT_EQ(Prop(plain, VykNodeProperty::LclRotation).GetDouble3()[2], 30.0);
        // The class's value outlives the nodes, so it is put back; otherwise the next pass would
        // start with 30 degrees on nodes without a rotation of their own.
        classRotation.Set(VykDouble3(0, 0, 0));
        stack->Destroy(true);
        // Children go before their parents.
        for (VykNode* made : {plain, node, holder})
            made->Destroy();
    }
}

// Neither Reset, a forced evaluation nor another time is used here: connecting or removing the
// curve node must by itself make the state held for this time invalid.
TEST_F(VykAnimEvalClassicTest, AnimatingAnEvaluatedNodeTakesEffectAtTheSameTime)
{
    VykNode* node = Node("node");
    SetTRS(node, {100, 100, 100}, {0, 0, 0}, {1, 1, 1});
    VykAnimLayer* layer = Layer(Stack(), "base");
    EXPECT_TRUE(Near(VykVector4(100, 100, 100, 0), mEvaluator->GetNodeLocalTranslation(node, VykTime(kTime))));
    VykAnimCurveNode* curveNode = Animate(layer, Prop(node, VykNodeProperty::LclTranslation), {1, 2, 3});
    ASSERT_NE(curveNode, nullptr);
    EXPECT_TRUE(Near(VykVector4(1, 2, 3, 0), mEvaluator->GetNodeLocalTranslation(node, VykTime(kTime))));
    // With the curve node out of the layer nothing animates the property any more, and the static
    // value shows again.
    layer->RemoveMember(curveNode);
    EXPECT_TRUE(Near(VykVector4(100, 100, 100, 0), mEvaluator->GetNodeLocalTranslation(node, VykTime(kTime))));
}

TEST_F(VykAnimEvalClassicTest, ACurveNodeWithExtraChannelsFillsOnlyThreeComponents)
{
    VykNode* node = Node("node");
    VykAnimLayer* layer = Layer(Stack(), "base");
    VykAnimCurveNode* curveNode = Animate(layer, Prop(node, VykNodeProperty::LclTranslation), {1, 2, 3});
    ASSERT_NE(curveNode, nullptr);
    const VykProperty root = curveNode->GetChannel(0).GetParent();
    // Brings the curve node to eight channels while the result has four components. A fourth
    // component of 0 instead of 77 shows that the extra channels are left out.
    for (const char* name : {"W", "V", "U", "Q", "P"})
        VykProperty::CreateChild(root, VykGetStandardDataType(VykStandardDataType::Number), name).Set(77.0);
    const VykVector4 t = mEvaluator->GetNodeLocalTranslation(node, VykTime(kTime));
    EXPECT_TRUE(Near(VykVector4(1, 2, 3, 0), t));
}

// The node sits at the origin without a rotation of its own, so the global matrix is exactly the
// turn made by the look-at.
TEST_F(VykAnimEvalClassicTest, LookAtTurnsTheXAxisTowardsTheTarget)
{
    VykNode* node = Node("looker");
    VykNode* target = Node("target");
    node->SetTarget(target);
    struct Case {
        VykDouble3 target;
        Mat rotation;
    } const cases[] = {
        {{10, 0, 0}, Mat()},
        {{0, 0, -10}, Rot(1, 90)},
        {{-3, 0, 0}, Rot(1, 180)},
        // Straight above: the up vector is parallel, the fallback decides.
        {{0, 10, 0}, Rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target[0] << "," << c.target[1] << "," << c.target[2]);
        SetTRS(target, c.target, {0, 0, 0}, {1, 1, 1});
        // The target is not above the looking node, so writing its position cannot be relied on to
        // invalidate that node's state; the Reset drops it.
        mEvaluator->Reset();
        EXPECT_TRUE(Near(c.rotation, Global(node, kTime, 0, true)));
    }
    // The post-target rotation acts first.
    node->SetPostTargetRotation(VykVector4(0, 0, 90, 0));
    // The quarter turn about Z takes the node's own -Y axis to X, and the look-at then takes X to
    // -Z, so it is the -Y axis that ends up pointing at the target.
    SetTRS(target, {0, 0, -10}, {0, 0, 0}, {1, 1, 1});
    mEvaluator->Reset();
    EXPECT_TRUE(Near(Then(Rot(2, 90), Rot(1, 90)), Global(node, kTime, 0, true)));
    // Without the switch the target is ignored.
    mEvaluator->Reset();
    EXPECT_TRUE(Near(Mat(), Global(node, kTime, 0, false)));
}

TEST_F(VykAnimEvalClassicTest, LookAtUsesTheUpNodeAndSurvivesDegenerateDirections)
{
    VykNode* node = Node("looker");
    VykNode* target = Node("target");
    VykNode* up = Node("up");
    node->SetTarget(target);
    // This rotation must vanish wherever a look-at succeeds and come back in the case where no
    // direction can be found.
    SetTRS(node, {0, 0, 0}, {0, 0, 30}, {1, 1, 1});
    struct Case {
        // In the first case X is (1, 0, 0) and up is (0, 0, 1); X cross up gives Z = (0, -1, 0),
        // and Z cross X gives Y = (0, 0, 1), the rows expected.
        const char* what;
        VykDouble3 target;
        VykNode* up;
        VykDouble3 upAt;
        Mat rotation;
    } const cases[] = {
        {"the up node turns the Y axis towards it", {10, 0, 0}, up, {0, 0, 5}, Rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0})},
        // An up node on the line towards the target: the scene's up vector decides.
        {"up node in line", {10, 0, 0}, up, {5, 0, 0}, Mat()},
        // A target at the node's own position: the node keeps its rotation.
        {"target on the node", {0, 0, 0}, nullptr, {0, 0, 0}, Rot(2, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTRS(target, c.target, {0, 0, 0}, {1, 1, 1});
        SetTRS(up, c.upAt, {0, 0, 0}, {1, 1, 1});
        // A null pointer takes the up node off again, which the last case needs.
        node->SetTargetUp(c.up);
        mEvaluator->Reset();
        EXPECT_TRUE(Near(c.rotation, Global(node, kTime, 0, true)));
    }
}

TEST_F(VykAnimEvalClassicTest, LocalValuesComeBackFromTheGlobalMatrix)
{
    VykNode* parent = Node("parent");
    SetTRS(parent, {1, 2, 3}, {10, 0, 40}, {2, 2, 2});
    VykNode* child = Node("child", parent);
    SetTRS(child, {4, 5, 6}, {15, 25, 35}, {1, 3, 2});
    // The pivot and the offset both shift the child's origin, so the translation comes back as (4,
    // 5, 6) only if the decomposition takes them out again.
    child->SetRotationPivot(0, VykVector4(1, 1, 0, 0));
    child->SetScalingOffset(0, VykVector4(0, 2, 0, 0));
    // A copy and not a reference, so the input of the decomposition does not depend on what the
    // evaluator does with its states.
    const VykAffineMatrix global = mEvaluator->GetNodeGlobalTransform(child, VykTime(kTime));
    VykVector4 t, r, s;
    ASSERT_TRUE(mEvaluator->ComputeLocalTRSFromGlobal(t, r, s, child, global, VykTime(kTime)));
    EXPECT_TRUE(Near(VykVector4(4, 5, 6, 0), t, 1e-7));
    // The angles can be compared directly here: with Y at 25 degrees, inside the range of 90
    // either way, they come back as they were written.
    EXPECT_TRUE(Near(VykVector4(15, 25, 35, 0), r, 1e-7));
    EXPECT_TRUE(Near(VykVector4(1, 3, 2, 0), s, 1e-7));
    // A null node is answered with false.
    EXPECT_FALSE(mEvaluator->ComputeLocalTRSFromGlobal(t, r, s, nullptr, global, VykTime(kTime)));
}

// Following parents upwards never reaches a root in this graph, so the evaluator has to stop by
// itself. Only a valid state is asked for; no particular matrix is expected.
TEST_F(VykAnimEvalClassicTest, NodesConnectedInACycleStillEvaluate)
{
    VykNode* a = VykNode::Create(static_cast<VykObject*>(mScene), "a");
    VykNode* b = VykNode::Create(static_cast<VykObject*>(mScene), "b");
    // Each is the other's parent through raw connections.
    a->GetRootProperty().ConnectDstObject(b);
    b->GetRootProperty().ConnectDstObject(a);
    ASSERT_EQ(b, a->GetParent());
    ASSERT_EQ(a, b->GetParent());
    SetTRS(a, {1, 0, 0}, {0, 0, 0}, {1, 1, 1});
    const VykNodeEvalState* state = mEvaluator->GetNodeState(a, VykTime(kTime));
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->valid);
}

} // namespace vyk_anim_eval_classic_test
