/*
 * Checks how a curve node with X, Y and Z angle curves evaluates to a rotation under its
 * quaternion interpolation modes. RotationNode turns a small table of keys into a node, Evaluate
 * samples it at a tick time, and the result is compared as angles or, through ExpectSameRotation,
 * as matrices. Expected quaternions come from AboutX and plain arithmetic, so they do not lean on
 * the node's own evaluation. Mode 0 interpolates the channels separately, while 1 to 4 are the
 * quaternion modes. The nodes are heap objects that the test itself destroys.
 */
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kf_curve_node_rotation_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;
constexpr double kPi = 3.14159265358979323846;

// One row of a key table: a time in seconds and the X, Y, Z angles in degrees, which RotationNode
// spreads over three curves.
struct RotationKey
{
    double seconds;
    double angles[3];
};

// An Euler rotation node "R" whose three curves hold the keys.
KFCurveNode* RotationNode(const RotationKey* keys, int count, int32_t flags, uint16_t mode)
{
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Rotation"), "R");
    // The curves must exist before the loop below, which uses GetCurve() of the three children
    // without a null check.
    node->CreateLeafCurves();
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < 3; ++i) {
            KFCurveKeyRecord key;
            key.SetValue(float(keys[k].angles[i]));
            key.SetFlags(uint32_t(flags));
            // The three curves get their key at the same rounded tick, so a key of the table is a
            // complete rotation and not three loose values.
            node->Get(i)->GetCurve()->AddKey(VykTime(std::llround(keys[k].seconds * kSecond)), key);
        }
    }
    node->SetQuaternionInterpolation(mode);
    return node;
}

VykAffineMatrix Rotation(const double* euler)
{
    VykAffineMatrix m;
    VykRotationOrder::ToMatrix(0, m, VykVector4(euler[0], euler[1], euler[2], 0.0));
    return m;
}

// Compares matrices because Euler triples are not unique: 360 and 0 degrees about X differ as
// numbers but give the same matrix.
void ExpectSameRotation(const double* a, const double* b, double tolerance)
{
    const VykAffineMatrix ma = Rotation(a), mb = Rotation(b);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ma.Get(r, c), mb.Get(r, c), tolerance) << r << "," << c;
    }
}

VykQuaternion AboutX(double degrees)
{
    // Half the angle in radians, so the divisor is 360 instead of 180: 90 degrees gives pi / 4,
    // and sine and cosine are both about 0.7071.
    const double half = degrees * kPi / 360.0;
    return VykQuaternion(std::sin(half), 0.0, 0.0, std::cos(half));
}

class KFCurveNodeRotation : public KFCurveLeakCheck
{
};

TEST_F(KFCurveNodeRotation, SlerpHalfWayBetweenTwoKeysIsTheMiddleRotation)
{
    const RotationKey keys[] = {{0.0, {0, 0, 0}}, {1.0, {90, 0, 0}}};
    KFCurveNode* node = RotationNode(keys, 2, 0x2108, 2);
    double values[3];
    // Evaluate returns the position just past the last value written, so the difference is the
    // number of values, one per axis.
    EXPECT_EQ(node->Evaluate(values, VykTime(kSecond / 2)) - values, 3);
    EXPECT_NEAR(values[0], 45.0, 1e-9);
    EXPECT_NEAR(values[1], 0.0, 1e-9);
    EXPECT_NEAR(values[2], 0.0, 1e-9);
    node->Evaluate(values, VykTime(kSecond)); // on a key: channel by channel
    EXPECT_EQ(values[0], 90.0);
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeRotation, EveryQuaternionModeTakesTheShortWayRound)
{
    // The keys are 20 degrees apart through zero, so the short way passes 360 degrees, the
    // identity, at half time. Separate channels average the numbers instead: (350 + 10) / 2 = 180.
    const RotationKey keys[] = {{0.0, {350, 0, 0}}, {1.0, {10, 0, 0}}};
    const double identity[3] = {0, 0, 0};
    for (uint16_t mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        KFCurveNode* node = RotationNode(keys, 2, 0x2108, mode);
        double values[3];
        node->Evaluate(values, VykTime(kSecond / 2));
        ExpectSameRotation(values, identity, 1e-6);
        KFCurveNode::Destroy(node);
    }
    KFCurveNode* channels = RotationNode(keys, 2, 0x2108, 0);
    double values[3];
    channels->Evaluate(values, VykTime(kSecond / 2));
    EXPECT_NEAR(values[0], 180.0, 1e-3); // each channel on its own goes the long way
    KFCurveNode::Destroy(channels);
}

