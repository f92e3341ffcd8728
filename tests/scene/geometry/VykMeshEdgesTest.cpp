/*
 * Checks how a mesh stores and looks up its edges. An edge is held as the number of the corner it
 * starts from, and runs to the next corner of the same polygon, wrapping at the last one. Most
 * tests build the edges of the test mesh, query them plainly, then repeat the queries between a
 * Begin and End call and expect the same answers. The rest cover edits, the edge and polygon
 * incidence lists, and entries outside the corner range.
 */
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class MeshEdges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mMesh = VykMesh::CreateTestMesh(mManager);
    }
    void TearDown() override { mManager->Destroy(); }

    std::vector<int> Edges() const
    {
        return std::vector<int>(mMesh->GetEdges(), mMesh->GetEdges() + mMesh->GetMeshEdgeCount());
    }
    // Every corner's edge, polygon after polygon.
    std::vector<int> CornerEdges() const
    {
        std::vector<int> out;
        for (int p = 0; p < mMesh->GetPolygonCount(); ++p)
            for (int k = 0; k < mMesh->GetPolygonSize(p); ++k)
                out.push_back(mMesh->GetCornerEdge(p, k));
        return out;
    }

    VykManager* mManager = nullptr;
    VykMesh* mMesh = nullptr;
};

TEST_F(MeshEdges, BuildEdgesWalksTheTestMeshIntoTwelveEdges)
{
    mMesh->BuildEdges();
    EXPECT_EQ(Edges(), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 15}));
    struct Case { int start, end, edge; bool reversed; };
    // Edge 1 runs from point 1 to point 3, so asking for 3 to 1 finds it with the reversed flag
    // set. Points that no side joins, and point numbers outside 0 to 7, give -1.
    const Case cases[] = {{3, 1, 1, true}, {1, 3, 1, false}, {3, 6, -1, false}, {5, 0, -1, false},
                          {-1, 0, -1, false}, {0, 8, -1, false}};
    for (const Case& c : cases) {
        bool reversed = false;
        EXPECT_EQ(mMesh->FindEdge(c.start, c.end, reversed), c.edge) << c.start << "," << c.end;
        if (c.edge >= 0) {
            EXPECT_EQ(reversed, c.reversed);
        }
    }
    bool reversed = false;
    EXPECT_EQ(mMesh->FindEdge(0, 1, reversed, 13), -1); // more edges asked than there are
    EXPECT_EQ(mMesh->FindEdge(0, 1, reversed, 12), 0);
    EXPECT_TRUE(VykMeshDiagnoseEdgeLookup(mManager));
    EXPECT_TRUE(VykMeshDiagnoseEdgeSmoothing(mManager));
}

TEST_F(MeshEdges, EdgeVerticesAgreeWithAndWithoutTheWrapTable)
{
    mMesh->BuildEdges();
    std::vector<std::pair<int, int>> plain;
    // The loop runs one step past both ends to include invalid edges, so edge e is stored at
    // plain[e + 1]; plain[4] is edge 3.
    for (int e = -1; e <= mMesh->GetMeshEdgeCount(); ++e) {
        int s = 0, t = 0;
        mMesh->GetEdgeVertices(e, s, t);
        plain.emplace_back(s, t);
    }
    EXPECT_EQ(plain.front(), std::make_pair(-1, -1));
    EXPECT_EQ(plain.back(), std::make_pair(-1, -1));
    EXPECT_EQ(plain[4], std::make_pair(2, 0)); // edge 3 wraps from the last corner
    mMesh->BeginEdgeVertexLookup();
    for (int e = -1; e <= mMesh->GetMeshEdgeCount(); ++e) {
        int s = 0, t = 0;
        mMesh->GetEdgeVertices(e, s, t);
        EXPECT_EQ(std::make_pair(s, t), plain[size_t(e + 1)]);
    }
    mMesh->EndEdgeVertexLookup();
}

TEST_F(MeshEdges, CornerEdgesAgreeWithAndWithoutCachesAlsoOnAShuffledArray)
{
    mMesh->BuildEdges();
    const std::vector<int> plain = CornerEdges();
    mMesh->BeginCornerEdgeLookup();
    EXPECT_EQ(CornerEdges(), plain);
    mMesh->EndCornerEdgeLookup();

    // The same edges in another order, with start corners taken from other polygons.
    const int shuffled[] = {15, 13, 11, 10, 9, 7, 6, 5, 3, 2, 1, 0};
    for (int i = 0; i < 12; ++i)
        mMesh->GetEdges()[i] = shuffled[i];
    mMesh->SetEdge(0, 1, 7); // the side 1-7 now starts in the fifth polygon
    const std::vector<int> shuffledPlain = CornerEdges();
    mMesh->BeginCornerEdgeLookup();
    EXPECT_EQ(CornerEdges(), shuffledPlain);
    mMesh->EndCornerEdgeLookup();
    // The mesh has six quads, so polygon 6 and corner 4 are each one past the end.
    EXPECT_EQ(mMesh->GetCornerEdge(6, 0), -1);
    EXPECT_EQ(mMesh->GetCornerEdge(0, 4), -1);
}

