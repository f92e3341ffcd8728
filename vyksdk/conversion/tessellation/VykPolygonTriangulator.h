// Cuts polygons with holes into triangles: a constrained Delaunay triangulation
// kept in a half-edge mesh. The points are inserted into a covering triangle in
// a fixed order, the loop edges are forced in, the triangles outside the loops
// are swept away around every loop corner, and every remaining triangle over
// three input points is emitted. All geometry is 2D in doubles.
#pragma once

#include "vyksdk/conversion/tessellation/VykGeoPrimitives.h"
#include "vyksdk/conversion/tessellation/VykHalfEdgeMesh.h"

#include <cstdint>
#include <map>
#include <vector>

// The insertion order from start s of n points: s .. n-1, then the multiples
// of 5 below s, then the other indexes below s; Next gives -1 at the end.
struct VykInsertionOrder {
    int32_t start;
    int32_t remaining;
    int32_t counter;
    int32_t phase;

    VykInsertionOrder(int32_t s, int32_t n);
    // The first index: s when s < n, else 0.
    int32_t First() const;
    int32_t Next();
};

class VykPolygonTriangulator
{
public:
    VykPolygonTriangulator();
    ~VykPolygonTriangulator();
    VykPolygonTriangulator(const VykPolygonTriangulator&) = delete;
    VykPolygonTriangulator& operator=(const VykPolygonTriangulator&) = delete;

    // Triangulates the loops over points (each loop lists point indexes and
    // repeats its first one at the end). startIndex (0..n) picks the insertion
    // order. Returns true with three point indexes per triangle, wound as the
    // flag says; false, with triangles empty, when the input is malformed (fewer
    // than 3 points, startIndex outside 0..n, a loop entry outside 0..n-1, a loop
    // size below 2 or past the index list) or nothing can be triangulated.
    bool Triangulate(const std::vector<VykGeoPoint2>& points, int32_t startIndex, const std::vector<int32_t>& loopIndices,
                     const std::vector<int32_t>& loopSizes, bool counterClockwise, std::vector<int32_t>& triangles);

    // 1: P left of the directed line A to B; 2: right; 0: on it. The ends are
    // ordered first, so A to B and B to A use the same expression.
    static int32_t SideOfSegment(const VykGeoPoint2& p, const VykGeoPoint2& a, const VykGeoPoint2& b);
    // 1 inside or on the boundary; 2, 3, 4 outside across T0T1, T1T2, T2T0;
    // -1 when the triangle is degenerate and P lies on all three edge lines.
    static int32_t PointInTriangle(const VykGeoPoint2& p, const VykGeoPoint2& t0, const VykGeoPoint2& t1,
                                   const VykGeoPoint2& t2, bool counterClockwise);
    // Triangles (i0, i(m-1), im) for m = 2 .. k-1; false, output untouched, for fewer than 3.
    static bool FanTriangulate(const std::vector<int32_t>& indices, std::vector<int32_t>& triangles);

    int32_t GetSkippedEdgeCount() const { return mSkippedEdgeCount; }
    VykHalfEdgeMesh* GetMesh() const { return mMesh ? mMesh->mesh : nullptr; }

private:
    static bool ValidInput(size_t n, int32_t startIndex, const std::vector<int32_t>& loopIndices,
                           const std::vector<int32_t>& loopSizes);
    VykGeoPoint2 At(const VykHalfEdgeVertex* v) const { return {v->x, v->y}; }
    void ResetMesh();
    void AddMeshVertex(int32_t index, VykHalfEdgeVertex* v);
    void BuildSuperTriangle(const std::vector<VykGeoPoint2>& points);
    bool InsertPoints(const std::vector<VykGeoPoint2>& points, int32_t startIndex);
    VykHalfEdgeFace* Locate(const VykGeoPoint2& p, VykHalfEdgeFace* start) const;
    // Makes the edges from e on locally Delaunay; false when a due flip was
    // refused last or the flips passed their bound.
    bool Legalize(VykHalfEdge* e, VykHalfEdgeVertex* v);
    bool NeedsFlipPoints(const VykGeoPoint2& a, const VykGeoPoint2& b, const VykGeoPoint2& c, const VykGeoPoint2& d) const;
    bool ForceLoopEdges(const std::vector<int32_t>& loopIndices, const std::vector<int32_t>& loopSizes);
    bool ForceEdge(VykHalfEdgeVertex* p, VykHalfEdgeVertex* q);
    bool SegmentCrossesEdge(const VykHalfEdge* e, const VykGeoPoint2& p, const VykGeoPoint2& q) const;
    bool RetriangulatePocket(VykHalfEdgeFace* f, VykHalfEdge* r);
    bool RemoveOutsideTriangles(const std::vector<int32_t>& loopIndices, const std::vector<int32_t>& loopSizes);
    bool EmitTriangles(std::vector<int32_t>& triangles) const;

    int32_t mPointCount = 0;
    bool mCounterClockwise = true;
    int32_t mSkippedEdgeCount = 0;
    VykHalfEdgeMeshHandle* mMesh = nullptr;
    std::map<const VykHalfEdgeVertex*, int32_t> mVertexIndex;
    std::vector<VykHalfEdgeVertex*> mVertices;
    std::vector<VykHalfEdge*> mWork;
};

// A polygon given in 3D: its first loop's plane maps the corners to 2D.
struct VykPolygon3D {
    std::vector<VykGeoPoint3> points;

    // False for fewer than 3 points, no loops, a first loop of zero area, or any
    // failure of the 2D triangulation.
    bool Triangulate(const std::vector<int32_t>& loopIndices, const std::vector<int32_t>& loopSizes,
                     std::vector<int32_t>& triangles) const;
};