TEST_F(KFCurveNodeRotation, KeysAtTheEndsOfTheTimeRangeInterpolateLikeAnyOthers)
{
    // Two keys as far apart as times go, 0 and 90 degrees about X: halfway
    // every quaternion mode gives the middle rotation, and the mirrored
    // neighbours stay at the ends of the time range.
    const int64_t times[2] = {-INT64_MAX, INT64_MAX};
    const double middle[3] = {45, 0, 0};
    for (uint16_t mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        // Built by hand because RotationNode scales seconds to ticks, and these times are already
        // raw ticks.
        KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Rotation"), "R");
        node->CreateLeafCurves();
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 3; ++i) {
                KFCurveKeyRecord key;
                key.SetValue(i == 0 ? 90.0f * float(k) : 0.0f);
                key.SetFlags(0x2108);
                node->Get(i)->GetCurve()->AddKey(VykTime(times[k]), key);
            }
        }
        node->SetQuaternionInterpolation(mode);
        double values[3];
        node->Evaluate(values, VykTime(0));
        ExpectSameRotation(values, middle, 1e-6);
        VykQuaternion p[4];
        ASSERT_TRUE(node->GetRotationBezierPoints(VykTime(0), p[0], p[1], p[2], p[3]));
        // Time arithmetic gone wrong at such distances could surface as infinity or NaN in a
        // control point even where the evaluated middle looks right.
        for (const VykQuaternion& point : p) {
            for (int j = 0; j < 4; ++j)
                EXPECT_TRUE(std::isfinite(point[j])) << j;
        }
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeRotation, HoldModeKeepsTheRotationOfAConstantKey)
{
    const RotationKey keys[] = {{0.0, {10, 20, 30}}, {1.0, {50, 60, 70}}};
    struct Case
    {
        int32_t flags;
        int held;
    };
    // Flags 0x2 hold the rotation of the left key and 0x102 that of the right one.
    const Case cases[] = {{0x2, 0}, {0x102, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        KFCurveNode* node = RotationNode(keys, 2, c.flags, 4);
        double values[3];
        // A third of the way, an interpolated X would be about 23.3 degrees, which matches neither
        // 10 nor 50, so blending cannot pass for holding.
        node->Evaluate(values, VykTime(kSecond / 3));
        ExpectSameRotation(values, keys[c.held].angles, 1e-6);
        KFCurveNode::Destroy(node);
    }
}

TEST_F(KFCurveNodeRotation, TangentBezierFollowsTheQuaternionBezierOfTheKeyTangents)
{
    const RotationKey keys[] = {{0.0, {0, 0, 0}}, {1.0, {90, 0, 0}}};
    KFCurveNode* node = RotationNode(keys, 2, 0x408, 1); // cubic, user tangents
    KFCurve* x = node->Get(0)->GetCurve();
    // The control point lies a third of the one second interval from its key: 0 + 30 / 3 = 10, and
    // for the left derivative below 90 - 60 / 3 = 70.
    x->SetRightDerivative(0, 30.0f); // the control point at 10 degrees
    x->SetLeftDerivative(1, 60.0f);  // and at 90 - 20 = 70 degrees
    const double t = 0.3;
    const VykQuaternion p[4] = {AboutX(0), AboutX(x->GetRightBezierValue(0)), AboutX(x->GetLeftBezierValue(1)),
                                AboutX(90)};
    // Deliberately without normalizing: the Bezier is built from plain weighted sums, in three
    // rounds that reduce four points to three, two and one.
    auto lerp = [](const VykQuaternion& a, const VykQuaternion& b, double u) { return a * (1 - u) + b * u; };
    const VykQuaternion a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
    const VykQuaternion q = lerp(lerp(a, b, t), lerp(b, c, t), t);
    // The blended q is shorter than unit length, but atan2 depends on the ratio of x to w alone,
    // so the angle comes out right without normalizing.
    const double expected = 2.0 * std::atan2(q[0], q[3]) * 180.0 / kPi;

    double values[3];
    node->Evaluate(values, VykTime(std::llround(t * kSecond)));
    EXPECT_NEAR(values[0], expected, 1e-6);
    EXPECT_NEAR(values[1], 0.0, 1e-9);

    VykQuaternion points[4];
    ASSERT_TRUE(node->GetRotationBezierPoints(VykTime(std::llround(t * kSecond)), points[0], points[1], points[2],
                                              points[3]));
    // Signs are dropped because a quaternion and its negative are the same rotation, and the node
    // may return either.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(std::fabs(points[i][0]), std::fabs(p[i][0]), 1e-6) << i;
    // With mode 0 there is no quaternion curve to describe, so the call reports false.
    node->SetQuaternionInterpolation(0);
    EXPECT_FALSE(node->GetRotationBezierPoints(VykTime(0), points[0], points[1], points[2], points[3]));
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeRotation, CubicModesPassThroughTheKeysSmoothly)
{
    const RotationKey keys[] = {{0.0, {0, 0, 0}}, {1.0, {40, 10, 0}}, {2.0, {80, 0, 30}}, {3.0, {90, -20, 30}}};
    for (uint16_t mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        KFCurveNode* node = RotationNode(keys, 4, 0x2108, mode);
        double before[3], after[3], at[3];
        // The samples 1000 ticks before and after the key at 2 seconds come from different
        // segments. Both must be close to the key, which rules out a jump there; the tolerance is
        // looser because they are not on the key itself.
        node->Evaluate(before, VykTime(2 * kSecond - 1000));
        node->Evaluate(after, VykTime(2 * kSecond + 1000));
        node->Evaluate(at, VykTime(2 * kSecond));
        ExpectSameRotation(before, keys[2].angles, 1e-3);
        ExpectSameRotation(after, keys[2].angles, 1e-3);
        ExpectSameRotation(at, keys[2].angles, 1e-6);
        KFCurveNode::Destroy(node);
    }
}

TEST(KFCurveNodeQuaternions, HelpersFollowTheirFormulas)
{
    const VykQuaternion identity(0, 0, 0, 1);
    const VykQuaternion quarter = AboutX(90);
    const VykQuaternion half = KFCurveNode::QuaternionSlerp(identity, quarter, 0.5);
    EXPECT_NEAR(half[0], AboutX(45)[0], 1e-12);
    EXPECT_NEAR(half[3], AboutX(45)[3], 1e-12);
    // The far side of the sphere is taken the short way.
    const VykQuaternion flipped = KFCurveNode::QuaternionSlerp(identity, -quarter, 0.5);
    // The negated quaternion has a negative dot product with the identity, yet it is the same 90
    // degree rotation, so the middle is still 45 degrees.
    EXPECT_NEAR(flipped[0], AboutX(45)[0], 1e-12);
    // Equal quaternions blend linearly.
    const VykQuaternion same = KFCurveNode::QuaternionSlerp(quarter, quarter, 0.25);
    EXPECT_NEAR(same[0], quarter[0], 1e-15);
    const VykQuaternion doubled = KFCurveNode::QuaternionDouble(identity, quarter);
    // Doubling continues past the second rotation by as much as it lies from the first: from 0
    // over 90 to 180 degrees.
    EXPECT_NEAR(doubled[0], AboutX(180)[0], 1e-12);
    EXPECT_NEAR(doubled[3], AboutX(180)[3], 1e-12);
    // On a great circle through evenly spaced rotations the control points stay on it.
    const VykQuaternion outgoing = KFCurveNode::QuaternionControlPoint(AboutX(0), AboutX(30), AboutX(60), true);
    // The outgoing point lies a third of the 30 degree step beyond the middle key, 30 + 10 = 40;
    // the incoming one lies as far before it, at 20.
    EXPECT_NEAR(outgoing[0], AboutX(40)[0], 1e-12);
    const VykQuaternion incoming = KFCurveNode::QuaternionControlPoint(AboutX(0), AboutX(30), AboutX(60), false);
    EXPECT_NEAR(incoming[0], AboutX(20)[0], 1e-12);
}

} // namespace kf_curve_node_rotation_test
