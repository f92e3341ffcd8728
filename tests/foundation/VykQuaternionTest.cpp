/*
 * Checks quaternion and dual quaternion arithmetic against hand-worked values and against
 * VykAffineMatrix, which serves as an independent second route to the same rotation. Angles go in
 * and come out in degrees, and components are stored as x, y, z, w with w last. The tests share no
 * mutable state: the helpers and the constant sample rotations at the top feed them, and each test
 * builds its own objects, so they can run in any order. Many tests are tables of inputs and
 * expected results walked by one loop, so a new case is usually one new row.
 */
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykDualQuaternion.h"
#include "vyksdk/foundation/VykQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vyk_quaternion_test {

// Absolute tolerance, not relative. It suits values around 1; checks on much larger or smaller
// numbers need their own tolerance or a comparison scaled to the value.
constexpr double kNear = 1e-9;

// Compares component by component, so q and -q count as different here although they turn a vector
// the same way. Tests that use it therefore also pin the sign a method returns.
void ExpectNear(const VykQuaternion& actual, const VykQuaternion& expected, const std::string& what,
                double tolerance = kNear)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// With the default count of 3 the w component is not looked at. Pass 4 where w is part of the
// result, as the translation and transformed point checks do.
void ExpectNear(const VykVector4& actual, const VykVector4& expected, const std::string& what, int count = 3,
                double tolerance = kNear)
{
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// Same rotation: q and -q are one rotation.
void ExpectSameRotation(const VykQuaternion& actual, const VykQuaternion& expected, const std::string& what)
{
    EXPECT_NEAR(std::fabs(actual.DotProduct(expected)), actual.Length() * expected.Length(), 1e-9) << what;
}

VykAffineMatrix RotationOf(const VykQuaternion& q)
{
    VykAffineMatrix m;
    m.SetRotationQuaternion(q);
    return m;
}

// The middle argument holds Euler angles in degrees, not a quaternion. Calling GetQ on the result
// gives the tests a quaternion made by the matrix code.
VykAffineMatrix Trs(const VykVector4& t, const VykVector4& r, const VykVector4& s)
{
    return VykAffineMatrix(t, r, s);
}

// Unit quaternions, although three of the axes are not unit vectors. Because the constructor
// normalises the whole quaternion, the real angle differs from the one written: the first axis has
// length 3.742, so the half angle is atan(3.742 * tan 20), about 53.7 degrees, and the turn is
// about 107.4 degrees instead of 40. Tests that expect length 1 from these samples rely on that
// normalisation.
const VykQuaternion kSamples[] = {
    VykQuaternion({1, 2, 3, 0}, 40),
    VykQuaternion({0, 0, 1, 0}, 90),
    VykQuaternion({-1, 0.5, 0, 0}, 170),
    VykQuaternion({0.3, -0.2, 0.9, 0}, -65),
};

} // namespace vyk_quaternion_test

// The constructor forms (axis * sin(angle / 2), cos(angle / 2)) and then divides by the length of
// all four components. For the axis (0, 0, 2) and 90 degrees that is (0, 0, 1.414, 0.707) over
// 1.581, giving (0, 0, 0.894, 0.447), a turn of about 126.9 degrees.
TEST(Quaternion, AxisAngleNormalisesTheWholeQuaternion)
{
    using namespace vyk_quaternion_test;
    ExpectNear(VykQuaternion(), {0, 0, 0, 1}, "default");
    ExpectNear(VykQuaternion({0, 0, 1, 0}, 90), {0, 0, 0.7071067811865476, 0.7071067811865476}, "unit axis");
    // A longer axis is not normalised first: a different angle results.
    ExpectNear(VykQuaternion({0, 0, 2, 0}, 90), {0, 0, 2 / std::sqrt(5.0), 1 / std::sqrt(5.0)}, "axis of length 2");
    VykQuaternion q;
    q.SetAxisAngle({1, 0, 0, 0}, -60);
    ExpectNear(q, {-0.5, 0, 0, std::sqrt(3.0) / 2}, "SetAxisAngle");
    // A zero axis leaves just w = cos 45 = 0.707, which normalising raises to 1. The angle is lost
    // and the identity comes out, with no division by zero.
    ExpectNear(VykQuaternion({0, 0, 0, 0}, 90), {0, 0, 0, 1}, "zero axis");
}

