/*
 * Tests the conversions between smoothing stored per edge, smoothing group masks stored per
 * polygon, and normals. The fixture gives each test its own manager, and its helpers build small
 * meshes and fill edge smoothing. A test then runs the converter on the mesh and reads the
 * smoothing element back, checking its mapping mode along with its values. The last test needs no
 * mesh: it hands plain adjacency arrays straight to the function that tries a group bit on a
 * polygon.
 */
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vyk_smoothing_conversion_test {

// Copies the array into a std::vector so that one EXPECT_EQ compares length, order and contents
// together.
template <typename T>
std::vector<T> Values(VykLayerElementArrayTemplate<T>& array)
{
    std::vector<T> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

// Googletest builds a new fixture object for each test, so a manager and the meshes made with it
// are not carried over to the next one.
class SmoothingConversion : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // Each inner list names the control points of one polygon in winding order. Polygon order
    // matters to callers, because per-polygon masks are compared by position.
    VykMesh* MakeMesh(int points, const std::vector<std::vector<int>>& polygons)
    {
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(points);
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int point : polygon)
                mesh->AddPolygon(point);
        }
        // Edges have to exist before the tests count them, look up their end points or store one
        // value per edge.
        mesh->BuildEdges();
        return mesh;
    }

    // A smoothing element on the mesh's edges, each value given by its two points.
    VykLayerElementSmoothing* EdgeSmoothing(VykMesh* mesh, const std::function<int(int, int)>& value)
    {
        VykLayerElementSmoothing* smoothing = mesh->CreateElementSmoothing();
        smoothing->SetMappingMode(eVykByEdge);
        // The lookup stays open around the whole loop of GetEdgeVertices calls and is closed once
        // afterwards.
        mesh->BeginEdgeVertexLookup();
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
            int s = 0, t = 0;
            mesh->GetEdgeVertices(e, s, t);
            // Values are appended in edge index order, so entry e belongs to edge e. Sorting the
            // two points lets a callback ignore which way the edge is stored; the prism's check t
            // == s + 6 relies on s being the smaller.
            smoothing->GetDirectArray().Add(value(std::min(s, t), std::max(s, t)));
        }
        mesh->EndEdgeVertexLookup();
        return smoothing;
    }

    VykManager* mManager = nullptr;
};

TEST_F(SmoothingConversion, EdgeSmoothingBecomesGroups)
{
    // A hexagonal prism: points 0-5 bottom, 6-11 top; six side quads, two caps.
    std::vector<std::vector<int>> prism;
    // The modulo closes the ring: i = 5 gives the quad 5, 0, 6, 11.
    for (int i = 0; i < 6; ++i)
        prism.push_back({i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i});
    // The bottom cap runs backwards so that it crosses each shared edge against the side quad: the
    // side goes 0 to 1, the cap 1 to 0.
    prism.push_back({5, 4, 3, 2, 1, 0});
    prism.push_back({6, 7, 8, 9, 10, 11});
    // The expected masks follow polygon order, so the prism lists its six sides before the two
    // caps. Only its upright edges, such as 2-8, are smooth: the sides chain into group 1, while
    // the caps have hard edges all round and get mask 0.
    const struct {
        const char* what;
        std::function<VykMesh*()> make;
        std::function<int(int, int)> value;
        std::vector<int> masks;
    } cases[] = {
        {"cube, all hard", [&] { return VykMesh::CreateTestMesh(mManager); }, [](int, int) { return 0; },
         {0, 0, 0, 0, 0, 0}},
        {"cube, all smooth", [&] { return VykMesh::CreateTestMesh(mManager); }, [](int, int) { return 1; },
         {1, 1, 1, 1, 1, 1}},
        {"prism, smooth sides and hard caps", [&] { return MakeMesh(12, prism); },
         [](int s, int t) { return t == s + 6 ? 1 : 0; }, {1, 1, 1, 1, 1, 1, 0, 0}},
    };
    VykGeometryConverter converter(mManager);
    for (const auto& c : cases) {
        VykMesh* mesh = c.make();
        // Without edges the helper's loop would add no values at all.
        if (mesh->GetMeshEdgeCount() == 0)
            mesh->BuildEdges();
        VykLayerElementSmoothing* smoothing = EdgeSmoothing(mesh, c.value);
        ASSERT_TRUE(converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 0)) << c.what;
        // The conversion rewrites the same element in place, so the pointer taken before the call
        // is read again here.
        EXPECT_EQ(smoothing->GetMappingMode(), eVykByPolygon) << c.what;
        EXPECT_EQ(Values(smoothing->GetDirectArray()), c.masks) << c.what;
    }
}

