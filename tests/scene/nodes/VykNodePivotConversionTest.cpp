/*
 * Checks that pivot set terms can be folded away without moving anything. A test builds nodes with
 * pivots, offsets, pre- and post-rotations and partly keyed channels, records global matrices or
 * points, runs ResetPivotSetAndConvertAnimation and compares. Afterwards the terms must be neutral
 * while the results stay the same, because the difference went into the local values, the curve
 * keys and the mesh points. Two further tests look at how the curve converter is set up for a
 * single node and at input for which the call must leave the node alone.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterMatrixConverter.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykVisitedGeometries.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vyk_node_pivot_conversion_test {

// The number of time ticks in one second; frame times and the expected sampling period are derived
// from it.
constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Counts frames at 30 per second, the rate the tests pass to the conversion. Keys and compared
// times therefore fall on the frames it works with: Frame(10) is a third of a second.
VykTime Frame(int frame) { return VykTime(frame * (kSecond / 30)); }

class VykNodePivotConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        // The scene is made inside the manager, so destroying the manager is enough to end both.
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // A node with pivot set 0 terms of its own, numbered by k, under parent
    // (the scene's root without one).
    VykNode* MakeNode(const char* name, VykNode* parent, int k, bool rotationActive = true)
    {
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        VykNodeProperties& p = node->GetNodeProperties();
        // With k = 2 the translation is (3, -2, 1), the rotation (20, 25, -30) and the scaling
        // (1.5, 1.2, 0.75). The terms below vary with k as well, so mixing up two nodes would
        // change the results.
        p[VykNodeProperty::LclTranslation].Set(VykDouble3(1 + k, -2, 0.5 * k));
        p[VykNodeProperty::LclRotation].Set(VykDouble3(10 * k, 25, -30));
        p[VykNodeProperty::LclScaling].Set(VykDouble3(1.5, 1.0 + 0.1 * k, 0.75));
        node->SetRotationPivot(0, VykVector4(0.5 * k, 1, -1, 0));
        node->SetScalingOffset(0, VykVector4(-1, 0.25 * k, 2, 0));
        node->SetScalingPivot(0, VykVector4(2, -0.5, k, 0));
        node->SetRotationOffset(0, VykVector4(k, 1, 0.5, 0));
        node->SetPreRotation(0, VykVector4(15, -5 * k, 40, 0));
        node->SetPostRotation(0, VykVector4(-20, 10, 5 * k, 0));
        node->SetRotationActive(rotationActive);
        // Cycles through the orders 0 to 5 and leaves out 6, the spheric order, which has its own
        // case further down. A node with k = 7 gets order 1.
        node->SetRotationOrder(0, k % 6);
        return node;
    }

    // A mesh of four points with the same geometric offset on every node that uses it.
    VykMesh* ShareMesh(const std::vector<VykNode*>& nodes)
    {
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(4);
        const VykVector4 points[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 2, -1, 1}, {-3, 1, 4, 1}};
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(points[i], i);
        // The offset must be equal on all users of the mesh. The conversion moves it into the
        // mesh's one set of points, and those can't match two different offsets at once.
        for (VykNode* node : nodes) {
            node->SetNodeAttribute(mesh);
            node->SetGeometricTranslation(0, VykVector4(0.5, -1, 2, 0));
            node->SetGeometricRotation(0, VykVector4(0, 45, 10, 0));
            node->SetGeometricScaling(0, VykVector4(2, 1, 0.5, 0));
        }
        return mesh;
    }

    static VykAffineMatrix Global(VykNode* node, VykTime time)
    {
        // Readings before and after a conversion both go through here with the same arguments, so
        // a difference between them comes from the conversion alone.
        return node->EvaluateGlobalTransform(time, 0, false, true);
    }

    // The node's geometry points in scene space.
    static std::vector<VykVector4> WorldPoints(VykNode* node)
    {
        VykMesh* mesh = node->GetMesh();
        VykAffineMatrix geometric;
        geometric.SetTRS(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                         node->GetGeometricScaling(0));
        // The geometric offset applies to the points first and the node's global transform after
        // it. Since both are included, the result must stay the same when the offset moves from
        // the node into the points. The infinite time asks for the static values, not for a keyed
        // frame.
        const VykAffineMatrix world = Global(node, VykTime(VykTime::kInfinite)) * geometric;
        std::vector<VykVector4> points;
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
            points.push_back(world.MultT(mesh->GetControlPointAt(i)));
        return points;
    }

    static void ExpectNear(const VykAffineMatrix& got, const VykAffineMatrix& want, double tolerance,
                           const std::string& what)
    {
        // The tolerance is absolute and applies to each element, so it is equally strict for
        // rotation terms and for larger translations.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got.Get(r, c), want.Get(r, c), tolerance) << what << " [" << r << "][" << c << "]";
    }

    // The fixture: three levels, orders 0 to 5, "RotationActive" on and off,
    // and a mesh shared by two nodes.
    std::vector<VykNode*> MakeHierarchy()
    {
        // The tests rely on the order of the returned list: index 0 is the root the conversion
        // starts from, 2 and 4 are the nodes sharing the mesh, and 3 is the node whose rotation
        // space is off. Each node's k equals its index.
        VykNode* root = MakeNode("root", nullptr, 0);
        VykNode* a = MakeNode("a", root, 1);
        VykNode* b = MakeNode("b", a, 2);
        VykNode* c = MakeNode("c", root, 3, false);
        VykNode* d = MakeNode("d", a, 4);
        VykNode* e = MakeNode("e", b, 5);
        ShareMesh({b, d});
        return {root, a, b, c, d, e};
    }

    // Linear keys on the three channels of the property at frames 0, 10 and 20.
    void Animate(VykNode* node, VykNodeProperty which, VykAnimLayer* layer, double base, double step)
    {
        const VykProperty& property = node->GetNodeProperties()[which];
        // Passing true creates the curve node if the property has none in this layer. The tests
        // pass false when they only want to see whether one exists.
        VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(layer, true);
        ASSERT_NE(curveNode, nullptr);
        for (int c = 0; c < 3; ++c) {
            VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), c);
            ASSERT_NE(curve, nullptr);
            // The value is base + step * (k + c), so each channel runs one step ahead of the one
            // before. With base 0.5 and step 0.75, channel 1 holds 1.25, 2.0 and 2.75 at frames 0,
            // 10 and 20.
            for (int k = 0; k < 3; ++k)
                curve->SetKeyFields(k, Frame(10 * k), float(base + step * (k + c)), eVykKeyLinear, 0);
        }
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(VykNodePivotConversionTest, PlainNodesKeepTheirGlobalTransformsAndPoints)
{
    const std::vector<VykNode*> nodes = MakeHierarchy();
    // All global matrices are recorded before the conversion starts. A child's matrix depends on
    // its parents, so reading them in between would mix old and new values.
    std::vector<VykAffineMatrix> before;
    for (VykNode* node : nodes)
        before.push_back(Global(node, VykTime(VykTime::kInfinite)));
    const std::vector<VykVector4> points[2] = {WorldPoints(nodes[2]), WorldPoints(nodes[4])};

    // Called on the root only; the checks on all six nodes show that it works down the hierarchy.
    nodes[0]->ResetPivotSetAndConvertAnimation(30.0, false, true, false);

    for (size_t i = 0; i < nodes.size(); ++i) {
        VykNode* node = nodes[i];
        ExpectNear(Global(node, VykTime(VykTime::kInfinite)), before[i], 1e-6, node->GetName());
        // These are exact comparisons because the terms are reset, not calculated. The neutral
        // value is 0 for pivots, offsets and rotations but 1 for the geometric scaling.
        EXPECT_EQ(node->GetRotationPivot(0), VykVector4(0, 0, 0, 0)) << node->GetName();
        EXPECT_EQ(node->GetRotationOffset(0), VykVector4(0, 0, 0, 0)) << node->GetName();
        EXPECT_EQ(node->GetPreRotation(0), VykVector4(0, 0, 0, 0)) << node->GetName();
        EXPECT_EQ(node->GetGeometricScaling(0), VykVector4(1, 1, 1, 0)) << node->GetName();
        // -1 is not an expected result, so a getter that left its argument untouched would be
        // noticed.
        int32_t order = -1, state = -1;
        node->GetRotationOrder(0, order);
        node->GetPivotState(0, state);
        EXPECT_EQ(order, 0) << node->GetName();
        EXPECT_EQ(state, eVykPivotActive) << node->GetName();
    }
    // The shared mesh moved once: both of its nodes still see the same points.
    for (int n = 0; n < 2; ++n) {
        const std::vector<VykVector4> after = WorldPoints(nodes[n == 0 ? 2 : 4]);
        for (size_t i = 0; i < after.size(); ++i)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(after[i][a], points[n][i][a], 1e-6) << "node " << n << " point " << i;
    }
    VykAffineMatrix pivot;
    nodes[2]->GetMesh()->GetPivot(pivot);
    // The mesh's own pivot must end up as exactly the identity; the points above already carry the
    // offset, and a remaining pivot would apply it a second time.
    EXPECT_EQ(pivot, VykAffineMatrix());
}

TEST_F(VykNodePivotConversionTest, KeyedNodesKeepTheirGlobalTransformsAtWholeFrames)
{
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
    // The keys go onto a layer of the stack that is the scene's current one, so that the
    // evaluations below see them.
    mScene->SetCurrentAnimationStack(stack);
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    std::vector<VykNode*> nodes = MakeHierarchy();
    for (size_t i = 0; i < nodes.size(); ++i) {
        Animate(nodes[i], VykNodeProperty::LclTranslation, layer, 0.5 * double(i), 0.75);
        Animate(nodes[i], VykNodeProperty::LclRotation, layer, 20.0 * double(i), 7.0);
        // The scaling keys run from 0.8 to 1.2 and stay clear of zero, so the matrices remain
        // invertible.
        Animate(nodes[i], VykNodeProperty::LclScaling, layer, 0.8, 0.1);
    }
    // Added after the loop, so this node has pivot terms but no keys. It shows that a static node
    // under a keyed parent is converted too.
    nodes.push_back(MakeNode("static", nodes[1], 7));
    // One rotation interpolates through quaternions.
    nodes[3]->SetQuaternionInterpolation(0, 1);
    // The mode is set on the node above and on its curve node here, so that both agree about how
    // the keys are interpolated.
    nodes[3]->GetNodeProperties()[VykNodeProperty::LclRotation].GetCurveNodeOfLayer(layer, false)->SetQuaternionInterpolation(1);
    // 0, 10 and 20 are the key times; 5 and 15 lie between keys and show whether the converted
    // curves also follow the motion there.
    const int frames[] = {0, 5, 10, 15, 20};
    std::vector<VykAffineMatrix> before;
    const VykAffineMatrix staticBefore = Global(nodes.back(), VykTime(VykTime::kInfinite));
    for (int f : frames)
        for (VykNode* node : nodes)
            before.push_back(Global(node, Frame(f)));

    nodes[0]->ResetPivotSetAndConvertAnimation(30.0, false, true, false);

    // Runs through before in the order it was filled, frames outside and nodes inside. Both loops
    // must keep the same nesting. The tolerance is wider than for static values, since key values
    // are stored as floats.
    size_t k = 0;
    for (int f : frames)
        for (VykNode* node : nodes)
            ExpectNear(Global(node, Frame(f)), before[k++], 1e-4, std::string(node->GetName()) + " frame " + std::to_string(f));
    ExpectNear(Global(nodes.back(), VykTime(VykTime::kInfinite)), staticBefore, 1e-6, "static values");
    // Pre- and post-rotations went into the curves: the rotation space is off.
    for (VykNode* node : nodes) {
        EXPECT_FALSE(node->GetRotationActive()) << node->GetName();
        EXPECT_FALSE(node->GetRotationLimits().GetActive()) << node->GetName();
        EXPECT_FALSE(node->GetNodeProperties()[VykNodeProperty::ScalingActive].GetBool()) << node->GetName();
    }
}

TEST_F(VykNodePivotConversionTest, ARotationOffsetShiftsEveryTranslationKeyAndTheStaticValue)
{
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
    mScene->SetCurrentAnimationStack(stack);
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykNode* node = VykNode::Create(mScene, "node");
    mScene->GetRootNode()->AddChild(node);
    node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1, 2, 3));
    Animate(node, VykNodeProperty::LclTranslation, layer, 1.0, 1.0);
    // The rotation offset is the only pivot term on this node. It acts as a plain shift, so the
    // translation can take it over without any change to rotation or scaling.
    node->SetRotationOffset(0, VykVector4(5, 0, 0, 0));

    node->ResetPivotSetAndConvertAnimation(30.0, false, true, false);

    const VykProperty& translation = node->GetNodeProperties()[VykNodeProperty::LclTranslation];
    // The static x value 1 takes the offset 5 and becomes 6, apart from what happens to the keys.
    EXPECT_EQ(translation.GetDouble3()[0], 6.0);
    VykAnimCurveNode* curveNode = translation.GetCurveNodeOfLayer(layer, false);
    ASSERT_NE(curveNode, nullptr);
    VykAnimCurve* x = curveNode->GetCurve(0, 0);
    // There must still be three keys: the existing ones are shifted. Sampling frames 0 to 20 one
    // by one would have produced up to 21.
    ASSERT_EQ(x->GetKeyCount(), 3);
    // The x keys 1, 2 and 3 become 6, 7 and 8.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(x->GetKeyValue(k), float(1.0 + k) + 5.0f);
    // The offset has no y part, so the first y key keeps the value Animate gave it, 1 + 1 * (0 +
    // 1) = 2.
    EXPECT_FLOAT_EQ(curveNode->GetCurve(1, 0)->GetKeyValue(0), 2.0f);
    // Nothing else needed converting: no rotation or scaling curve node was made.
    EXPECT_EQ(node->GetNodeProperties()[VykNodeProperty::LclRotation].GetCurveNodeOfLayer(layer, false), nullptr);
    EXPECT_EQ(node->GetNodeProperties()[VykNodeProperty::LclScaling].GetCurveNodeOfLayer(layer, false), nullptr);
}

TEST_F(VykNodePivotConversionTest, TheConverterIsSetUpFromTheDifferenceOfTheSets)
{
    struct Case
    {
        const char* what;
        int order;
        bool limitOnly;
        bool rotationActive;
        VykVector4 preRotation;
        // need is the result of SetupPivotConverter, and force is the converter's own flag. The
        // pre-rotation case has need without force, while a differing rotation order sets both.
        bool need;
        bool force;
        int sourceOrder;
        int preSlot; // the slot the pre-rotation went to, -1 for none
    };
    // Set 0 gets the values of each case and set 1 keeps its defaults, so whatever the converter
    // receives comes from that difference. The two cases that ignore the pre-rotation use the same
    // 90 degrees as the last one, where it counts; only the switches differ.
    const Case cases[] = {
        {"nothing to do", 0, false, true, {0, 0, 0, 0}, false, false, 0, -1},
        {"spheric order against 0 forces, both arrive as 0", 6, false, true, {0, 0, 0, 0}, true, true, 0, -1},
        {"order 3", 3, false, true, {0, 0, 0, 0}, true, true, 3, -1},
        {"limit-only space: order and pre-rotation ignored", 3, true, true, {0, 0, 90, 0}, false, false, 0, -1},
        {"rotation off: order and pre-rotation ignored", 3, false, false, {0, 0, 90, 0}, false, false, 0, -1},
        {"pre-rotation", 0, false, true, {0, 0, 90, 0}, true, false, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykNode* node = VykNode::Create(mScene, "node");
        mScene->GetRootNode()->AddChild(node);
        node->SetRotationOrder(0, c.order);
        node->SetRotationSpaceForLimitOnly(0, c.limitOnly);
        node->SetPreRotation(0, c.preRotation);
        node->SetRotationActive(c.rotationActive);
        node->SetPivotState(0, eVykPivotActive);
        // The converter and the record of visited geometries are new for each case, so no setting
        // can carry over from the case before.
        VykAnimCurveFilterMatrixConverter converter;
        VykVisitedGeometries visited;
        EXPECT_EQ(node->SetupPivotConverter(converter, 0, 1, 24.0, true, visited), c.need);
        EXPECT_EQ(converter.GetForceConversion(), c.force);
        EXPECT_EQ(converter.GetSourceRotationOrder(), c.sourceOrder);
        EXPECT_EQ(converter.GetDestinationRotationOrder(), 0);
        // Slot 3 must be the identity except in the case that expects the pre-rotation there.
        EXPECT_EQ(converter.GetSourceSet().IsIdentity(3), c.preSlot != 3);
        // The rate of 24 frames per second arrives as a period of one 24th of a second in ticks.
        EXPECT_EQ(converter.GetPeriod().Get(), kSecond / 24);
        EXPECT_TRUE(converter.GetApplyConstantKeyReducer());
        // No case sets an offset or a pivot, so the translation must never be marked as affected,
        // even when the rotation has to be converted.
        EXPECT_FALSE(converter.GetTranslationAffected());
        node->Destroy();
    }
}

TEST_F(VykNodePivotConversionTest, WithoutSceneOrUsableRateNothingChanges)
{
    struct Case
    {
        const char* what;
        bool inScene;
        double rate;
    };
    // The first case has a good rate but no scene, the others a scene but a bad rate. NaN makes
    // every ordered comparison false and infinity is greater than zero, so a simple test for rate
    // <= 0 would let both through.
    const Case cases[] = {
        {"outside a scene", false, 30.0},
        {"rate 0", true, 0.0},
        {"negative rate", true, -24.0},
        {"rate not a number", true, std::nan("")},
        {"infinite rate", true, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykNode* node = c.inScene ? VykNode::Create(mScene, "node") : VykNode::Create(mManager, "loose");
        if (c.inScene)
            mScene->GetRootNode()->AddChild(node);
        node->SetRotationPivot(0, VykVector4(1, 2, 3, 0));
        node->SetRotationOffset(0, VykVector4(4, 0, 0, 0));
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1, 1, 1));
        // Both entry points get the same input, one after the other, and each must leave the node
        // alone. The second is also given a null first argument.
        node->ResetPivotSetAndConvertAnimation(c.rate, false, false, true);
        node->ConvertPivotAnimationRecursive(nullptr, 1, c.rate, false);
        EXPECT_EQ(node->GetRotationPivot(0), VykVector4(1, 2, 3, 0));
        EXPECT_EQ(node->GetRotationOffset(0), VykVector4(4, 0, 0, 0));
        // Had the rotation offset been folded in, x would be 1 + 4 = 5 and the offset 0. The
        // checks on the pivot and the offset together with this one also rule out a conversion
        // that stopped halfway.
        EXPECT_EQ(node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[0], 1.0);
        node->Destroy();
    }
}

} // namespace vyk_node_pivot_conversion_test