TEST(Quaternion, ComponentsAndScalarArithmetic)
{
    using namespace vyk_quaternion_test;
    // The four-number constructor stores its values as given, without the normalising that the
    // axis and angle constructor does; the exact comparisons below depend on it.
    VykQuaternion q(1, 2, 3, 4);
    EXPECT_EQ(q[3], 4.0);
    EXPECT_EQ(q.GetAt(1), 2.0);
    q.SetAt(0, 9);
    q[2] = 7;
    EXPECT_EQ(q.Buffer()[0], 9.0);
    EXPECT_EQ(q.Buffer()[2], 7.0);

    const VykQuaternion a(1, 2, 3, 4);
    const VykQuaternion b(4, 3, 2, 1);
    ExpectNear(a + 1.0, {1, 2, 3, 5}, "q + s changes w only");
    ExpectNear(a - 1.0, {1, 2, 3, 3}, "q - s");
    ExpectNear(a * 2.0, {2, 4, 6, 8}, "q * s");
    ExpectNear(a / 2.0, {0.5, 1, 1.5, 2}, "q / s");
    ExpectNear(-a, {-1, -2, -3, -4}, "-q");
    ExpectNear(a + b, {5, 5, 5, 5}, "q + p");
    ExpectNear(a - b, {-3, -1, 1, 3}, "q - p");
    VykQuaternion c = a;
    // Each compound operator returns the object itself, so the chain keeps changing c: w goes 4,
    // 5, 10 here, then 8 and 4 on the next line, which starts from this line's result.
    ExpectNear((c += 1.0) *= 2.0, {2, 4, 6, 10}, "compound scalars");
    ExpectNear((c -= 2.0) /= 2.0, {1, 2, 3, 4}, "compound scalars back");
    ExpectNear((c += b) -= b, a, "compound quaternions");
    EXPECT_EQ(a.DotProduct(b), 20.0);
    EXPECT_EQ(VykQuaternion(1, 2, 2, 4).Length(), 5.0);
}

TEST(Quaternion, ProductFollowsTheMatrixConvention)
{
    using namespace vyk_quaternion_test;
    // i * j = k in the Hamilton convention.
    ExpectNear(VykQuaternion(1, 0, 0, 0) * VykQuaternion(0, 1, 0, 0), {0, 0, 1, 0}, "i j");
    for (const VykQuaternion& p : kSamples) {
        for (const VykQuaternion& q : kSamples) {
            // The order of factors must be the same on both sides. If the quaternion product were
            // swapped, p * q would match RotationOf(q) * RotationOf(p) instead and the pairs with
            // different axes would fail.
            const VykAffineMatrix product = RotationOf(p * q);
            const VykAffineMatrix expected = RotationOf(p) * RotationOf(q);
            EXPECT_EQ(product.Compare(expected, 1e-9), 0);
            // Division multiplies by the inverse on the right, so it is undone by multiplying by q
            // on the right. With a product that does not commute, q * (p / q) would in general not
            // give p back.
            ExpectNear((p / q) * q, p, "division undoes the product");
            VykQuaternion inPlace = p;
            inPlace *= q;
            inPlace /= q;
            ExpectNear(inPlace, p, "compound product and division");
        }
    }
}

