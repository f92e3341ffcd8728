/*
 * Pins down the numeric behaviour of the geometry helpers with small hand-computed cases.
 * Thresholds come first, then construction of directions, then point and vector arithmetic, and
 * last the angle, rotation and interpolation functions that take directions. The recurring theme
 * is degenerate input: a direction that could not be normalised carries a cleared valid flag, and
 * the later tests check what its consumers answer for it.
 */
#include "vyksdk/conversion/triangulation/VykGeoPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vyk_geo_primitives_test {

using namespace VykGeo;

constexpr double kPi = 3.141592653589793;

TEST(VykGeoPrimitives, TolerancesAreFixedBeforeMain)
{
    const VykGeoTolerances& t = VykGeoTolerances::Get();
    EXPECT_EQ(t.linear, 1e-12);
    EXPECT_EQ(t.squaredLength, 1e-24);
    // The three angular limits describe one angle, 1e-5 degrees: 1.745e-7 radians, whose squared
    // sine is about 3.046e-14 and whose cosine is about 1 - 1.52e-14.
    EXPECT_DOUBLE_EQ(t.angle, 1.7453292519943297e-7);
    EXPECT_DOUBLE_EQ(t.sinSquared, 3.046174197867056e-14);
    EXPECT_DOUBLE_EQ(t.cosine, 0.9999999999999848);
}

TEST(VykGeoPrimitives, MakeDirectionNormalisesAboveTheSquaredLengthTolerance)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Validity is decided on the squared length against 1e-24. A length of 1e-13 squares to 1e-26
    // and is refused, while 2e-12 squares to 4e-24 and passes. Infinite and NaN input is refused
    // too, with zero components.
    const struct {
        double x, y, z;
        bool valid;
        double ex, ey, ez;
    } cases[] = {
        {0, 0, 0, false, 0, 0, 0},
        {1e-13, 0, 0, false, 0, 0, 0},
        {2e-12, 0, 0, true, 1, 0, 0},
        {0, 3, 4, true, 0, 0.6, 0.8},
        {inf, 0, 0, false, 0, 0, 0},
        {nan, 1, 0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const VykGeoDirection d = MakeDirection(c.x, c.y, c.z);
        EXPECT_EQ(d.valid, c.valid) << c.x << " " << c.y;
        EXPECT_NEAR(d.x, c.ex, 1e-15);
        EXPECT_NEAR(d.y, c.ey, 1e-15);
        EXPECT_NEAR(d.z, c.ez, 1e-15);
    }
}

TEST(VykGeoPrimitives, PointFamiliesWorkInEachType)
{
    const VykGeoPoint3 p3[] = {{1, 2, 3}, {3, 6, 9}};
    const double w[] = {2.0, -1.0};
    EXPECT_TRUE(Equal(Midpoint(p3[0], p3[1]), VykGeoPoint3{2, 4, 6}));
    EXPECT_TRUE(Equal(Combine(p3[0], 2.0, p3[1], 0.5), VykGeoPoint3{3.5, 7, 10.5}));
    // Weights may be negative: 2 * (1, 2, 3) - 1 * (3, 6, 9) gives (-1, -2, -3). With a count of 1
    // the second weight and point are ignored.
    EXPECT_TRUE(Equal(WeightedSum(2, w, p3), VykGeoPoint3{-1, -2, -3}));
    EXPECT_TRUE(Equal(WeightedSum(1, w, p3), VykGeoPoint3{2, 4, 6}));
    EXPECT_TRUE(Equal(Average(1, p3), p3[0]));
    EXPECT_TRUE(Equal(Average(2, p3), VykGeoPoint3{2, 4, 6}));

    const VykGeoPoint2f f[] = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    const VykGeoPoint2f mf = Average(2, f);
    EXPECT_EQ(mf.x, 2.0f);
    EXPECT_EQ(mf.y, 3.0f);
    const VykGeoPoint4 h[] = {{1, 2, 3, 4}, {3, 2, 1, 0}};
    const VykGeoPoint4 mh = Midpoint(h[0], h[1]);
    EXPECT_EQ(mh.w, 2.0);
    EXPECT_TRUE(Equal(FromHomogeneous({2, 4, 6, 2}), VykGeoPoint3{1, 2, 3}));
}

TEST(VykGeoPrimitives, VectorOperations)
{
    EXPECT_TRUE(Equal(Cross(VykGeoPoint3{1, 0, 0}, VykGeoPoint3{0, 1, 0}), VykGeoPoint3{0, 0, 1}));
    EXPECT_TRUE(Equal(Perpendicular({1, 0, 0}), VykGeoPoint3{0, 0, -1}));
    // The result is the zero vector for input along (1, -1, 1), so a caller must be ready for a
    // perpendicular without length.
    EXPECT_TRUE(Equal(Perpendicular({2, -2, 2}), VykGeoPoint3{0, 0, 0}));
    EXPECT_EQ(ProjectionRatio({2, 0, 0}, {4, 0, 0}), 0.5);
    // A target vector shorter than the tolerance yields 0 instead of a huge quotient.
    EXPECT_EQ(ProjectionRatio({2, 0, 0}, {1e-13, 0, 0}), 0.0);
    VykGeoPoint2 tiny{1e-13, 0};
    EXPECT_FALSE(NormaliseInPlace(tiny));
    // A refused vector keeps its old components.
    EXPECT_EQ(tiny.x, 1e-13);
    VykGeoPoint2 v{3, 4};
    EXPECT_TRUE(NormaliseInPlace(v));
    EXPECT_NEAR(v.x, 0.6, 1e-15);
    EXPECT_EQ(Distance(VykGeoPoint3f{0, 0, 0}, VykGeoPoint3f{3, 4, 0}), 5.0f);
    EXPECT_EQ(DistanceSquared(VykGeoPoint2{0, 0}, VykGeoPoint2{3, 4}), 25.0);
    EXPECT_EQ(Max4(1, 7, 3, 2), 7.0);
    EXPECT_EQ(Min3(4, -1, 2), -1.0);
    EXPECT_EQ(ToRadians(180.0), kPi);
}

