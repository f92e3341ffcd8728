/*
 * Checks that polygons are cut into the right triangles and that everything attached to corners,
 * polygons and edges follows them. The first tests take the index pattern and the lookup helpers
 * alone; the others build meshes through the fixture and run them through the current and the
 * legacy path. Geometry is judged by area, direction and coverage where the choice of diagonals is
 * free, and by exact corner lists where the pattern is fixed. The last groups cover damaged input,
 * the replacement of a mesh on its nodes and whole scenes. Input values are mostly numbered by
 * source corner, so a result can be traced back.
 */
#include "tests/formats/obj/VykPolygonCoverage.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/conversion/triangulation/VykPolygonTriangulator.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace vyk_mesh_triangulation_test {

using Polygons = std::vector<std::vector<int>>;

// Copies the array into a vector through GetAt, which lets a test compare its contents and its
// length in one step.
template <typename T>
std::vector<T> Values(VykLayerElementArrayTemplate<T>& array)
{
    std::vector<T> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

// Returns the flat corner list of all polygons, or an empty vector when the mesh has no corner
// array and the pointer is null.
std::vector<int> Corners(const VykMesh* mesh)
{
    const int* pv = mesh->GetPolygonVertices();
    return pv ? std::vector<int>(pv, pv + mesh->GetPolygonVertexCount()) : std::vector<int>();
}

// Copies the raw edge array. An entry is not a point but the number of the corner at which the
// edge starts, as the legacy edge test below relies on.
std::vector<int> Edges(const VykMesh* mesh)
{
    std::vector<int> edges;
    for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e)
        edges.push_back(mesh->GetEdges()[e]);
    return edges;
}

// Only a manager is set up here. Most tests work on a mesh that hangs on no node, and the few that
// need nodes make their own scene.
class MeshTriangulation : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // Adds the polygons with exactly the corners given and checks nothing, so tests can also use
    // it for corners past the points or polygons that are too short.
    VykMesh* MakeMesh(const std::vector<VykVector4>& points, const Polygons& polygons)
    {
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            mesh->SetControlPointAt(points[i], static_cast<int>(i));
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int point : polygon)
                mesh->AddPolygon(point);
            mesh->EndPolygon();
        }
        return mesh;
    }

    // A unit square grid of points (x, y, 0) with the given quads.
    VykMesh* MakeFlat(int points, const Polygons& polygons)
    {
        std::vector<VykVector4> p;
        // Integer division puts four points in a row: point 5 is (1, 1) and point 4 is (0, 1). The
        // quad 0 1 5 4 is thus a unit square running counter-clockwise.
        for (int i = 0; i < points; ++i)
            p.emplace_back(double(i % 4), double(i / 4), 0.0, 1.0);
        return MakeMesh(p, polygons);
    }

    VykManager* mManager = nullptr;
};

// Spells out the fixed pattern for three to seven corners. After the first two triangles the cuts
// alternate between the two ends of what is left: for six corners 0 3 5 takes from the back and 3
// 4 5 finishes.
TEST(StripPattern, CutsEachSizeIntoItsFixedTriangles)
{
    const struct {
        int n;
        std::vector<int32_t> expected;
    } cases[] = {
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 2, 3, 0}},
        {5, {0, 1, 2, 2, 3, 0, 0, 3, 4}},
        {6, {0, 1, 2, 2, 3, 0, 0, 3, 5, 3, 4, 5}},
        {7, {0, 1, 2, 2, 3, 0, 0, 3, 6, 3, 4, 6, 6, 4, 5}},
    };
    for (const auto& c : cases) {
        // The buffer is filled with -9, which is no corner number, so a slot that is not written
        // makes the comparison fail.
        std::vector<int32_t> out(c.expected.size(), -9);
        VykFillStripTriangleIndices(out.data(), c.n);
        EXPECT_EQ(out, c.expected) << c.n;
    }
    int32_t untouched[3] = {-9, -9, -9};
    // Two corners make no triangle, and nothing may be written.
    VykFillStripTriangleIndices(untouched, 2);
    EXPECT_EQ(untouched[0], -9);
}

// States what makes the pattern usable for every size: a side of the polygon belongs to one
// triangle only and keeps its direction there, so the triangles turn the same way as the polygon.
TEST(StripPattern, EverySideLiesInExactlyOneTriangleInItsDirection)
{
    for (int n = 3; n <= 40; ++n) {
        std::vector<int32_t> out(3 * size_t(n - 2));
        VykFillStripTriangleIndices(out.data(), n);
        // The sides are stored as ordered pairs and with repeats. A side used twice would count 2
        // and one running backwards would count 0, so both mistakes miss the expected 1.
        std::multiset<std::pair<int, int>> sides;
        for (size_t t = 0; t < out.size(); t += 3)
            for (int m = 0; m < 3; ++m)
                sides.insert({out[t + m], out[t + (m + 1) % 3]});
        for (int j = 0; j < n; ++j)
            EXPECT_EQ(sides.count({j, (j + 1) % n}), 1u) << n << " side " << j;
    }
}

// The corner finder of a polygon answers as VykFindValueInRange from the
// polygon's first corner, for polygons small and large (indexed), keys
// repeated in it, keys only after it, ranges ending inside it and bad starts.
TEST(RemapHelpers, PolygonCornerFinderAnswersAsTheSearchFromItsFirstCorner)
{
    // The values run from -1 to 21 and repeat every 23 entries, so longer polygons in the cases
    // hold the same key more than once and the first match has to win.
    std::vector<int32_t> values;
    for (int i = 0; i < 80; ++i)
        values.push_back((i * 7) % 23 - 1); // repeats, and -1 among them
    struct Case
    {
        int32_t start;
        int32_t n;
        int32_t end;
    };
    // Each case gives start, corner count and end. In {3, 40, 20} the range stops inside the
    // polygon, in {50, 30, 40} it ends before it starts, and -1 is a start that cannot be used.
    // With {0, 5, 80} most keys lie only behind the polygon.
    const Case cases[] = {{0, 5, 80},  {3, 40, 80}, {3, 40, 20}, {10, 60, 80},
                          {-1, 30, 80}, {50, 30, 40}, {0, 80, 80}, {20, 17, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.n << " " << c.end);
        const VykPolygonCornerFinder finder(values.data(), c.start, c.n, c.end);
        // The keys go beyond the values on both sides: -2, 22 and 23 occur nowhere, so the answer
        // for a missing key is compared as well.
        for (int32_t key = -2; key < 24; ++key)
            EXPECT_EQ(finder.Find(key), VykFindValueInRange(key, c.start, values.data(), c.end)) << key;
    }
    // Without a value array the finder must answer -1, although the corner count of 40 claims
    // there is something to search.
    EXPECT_EQ(VykPolygonCornerFinder(nullptr, 0, 40, 40).Find(3), -1);
}

