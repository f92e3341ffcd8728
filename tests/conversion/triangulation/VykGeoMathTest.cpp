/*
 * Checks helpers for frames, boxes, intervals, transforms, lines and planes against results that
 * can be worked out by hand. Unset boxes and intervals act as having no limits, which explains
 * their answers in unions, intersections and overlap tests. Transforms start as the identity and
 * are modified in place by the rotation, scaling and mirroring calls. Inversion and projection
 * report by their return value whether a result exists.
 */
#include "vyksdk/conversion/triangulation/VykGeoMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyk_geo_math_test {

using namespace VykGeo;

constexpr double kPi = 3.141592653589793;

// Compares each component on its own, so the tolerance bounds every axis rather than the distance.
// Failures are reported at the lines in here, not at the caller's.
void ExpectNear(const VykGeoPoint3& a, const VykGeoPoint3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(VykGeoMath, FrameCoordinatesAndRebuiltAxes)
{
    // v loses its part along u, so (1, 1, 0) becomes (0, 1, 0); the last argument then stretches
    // it to the length of u, here 2.
    const VykGeoPlaneFrame equal = FrameFromVectors({0, 0, 0}, {2, 0, 0}, {1, 1, 0}, true);
    EXPECT_TRUE(equal.normal.valid);
    ExpectNear(ToPoint3(equal.normal), {0, 0, 1});
    ExpectNear(equal.v, {0, 2, 0});
    const VykGeoPlaneFrame plain = FrameFromVectors({0, 0, 0}, {2, 0, 0}, {1, 1, 0}, false);
    ExpectNear(plain.v, {0, 1, 0});

    // v becomes (0, 0, 5) here, so the axes have lengths 3 and 5. The point at (1, 1) comes back
    // as (1, 1) only if each projection is divided by its own squared length.
    const VykGeoPlaneFrame f = FrameFromVectors({1, 2, 3}, {0, 3, 0}, {0, 1, 5}, false);
    const VykGeoPoint2 o = FrameCoordinates(f, f.origin);
    EXPECT_EQ(o.x, 0.0);
    EXPECT_EQ(o.y, 0.0);
    const VykGeoPoint2 one = FrameCoordinates(f, FramePoint(f, 1, 1));
    EXPECT_NEAR(one.x, 1.0, 1e-15);
    EXPECT_NEAR(one.y, 1.0, 1e-15);
    // This u is too short to divide by: 5e-13 / 1e-26 would give 5e13, and the coordinate is 0
    // instead.
    const VykGeoPlaneFrame flat{{0, 0, 0}, {}, {1e-13, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(FrameCoordinates(flat, {5, 5, 0}).x, 0.0);
    // A zero in-plane vector cannot be scaled to |u|: it stays zero, not NaN.
    const VykGeoPlaneFrame degenerate = FrameFromVectors({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, true);
    ExpectNear(degenerate.v, {0, 0, 0});
}

TEST(VykGeoMath, UnsetBoxesAndIntervalsFollowOneRule)
{
    VykGeoBox3 unset;
    EXPECT_TRUE(IsUnset(unset));
    // Extending an unset box leaves it unset, so a box around points has to be started from the
    // first point, as b is below.
    Extend(unset, VykGeoPoint3{1, 2, 3});
    EXPECT_TRUE(IsUnset(unset));
    EXPECT_TRUE(ContainsPoint(unset, VykGeoPoint3{9, 9, 9}, 0.0));
    EXPECT_TRUE(Overlaps(unset, FromCoordinates(5, 5, 5), 0.0));
    EXPECT_EQ(Volume(unset), -1.0);
    EXPECT_EQ(Size(unset).y, -1.0);
    EXPECT_EQ(DistanceToPoint(unset, VykGeoPoint3{9, 9, 9}), 0.0);

    VykGeoBox2 b = FromPoint<VykGeoBox2>(VykGeoPoint2{0, 0});
    Extend(b, VykGeoPoint2{2, 1});
    EXPECT_EQ(Area(b), 2.0);
    VykGeoBox2 u = b;
    // Follows from unset meaning no limits: a union with it has no limits either, and an
    // intersection with it leaves the other operand.
    Union(u, VykGeoBox2{});
    EXPECT_TRUE(IsUnset(u));
    VykGeoBox2 i = b;
    Intersect(i, VykGeoBox2{});
    EXPECT_TRUE(Equal(i, b));
    VykGeoBox2 k;
    Intersect(k, b);
    EXPECT_TRUE(Equal(k, b));

    // Fixed answers rather than measurements; 0.5 in particular looks like an ordinary middle, so
    // only a test for unset tells them apart.
    EXPECT_EQ(Length(UnsetInterval()), -1.0);
    EXPECT_EQ(Mid(UnsetInterval()), 0.5);
    VykGeoInterval iv = UnsetInterval();
    Extend(iv, 3.0);
    EXPECT_TRUE(IsUnset(iv));
    EXPECT_EQ(Gap(UnsetInterval(), SetInterval(0, 1)), 0.0);
}

TEST(VykGeoMath, BoxRelations)
{
    const VykGeoBox2 a = FromCorners<VykGeoBox2>({0, 0}, {1, 1});
    // Overlap is strict at tolerance 0, so boxes that share just an edge need a positive
    // tolerance. The unset box overlaps a, yet a does not contain it.
    const struct {
        VykGeoBox2 other;
        double tol;
        bool overlaps, contains;
    } cases[] = {
        {FromCorners<VykGeoBox2>({1, 0}, {2, 1}), 0.0, false, false}, // touching only
        {FromCorners<VykGeoBox2>({1, 0}, {2, 1}), 0.1, true, false},
        {FromCorners<VykGeoBox2>({0.2, 0.2}, {0.8, 0.8}), 0.0, true, true},
        {FromCorners<VykGeoBox2>({3, 3}, {4, 4}), 0.0, false, false},
        {VykGeoBox2{}, 0.0, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Overlaps(a, c.other, c.tol), c.overlaps);
        EXPECT_EQ(ContainsBox(a, c.other, c.tol), c.contains);
    }
    // The gaps are 4 - 1 = 3 in x and 5 - 1 = 4 in y, which gives 5.
    EXPECT_EQ(DistanceBetween(a, FromCorners<VykGeoBox2>({4, 5}, {6, 6})), 5.0);
    EXPECT_EQ(DistanceToPoint(a, VykGeoPoint2{4, 5}), 5.0);
    EXPECT_EQ(DistanceToPoint(a, VykGeoPoint2{0.5, 0.5}), 0.0);
}

TEST(VykGeoMath, IntersectionsWithTolerance)
{
    // A gap of 0.05 within the tolerance is returned as the interval 1 to 1.05, in ascending
    // order; beyond the tolerance the result is {0, 0}. An interval with lo above hi, such as {1,
    // 0}, sets no limit and yields the other one.
    const struct {
        VykGeoInterval i, j;
        double tol;
        VykGeoInterval expected;
    } cases[] = {
        {{0, 1}, {1.05, 2}, 0.1, {1, 1.05}},
        {{0, 1}, {1.05, 2}, 0.01, {0, 0}},
        {{0, 2}, {1, 3}, 0.0, {1, 2}},
        {{1, 0}, {1, 3}, 0.0, {1, 3}},
        {{1, 3}, {1, 0}, 0.0, {1, 3}},
    };
    for (const auto& c : cases) {
        const VykGeoInterval r = IntersectWithTolerance(c.i, c.j, c.tol);
        EXPECT_EQ(r.lo, c.expected.lo);
        EXPECT_EQ(r.hi, c.expected.hi);
    }
    const VykGeoBox2 r = IntersectWithTolerance(FromCorners<VykGeoBox2>({0, 0}, {1, 1}),
                                                FromCorners<VykGeoBox2>({1.05, 0.5}, {2, 2}), 0.1);
    EXPECT_TRUE(Equal(r, FromCorners<VykGeoBox2>({1, 0.5}, {1.05, 1})));
}

TEST(VykGeoMath, InverseUndoesATransformAndRefusesASingularOne)
{
    VykGeoTransform t = Identity();
    PreRotateZ(t, kPi / 2);
    t.translation = {1, 2, 3};
    VykGeoTransform inverse = t;
    ASSERT_TRUE(Inverse(inverse));
    EXPECT_TRUE(NearlyEqual(Product(t, inverse), Identity(), 1e-12));
    VykGeoTransform cof = t;
    ASSERT_TRUE(InverseByCofactors(cof));
    EXPECT_TRUE(NearlyEqual(cof, inverse, 1e-12));

    // The zero axis makes the determinant 0. A refused inversion must leave the matrix as it was,
    // because it works in place.
    VykGeoTransform singular{{1, 2, 3}, {0, 0, 0}, {4, 5, 6}, {7, 8, 9}};
    const VykGeoTransform before = singular;
    EXPECT_FALSE(Inverse(singular));
    EXPECT_TRUE(Equal(singular, before));
    EXPECT_FALSE(InverseByCofactors(singular));
    VykGeoTransform normal;
    // The output is written even on failure: it receives the input matrix.
    EXPECT_FALSE(NormalMatrix(singular, normal));
    EXPECT_TRUE(Equal(normal, singular));
}

TEST(VykGeoMath, RotationsFollowTheRowConvention)
{
    // Sine and cosine differ at this angle, so swapped terms or a wrong sign would show up in the
    // comparison.
    const double a = 0.3;
    const struct {
        void (*rotate)(VykGeoTransform&, double);
        VykGeoPoint3 axis;
    } cases[] = {{PreRotateX, {1, 0, 0}}, {PreRotateY, {0, 1, 0}}, {PreRotateZ, {0, 0, 1}}};
    for (const auto& c : cases) {
        VykGeoTransform byAxis = Identity();
        c.rotate(byAxis, a);
        VykGeoTransform general = Identity();
        PreRotate(general, a, c.axis);
        EXPECT_TRUE(NearlyEqual(byAxis, general, 1e-15));
        EXPECT_NEAR(Determinant(byAxis), 1.0, 1e-15);
    }
    VykGeoTransform z = Identity();
    PreRotateZ(z, kPi / 2);
    ExpectNear(TransformVector(z, {1, 0, 0}), {0, 1, 0});
}

TEST(VykGeoMath, AlignMirrorAndLineRotationKeepTheirFixedParts)
{
    VykGeoTransform same = Identity();
    AlignDirections(same, {0, 0, 1}, {0, 0, 1});
    EXPECT_TRUE(Equal(same, Identity()));

    // The second pair is opposite: its cross product is zero and gives no rotation axis, so a
    // perpendicular one has to be found another way.
    const struct {
        VykGeoPoint3 a, b;
    } aligns[] = {{{1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0.6, 0, 0.8}}};
    for (const auto& c : aligns) {
        VykGeoTransform t = Identity();
        AlignDirections(t, c.a, c.b);
        ExpectNear(TransformVector(t, c.a), c.b);
        EXPECT_NEAR(Determinant(t), 1.0, 1e-12);
    }
    // Opposite directions along (1, -1, 1): a half turn, not a point reflection.
    const double s = 1.0 / std::sqrt(3.0);
    VykGeoTransform flip = Identity();
    AlignDirections(flip, {s, -s, s}, {-s, s, -s});
    ExpectNear(TransformVector(flip, {s, -s, s}), {-s, s, -s});
    EXPECT_NEAR(Determinant(flip), 1.0, 1e-12);

    VykGeoTransform m = Identity();
    // Mirroring in the plane z = 2 maps z to 4 - z, so 3 becomes 1 and points on the plane stay.
    Mirror(m, {{0, 0, 2}, MakeDirection(0, 0, 1)});
    ExpectNear(TransformPoint(m, {1, 1, 3}), {1, 1, 1});
    ExpectNear(TransformPoint(m, {5, 5, 2}), {5, 5, 2});

    VykGeoTransform r = Identity();
    const VykGeoLine line{{1, 1, 0}, MakeDirection(0, 0, 1)};
    RotateAboutLine(r, kPi / 2, line);
    ExpectNear(TransformPoint(r, {1, 1, 7}), {1, 1, 7});
    // Relative to the line the point is (1, 0); a quarter turn makes it (0, 1), and adding (1, 1)
    // back gives (1, 2).
    ExpectNear(TransformPoint(r, {2, 1, 0}), {1, 2, 0});
}

TEST(VykGeoMath, PlanesAndBoxesUnderTransforms)
{
    VykGeoTransform t = Identity();
    PreScale(t, 2, 1, 1);
    // A 45-degree plane stays perpendicular to its transformed in-plane vectors.
    const VykGeoPlane pl{{0, 0, 0}, MakeDirection(1, 1, 0)};
    // Scaling the normal like a vector would give (2, 1, 0), whose dot product with the mapped (2,
    // -1, 0) is 3. The inverse transpose gives (0.5, 1, 0) and the required 0.
    const VykGeoPlane mapped = TransformPlane(t, pl);
    const VykGeoPoint3 inPlane = TransformVector(t, {1, -1, 0});
    EXPECT_NEAR(Dot(ToPoint3(mapped.normal), inPlane), 0.0, 1e-15);

    const VykGeoBox3 box = FromCorners<VykGeoBox3>({0, 0, 0}, {1, 1, 1});
    VykGeoTransform rz = Identity();
    PreRotateZ(rz, kPi / 4);
    // The result encloses the turned corners: (1, 1) rises to y = sqrt(2), and (0, 1) swings to x
    // = -sqrt(0.5).
    const VykGeoBox3 turned = TransformBox(rz, box);
    EXPECT_NEAR(turned.maxY, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(turned.minX, -std::sqrt(0.5), 1e-12);
    EXPECT_TRUE(IsUnset(TransformBox(rz, VykGeoBox3{})));

    VykGeoTransform mirror = Identity();
    PreScale(mirror, -1, 1, 1);
    VykGeoTransform n;
    // The inverse transpose is diag(-1, 1, 1), and the negative determinant flips its sign to
    // diag(1, -1, -1).
    ASSERT_TRUE(NormalMatrixOriented(mirror, n));
    EXPECT_TRUE(NearlyEqual(n, ScaledIdentity(-1.0), 1e-15) == false);
    EXPECT_EQ(n.xAxis.x, 1.0);
    EXPECT_EQ(n.yAxis.y, -1.0);
}

TEST(VykGeoMath, SegmentsLinesAndPlanes)
{
    const VykGeoSegment s = MakeSegment({0, 0, 0}, {2, 0, 0});
    // The point is projected first, so its y of 5 drops out and 2 / 4 = 0.5 remains.
    EXPECT_EQ(ParameterOf(s, {1, 5, 0}), 0.5);
    // A zero-length segment has no direction to project on and answers 0 instead of dividing by
    // zero.
    EXPECT_EQ(ParameterOf(MakeSegment({1, 1, 1}, {1, 1, 1}), {5, 5, 5}), 0.0);
    ExpectNear(ClampedPoint(s, {5, 0, 0}, 0, 1), {2, 0, 0});
    ExpectNear(ClampedPoint(s, {-5, 0, 0}, 0, 1), {0, 0, 0});
    const VykGeoLine l = LineThrough({0, 0, 0}, {0, 0, 3});
    EXPECT_EQ(DistanceToLine({3, 4, 7}, l), 5.0);
    // Neither the base point nor the sense of direction matters when lines are compared; SamePlane
    // below likewise ignores the side the normal points to.
    EXPECT_TRUE(SameLine(l, Reversed(Translated(l, {0, 0, 9}))));
    const VykGeoPlane pl = PlaneThrough({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
    // The offset is minus the dot product of normal and plane point, so the distance of (5, 5, 4)
    // is 4 - 1 = 3.
    EXPECT_EQ(PlaneOffset(pl), -1.0);
    EXPECT_EQ(SignedDistance(pl, {5, 5, 4}), 3.0);
    VykGeoLine projected;
    // The line is perpendicular to the plane, so its projection shrinks to a point and there is no
    // line to return.
    EXPECT_FALSE(ProjectLineOnPlane(l, pl, projected));
    EXPECT_TRUE(SamePlane(pl, Reversed(pl)));
}

} // namespace vyk_geo_math_test
