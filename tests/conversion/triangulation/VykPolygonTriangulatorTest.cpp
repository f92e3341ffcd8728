/*
 * Runs VykPolygonTriangulator on flat and tilted polygons and judges the results by geometry
 * computed here: winding, area sums, centroids and edge crossings. Shapes hold points plus index
 * loops, outer loop first, without repeating the first index; Triangulate2D flattens them into the
 * closed form the triangulator takes, and CheckTriangulation compares the triangles with the
 * original loops. Further tests cover the Delaunay property, damaged input, insertion order,
 * static predicates, the 3D entry, large combs and reuse of one object. Random data comes from
 * fixed seeds, so a failing round can be repeated.
 */
#include "vyksdk/conversion/triangulation/VykPolygonTriangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace vyk_polygon_triangulator_test {

using Points = std::vector<VykGeoPoint2>;
using Loops = std::vector<std::vector<int32_t>>;

constexpr double kPi = 3.141592653589793;

// Twice the signed area of triangle o, a, b: positive for a counter-clockwise turn, zero for
// collinear points. For (0,0), (1,0), (0,1) it gives 1 * 1 - 0 * 0 = 1, so callers halve it to get
// an area.
double Cross(const VykGeoPoint2& o, const VykGeoPoint2& a, const VykGeoPoint2& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Signed area by the shoelace sum, positive for a counter-clockwise loop. The modulo supplies the
// closing edge, so a loop must not repeat its first index. The unit square sums to 0 + 1 + 1 + 0 =
// 2 and returns 1.
double LoopArea(const Points& p, const std::vector<int32_t>& loop)
{
    double sum = 0;
    for (size_t k = 0; k < loop.size(); ++k) {
        const VykGeoPoint2& a = p[loop[k]];
        const VykGeoPoint2& b = p[loop[(k + 1) % loop.size()]];
        sum += a.x * b.y - a.y * b.x;
    }
    return 0.5 * sum;
}

// Casts a ray from q towards +x and flips the answer at each edge it meets, over all loops
// together. A point in a hole meets the outer loop and the hole, flips twice and counts as
// outside, whatever the winding of either.
bool InsideEvenOdd(const Points& p, const Loops& loops, const VykGeoPoint2& q)
{
    bool inside = false;
    for (const auto& loop : loops) {
        for (size_t k = 0; k < loop.size(); ++k) {
            const VykGeoPoint2& a = p[loop[k]];
            const VykGeoPoint2& b = p[loop[(k + 1) % loop.size()]];
            // The half-open test on y counts a corner lying on the ray for one side only, and it
            // rejects horizontal edges before the division by b.y - a.y could be a division by
            // zero.
            if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
        }
    }
    return inside;
}

// True when the open segments ab and cd cross at a single interior point.
bool ProperCross(const VykGeoPoint2& a, const VykGeoPoint2& b, const VykGeoPoint2& c, const VykGeoPoint2& d)
{
    // The four signs must be strict. Triangle edges often coincide with polygon edges or share a
    // corner with them; one of these values is then zero and the pair is not reported.
    const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

struct Input {
    std::vector<int32_t> indices;
    std::vector<int32_t> sizes;
};

// Loops as the triangulator takes them: each closed by its first index again.
Input Flatten(const Loops& loops)
{
    // The loop {0, 1, 2, 3} becomes indices 0 1 2 3 0 with size 5; the size counts the repeated
    // index. A loop must hold at least one index, because front() is read without a check.
    Input in;
    for (const auto& loop : loops) {
        in.indices.insert(in.indices.end(), loop.begin(), loop.end());
        in.indices.push_back(loop.front());
        in.sizes.push_back(static_cast<int32_t>(loop.size()) + 1);
    }
    return in;
}

// Checks a triangulation of the loops (first outer, then holes) against geometry of its own.
void CheckTriangulation(const Points& p, const Loops& loops, bool ccw, const std::vector<int32_t>& triangles,
                        const std::string& name)
{
    // A failed ASSERT leaves this helper but not the test that called it. It has to come first,
    // since the loop below reads three indices at a time.
    ASSERT_EQ(triangles.size() % 3, 0u) << name;
    // Absolute areas make the sum independent of winding: the outer loop counts in full and each
    // hole is taken off. The ring shape gives 16 - 4 = 12, the one with two holes 40 - 6 - 3 = 31.
    double expected = std::fabs(LoopArea(p, loops[0]));
    for (size_t l = 1; l < loops.size(); ++l)
        expected -= std::fabs(LoopArea(p, loops[l]));
    double total = 0;
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const VykGeoPoint2& a = p[triangles[t]];
        const VykGeoPoint2& b = p[triangles[t + 1]];
        const VykGeoPoint2& c = p[triangles[t + 2]];
        const double area = 0.5 * Cross(a, b, c);
        // The strict comparison also rejects triangles of zero area, which would not change the
        // total and so would pass the area check below.
        EXPECT_TRUE(ccw ? area > 0 : area < 0) << name << " triangle " << t / 3 << " area " << area;
        total += std::fabs(area);
        // A triangle's centroid lies strictly inside it, away from the polygon edges that its own
        // sides may run along, where the even-odd test could go either way.
        const VykGeoPoint2 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
        EXPECT_TRUE(InsideEvenOdd(p, loops, centroid)) << name << " triangle " << t / 3;
        const VykGeoPoint2 corners[3] = {a, b, c};
        for (int e = 0; e < 3; ++e) {
            for (const auto& loop : loops) {
                for (size_t k = 0; k < loop.size(); ++k) {
                    // Compares each triangle side with each polygon edge, so the cost grows with
                    // triangles times corners. It catches a triangle that reaches over a notch or
                    // a hole although its centroid is inside.
                    if (ProperCross(corners[e], corners[(e + 1) % 3], p[loop[k]], p[loop[(k + 1) % loop.size()]]))
                        ADD_FAILURE() << name << " triangle " << t / 3 << " crosses a polygon edge";
                }
            }
        }
    }
    // Together with the checks above this shows full cover: a gap lowers the total and an overlap
    // raises it. The tolerance scales with the expected area, so large shapes are not held to an
    // absolute limit.
    EXPECT_NEAR(total, expected, 1e-12 * expected) << name;
}

bool Triangulate2D(const Points& p, const Loops& loops, bool ccw, std::vector<int32_t>& triangles,
         VykPolygonTriangulator* triangulator = nullptr)
{
    const Input in = Flatten(loops);
    VykPolygonTriangulator local;
    // Without a triangulator from the caller each call gets a fresh one, so cases cannot influence
    // each other; only the reuse test passes its own.
    VykPolygonTriangulator& t = triangulator ? *triangulator : local;
    // The second argument is the start index of the insertion order. Passing the point count
    // leaves no points at or after the start to be inserted ahead of the rest.
    return t.Triangulate(p, static_cast<int32_t>(p.size()), in.indices, in.sizes, ccw, triangles);
}

struct Shape {
    std::string name;
    Points points;
    Loops loops;
};

Shape RegularPolygon(int k, double radius = 1.0)
{
    // The loops start out as one empty loop, not as an empty list, because the code below appends
    // to loops[0]. The other shape builders rely on the same form.
    Shape s{"convex " + std::to_string(k), {}, {{}}};
    for (int i = 0; i < k; ++i) {
        // The angle grows with i, so the corners run counter-clockwise from (radius, 0). This is
        // the winding KnownShapes promises to the tests that pass ccw as true.
        s.points.push_back({radius * std::cos(2 * kPi * i / k), radius * std::sin(2 * kPi * i / k)});
        s.loops[0].push_back(i);
    }
    return s;
}

// Teeth of width 1 from y = 1 to 10 over a base from y = 0, 4 corners per tooth.
// With a plain base the bottom edge runs under every tooth; otherwise the base
// has a corner at every integer x.
Shape Comb(int teeth, bool plainBase = true)
{
    Shape s{"comb " + std::to_string(teeth), {}, {{}}};
    // Teeth and gaps are each 1 wide, with no gap after the last tooth: 6 teeth span 6 + 5 = 11. A
    // plain base adds 2 corners for 4 * teeth in all; the other adds 2 * teeth for 6 * teeth - 2.
    const int width = 2 * teeth - 1;
    for (int x = 0; x <= width; x += plainBase ? width : 1)
        s.points.push_back({static_cast<double>(x), 0});
    // The base ran left to right, so the teeth are walked right to left to keep the outline
    // counter-clockwise and free of crossings.
    for (int i = teeth - 1; i >= 0; --i) {
        s.points.push_back({2.0 * i + 1, 10});
        s.points.push_back({2.0 * i, 10});
        // The leftmost tooth has no gap to its left. Its left side runs from (0, 10) straight down
        // to the base corner (0, 0), which closes the loop.
        if (i > 0) {
            s.points.push_back({2.0 * i, 1});
            s.points.push_back({2.0 * i - 1, 1});
        }
    }
    for (int i = 0; i < static_cast<int>(s.points.size()); ++i)
        s.loops[0].push_back(i);
    return s;
}

Shape Spiral(int turns)
{
    // A thick spiral band: outer edge out, inner edge back.
    Shape s{"spiral", {}, {{}}};
    const int steps = turns * 24;
    std::vector<VykGeoPoint2> inner;
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * kPi * i / 24.0;
        // The radius grows by 0.5 * 2 * pi, about 3.14, per turn while the band is 1.2 thick, so
        // neighbouring turns stay apart. A slower growth or a thicker band could make the outline
        // cross itself.
        const double r = 1.0 + 0.5 * a;
        s.points.push_back({r * std::cos(a), r * std::sin(a)});
        inner.push_back({(r - 1.2) * std::cos(a), (r - 1.2) * std::sin(a)});
    }
    // Keep the inner edge away from the spiral's start, where r - 1.2 is negative.
    for (int i = steps; i >= 6; --i)
        s.points.push_back(inner[i]);
    for (int i = 0; i < static_cast<int>(s.points.size()); ++i)
        s.loops[0].push_back(i);
    return s;
}