// The search returns a position in the whole array, not one relative to the start, and takes the
// end as exclusive. A negative start or a null array gives -1.
TEST(RemapHelpers, FindValueInRangeAndGather)
{
    const int32_t values[] = {4, 7, 4, 9};
    EXPECT_EQ(VykFindValueInRange(4, 0, values, 4), 0);
    // Starting at 1 skips the 4 at position 0, so the next one, at position 2, is found.
    EXPECT_EQ(VykFindValueInRange(4, 1, values, 4), 2);
    // The 9 stands at position 3, which is just outside a range that ends at 3.
    EXPECT_EQ(VykFindValueInRange(9, 0, values, 3), -1);
    EXPECT_EQ(VykFindValueInRange(4, -1, values, 4), -1);
    EXPECT_EQ(VykFindValueInRange(4, 0, nullptr, 4), -1);

    VykArray<VykVector4> points;
    points.Add(VykVector4(1, 0, 0, 1));
    points.Add(VykVector4(2, 0, 0, 1));
    VykArray<int32_t> index;
    // The index list is longer than the point list and ends with two entries, 5 and -1, that point
    // outside it.
    for (int i : {1, 0, 1, 5, -1})
        index.Add(i);
    // The array is both source and result. Index 0 says 1 and index 1 says 0, so the old point 0
    // is still needed after slot 0 has received its new value; gathering in place without a copy
    // would lose it.
    VykGatherVector4(points, index);
    ASSERT_EQ(points.GetCount(), 5);
    EXPECT_EQ(points[0][0], 2.0);
    EXPECT_EQ(points[1][0], 1.0);
    // An index outside the source gives a zero entry, so the result still has one point for each
    // index.
    EXPECT_EQ(points[3][0], 0.0);
    EXPECT_EQ(points[4][0], 0.0);
}

// Either diagonal is right for a square, so for the current path only the count and the set of
// corners are checked. The legacy path uses the fixed pattern, and its corners can be compared
// exactly.
TEST_F(MeshTriangulation, QuadCutsAlongItsOwnCornersOnBothPaths)
{
    VykMesh* mesh = MakeMesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2, 3}});
    VykGeometryConverter converter(mManager);
    VykMesh* current = converter.TriangulateMesh(mesh);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetPolygonCount(), 2);
    std::vector<int> corners = Corners(current);
    std::set<int> used(corners.begin(), corners.end());
    EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3}));
    VykMesh* legacy = converter.TriangulateMeshLegacy(mesh);
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(Corners(legacy), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    // Triangulating returns a new mesh and leaves the source quad as it was.
    EXPECT_EQ(Corners(mesh), (std::vector<int>{0, 1, 2, 3}));
}

// Five points on one line span no area and have no usable normal. The cut must still give 5 - 2 =
// 3 triangles that refer to existing points, so that no corner data gets lost.
TEST_F(MeshTriangulation, CollinearPolygonStillGivesNMinusTwoTriangles)
{
    VykMesh* mesh = MakeMesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 0, 0, 1}}, {{0, 1, 2, 3, 4}});
    VykGeometryConverter converter(mManager);
    VykMesh* result = converter.TriangulateMesh(mesh);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetPolygonCount(), 3);
    for (int c : Corners(result))
        EXPECT_TRUE(c >= 0 && c < 5);
}

// Warped polygons whose projection folds over itself keep all their surface.
TEST_F(MeshTriangulation, WarpedPolygonsStillGiveNMinusTwoTriangles)
{
    // Each case is one polygon that crosses itself when flattened, so the shape gives no valid
    // inside to go by. The expected triangle count is the number of points less two, as for a
    // plain polygon.
    const struct
    {
        std::vector<VykVector4> points;
        const char* what;
    } cases[] = {
        {{{82.8336, 116.065, -0.2435, 1}, {82.8751, 115.658, -0.544518, 1}, {81.6235, 116.026, -5.37269, 1},
          {82.3865, 115.792, -3.39975, 1}},
         "folded quad"},
        {{{72.8947, 115.268, -34.2906, 1}, {74.1796, 115.013, -31.4161, 1}, {74.7186, 115.201, -29.2771, 1},
          {73.0971, 114.872, -34.0422, 1}},
         "second folded quad"},
        {{{0, 0, 0, 1}, {2, 2, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 1}, {1, 3, 0, 1}}, "bow tie with a tail"},
    };
    for (const auto& c : cases) {
        std::vector<int> polygon;
        for (int i = 0; i < static_cast<int>(c.points.size()); ++i)
            polygon.push_back(i);
        VykMesh* mesh = MakeMesh(c.points, {polygon});
        VykMesh* result = VykGeometryConverter(mManager).TriangulateMesh(mesh);
        ASSERT_NE(result, nullptr) << c.what;
        EXPECT_EQ(result->GetPolygonCount(), static_cast<int>(c.points.size()) - 2) << c.what;
        std::vector<int> corners = Corners(result);
        // Comparing the number of different corners with the number of points makes sure that no
        // corner is left out, which the triangle count alone would not show.
        EXPECT_EQ(std::set<int>(corners.begin(), corners.end()).size(), c.points.size()) << c.what;
    }
}

// A polygon in the plane z = 0: its points and its corners.
struct FlatPolygon {
    const char* what;
    std::vector<std::array<double, 2>> points;
    // Indices into the points in polygon order. An index may occur twice, which is how a slit with
    // shared ends is written.
    std::vector<int> corners;
};

// A ring cut open along a slit on the x axis: the outer circle
// counter-clockwise from (1, 0), in along the slit, the inner circle
// clockwise from (0.5, 0) and out again. The slit's ends are one point each
// (shared) or two points at one place.
FlatPolygon SlitRing(const char* what, int m, bool shared)
{
    // Points 0 to m - 1 are the outer circle and m to 2m - 1 the inner one. Without sharing, 2m
    // repeats the place of outer point 0 and 2m + 1 that of inner point m.
    FlatPolygon ring{what, {}, {}};
    for (double radius : {1.0, 0.5})
        for (int i = 0; i < m; ++i)
            ring.points.push_back({radius * std::cos(2.0 * M_PI * i / m), radius * std::sin(2.0 * M_PI * i / m)});
    if (!shared) {
        ring.points.push_back({1.0, 0.0});
        ring.points.push_back({0.5, 0.0});
    }
    for (int i = 0; i < m; ++i)
        ring.corners.push_back(i);
    // Closes the outer circle at its starting place and crosses to the inner one. For m = 16
    // without sharing, the corners run 0 to 15, 32, 16, then 31 down to 17, then 33, which makes
    // 34 in all.
    ring.corners.push_back(shared ? 0 : 2 * m);
    ring.corners.push_back(m);
    // Counting down walks the inner circle clockwise, against the outer one, so the area enclosed
    // is the ring and not the whole disc.
    for (int i = m - 1; i >= 1; --i)
        ring.corners.push_back(m + i);
    ring.corners.push_back(shared ? m : 2 * m + 1);
    return ring;
}

