/*
 * Compares skinning and blend shape results with positions that the tests work out by their own
 * small rotation and dual quaternion code, so the expected values don't come from the evaluator
 * under test. The fixture builds a scene with one animation layer and a node carrying a
 * three-point mesh; each test attaches skins or shapes and evaluates. Its helper prepares a fresh
 * evaluator, copies the mesh points, then runs shapes before skins. The later tests go through the
 * node's world point and bounding box calls instead.
 */
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;

// The test's own rigid motion: rotation about z by an angle, then a translation.
struct Motion
{
    double degrees;
    Vec3 t;
    // Turns first and shifts afterwards. With 90 degrees and t = (1, 0, 0), the point (1, 0, 0)
    // turns to (0, 1, 0) and ends at (1, 1, 0).
    Vec3 Apply(const Vec3& p) const
    {
        const double a = degrees * M_PI / 180.0;
        return {p[0] * std::cos(a) - p[1] * std::sin(a) + t[0], p[0] * std::sin(a) + p[1] * std::cos(a) + t[1],
                p[2] + t[2]};
    }
    // Undoes the steps in reverse order: the shift is taken off first, then the turn is reversed.
    // The inner motion has a zero translation because the shift is already gone.
    Vec3 ApplyInverse(const Vec3& q) const
    {
        return Motion{-degrees, {0.0, 0.0, 0.0}}.Apply({q[0] - t[0], q[1] - t[1], q[2] - t[2]});
    }
};

// The test's own dual quaternion of a motion about z: real (0, 0, s, c),
// dual 0.5 * (t, 0) * real.
struct Dual
{
    // Both parts are stored as x, y, z, w, with the scalar last.
    double r[4];
    double d[4];
};

Dual ToDual(const Motion& m)
{
    // Half the angle, in radians, as quaternions need it: dividing by 360 instead of 180 does the
    // halving. For 30 degrees the real part holds the sine and cosine of 15 degrees.
    const double h = m.degrees * M_PI / 360.0;
    Dual q{{0.0, 0.0, std::sin(h), std::cos(h)}, {0, 0, 0, 0}};
    const double t[4] = {m.t[0], m.t[1], m.t[2], 0.0};
    // Hamilton product (t) * (r), halved; components x, y, z, w.
    const double* a = t;
    const double* b = q.r;
    q.d[0] = 0.5 * (a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1]);
    q.d[1] = 0.5 * (a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0]);
    q.d[2] = 0.5 * (a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3]);
    q.d[3] = 0.5 * (a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]);
    return q;
}

// Reads the motion back out of a dual quaternion that need not have unit length, such as a
// weighted sum. The angle comes from z and w alone, which is enough only because the motions here
// turn about z and leave x and y of the real part at zero. The argument is a copy, since it is
// normalised in place.
Vec3 ApplyDual(Dual q, const Vec3& p)
{
    // Both parts are divided by the length of the real part. The translation is a product of the
    // two, so without this a dual quaternion weighted by 0.5 would give only a quarter of it.
    const double length = std::sqrt(q.r[0] * q.r[0] + q.r[1] * q.r[1] + q.r[2] * q.r[2] + q.r[3] * q.r[3]);
    for (int i = 0; i < 4; ++i) {
        q.r[i] /= length;
        q.d[i] /= length;
    }
    // Rotation angle about z and translation t = 2 * dual * conj(real).
    const double angle = 2.0 * std::atan2(q.r[2], q.r[3]) * 180.0 / M_PI;
    // The conjugate of the real part, which for unit length is its inverse; multiplying by it
    // leaves just the translation.
    const double c[4] = {-q.r[0], -q.r[1], -q.r[2], q.r[3]};
    const double* a = q.d;
    const Vec3 t = {2.0 * (a[3] * c[0] + a[0] * c[3] + a[1] * c[2] - a[2] * c[1]),
                    2.0 * (a[3] * c[1] - a[0] * c[2] + a[1] * c[3] + a[2] * c[0]),
                    2.0 * (a[3] * c[2] + a[0] * c[1] - a[1] * c[0] + a[2] * c[3])};
    return Motion{angle, t}.Apply(p);
}