// The inverse is the conjugate divided by the squared length: (0, 3, 0, 4) has squared length 25
// and gives (0, -3/25, 0, 4/25). Where the length is zero or as small as 1e-17 there is no usable
// direction, so both methods set all components to zero instead of dividing. In the large rows
// 3e200 squared would be 9e400, past the double limit of about 1.8e308, so the length cannot be
// taken from plain squares.
TEST(Quaternion, NormalizeAndInverseZeroTinyQuaternions)
{
    using namespace vyk_quaternion_test;
    struct Case {
        VykQuaternion q;
        VykQuaternion normalized;
        VykQuaternion inverse;
    };
    const Case cases[] = {
        {{0, 3, 0, 4}, {0, 0.6, 0, 0.8}, {0, -3.0 / 25, 0, 4.0 / 25}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}, {0, 0, 0, 0.5}},
        {{0, 0, 0.6, 0.8}, {0, 0, 0.6, 0.8}, {0, 0, -0.6, 0.8}},
        {{1e-17, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // Squares beyond the double range: the length still holds.
        {{0, 3e200, 0, 4e200}, {0, 0.6, 0, 0.8}, {0, -1.2e-201, 0, 1.6e-201}},
        {{-1e300, 0, 0, 0}, {-1, 0, 0, 0}, {1e-300, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        VykQuaternion n = c.q;
        n.Normalize();
        ExpectNear(n, c.normalized, "normalised", 1e-15);
        VykQuaternion i = c.q;
        i.Inverse();
        // An absolute tolerance of 1e-15 says nothing about an expected value near 1e-201, since
        // zero would pass too. The product with the original below is what really tests those
        // rows.
        ExpectNear(i, c.inverse, "inverse", 1e-15);
        // Relative to the size of the quaternion, whatever that size is.
        if (c.normalized.Length() > 0.0)
            ExpectNear(c.q * i, {0, 0, 0, 1}, "q * inverse");
        VykQuaternion conjugate = c.q;
        conjugate.Conjugate();
        // Tolerance 0 demands exact values. Conjugate just flips the signs of x, y and z, so
        // unlike the two methods above it has no cut-off for tiny input.
        ExpectNear(conjugate, {-c.q[0], -c.q[1], -c.q[2], c.q[3]}, "conjugate", 0.0);
    }
    for (const VykQuaternion& q : vyk_quaternion_test::kSamples) {
        // Scaling by 3 gives a length of 3, so a method that returned the bare conjugate would
        // produce 9 here instead of 1.
        VykQuaternion i = q * 3.0;
        i.Inverse();
        ExpectNear(q * 3.0 * i, {0, 0, 0, 1}, "q * inverse");
    }
}

// Slerp flips the sign of the target when the dot product is negative, so the path stays under
// half a turn of the rotation. From the identity to z240 the dot is -0.5; the path then heads for
// (0, 0, -0.866, 0.5), which is -120 degrees, and half way is -60. Nearly equal inputs use plain
// linear weights, because the usual weights divide by the sine of the angle between them, which
// goes to zero.
TEST(Quaternion, SlerpTakesTheShorterArcAndHandlesOpposites)
{
    using namespace vyk_quaternion_test;
    // Both sin 45 and cos 45. A quarter of the way between opposites covers 45 of the 180 degrees
    // in quaternion space, so the start and the perpendicular have equal weights.
    const double h = std::sqrt(0.5);
    const VykQuaternion z90({0, 0, 1, 0}, 90);
    const VykQuaternion z240(0, 0, std::sqrt(3.0) / 2, -0.5); // dot with identity -0.5
    struct Case {
        const char* what;
        VykQuaternion from;
        VykQuaternion to;
        double t;
        VykQuaternion expected;
    };
    const Case cases[] = {
        {"start", {0, 0, 0, 1}, z90, 0.0, {0, 0, 0, 1}},
        {"end", {0, 0, 0, 1}, z90, 1.0, z90},
        {"half way", {0, 0, 0, 1}, z90, 0.5, VykQuaternion({0, 0, 1, 0}, 45)},
        {"nearly equal: linear weights", {0, 0, 0, 1}, {0, 0, 1e-4, 1}, 0.5, {0, 0, 5e-5, 1}},
        // The second weight is negated: the path runs to -z240, a -120 degree turn.
        {"dot -0.5", {0, 0, 0, 1}, z240, 0.5, VykQuaternion({0, 0, 1, 0}, -60)},
        {"identity to its negation", {0, 0, 0, 1}, {0, 0, 0, -1}, 0.5, {0, 0, 0, -1}},
        {"opposite, half way", {1, 0, 0, 0}, {-1, 0, 0, 0}, 0.5, {0, 1, 0, 0}},
        {"opposite, quarter way", {1, 0, 0, 0}, {-1, 0, 0, 0}, 0.25, {h, h, 0, 0}},
    };
    for (const Case& c : cases)
        ExpectNear(c.from.Slerp(c.to, c.t), c.expected, c.what);
}

TEST(Quaternion, SlerpBetweenOppositesStartsAndEndsAtThemWithUnitLength)
{
    using namespace vyk_quaternion_test;
    for (const VykQuaternion& q : kSamples) {
        // The dot product of q and -q is -1, where the sine of the angle between them is zero and
        // no single arc is the shortest. The path then goes through (-y, x, -w, z), whose dot
        // product with q is -xy + xy - zw + zw = 0, and the end point keeps its negative sign.
        const VykQuaternion opposite = -q;
        ExpectNear(q.Slerp(opposite, 0.0), q, "t = 0");
        ExpectNear(q.Slerp(opposite, 1.0), opposite, "t = 1");
        ExpectNear(q.Slerp(opposite, 0.5), {-q[1], q[0], -q[3], q[2]}, "t = 0.5: the perpendicular");
        for (double t : {0.1, 0.3, 0.7, 0.9})
            EXPECT_NEAR(q.Slerp(opposite, t).Length(), 1.0, kNear) << t;
    }
}

// The spheric angles are a separate parameterisation from Euler angles. Both give the same
// quaternion for a turn about x alone, (sin 5, 0, 0, cos 5) for 10 degrees, but differ once
// several angles are set, so the two must not be interchanged.
TEST(Quaternion, SphericXYZRoundTripsAndDiffersFromEulerXYZ)
{
    using namespace vyk_quaternion_test;
    VykQuaternion spheric;
    spheric.ComposeSphericXYZ({10, 20, 30, 0});
    ExpectNear(spheric, {0.08282, 0.19535, 0.24246, 0.94668}, "spheric (10, 20, 30)", 1e-5);
    ExpectNear(Trs({0, 0, 0, 0}, {10, 20, 30, 0}, {1, 1, 1, 0}).GetQ(), {0.03814, 0.18931, 0.23930, 0.95155},
               "Euler (10, 20, 30)", 1e-5);
    spheric.ComposeSphericXYZ({10, 0, 0, 0});
    ExpectNear(spheric, {0.0871557, 0, 0, 0.9961947}, "spheric (10, 0, 0)", 1e-7);
    ExpectNear(Trs({0, 0, 0, 0}, {10, 0, 0, 0}, {1, 1, 1, 0}).GetQ(), spheric, "Euler (10, 0, 0)");

    const VykVector4 angles[] = {{10, 20, 30, 0}, {-120, 45, -60, 0}, {170, -80, 5, 0},
                                 {0, 0, 0, 0},    {35, 0, -89, 0},    {-90, 30, 30, 0}};
    for (const VykVector4& a : angles) {
        VykQuaternion q;
        q.ComposeSphericXYZ(a);
        EXPECT_NEAR(q.Length(), 1.0, kNear);
        const VykVector4 back = q.DecomposeSphericXYZ();
        // The looser 1e-6 allows for the error that inverse trigonometric functions add, counted
        // here in degrees.
        ExpectNear(back, a, "round trip", 3, 1e-6);
        EXPECT_EQ(back[3], 0.0);
    }
}

TEST(Quaternion, SphericDecompositionStaysFiniteAtTheEdgeOfItsRange)
{
    // At these angles rounding carries the sine argument just past -1.
    VykQuaternion q;
    q.ComposeSphericXYZ({-170, -180, -60, 0});
    const VykVector4 angles = q.DecomposeSphericXYZ();
    // An arcsine of an argument outside -1 to 1 is NaN, and NaN would spread into everything
    // computed from the angles. The check asks just for finite values, not for the angles that
    // went in.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(angles[i])) << i;
    const VykVector4 zero = VykQuaternion(0, 0, 0, 0).DecomposeSphericXYZ();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(zero[i])) << i;
}

TEST(Quaternion, EulerConversionsAndPowers)
{
    using namespace vyk_quaternion_test;
    const VykVector4 angles[] = {{10, 20, 30, 0}, {-150, 60, 100, 0}, {0, 0, -90, 0}};
    for (const VykVector4& a : angles) {
        const VykQuaternion q = Trs({0, 0, 0, 0}, a, {1, 1, 1, 0}).GetQ();
        // The 7 in w is a marker. The comparison below covers four components against a w of 0, so
        // it fails unless the conversion overwrites w.
        VykVector4 back(0, 0, 0, 7);
        back.SetEulerFromQuaternion(q);
        ExpectNear(back, a, "SetEulerFromQuaternion", 4);
        ExpectNear(q.ToEulerXYZ(), a, "ToEulerXYZ", 4);
    }

    // Scale raises the rotation to a power, multiplying its angle and keeping its axis: 90 * 0.5 =
    // 45, then 45 * 4 = 180. It does not multiply the components. The identity has no axis to keep
    // and must come back unchanged.
    VykQuaternion q({0, 0, 1, 0}, 90);
    q.Scale(0.5);
    ExpectNear(q, VykQuaternion({0, 0, 1, 0}, 45), "half power");
    q.Scale(4.0);
    ExpectNear(q, VykQuaternion({0, 0, 1, 0}, 180), "fourth power");
    VykQuaternion identity;
    identity.Scale(3.0);
    ExpectNear(identity, {0, 0, 0, 1}, "identity power");
}

// Since q and -q are one rotation, a quaternion with negative w reads as the longer way round. The
// first row, -170 degrees negated, is (0, 0, 0.996, -0.087), which taken literally is +190 degrees
// and would halve to +95. Scale has to switch to the form with positive w first, so that the half
// is -85.
TEST(Quaternion, PowersTurnTheShorterWayWhicheverSignTheQuaternionHas)
{
    using namespace vyk_quaternion_test;
    // The rotation of degrees about the unit axis (x, y, z), written with w >= 0
    // when |degrees| <= 180; sign -1 writes the same rotation negated.
    const auto rotation = [](double x, double y, double z, double degrees, double sign) {
        const double half = degrees * M_PI / 360.0;
        const double s = std::sin(half) * sign;
        return VykQuaternion(x * s, y * s, z * s, std::cos(half) * sign);
    };
    struct Case {
        double x, y, z;
        double degrees; // in (-180, 180]: the shorter arc
        double sign;
        double t;
    };
    std::vector<Case> cases = {
        {0, 0, 1, -170, -1, 0.5}, // the layer of -170 degrees at weight 50: -85, not +95
        {0, 0, 1, -170, 1, 0.5},  {0, 0, 1, 170, -1, 0.5}, {1, 0, 0, 100, -1, 0.25},
        {0, 1, 0, -90, -1, 1.0},  {0, 1, 0, -30, -1, 0.0}, {0, 0, 1, 179, -1, 2.0},
    };
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        double x = unit(random), y = unit(random), z = unit(random);
        const double length = std::sqrt(x * x + y * y + z * z);
        // A very short vector has a poorly defined direction and dividing by its length magnifies
        // rounding, so such draws are skipped. Fewer than 200 random cases may therefore be added.
        if (length < 0.1)
            continue;
        // The angle stays within 179 degrees, away from 180 where both ways round are equally long
        // and the expected sign would be ambiguous. The power runs from 0 to 1, and the sign
        // alternates so that both forms are covered.
        cases.push_back({x / length, y / length, z / length, 179.0 * unit(random), i % 2 ? -1.0 : 1.0,
                         0.5 + 0.5 * unit(random)});
    }
    for (const Case& c : cases) {
        VykQuaternion q = rotation(c.x, c.y, c.z, c.degrees, c.sign);
        q.Scale(c.t);
        // The expected value is built with sign 1 whatever the sign of the input. A power above 1
        // may still end with negative w: 179 degrees doubled is 358, whose half angle has a cosine
        // close to -1.
        ExpectNear(q, rotation(c.x, c.y, c.z, c.degrees * c.t, 1.0),
                   "axis " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z) + " angle " +
                       std::to_string(c.degrees) + " sign " + std::to_string(c.sign) + " t " + std::to_string(c.t));
    }
}