// An empty corner list stands for the points in their given order. Only shapes that use a point
// twice have to pass their own list.
FlatPolygon Polygon(const char* what, const std::vector<std::array<double, 2>>& points, std::vector<int> corners = {})
{
    if (corners.empty())
        for (int i = 0; i < static_cast<int>(points.size()); ++i)
            corners.push_back(i);
    return {what, points, corners};
}

// Uses EXPECT because the ASSERT macros of googletest return without a value and so cannot be used
// in a function that returns a vector.
std::vector<vyk_polygon_coverage::Triangle> TrianglesOf(const VykMesh* mesh)
{
    std::vector<vyk_polygon_coverage::Triangle> triangles;
    const VykVector4* points = mesh->GetControlPoints();
    const std::vector<int> corners = Corners(mesh);
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        EXPECT_EQ(mesh->GetPolygonSize(p), 3);
        // This is where the polygon starts in the flat corner list, from which its three corners
        // follow.
        const int f = mesh->GetPolygonVertexIndex(p);
        triangles.push_back(
            {points[corners[size_t(f)]], points[corners[size_t(f + 1)]], points[corners[size_t(f + 2)]]});
    }
    return triangles;
}

// The triangles of every polygon, whichever way round it turns, cover it
// exactly: their areas sum to its own, none lies outside it, all turn its way.
TEST_F(MeshTriangulation, TrianglesCoverConvexConcaveAndSlitPolygonsExactly)
{
    // The shapes grow harder on purpose: convex, then concave, then with collinear points, where a
    // triangle can easily end up flat, and last rings joined by a slit, where corners share a
    // place.
    const FlatPolygon cases[] = {
        Polygon("convex hexagon", {{2, 0}, {1, 1.7}, {-1, 1.7}, {-2, 0}, {-1, -1.7}, {1, -1.7}}),
        Polygon("L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}),
        Polygon("star", {{1, 0}, {0.32, 0.24}, {0.31, 0.95}, {-0.12, 0.38}, {-0.81, 0.59}, {-0.4, 0},
                         {-0.81, -0.59}, {-0.12, -0.38}, {0.31, -0.95}, {0.32, -0.24}}),
        Polygon("comb",
                {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}),
        Polygon("square with collinear side points", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}),
        Polygon("notch between collinear points",
                {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 1}}),
        Polygon("square hole through a slit", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}},
                {0, 1, 2, 3, 0, 4, 5, 6, 7, 4}),
        SlitRing("ring, shared slit corners", 32, true),
        SlitRing("ring, coincident slit corners", 32, false),
    };
    VykGeometryConverter converter(mManager);
    for (const FlatPolygon& c : cases) {
        // Each shape is cut a second time with its corners reversed, since a cut that assumes one
        // direction would turn its triangles the wrong way for the other.
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (reversed ? ", clockwise" : ""));
            std::vector<VykVector4> points;
            for (const auto& p : c.points)
                points.emplace_back(p[0], p[1], 0.0, 1.0);
            std::vector<int> corners = c.corners;
            if (reversed)
                std::reverse(corners.begin(), corners.end());
            VykMesh* result = converter.TriangulateMesh(MakeMesh(points, {corners}));
            ASSERT_NE(result, nullptr);
            // The outline is given as positions in corner order, so both ends of a slit appear in
            // it twice.
            std::vector<VykVector4> polygon;
            for (int corner : corners)
                polygon.push_back(points[size_t(corner)]);
            const std::vector<vyk_polygon_coverage::Triangle> triangles = TrianglesOf(result);
            const vyk_polygon_coverage::Coverage coverage = vyk_polygon_coverage::MeasureCoverage(polygon, triangles);
            // Equal area is not enough, because a triangle outside could make up for one that is
            // missing. The two checks that follow require that no triangle lies outside and that
            // all of them turn with the polygon.
            EXPECT_NEAR(coverage.triangleArea, coverage.polygonArea, 1e-9 * coverage.polygonArea);
            EXPECT_EQ(coverage.outside, 0);
            EXPECT_EQ(coverage.along, static_cast<int>(triangles.size()));
        }
    }
}

// Where two corners stand at one place (a slit's ends), each triangle takes
// the corner, and so the values, of its own side of the slit.
TEST_F(MeshTriangulation, SlitCornersKeepTheValuesOfTheirSide)
{
    // The ring is made with separate points at the slit's ends, so an output corner shows which of
    // the two coincident corners was chosen.
    const int m = 16;
    const FlatPolygon ring = SlitRing("ring", m, false);
    std::vector<VykVector4> points;
    for (const auto& p : ring.points)
        points.emplace_back(p[0], p[1], 0.0, 1.0);
    VykMesh* mesh = MakeMesh(points, {ring.corners});
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    // Each point is used by one corner here, so writing the point number into the normal's x makes
    // it name the source corner.
    for (int corner : ring.corners)
        normals->GetDirectArray().Add(VykVector4(corner, 0, 0, 0));
    VykMesh* result = VykGeometryConverter(mManager).TriangulateMesh(mesh);
    ASSERT_NE(result, nullptr);
    // A side of the slit means something only for triangles inside the ring.
    std::vector<VykVector4> polygon;
    for (int corner : ring.corners)
        polygon.push_back(points[size_t(corner)]);
    ASSERT_EQ(vyk_polygon_coverage::MeasureCoverage(polygon, TrianglesOf(result)).outside, 0);
    const std::vector<int> out = Corners(result);
    ASSERT_EQ(result->GetElementNormal()->GetDirectArray().GetCount(), static_cast<int>(out.size()));
    int slitCorners = 0;
    for (size_t t = 0; t < out.size(); t += 3) {
        // The slit lies on the x axis, so the sign of the centroid's y tells on which side of it
        // the triangle is.
        const double centroidY = (points[size_t(out[t])][1] + points[size_t(out[t + 1])][1]
                                  + points[size_t(out[t + 2])][1]) / 3.0;
        for (size_t k = t; k < t + 3; ++k) {
            // Above the slit: the corners the outer circle leaves from and the
            // inner circle ends at; below it the others.
            const int corner = out[k];
            int expected = -1;
            // With m = 16, points 0 and 32 both stand at (1, 0) and points 16 and 33 at (0.5, 0).
            // A triangle above the slit must use 0 and 33, one below it 32 and 16.
            if (corner == 0 || corner == 2 * m)
                expected = centroidY > 0.0 ? 0 : 2 * m;
            else if (corner == m || corner == 2 * m + 1)
                expected = centroidY > 0.0 ? 2 * m + 1 : m;
            else
                continue;
            ++slitCorners;
            EXPECT_EQ(corner, expected) << "triangle " << t / 3;
            // The corner's value must have moved together with its point, so the normal has to
            // name the same source corner.
            EXPECT_EQ(result->GetElementNormal()->GetDirectArray().GetAt(int(k))[0], double(expected));
        }
    }
    // Each of the four slit corners has to belong to some triangle. Fewer than four hits would
    // mean that the comparisons above had hardly run.
    EXPECT_GE(slitCorners, 4);
}

