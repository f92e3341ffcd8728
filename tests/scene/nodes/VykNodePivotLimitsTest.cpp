/*
 * Checks that folding pivots away, by converting the animation or by resetting pivots to the
 * origin, leaves world transforms and geometry in place, also under limits, uneven parent scaling
 * and keys. The fixture's manager holds a scene with one stack and one base layer, and helpers add
 * nodes, limits and linear keys to it. Each test evaluates world matrices or points, calls the
 * reset on the topmost node, evaluates the same nodes at the same times and compares the two
 * results. Tests that loop over cases or seeds rebuild the scene each round with TearDown and then
 * SetUp.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykLimitsHelper.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace vyk_node_pivot_limits_test {

// Counts at 30 frames per second. The ticks of one frame are worked out before multiplying, so
// Frame(20) is exactly twenty times one frame.
VykTime Frame(int frame) { return VykTime(frame * (VykTime::kTicksPerSecond / 30)); }

class VykNodePivotLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        // Key puts its curves on this stack's layer, so this has to be the stack the evaluations
        // use.
        mScene->SetCurrentAnimationStack(stack);
        mLayer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    }
    void TearDown() override { mManager->Destroy(); }

    VykNode* Node(const char* name, VykNode* parent, VykDouble3 t, VykDouble3 r, VykDouble3 s)
    {
        // With a null parent the node goes under the scene's root, so it is part of the scene in
        // either case.
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        VykNodeProperties& p = node->GetNodeProperties();
        p[VykNodeProperty::LclTranslation].Set(t);
        p[VykNodeProperty::LclRotation].Set(r);
        p[VykNodeProperty::LclScaling].Set(s);
        return node;
    }

    // Limits of one kind (0 translation, 1 rotation) on every axis, in the
    // record and in the properties the evaluation reads.
    static void Limit(VykNode* node, int kind, VykVector4 min, VykVector4 max)
    {
        VykLimitsHelper limits(node);
        limits.SetAuto(kind, false);
        limits.SetMin(kind, min);
        limits.SetMax(kind, max);
        limits.SetEnable(kind, true);
        // Has to come last: it copies the limits just set, and pivots set on the node earlier,
        // into the properties. Without it the evaluation would go on reading the old limits.
        node->UpdatePropertiesFromPivotsAndLimits();
    }

    // Linear keys on one channel of the property at frame 0 and lastFrame.
    void Key(VykNode* node, VykNodeProperty which, int channel, double first, double last, int lastFrame = 20)
    {
        // Channels 0, 1 and 2 are X, Y and Z, each with a curve of its own.
        const VykProperty& property = node->GetNodeProperties()[which];
        VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(mLayer, true);
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), channel);
        // Values are narrowed to float here, before anything is evaluated, so this rounding is no
        // part of the difference the tests measure.
        curve->SetKeyFields(0, Frame(0), float(first), eVykKeyLinear, 0);
        curve->SetKeyFields(1, Frame(lastFrame), float(last), eVykKeyLinear, 0);
    }

    static std::vector<VykTime> Times()
    {
        return {VykTime(VykTime::kInfinite), Frame(0), Frame(5), Frame(10), Frame(15), Frame(20)};
    }

    static std::vector<VykAffineMatrix> Globals(const std::vector<VykNode*>& nodes)
    {
        // Grouped by time first and node second. With five nodes, entry 7 is the third node at
        // frame 0, which is how to read the matrix number in a failure message of ExpectSame.
        std::vector<VykAffineMatrix> globals;
        for (const VykTime& time : Times()) {
            for (VykNode* node : nodes)
                globals.push_back(node->EvaluateGlobalTransform(time, 0, false, true));
        }
        return globals;
    }

    static void ExpectSame(const std::vector<VykAffineMatrix>& before, const std::vector<VykAffineMatrix>& after,
                           double tolerance, const std::string& what)
    {
        // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only
        // this helper, so a caller's loop goes on with its next case or seed.
        ASSERT_EQ(before.size(), after.size());
        for (size_t n = 0; n < before.size(); ++n) {
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(after[n][r][c], before[n][r][c], tolerance)
                        << what << ": matrix " << n << " [" << r << "][" << c << "]";
            }
        }
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimLayer* mLayer = nullptr;
};

// The node's own limits clamp its values, not the offsets folded into them.
TEST_F(VykNodePivotLimitsTest, ConvertingPivotsKeepsNodesWhoseLimitsClamp)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below can capture nothing. They can call Limit
        // because it is static.
        void (*setUp)(VykNode*);
        VykVector4 position; // the world position before, worked out by hand
        double angleZ;       // the world angle about Z before, by hand
    };
    const Case cases[] = {
        {"a rotation offset of 5 beside a translation maximum of 1",
         [](VykNode* node) {
             // The node's own translation of 0 lies within -1 to 1, so the world X is 0 + 5 = 5.
             // Clamping after the offset is folded in would cut 5 down to 1 and move the node.
             node->SetRotationOffset(0, VykVector4(5, 0, 0, 0));
             Limit(node, 0, VykVector4(-1, -1, -1, 0), VykVector4(1, 1, 1, 0));
         },
         VykVector4(5, 0, 0, 1), 30.0},
        // 30 degrees seen after a pre-rotation of 45 are -15, clamped to
        // -20, which is 25 degrees without it.
        {"a rotation maximum of -20 in a pre-rotated limit space",
         [](VykNode* node) {
             node->SetPreRotation(0, VykVector4(0, 0, 45, 0));
             // A scaling pivot under a scaling of 1 moves nothing, but has
             // the rotation go through the converter.
             node->SetScalingPivot(0, VykVector4(1, 2, 3, 0));
             // Just the Z maximum can clamp here: X and Y are 0, well inside -180 to 180.
             Limit(node, 1, VykVector4(-180, -180, -180, 0), VykVector4(180, 180, -20, 0));
         },
         VykVector4(0, 0, 0, 1), 25.0},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once, so each case first destroys the scene before
        // it. Node pointers from an earlier round are invalid after this, and the last scene is
        // left to the fixture's own TearDown.
        TearDown();
        SetUp();
        VykNode* node = Node("node", nullptr, {0, 0, 0}, {0, 0, 30}, {1, 1, 1});
        node->SetRotationActive(true);
        c.setUp(node);
        const VykAffineMatrix& before = node->EvaluateGlobalTransform(VykTime(VykTime::kInfinite), 0, false, true);
        // The starting pose is checked against the hand-worked numbers first; otherwise a wrong
        // pose that the conversion merely preserves would pass.
        for (int i = 0; i < 3; ++i)
            ASSERT_NEAR(before.GetT()[i], c.position[i], 1e-9) << c.what;
        ASSERT_NEAR(before.GetR()[2], c.angleZ, 1e-9) << c.what;
        const std::vector<VykAffineMatrix> globals = Globals({node});
        node->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
        ExpectSame(globals, Globals({node}), 1e-9, c.what);
    }
}

TEST_F(VykNodePivotLimitsTest, FoldingPivotsToTheOriginKeepsGeometryUnderANonUniformScale)
{
    VykNode* parent = Node("parent", nullptr, {1, 2, 3}, {0, 0, 30}, {1, 3, 0.5});
    VykNode* child = Node("child", parent, {2, -1, 0.5}, {20, 0, 40}, {1, 1, 1});
    child->SetRotationPivot(0, VykVector4(1, 2, 3, 0));
    child->SetScalingOffset(0, VykVector4(0.5, -1, 2, 0));
    VykNode* grandchild = Node("grandchild", child, {1, 1, 1}, {0, 30, 0}, {1, 1, 1});
    // Three nodes with three probes give nine points: in a failure message, point / 3 is the node
    // and point % 3 the probe. The last component is 1 so that translations count.
    const std::vector<VykVector4> probes = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 2, -1, 1}};
    auto points = [&] {
        std::vector<VykVector4> world;
        for (VykNode* node : {parent, child, grandchild}) {
            // A fold may move an offset into the geometric translation, so each probe is carried
            // through it. Leaving it out would report a shift for geometry that has not moved.
            const VykVector4 gt = node->GetGeometricTranslation(0);
            const VykAffineMatrix global =
                node->EvaluateGlobalTransform(VykTime(VykTime::kInfinite), 0, false, true);
            for (const VykVector4& p : probes)
                world.push_back(global.MultT(VykVector4(p[0] + gt[0], p[1] + gt[1], p[2] + gt[2], 1)));
        }
        return world;
    };
    const std::vector<VykVector4> before = points();
    // Only positions are compared afterwards; whether the child's pivots were folded or kept is
    // left open in this test.
    parent->ResetPivotsToOrigin(VykVector4(0, 0, 0, 0));
    const std::vector<VykVector4> after = points();
    for (size_t i = 0; i < before.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(after[i][c], before[i][c], 1e-9) << "point " << i << " axis " << c;
    }
}

// World positions of a mesh's points, through the node's global and
// geometric transforms, at each of the given times.
std::vector<VykVector4> MeshPointsInWorld(VykNode* node, const std::vector<VykTime>& times)
{
    // The cast is unchecked, so the node's attribute has to be a mesh.
    const VykMesh* mesh = static_cast<const VykMesh*>(node->GetNodeAttribute());
    const VykAffineMatrix geometric(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                    node->GetGeometricScaling(0));
    std::vector<VykVector4> world;
    for (const VykTime& time : times) {
        // The geometric transform stands on the right, so it acts on a point first and the node's
        // global transform second. It is built once outside the loop, and only the global part is
        // evaluated for each time.
        const VykAffineMatrix global = node->EvaluateGlobalTransform(time, 0, false, true) * geometric;
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
            world.push_back(global.MultT(mesh->GetControlPointAt(i)));
    }
    return world;
}

// Pivots are folded only where every time keeps the geometry and the
// children in place, whatever the ancestors' or the node's own animation.
TEST_F(VykNodePivotLimitsTest, FoldingPivotsToTheOriginKeepsGeometryAtEveryTimeUnderAnimation)
{
    struct Case {
        const char* what;
        int keyed; // 0 the grandparent, 1 the parent, 2 the child
        VykNodeProperty which;
        std::vector<std::array<double, 3>> keys; // channel, value at frame 0, value at frame 30
        VykDouble3 parentScaling;
        VykDouble3 childRotation;
        bool folds; // whether the child's pivots may go into its geometry
    };
    // The first three cases look harmless if only the static values or frame 0 are examined: the
    // scaling is still uniform there, or the child is still unrotated. Later they are not. In the
    // first, the parent's Y scaling runs from 1 to 3 and its Z from 1 to 0.5, so at frame 10 they
    // are about 1.67 and 0.83. The child's pivots must then stay. In the last case the scaling is
    // 2 on every axis throughout, so the turning child may be folded.
    const Case cases[] = {
        {"a parent scaled from uniform to (1, 3, 0.5)", 1, VykNodeProperty::LclScaling,
         {{1, 1, 3}, {2, 1, 0.5}}, {1, 1, 1}, {20, 0, 40}, false},
        {"a grandparent scaled from uniform to (1, 3, 0.5)", 0, VykNodeProperty::LclScaling,
         {{1, 1, 3}, {2, 1, 0.5}}, {1, 1, 1}, {20, 0, 40}, false},
        {"a child turning away from the axes of a non-uniform parent", 2, VykNodeProperty::LclRotation,
         {{2, 0, 50}}, {1, 3, 0.5}, {0, 0, 0}, false},
        {"a child turning under a uniformly scaled parent", 2, VykNodeProperty::LclRotation,
         {{0, 20, -30}, {2, 0, 50}}, {2, 2, 2}, {20, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        VykNode* grandparent = Node("grandparent", nullptr, {0, 1, 0}, {10, 0, 0}, {1, 1, 1});
        VykNode* parent = Node("parent", grandparent, {1, 2, 3}, {0, 0, 30}, c.parentScaling);
        VykNode* child = Node("child", parent, {2, -1, 0.5}, c.childRotation, {1, 1, 1});
        child->SetRotationPivot(0, VykVector4(1, 2, 3, 0));
        child->SetScalingOffset(0, VykVector4(0.5, -1, 2, 0));
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(3);
        mesh->SetControlPointAt(VykVector4(0, 0, 0, 1), 0);
        mesh->SetControlPointAt(VykVector4(1, 0, 0, 1), 1);
        mesh->SetControlPointAt(VykVector4(0, 2, -1, 1), 2);
        child->SetNodeAttribute(mesh);
        VykNode* grandchild = Node("grandchild", child, {1, 1, 1}, {0, 30, 0}, {1, 1, 1});
        VykNode* keyed[] = {grandparent, parent, child};
        // The last key is at frame 30 instead of the default 20, so of the times below frame 45
        // lies beyond it.
        for (const std::array<double, 3>& key : c.keys)
            Key(keyed[c.keyed], c.which, int(key[0]), key[1], key[2], 30);
        // Before, between and on the keys, and past the last one.
        const std::vector<VykTime> times = {VykTime(VykTime::kInfinite), Frame(0), Frame(10), Frame(17),
                                            Frame(30), Frame(45)};
        const std::vector<VykVector4> points = MeshPointsInWorld(child, times);
        std::vector<VykAffineMatrix> globals;
        for (const VykTime& time : times)
            globals.push_back(grandchild->EvaluateGlobalTransform(time, 0, false, true));

        grandparent->ResetPivotsToOrigin(VykVector4(0, 0, 0, 0));

        // The pivot started at (1, 2, 3), so a zero pivot tells that it was folded. Without this
        // check a reset that never folds anything would pass the position checks, and one that
        // folds too much would be noticed only through its shifts.
        EXPECT_EQ(child->GetRotationPivot(0) == VykVector4(0, 0, 0, 0), c.folds);
        const std::vector<VykVector4> after = MeshPointsInWorld(child, times);
        for (size_t i = 0; i < points.size(); ++i) {
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(after[i][axis], points[i][axis], 1e-9) << "point " << i % 3 << " at time " << i / 3;
        }
        for (size_t i = 0; i < times.size(); ++i) {
            const VykAffineMatrix global = grandchild->EvaluateGlobalTransform(times[i], 0, false, true);
            for (int r = 0; r < 4; ++r) {
                for (int col = 0; col < 4; ++col)
                    EXPECT_NEAR(global[r][col], globals[i][r][col], 1e-9) << "grandchild at time " << i;
            }
        }
    }
}

// Random keyed nodes with pivots and limits of both kinds (rotation limits
// in the node's own rotation space or in a space for limits only) keep
// every global transform at whole frames through the pivot conversion.
TEST_F(VykNodePivotLimitsTest, RandomNodesWithLimitsKeepTheirGlobalTransforms)
{
    // Fixed seeds make a failure repeatable. The engine's numbers are the same everywhere, but the
    // standard leaves the distributions to the library, so values can differ between platforms.
    for (unsigned seed : {1u, 2u, 3u}) {
        TearDown();
        SetUp();
        std::mt19937 random(seed);
        auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
        auto vector = [&](double low, double high) {
            // Separate declarators are evaluated from left to right; drawing inside the
            // constructor call would leave the order of the three draws open.
            const double x = uniform(low, high), y = uniform(low, high), z = uniform(low, high);
            return VykVector4(x, y, z, 0);
        };
        std::vector<VykNode*> nodes;
        for (int n = 0; n < 5; ++n) {
            // The first node must not reach the distribution, whose range would be 0 to -1. Later
            // nodes pick a parent among the earlier ones, so the whole tree hangs under nodes[0],
            // on which the conversion is called.
            VykNode* parent = n == 0 ? nullptr : nodes[std::uniform_int_distribution<int>(0, n - 1)(random)];
            const VykVector4 t = vector(-5, 5), r = vector(-60, 60), s = vector(0.5, 2);
            VykNode* node = Node(("node" + std::to_string(n)).c_str(), parent, {t[0], t[1], t[2]},
                                 {r[0], r[1], r[2]}, {s[0], s[1], s[2]});
            node->SetRotationOffset(0, vector(-3, 3));
            node->SetRotationPivot(0, vector(-3, 3));
            node->SetScalingOffset(0, vector(-3, 3));
            node->SetScalingPivot(0, vector(-3, 3));
            node->SetPreRotation(0, vector(-60, 60));
            node->SetRotationActive(true);
            // The minimum is drawn at or below 0 and the maximum at or above 0, so the two cannot
            // cross.
            Limit(node, 0, vector(-4, 0), vector(0, 4));
            Limit(node, 1, vector(-50, 0), vector(0, 50));
            if (n % 2 == 0)
                node->SetRotationSpaceForLimitOnly(0, false);
            // The keys range to 6 and 70 while the limits reach at most 4 and 50, so a curve can
            // run into its limit and out again. The keyed axes differ by node: node 2 has
            // translation keys on Z and rotation keys on X.
            Key(node, VykNodeProperty::LclTranslation, n % 3, uniform(-6, 6), uniform(-6, 6));
            Key(node, VykNodeProperty::LclRotation, (n + 1) % 3, uniform(-70, 70), uniform(-70, 70));
            nodes.push_back(node);
        }
        const std::vector<VykAffineMatrix> before = Globals(nodes);
        nodes[0]->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
        ExpectSame(before, Globals(nodes), 1e-4, "seed " + std::to_string(seed));
    }
}

} // namespace vyk_node_pivot_limits_test