TEST_F(SmoothingConversion, GroupsBecomeEdgeSmoothing)
{
    // Two quads sharing the edge 1-4: points 0 1 4 3 and 1 2 5 4.
    const struct {
        // The two quads' masks and the value expected on edge 1-4. The edge is smooth when the
        // masks have a bit in common: 3 and 2 share bit 2, while 1 and 2 share none.
        int first;
        int second;
        int shared;
        int border;
    } cases[] = {{1, 2, 0, 1}, {3, 2, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    VykGeometryConverter converter(mManager);
    for (const auto& c : cases) {
        VykMesh* mesh = MakeMesh(6, {{0, 1, 4, 3}, {1, 2, 5, 4}});
        VykLayerElementSmoothing* smoothing = mesh->CreateElementSmoothing();
        smoothing->SetMappingMode(eVykByPolygon);
        smoothing->GetDirectArray().Add(c.first);
        smoothing->GetDirectArray().Add(c.second);
        ASSERT_TRUE(converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh, 0));
        EXPECT_EQ(smoothing->GetMappingMode(), eVykByEdge);
        // Two quads have eight sides, and the shared one counts once, leaving seven edges.
        ASSERT_EQ(smoothing->GetDirectArray().GetCount(), 7);
        mesh->BeginEdgeVertexLookup();
        for (int e = 0; e < 7; ++e) {
            int s = 0, t = 0;
            mesh->GetEdgeVertices(e, s, t);
            const bool shared = std::min(s, t) == 1 && std::max(s, t) == 4;
            // Points 2 and 5 belong to the second quad alone, so an edge touching neither lies on
            // the first. A border edge has one polygon, and is expected smooth exactly when that
            // polygon's mask is not zero.
            const bool ofFirst = s != 2 && t != 2 && s != 5 && t != 5;
            const int expected = shared ? c.shared : (ofFirst ? (c.first != 0) : (c.second != 0));
            EXPECT_EQ(smoothing->GetDirectArray().GetAt(e), expected) << c.first << "/" << c.second << " edge " << e;
        }
        mesh->EndEdgeVertexLookup();
    }
}

TEST_F(SmoothingConversion, NormalsBecomeEdgeSmoothing)
{
    VykGeometryConverter converter(mManager);
    for (bool equal : {true, false}) {
        VykMesh* mesh = MakeMesh(6, {{0, 1, 4, 3}, {1, 2, 5, 4}});
        VykLayerElementNormal* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(eVykByPolygonVertex);
        // Corners 1, 2 of the first quad meet corners 0, 3 of the second on points 1 and 4.
        const double second = equal ? 0.0 : 0.5;
        // One normal per polygon corner, first quad first. Entries 4 and 7 are the second quad's
        // corners on points 1 and 4, so 0.5 there splits the normals at both ends of the shared
        // edge.
        for (double x : {0.0, 0.0, 0.0, 0.0, second, 0.0, 0.0, second})
            normals->GetDirectArray().Add(VykVector4(x, 0, 1, 0));
        // An older per-polygon element is already present; afterwards the layer must hold per-edge
        // smoothing and the mesh still just one smoothing element.
        VykLayerElementSmoothing* old = mesh->CreateElementSmoothing();
        old->SetMappingMode(eVykByPolygon);
        ASSERT_TRUE(converter.ComputeEdgeSmoothingFromNormals(mesh));
        VykLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
        ASSERT_NE(smoothing, nullptr);
        EXPECT_EQ(smoothing->GetMappingMode(), eVykByEdge);
        EXPECT_EQ(mesh->GetLayerCountOfType(eVykLayerElementSmoothing), 1);
        std::vector<int> values = Values(smoothing->GetDirectArray());
        ASSERT_EQ(values.size(), 7u);
        // Only the shared edge can turn smooth here. The six border edges stay 0 even when the
        // normals agree.
        EXPECT_EQ(std::count(values.begin(), values.end(), 1), equal ? 1 : 0);
    }
    VykMesh* byPoint = MakeMesh(4, {{0, 1, 2, 3}});
    VykLayerElementNormal* normals = byPoint->CreateElementNormal();
    // Normals mapped by control point cannot differ between polygons, so all four edges come out
    // smooth, borders included, although no normal was ever added.
    normals->SetMappingMode(eVykByControlPoint);
    ASSERT_TRUE(converter.ComputeEdgeSmoothingFromNormals(byPoint));
    EXPECT_EQ(Values(byPoint->GetElementSmoothing()->GetDirectArray()), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(SmoothingConversion, RefusalsLeaveTheMeshAlone)
{
    VykGeometryConverter converter(mManager);
    VykMesh* mesh = MakeMesh(4, {{0, 1, 2, 3}});
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(nullptr));
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(mesh)); // no normals
    // The mesh has no smoothing element yet, so both directions have nothing to convert.
    EXPECT_FALSE(converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 0));
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh, 0));
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    // Per-corner mapping is accepted in the normals test above; here the index reference mode
    // makes the call fail.
    normals->SetReferenceMode(eVykIndex);
    EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(mesh));
    VykLayerElementSmoothing* smoothing = mesh->CreateElementSmoothing();
    smoothing->SetMappingMode(eVykByPolygon);
    smoothing->GetDirectArray().Add(5);
    // The element is already mapped by polygon, so it is not valid input for the edge to polygon
    // direction.
    EXPECT_FALSE(converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 0));
    EXPECT_FALSE(converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 1));
    EXPECT_EQ(Values(smoothing->GetDirectArray()), (std::vector<int>{5}));
    // A short edge array reads as hard edges past its end: the one smooth
    // edge still gives the polygon a group.
    smoothing->SetMappingMode(eVykByEdge);
    // The 5 left from before is now read as the value of edge 0, and being non-zero it counts as
    // smooth.
    EXPECT_TRUE(converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 0));
    EXPECT_EQ(Values(smoothing->GetDirectArray()), (std::vector<int>{1}));
}