// Convex quads take the diagonal the triangulator takes.
TEST_F(MeshTriangulation, ConvexQuadShortcutAgreesWithTheTriangulator)
{
    // A fixed seed gives the same quads on every run, so the trial number in a failure message is
    // enough to find the case again.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    VykGeometryConverter converter(mManager);
    int compared = 0;
    for (int trial = 0; trial < 60; ++trial) {
        // The corners of a 2 by 1 rectangle move by at most 0.3, which keeps the quad convex. In
        // the worst case corner (0.3, 0.3) still lies below the line from (-0.3, 0.7) to (1.7,
        // -0.3), which passes through y = 0.4 there.
        std::vector<VykGeoPoint2> q = {{0 + jitter(random), 0 + jitter(random)},
                                       {2 + jitter(random), 0 + jitter(random)},
                                       {2 + jitter(random), 1 + jitter(random)},
                                       {0 + jitter(random), 1 + jitter(random)}};
        VykPolygonTriangulator triangulator;
        std::vector<int32_t> expected;
        // The triangulator is called directly to get the reference answer. Its outline is closed
        // by repeating corner 0, which is why four corners are given as five entries.
        ASSERT_TRUE(triangulator.Triangulate(q, 0, {0, 1, 2, 3, 0}, {5}, true, expected));
        VykMesh* mesh = MakeMesh({{q[0].x, q[0].y, 0, 1}, {q[1].x, q[1].y, 0, 1}, {q[2].x, q[2].y, 0, 1},
                                  {q[3].x, q[3].y, 0, 1}},
                                 {{0, 1, 2, 3}});
        VykMesh* result = converter.TriangulateMesh(mesh);
        ASSERT_NE(result, nullptr);
        // The two corners that both triangles have in common are the ends of the diagonal.
        // Comparing them as a set ignores the order of the triangles and the corner each one
        // starts with.
        auto diagonal = [](const std::vector<int>& t) {
            std::set<int> shared;
            for (int a : {t[0], t[1], t[2]})
                if (std::count(t.begin() + 3, t.end(), a))
                    shared.insert(a);
            return shared;
        };
        EXPECT_EQ(diagonal(Corners(result)), diagonal(std::vector<int>(expected.begin(), expected.end()))) << trial;
        ++compared;
    }
    EXPECT_EQ(compared, 60);
}

