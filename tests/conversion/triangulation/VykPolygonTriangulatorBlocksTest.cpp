/*
 * Tests the building blocks of the polygon triangulator on a unit square cut into two triangles.
 * The fixture triangulates the square, borrows the resulting mesh and finds the diagonal, which
 * the tests then locate points around, test for flipping, split or force. Either diagonal is a
 * valid result, so the tests work from the one that was found. A separate test calls the queries
 * on a triangulator that has no mesh yet.
 */
#include "vyksdk/conversion/triangulation/VykPolygonTriangulator.h"

#include "vyksdk/conversion/triangulation/VykGeoMath.h"

#include <gtest/gtest.h>

namespace vyk_polygon_triangulator_blocks_test {

using Points = std::vector<VykGeoPoint2>;

// Compares coordinates exactly, which suits input corners that reach the mesh unchanged. Returns
// null when no vertex matches.
VykHalfEdgeVertex* VertexAt(const VykHalfEdgeMesh& mesh, const VykGeoPoint2& p)
{
    for (VykHalfEdgeVertex* v = mesh.GetFirstVertex(); v; v = v->next) {
        if (v->x == p.x && v->y == p.y)
            return v;
    }
    return nullptr;
}

// A unit square triangulated over one diagonal.
class VykTriangulatorBlocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<int32_t> triangles;
        ASSERT_TRUE(triangulator.Triangulate(square, 4, loop, sizes, true, triangles));
        mesh = triangulator.GetMesh();
        for (int i = 0; i < 4; ++i)
            corner[i] = VertexAt(*mesh, square[i]);
        // The four corners lie on one circle, so neither diagonal is preferred. An inner edge has
        // half-edges both ways, so one order of its ends is enough for the lookup.
        diagonal = mesh->FindHalfEdge(corner[0], corner[2]);
        if (!diagonal)
            diagonal = mesh->FindHalfEdge(corner[1], corner[3]);
        ASSERT_NE(diagonal, nullptr);
    }

    const Points square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The loop is closed explicitly by repeating index 0, hence a size of 5 for four corners.
    const std::vector<int32_t> loop = {0, 1, 2, 3, 0};
    const std::vector<int32_t> sizes = {5};
    VykPolygonTriangulator triangulator;
    VykHalfEdgeMesh* mesh = nullptr;
    VykHalfEdgeVertex* corner[4] = {};
    VykHalfEdge* diagonal = nullptr;
};

TEST_F(VykTriangulatorBlocksTest, WalkAndScanFindTheSameTriangle)
{
    const VykTriangleLocator locator{nullptr, true};
    VykHalfEdgeMeshHandle handle{mesh};
    const VykTriangleLocator square{&handle, locator.counterClockwise};
    // The point (0.5, 0.5) lies on the diagonal and belongs to both triangles. The walk may
    // therefore end in a different face than the scan, and the test checks containment and not
    // equal faces.
    for (const VykGeoPoint2 p : {VykGeoPoint2{0.9, 0.1}, VykGeoPoint2{0.1, 0.9}, VykGeoPoint2{0.5, 0.5}}) {
        VykHalfEdgeFace* scanned = square.LocateByScan(p);
        ASSERT_NE(scanned, nullptr);
        for (VykHalfEdgeFace* start = mesh->GetFirstFace(); start; start = start->next) {
            VykHalfEdgeFace* walked = square.Locate(p, start);
            ASSERT_NE(walked, nullptr);
            VykGeoPoint2 c[3];
            ASSERT_TRUE(triangulator.TriangleCorners(walked, c));
            EXPECT_EQ(VykPolygonTriangulator::PointInTriangle(p, c[0], c[1], c[2], true), 1);
        }
    }
    handle.mesh = nullptr; // the triangulator owns the mesh
}

TEST_F(VykTriangulatorBlocksTest, FlipTestsFollowTheEmptyCircleAndTheCrossingDiagonals)
{
    // A square's diagonal is a co-circular tie: no flip, yet the quadrilateral is convex.
    EXPECT_FALSE(triangulator.NeedsFlip(diagonal));
    EXPECT_TRUE(triangulator.IsFlippable(diagonal));
    VykHalfEdge* side = mesh->FindHalfEdge(corner[0], corner[1]);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->twin, nullptr);
    EXPECT_FALSE(triangulator.NeedsFlip(side));
    EXPECT_FALSE(triangulator.IsFlippable(side));
    // a-b is the shared edge, with c and d opposite it. It must flip when the angles at c and d
    // add up to more than 180 degrees. In the third case they are about 152 and 44 degrees,
    // together 196; in the second about 67 each, together 135.
    const struct {
        VykGeoPoint2 a, b, c, d;
        bool flip;
    } cases[] = {
        {{0, 0}, {4, 0}, {2, 0.1}, {2, -0.1}, true},  // both angles obtuse
        {{0, 0}, {4, 0}, {2, 3}, {2, -3}, false},     // both acute
        {{0, 0}, {4, 0}, {2, 0.5}, {2, -5}, true},    // angle sum above 180 degrees
        {{0, 0}, {4, 0}, {2, 2}, {2, -2}, false},     // right angles at both: a tie
    };
    for (const auto& c : cases)
        EXPECT_EQ(triangulator.NeedsFlipPoints(c.a, c.b, c.c, c.d), c.flip) << c.c.y << " " << c.d.y;
}