class DeformedGeometry : public ::testing::Test
{
protected:
    // Sets up what the evaluation needs before any deformer exists: a layer to hold the curves,
    // and the mesh attached to the node. Prepare refuses a mesh that isn't on the node.
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        mLayer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        mNode = VykNode::Create(static_cast<VykObject*>(mScene), "node");
        mMesh = VykMesh::Create(static_cast<VykObject*>(mScene), "mesh");
        mMesh->InitControlPoints(3);
        for (int i = 0; i < 3; ++i)
            mMesh->SetControlPointAt(VykVector4(kPoints[i][0], kPoints[i][1], kPoints[i][2], 1.0), i);
        mNode->AddNodeAttribute(mMesh);
    }
    void TearDown() override { mManager->Destroy(); }

    // A bone placed by the motion, bound at the identity.
    VykCluster* AddCluster(VykSkin* skin, const Motion& motion, const std::vector<std::pair<int, double>>& weights,
                           int linkMode)
    {
        VykNode* bone = VykNode::Create(static_cast<VykObject*>(mScene), "bone");
        bone->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(motion.t[0], motion.t[1], motion.t[2]));
        bone->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 0.0, motion.degrees));
        // No bind matrices are set on the cluster, so the bone's current placement is the whole
        // motion applied to the points. The expected values rely on this.
        VykCluster* cluster = VykCluster::Create(mManager, "cluster");
        cluster->SetLink(bone);
        cluster->SetLinkMode(linkMode);
        for (const auto& [index, weight] : weights)
            cluster->AddControlPointIndex(index, weight);
        // The order of these calls is the cluster order of the skin, on which the result depends
        // in link mode 1.
        skin->AddCluster(cluster);
        return cluster;
    }

    // Uses a new evaluator for each call, so changed curves, weights or link modes are picked up,
    // and works on a copy, so the mesh keeps its points and can be evaluated again.
    std::vector<Vec3> Evaluate(double seconds = 0.0)
    {
        VykDeformedGeometryEvaluator evaluator;
        EXPECT_TRUE(evaluator.Prepare(mNode, mMesh));
        std::vector<VykVector4> points(mMesh->GetControlPoints(), mMesh->GetControlPoints() + 3);
        // Converts seconds to the integer ticks of the time type, 46186158000 to the second; half
        // a second becomes 23093079000.
        const VykTime time(static_cast<int64_t>(seconds * 46186158000.0));
        // Shapes go first, because skins are to move the points that the shapes have already
        // changed. The guards are needed since a deform call with nothing to apply returns false
        // and would fail the expectation.
        if (mMesh->GetShapeCount() > 0) {
            EXPECT_TRUE(evaluator.DeformByShapes(points.data(), time));
        }
        if (mMesh->GetDeformerCount(1) > 0) {
            EXPECT_TRUE(evaluator.DeformBySkins(points.data(), time));
        }
        std::vector<Vec3> out;
        for (const VykVector4& p : points)
            out.push_back({p[0], p[1], p[2]});
        return out;
    }

    static void ExpectNear(const Vec3& got, const Vec3& want)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    }

    // The third point is left without weights in several tests, where it must come back unchanged.
    static constexpr double kPoints[3][3] = {{1.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, {1.0, 1.0, 1.0}};
    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimLayer* mLayer = nullptr;
    VykNode* mNode = nullptr;
    VykMesh* mMesh = nullptr;
};

// Two motions that differ in both angle and translation and give different results when swapped,
// so a mix-up in cluster order can't go unnoticed.
const Motion kFirst{30.0, {1.0, 2.0, 0.5}};
const Motion kSecond{-60.0, {-1.0, 0.0, 3.0}};

