/*
 * Checks generated normals against expected values worked out in the test itself. Helpers build
 * small meshes from points and polygons, generate normals by control point or by corner, and
 * compare each result with a unit vector. The cases cover winding direction, weighting of the
 * adjoining faces, smoothing by polygon and by edge, keeping existing normals, invalid points, and
 * averaging normals after the pattern of a reference mesh.
 */
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The vector must not be zero: the division by its length would give NaN and the comparisons would
// fail.
Vec3 Unit(const Vec3& v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

class MeshNormals : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // Point numbers are passed on unchecked, which lets a test build a polygon naming a point that
    // does not exist. The control points must be set up first because SetControlPointAt fills
    // existing slots.
    VykMesh* MakeMesh(const std::vector<Vec3>& points, const std::vector<std::vector<int>>& polygons)
    {
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(int(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            mesh->SetControlPointAt(VykVector4(points[i][0], points[i][1], points[i][2], 1.0), int(i));
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int point : polygon)
                mesh->AddPolygon(point);
            mesh->EndPolygon();
        }
        return mesh;
    }

    // The unit cube, each quad counter-clockwise seen from outside.
    VykMesh* MakeCube()
    {
        return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}});
    }

    // Two triangles folded along their shared side 1-2.
    VykMesh* MakeFold() { return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {{0, 1, 2}, {2, 1, 3}}); }

    // The meaning of i follows the mapping mode: a control point number after generation by
    // control point, a corner number after generation by corner.
    static VykVector4 NormalAt(VykMesh* mesh, int i)
    {
        VykLayerElementArrayTemplate<VykVector4>* normals = nullptr;
        EXPECT_TRUE(mesh->GetNormals(&normals));
        return normals ? normals->GetAt(i) : VykVector4();
    }

    static void ExpectNormal(const VykVector4& got, const Vec3& want, double w = 1.0)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-12) << i;
        EXPECT_EQ(got[3], w);
    }

    VykManager* mManager = nullptr;
};

TEST_F(MeshNormals, ClosedCubeByControlPointAndByCornerInBothWindings)
{
    // Listed in the order of MakeCube's polygons, so corner c belongs to faces[c / 4].
    const Vec3 faces[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        const double sign = clockwise ? -1.0 : 1.0;
        VykMesh* cube = MakeCube();
        ASSERT_TRUE(cube->GenerateNormals(true, true, clockwise));
        EXPECT_EQ(cube->GetLayer(0)->GetNormals()->GetMappingMode(), eVykByControlPoint);
        for (int i = 0; i < 8; ++i) {
            const VykVector4 p = cube->GetControlPointAt(i);
            // Three faces meet at each cube point and their unit normals are at right angles, so
            // the sum has length sqrt(3). 2 * p - 1 turns a coordinate of 0 or 1 into -1 or 1:
            // point 6 at (1, 1, 1) expects (s, s, s), and point 0 the opposite.
            const double s = sign / std::sqrt(3.0);
            ExpectNormal(NormalAt(cube, i), {(2 * p[0] - 1) * s, (2 * p[1] - 1) * s, (2 * p[2] - 1) * s});
        }
        EXPECT_EQ(cube->NormalsFollowCounterClockwise(), !clockwise);

        ASSERT_TRUE(cube->GenerateNormals(true, false, clockwise));
        EXPECT_EQ(cube->GetLayer(0)->GetNormals()->GetMappingMode(), eVykByPolygonVertex);
        for (int c = 0; c < 24; ++c)
            ExpectNormal(NormalAt(cube, c), {sign * faces[c / 4][0], sign * faces[c / 4][1], sign * faces[c / 4][2]});
    }
}

TEST_F(MeshNormals, TetrahedronAgainstTheTestsOwnCrossProducts)
{
    const std::vector<Vec3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.3, 1}};
    const std::vector<std::vector<int>> faces = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    VykMesh* mesh = MakeMesh(points, faces);
    // The first argument, overwrite, is false, yet normals are produced because the mesh has none
    // so far.
    ASSERT_TRUE(mesh->GenerateNormals(false, true, false));
    std::vector<Vec3> sums(4, Vec3{0, 0, 0});
    for (const auto& face : faces) {
        // Each corner adds the cross product of its next side and its previous side, without
        // normalising it first, so larger triangles weigh more. At corner 0 of face {0, 2, 1} that
        // is (0, 1, 0) x (1, 0, 0) = (0, 0, -1), which points out of the tetrahedron.
        for (int k = 0; k < 3; ++k) {
            const Vec3& v = points[face[k]];
            const Vec3& u = points[face[(k + 2) % 3]];
            const Vec3& n = points[face[(k + 1) % 3]];
            const Vec3 c = Cross({n[0] - v[0], n[1] - v[1], n[2] - v[2]}, {u[0] - v[0], u[1] - v[1], u[2] - v[2]});
            for (int i = 0; i < 3; ++i)
                sums[face[k]][i] += c[i];
        }
    }
    for (int i = 0; i < 4; ++i)
        ExpectNormal(NormalAt(mesh, i), Unit(sums[i]));
    EXPECT_TRUE(mesh->NormalsFollowCounterClockwise());
}

TEST_F(MeshNormals, ExistingNormalsStayUnlessOverwritten)
{
    VykMesh* cube = MakeCube();
    VykMesh* bare = VykMesh::Create(mManager, "bare");
    EXPECT_FALSE(bare->GenerateNormals(true)); // no layer 0
    cube->InitNormals();
    cube->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(0, VykVector4(5.0, 0.0, 0.0, 0.0));
    // Without overwriting, the call still reports success but leaves the stored normals as they
    // are, shown by the 5.0 placed in entry 0.
    EXPECT_TRUE(cube->GenerateNormals(false, true));
    EXPECT_EQ(NormalAt(cube, 0)[0], 5.0);
    EXPECT_FALSE(cube->NormalsFollowCounterClockwise());
}

