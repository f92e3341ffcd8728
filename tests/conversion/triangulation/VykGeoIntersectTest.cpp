/*
 * Checks 2D and 3D intersection routines against small cases that can be worked out by hand.
 * Several of them report through a count or flag whether there is a result and deliver the result
 * separately, so the flag has to be read first. The cases centre on touching, parallel,
 * zero-length and unset input, where the routines differ in what they count as a hit.
 */
#include "vyksdk/conversion/triangulation/VykGeoIntersect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vyk_geo_intersect_test {

using namespace VykGeo;

TEST(VykGeoIntersect, SegmentAgainstBoxCodes)
{
    const VykGeoBox2 box = FromCorners<VykGeoBox2>({0, 0}, {1, 1});
    // Both ends inside, corners included, gives 1, leaving the box from inside gives 2, and a miss
    // gives 0. Codes 3 and 4 both have outer ends, but the segment coded 4 meets the box just at
    // its corner (1, 0): at x = 1, y = -1 + 2 * 0.5 = 0.
    const struct {
        VykGeoPoint2 p, q;
        int32_t code;
    } cases[] = {
        {{-1, 0.5}, {2, 0.5}, 3}, {{-1, -1}, {2, 0.5}, 4}, {{0.5, 0.5}, {2, 2}, 2},
        {{1, 1}, {0, 0}, 1},      {{-1, 2}, {-0.5, 3}, 0}, {{0.5, -1}, {0.5, 2}, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifySegmentBox2(box, c.p, c.q), c.code) << c.p.x << "," << c.p.y;
}

TEST(VykGeoIntersect, SegmentPairs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The two flags are independent: meets speaks of the segments, found of a single crossing of
    // their lines. A collinear overlap meets without such a point, and t is where the overlap
    // starts, 0.5. Lines crossing at x = 2, beyond a, are found without meeting, and t is then -1.
    const struct {
        VykGeoPoint2 a0, a1, b0, b1;
        bool meets, found;
        double t;
    } cases[] = {
        {{0, 0}, {1, 0}, {0.5, -1}, {0.5, 1}, true, true, 0.5},
        {{0, 0}, {1, 0}, {0.5, 0}, {2, 0}, true, false, 0.5},            // collinear overlap
        {{0, 0}, {1, 0}, {1, 0}, {2, 0}, false, false, -1.0},            // touching ends only
        {{0, 0}, {1, 0}, {1.0000000001, -1}, {1.0000000001, 1}, true, true, 1.0000000001},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false, false, -1.0},            // parallel
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, false, true, -1.0},            // lines meet beyond a
        {{0, 0}, {0, 0}, {0, -1}, {0, 1}, false, false, -1.0},           // degenerate a
        {{nan, 0}, {1, 0}, {0.5, -1}, {0.5, 1}, false, false, -1.0},
    };
    for (const auto& c : cases) {
        double t = 7.0;
        VykGeoPoint2 x{};
        bool found = true;
        EXPECT_EQ(IntersectSegments2(c.a0, c.a1, c.b0, c.b1, t, x, found, 1e-6), c.meets) << c.b0.x;
        EXPECT_EQ(found, c.found) << c.b0.x;
        // The 1e-6 passed in lets t = 1.0000000001 count as a hit, and the tighter 1e-12 here
        // shows that t is not clamped back to 1.
        EXPECT_NEAR(t, c.t, 1e-12) << c.b0.x;
    }
}

TEST(VykGeoIntersect, Quadratics)
{
    // The equation is a*u*u + b*u + c = 0, with the smaller root first even for negative a. A
    // double root counts as 2 with equal values, and a zero a falls back to the linear case, where
    // 2u - 4 = 0 gives 2.
    const struct {
        double a, b, c;
        int32_t count;
        double u0, u1;
    } cases[] = {
        {1, 0, -4, 2, -2, 2}, {-1, 0, 4, 2, -2, 2}, {1, 2, 1, 2, -1, -1}, {0, 2, -4, 1, 2, 0},
        {0, 0, 1, 0, 0, 0},   {1, 0, 4, 0, 0, 0},   {1, -3, 2, 2, 1, 2},  {1, 0, 0, 2, 0, 0},
    };
    for (const auto& c : cases) {
        double u0 = 0, u1 = 0;
        EXPECT_EQ(SolveQuadratic(c.a, c.b, c.c, u0, u1), c.count) << c.a << " " << c.b << " " << c.c;
        if (c.count >= 1) {
            EXPECT_NEAR(u0, c.u0, 1e-12);
        }
        if (c.count == 2) {
            EXPECT_NEAR(u1, c.u1, 1e-12);
        }
    }
}