TEST_F(DeformedGeometry, LinearSkinningPerLinkMode)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        VykSkin* skin = VykSkin::Create(mManager, "skin");
        mMesh->AddDeformer(skin);
        // The weights cover two situations: point 0 has a total of only 0.5, so the treatment of
        // the remainder shows, while point 1 is shared by both clusters with a total of 1.
        AddCluster(skin, kFirst, {{0, 0.5}, {1, 0.25}}, mode);
        // Index 7 lies beyond the three points and must be ignored without disturbing the others.
        AddCluster(skin, kSecond, {{1, 0.75}, {7, 1.0}}, mode);
        const std::vector<Vec3> got = Evaluate();
        const Vec3 p0 = {1, 0, 0}, p1 = {0, 2, 0}, p2 = {1, 1, 1};
        const Vec3 a0 = kFirst.Apply(p0);
        const Vec3 a1 = kFirst.Apply(p1), b1 = kSecond.Apply(p1);
        Vec3 want0, want1;
        for (int i = 0; i < 3; ++i) {
            if (mode == 0) {
                // Mode 0 divides by the total weight: 0.5 of the motion over a total of 0.5 is the
                // whole motion, which takes point 0 to about (1.866, 2.5, 0.5).
                want0[i] = a0[i];
                want1[i] = 0.25 * a1[i] + 0.75 * b1[i];
            } else if (mode == 2) {
                // Mode 2 gives the missing weight to the original point, so point 0 goes only half
                // the way, to about (1.433, 1.25, 0.25). Point 1 has a total of 1 and no
                // remainder, so it matches mode 0.
                want0[i] = 0.5 * a0[i] + 0.5 * p0[i];
                want1[i] = 0.25 * a1[i] + 0.75 * b1[i];
            }
        }
        if (mode == 1) {
            // Composed in cluster order: (0.75 B + 0.25 I) after (0.25 A + 0.75 I).
            const Vec3 first = {0.25 * a1[0] + 0.75 * p1[0], 0.25 * a1[1] + 0.75 * p1[1], 0.25 * a1[2] + 0.75 * p1[2]};
            // The second cluster works on the result of the first, not on the original point,
            // which is why the order matters in this mode.
            const Vec3 b = kSecond.Apply(first);
            for (int i = 0; i < 3; ++i) {
                want0[i] = 0.5 * a0[i] + 0.5 * p0[i];
                want1[i] = 0.75 * b[i] + 0.25 * first[i];
            }
        }
        ExpectNear(got[0], want0);
        ExpectNear(got[1], want1);
        ExpectNear(got[2], p2); // no cluster weight: unchanged
        // Without this the next pass would deform the points by the old skin as well as by the new
        // one.
        mMesh->RemoveDeformer(0);
    }
}

TEST_F(DeformedGeometry, DualQuaternionSkinningMatchesLinearWeighting)
{
    // Mode 1 is left to a test of its own, because there clusters replace each other instead of
    // being blended.
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        VykSkin* skin = VykSkin::Create(mManager, "skin");
        skin->SetSkinningType(VykSkin::eDualQuaternion);
        mMesh->AddDeformer(skin);
        AddCluster(skin, kFirst, {{0, 0.5}, {1, 0.25}}, mode);
        AddCluster(skin, kSecond, {{1, 0.75}}, mode);
        const std::vector<Vec3> got = Evaluate();
        const Vec3 p0 = {1, 0, 0}, p1 = {0, 2, 0};
        const Vec3 a0 = kFirst.Apply(p0);
        // A lone weight 0.5: the transformed point (mode 0) or half-way (mode 2).
        Vec3 want0 = a0;
        if (mode == 2)
            for (int i = 0; i < 3; ++i)
                want0[i] = 0.5 * a0[i] + 0.5 * p0[i];
        ExpectNear(got[0], want0);
        // Weights summing to 1: the blended dual quaternion in both modes.
        Dual a = ToDual(kFirst), b = ToDual(kSecond);
        const double dot = a.r[0] * b.r[0] + a.r[1] * b.r[1] + a.r[2] * b.r[2] + a.r[3] * b.r[3];
        // A quaternion and its negative stand for the same rotation, so the second one is flipped
        // when the two point away from each other; otherwise the sum would partly cancel. The half
        // angles here are 15 and -30 degrees, the dot product is cos 45, about 0.707, and the sign
        // stays positive.
        const double sign = dot >= 0.0 ? 1.0 : -1.0;
        Dual blend;
        for (int i = 0; i < 4; ++i) {
            blend.r[i] = 0.25 * a.r[i] + sign * 0.75 * b.r[i];
            blend.d[i] = 0.25 * a.d[i] + sign * 0.75 * b.d[i];
        }
        // The blend is not of unit length, although the weights sum to 1; the normalisation in the
        // helper takes care of that.
        ExpectNear(got[1], ApplyDual(blend, p1));
        mMesh->RemoveDeformer(0);
    }
}

