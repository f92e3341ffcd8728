/*
 * Checks trim boundaries made of 2D curves and the trimmed NURBS surface that groups them into
 * regions. The fixture's helpers turn lists of points into curves of order 2, whose shape is the
 * polygon through those points, and then chain curves into a boundary. That makes the expected
 * answers plain polygon geometry, so the inside test can be compared with an independent one on
 * random polygons. The later tests follow boundaries into a surface, where the order of adding and
 * the outer flags decide the regions, and then through copies.
 */
#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Vec2 = std::array<double, 2>;

class TrimmedSurfaces : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // A 2D curve through the points; clamped (open, order 2) unless closed.
    VykNurbsCurve* Curve(const std::vector<Vec2>& points, VykNurbsCurveType type = eVykCurveOpen, int dimension = 2)
    {
        VykNurbsCurve* curve = VykNurbsCurve::Create(mManager, "curve");
        // Order and dimension are set before the control points, because the number of knots
        // allocated below depends on the order.
        curve->SetOrder(2);
        curve->SetDimension(dimension);
        curve->InitControlPoints(int(points.size()), type);
        for (size_t i = 0; i < points.size(); ++i)
            curve->SetControlPointAt(VykVector4(points[i][0], points[i][1], 0.0, 1.0), int(i));
        const int knots = curve->GetAllocatedKnotCount();
        // An open curve of 4 points has 6 knots: i - 1 limited to the range 0 to 3 gives 0, 0, 1,
        // 2, 3, 3, so both end knots are doubled and the curve reaches its end points. Other types
        // get the plain sequence 0, 1, 2 and so on.
        for (int i = 0; i < knots; ++i)
            curve->GetKnotVector()[i] = type == eVykCurveOpen ? std::min(std::max(i - 1, 0), knots - 3) : i;
        return curve;
    }

    // The order of the list matters: each curve is meant to start where the one before it ends.
    VykBoundary* Boundary(std::initializer_list<VykNurbsCurve*> curves)
    {
        VykBoundary* boundary = VykBoundary::Create(mManager, "boundary");
        for (VykNurbsCurve* curve : curves)
            boundary->AddCurve(curve);
        return boundary;
    }

    // Counter-clockwise, without repeating the first point. As a closed curve it is the whole
    // square; as an open one it lacks the side from (0, 1) back to (0, 0).
    const std::vector<Vec2> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    VykManager* mManager = nullptr;
};

TEST_F(TrimmedSurfaces, BoundaryValidity)
{
    struct Case
    {
        const char* name;
        std::vector<VykNurbsCurve*> curves;
        bool withoutContinuity, withContinuity;
    };
    // A single curve has to be closed by itself, whichever way it is checked. Several open curves
    // pass without the continuity check even when apart, but with it each end must meet the next
    // start, and the last end the first start. A 3D curve or an empty boundary fails both ways.
    const Case cases[] = {
        {"one closed curve", {Curve(kSquare, eVykCurveClosed)}, true, true},
        {"one open curve", {Curve(kSquare)}, false, false},
        {"two open curves that meet", {Curve({{0, 0}, {1, 0}, {1, 1}}), Curve({{1, 1}, {0, 1}, {0, 0}})}, true, true},
        {"two open curves apart", {Curve({{0, 0}, {1, 0}}), Curve({{1, 1}, {0, 1}})}, true, false},
        {"a 3D curve", {Curve(kSquare, eVykCurveClosed, 3)}, false, false},
        {"no curve", {}, false, false},
    };
    for (const Case& c : cases) {
        VykBoundary* boundary = VykBoundary::Create(mManager, "boundary");
        for (VykNurbsCurve* curve : c.curves)
            boundary->AddCurve(curve);
        EXPECT_EQ(boundary->IsValid(false), c.withoutContinuity) << c.name;
        EXPECT_EQ(boundary->IsValid(true), c.withContinuity) << c.name;
    }
}