// Outer loops are listed counter-clockwise and holes clockwise. Shapes added here must keep to
// that, since the test runs them once as they stand with ccw true and once mirrored with ccw
// false.
std::vector<Shape> KnownShapes()
{
    std::vector<Shape> shapes;
    for (int k : {4, 5, 7, 12, 33})
        shapes.push_back(RegularPolygon(k));
    shapes.push_back({"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2, 3}}});
    shapes.push_back({"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {{0, 1, 2, 3, 4, 5}}});
    shapes.push_back(Comb(6));
    shapes.push_back(Spiral(3));
    shapes.push_back({"ring",
                      {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}},
                      {{0, 1, 2, 3}, {4, 5, 6, 7}}});
    shapes.push_back({"two holes",
                      {{0, 0}, {10, 0}, {10, 4}, {0, 4}, {1, 1}, {1, 3}, {4, 3}, {4, 1}, {6, 1}, {6, 3}, {9, 2}},
                      {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10}}});
    return shapes;
}

// Negating x reverses the winding of each loop while the index lists stay as they are, so the same
// topology is tested clockwise. The areas keep their size and change only their sign.
Shape Mirrored(const Shape& s)
{
    Shape m = s;
    m.name = s.name + " (clockwise)";
    for (VykGeoPoint2& p : m.points)
        p.x = -p.x;
    return m;
}

TEST(VykPolygonTriangulator, KnownShapesInBothWindings)
{
    for (const Shape& shape : KnownShapes()) {
        for (bool ccw : {true, false}) {
            const Shape s = ccw ? shape : Mirrored(shape);
            std::vector<int32_t> triangles;
            ASSERT_TRUE(Triangulate2D(s.points, s.loops, ccw, triangles)) << s.name;
            CheckTriangulation(s.points, s.loops, ccw, triangles, s.name);
        }
    }
}

TEST(VykPolygonTriangulator, ConvexPolygonsGiveDelaunayTriangles)
{
    for (int k : {4, 6, 9, 16, 40}) {
        // On a regular polygon all corners share one circle, so any triangulation would pass the
        // circle test below. The distortion makes that test able to fail.
        Shape s = RegularPolygon(k);
        // Stretch and jitter so that no four corners share a circle.
        std::mt19937 random(k);
        for (VykGeoPoint2& p : s.points) {
            p.x *= 2.0;
            p.y += 1e-3 * (random() % 1000) / 1000.0;
        }
        std::vector<int32_t> triangles;
        ASSERT_TRUE(Triangulate2D(s.points, s.loops, true, triangles));
        EXPECT_EQ(triangles.size(), 3u * (k - 2));
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const VykGeoPoint2& a = s.points[triangles[t]];
            const VykGeoPoint2& b = s.points[triangles[t + 1]];
            const VykGeoPoint2& c = s.points[triangles[t + 2]];
            for (const VykGeoPoint2& l : s.points) {
                const VykGeoPoint2 ap{a.x - l.x, a.y - l.y}, bp{b.x - l.x, b.y - l.y}, cp{c.x - l.x, c.y - l.y};
                // The in-circle determinant: for a counter-clockwise triangle it is positive when
                // l lies inside the circumcircle. For a triangle's own corners one difference is
                // zero and so is the result; 1e-9 allows for rounding at the others.
                const double in = (ap.x * ap.x + ap.y * ap.y) * (bp.x * cp.y - bp.y * cp.x) +
                                  (bp.x * bp.x + bp.y * bp.y) * (cp.x * ap.y - cp.y * ap.x) +
                                  (cp.x * cp.x + cp.y * cp.y) * (ap.x * bp.y - ap.y * bp.x);
                EXPECT_LE(in, 1e-9) << "k " << k << " triangle " << t / 3;
            }
        }
    }
}

TEST(VykPolygonTriangulator, RandomSimplePolygons)
{
    std::mt19937 random(20261212);
    int succeeded = 0;
    for (int round = 0; round < 1000; ++round) {
        // The corner count runs from 4 to 200.
        const int n = 4 + static_cast<int>(random() % 197);
        // A polygon star-shaped about the origin: one corner at a random angle in
        // each of n equal sectors (no gap reaches half a turn), random radii.
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        Shape s{"random " + std::to_string(round), {}, {{}}};
        for (int i = 0; i < n; ++i) {
            // Using 0.9 of each sector keeps the angles strictly increasing. The widest gap is 1.9
            // sectors; with 4 corners that is 0.475 of a turn, still under half, so the origin
            // stays inside and no edges cross.
            const double angle = 2 * kPi * (i + 0.9 * unit(random)) / n;
            const double r = 0.2 + unit(random);
            s.points.push_back({r * std::cos(angle), r * std::sin(angle)});
            s.loops[0].push_back(i);
        }
        std::vector<int32_t> triangles;
        // A refused polygon is counted and not fatal here, so the final comparison tells how many
        // of the 1000 rounds failed.
        if (!Triangulate2D(s.points, s.loops, true, triangles))
            continue;
        ++succeeded;
        CheckTriangulation(s.points, s.loops, true, triangles, s.name);
        // The checks inside CheckTriangulation do not stop this test, so the first bad polygon
        // ends it here and later rounds don't bury its messages.
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_EQ(succeeded, 1000);
}

TEST(VykPolygonTriangulator, ThreePointsGiveOneTriangleInIndexOrder)
{
    // Counter-clockwise, clockwise and collinear points. All three must come back as 0, 1, 2
    // although ccw is true, so with three points neither winding nor zero area changes the answer.
    const Points cases[] = {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {0, 1}, {1, 0}}, {{0, 0}, {1, 1}, {2, 2}}};
    for (const Points& p : cases) {
        VykPolygonTriangulator t;
        std::vector<int32_t> triangles;
        EXPECT_TRUE(t.Triangulate(p, 3, {0, 1, 2, 0}, {4}, true, triangles));
        EXPECT_EQ(triangles, (std::vector<int32_t>{0, 1, 2}));
    }
}

TEST(VykPolygonTriangulator, SquareAndLHaveTheExpectedTriangleCounts)
{
    std::vector<int32_t> triangles;
    ASSERT_TRUE(Triangulate2D({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2, 3}}, true, triangles));
    // A simple polygon of n corners has n - 2 triangles: 2 for the square and 4 for the L. The
    // same vector serves both calls, so the second must replace the first result; appending would
    // give 18 indices.
    EXPECT_EQ(triangles.size(), 6u);
    ASSERT_TRUE(Triangulate2D({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {{0, 1, 2, 3, 4, 5}}, true, triangles));
    EXPECT_EQ(triangles.size(), 12u);
}

TEST(VykPolygonTriangulator, AnEdgeThroughAnotherInputPointIsSkipped)
{
    // Point 4 lies on the segment 0-1 but not in the loop: the edge 0-1 runs
    // along the Delaunay edge 0-4 and is skipped without failure.
    const Points p = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}};
    VykPolygonTriangulator t;
    std::vector<int32_t> triangles;
    const Input in = Flatten({{0, 1, 2, 3}});
    EXPECT_TRUE(t.Triangulate(p, 5, in.indices, in.sizes, true, triangles));
    EXPECT_GE(t.GetSkippedEdgeCount(), 1);
    // Point 4 is a legal corner of the output, hence the bound of 5 and not 4. Area is not
    // checked, because the skipped edge is not enforced.
    for (int32_t i : triangles)
        EXPECT_TRUE(i >= 0 && i < 5);
}