TEST_F(DeformedGeometry, DualQuaternionSkinsAddUpAcrossSkins)
{
    // The second point's two clusters of the test above, each in a skin of
    // its own: the second skin adds to what the first gave.
    VykSkin* first = VykSkin::Create(mManager, "first");
    VykSkin* second = VykSkin::Create(mManager, "second");
    first->SetSkinningType(VykSkin::eDualQuaternion);
    second->SetSkinningType(VykSkin::eDualQuaternion);
    mMesh->AddDeformer(first);
    mMesh->AddDeformer(second);
    AddCluster(first, kFirst, {{1, 0.25}}, 0);
    // Neither skin reaches a total of 1 for this point alone. Were each one normalised and applied
    // by itself, the point would make two full motions in turn; the expected value is a single
    // blend with weights 0.25 and 0.75.
    AddCluster(second, kSecond, {{1, 0.75}}, 0);
    const std::vector<Vec3> got = Evaluate();
    Dual a = ToDual(kFirst), b = ToDual(kSecond);
    const double dot = a.r[0] * b.r[0] + a.r[1] * b.r[1] + a.r[2] * b.r[2] + a.r[3] * b.r[3];
    const double sign = dot >= 0.0 ? 1.0 : -1.0;
    Dual blend;
    for (int i = 0; i < 4; ++i) {
        blend.r[i] = 0.25 * a.r[i] + sign * 0.75 * b.r[i];
        blend.d[i] = 0.25 * a.d[i] + sign * 0.75 * b.d[i];
    }
    ExpectNear(got[1], ApplyDual(blend, {0, 2, 0}));
}

TEST_F(DeformedGeometry, BlendedSkinningMixesBothResultsFromThePointsHandedIn)
{
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    skin->SetSkinningType(VykSkin::eBlend);
    // These are the skin's own blend weights, separate from the cluster weights: 1 takes the dual
    // quaternion result for point 0, and 0 the linear one for point 1.
    skin->AddControlPointIndex(0, 1.0);
    skin->AddControlPointIndex(1, 0.0);
    mMesh->AddDeformer(skin);
    // With a single cluster at full weight both methods describe the same rigid motion. A point
    // moved twice, by one method on top of the other's output, would miss the expected position.
    AddCluster(skin, kFirst, {{0, 1.0}, {1, 1.0}}, 0);
    const std::vector<Vec3> got = Evaluate();
    ExpectNear(got[0], ApplyDual(ToDual(kFirst), {1, 0, 0}));
    ExpectNear(got[1], kFirst.Apply({0, 2, 0}));
}

TEST_F(DeformedGeometry, DualQuaternionLinkMode1TakesTheLastClusterWhole)
{
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    skin->SetSkinningType(VykSkin::eDualQuaternion);
    mMesh->AddDeformer(skin);
    // Point 1 first receives 0.25 of the first motion, which the next cluster then overwrites with
    // 0.75 of the second. Point 0 has just the one entry.
    AddCluster(skin, kFirst, {{0, 0.5}, {1, 0.25}}, 1);
    AddCluster(skin, kSecond, {{1, 0.75}}, 1);
    const std::vector<Vec3> got = Evaluate();
    // Each weighted dual quaternion replaces the point's blend; normalised, it
    // is the cluster's whole motion.
    ExpectNear(got[0], kFirst.Apply({1, 0, 0}));
    ExpectNear(got[1], kSecond.Apply({0, 2, 0}));
    ExpectNear(got[2], {1, 1, 1});
}