// Random planar polygons, convex and concave (star-shaped), in tilted
// planes: areas sum to the Newell area, triangles face the polygon's way,
// and each output corner's values are those of its source corner.
TEST_F(MeshTriangulation, RandomPlanarPolygonsKeepAreaFacingAndCornerValues)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<VykVector4> points;
    Polygons polygons;
    std::vector<VykVector4> planeNormals;
    for (int p = 0; p < 40; ++p) {
        // A draw from [0, 1) times 9 is cut down to 0 to 8, so the polygons have 3 to 11 corners.
        const int n = 3 + int(unit(random) * 9);
        const bool concave = p % 2 == 1;
        VykVector4 axis(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5, 0.0);
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (int i = 0; i < 3; ++i)
            axis[i] /= length;
        // u perpendicular to the axis, v = axis x u.
        VykVector4 u = std::fabs(axis[0]) < 0.9 ? VykVector4(0, -axis[2], axis[1], 0) : VykVector4(-axis[2], 0, axis[0], 0);
        // The vector was made from whichever two components of the axis are not close to zero. For
        // an axis near x, (0, -z, y) would have almost no length, and dividing by it would spoil
        // the plane.
        const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (int i = 0; i < 3; ++i)
            u[i] /= ul;
        const VykVector4 v(axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2],
                           axis[0] * u[1] - axis[1] * u[0], 0);
        std::vector<double> angles;
        // Each angle stays within 0.2 and 0.8 of its own sector, so the angles increase and
        // neighbours are at least 0.4 of a sector apart. The outline therefore goes round the
        // centre once, without crossing itself.
        for (int i = 0; i < n; ++i)
            angles.push_back((i + 0.2 + 0.6 * unit(random)) * 2 * M_PI / n);
        std::vector<int> polygon;
        for (int i = 0; i < n; ++i) {
            // In the concave polygons every second corner is pulled in to a radius of 0.35 to
            // 0.55, which gives the shape its notches.
            const double r = concave && i % 2 ? 0.35 + 0.2 * unit(random) : 1.0;
            const double x = r * std::cos(angles[size_t(i)]);
            const double y = r * std::sin(angles[size_t(i)]);
            polygon.push_back(static_cast<int>(points.size()));
            // The shift by 5 * p in x sets polygons of radius 1 apart. Each corner also gets a
            // point of its own, which makes the search for an output corner's source unambiguous
            // later.
            points.emplace_back(5.0 * p + x * u[0] + y * v[0], x * u[1] + y * v[1], x * u[2] + y * v[2], 1.0);
        }
        polygons.push_back(polygon);
        planeNormals.push_back(axis);
    }
    VykMesh* mesh = MakeMesh(points, polygons);
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    VykLayerElementUV* uvs = mesh->CreateElementUV("map");
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    VykLayerElementVertexColor* colors = mesh->CreateElementVertexColor();
    colors->SetMappingMode(eVykByPolygonVertex);
    const int corners = mesh->GetPolygonVertexCount();
    for (int i = 0; i < corners; ++i) {
        // Normals, UV indices and colours all encode corner i, but differently. The UV indices run
        // backwards, so one taken from the output position instead of the source corner would not
        // match.
        normals->GetDirectArray().Add(VykVector4(i, 0, 0, 0));
        uvs->GetDirectArray().Add(VykVector2(i * 0.5, 1));
        uvs->GetIndexArray().Add(corners - 1 - i);
        colors->GetDirectArray().Add(VykColor(0, i / 1000.0, 0, 1));
    }
    const std::vector<int> before = Corners(mesh);

    VykGeometryConverter converter(mManager);
    VykMesh* result = converter.TriangulateMesh(mesh);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Corners(mesh), before);
    EXPECT_EQ(mesh->GetPolygonCount(), 40);

    const int* out = result->GetPolygonVertices();
    auto* resultNormals = result->GetElementNormal();
    auto* resultUVs = result->GetElementUV();
    auto* resultColors = result->GetElementVertexColor();
    ASSERT_EQ(resultNormals->GetDirectArray().GetCount(), result->GetPolygonVertexCount());
    // Runs on over all polygons. The result is expected to list the triangles of each source
    // polygon together and in source order, n - 2 for a polygon of n corners.
    int t = 0;
    for (int p = 0; p < 40; ++p) {
        const int n = mesh->GetPolygonSize(p);
        const int f = mesh->GetPolygonVertexIndex(p);
        auto P = [&](int c) { return points[size_t(c)]; };
        // Newell's sum over the sides gives a normal whose length is twice the polygon's area. It
        // needs no choice of three good corners, so it also holds for concave outlines.
        double nx = 0, ny = 0, nz = 0;
        for (int i = 0; i < n; ++i) {
            const VykVector4 a = P(before[size_t(f + i)]);
            const VykVector4 b = P(before[size_t(f + (i + 1) % n)]);
            nx += (a[2] + b[2]) * (a[1] - b[1]);
            ny += (a[0] + b[0]) * (a[2] - b[2]);
            nz += (a[0] - b[0]) * (a[1] + b[1]);
        }
        const double newellArea = 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
        double areaSum = 0.0;
        for (int k = 0; k < n - 2; ++k, ++t) {
            ASSERT_LT(t, result->GetPolygonCount());
            const VykVector4 a = P(out[3 * t]), b = P(out[3 * t + 1]), c = P(out[3 * t + 2]);
            const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
            areaSum += 0.5 * std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
            // A positive dot product with the polygon's normal means that the triangle faces the
            // same way; a flat triangle gives 0 and fails too.
            EXPECT_GT(cross[0] * nx + cross[1] * ny + cross[2] * nz, 0.0) << "polygon " << p;
            for (int m = 0; m < 3; ++m) {
                const int corner = 3 * t + m;
                // Searches only among the corners of this polygon. If the point is not there the
                // result is f + n, which the assertion below catches before the value is used.
                const int source = f + int(std::find(before.begin() + f, before.begin() + f + n, out[corner])
                                           - (before.begin() + f));
                ASSERT_LT(source, f + n);
                EXPECT_EQ(resultNormals->GetDirectArray().GetAt(corner)[0], double(source));
                EXPECT_EQ(resultUVs->GetIndexArray().GetAt(corner), corners - 1 - source);
                EXPECT_EQ(resultColors->GetDirectArray().GetAt(corner).GetGreen(), source / 1000.0);
            }
        }
        // The tolerance grows with the area but not below 1e-9, so very small polygons are not
        // held to a precision that rounding would break.
        EXPECT_NEAR(areaSum, newellArea, 1e-9 * std::max(1.0, newellArea)) << "polygon " << p;
    }
    // All triangles of the result have been accounted for, so none is left over after the last
    // polygon.
    EXPECT_EQ(t, result->GetPolygonCount());
    // The UV values are kept as they were, and only the index list is rewritten for the new
    // corners.
    EXPECT_EQ(resultUVs->GetDirectArray().GetCount(), corners);
}

// One mesh carries data per polygon, per edge and per corner. Both paths must hand each value on
// to what came from its source, and must give defaults to the diagonals, which have none.
TEST_F(MeshTriangulation, ElementsFollowPolygonsCornersAndEdgesWithDiagonalDefaults)
{
    // Two quads sharing side 1-2 (points 0 1 2 3 and 1 4 5 2).
    VykMesh* mesh = MakeMesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {2, 0, 0, 1}, {2, 1, 0, 1}},
                             {{0, 1, 2, 3}, {1, 4, 5, 2}});
    mesh->BuildEdges();
    // Two quads have eight sides, and the shared one counts once, which leaves seven edges.
    ASSERT_EQ(mesh->GetMeshEdgeCount(), 7);
    VykLayerElementHole* hole = mesh->CreateElementHole();
    hole->SetMappingMode(eVykByPolygon);
    hole->GetDirectArray().Add(true);
    hole->GetDirectArray().Add(false);
    VykLayerElementCrease* crease = mesh->CreateElementEdgeCrease();
    crease->SetMappingMode(eVykByEdge);
    VykLayerElementVisibility* visibility = mesh->CreateElementVisibility();
    visibility->SetMappingMode(eVykByEdge);
    std::vector<std::pair<int, int>> pairs;
    mesh->BeginEdgeVertexLookup();
    for (int e = 0; e < 7; ++e) {
        int s = 0, t = 0;
        mesh->GetEdgeVertices(e, s, t);
        // The pair is sorted because the same edge may run the other way in the result, and a
        // lookup by direction would miss it.
        pairs.emplace_back(std::min(s, t), std::max(s, t));
        // The crease values start at 0.5, so no source edge has 0.0 and the default of a diagonal
        // cannot be mistaken for a copied value.
        crease->GetDirectArray().Add(0.5 + e);
        visibility->GetDirectArray().Add(e % 2 == 0);
    }
    mesh->EndEdgeVertexLookup();
    VykLayerElementPolygonGroup* groups = mesh->CreateElementPolygonGroup();
    groups->SetMappingMode(eVykByPolygonVertex);
    for (int i = 0; i < 8; ++i)
        groups->GetDirectArray().Add(100 + i);

    VykGeometryConverter converter(mManager);
    for (bool legacy : {false, true}) {
        VykMesh* result = legacy ? converter.TriangulateMeshLegacy(mesh) : converter.TriangulateMesh(mesh);
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->GetPolygonCount(), 4);
        // Both triangles of a quad take over its flag, so the two source values become four.
        EXPECT_EQ(Values(result->GetElementHole()->GetDirectArray()), (std::vector<bool>{true, true, false, false}));
        // The seven source edges remain, and each quad adds one diagonal.
        ASSERT_EQ(result->GetMeshEdgeCount(), 9) << legacy;
        auto* newCrease = result->GetElementEdgeCrease();
        auto* newVisibility = result->GetElementVisibility();
        ASSERT_EQ(newCrease->GetDirectArray().GetCount(), 9);
        ASSERT_EQ(newVisibility->GetDirectArray().GetCount(), 9);
        result->BeginEdgeVertexLookup();
        int diagonals = 0;
        for (int e = 0; e < 9; ++e) {
            int s = 0, t = 0;
            result->GetEdgeVertices(e, s, t);
            const auto at = std::find(pairs.begin(), pairs.end(), std::make_pair(std::min(s, t), std::max(s, t)));
            // A pair of points that was no source edge must be a diagonal. It gets crease 0.0 and
            // is visible, while the other edges keep the values of the edge between the same
            // points.
            if (at == pairs.end()) {
                ++diagonals;
                EXPECT_EQ(newCrease->GetDirectArray().GetAt(e), 0.0);
                EXPECT_TRUE(newVisibility->GetDirectArray().GetAt(e));
            } else {
                const int source = int(at - pairs.begin());
                EXPECT_EQ(newCrease->GetDirectArray().GetAt(e), 0.5 + source);
                EXPECT_EQ(newVisibility->GetDirectArray().GetAt(e), source % 2 == 0);
            }
        }
        result->EndEdgeVertexLookup();
        EXPECT_EQ(diagonals, 2);
        // Each corner's group is its source corner's (same polygon, same point).
        const std::vector<int> out = Corners(result);
        auto* newGroups = result->GetElementPolygonGroup();
        ASSERT_EQ(newGroups->GetDirectArray().GetCount(), 12);
        for (int c = 0; c < 12; ++c) {
            // Each quad gives two triangles with six corners, so output corners 0 to 5 belong to
            // the first quad and 6 to 11 to the second.
            const int polygon = c / 6;
            const std::vector<int> source = polygon == 0 ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{1, 4, 5, 2};
            const int position = int(std::find(source.begin(), source.end(), out[size_t(c)]) - source.begin());
            // A corner at point 5 in the second quad is at position 2 there, so its group is 100 +
            // 4 + 2 = 106. Points 1 and 2 occur in both quads, which is why the search has to stay
            // within one polygon.
            EXPECT_EQ(newGroups->GetDirectArray().GetAt(c), 100 + 4 * polygon + position);
        }
    }
}

