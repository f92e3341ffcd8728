/*
 * Tests splitting a mesh's shared control points until corners no longer share them, and the
 * reverse: finding points that coincide and folding them together. Small meshes are built by hand
 * and given clusters, blend shape targets, normals and UVs, then checked to see that this data
 * follows the renumbering. A split keeps the old point numbers and appends new ones, while a merge
 * renumbers the survivors without gaps. Test values name their source, such as a position whose x
 * equals the point's old index.
 */
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class MeshSplitMerge : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // Point i lies at (i, 10 i, 0), so the x of a point after a split or merge tells which old
    // point it came from. The polygon indexes are not checked here, which lets a test pass a bad
    // one on purpose.
    VykMesh* MakeMesh(int points, const std::vector<std::vector<int>>& polygons)
    {
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(points);
        for (int i = 0; i < points; ++i)
            mesh->SetControlPointAt(VykVector4(i, 10.0 * i, 0.0, 1.0), i);
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int point : polygon)
                mesh->AddPolygon(point);
        }
        return mesh;
    }

    static std::vector<int> Corners(const VykMesh* mesh)
    {
        return std::vector<int>(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + mesh->GetPolygonVertexCount());
    }

    // The order of the entries matters: a split appends its additions in that order, and a merge
    // keeps the first entry that reaches a point.
    VykCluster* AddCluster(VykMesh* mesh, const std::vector<std::pair<int, double>>& entries)
    {
        VykSkin* skin = VykSkin::Create(mManager, "skin");
        mesh->AddDeformer(skin);
        VykCluster* cluster = VykCluster::Create(mManager, "cluster");
        for (const auto& [point, weight] : entries)
            cluster->AddControlPointIndex(point, weight);
        skin->AddCluster(cluster);
        return cluster;
    }

    VykManager* mManager = nullptr;
};

TEST_F(MeshSplitMerge, SplittingTheFixtureGivesAPointPerCornerAndAnEdgePerSide)
{
    VykMesh* mesh = VykMesh::CreateTestMesh(mManager);
    mesh->BuildEdges();
    ASSERT_EQ(mesh->GetMeshEdgeCount(), 12);
    std::vector<int> oldEdges(mesh->GetEdges(), mesh->GetEdges() + 12);
    VykCluster* cluster = AddCluster(mesh, {{3, 0.5}, {0, 1.0}});
    const std::vector<int> oldCorners = Corners(mesh);

    ASSERT_TRUE(mesh->SplitSharedControlPoints(14));
    EXPECT_EQ(mesh->GetControlPointsCount(), 24);
    const std::vector<int> corners = Corners(mesh);
    // The first corner to use a point keeps its number, so the first polygon still reads 0, 1, 3,
    // 2. Later corners on the same point get appended numbers.
    EXPECT_EQ(std::vector<int>(corners.begin(), corners.begin() + 4), (std::vector<int>{0, 1, 3, 2}));
    std::vector<int> sorted = corners;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(sorted[size_t(i)], i); // one point per corner
    for (int c = 0; c < 24; ++c) {
        // Compared corner by corner, since the numbers differ: the new point a corner names must
        // lie where its old one did.
        EXPECT_EQ(mesh->GetControlPointAt(corners[size_t(c)]), mesh->GetControlPointAt(oldCorners[size_t(c)]));
    }

    std::vector<int> expectedEdges = oldEdges;
    // Edges are stored as corner indexes, one corner for a side. With no shared points left, all
    // 24 sides are edges of their own: the old twelve in unchanged order, then the remaining
    // corners in ascending order.
    for (int c = 0; c < 24; ++c) {
        if (std::find(oldEdges.begin(), oldEdges.end(), c) == oldEdges.end())
            expectedEdges.push_back(c);
    }
    ASSERT_EQ(mesh->GetMeshEdgeCount(), 24);
    EXPECT_EQ(std::vector<int>(mesh->GetEdges(), mesh->GetEdges() + 24), expectedEdges);
    EXPECT_EQ(mesh->GetLayer(0)->GetNormals(), nullptr);
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs(14), nullptr);

    // Point 3 is used by three corners: two more entries of weight 0.5.
    std::vector<std::pair<int, double>> entries;
    // The two original entries stay at 0 and 1. Entries 2 and 3 are the additions for point 3,
    // whose entry was put in the cluster ahead of point 0's.
    for (int i = 0; i < cluster->GetControlPointIndicesCount(); ++i)
        entries.emplace_back(cluster->GetControlPointIndices()[i], cluster->GetControlPointWeights()[i]);
    ASSERT_EQ(entries.size(), 6u); // and point 0, used by three corners too
    std::vector<int> newOfThree;
    // Collects the points split off from point 3 in corner order, skipping the corner that kept
    // number 3. The cluster's additions are expected in the same order.
    for (int c = 0; c < 24; ++c) {
        if (oldCorners[size_t(c)] == 3 && corners[size_t(c)] != 3)
            newOfThree.push_back(corners[size_t(c)]);
    }
    EXPECT_EQ(entries[2], std::make_pair(newOfThree[0], 0.5));
    EXPECT_EQ(entries[3], std::make_pair(newOfThree[1], 0.5));

    EXPECT_TRUE(VykMeshDiagnoseSplit(mManager));
    EXPECT_TRUE(VykMeshDiagnoseSplitAndMerge(mManager));
}

