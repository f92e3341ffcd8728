#include "vyksdk/scene/animation/VykTransformEvaluation.h"

#include "tests/support/VykReferenceMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vyk_transform_evaluation_test {

using namespace vyk_reference_matrix;
using vyk_reference_matrix::Move;

Mat Move(const VykVector4& v) { return Move(v[0], v[1], v[2]); }

// Rotation about the axes of the row, first axis applied first.
Mat Euler(const int axes[3], const VykVector4& v)
{
    return Then(Then(Rot(axes[0], v[axes[0]]), Rot(axes[1], v[axes[1]])), Rot(axes[2], v[axes[2]]));
}

VykVector4 ApplyLimits(const VykLimits& limits, const VykVector4& in)
{
    VykVector4 out;
    limits.Apply(out, in);
    return out;
}

const int kAxisRows[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

TEST(TransformEvaluation, EulerOrdersRotateAboutTheirAxesFirstAxisFirst)
{
    const VykVector4 angles(20.0, 30.0, 40.0, 0.0);
    for (int order = 0; order < 6; ++order) {
        SCOPED_TRACE(order);
        VykAffineMatrix m;
        VykRotationOrder::ToMatrix(order, m, angles);
        EXPECT_TRUE(Near(Euler(kAxisRows[order], angles), FromSdk(m)));
    }
    // The XYZ rows of a rotation about X.
    VykAffineMatrix x;
    VykRotationOrder::ToMatrix(0, x, VykVector4(30.0, 0.0, 0.0, 0.0));
    const double c = std::cos(M_PI / 6.0), s = std::sin(M_PI / 6.0);
    Mat expected;
    expected.m[1][1] = c;
    expected.m[1][2] = s;
    expected.m[2][1] = -s;
    expected.m[2][2] = c;
    EXPECT_TRUE(Near(expected, FromSdk(x)));
}

TEST(TransformEvaluation, EulerAnglesComeBackInEveryOrder)
{
    // Angles inside the principal ranges come back as they were; any others
    // as an equivalent triple.
    struct Case {
        VykVector4 angles;
        bool principal;
    } const cases[] = {
        {{20.0, 30.0, 40.0, 0.0}, true},
        {{0.0, 0.0, 0.0, 0.0}, true},
        {{-60.0, 10.0, 170.0, 0.0}, false},
        {{100.0, -120.0, 200.0, 0.0}, false},
    };
    for (int order = 0; order <= eVykSphericXYZ; ++order) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "order " << order << " angles " << c.angles[0] << ","
                                              << c.angles[1] << "," << c.angles[2]);
            VykAffineMatrix m;
            VykRotationOrder::ToMatrix(order, m, c.angles);
            VykVector4 back;
            VykRotationOrder::ToEuler(order, back, m);
            if (c.principal) {
                EXPECT_TRUE(Near(c.angles, back, 1e-7));
            }
            VykAffineMatrix again;
            VykRotationOrder::ToMatrix(order, again, back);
            EXPECT_TRUE(Near(FromSdk(m), FromSdk(again), 1e-9));
        }
    }
}

TEST(TransformEvaluation, SphericOrderTwistsAboutXThenSwingsAndHandlesTheAntipode)
{
    // The X angle alone is a plain rotation about X.
    VykAffineMatrix twist;
    VykRotationOrder::ToMatrix(eVykSphericXYZ, twist, VykVector4(35.0, 0.0, 0.0, 0.0));
    EXPECT_TRUE(Near(Rot(0, 35.0), FromSdk(twist)));
    // X turned onto -X.
    VykAffineMatrix flipped = ToSdk(Rot(2, 180.0));
    VykVector4 angles;
    VykRotationOrder::ToEuler(eVykSphericXYZ, angles, flipped);
    EXPECT_TRUE(Near(VykVector4(180.0, 180.0, 180.0, 0.0), angles));
}