TEST(VykPolygonTriangulator, DamagedInputFailsCleanly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Points square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const struct {
        std::string name;
        Points points;
        int32_t start;
        std::vector<int32_t> indices;
        std::vector<int32_t> sizes;
        // False means the call must fail. True accepts either outcome, but a success must still
        // return whole triangles with indices in range.
        bool mayPass;
    } cases[] = {
        {"no points", {}, 0, {}, {}, false},
        {"two points", {{0, 0}, {1, 1}}, 2, {0, 1, 0}, {3}, false},
        {"start below 0", square, -1, {0, 1, 2, 3, 0}, {5}, false},
        {"start above n", square, 5, {0, 1, 2, 3, 0}, {5}, false},
        {"negative index", square, 4, {0, 1, -2, 3, 0}, {5}, false},
        {"index past n", square, 4, {0, 1, 4, 3, 0}, {5}, false},
        {"size past the list", square, 4, {0, 1, 2, 3, 0}, {6}, false},
        {"size below 2", square, 4, {0, 1, 2, 3, 0}, {1, 4}, false},
        {"negative size", square, 4, {0, 1, 2, 3, 0}, {-5}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 4, {0, 1, 2, 3, 0}, {5}, true},
        {"coincident", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 4, {0, 1, 2, 3, 0}, {5}, false},
        {"zero area", {{0, 0}, {1, 0}, {2, 0}, {1, 0}}, 4, {0, 1, 2, 3, 0}, {5}, true},
        {"NaN", {{0, 0}, {nan, 0}, {1, 1}, {0, 1}}, 4, {0, 1, 2, 3, 0}, {5}, true},
        {"infinite", {{0, 0}, {inf, 0}, {1, 1}, {0, 1}}, 4, {0, 1, 2, 3, 0}, {5}, true},
        {"huge", {{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}, {-1e300, 1e300}}, 4, {0, 1, 2, 3, 0}, {5}, true},
        {"mixed scales", {{0, 0}, {1e300, 0}, {1e-300, 1e-300}, {0, 1}}, 4, {0, 1, 2, 3, 0}, {5}, true},
        {"self-intersecting", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 4, {0, 1, 2, 3, 0}, {5}, true},
        {"repeated entries", square, 4, {0, 0, 1, 1, 2, 3, 0}, {7}, true},
    };
    for (const auto& c : cases) {
        VykPolygonTriangulator t;
        // The leftover 99 shows whether a failing call clears the output; an untouched vector
        // would not be empty.
        std::vector<int32_t> triangles = {99};
        const bool ok = t.Triangulate(c.points, c.start, c.indices, c.sizes, true, triangles);
        if (!ok) {
            EXPECT_TRUE(triangles.empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(c.mayPass) << c.name;
        EXPECT_EQ(triangles.size() % 3, 0u) << c.name;
        for (int32_t i : triangles)
            EXPECT_TRUE(i >= 0 && i < static_cast<int32_t>(c.points.size())) << c.name;
    }
}

TEST(VykPolygonTriangulator, InsertionOrderVisitsEveryIndexOnce)
{
    // Indices from start to n - 1 come first, then those below start: the multiples of 5, then the
    // others in rising order. For start 7 of 9 that is 7 8, then 0 5, then 1 2 3 4 6.
    const struct {
        int32_t start, n;
        std::vector<int32_t> order;
    } cases[] = {
        {12, 12, {0, 5, 10, 1, 2, 3, 4, 6, 7, 8, 9, 11}},
        {0, 4, {0, 1, 2, 3}},
        {7, 9, {7, 8, 0, 5, 1, 2, 3, 4, 6}},
        {4, 4, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        VykInsertionOrder order(c.start, c.n);
        std::vector<int32_t> seen = {order.First()};
        // Next() returns a negative value once all indices are used up, and First() supplies the
        // initial one, so the loop must not start with Next().
        for (int32_t i = order.Next(); i >= 0; i = order.Next())
            seen.push_back(i);
        EXPECT_EQ(seen, c.order) << c.start << " of " << c.n;
    }
}

TEST(VykPolygonTriangulator, PredicatesOrderTheirEnds)
{
    const VykGeoPoint2 a{0, 0}, b{1, 0};
    // 1 is left of the direction a to b and 2 is right, so swapping the ends swaps the answers. 0
    // means on the line, even beyond the ends, as (2, 0) is here.
    EXPECT_EQ(VykPolygonTriangulator::SideOfSegment({0.5, 1}, a, b), 1);
    EXPECT_EQ(VykPolygonTriangulator::SideOfSegment({0.5, 1}, b, a), 2);
    EXPECT_EQ(VykPolygonTriangulator::SideOfSegment({2, 0}, b, a), 0);
    const VykGeoPoint2 t0{0, 0}, t1{1, 0}, t2{0, 1};
    // 1 covers the interior and the border. 2, 3 and 4 name the edge the point lies beyond: t0-t1,
    // t1-t2 or t2-t0. With the winding flag wrong, an inner point already fails at the first edge
    // and gives 2; collinear input gives -1.
    EXPECT_EQ(VykPolygonTriangulator::PointInTriangle({0.2, 0.2}, t0, t1, t2, true), 1);
    EXPECT_EQ(VykPolygonTriangulator::PointInTriangle({0.5, 0}, t0, t1, t2, true), 1);
    EXPECT_EQ(VykPolygonTriangulator::PointInTriangle({0.5, -1}, t0, t1, t2, true), 2);
    EXPECT_EQ(VykPolygonTriangulator::PointInTriangle({1, 1}, t0, t1, t2, true), 3);
    EXPECT_EQ(VykPolygonTriangulator::PointInTriangle({-1, 0.5}, t0, t1, t2, true), 4);
    EXPECT_EQ(VykPolygonTriangulator::PointInTriangle({0.2, 0.2}, t0, t1, t2, false), 2);
    EXPECT_EQ(VykPolygonTriangulator::PointInTriangle({2, 0}, t0, t1, {3, 0}, true), -1);
    std::vector<int32_t> fan = {7};
    // Fewer than three indices are refused and the output keeps its old content. A success
    // replaces it: 4 5 6 7 becomes the fan 4 5 6, 4 6 7 around the first index.
    EXPECT_FALSE(VykPolygonTriangulator::FanTriangulate({1, 2}, fan));
    EXPECT_EQ(fan, std::vector<int32_t>{7});
    EXPECT_TRUE(VykPolygonTriangulator::FanTriangulate({4, 5, 6, 7}, fan));
    EXPECT_EQ(fan, (std::vector<int32_t>{4, 5, 6, 4, 6, 7}));
}

TEST(VykPolygonTriangulator, TiltedPolygonsThroughTheThreeDimensionalEntry)
{
    const Shape l = {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {{0, 1, 2, 3, 4, 5}}};
    const Input in = Flatten(l.loops);
    // Normals: tilted, along (1, -1, 1) (where the generic perpendicular vanishes), and along z reversed.
    const VykGeoPoint3 frames[][2] = {{{1, 0, 0.5}, {0, 1, 0.25}},
                                      {{1, 1, 0}, {0, 1, 1}},
                                      {{0, 1, 0}, {1, 0, 0}}};
    for (const auto& f : frames) {
        // Each 2D corner is placed at (3, -2, 7) + x * f[0] + y * f[1]. Point i in space matches
        // l.points[i], so the resulting indices can be measured in the source plane.
        VykPolygon3D polygon;
        for (const VykGeoPoint2& p : l.points)
            polygon.points.push_back({3 + p.x * f[0].x + p.y * f[1].x, -2 + p.x * f[0].y + p.y * f[1].y,
                                      7 + p.x * f[0].z + p.y * f[1].z});
        std::vector<int32_t> triangles;
        ASSERT_TRUE(polygon.Triangulate(in.indices, in.sizes, triangles));
        ASSERT_EQ(triangles.size(), 12u);
        // The triangles cover the polygon: their areas in the source plane add up.
        double total = 0;
        for (size_t t = 0; t < triangles.size(); t += 3)
            total += std::fabs(Cross(l.points[triangles[t]], l.points[triangles[t + 1]], l.points[triangles[t + 2]]));
        // The L is 2 * 1 + 1 * 1 = 3 in area. Absolute values are summed because the winding seen
        // from the source plane may differ from the one used in space.
        EXPECT_NEAR(total * 0.5, 3.0, 1e-12);
    }
    VykPolygon3D flat;
    // Points on one line fix no plane, so there is nothing to project onto and the call must fail.
    // Two points and an empty list of sizes are refused as well.
    flat.points = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    std::vector<int32_t> triangles;
    EXPECT_FALSE(flat.Triangulate({0, 1, 2, 3, 0}, {5}, triangles));
    flat.points = {{0, 0, 0}, {1, 1, 1}};
    EXPECT_FALSE(flat.Triangulate({0, 1, 0}, {3}, triangles));
    EXPECT_FALSE(flat.Triangulate({0, 1, 0}, {}, triangles));
}

TEST(VykPolygonTriangulator, LargeCombsNeedNoDeepStack)
{
    // 100,000 corners; and a bottom edge forced through 2,000 triangles, whose
    // pocket is cut up without recursion.
    for (const Shape& s : {Comb(16667, false), Comb(1000)}) {
        // 6 * 16667 - 2 = 100000 corners with a base corner at each integer x, and 4 * 1000 = 4000
        // with the plain base.
        ASSERT_EQ(s.points.size(), s.points.size() > 10000 ? 100000u : 4000u);
        std::vector<int32_t> triangles;
        ASSERT_TRUE(Triangulate2D(s.points, s.loops, true, triangles)) << s.name;
        EXPECT_EQ(triangles.size(), 3 * (s.points.size() - 2)) << s.name;
        // Count and signed area stand in for CheckTriangulation, whose side-by-edge comparison
        // would take some 3 * 10^10 steps at 100,000 corners. A triangle of the wrong winding
        // lowers this sum.
        double area = 0;
        for (size_t t = 0; t < triangles.size(); t += 3)
            area += 0.5 * Cross(s.points[triangles[t]], s.points[triangles[t + 1]], s.points[triangles[t + 2]]);
        EXPECT_NEAR(area, std::fabs(LoopArea(s.points, s.loops[0])), 1e-9) << s.name;
    }
}

TEST(VykPolygonTriangulator, ATriangulatorCanBeReused)
{
    VykPolygonTriangulator t;
    std::vector<int32_t> first, second;
    const Shape l = {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {{0, 1, 2, 3, 4, 5}}};
    ASSERT_TRUE(Triangulate2D(l.points, l.loops, true, first, &t));
    ASSERT_TRUE(Triangulate2D(l.points, l.loops, true, second, &t));
    // The comparison includes the order of triangles and of their corners, so any state left over
    // from the first run that alters the second shows up.
    EXPECT_EQ(first, second);
}

} // namespace vyk_polygon_triangulator_test