TEST_F(DeformedGeometry, AssociateModelPathInLinkMode1)
{
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    mMesh->AddDeformer(skin);
    // Point 0 has full weight and shows the plain matrix path; point 1 has half, so the remainder
    // of this mode shows too.
    VykCluster* cluster = AddCluster(skin, kFirst, {{0, 1.0}, {1, 0.5}}, 1);
    const Motion associateMotion{-20.0, {2.0, 0.0, 1.0}};
    const Motion bind{45.0, {0.0, 1.0, 0.0}};
    VykNode* associate = VykNode::Create(static_cast<VykObject*>(mScene), "associate");
    associate->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(
        VykDouble3(associateMotion.t[0], associateMotion.t[1], associateMotion.t[2]));
    associate->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 0.0, associateMotion.degrees));
    cluster->SetAssociateModel(associate);
    // Where the associate stood at bind time, given as translation, rotation and scale. It differs
    // from the associate's current placement, so swapping the two would change the result.
    cluster->SetTransformAssociateModelMatrix(
        VykAffineMatrix(VykVector4(bind.t[0], bind.t[1], bind.t[2], 0.0), VykVector4(0.0, 0.0, bind.degrees, 0.0),
                        VykVector4(1.0, 1.0, 1.0, 0.0)));
    const std::vector<Vec3> got = Evaluate();
    // Bind and reference at the identity: the associate's bind placement after
    // undoing its current one after the link's motion.
    auto moved = [&](const Vec3& p) { return bind.Apply(associateMotion.ApplyInverse(kFirst.Apply(p))); };
    // At weight 1 nothing of the original point is left over.
    ExpectNear(got[0], moved({1, 0, 0}));
    const Vec3 half = moved({0, 2, 0});
    // The added 1.0 is half of the original y of 2; the original x and z are zero and add nothing.
    ExpectNear(got[1], {0.5 * half[0], 0.5 * half[1] + 1.0, 0.5 * half[2]}); // W = 0.5 M + 0.5 I
    // In link mode 0 the associate model is not consulted.
    cluster->SetLinkMode(0);
    ExpectNear(Evaluate()[0], kFirst.Apply({1, 0, 0}));
}

TEST_F(DeformedGeometry, BlendedSkinningStartsFromThePointsHandedInNotTheGeometrys)
{
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    skin->SetSkinningType(VykSkin::eBlend);
    for (int i = 0; i < 5; ++i) // a table longer than the points: the rest is skipped
        skin->AddControlPointIndex(i, i == 0 ? 1.0 : 0.0);
    mMesh->AddDeformer(skin);
    AddCluster(skin, kFirst, {{0, 1.0}, {1, 1.0}}, 0);
    VykDeformedGeometryEvaluator evaluator;
    ASSERT_TRUE(evaluator.Prepare(mNode, mMesh));
    // As shapes would leave them: not the geometry's own points.
    VykVector4 points[3] = {VykVector4(3.0, 0.0, 0.0, 1.0), VykVector4(0.0, 5.0, 0.0, 1.0),
                            VykVector4(1.0, 1.0, 1.0, 1.0)};
    // Called directly, because the fixture's helper would load the mesh's own points. The array is
    // changed in place.
    ASSERT_TRUE(evaluator.DeformBySkins(points, VykTime(0)));
    // Had the evaluator gone back to the geometry, the result would be the motion of (1, 0, 0)
    // instead of (3, 0, 0).
    ExpectNear({points[0][0], points[0][1], points[0][2]}, ApplyDual(ToDual(kFirst), {3, 0, 0}));
    ExpectNear({points[1][0], points[1][1], points[1][2]}, kFirst.Apply({0, 5, 0}));
    ExpectNear({points[2][0], points[2][1], points[2][2]}, {1, 1, 1});
}