TEST(TransformEvaluation, AnglesNormaliseAndFindTheirClosestTurn)
{
    struct Case {
        double angle, reference, closest;
    } const cases[] = {
        {10.0, 370.0, 370.0}, {10.0, -350.0, -350.0}, {10.0, 180.0, 10.0}, {10.0, 200.0, 370.0},
        {10.0, 560.1, 730.0}, {-170.0, 170.0, 190.0}, {0.0, 0.0, 0.0},
        // Exactly half a turn away keeps the angle: only a fraction above one half rounds.
        {0.0, 180.0, 0.0}, {0.0, -180.0, 0.0}, {0.0, 180.5, 360.0}, {0.0, -180.5, -360.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.closest, VykClosestAngle(c.angle, c.reference)) << c.angle << " near " << c.reference;
    EXPECT_DOUBLE_EQ(350.0, VykNormalizeAngle(-10.0));
    EXPECT_DOUBLE_EQ(0.0, VykNormalizeAngle(720.0));
    EXPECT_DOUBLE_EQ(45.0, VykNormalizeAngle(405.0));
    EXPECT_DOUBLE_EQ(0.0, VykNormalizeAngle(360.0));
    EXPECT_DOUBLE_EQ(0.0, VykNormalizeAngle(-360.0));
    EXPECT_DOUBLE_EQ(359.5, VykNormalizeAngle(-360.5));
}

TEST(TransformEvaluation, ClosestEulerPicksTheSolutionNearestThePreviousAngles)
{
    VykVector4 out;
    EXPECT_TRUE(VykRotationOrder::ClosestEuler(0, out, VykVector4(10.0, 180.0, 10.0, 0.0),
                                                     VykVector4(190.0, 0.0, 190.0, 0.0)));
    EXPECT_TRUE(Near(VykVector4(190.0, 0.0, 190.0, 0.0), out));

    EXPECT_FALSE(VykRotationOrder::ClosestEuler(0, out, VykVector4(10.0, 20.0, 30.0, 0.0),
                                                      VykVector4(370.0, 20.0, -330.0, 0.0)));
    EXPECT_TRUE(Near(VykVector4(370.0, 20.0, -330.0, 0.0), out));

    // Spheric copies; a null axis row writes nothing.
    EXPECT_FALSE(VykRotationOrder::ClosestEuler(eVykSphericXYZ, out, VykVector4(1.0, 2.0, 3.0, 0.0),
                                                      VykVector4(400.0, 0.0, 0.0, 0.0)));
    EXPECT_TRUE(Near(VykVector4(1.0, 2.0, 3.0, 0.0), out));
    EXPECT_FALSE(VykRotationOrder::ClosestEulerForAxes(out, VykVector4(9.0, 9.0, 9.0, 0.0),
                                                             VykVector4(), nullptr));
    EXPECT_TRUE(Near(VykVector4(1.0, 2.0, 3.0, 0.0), out));

    // Whatever the solution, it describes the same rotation.
    const VykVector4 gimbal(30.0, 90.0, 10.0, 0.0);
    VykRotationOrder::ClosestEuler(0, out, gimbal, VykVector4(0.0, 0.0, 0.0, 0.0));
    VykAffineMatrix a, b;
    VykRotationOrder::ToMatrix(0, a, gimbal);
    VykRotationOrder::ToMatrix(0, b, out);
    EXPECT_TRUE(Near(FromSdk(a), FromSdk(b), 1e-6));
}

TEST(TransformEvaluation, ClosestEulerXYZKeepsTheRotationAndFollowsThePreviousAngles)
{
    struct Case
    {
        VykVector4 newEuler;
        VykVector4 previous;
        VykVector4 expected;
        bool alternative;
    };
    const Case cases[] = {
        {{10, 180, 10, 0}, {190, 0, 190, 0}, {190, 0, 190, 0}, true},
        {{10, 20, 30, 0}, {370, 20, -330, 0}, {370, 20, -330, 0}, false},
        {{-170, 10, 0, 0}, {175, 0, 5, 0}, {190, 10, 0, 0}, false},
        // Gimbal lock: the outer angles share their distance to the previous ones.
        {{30, 90, 10, 0}, {0, 0, 0, 0}, {10, 90, -10, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.newEuler[0] << "," << c.newEuler[1] << "," << c.newEuler[2]);
        VykVector4 out(99, 99, 99, 7);
        EXPECT_EQ(c.alternative, VykClosestEulerXYZ(out, c.newEuler, c.previous));
        EXPECT_TRUE(Near(c.expected, out));
        EXPECT_EQ(7.0, out[3]);
        VykVector4 byOrder;
        VykRotationOrder::ClosestEuler(0, byOrder, c.newEuler, c.previous);
        EXPECT_TRUE(Near(byOrder, out));
        VykAffineMatrix a, b;
        VykRotationOrder::ToMatrix(0, a, c.newEuler);
        VykRotationOrder::ToMatrix(0, b, out);
        EXPECT_TRUE(Near(FromSdk(a), FromSdk(b), 1e-6));
    }
}

TEST(TransformEvaluation, LimitsClampEnabledAxesWithTheMaximumWinning)
{
    VykLimits limits;
    limits.SetMin(VykVector4(10.0, -1.0, 0.0, 0.0));
    limits.SetMax(VykVector4(5.0, 1.0, 0.0, 0.0));
    // No axis enabled: unchanged, whatever the active bit.
    limits.SetActive(true);
    EXPECT_TRUE(Near(VykVector4(50.0, 50.0, 50.0, 0.0),
                     ApplyLimits(limits, VykVector4(50.0, 50.0, 50.0, 0.0))));
    // The active bit is not consulted; minimum above maximum gives the maximum.
    limits.SetActive(false);
    limits.SetMinActive(true, true, false);
    limits.SetMaxActive(true, false, false);
    const struct {
        VykVector4 in, out;
    } cases[] = {
        {{-100.0, -5.0, -7.0, 2.0}, {5.0, -1.0, -7.0, 2.0}},
        {{100.0, 5.0, 7.0, 2.0}, {5.0, 5.0, 7.0, 2.0}},
    };
    for (const auto& c : cases) {
        const VykVector4 out = ApplyLimits(limits, c.in);
        EXPECT_TRUE(Near(c.out, out));
        EXPECT_EQ(c.in[3], out[3]);
    }
}

TEST(TransformEvaluation, PivotsAndOffsetsGiveTheLocalTransformChain)
{
    // Scaling pivot alone: the pivot point stays where it is.
    VykTransform pivotOnly;
    pivotOnly.SetScalingPivot(VykVector4(1.0, 0.0, 0.0, 0.0));
    VykVector4 c;
    pivotOnly.ComputePivotContribution(c, VykAffineMatrix(),
                                                     VykScalingMatrix(VykVector4(3, 1, 1, 0)));
    EXPECT_TRUE(Near(VykVector4(-2.0, 0.0, 0.0, 0.0), c));

    // Every term: T * RO * RP * R * RP^-1 * SO * SP * S * SP^-1, read right to left.
    VykTransform transform;
    const VykVector4 ro(1.0, 2.0, 3.0, 0.0), rp(-2.0, 0.5, 1.0, 0.0), so(0.25, -1.0, 2.0, 0.0),
        sp(3.0, 1.0, -1.0, 0.0);
    transform.SetRotationOffset(ro);
    transform.SetRotationPivot(rp);
    transform.SetScalingOffset(so);
    transform.SetScalingPivot(sp);
    const VykVector4 t(10.0, 20.0, 30.0, 0.0), r(15.0, -25.0, 40.0, 0.0), s(2.0, 0.5, 3.0, 0.0);
    VykAffineMatrix rotation;
    transform.ComputeRotationMatrix(rotation, r, false);
    const VykAffineMatrix scaling = VykScalingMatrix(s);
    VykVector4 local;
    transform.ComputeLocalTranslation(local, t, rotation, scaling);
    VykAffineMatrix composed;
    transform.ComposeMatrix(composed, local, rotation, scaling);

    const Mat expected = Then(Then(Then(Then(Then(Then(Move(-sp), Scale(s[0], s[1], s[2])), Move(sp + so - rp)),
                                               Euler(kAxisRows[0], r)),
                                          Move(rp)),
                                     Move(ro)),
                                Move(t));
    EXPECT_TRUE(Near(expected, FromSdk(composed)));

    // The inverse removes the same contribution.
    VykVector4 back;
    transform.ComputeTranslationInverse(back, local, rotation, scaling);
    EXPECT_TRUE(Near(t, back));
}

TEST(TransformEvaluation, RotationSpaceActsOnlyWhileRotationLimitsAreActive)
{
    VykTransform transform;
    transform.SetPreRotation(VykVector4(0.0, 0.0, 90.0, 0.0));
    transform.SetPostRotation(VykVector4(10.0, 20.0, 0.0, 0.0));
    transform.GetRotationOrder().Set(5);
    const VykVector4 r(30.0, 40.0, 50.0, 0.0);
    const Mat plain = Euler(kAxisRows[0], r);
    const Mat space = Then(Then(Then(Rot(1, -20.0), Rot(0, -10.0)), Euler(kAxisRows[5], r)), Rot(2, 90.0));

    struct Case {
        bool active, limitOnly, force, usesSpace;
    } const cases[] = {
        {false, false, false, false}, {false, false, true, false}, {true, false, false, true},
        {true, true, false, false},   {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.active << c.limitOnly << c.force);
        transform.GetRotationLimits().SetActive(c.active);
        transform.SetRotationSpaceForLimitOnly(c.limitOnly);
        VykAffineMatrix m;
        transform.ComputeRotationMatrix(m, r, c.force);
        EXPECT_TRUE(Near(c.usesSpace ? space : plain, FromSdk(m)));
        VykVector4 back;
        transform.ComputeRotationEuler(back, m, c.force);
        EXPECT_TRUE(Near(r, back, 1e-7));
    }
}

TEST(TransformEvaluation, InheritTypesCombineParentAndChildScaling)
{
    const Mat parent = Scale(2.0, 1.0, 1.0);
    const Mat rl = Rot(2, 90.0);
    const Mat sl = Scale(1.0, 3.0, 1.0);
    const Mat rlInverse = Rot(2, -90.0);
    struct Case {
        int32_t type;
        Mat expected;
    } const cases[] = {
        // SDK products read right to left: Then(a, b) is b * a.
        {eVykInheritRrSs, Then(sl, parent)},
        {eVykInheritRSrs, Then(Then(Then(sl, rl), parent), rlInverse)},
        {eVykInheritRrs, Then(Then(Then(Then(sl, rl), Scale(0.5, 1.0, 1.0)), parent), rlInverse)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VykTransform transform;
        transform.SetInheritType(c.type);
        VykAffineMatrix out;
        transform.ComputeGlobalScaling(out, ToSdk(Then(parent, Move(5, 6, 7))), ToSdk(sl),
                                                     ToSdk(rl), VykVector4(2.0, 1.0, 1.0, 0.0));
        EXPECT_TRUE(Near(c.expected, FromSdk(out)));
    }
    // A child turned 90 degrees about Z under a parent scaled along X
    // stretches along its own Y axis with inherit type 1.
    VykTransform rsrs;
    rsrs.SetInheritType(eVykInheritRSrs);
    VykAffineMatrix out;
    rsrs.ComputeGlobalScaling(out, ToSdk(parent), VykAffineMatrix(), ToSdk(rl),
                                                 VykVector4(2.0, 1.0, 1.0, 0.0));
    EXPECT_TRUE(Near(Scale(1.0, 2.0, 1.0), FromSdk(out)));

    // Other types leave the outputs as they were.
    VykTransform other;
    other.SetInheritType(7);
    VykAffineMatrix untouched = ToSdk(Move(1, 2, 3));
    other.ComputeGlobalScaling(untouched, ToSdk(parent), ToSdk(sl), ToSdk(rl),
                                                 VykVector4(1, 1, 1, 0));
    other.ComposeMatrix(untouched, VykVector4(9, 9, 9, 0), ToSdk(rl), ToSdk(sl));
    EXPECT_TRUE(Near(Move(1, 2, 3), FromSdk(untouched)));
}

TEST(TransformEvaluation, ThreeByThreeInverseUndoesTheMatrix)
{
    const Mat m = Then(Then(Scale(2.0, -3.0, 0.5), Rot(0, 25.0)), Rot(1, -70.0));
    VykAffineMatrix inverse = ToSdk(Move(7, 8, 9));
    VykInvert3x3(inverse, ToSdk(Then(m, Move(4, 5, 6))));
    EXPECT_TRUE(Near(Mat(), Then(m, FromSdk(inverse))));
}

TEST(TransformEvaluation, ThreeByThreeInverseOfASingularMatrixIsTheIdentity)
{
    // A flattened axis, two equal rows and the zero matrix: no inverse exists,
    // so the result is the identity rather than a division by zero.
    const struct {
        const char* name;
        Mat m;
    } cases[] = {
        {"flat Z", Then(Scale(2.0, 3.0, 0.0), Move(1, 2, 3))},
        {"equal rows", Then(Then(Scale(1.0, 1.0, 1.0), Rot(2, 30.0)), Scale(1.0, 1.0, 0.0))},
        {"zero", Scale(0.0, 0.0, 0.0)},
    };
    for (const auto& c : cases) {
        VykAffineMatrix out = ToSdk(Move(7, 8, 9));
        VykInvert3x3(out, ToSdk(c.m));
        EXPECT_TRUE(Near(Mat(), FromSdk(out))) << c.name;
    }
}

// The composition equals the full product Translation(t) * rotation * scale
// bit for bit, also for signed zeros, infinities and NaN in the rotation.
TEST(TransformEvaluation, ComposeMatrixEqualsTheFullProductBitForBit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cells[][3] = {{0.25, -0.0, 0.0}, {-0.0, -0.0, -0.0}, {inf, 0.5, -2.0}, {nan, -0.0, 1.0}};
    const VykVector4 translations[] = {VykVector4(0.0, -0.0, 0.0, 0.0), VykVector4(1.5, -2.0, 1e300, 0.0)};
    for (const auto& cell : cells) {
        for (const VykVector4& t : translations) {
            VykAffineMatrix rotation;
            rotation.SetRotationEulerXYZ(VykVector4(30.0, -45.0, 60.0, 0.0));
            rotation[0][1] = cell[0];
            rotation[1][2] = cell[1];
            rotation[2][0] = cell[2];
            const VykAffineMatrix scale = VykScalingMatrix(VykVector4(2.0, -0.5, 1.0, 0.0));
            VykAffineMatrix translation;
            translation[3] = VykDouble4(t[0], t[1], t[2], 1.0);
            const VykAffineMatrix expected = translation * rotation * scale;
            VykTransform transform;
            VykAffineMatrix composed;
            transform.ComposeMatrix(composed, t, rotation, scale);
            EXPECT_EQ(0, std::memcmp(expected.Buffer(), composed.Buffer(), sizeof(double) * 16))
                << cell[0] << " " << cell[1] << " " << cell[2] << " t " << t[2];
        }
    }
}

} // namespace vyk_transform_evaluation_test
