/*
 * Checks the tangents and binormals that a mesh derives from its positions, its normals and a UV
 * set. The meshes lie in the z = 0 plane with normal (0, 0, 1), so expected frames can be worked
 * out by hand from the map between position and UV. Results are read per corner from the direct
 * arrays, with the handedness in the tangent's fourth component. Further tests cover refused
 * input, tangents that already exist, and collinear UVs or missing normals, where the frames must
 * stay finite or zero.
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

using Vec2 = std::array<double, 2>;
using Vec4 = std::array<double, 4>;

class MeshTangents : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // A mesh in the z = 0 plane with normals (0, 0, 1) and one UV per corner
    // (by polygon vertex through IndexToDirect).
    VykMesh* MakePlanar(const std::vector<Vec2>& points, const std::vector<std::vector<int>>& polygons,
                        const std::vector<Vec2>& uvs, const std::vector<int>& uvIndexes)
    {
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(int(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            mesh->SetControlPointAt(VykVector4(points[i][0], points[i][1], 0.0, 1.0), int(i));
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int point : polygon)
                mesh->AddPolygon(point);
        }
        // InitNormals comes after the control points exist, so that it makes one normal per point
        // for SetAt to overwrite.
        mesh->InitNormals();
        for (size_t i = 0; i < points.size(); ++i)
            mesh->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(int(i), VykVector4(0.0, 0.0, 1.0, 0.0));
        VykLayerElementUV* uv = mesh->CreateElementUV("map", 14);
        uv->SetMappingMode(eVykByPolygonVertex);
        uv->SetReferenceMode(eVykIndexToDirect);
        for (const Vec2& value : uvs)
            uv->GetDirectArray().Add(VykVector2(value[0], value[1]));
        for (int index : uvIndexes)
            uv->GetIndexArray().Add(index);
        return mesh;
    }

    static Vec4 At(VykLayerElementNormal* element, int i)
    {
        const VykVector4 v = element->GetDirectArray().GetAt(i);
        return {v[0], v[1], v[2], v[3]};
    }

    // Compares the fourth component as well, so a flipped handedness fails even when the direction
    // is right.
    static void ExpectFrame(const Vec4& got, const Vec4& want)
    {
        for (int e = 0; e < 4; ++e)
            EXPECT_NEAR(got[e], want[e], 1e-12) << e;
    }

    VykManager* mManager = nullptr;
};

TEST_F(MeshTangents, PlanarQuadWithALinearMapAsAQuadAndAsTwoTriangles)
{
    // u = 0.5 x + 0.25 y, v = -0.25 x + 0.5 y: dP/du and dP/dv are the
    // columns of the inverse map.
    const double m[2][2] = {{0.5, 0.25}, {-0.25, 0.5}};
    // det = 0.25 + 0.0625 = 0.3125, so dP/du = (1.6, 0.8) and dP/dv = (-0.8, 1.6). The two are at
    // right angles, so the expected binormal is dP/dv itself, scaled to length 1.
    const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const Vec2 dPdu = {m[1][1] / det, -m[1][0] / det};
    const Vec2 dPdv = {-m[0][1] / det, m[0][0] / det};
    auto unit = [](const Vec2& v) {
        const double length = std::hypot(v[0], v[1]);
        return Vec4{v[0] / length, v[1] / length, 0.0, 1.0};
    };
    const std::vector<Vec2> points = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    std::vector<Vec2> uvs;
    for (const Vec2& p : points)
        uvs.push_back({m[0][0] * p[0] + m[0][1] * p[1], m[1][0] * p[0] + m[1][1] * p[1]});
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> polygons;
        std::vector<int> uvIndexes;
    };
    // The map is linear, so its frame is the same at every corner and must not depend on how the
    // quad is cut.
    const Case cases[] = {{"quad", {{0, 1, 2, 3}}, {0, 1, 2, 3}},
                          {"two triangles", {{0, 1, 2}, {0, 2, 3}}, {0, 1, 2, 0, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykMesh* mesh = MakePlanar(points, c.polygons, uvs, c.uvIndexes);
        ASSERT_TRUE(mesh->GenerateTangentsForUVSet("map"));
        VykLayer* layer = mesh->GetLayer(0);
        ASSERT_NE(layer->GetTangents(), nullptr);
        // The tangent element carries the name of the UV set it was made from.
        EXPECT_STREQ(layer->GetTangents()->GetName(), "map");
        for (int corner = 0; corner < mesh->GetPolygonVertexCount(); ++corner) {
            ExpectFrame(At(layer->GetTangents(), corner), unit(dPdu));
            ExpectFrame(At(layer->GetBinormals(), corner), unit(dPdv));
        }
    }
}

TEST_F(MeshTangents, MirroredUVsKeepTheirFramesUnlessHandednessIsIgnored)
{
    // Triangle (0, 1, 2) maps u = x; triangle (0, 2, 3) maps u = -x + 2y,
    // sharing the UVs of points 0 and 2.
    const std::vector<Vec2> points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Vec2> uvs = {{0, 0}, {1, 0}, {1, 1}, {2, 1}};
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        VykMesh* mesh = MakePlanar(points, {{0, 1, 2}, {0, 2, 3}}, uvs, {0, 1, 2, 0, 2, 3});
        // Corners 0 and 3 are both point 0 with UV 0, one in each triangle, so it is the
        // handedness that keeps their frames apart.
        ASSERT_TRUE(mesh->GenerateTangents(mesh->GetLayer(0)->GetUVs(14), 0, true, ignore));
        VykLayerElementNormal* tangents = mesh->GetLayer(0)->GetTangents();
        VykLayerElementNormal* binormals = mesh->GetLayer(0)->GetBinormals();
        if (!ignore) {
            ExpectFrame(At(tangents, 0), {1, 0, 0, 1});
            ExpectFrame(At(binormals, 0), {0, 1, 0, 1});
            // Here dP/du = (-1, 0) and dP/dv = (2, 1). The binormal is perpendicular to normal and
            // tangent rather than dP/dv itself: (0, 0, 1) x (-1, 0, 0) = (0, -1, 0), which the
            // handedness -1 turns into (0, 1, 0).
            ExpectFrame(At(tangents, 3), {-1, 0, 0, -1});
            ExpectFrame(At(binormals, 3), {0, 1, 0, 1});
        } else {
            // Opposite tangents sum to nothing; the binormals agree.
            ExpectFrame(At(tangents, 0), {0, 0, 0, 1});
            ExpectFrame(At(tangents, 3), {0, 0, 0, 1});
            ExpectFrame(At(binormals, 3), {0, 1, 0, 1});
        }
        ExpectFrame(At(tangents, 1), {1, 0, 0, 1}); // point 1 is in one triangle only
    }
}

TEST_F(MeshTangents, RefusalsAndExistingTangents)
{
    const std::vector<Vec2> points = {{0, 0}, {1, 0}, {1, 1}};
    VykMesh* mesh = MakePlanar(points, {{0, 1, 2}}, {{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2});
    EXPECT_FALSE(mesh->GenerateTangents(nullptr, 0));
    EXPECT_FALSE(mesh->GenerateTangentsForUVSet("none"));
    EXPECT_FALSE(mesh->GenerateTangentsForLayer(3));
    mesh->InitTangents(3, 0, "old");
    mesh->CreateLayer();
    // A true result does not mean that tangents were made: with the third argument false, existing
    // tangents let the call succeed without generating.
    EXPECT_TRUE(mesh->GenerateTangents(mesh->GetLayer(0)->GetUVs(14), 1, false));
    EXPECT_EQ(mesh->GetLayer(1)->GetTangents(), nullptr); // layer 0's tangents stop it for any layer

    VykMesh* bare = MakePlanar(points, {{0, 1, 2}}, {{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2});
    bare->RemoveElementNormal(bare->GetElementNormal(0));
    // The frames are built around the normals, so without them the call fails and must not leave
    // an empty tangent element behind.
    EXPECT_FALSE(bare->GenerateAllTangents(true));
    EXPECT_EQ(bare->GetLayer(0)->GetTangents(), nullptr);

    VykMesh* broken = MakePlanar(points, {{0, 1, -1}}, {{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2});
    // Corner 2 holds -1, which names no control point, so the call fails and the layer gets no
    // tangents.
    EXPECT_FALSE(broken->GenerateTangentsForLayer(0, true));
    EXPECT_EQ(broken->GetLayer(0)->GetTangents(), nullptr);

    VykMesh* empty = VykMesh::Create(mManager, "empty");
    EXPECT_FALSE(empty->GenerateAllTangents());
    empty->CreateLayer();
    EXPECT_TRUE(empty->GenerateAllTangents()); // layers but no UV set: no call made
}

TEST_F(MeshTangents, CollinearUVsStillGiveFiniteFrames)
{
    // The UV edges (1, 1) and (2, 2) have the determinant 1 * 2 - 1 * 2 = 0, and dividing by it
    // would give infinity or NaN. No direction is expected here, just finite components.
    VykMesh* mesh = MakePlanar({{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}}, {{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2});
    ASSERT_TRUE(mesh->GenerateAllTangents(true));
    for (int corner = 0; corner < 3; ++corner) {
        const Vec4 t = At(mesh->GetLayer(0)->GetTangents(), corner);
        const Vec4 b = At(mesh->GetLayer(0)->GetBinormals(), corner);
        for (int e = 0; e < 4; ++e) {
            EXPECT_TRUE(std::isfinite(t[e]));
            EXPECT_TRUE(std::isfinite(b[e]));
        }
    }
}

TEST_F(MeshTangents, CornersWithoutNormalsOrUVsContributeZeroVectors)
{
    // The normals end after point 1 and the UV index of corner 2 is past the UVs.
    VykMesh* mesh = MakePlanar({{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}}, {{0, 0}, {1, 0}}, {0, 1, 7});
    // Shortened after MakePlanar has written all three normals, so points 0 and 1 keep theirs and
    // point 2 has none.
    mesh->GetLayer(0)->GetNormals()->GetDirectArray().SetCount(2);
    ASSERT_TRUE(mesh->GenerateTangentsForLayer(0, true));
    // Corner 2 has the zero normal: its tangent is the raw one, its binormal zero.
    const Vec4 t = At(mesh->GetLayer(0)->GetTangents(), 2);
    const Vec4 b = At(mesh->GetLayer(0)->GetBinormals(), 2);
    for (int e = 0; e < 3; ++e) {
        EXPECT_TRUE(std::isfinite(t[e]));
        EXPECT_EQ(b[e], 0.0);
    }
}

} // namespace