TEST_F(TrimmedSurfaces, OrientationHullAndPointInside)
{
    VykBoundary* counter = Boundary({Curve(kSquare, eVykCurveClosed)});
    // The same square walked the other way round, which must flip the answer.
    VykBoundary* clockwise = Boundary({Curve({{0, 1}, {1, 1}, {1, 0}, {0, 0}}, eVykCurveClosed)});
    EXPECT_TRUE(counter->IsCounterClockwise());
    EXPECT_FALSE(clockwise->IsCounterClockwise());
    EXPECT_FALSE(Boundary({})->IsCounterClockwise());
    EXPECT_TRUE(counter->IsPointInControlHull(VykVector4(0.5, 0.5, 0.0, 1.0)));
    EXPECT_FALSE(counter->IsPointInControlHull(VykVector4(1.5, 0.5, 0.0, 1.0)));

    // Square closed by repeating its first point: the point found lies inside.
    VykBoundary* closed = Boundary({Curve({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})});
    VykVector4 inside;
    // The point comes back both as the result and through the argument, and the two must agree.
    const VykVector4 result = closed->ComputePointInBoundary(inside);
    EXPECT_EQ(result, inside);
    EXPECT_TRUE(closed->IsPointInControlHull(inside));
    // 0.01 / sqrt(2) is about 0.00707, the x of a point lying 0.01 from the corner (0, 0) along
    // the square's diagonal.
    EXPECT_NEAR(inside[0], 0.01 / std::sqrt(2.0), 1e-12);
    // A curve of one point gives nothing to read past.
    VykBoundary* single = Boundary({Curve({{0, 0}})});
    // The variable still holds the point found before, so the expected zero vector cannot be a
    // leftover of a correct earlier answer.
    EXPECT_EQ(single->ComputePointInBoundary(inside), VykVector4(0.0, 0.0, 0.0, 0.0));

    struct Segments { Vec2 a, b, c, d; bool meet; };
    // In order: two diagonals crossing at (1, 1), two parallels, an upright and a level segment
    // crossing at (0, 1), two whose lines meet at (3, 3) but beyond the end of the first, and two
    // apart on one line.
    const Segments segments[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},   {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
        {{0, 0}, {0, 2}, {-1, 1}, {1, 1}, true},  {{0, 0}, {1, 1}, {3, 0}, {3, 5}, false},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
    };
    for (const Segments& s : segments) {
        auto p = [](const Vec2& v) { return VykVector4(v[0], v[1], 0.0, 1.0); };
        EXPECT_EQ(VykSegmentsIntersect2D(p(s.a), p(s.b), p(s.c), p(s.d)), s.meet);
    }
}

// The test's own even-odd test: a rightward ray from the point, each side
// counted when its ends lie on opposite sides of the point's y.
bool EvenOddInside(const std::vector<Vec2>& polygon, const Vec2& point)
{
    bool inside = false;
    // Starting j at the last vertex brings in the closing side, so the polygon need not repeat its
    // first point.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2& a = polygon[i];
        const Vec2& b = polygon[j];
        // Comparing both ends with the same strict test counts a shared vertex for one of its two
        // sides when the outline passes through the ray. It also skips level sides, so the
        // division below cannot be by zero.
        if ((a[1] > point[1]) != (b[1] > point[1]) &&
            point[0] < a[0] + (point[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]))
            inside = !inside;
    }
    return inside;
}

bool OnSide(const std::vector<Vec2>& polygon, const Vec2& point)
{
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2& a = polygon[i];
        const Vec2& b = polygon[j];
        // Zero means that the point is on the line through a and b. Comparing exactly is sound for
        // the grid points, since whole and half coordinates this small are exact in a double.
        const double cross = (b[0] - a[0]) * (point[1] - a[1]) - (b[1] - a[1]) * (point[0] - a[0]);
        // The line goes on past the side, so the point must also lie within the box spanned by its
        // ends.
        if (cross == 0.0 && point[0] >= std::min(a[0], b[0]) && point[0] <= std::max(a[0], b[0]) &&
            point[1] >= std::min(a[1], b[1]) && point[1] <= std::max(a[1], b[1]))
            return true;
    }
    return false;
}