TEST_F(MeshSplitMerge, SplitCarriesNormalsUVsAndTargets)
{
    VykMesh* mesh = MakeMesh(4, {{0, 1, 2}, {2, 1, 3}});
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    for (int c = 0; c < 6; ++c)
        normals->GetDirectArray().Add(VykVector4(c, 0.0, 1.0, 0.0));
    VykLayerElementUV* uvs = mesh->CreateElementUV("map", 14);
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    // The UV index runs backwards, so corner c reads entry 5 - c: corner 3 reads entry 2, whose u
    // is 1.0. Copying the direct array without following the index would give 1.5 there.
    for (int c = 0; c < 6; ++c) {
        uvs->GetDirectArray().Add(VykVector2(0.5 * c, 0.0));
        uvs->GetIndexArray().Add(5 - c);
    }
    VykBlendShape* blend = VykBlendShape::Create(mManager, "blend");
    mesh->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mManager, "channel");
    blend->AddBlendShapeChannel(channel);
    VykShape* target = VykShape::Create(mManager, "target");
    target->InitControlPoints(4);
    for (int i = 0; i < 4; ++i)
        target->SetControlPointAt(VykVector4(100.0 + i, 0.0, 0.0, 1.0), i);
    channel->AddTargetShape(target, 100.0);

    ASSERT_TRUE(mesh->SplitSharedControlPoints(14));
    // Points 2 and 1 are shared: corners 3 and 4 get points 4 and 5.
    EXPECT_EQ(Corners(mesh), (std::vector<int>{0, 1, 2, 4, 5, 3}));
    ASSERT_EQ(mesh->GetControlPointsCount(), 6);
    EXPECT_EQ(mesh->GetControlPointAt(4)[0], 2.0);
    EXPECT_EQ(mesh->GetControlPointAt(5)[0], 1.0);
    // With one point per corner, values per corner can be stored per point, and the UV index is
    // resolved into a direct array.
    EXPECT_EQ(normals->GetMappingMode(), eVykByControlPoint);
    EXPECT_EQ(uvs->GetMappingMode(), eVykByControlPoint);
    EXPECT_EQ(uvs->GetReferenceMode(), eVykDirect);
    // Each point's normal and UV are those of its corner.
    const int cornerOfPoint[6] = {0, 1, 2, 5, 3, 4};
    // Corner 5 is the first to use point 3 and keeps it, so point 3 takes the data of corner 5.
    // Point 4 takes that of corner 3: normal x 3 and u 0.5 * (5 - 3) = 1.0.
    for (int point = 0; point < 6; ++point) {
        SCOPED_TRACE(point);
        const int c = cornerOfPoint[point];
        EXPECT_EQ(normals->GetDirectArray().GetAt(point)[0], double(c));
        EXPECT_EQ(uvs->GetDirectArray().GetAt(point)[0], 0.5 * (5 - c));
    }
    ASSERT_EQ(target->GetControlPointsCount(), 6);
    // The target grows with the mesh so that both still match index by index: its point 4 repeats
    // its point 2, and its point 5 repeats its point 1.
    EXPECT_EQ(target->GetControlPointAt(4)[0], 102.0);
    EXPECT_EQ(target->GetControlPointAt(5)[0], 101.0);
    EXPECT_EQ(target->GetLayer(0), nullptr); // no normals or UVs were there to spread
}

TEST_F(MeshSplitMerge, SplitRefusalsAndSingleTriangle)
{
    VykMesh* triangle = MakeMesh(3, {{0, 1, 2}});
    triangle->BuildEdges();
    ASSERT_TRUE(triangle->SplitSharedControlPoints());
    EXPECT_EQ(triangle->GetControlPointsCount(), 3);
    EXPECT_EQ(triangle->GetMeshEdgeCount(), 3);
    EXPECT_EQ(Corners(triangle), (std::vector<int>{0, 1, 2}));

    // The last corner names point 7 of a mesh with three points. The split refuses and must leave
    // the corner list as it was, not half rewritten.
    VykMesh* broken = MakeMesh(3, {{0, 1, 2}, {2, 1, 7}});
    EXPECT_FALSE(broken->SplitSharedControlPoints());
    EXPECT_EQ(Corners(broken), (std::vector<int>{0, 1, 2, 2, 1, 7}));
    VykMesh* bare = VykMesh::Create(mManager, "bare");
    EXPECT_FALSE(bare->SplitSharedControlPoints());
}

