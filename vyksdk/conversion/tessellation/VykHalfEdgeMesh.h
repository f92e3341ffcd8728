// The half-edge mesh of the polygon triangulator: vertices with positions,
// directed half-edges forming one closed loop per face, and faces, each kind in
// a doubly linked list and drawn from its own fixed-size pool. The kernel keeps
// the connectivity consistent and imposes no geometry: positions are stored,
// never compared. Every walk over a loop or a star stops after at most the
// half-edge count of steps, so a damaged mesh cannot make it run forever.
#pragma once

#include "vyksdk/conversion/tessellation/VykFixedPool.h"

#include <cstdint>
#include <map>
#include <vector>

struct VykHalfEdge;
struct VykHalfEdgeFace;

struct VykHalfEdgeVertex {
    double x, y, z;
    VykHalfEdge* halfEdge; // one half-edge leaving the vertex (its anchor); null when isolated
    VykHalfEdgeVertex* next;
    VykHalfEdgeVertex* prev;
};

struct VykHalfEdge {
    VykHalfEdgeVertex* origin; // the destination is next->origin
    VykHalfEdge* next;
    VykHalfEdge* prev;
    VykHalfEdge* twin; // null on a boundary
    VykHalfEdgeFace* face;
    VykHalfEdge* listNext;
    VykHalfEdge* listPrev;
};

struct VykHalfEdgeFace {
    VykHalfEdge* halfEdge; // the loop's entry
    VykHalfEdgeFace* next;
    VykHalfEdgeFace* prev;
};

class VykHalfEdgeMesh;

inline VykHalfEdgeVertex* VykHalfEdgeDestination(const VykHalfEdge* h) { return h->next ? h->next->origin : nullptr; }

// The heap record through which the triangulator holds its mesh.
struct VykHalfEdgeMeshHandle {
    VykHalfEdgeMesh* mesh = nullptr;
};

// The half-edges leaving one vertex: the anchor, then those met turning through
// prev.twin, then (after a boundary) those met turning through twin.next.
struct VykVertexStar {
    VykHalfEdgeVertex* vertex;
    VykHalfEdge* current; // null when finished
    bool firstPhase;
    int64_t stepsLeft;

    VykVertexStar(const VykHalfEdgeMesh& mesh, VykHalfEdgeVertex* v);
    void Next();
};

class VykHalfEdgeMesh
{
public:
    using Point = double[3];

    // Creates an empty mesh into handle (replacing nothing: the handle must be empty).
    static void Create(VykHalfEdgeMeshHandle& handle);
    // Frees the pools with all their blocks and the mesh record; elements are not visited.
    static void Destroy(VykHalfEdgeMeshHandle& handle);

    VykHalfEdgeMesh();
    ~VykHalfEdgeMesh();
    VykHalfEdgeMesh(const VykHalfEdgeMesh&) = delete;
    VykHalfEdgeMesh& operator=(const VykHalfEdgeMesh&) = delete;

    int32_t GetVertexCount() const { return mVertexCount; }
    int32_t GetFaceCount() const { return mFaceCount; }
    int32_t GetHalfEdgeCount() const { return mHalfEdgeCount; }
    VykHalfEdgeVertex* GetFirstVertex() const { return mFirstVertex; }
    VykHalfEdgeFace* GetFirstFace() const { return mFirstFace; }
    VykHalfEdge* GetFirstHalfEdge() const { return mFirstHalfEdge; }
    // The most steps any walk over this mesh's loops or stars may take.
    int64_t WalkLimit() const { return static_cast<int64_t>(mHalfEdgeCount) + 1; }

    // Element operations: new elements are appended to their list; a new
    // half-edge is zero-filled. Release unlinks and returns to the pool without
    // touching links that other elements hold.
    VykHalfEdgeVertex* AddVertex(double x, double y, double z);
    VykHalfEdgeVertex* AddVertex();
    VykHalfEdge* AddHalfEdge();
    VykHalfEdgeFace* AddFace();
    void ReleaseVertex(VykHalfEdgeVertex* v);
    void ReleaseHalfEdge(VykHalfEdge* h);
    void ReleaseFace(VykHalfEdgeFace* f);

    // A face over the vertices in order (a to b to c ...). Each new half-edge
    // takes as twin the first half-edge of its destination's star that runs the
    // other way and has no twin yet.
    VykHalfEdgeFace* AddTriangle(VykHalfEdgeVertex* a, VykHalfEdgeVertex* b, VykHalfEdgeVertex* c);
    VykHalfEdgeFace* AddQuad(VykHalfEdgeVertex* a, VykHalfEdgeVertex* b, VykHalfEdgeVertex* c, VykHalfEdgeVertex* d);
    // Null for fewer than one vertex.
    VykHalfEdgeFace* AddPolygon(const std::vector<VykHalfEdgeVertex*>& vertices);