TEST_F(DeformedGeometry, InBetweenTargetsBlendByTheirFullWeights)
{
    VykBlendShape* blend = VykBlendShape::Create(mManager, "blend");
    mMesh->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mManager, "channel");
    blend->AddBlendShapeChannel(channel);
    VykShape* targets[2];
    // All points of a target share one position, x = 10 for the first and x = 20 for the second,
    // so the x of a result tells how far the blend has gone. The full weights are 50 and 100.
    for (int k = 0; k < 2; ++k) {
        targets[k] = VykShape::Create(mManager, "target");
        targets[k]->InitControlPoints(3);
        for (int i = 0; i < 3; ++i)
            targets[k]->SetControlPointAt(VykVector4(10.0 * (k + 1), 0.0, 0.0, 1.0), i);
        channel->AddTargetShape(targets[k], k == 0 ? 50.0 : 100.0);
    }
    // No curve in the layer: nothing, whatever the static value.
    channel->DeformPercent.Set(30.0);
    ExpectNear(Evaluate()[0], {1, 0, 0});

    // Fetched only after the check above, which needs the layer to have no curve for this channel.
    VykAnimCurve* curve = channel->DeformPercent.GetCurve(mLayer, channel->DeformPercent.GetName(), nullptr, true);
    ASSERT_NE(curve, nullptr);
    // A single key is reused for all the weights; each case overwrites its value, so the curve is
    // constant.
    const int key = curve->AddDefaultKey(VykTime(0));
    struct Case { double weight; double x; };
    // Point 0 (x = 1) reaches target 0 (x = 10) at 50 and target 1 (x = 20) at
    // 100, on straight lines between, and goes on along the last one.
    const Case cases[] = {{30.0, 1.0 + 9.0 * 30.0 / 50.0}, {50.0, 10.0}, {75.0, 15.0}, {100.0, 20.0},
                          {150.0, 30.0}, {0.0, 1.0}};
    for (const Case& c : cases) {
        // The weights used are whole numbers that a float holds exactly, so the cast costs nothing
        // against the tolerance of 1e-9.
        curve->SetKeyFields(key, VykTime(0), float(c.weight));
        EXPECT_NEAR(Evaluate()[0][0], c.x, 1e-9) << c.weight;
    }
    // A partial target moves base point index[k] by its point k.
    targets[0]->AddControlPointIndex(2);
    targets[0]->AddControlPointIndex(-4);
    targets[0]->AddControlPointIndex(99);
    curve->SetKeyFields(key, VykTime(0), 25.0f);
    const std::vector<Vec3> got = Evaluate();
    // Base point 0 is not in the index list any more, so it stays put.
    ExpectNear(got[0], {1, 0, 0});
    // A weight of 25 is half of the first target's 50, which takes x from 1 to 5.5.
    EXPECT_NEAR(got[2][0], 1.0 + 9.0 * 0.5, 1e-9);
}

TEST_F(DeformedGeometry, PrepareNeedsTheGeometryOnTheNodeAndALayer)
{
    VykDeformedGeometryEvaluator evaluator;
    EXPECT_FALSE(evaluator.Prepare(nullptr, mMesh));
    VykMesh* loose = VykMesh::Create(mManager, "loose");
    // The mesh exists but was never attached to the node, and that is enough for a refusal.
    EXPECT_FALSE(evaluator.Prepare(mNode, loose));
    VykVector4 point(1.0, 0.0, 0.0, 1.0);
    // No Prepare has succeeded so far, so there is nothing to deform with and the call has to
    // report that.
    EXPECT_FALSE(evaluator.DeformByShapes(&point, VykTime(0)));
    EXPECT_TRUE(evaluator.Prepare(mNode, mMesh));
    EXPECT_FALSE(evaluator.DeformBySkins(&point, VykTime(0))); // no skin
    EXPECT_FALSE(evaluator.DeformBySkins(nullptr, VykTime(0)));
}

} // namespace