TEST_F(TrimmedSurfaces, ControlHullAgreesWithAnEvenOddTest)
{
    // Random polygons on an integer grid, as one closed curve or as a chain of
    // open curves ending where the next starts (the last back at the first
    // point). Half the points sit on grid columns, so the upward ray passes
    // through vertices; points on a side are left out.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> grid(0, 8);
    // This range reaches one unit beyond the grid on each side, so some points lie clearly
    // outside.
    std::uniform_real_distribution<double> anywhere(-1.0, 9.0);
    int checked = 0;
    for (int trial = 0; trial < 40; ++trial) {
        // Sizes run from 3 to 8. Since the kind of boundary follows the same counter, closed
        // curves get 3, 5 or 7 vertices and chains get 4, 6 or 8.
        std::vector<Vec2> polygon(size_t(3 + trial % 6));
        for (Vec2& vertex : polygon)
            vertex = {double(grid(random)), double(grid(random))};
        VykBoundary* boundary;
        if (trial % 2 == 0) {
            boundary = Boundary({Curve(polygon, eVykCurveClosed)});
        } else {
            const size_t middle = polygon.size() / 2;
            // The middle vertex goes into both halves so that they join. Of 4 vertices, the first
            // curve takes 0, 1 and 2, and the second takes 2, 3 and then 0 again.
            std::vector<Vec2> first(polygon.begin(), polygon.begin() + long(middle) + 1);
            std::vector<Vec2> second(polygon.begin() + long(middle), polygon.end());
            second.push_back(polygon.front());
            boundary = Boundary({Curve(first), Curve(second)});
        }
        for (int i = 0; i < 30; ++i) {
            // Adding 0.5 keeps y off every vertex, so the rightward ray of the reference test
            // meets no vertex for these points and its answer is not in doubt.
            const Vec2 point = i % 2 == 0 ? Vec2{double(grid(random)), grid(random) + 0.5}
                                          : Vec2{anywhere(random), anywhere(random)};
            if (OnSide(polygon, point))
                continue;
            ++checked;
            EXPECT_EQ(boundary->IsPointInControlHull(VykVector4(point[0], point[1], 0.0, 1.0)),
                      EvenOddInside(polygon, point))
                << "trial " << trial << " point " << point[0] << ", " << point[1];
        }
    }
    // There are 40 * 30 = 1200 points in all, so this fails if too many were skipped for the
    // comparison to mean much.
    EXPECT_GT(checked, 1000);
    // Nothing to be inside of.
    EXPECT_FALSE(Boundary({})->IsPointInControlHull(VykVector4(0.5, 0.5, 0.0, 1.0)));
    // The point is straight above the single vertex, but one vertex makes no side that could
    // enclose it.
    EXPECT_FALSE(Boundary({Curve({{0, 0}})})->IsPointInControlHull(VykVector4(0.0, 0.5, 0.0, 1.0)));
}