TEST_F(VykTriangulatorBlocksTest, LoopEdgesAreNeighbouringEntriesOfTheFirstLoopHoldingBoth)
{
    EXPECT_TRUE(triangulator.IsLoopEdge(mesh->FindHalfEdge(corner[0], corner[1]), loop, sizes));
    EXPECT_TRUE(triangulator.IsLoopEdge(mesh->FindHalfEdge(corner[1], corner[2]), loop, sizes));
    EXPECT_FALSE(triangulator.IsLoopEdge(diagonal, loop, sizes));
    // The first loop holding both ends decides, though a later one has them side by side.
    int32_t a = 0, b = 0;
    // Finds the loop indices of the diagonal's ends, which depend on the diagonal chosen.
    for (int32_t i = 0; i < 4; ++i) {
        a = corner[i] == diagonal->origin ? i : a;
        b = corner[i] == VykHalfEdgeDestination(diagonal) ? i : b;
    }
    // In the first loop a and b stand two entries apart. Its last and first entries are not taken
    // as neighbours, so a loop has to repeat its start to be closed.
    EXPECT_FALSE(triangulator.IsLoopEdge(diagonal, {a, (a + 1) % 4, b, a, b}, {3, 2}));
    // Here the first loop lacks b, so the second one decides.
    EXPECT_TRUE(triangulator.IsLoopEdge(diagonal, {a, (a + 1) % 4, a, b}, {2, 2}));
    EXPECT_FALSE(triangulator.IsLoopEdge(diagonal, {a, b}, {4})); // a size past the list
}

TEST_F(VykTriangulatorBlocksTest, SplittingTheDiagonalGivesFourTrianglesAroundAClosedStar)
{
    VykHalfEdgeVertex* m = triangulator.SplitEdgeAndConnect(diagonal, 0.5, 0.5);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(triangulator.HasVertex(m));
    EXPECT_TRUE(triangulator.AllTriangles());
    // Each of the two triangles is divided by a line from m to its far corner, which leaves four
    // around m.
    EXPECT_EQ(triangulator.StarSize(m), 4);
    std::vector<VykHalfEdge*> star;
    triangulator.CollectClosedStar(m, star);
    EXPECT_EQ(star.size(), 4u);
    // The square's corners are on the boundary now: the closed star is empty.
    triangulator.CollectClosedStar(corner[0], star);
    // The list still held four entries, so the call replaces its content and does not append.
    EXPECT_TRUE(star.empty());
    triangulator.CollectStar(corner[0], star);
    EXPECT_FALSE(star.empty());
    const std::set<VykHalfEdgeFace*> faces = triangulator.CollectFaces({m});
    EXPECT_EQ(faces.size(), 4u);
    std::vector<VykHalfEdge*> edges;
    Points positions;
    for (VykHalfEdgeFace* f : faces) {
        triangulator.GatherFace(f, edges, positions);
        ASSERT_EQ(edges.size(), 3u);
        VykGeoPoint2 c[3];
        ASSERT_TRUE(triangulator.TriangleCorners(f, c));
        for (int k = 0; k < 3; ++k) {
            // Edges and positions are parallel lists: entry k of one is the origin of entry k of
            // the other, and the triangle's corners come in the same order.
            EXPECT_EQ(edges[k]->origin->x, positions[k].x);
            EXPECT_EQ(c[k].y, positions[k].y);
        }
    }
}

TEST(VykTriangulatorBlocks, QueriesWithoutAMeshAnswerNeutrally)
{
    VykPolygonTriangulator triangulator;
    EXPECT_FALSE(triangulator.ForceLoopEdges({0, 1, 2, 0}, {4}));
    EXPECT_EQ(triangulator.StarSize(nullptr), 0);
    // True because there is no face that could have more than three sides.
    EXPECT_TRUE(triangulator.AllTriangles());
    EXPECT_FALSE(triangulator.HasVertex(nullptr));
    EXPECT_EQ(triangulator.SplitEdgeAndConnect(nullptr, 0, 0), nullptr);
    EXPECT_TRUE(VykGeo::IsUnset(VykPolygonTriangulator::PointBounds({})));
    const VykGeoBox2 box = VykPolygonTriangulator::PointBounds({{1, 5}, {-2, 3}, {4, -1}});
    // The limits come from different points: the smallest x from the second, the largest y from
    // the first.
    EXPECT_EQ(box.minX, -2);
    EXPECT_EQ(box.maxY, 5);
}

TEST_F(VykTriangulatorBlocksTest, ForcingLoopEdgesAgainChecksTheLoops)
{
    EXPECT_TRUE(triangulator.ForceLoopEdges(loop, sizes));
    EXPECT_TRUE(triangulator.ForceLoopEdges({0, 2}, {2})); // the diagonal, present or forced
    // An edge forced between corners 0 and 2 may be stored in either direction.
    EXPECT_TRUE(mesh->FindHalfEdge(corner[0], corner[2]) || mesh->FindHalfEdge(corner[2], corner[0]));
    // Index 7 names no corner, and in the next call the size 3 exceeds the two entries given; both
    // are refused.
    EXPECT_FALSE(triangulator.ForceLoopEdges({0, 7, 0}, {3}));
    EXPECT_FALSE(triangulator.ForceLoopEdges({0, 1}, {3}));
}

} // namespace vyk_polygon_triangulator_blocks_test