TEST_F(MeshTriangulation, LegacyEdgesFollowTheirSidesThenTheDiagonals)
{
    // The quad and the triangle touch only at point 1, so no side is shared and there are 4 + 3 =
    // 7 edges.
    VykMesh* mesh = MakeFlat(8, {{0, 1, 5, 4}, {1, 2, 6}});
    mesh->BuildEdges();
    ASSERT_EQ(mesh->GetMeshEdgeCount(), 7);
    VykGeometryConverter converter(mManager);
    VykMesh* result = converter.TriangulateMeshLegacy(mesh);
    ASSERT_NE(result, nullptr);
    // The quad follows the fixed pattern and the triangle is copied. Its diagonal, from point 5 to
    // point 0, starts at new corner 2, and that entry is expected after all the source edges.
    EXPECT_EQ(Corners(result), (std::vector<int>{0, 1, 5, 5, 4, 0, 1, 2, 6}));
    // Source edges start at corners 0 1 2 3 (quad) and 4 5 6 (triangle);
    // the quad's sides leave new corners 0 1 3 4, the triangle's 6 7 8.
    EXPECT_EQ(Edges(result), (std::vector<int>{0, 1, 3, 4, 6, 7, 8, 2}));
}

// A direct material element has no index list to expand by polygon. For the cut it is given
// indices equal to the polygon numbers, and the source element must afterwards be as before.
TEST_F(MeshTriangulation, OnlyTheFirstDirectMaterialElementIsSwitchedAndRestored)
{
    VykMesh* mesh = MakeFlat(8, {{0, 1, 5, 4}, {1, 2, 6, 5}});
    mesh->InitMaterialIndices(eVykByPolygon);
    auto* layer0 = mesh->GetElementMaterial(0);
    layer0->GetIndexArray().SetAt(1, 3);
    VykLayer* layer1 = mesh->GetLayer(mesh->CreateLayer());
    auto* direct = VykLayerElementMaterial::Create(mesh, "direct");
    direct->SetMappingMode(eVykByPolygon);
    // No indices are added to this element, so the mode and the count of zero are the state to
    // find again on the source.
    direct->SetReferenceMode(eVykDirect);
    layer1->SetMaterials(direct);

    VykGeometryConverter converter(mManager);
    VykMesh* result = converter.TriangulateMesh(mesh);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(direct->GetReferenceMode(), eVykDirect);
    EXPECT_EQ(direct->GetIndexArray().GetCount(), 0);
    EXPECT_EQ(Values(layer0->GetIndexArray()), (std::vector<int>{0, 3}));
    // The first layer already has indices, 0 and 3, and each one is simply repeated for the two
    // triangles of its quad.
    EXPECT_EQ(Values(result->GetElementMaterial(0)->GetIndexArray()), (std::vector<int>{0, 0, 3, 3}));
    auto* switched = result->GetLayer(1)->GetMaterials();
    // The element in the result keeps the index mode. The polygon numbers 0 and 1, once per
    // triangle, still lead to the material of the source polygon.
    EXPECT_EQ(switched->GetReferenceMode(), eVykIndexToDirect);
    EXPECT_EQ(Values(switched->GetIndexArray()), (std::vector<int>{0, 0, 1, 1}));
}

// Smoothing stored by edge is turned into groups by polygon for the result. Two quads joined by a
// smooth edge have to share a group, and each triangle inherits the group of its quad.
TEST_F(MeshTriangulation, EdgeSmoothingBecomesGroupsThatTheTrianglesKeep)
{
    // Two quads with a smooth shared edge and hard borders.
    VykMesh* mesh = MakeFlat(8, {{0, 1, 5, 4}, {1, 2, 6, 5}});
    mesh->BuildEdges();
    VykLayerElementSmoothing* smoothing = mesh->CreateElementSmoothing();
    smoothing->SetMappingMode(eVykByEdge);
    mesh->BeginEdgeVertexLookup();
    for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
        int s = 0, t = 0;
        mesh->GetEdgeVertices(e, s, t);
        // Only the edge between points 1 and 5, the one both quads share, is smooth.
        smoothing->GetDirectArray().Add(std::min(s, t) == 1 && std::max(s, t) == 5 ? 1 : 0);
    }
    mesh->EndEdgeVertexLookup();
    VykGeometryConverter converter(mManager);
    VykMesh* result = converter.TriangulateMesh(mesh);
    ASSERT_NE(result, nullptr);
    // The conversion must not show on the source, whose element still maps by edge.
    EXPECT_EQ(smoothing->GetMappingMode(), eVykByEdge);
    auto* groups = result->GetElementSmoothing();
    EXPECT_EQ(groups->GetMappingMode(), eVykByPolygon);
    EXPECT_EQ(Values(groups->GetDirectArray()), (std::vector<int>{1, 1, 1, 1}));
}