TEST_F(MeshSplitMerge, CoincidentPoints)
{
    struct Case
    {
        std::vector<double> xs;
        std::vector<int> map;
        bool any;
    };
    // An entry names the lowest point at the same place, or the point itself. A gap of 0.00005
    // counts as the same place: in the third case point 2 maps to 0, and point 3 at 1.00001 maps
    // to 1. The map is filled even when the result is false.
    const Case cases[] = {{{0.0, 0.00005, 1.0}, {0, 0, 2}, true},
                          {{0.0, 1.0, 2.0}, {0, 1, 2}, false},
                          {{0.0, 1.0, 0.00005, 1.00001}, {0, 1, 0, 1}, true}};
    for (const Case& c : cases) {
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(int(c.xs.size()));
        for (size_t i = 0; i < c.xs.size(); ++i)
            mesh->SetControlPointAt(VykVector4(c.xs[i], 0.0, 0.0, 1.0), int(i));
        VykArray<int32_t> map;
        EXPECT_EQ(mesh->FindCoincidentControlPoints(&map), c.any);
        ASSERT_EQ(map.GetCount(), int(c.map.size()));
        for (size_t i = 0; i < c.map.size(); ++i)
            EXPECT_EQ(map[int(i)], c.map[i]) << i;
    }
}

TEST_F(MeshSplitMerge, MergeFoldsPointsCornersNormalsEdgesClustersAndTargets)
{
    VykMesh* mesh = MakeMesh(4, {{0, 1, 2, 3}});
    mesh->BuildEdges();
    mesh->InitNormals();
    for (int i = 0; i < 4; ++i)
        mesh->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(i, VykVector4(i, 0.0, 0.0, 0.0));
    VykCluster* cluster = AddCluster(mesh, {{1, 0.25}, {0, 0.5}, {3, 0.75}, {2, 1.0}});
    VykBlendShape* blend = VykBlendShape::Create(mManager, "blend");
    mesh->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mManager, "channel");
    blend->AddBlendShapeChannel(channel);
    VykShape* target = VykShape::Create(mManager, "target");
    target->InitControlPoints(4);
    for (int i = 0; i < 4; ++i)
        target->SetControlPointAt(VykVector4(100.0 + i, 0.0, 0.0, 1.0), i);
    channel->AddTargetShape(target, 100.0);

    struct Bad { std::vector<int> map; };
    // A usable map has one entry per point and sends a point to itself or to a lower point that
    // maps to itself. These break that in turn: three entries for four points, point 0 sent up to
    // 1, point 2 sent to 1 although 1 folds into 0, and a negative entry.
    for (const Bad& bad : {Bad{{0, 0, 2}}, Bad{{1, 1, 2, 3}}, Bad{{0, 0, 1, 3}}, Bad{{0, -1, 2, 2}}}) {
        VykArray<int32_t> map;
        for (int entry : bad.map)
            map.Add(entry);
        EXPECT_FALSE(mesh->MergeControlPoints(&map));
        EXPECT_EQ(mesh->GetControlPointsCount(), 4);
        EXPECT_EQ(Corners(mesh), (std::vector<int>{0, 1, 2, 3}));
    }

    VykArray<int32_t> map;
    // Points 1 and 3 fold into 0 and 2. Closing the gap turns old point 2 into point 1, still at x
    // = 2.
    for (int entry : {0, 0, 2, 2})
        map.Add(entry);
    ASSERT_TRUE(mesh->MergeControlPoints(&map));
    EXPECT_EQ(mesh->GetControlPointsCount(), 2);
    EXPECT_EQ(Corners(mesh), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(mesh->GetControlPointAt(1)[0], 2.0);
    VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    // Normals end up one per corner, because corners on one merged point can carry different
    // normals: corner 3 keeps 3.0, the normal of old point 3.
    EXPECT_EQ(normals->GetMappingMode(), eVykByPolygonVertex);
    EXPECT_EQ(normals->GetDirectArray().GetAt(3)[0], 3.0);
    // Sides 0-0 and 1-1 join each point to itself; 0-1 and 1-0 are one pair.
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 3);
    // Weights are not summed; the first entry to reach a point wins. Old point 1 reaches new point
    // 0 first with 0.25 and old point 3 reaches new point 1 first with 0.75, so the entries of 0
    // and 2 are dropped.
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(cluster->GetControlPointIndices()[0], 0);
    EXPECT_EQ(cluster->GetControlPointWeights()[0], 0.25);
    EXPECT_EQ(cluster->GetControlPointIndices()[1], 1);
    EXPECT_EQ(cluster->GetControlPointWeights()[1], 0.75);
    ASSERT_EQ(target->GetControlPointsCount(), 2);
    EXPECT_EQ(target->GetControlPointAt(1)[0], 102.0);
}

} // namespace