    int32_t VertexDegree(VykHalfEdgeVertex* v) const;
    // A new vertex joined to every corner of f; f becomes n triangles of its orientation.
    VykHalfEdgeVertex* InsertVertexInFace(VykHalfEdgeFace* f, double x, double y, double z);
    // The first half-edge of a's star ending at b, or null.
    VykHalfEdge* FindHalfEdge(VykHalfEdgeVertex* a, VykHalfEdgeVertex* b) const;
    // The first half-edge of f's loop leaving v, or null.
    VykHalfEdge* FindFaceHalfEdge(VykHalfEdgeFace* f, VykHalfEdgeVertex* v) const;
    int32_t FaceSideCount(VykHalfEdgeFace* f) const;
    // Turns the diagonal h of two triangles; false, nothing changed, when the other
    // diagonal exists already or h is not the shared edge of two triangles.
    bool FlipEdge(VykHalfEdge* h);
    // Cuts f along a new edge a to b and returns the half-edge a to b (the part of
    // the loop from b on stays in f); null, nothing changed, when a or b is not a
    // corner of f, they are equal, or they are neighbours in the loop.
    VykHalfEdge* SplitFace(VykHalfEdgeFace* f, VykHalfEdgeVertex* a, VykHalfEdgeVertex* b);
    // Splits h (and its twin) at a new vertex, which is returned.
    VykHalfEdgeVertex* SplitEdge(VykHalfEdge* h, double x, double y, double z);
    // Merges the face of h's twin into h's face; false for a null h, a boundary
    // half-edge, or twins in one face.
    bool JoinFaces(VykHalfEdge* h);
    // Removes f and its half-edges; their twins become boundary half-edges.
    void RemoveFace(VykHalfEdgeFace* f);
    // When h is its origin's anchor, moves the anchor on to the next star member.
    void MoveVertexAnchor(VykHalfEdge* h);

    // Queries nothing in the triangulation calls.
    static VykHalfEdgeVertex* CommonVertex(const VykHalfEdge* g, const VykHalfEdge* h);
    static bool HasEndpoint(const VykHalfEdge* h, const VykHalfEdgeVertex* v);
    VykHalfEdgeFace* FindCommonFace(VykHalfEdgeVertex* v, VykHalfEdgeVertex* w) const;
    VykHalfEdge* FindSharedHalfEdge(VykHalfEdgeFace* f, VykHalfEdgeFace* g) const;
    bool IsBoundaryVertex(VykHalfEdgeVertex* v) const;
    void BoundaryHalfEdges(VykHalfEdgeVertex* v, VykHalfEdge*& outgoing, VykHalfEdge*& incoming) const;
    VykVertexStar StartBoundaryStar(VykHalfEdgeVertex* v) const;
    void FaceCentroid(VykHalfEdgeFace* f, double centroid[3]) const;
    void ReanchorStar(VykHalfEdgeVertex* v);

    // Deep copies: the copy's lists are in this mesh's order. The maps take every
    // source element to its copy.
    struct CopyMaps {
        std::map<const VykHalfEdgeVertex*, VykHalfEdgeVertex*> vertices;
        std::map<const VykHalfEdge*, VykHalfEdge*> halfEdges;
        std::map<const VykHalfEdgeFace*, VykHalfEdgeFace*> faces;
    };
    static void Clone(const VykHalfEdgeMeshHandle& source, VykHalfEdgeMeshHandle& copy);
    static void Assign(VykHalfEdgeMeshHandle& target, const VykHalfEdgeMeshHandle& source);
    static void CopyWithMaps(VykHalfEdgeMeshHandle& target, const VykHalfEdgeMeshHandle& source, CopyMaps& maps);

private:
    VykHalfEdgeFace* AddFaceOver(VykHalfEdgeVertex* const* vertices, int32_t n, VykHalfEdge** loop);
    bool Joined(VykHalfEdgeVertex* c, VykHalfEdgeVertex* d) const;
    void MoveVertexAnchorOff(VykHalfEdge* h, const VykHalfEdgeFace* removed);
    void LinkFaceLoop(VykHalfEdgeFace* f, VykHalfEdge* const* loop, int32_t n);
    VykHalfEdge* MatchTwin(VykHalfEdgeVertex* from, VykHalfEdgeVertex* to) const;
    void CopyInto(VykHalfEdgeMesh& copy, CopyMaps& maps) const;

    VykFixedPoolHolder* mVertexPool = nullptr;
    VykFixedPoolHolder* mHalfEdgePool = nullptr;
    VykFixedPoolHolder* mFacePool = nullptr;
    VykHalfEdgeVertex* mFirstVertex = nullptr;
    VykHalfEdgeVertex* mLastVertex = nullptr;
    VykHalfEdgeFace* mFirstFace = nullptr;
    VykHalfEdgeFace* mLastFace = nullptr;
    VykHalfEdge* mFirstHalfEdge = nullptr;
    VykHalfEdge* mLastHalfEdge = nullptr;
    int32_t mVertexCount = 0;
    int32_t mFaceCount = 0;
    int32_t mHalfEdgeCount = 0;
};