TEST(Quaternion, ShortestArcAndRotationBetweenPoints)
{
    using namespace vyk_quaternion_test;
    VykQuaternion arc;
    // The result is the cross product with w = |a| * |b| + a.b, here (0, 0, 6) and 6 + 0, left
    // unnormalised. The matrix built from it is still a clean 90 degree turn, so RotationOf does
    // not need a unit quaternion.
    arc.SetShortestArc({2, 0, 0, 0}, {0, 3, 0, 0});
    ExpectNear(arc, {0, 0, 6, 6}, "unnormalised arc");
    EXPECT_EQ(RotationOf(arc).Compare(Trs({0, 0, 0, 0}, {0, 0, 90, 0}, {1, 1, 1, 0}), 1e-9), 0);

    struct Case {
        VykVector4 a, b, c;
        VykVector4 expected;
    };
    // The first point is the pivot, and the angles turn the direction to the second point towards
    // the direction to the third. In the last row these directions are (0, 1, 0) and (0, 0, 4), a
    // 90 degree turn about x. In the third row they differ by about 0.02 degrees, which is treated
    // as no turn.
    const Case cases[] = {
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {-2, 0, 0, 1}, {180, 0, 0, 0}},
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 90, 0}},
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {3, 0.001, 0, 1}, {0, 0, 0, 0}},
        {{1, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 5, 1}, {90, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The 9s make a call that leaves the angles unset fail, and the 42 shows that w is left as
        // the caller had it.
        VykVector4 angles(9, 9, 9, 42);
        EXPECT_TRUE(VykVector4::RotationBetween(c.a, c.b, c.c, angles));
        ExpectNear(angles, c.expected, "RotationBetween");
        EXPECT_EQ(angles[3], 42.0) << "w untouched";
    }
    // The angles turn the first direction onto the second.
    VykVector4 angles;
    VykVector4::RotationBetween({0, 0, 0, 1}, {1, 2, 3, 1}, {-2, 0.5, 1, 1}, angles);
    VykVector4 from(1, 2, 3, 0), to(-2, 0.5, 1, 0);
    // A rotation keeps lengths, and these two directions have different ones, so they are brought
    // to length 1 before being compared.
    from.Normalize();
    to.Normalize();
    ExpectNear(Trs({0, 0, 0, 0}, angles, {1, 1, 1, 0}).MultT(from), to, "general directions");
}