TEST_F(MeshNormals, FoldedTrianglesSmoothedByPolygonAndByEdge)
{
    const Vec3 flat0 = {0, 0, 1};
    const Vec3 flat1 = Unit(Cross({0, 1, 1}, {-1, 1, 0})); // corner 1 of triangle (2, 1, 3): e2 x e1
    // The unnormalised sum is (0, 0, 1) + (-1, -1, 1) = (-1, -1, 2), which is then scaled to unit
    // length.
    const Vec3 shared = Unit({flat0[0] + flat1[0] * std::sqrt(3.0), flat0[1] + flat1[1] * std::sqrt(3.0),
                              flat0[2] + flat1[2] * std::sqrt(3.0)});
    // Point 1 and 2 each have one corner per triangle: the unnormalised cross
    // products are 1 x flat0 and sqrt(3) x flat1.
    struct Case
    {
        const char* name;
        VykMappingMode mapping;
        std::vector<int> values;
        Vec3 corners[6];
    };
    // Corners run 0, 1, 2 for the first triangle and 3, 4, 5 for the second, on points 2, 1, 3.
    // Edge values follow the edge array, where entry 0 is side 0-1 and entry 1 the shared side
    // 1-2. A corner takes the shared normal if a side of its own polygon at that point is smooth:
    // smoothing 0-1 changes corner 1 but not corner 4, on the same point in the other triangle.
    const Case cases[] = {
        {"polygons smoothed", eVykByPolygon, {1, 1}, {flat0, shared, shared, shared, shared, flat1}},
        {"nothing smoothed", eVykByPolygon, {0, 0}, {flat0, flat0, flat0, flat1, flat1, flat1}},
        {"shared edge smoothed", eVykByEdge, {0, 1, 0, 0, 0}, {flat0, shared, shared, shared, shared, flat1}},
        {"edge 0-1 smoothed", eVykByEdge, {1, 0, 0, 0, 0}, {flat0, shared, flat0, flat1, flat1, flat1}},
        {"edge index past the values", eVykByEdge, {0}, {flat0, flat0, flat0, flat1, flat1, flat1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykMesh* mesh = MakeFold();
        mesh->BuildEdges();
        VykLayerElementSmoothing* smoothing = mesh->CreateElementSmoothing();
        smoothing->SetMappingMode(c.mapping);
        for (int v : c.values)
            smoothing->GetDirectArray().Add(v);
        ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
        for (int corner = 0; corner < 6; ++corner)
            ExpectNormal(NormalAt(mesh, corner), c.corners[corner]);
        EXPECT_FALSE(mesh->IsEdgeEditing());
    }
}

TEST_F(MeshNormals, OneTriangleOverThreePointsMapsByControlPoint)
{
    VykMesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{2, 1, 0}});
    // Corner normals are asked for, but with three points and three corners, one each, the result
    // is mapped by control point. The winding 2, 1, 0 turns the normal to -z.
    ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
    EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetMappingMode(), eVykByControlPoint);
    for (int i = 0; i < 3; ++i)
        ExpectNormal(NormalAt(mesh, i), {0, 0, -1});
}

TEST_F(MeshNormals, InvalidPointsGiveNoNormal)
{
    VykMesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 9}});
    VykArray<VykMeshNormalRecord> records;
    // Point 9 does not exist in a mesh of four points. The two calculations fail as a whole, while
    // GenerateNormals still succeeds and writes zero vectors with w = 1, even for the corners of
    // the intact first triangle.
    EXPECT_FALSE(mesh->AccumulateControlPointNormals(records, false));
    EXPECT_EQ(records.GetCount(), 0);
    EXPECT_FALSE(mesh->ComputeCornerNormals(records, false));
    ASSERT_TRUE(mesh->GenerateNormals(true, true, false));
    for (int i = 0; i < 4; ++i)
        ExpectNormal(NormalAt(mesh, i), {0, 0, 0});
    ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
    for (int c = 0; c < 6; ++c)
        ExpectNormal(NormalAt(mesh, c), {0, 0, 0});
}

TEST_F(MeshNormals, AverageNormalsLikeAReference)
{
    VykMesh* cube = MakeCube();
    ASSERT_TRUE(cube->GenerateNormals(true, false, false));
    VykMesh* reference = MakeCube();
    ASSERT_TRUE(reference->GenerateNormals(true, false, false));
    // In the reference, point 0's three corners (0, 8, 16) share one value.
    for (int c : {0, 8, 16})
        reference->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(c, VykVector4(0.0, 0.0, 1.0, 1.0));

    VykMesh* other = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    other->GenerateNormals(true, false, false);
    // A reference with a different polygon layout, or none at all, is refused before any normal of
    // the cube changes.
    EXPECT_FALSE(cube->AverageNormalsLike(other));
    EXPECT_FALSE(cube->AverageNormalsLike(nullptr));
    ExpectNormal(NormalAt(cube, 0), {0, 0, -1});

    // The reference supplies only the grouping: its (0, 0, 1) is not copied. The cube's own
    // normals at corners 0, 8 and 16, which are -z, -y and -x, are averaged to (s, s, s).
    ASSERT_TRUE(cube->AverageNormalsLike(reference));
    const double s = -1.0 / std::sqrt(3.0);
    for (int c : {0, 8, 16})
        ExpectNormal(NormalAt(cube, c), {s, s, s});
    ExpectNormal(NormalAt(cube, 1), {0, 0, -1}); // point 3's corners differ in the reference
}

} // namespace