// Normals per corner on a blend shape's target have to be reordered along with the mesh that owns
// the shape, and this on a copy, so that the source shape stays usable.
TEST_F(MeshTriangulation, TargetShapeNormalsFollowTheCorners)
{
    VykMesh* mesh = MakeFlat(8, {{0, 1, 5, 4}});
    VykBlendShape* blendShape = VykBlendShape::Create(mManager, "b");
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mManager, "c");
    blendShape->AddBlendShapeChannel(channel);
    VykShape* shape = VykShape::Create(mManager, "s");
    channel->AddTargetShape(shape);
    mesh->AddDeformer(blendShape);
    shape->InitControlPoints(8);
    VykLayerElementNormal* normals = shape->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    // The element is in index mode but gets values only, one per corner. The copy is expected in
    // direct mode with one value for each of the six new corners.
    normals->SetReferenceMode(eVykIndexToDirect);
    for (int i = 0; i < 4; ++i)
        normals->GetDirectArray().Add(VykVector4(10 + i, 0, 0, 0));
    VykGeometryConverter converter(mManager);
    for (bool legacy : {false, true}) {
        VykMesh* result = legacy ? converter.TriangulateMeshLegacy(mesh) : converter.TriangulateMesh(mesh);
        ASSERT_NE(result, nullptr);
        auto* copy = static_cast<VykBlendShape*>(result->GetDeformer(0, 2));
        ASSERT_NE(copy, nullptr);
        VykShape* target = copy->GetBlendShapeChannel(0)->GetTargetShape(0);
        // The result must have a target shape of its own, since it holds six normals where the
        // source has four.
        ASSERT_NE(target, shape);
        auto* element = target->GetElementNormal();
        EXPECT_EQ(element->GetReferenceMode(), eVykDirect);
        const std::vector<int> out = Corners(result);
        const std::vector<int> source = {0, 1, 5, 4};
        ASSERT_EQ(element->GetDirectArray().GetCount(), 6);
        for (int c = 0; c < 6; ++c) {
            const int position = int(std::find(source.begin(), source.end(), out[size_t(c)]) - source.begin());
            // The value is 10 plus the position of the point in the source quad, so an output
            // corner at point 5, position 2, must read 12.
            EXPECT_EQ(element->GetDirectArray().GetAt(c)[0], 10.0 + position);
        }
    }
    // Two cuts have been made from the same source by now, and its four normals are still all
    // there.
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 4);
}

TEST_F(MeshTriangulation, UserDataFollowsTheCorners)
{
    VykMesh* mesh = MakeFlat(8, {{0, 1, 5, 4}});
    VykArray<VykDataType> types;
    types.Add(VykGetStandardDataType(VykStandardDataType::Number));
    VykArray<const char*> names;
    names.Add("weight");
    // The array type is chosen at run time through the list of types, so the cast to double below
    // has to match the Number given here.
    auto* userData = VykLayerElementUserData::Create(mesh, 7, types, names, "data");
    userData->SetMappingMode(eVykByPolygonVertex);
    mesh->GetLayer(0)->SetUserData(userData);
    auto* data = static_cast<VykLayerElementArrayTemplate<double>*>(userData->GetDataArray(0));
    ASSERT_NE(data, nullptr);
    for (double v : {1.0, 2.0, 3.0, 4.0})
        data->Add(v);
    VykGeometryConverter converter(mManager);
    VykMesh* result = converter.TriangulateMeshLegacy(mesh);
    ASSERT_NE(result, nullptr);
    auto* out = static_cast<VykLayerElementArrayTemplate<double>*>(result->GetElementUserData()->GetDataArray(0));
    // The legacy pattern for a quad is 0 1 2 2 3 0, and the values 1 to 4 read in that order give
    // this list.
    EXPECT_EQ(Values(*out), (std::vector<double>{1, 2, 3, 3, 4, 1}));
}

// Adds nothing to the fixture. The separate class only groups the tests of Triangulate and
// TriangulateScene under a suite name of their own.
class Triangulate : public MeshTriangulation
{
};

// A mesh of triangles or without polygons is handed back as the same object, so a caller must not
// take a non-null result for a new mesh. Null in gives null out.
TEST_F(Triangulate, ReturnsTheAttributeItselfWhenThereIsNothingToCut)
{
    VykGeometryConverter converter(mManager);
    VykMesh* triangles = MakeFlat(8, {{0, 1, 5}, {5, 4, 0}});
    VykMesh* empty = MakeFlat(8, {});
    EXPECT_EQ(converter.Triangulate(triangles, true, false), triangles);
    EXPECT_EQ(converter.Triangulate(empty, true, false), empty);
    EXPECT_EQ(converter.Triangulate(nullptr, true, false), nullptr);
}

TEST_F(Triangulate, RefusesDamagedMeshesWithoutChangingThem)
{
    // One bad polygon is enough for a refusal: the first case has a good quad as well. The others
    // cover corners outside the points on either side, a point used twice in a row and a mesh
    // without any points.
    const struct {
        const char* what;
        int points;
        Polygons polygons;
    } cases[] = {
        {"two-corner polygon", 8, {{0, 1, 5, 4}, {1, 2}}},
        {"corner past the points", 8, {{0, 1, 5, 9}}},
        {"last corner -1", 8, {{0, 1, 5, -1}}},
        {"repeated point", 8, {{0, 1, 1, 4}}},
        {"no control points", 0, {{0, 1, 5, 4}}},
    };
    VykGeometryConverter converter(mManager);
    for (const auto& c : cases) {
        VykMesh* mesh = MakeFlat(c.points, c.polygons);
        const std::vector<int> before = Corners(mesh);
        // Replacing is requested, so if the check came after the first changes, the source would
        // show it.
        for (bool legacy : {false, true})
            EXPECT_EQ(converter.Triangulate(mesh, true, legacy), nullptr) << c.what;
        EXPECT_EQ(Corners(mesh), before) << c.what;
    }
}