// The operators accept a difference of 5e-7 but not 2e-6. A tolerance of 0 switches Compare to
// exact bytes, where -0.0 and 0.0 differ although they are numerically equal. A NaN component
// makes the operator return false even against the same object.
TEST(Quaternion, CompareUsesToleranceOrExactBytes)
{
    const VykQuaternion a(0.1, 0.2, 0.3, 0.9);
    EXPECT_TRUE(a == VykQuaternion(0.1 + 5e-7, 0.2, 0.3, 0.9));
    EXPECT_TRUE(a != VykQuaternion(0.1, 0.2, 0.3, 0.9 + 2e-6));
    EXPECT_EQ(a.Compare(VykQuaternion(0.1, 0.2, 0.3, 0.9 + 2e-6), 1e-6), 1);
    EXPECT_EQ(a.Compare(a, 0.0), 0);
    EXPECT_NE(VykQuaternion(0, 0, 0, 1).Compare({-0.0, 0, 0, 1}, 0.0), 0);
    const VykQuaternion nan(std::numeric_limits<double>::quiet_NaN(), 0, 0, 1);
    EXPECT_FALSE(nan == VykQuaternion(0, 0, 0, 1));
    EXPECT_FALSE(nan == nan);
}

// The dual part is half the translation times the rotation, so (1, 2, 3) with no rotation is
// stored as (0.5, 1, 1.5, 0). The w of the translation or point passed in does not matter here: a
// point with w 0 is still moved, and results come back with w 1.
TEST(DualQuaternion, CarriesARotationFollowedByATranslation)
{
    using namespace vyk_quaternion_test;
    const VykDualQuaternion identity;
    ExpectNear(identity.GetReal(), {0, 0, 0, 1}, "default real");
    ExpectNear(identity.GetDual(), {0, 0, 0, 1}, "default dual");

    const VykDualQuaternion shift(VykQuaternion(), VykVector4(1, 2, 3, 1));
    ExpectNear(shift.GetDual(), {0.5, 1, 1.5, 0}, "dual part");
    ExpectNear(shift.GetTranslation(), {1, 2, 3, 1}, "translation", 4);
    ExpectNear(shift.TransformPoint({1, 1, 1, 0}), {2, 3, 4, 1}, "shifted point", 4);

    for (const VykQuaternion& q : kSamples) {
        const VykVector4 t(-4, 0.5, 7, 0);
        const VykDualQuaternion d(q, t);
        const VykAffineMatrix m(t, q, VykVector4(1, 1, 1, 0));
        const VykVector4 p(1, -2, 3, 1);
        ExpectNear(d.TransformPoint(p), m.MultT(p), "as the affine matrix", 4);
        ExpectNear(d.GetTranslation(), {-4, 0.5, 7, 1}, "translation", 4);
        ExpectNear(d.GetRotation(), q, "rotation");
    }
}