TEST(VykGeoPrimitives, ComparisonsTreatNaNAsUnequal)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const VykGeoPoint3 a{nan, 0, 0};
    EXPECT_FALSE(Equal(a, a));
    EXPECT_TRUE(NotEqual(a, a));
    EXPECT_FALSE(NearlyEqual(a, a, 1.0));
    // The tolerance applies to the coordinates separately: the points are about 0.707 apart, yet
    // both differences of 0.5 lie below 0.6.
    EXPECT_TRUE(NearlyEqual(VykGeoPoint2{0, 0}, VykGeoPoint2{0.5, -0.5}, 0.6));
    // The comparison is strict, so a difference equal to the tolerance is not near.
    EXPECT_FALSE(NearlyEqual(VykGeoPoint2{0, 0}, VykGeoPoint2{0.5, 0}, 0.5));
}

TEST(VykGeoPrimitives, AnglesOfDirections)
{
    const VykGeoDirection x = MakeDirection(1, 0, 0);
    const VykGeoDirection y = MakeDirection(0, 1, 0);
    double angle = 0;
    EXPECT_FALSE(AngleBetween(x, VykGeoDirection{}, angle));
    // On failure the output is still written, with a right angle.
    EXPECT_EQ(angle, 1.5707963267948966);
    EXPECT_TRUE(AngleBetween(x, y, angle));
    EXPECT_NEAR(angle, kPi / 2, 1e-15);
    // Opposite directions count as parallel.
    EXPECT_TRUE(IsParallel(x, Negated(x), VykGeoTolerances::Get().cosine));
    EXPECT_FALSE(IsParallel(x, VykGeoDirection{}, 0.0));
    EXPECT_TRUE(IsPerpendicular(x, y, 1e-12));
    const VykGeoPoint3 u{1, 0, 0}, v{0, 1, 0};
    EXPECT_NEAR(PolarAngle(Negated(x), u, v, true), kPi, 1e-15);
    // The flag picks the range: the same direction reads as 270 degrees with true and as -90
    // degrees with false.
    EXPECT_NEAR(PolarAngle(Negated(y), u, v, true), 1.5 * kPi, 1e-15);
    EXPECT_NEAR(PolarAngle(Negated(y), u, v, false), -0.5 * kPi, 1e-15);
    EXPECT_EQ(PolarAngle(VykGeoDirection{}, u, v, true), 0.0);
}

TEST(VykGeoPrimitives, RotationAndInterpolationOfDirections)
{
    const VykGeoPoint3 r = RotateAbout({1, 0, 0}, MakeDirection(0, 0, 1), kPi / 2);
    EXPECT_NEAR(r.x, 0, 1e-15);
    EXPECT_NEAR(r.y, 1, 1e-15);
    EXPECT_TRUE(Equal(RotateAbout({1, 2, 3}, VykGeoDirection{}, 1.0), VykGeoPoint3{1, 2, 3}));

    const VykGeoDirection a = MakeDirection(1, 0, 0);
    const VykGeoDirection b = MakeDirection(0, 1, 0);
    const VykGeoDirection half = InterpolateDirections(a, b, 0.5);
    EXPECT_NEAR(half.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(half.y, std::sqrt(0.5), 1e-15);
    const VykGeoDirection same = InterpolateDirections(a, a, 0.5);
    EXPECT_TRUE(same.valid && same.x == 1.0);
    const VykGeoDirection opposite = InterpolateDirections(a, Negated(a), 0.5);
    EXPECT_TRUE(opposite.valid);
    // Opposite directions span no unique plane, so the turn goes through a perpendicular of a, and
    // halfway nothing of a's x is left.
    EXPECT_NEAR(opposite.x, 0.0, 1e-15);
    // Along (1, -1, 1) the perpendicular vanishes: a comes back unchanged.
    const VykGeoDirection d = MakeDirection(1, -1, 1);
    const VykGeoDirection stuck = InterpolateDirections(d, Negated(d), 0.5);
    EXPECT_EQ(stuck.x, d.x);
    EXPECT_EQ(stuck.y, d.y);
    const VykGeoPoint3 iv = InterpolateVectors({2, 0, 0}, {0, 4, 0}, 0.5);
    // Length is interpolated apart from direction: halfway between 2 and 4 is 3, whereas the plain
    // average (1, 2, 0) would only be about 2.24 long.
    EXPECT_NEAR(Length(iv), 3.0, 1e-14);
}

} // namespace vyk_geo_primitives_test