TEST(SmoothingGroupBit, RefusesABitHeldAcrossAHardEdgeAndIndexesOutside)
{
    // Polygons 0 and 1 share edge 0 (hard); polygon 1 holds bit 1.
    VykArray<uint32_t> masks;
    masks.Add(0);
    masks.Add(1);
    // Adjacency is stored flat with offsets: the polygons of edge e are edgePolygons from
    // edgeOffsets[e] up to edgeOffsets[e + 1], and polygonEdges with polygonOffsets works the same
    // way. Here edge 0 covers entries 0 and 1, and each polygon has that single edge.
    VykArray<int32_t> edgePolygons, edgeOffsets, polygonEdges, polygonOffsets, smoothing;
    for (int v : {0, 1})
        edgePolygons.Add(v);
    for (int v : {0, 2})
        edgeOffsets.Add(v);
    for (int v : {0, 0})
        polygonEdges.Add(v);
    for (int v : {0, 1, 2})
        polygonOffsets.Add(v);
    smoothing.Add(0);
    EXPECT_FALSE(VykTrySmoothingGroupBit(1, masks, 0, edgePolygons, edgeOffsets, polygonEdges, polygonOffsets, smoothing));
    // Bit 2 is not held by polygon 1, so it is accepted and written into polygon 0's mask.
    EXPECT_TRUE(VykTrySmoothingGroupBit(2, masks, 0, edgePolygons, edgeOffsets, polygonEdges, polygonOffsets, smoothing));
    EXPECT_EQ(masks[0], 2u);
    // With the edge smooth, sharing bit 1 with the neighbour is allowed, so the call refused
    // earlier now succeeds.
    smoothing[0] = 1;
    EXPECT_TRUE(VykTrySmoothingGroupBit(1, masks, 0, edgePolygons, edgeOffsets, polygonEdges, polygonOffsets, smoothing));
    // Only polygons 0 and 1 exist, so 5 and -1 fall outside on either side.
    EXPECT_FALSE(VykTrySmoothingGroupBit(1, masks, 5, edgePolygons, edgeOffsets, polygonEdges, polygonOffsets, smoothing));
    EXPECT_FALSE(VykTrySmoothingGroupBit(1, masks, -1, edgePolygons, edgeOffsets, polygonEdges, polygonOffsets, smoothing));
}

} // namespace vyk_smoothing_conversion_test