TEST(DualQuaternion, ProductComposesAndInverseUndoes)
{
    using namespace vyk_quaternion_test;
    const VykDualQuaternion a(kSamples[0], VykVector4(1, 2, 3, 0));
    const VykDualQuaternion b(kSamples[2], VykVector4(-5, 0, 2, 0));
    const VykVector4 p(0.5, -1, 4, 1);
    // Product is what composes two transforms. The * operator multiplies part by part, as the
    // arithmetic test further down shows, and must not be used for this.
    ExpectNear(a.Product(b).TransformPoint(p), a.TransformPoint(b.TransformPoint(p)), "product applies b first");

    // The inverse also holds for a real part that is not of unit length.
    for (const VykDualQuaternion& d : {a, b * 2.0}) {
        VykDualQuaternion inverse = d;
        inverse.Inverse();
        // Doubling b scales both of its parts, leaving a real part of length 2. The inverse must
        // undo that scale as well, so that the product has real part 1 and a dual part of zero.
        const VykDualQuaternion one = d.Product(inverse);
        ExpectNear(one.GetReal(), {0, 0, 0, 1}, "real of d * inverse");
        ExpectNear(one.GetDual(), {0, 0, 0, 0}, "dual of d * inverse");
    }
    VykDualQuaternion inverse = a;
    inverse.Inverse();
    ExpectNear(inverse.TransformPoint(a.TransformPoint(p)), p, "inverse transform");

    VykDualQuaternion degenerate(VykQuaternion(0, 0, 0, 0), VykQuaternion(1, 2, 3, 4));
    degenerate.Inverse();
    ExpectNear(degenerate.GetDual(), {1, 2, 3, 4}, "no inverse: unchanged");
}