TEST_F(TrimmedSurfaces, RegionsFromAddingAndRebuilding)
{
    VykTrimNurbsSurface* trim = VykTrimNurbsSurface::Create(mManager, "trim");
    EXPECT_TRUE(trim->IsValid(true)); // no regions
    VykBoundary* b[4];
    for (VykBoundary*& boundary : b)
        boundary = Boundary({Curve(kSquare, eVykCurveClosed)});
    EXPECT_FALSE(trim->AddBoundary(nullptr));
    // The first boundary opens a region without a call to BeginTrimRegion; later ones join the
    // current region until that call.
    ASSERT_TRUE(trim->AddBoundary(b[0]));
    ASSERT_TRUE(trim->AddBoundary(b[1]));
    trim->BeginTrimRegion();
    ASSERT_TRUE(trim->AddBoundary(b[2]));
    ASSERT_EQ(trim->GetTrimRegionCount(), 2);
    EXPECT_EQ(trim->GetBoundaryCount(0), 2);
    EXPECT_EQ(trim->GetBoundaryCount(1), 1);
    // A region that does not exist gives -1, which keeps it apart from an empty one.
    EXPECT_EQ(trim->GetBoundaryCount(2), -1);
    // The arguments are the boundary's index within the region, then the region: b[2] is the first
    // boundary of region 1.
    EXPECT_EQ(trim->GetBoundary(0, 1), b[2]);
    EXPECT_EQ(trim->GetBoundary(0, 5), nullptr);
    // The first boundary of each region becomes the outer one and the rest are holes, without the
    // caller setting the flag.
    EXPECT_TRUE(b[0]->OuterBoundary.GetBool());
    EXPECT_FALSE(b[1]->OuterBoundary.GetBool());
    EXPECT_TRUE(b[2]->OuterBoundary.GetBool());

    // With regions present, a missing surface makes them invalid, unlike the surface without
    // regions at the start.
    EXPECT_FALSE(trim->IsValidRegion(0, true)); // no surface yet
    VykNurbsSurface* surface = VykNurbsSurface::Create(mManager, "surface");
    surface->InitControlPoints(2, eVykNurbsOpen, 2, eVykNurbsOpen);
    trim->SetNurbsSurface(surface);
    EXPECT_TRUE(trim->IsValid(true));
    // Control points are those of the surface underneath, here 2 * 2, and the pointer is the same,
    // not a copy.
    EXPECT_EQ(trim->GetControlPointsCount(), 4);
    EXPECT_EQ(trim->GetControlPoints(), surface->GetControlPoints());

    // Rebuilding from (false, false, true, false).
    trim->AddBoundary(b[3]);
    for (int i = 0; i < 4; ++i)
        b[i]->OuterBoundary.Set(i == 2);
    // Each boundary flagged as outer starts a region, which gives b[0] and b[1], then b[2] and
    // b[3]. The first boundary starts one even without the flag, and its flag is set again.
    trim->RebuildRegions();
    ASSERT_EQ(trim->GetTrimRegionCount(), 2);
    EXPECT_EQ(trim->GetBoundaryCount(0), 2);
    EXPECT_EQ(trim->GetBoundaryCount(1), 2);
    EXPECT_TRUE(b[0]->OuterBoundary.GetBool());

    VykTrimNurbsSurface* bare = VykTrimNurbsSurface::Create(mManager, "bare");
    VykStatus status;
    // Without a surface the getter returns null and reports the failure through the status, while
    // the count is simply 0.
    EXPECT_EQ(bare->GetControlPoints(&status), nullptr);
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_EQ(bare->GetControlPointsCount(), 0);
}

TEST_F(TrimmedSurfaces, CopiesCloneCurvesAndBoundaries)
{
    VykBoundary* source = Boundary({Curve({{0, 0}, {1, 0}, {1, 1}}), Curve({{1, 1}, {0, 1}, {0, 0}})});
    VykNurbsCurve* own = Curve(kSquare, eVykCurveClosed);
    VykBoundary* target = Boundary({own});
    target->Copy(*source);
    // The target had one curve of its own; 2 and not 3 shows that it was replaced.
    ASSERT_EQ(target->GetCurveCount(), 2);
    EXPECT_NE(target->GetCurve(0), source->GetCurve(0));
    EXPECT_EQ(target->GetCurve(1)->GetControlPointAt(1), VykVector4(0.0, 1.0, 0.0, 1.0));
    EXPECT_TRUE(target->IsValid(true));

    VykTrimNurbsSurface* trim = VykTrimNurbsSurface::Create(mManager, "trim");
    VykNurbsSurface* surface = VykNurbsSurface::Create(mManager, "surface");
    trim->SetNurbsSurface(surface);
    trim->AddBoundary(source);
    trim->BeginTrimRegion();
    trim->AddBoundary(Boundary({Curve(kSquare, eVykCurveClosed)}));
    trim->SetFlipNormals(true);
    VykTrimNurbsSurface* copy = VykTrimNurbsSurface::Create(mManager, "copy");
    // This boundary must be gone after the copy: region 0 then holds 1 boundary, not 2.
    copy->AddBoundary(Boundary({Curve(kSquare, eVykCurveClosed)}));
    copy->Copy(*trim);
    ASSERT_EQ(copy->GetTrimRegionCount(), 2);
    EXPECT_EQ(copy->GetBoundaryCount(0), 1);
    EXPECT_NE(copy->GetBoundary(0, 0), source);
    ASSERT_NE(copy->GetBoundary(0, 1), nullptr);
    // Cloning goes down to the curves, so the new boundary has both of them, whereas the surface
    // underneath is shared.
    EXPECT_EQ(copy->GetBoundary(0, 0)->GetCurveCount(), 2);
    EXPECT_EQ(copy->GetNurbsSurface(), surface);
    EXPECT_TRUE(copy->GetFlipNormals());
}

} // namespace
