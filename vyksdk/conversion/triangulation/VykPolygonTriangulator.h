// Cuts polygons with holes into triangles: a constrained Delaunay triangulation
// kept in a half-edge mesh. The points are inserted into a covering triangle in
// a fixed order, the loop edges are forced in, the triangles outside the loops
// are swept away around every loop corner, and every remaining triangle over
// three input points is emitted. All geometry is 2D in doubles.
#pragma once

#include "vyksdk/conversion/triangulation/VykGeoMath.h"
#include "vyksdk/conversion/triangulation/VykGeoPrimitives.h"
#include "vyksdk/conversion/triangulation/VykHalfEdgeMesh.h"

#include <cstdint>
#include <map>
#include <set>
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

// Point location in a triangulation whose faces have the given winding.
struct VykTriangleLocator {
    const VykHalfEdgeMeshHandle* mesh;
    bool counterClockwise;

    // The face holding p: a walk from start across the edges that have p
    // outside, bounded by the face count, then LocateByScan. Null when no face holds p.
    VykHalfEdgeFace* Locate(const VykGeoPoint2& p, VykHalfEdgeFace* start) const;
    // The first triangle of the face list that holds p (inside or on its boundary), or null.
    VykHalfEdgeFace* LocateByScan(const VykGeoPoint2& p) const;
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

    // The steps of Triangulate on their own, over the mesh of the last call.
    // Forces the edges of every loop in, as Triangulate does; false when one
    // cannot be forced, when there is no mesh or when a loop names no point of it.
    bool ForceLoopEdges(const std::vector<int32_t>& loopIndices, const std::vector<int32_t>& loopSizes);
    // The empty-circle test for the edge e and its twin's triangle: true when a
    // flip is due; false for an edge without a twin.
    bool NeedsFlip(const VykHalfEdge* e) const;
    // The same test for the edge A to B with C the third corner on its side and
    // D the one on the twin's side (counter-clockwise faces; swapped otherwise).
    bool NeedsFlipPoints(const VykGeoPoint2& a, const VykGeoPoint2& b, const VykGeoPoint2& c, const VykGeoPoint2& d) const;
    // True when the two triangles of e form a quadrilateral whose diagonals cross.
    bool IsFlippable(const VykHalfEdge* e) const;
    // True when the input indexes of e's ends are neighbouring entries of a loop;
    // in the first loop holding both ends their first occurrences decide.
    bool IsLoopEdge(const VykHalfEdge* e, const std::vector<int32_t>& loopIndices,
                    const std::vector<int32_t>& loopSizes) const;
    // Splits h and its twin at (x, y) and joins the new vertex to the opposite
    // corner on each side; returns the new vertex (null for a null h or no mesh).
    VykHalfEdgeVertex* SplitEdgeAndConnect(VykHalfEdge* h, double x, double y);
    // The half-edges leaving v in star order. The closed form is empty when the
    // star meets a boundary or a face that is not a triangle.
    int32_t StarSize(VykHalfEdgeVertex* v) const;
    void CollectStar(VykHalfEdgeVertex* v, std::vector<VykHalfEdge*>& star) const;
    void CollectClosedStar(VykHalfEdgeVertex* v, std::vector<VykHalfEdge*>& star) const;
    // A face's half-edges from its entry and their origins' positions.
    void GatherFace(const VykHalfEdgeFace* f, std::vector<VykHalfEdge*>& edges, std::vector<VykGeoPoint2>& positions) const;
    // The corners of a triangle from its entry; false, corners untouched, for another face.
    bool TriangleCorners(const VykHalfEdgeFace* f, VykGeoPoint2 corners[3]) const;
    // Every face around the given vertices.
    std::set<VykHalfEdgeFace*> CollectFaces(const std::vector<VykHalfEdgeVertex*>& vertices) const;
    // The 2D bounding box of the points (an unset box when there are none).
    static VykGeoBox2 PointBounds(const std::vector<VykGeoPoint2>& points);
    bool HasVertex(const VykHalfEdgeVertex* v) const;
    bool AllTriangles() const;

private:
    friend struct VykTriangleLocator;

    static bool ValidInput(size_t n, int32_t startIndex, const std::vector<int32_t>& loopIndices,
                           const std::vector<int32_t>& loopSizes);
    static VykGeoPoint2 At(const VykHalfEdgeVertex* v) { return {v->x, v->y}; }
    void ResetMesh();
    void AddMeshVertex(int32_t index, VykHalfEdgeVertex* v);
    void BuildSuperTriangle(const std::vector<VykGeoPoint2>& points);
    bool InsertPoints(const std::vector<VykGeoPoint2>& points, int32_t startIndex);
    // Makes the edges from e on locally Delaunay; false when a due flip was
    // refused last or the flips passed their bound.
    bool Legalize(VykHalfEdge* e, VykHalfEdgeVertex* v);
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