TEST_F(MeshEdges, AddAndSetEdgeReportInvalidAndDuplicatePairs)
{
    mMesh->BuildEdges();
    EXPECT_EQ(mMesh->AddEdge(0, 1, true), -1);       // exists
    EXPECT_EQ(mMesh->AddEdge(0, 5, false), -1);      // no side joins them
    EXPECT_EQ(mMesh->GetMeshEdgeCount(), 12);
    // The same calls must give the same results with and without the editing cache. With the last
    // argument true, a side that already has an edge gives -2, whichever way round it is named;
    // with false, entry 0 is simply written again. An edge number or point out of range gives -1.
    for (bool cached : {false, true}) {
        if (cached)
            mMesh->BeginEdgeEditing();
        EXPECT_EQ(mMesh->SetEdge(0, 1, 0, true), -2) << cached;
        EXPECT_EQ(mMesh->SetEdge(12, 1, 0, false), -1);
        EXPECT_EQ(mMesh->SetEdge(0, 9, 0, false), -1);
        EXPECT_EQ(mMesh->SetEdge(0, 1, 0, false), 0);
        mMesh->EndEdgeEditing();
    }
    EXPECT_EQ(mMesh->AddEdgeOfCorner(0, 0), -1); // its side has an edge
    EXPECT_FALSE(mMesh->SetEdgeOfCorner(0, 0, 0));
    // An empty edge array counts as covering the polygons, but a partly filled one does not: after
    // a single added edge the answer turns false until the edges are rebuilt.
    EXPECT_TRUE(mMesh->SetEdgeCount(0));
    EXPECT_TRUE(mMesh->EdgesCoverPolygons());
    EXPECT_EQ(mMesh->AddEdgeOfCorner(0, 0), 0);
    EXPECT_FALSE(mMesh->EdgesCoverPolygons());
    EXPECT_FALSE(mMesh->SetEdgeCount(-1));
    mMesh->BuildEdges();
    EXPECT_TRUE(mMesh->EdgesCoverPolygons());
    mMesh->ProbeEdgesAgainst(mMesh);
}

TEST_F(MeshEdges, IncidenceOfTwoTrianglesSharingASide)
{
    VykMesh* mesh = VykMesh::Create(mManager, "two");
    mesh->InitControlPoints(4);
    for (const auto& triangle : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 3}}) {
        mesh->BeginPolygon();
        for (int point : triangle)
            mesh->AddPolygon(point);
    }
    mesh->BuildEdges();
    ASSERT_EQ(mesh->GetMeshEdgeCount(), 5);
    VykArray<int32_t> edgePolygons, edgeOffsets, polygonEdges, polygonOffsets;
    mesh->BuildEdgePolygonIncidence(edgePolygons, edgeOffsets, polygonEdges, polygonOffsets);
    // Offsets hold one entry more than there are items, so edge e owns the range from
    // edgeOffsets[e] up to edgeOffsets[e + 1]. Five edges need six offsets and two polygons need
    // three. Entry 3 of polygonEdges is the second triangle's first side, 2-1, which is the shared
    // one.
    ASSERT_EQ(edgeOffsets.GetCount(), 6);
    bool reversed = false;
    const int shared = mesh->FindEdge(1, 2, reversed);
    for (int e = 0; e < 5; ++e)
        EXPECT_EQ(edgeOffsets[e + 1] - edgeOffsets[e], e == shared ? 2 : 1) << e;
    EXPECT_EQ(edgePolygons[edgeOffsets[shared]], 0);
    EXPECT_EQ(edgePolygons[edgeOffsets[shared] + 1], 1);
    ASSERT_EQ(polygonOffsets.GetCount(), 3);
    EXPECT_EQ(polygonOffsets[1], 3);
    EXPECT_EQ(polygonEdges[3], shared);
    EXPECT_FALSE(mesh->IsEdgeEditing());
}

TEST_F(MeshEdges, DamagedEdgesAndCornersAreSkipped)
{
    mMesh->BuildEdges();
    // Valid corners are 0 to 23, so the first three entries lie outside the range. Corner 23 is
    // valid but replaces the entry for side 2-0, which can then no longer be found.
    const int damaged[] = {-5, 24, 0x7fffffff, 23};
    for (int i = 0; i < 4; ++i)
        mMesh->GetEdges()[i] = damaged[i];
    bool reversed = false;
    EXPECT_EQ(mMesh->FindEdge(2, 0, reversed), -1);
    int s = 0, t = 0;
    mMesh->GetEdgeVertices(1, s, t);
    EXPECT_EQ(s, -1);
    mMesh->BeginCornerEdgeLookup();
    EXPECT_NO_FATAL_FAILURE(CornerEdges());
    mMesh->EndCornerEdgeLookup();
    VykArray<int32_t> a, b, c, d;
    mMesh->BuildEdgePolygonIncidence(a, b, c, d);
    EXPECT_EQ(b[1], b[0]); // a skipped edge has an empty range
    mMesh->BeginEdgeEditing();
    // Side 0-1 lost its entry when entry 0 was overwritten, so writing it there is no duplicate.
    // Once it is back, giving entry 1 the same side reversed is refused with -2.
    EXPECT_EQ(mMesh->SetEdge(0, 0, 1, true), 0); // the damaged entry is mended
    EXPECT_EQ(mMesh->SetEdge(1, 1, 0, true), -2);
    mMesh->EndEdgeEditing();
}

} // namespace