TEST(VykGeoIntersect, LinesAndPlanes)
{
    bool found = false;
    const VykGeoLine l1{{0, 0, 0}, MakeDirection(1, 0, 0)};
    const VykGeoLine l2{{3, -5, 2}, MakeDirection(0, 1, 0)};
    // l2 runs along y at x = 3, z = 2, so its point nearest the x axis is (3, 0, 2). The answer
    // lies on the second line, not halfway between the two.
    const VykGeoPoint3 p = ClosestPointOnSecondLine(l1, l2, VykGeoTolerances::Get().sinSquared, found);
    EXPECT_TRUE(found);
    EXPECT_NEAR(p.x, 3, 1e-12);
    EXPECT_NEAR(p.y, 0, 1e-12);
    EXPECT_NEAR(p.z, 2, 1e-12);
    ClosestPointOnSecondLine(l1, l1, 1e-12, found);
    EXPECT_FALSE(found);

    const VykGeoPlane xy{{0, 0, 1}, MakeDirection(0, 0, 1)};
    const VykGeoPlane yz{{2, 0, 0}, MakeDirection(1, 0, 0)};
    const VykGeoPlane xz{{0, 3, 0}, MakeDirection(0, 1, 0)};
    const VykGeoPoint3 hit = IntersectLinePlane({{0, 0, 5}, MakeDirection(0, 0, -1)}, xy, 1e-12, found);
    EXPECT_TRUE(found);
    EXPECT_NEAR(hit.z, 1, 1e-12);
    IntersectLinePlane(l1, xy, 1e-12, found);
    EXPECT_FALSE(found);
    VykGeoPoint3 corner{9, 9, 9};
    IntersectThreePlanes(xy, yz, xz, corner, found);
    EXPECT_TRUE(found);
    EXPECT_NEAR(corner.x, 2, 1e-12);
    EXPECT_NEAR(corner.y, 3, 1e-12);
    EXPECT_NEAR(corner.z, 1, 1e-12);
    VykGeoPoint3 untouched{9, 9, 9};
    IntersectThreePlanes(xy, xy, xz, untouched, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(untouched.x, 9);
}

TEST(VykGeoIntersect, ClippingAndCylinders)
{
    const VykGeoBox3 unit = FromCorners<VykGeoBox3>({0, 0, 0}, {1, 1, 1});
    // The segment is a start and a vector, not two ends: x = -1 + 3u enters the box at u = 1/3 and
    // leaves it at 2/3.
    const VykGeoInterval in = ClipSegmentToBox3({{-1, 0.5, 0.5}, {3, 0, 0}}, unit);
    EXPECT_NEAR(in.lo, 1.0 / 3, 1e-12);
    EXPECT_NEAR(in.hi, 2.0 / 3, 1e-12);
    EXPECT_TRUE(IsUnset(ClipSegmentToBox3({{-1, 5, 5}, {3, 0, 0}}, unit)));

    const VykGeoPlane axis{{0, 0, 0}, MakeDirection(0, 0, 1)};
    double u0 = 0, u1 = 0;
    // The plane's origin and normal serve as the cylinder axis, so the height 7 has no effect, and
    // -2 + 4u = -1 or 1 gives 0.25 and 0.75.
    EXPECT_EQ(IntersectLineCylinder({{-2, 0, 7}, {4, 0, 0}}, axis, 1.0, u0, u1), 2);
    EXPECT_NEAR(u0, 0.25, 1e-12);
    EXPECT_NEAR(u1, 0.75, 1e-12);
    EXPECT_EQ(IntersectLineCylinder({{-2, 5, 0}, {4, 0, 0}}, axis, 1.0, u0, u1), 0);
    // A line parallel to the axis never crosses the wall, so the count is 0 even though this one
    // runs inside.
    EXPECT_EQ(IntersectLineCylinder({{0, 0, 0}, {0, 0, 1}}, axis, 1.0, u0, u1), 0);
}

TEST(VykGeoIntersect, RaysTrianglesAndDegenerateTriangles)
{
    const VykGeoBox2 box = FromCorners<VykGeoBox2>({0, 0}, {1, 1});
    EXPECT_TRUE(RayMeetsBox2({-1, 0.5}, {1, 0}, box, 0, 10));
    EXPECT_FALSE(RayMeetsBox2({-1, 0.5}, {-1, 0}, box, 0, 10));
    EXPECT_TRUE(RayMeetsBox2({-1, -1}, {1, 1}, box, 0, 10));
    EXPECT_FALSE(RayMeetsBox2({-1, 2}, {1, 0.1}, box, 0, 10));
    EXPECT_TRUE(RayMeetsBox2({0.5, -1}, {0, 1}, box, 0, 10));
    // An unset box counts as unbounded and is hit, whereas a zero direction misses even from
    // inside a box.
    EXPECT_TRUE(RayMeetsBox2({0, 0}, {1, 0}, VykGeoBox2{}, 0, 1));
    EXPECT_FALSE(RayMeetsBox2({0.5, 0.5}, {0, 0}, box, 0, 1));

    const VykGeoPoint2f c{0, 0}, h{1, 1};
    EXPECT_TRUE(TriangleOverlapsBox2(c, h, {0, 0}, {5, 0}, {0, 5}));
    EXPECT_FALSE(TriangleOverlapsBox2(c, h, {2, 2}, {5, 2}, {2, 5}));
    EXPECT_FALSE(TriangleOverlapsBox2(c, h, {1.5f, 3}, {3, 1.5f}, {3, 3}));
    EXPECT_TRUE(TriangleOverlapsBox2(c, h, {1, 1}, {3, 1}, {1, 3})); // touching corner

    EXPECT_TRUE(IsDegenerateTriangle({0, 0, 0}, {1, 0, 0}, {0.5, 1e-9, 0}, 1e-6));
    EXPECT_FALSE(IsDegenerateTriangle({0, 0, 0}, {1, 0, 0}, {0.5, 0.1, 0}, 1e-6));
    EXPECT_TRUE(IsDegenerateTriangle({0, 0, 0}, {0, 0, 0}, {0.5, 0.1, 0}, 1e-6));
    // The same sliver with its middle vertex listed first: the answer must not depend on which
    // side is taken as the base.
    EXPECT_TRUE(IsDegenerateTriangle({0.5, 1e-9, 0}, {0, 0, 0}, {1, 0, 0}, 1e-6));
}

} // namespace vyk_geo_intersect_test