// The mesh is shared by two nodes. Both must get the one new mesh, with the old one taken off or
// kept beside it depending on the flag.
TEST_F(Triangulate, PutsTheNewMeshOnEveryNodeAndKeepsTheSourceTopology)
{
    for (bool replace : {true, false}) {
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykNode* first = VykNode::Create(static_cast<VykObject*>(scene), "a");
        VykNode* second = VykNode::Create(static_cast<VykObject*>(scene), "b");
        VykMesh* mesh = MakeFlat(8, {{0, 1, 5, 4}, {1, 2, 6}});
        first->AddNodeAttribute(mesh);
        second->AddNodeAttribute(mesh);
        VykGeometryConverter converter(mManager);
        auto* result = static_cast<VykMesh*>(converter.Triangulate(mesh, replace, false));
        ASSERT_NE(result, nullptr);
        // The result remembers the source's topology: two polygons, 4 + 3 = 7 corners and 8
        // points.
        EXPECT_EQ(result->GetSourcePolygons().GetCount(), 2);
        EXPECT_EQ(result->GetSourcePolygonVertices().GetCount(), 7);
        EXPECT_EQ(result->GetSourceControlPointCount(), 8);
        for (VykNode* node : {first, second}) {
            EXPECT_EQ(node->GetNodeAttributeCount(), replace ? 1 : 2);
            EXPECT_EQ(node->GetNodeAttribute(), result);
            // The new mesh is the last attribute and also the default one, so GetNodeAttribute
            // finds it even when the old mesh is still at index 0.
            EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), node->GetNodeAttributeCount() - 1);
        }
        // One mesh hangs on both nodes, so the sharing is kept and no copy is made per node.
        EXPECT_EQ(result->GetNodeCount(), 2);
        if (!replace) {
            EXPECT_EQ(first->GetNodeAttributeByIndex(0), mesh);
        }
    }
}

// The return value reports whether all meshes could be cut, but a failure does not stop the work
// on the others.
TEST_F(Triangulate, SceneFailsOnOneBadMeshButCutsTheOthers)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykGeometryConverter converter(mManager);
    // With no meshes in it the scene has nothing that could fail, so the answer is true.
    EXPECT_TRUE(converter.TriangulateScene(scene, true, false));
    VykNode* good = VykNode::Create(static_cast<VykObject*>(scene), "good");
    VykNode* bad = VykNode::Create(static_cast<VykObject*>(scene), "bad");
    VykMesh* goodMesh = VykMesh::Create(static_cast<VykObject*>(scene), "good");
    goodMesh->InitControlPoints(4);
    goodMesh->BeginPolygon();
    for (int i : {0, 1, 2, 3})
        goodMesh->AddPolygon(i);
    VykMesh* badMesh = VykMesh::Create(static_cast<VykObject*>(scene), "bad");
    badMesh->InitControlPoints(4);
    badMesh->BeginPolygon();
    // Two corners are too few for a polygon, so this mesh is refused and later found unchanged on
    // its node.
    badMesh->AddPolygon(0);
    badMesh->AddPolygon(1);
    good->AddNodeAttribute(goodMesh);
    bad->AddNodeAttribute(badMesh);
    EXPECT_FALSE(converter.TriangulateScene(scene, true, false));
    ASSERT_NE(good->GetMesh(), nullptr);
    // The good mesh has been replaced by triangles although the call as a whole returned false.
    EXPECT_TRUE(good->GetMesh()->IsTriangleMesh());
    EXPECT_EQ(bad->GetMesh(), badMesh);
}

// Damaged element data never sends an index or a read outside its array.
TEST_F(MeshTriangulation, ShortAndDamagedElementArraysStayInside)
{
    const double nan = std::nan("");
    const struct {
        const char* what;
        std::vector<VykVector4> points;
        // The mesh below has a pentagon and a triangle, eight corners in all, so 9 entries are
        // enough, while 2 normals or 3 UV indices run out inside the first polygon.
        int normals;
        int uvIndexes;
        int uvValue;
    } cases[] = {
        {"short normals", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0.5, 2, 0, 1}}, 2, 9, 0},
        {"short uv indexes", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0.5, 2, 0, 1}}, 9, 3, 0},
        {"uv index past values", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0.5, 2, 0, 1}}, 9, 9, 50},
        {"nan points", {{nan, 0, 0, 1}, {1, nan, 0, 1}, {1, 1, 0, 1}, {0, 1, nan, 1}, {0.5, 2, 0, 1}}, 9, 9, 0},
        {"zero area", {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 9, 9, 0},
    };
    VykGeometryConverter converter(mManager);
    for (const auto& c : cases) {
        VykMesh* mesh = MakeMesh(c.points, {{0, 1, 2, 4, 3}, {0, 1, 2}});
        VykLayerElementNormal* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(eVykByPolygonVertex);
        for (int i = 0; i < c.normals; ++i)
            normals->GetDirectArray().Add(VykVector4(1, 2, 3, 0));
        VykLayerElementUV* uvs = mesh->CreateElementUV("map");
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        uvs->GetDirectArray().Add(VykVector2(0, 0));
        for (int i = 0; i < c.uvIndexes; ++i)
            uvs->GetIndexArray().Add(c.uvValue);
        for (bool legacy : {false, true}) {
            // The mesh is not replaced, and since it holds a pentagon the result must be a new
            // mesh, not the one passed in.
            auto* result = static_cast<VykMesh*>(converter.Triangulate(mesh, false, legacy));
            ASSERT_NE(result, nullptr) << c.what;
            ASSERT_NE(result, mesh) << c.what;
            // Intact data would give 3 + 1 triangles. For points that are not numbers or have no
            // area, the test only asks for two.
            EXPECT_GE(result->GetPolygonCount(), 2) << c.what;
            for (int corner : Corners(result))
                EXPECT_TRUE(corner >= 0 && corner < 5) << c.what;
            // The normals must come out one per new corner even when the source had just two, so
            // later readers can rely on the count.
            EXPECT_EQ(result->GetElementNormal()->GetDirectArray().GetCount(), result->GetPolygonVertexCount())
                << c.what;
            // An index in the result is either the one the source held, such as 50, or 0, which is
            // accepted where the source list was too short.
            for (int i : Values(result->GetElementUV()->GetIndexArray()))
                EXPECT_TRUE(i == 0 || i == c.uvValue) << c.what;
        }
    }
}

} // namespace vyk_mesh_triangulation_test