namespace {

TEST_F(DeformedGeometry, BoundsAndWorldPointsOfASkinnedMeshFollowTheBoneAtTwoTimes)
{
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    mMesh->AddDeformer(skin);
    // The bone starts at the origin without rotation and holds every point at full weight, so
    // whatever moves the bone moves the whole mesh by the same amount.
    VykCluster* cluster = AddCluster(skin, Motion{0.0, {0, 0, 0}}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}, 0);
    VykNode* bone = cluster->GetLink();
    // The bone moves along x: 0 at time 0, 10 at one second.
    VykAnimCurveNode* curveNode = mLayer->CreateCurveNode(bone->GetNodeProperties()[VykNodeProperty::LclTranslation]);
    ASSERT_NE(curveNode, nullptr);
    // Channel 0 is the x component of the translation; the other two have no curve and stay at
    // zero.
    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    const VykTime second(46186158000);
    curve->SetKeyFields(curve->AddDefaultKey(VykTime(0)), VykTime(0), 0.0f, eVykKeyLinear);
    curve->SetKeyFields(curve->AddDefaultKey(second), second, 10.0f, eVykKeyLinear);
    // The mesh node is moved too: skinned points ignore its placement.
    mNode->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0.0, 100.0, 0.0));
    for (const auto& [time, dx] : {std::pair<VykTime, double>{VykTime(0), 0.0}, {second, 10.0}}) {
        SCOPED_TRACE(dx);
        // Refilled from the mesh for each time, since the evaluation writes its result into the
        // array; reusing it would add one time's motion to the next.
        VykArray<VykVector4> points;
        for (int i = 0; i < 3; ++i)
            points.Add(mMesh->GetControlPointAt(i));
        VykNode::EvaluateWorldControlPoints(points, mNode, mMesh, time);
        for (int i = 0; i < 3; ++i)
            ExpectNear({points[i][0], points[i][1], points[i][2]},
                       {kPoints[i][0] + dx, kPoints[i][1], kPoints[i][2]});
        VykVector4 low, high, centre;
        ASSERT_TRUE(mNode->EvaluateBoundingBox(low, high, centre, time));
        // Over the three points x runs from 0 to 1, y from 0 to 2 and z from 0 to 1. The bone
        // shifts only x, and the node's 100 in y must not appear.
        ExpectNear({low[0], low[1], low[2]}, {dx, 0.0, 0.0});
        ExpectNear({high[0], high[1], high[2]}, {1.0 + dx, 2.0, 1.0});
    }
}

TEST_F(DeformedGeometry, WorldPointsAfterShapesAloneAreInSceneSpace)
{
    VykBlendShape* blend = VykBlendShape::Create(mManager, "blend");
    mMesh->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mManager, "channel");
    blend->AddBlendShapeChannel(channel);
    VykShape* target = VykShape::Create(mManager, "target");
    target->InitControlPoints(3);
    channel->AddTargetShape(target, 100.0);
    VykAnimCurve* curve = channel->DeformPercent.GetCurve(mLayer, channel->DeformPercent.GetName(), nullptr, true);
    curve->SetKeyFields(curve->AddDefaultKey(VykTime(0)), VykTime(0), 50.0f);
    mNode->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0.0, 100.0, 0.0));
    VykArray<VykVector4> points;
    // All three entries are copies of point 1, so the expected result follows from the array
    // handed in and not from the mesh's own points.
    points.Add(mMesh->GetControlPointAt(1));
    points.Add(mMesh->GetControlPointAt(1));
    points.Add(mMesh->GetControlPointAt(1));
    VykNode::EvaluateWorldControlPoints(points, mNode, mMesh, VykTime(0));
    // The shape takes (0, 2, 0) to (0, 1, 0) at weight 50, then the node's placement adds 100 in
    // y. With a skin that placement would be left out.
    ExpectNear({points[0][0], points[0][1], points[0][2]}, {0.0, 101.0, 0.0}); // half-way to 0, then placed
}

TEST_F(DeformedGeometry, BoundsOfNaNPointsBecomeZero)
{
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    mMesh->AddDeformer(skin);
    AddCluster(skin, kFirst, {{0, 1.0}, {1, 1.0}, {2, 1.0}}, 0);
    const double nan = std::nan("");
    for (int i = 0; i < 3; ++i)
        mMesh->SetControlPointAt(VykVector4(nan, nan, nan, 1.0), i);
    mNode->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0.0, 100.0, 0.0));
    VykVector4 low, high, centre;
    // Still succeeds when no point is usable; the result is an empty box at the origin.
    ASSERT_TRUE(mNode->EvaluateBoundingBox(low, high, centre, VykTime(0)));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(low[axis], 0.0) << axis;
        EXPECT_EQ(high[axis], 0.0) << axis; // skinned: the identity, not the node's placement
    }
    // A NaN point among finite ones leaves the bounds of the others.
    mMesh->SetControlPointAt(VykVector4(1.0, 0.0, 0.0, 1.0), 0);
    ASSERT_TRUE(mNode->EvaluateBoundingBox(low, high, centre, VykTime(0)));
    const Vec3 moved = kFirst.Apply({1, 0, 0});
    ExpectNear({low[0], low[1], low[2]}, moved);
    ExpectNear({high[0], high[1], high[2]}, moved);
}

} // namespace