TEST(DualQuaternion, NormalizeScalesBothPartsByTheRealLength)
{
    using namespace vyk_quaternion_test;
    const VykDualQuaternion d(kSamples[1], VykVector4(1, 2, 3, 0));
    VykDualQuaternion scaled = d * 4.0;
    scaled.Normalize();
    EXPECT_TRUE(scaled == d);
    // Dividing the dual part by a real length of 1e-17 would blow it up to 1e17, so Normalize
    // leaves such a value alone.
    VykDualQuaternion tiny(0, 0, 0, 1e-17, 1, 1, 1, 1);
    tiny.Normalize();
    ExpectNear(tiny.GetDual(), {1, 1, 1, 1}, "tiny real part: unchanged");
}

// Scalars are added to w of both parts, and * and / pair real with real and dual with dual. The
// exception is the product with a vector: it keeps the real part and adds real * (x, y, z, 0) to
// the dual part, so the 9 in w has no effect.
TEST(DualQuaternion, ArithmeticIsPartByPart)
{
    using namespace vyk_quaternion_test;
    const VykDualQuaternion a(1, 2, 3, 4, 5, 6, 7, 8);
    const VykDualQuaternion b(VykQuaternion(0, 0, 0, 2), VykQuaternion(1, 0, 0, 1));
    struct Case {
        const char* what;
        VykDualQuaternion actual;
        VykQuaternion real;
        VykQuaternion dual;
    };
    // The real w goes 4, 5, 10, 8, 4 and the dual w goes 8, 9, 18, 17, 8.5. The dual x ends at 4.5
    // because b takes 1 from it after the doubling.
    VykDualQuaternion compound = a;
    compound += 1.0;
    compound *= 2.0;
    compound -= b;
    compound /= 2.0;
    const Case cases[] = {
        {"+ s", a + 1.0, {1, 2, 3, 5}, {5, 6, 7, 9}},
        {"- s", a - 1.0, {1, 2, 3, 3}, {5, 6, 7, 7}},
        {"* s", a * 2.0, {2, 4, 6, 8}, {10, 12, 14, 16}},
        {"/ s", a / 2.0, {0.5, 1, 1.5, 2}, {2.5, 3, 3.5, 4}},
        {"-d", -a, {-1, -2, -3, -4}, {-5, -6, -7, -8}},
        {"+ d", a + b, {1, 2, 3, 6}, {6, 6, 7, 9}},
        {"- d", a - b, {1, 2, 3, 2}, {4, 6, 7, 7}},
        {"* d", a * b, VykQuaternion(1, 2, 3, 4) * VykQuaternion(0, 0, 0, 2),
         VykQuaternion(5, 6, 7, 8) * VykQuaternion(1, 0, 0, 1)},
        {"/ d", a / b, VykQuaternion(1, 2, 3, 4) / VykQuaternion(0, 0, 0, 2),
         VykQuaternion(5, 6, 7, 8) / VykQuaternion(1, 0, 0, 1)},
        {"compound", compound, {1, 2, 3, 4}, {4.5, 6, 7, 8.5}},
        {"* vector", a * VykVector4(1, 0, 0, 9), {1, 2, 3, 4},
         VykQuaternion(1, 2, 3, 4) * VykQuaternion(1, 0, 0, 0) + VykQuaternion(5, 6, 7, 8)},
    };
    for (const Case& c : cases) {
        ExpectNear(c.actual.GetReal(), c.real, std::string(c.what) + " real");
        ExpectNear(c.actual.GetDual(), c.dual, std::string(c.what) + " dual");
    }

    struct Conjugate {
        const char* what;
        void (VykDualQuaternion::*apply)();
        VykQuaternion real;
        VykQuaternion dual;
    };
    const Conjugate conjugates[] = {
        {"quaternion", &VykDualQuaternion::QuaternionConjugate, {-1, -2, -3, 4}, {-5, -6, -7, 8}},
        {"dual", &VykDualQuaternion::DualConjugate, {1, 2, 3, 4}, {-5, -6, -7, -8}},
        {"combined", &VykDualQuaternion::CombinedConjugate, {-1, -2, -3, 4}, {5, 6, 7, -8}},
    };
    // Each conjugate works in place, so every row starts from a fresh copy of a. The combined one
    // equals the other two applied together: the dual x, y and z are negated twice and keep their
    // sign, while the dual w is negated once.
    for (const Conjugate& c : conjugates) {
        VykDualQuaternion d = a;
        (d.*c.apply)();
        ExpectNear(d.GetReal(), c.real, std::string(c.what) + " conjugate real");
        ExpectNear(d.GetDual(), c.dual, std::string(c.what) + " conjugate dual");
    }

    VykDualQuaternion set;
    set.Set(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_TRUE(set == a);
    // GetDual hands out a reference into the object, so this writes to set itself. The change of
    // 0.1 is far above the tolerance of the comparison.
    set.GetDual()[0] = 5.1;
    EXPECT_TRUE(set != a);
}
