// The half-edge mesh of the polygon triangulator: vertices with positions,
// directed half-edges forming one closed loop per face, and faces, each kind in
// a doubly linked list and drawn from its own fixed-size pool. The kernel keeps
// the connectivity consistent and imposes no geometry: positions are stored,
// never compared. Every walk over a loop or a star stops after at most the
// half-edge count of steps, so a damaged mesh cannot make it run forever.
#pragma once

#include "vyksdk/conversion/triangulation/VykFixedPool.h"
#include "vyksdk/conversion/triangulation/VykGeoPrimitives.h"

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

    // Edits nothing in the triangulation calls. Each checks what it needs and
    // refuses (null or false, nothing changed) outside its contract.
    // As SplitFace between p's and q's origins: the new face takes p up to the
    // new half-edge q.origin to p.origin; returns its twin, p.origin to q.origin,
    // the old face's new entry. Null when p and q are not two half-edges of one
    // face with origins apart.
    VykHalfEdge* SplitFaceAtHalfEdges(VykHalfEdge* p, VykHalfEdge* q);
    // A new vertex m: q (u to w) moves into a new triangle (q, w to m, m to u);
    // f takes u to m and m to w in q's place. Returns m; null when q is not in f.
    VykHalfEdgeVertex* AddEar(VykHalfEdgeFace* f, VykHalfEdge* q, double x, double y, double z);
    // Splits f along the chain p, the points in order, q; returns the face
    // across the chain's half-edge that ends at q (the chain run from p to q).
    // Null when p or q is not a corner of f, or they are equal.
    VykHalfEdgeFace* InsertChain(VykHalfEdgeFace* f, VykHalfEdgeVertex* p, VykHalfEdgeVertex* q,
                                 const std::vector<VykGeoPoint3>& points);
    // A vertex with one outgoing half-edge loses that face; one inside three
    // triangles is replaced by a triangle over its neighbours, joined to the
    // outer twins. The vertex is released. Returns the new triangle, null in the
    // first case and when refused (other degrees).
    VykHalfEdgeFace* RemoveVertex(VykHalfEdgeVertex* v);
    // Collapses triangle f = (a: w to x, b: x to v, v to w) by merging v into w:
    // f is removed, v's star leaves w, b's and a's old twins become twins, w is
    // anchored at b's old twin. Returns w; null when the record does not fit.
    struct Collapse {
        VykHalfEdgeVertex* v;
        VykHalfEdge* a;
        VykHalfEdge* b;
        VykHalfEdgeFace* f;
    };
    VykHalfEdgeVertex* CollapseEdge(const Collapse& collapse);
    // Removes v from the middle of an edge chain u, v, w (two outgoing half-edges,
    // or one without twin); false when a neighbouring face is a triangle.
    bool RemoveDegreeTwoVertex(VykHalfEdgeVertex* v);
    // Cuts the edge h (leaving v) from its twin; the fan beyond the twin moves
    // to a new vertex at v's position, which is returned. Null when h has no
    // twin or the cut does not separate v's fan (an interior vertex).
    VykHalfEdgeVertex* DetachAtHalfEdge(VykHalfEdgeVertex* v, VykHalfEdge* h);
    // Cuts g (ending at v) and h (leaving v) from their twins; the fan from g's
    // old twin up to the cut at h moves to a new vertex, which is returned.
    VykHalfEdgeVertex* DetachBetween(VykHalfEdge* g, VykHalfEdge* h);
    // Cuts h from its twin; the twin's side gets new vertices at both ends.
    // False when h has no twin or an end's fan is not separated by the cut.
    bool CutEdge(VykHalfEdge* h);
    // Makes boundary half-edges g (a to b) and h (b' to a') twins, merging b'
    // into b and a' into a. False for half-edges with twins or crossed ends.
    bool StitchEdges(VykHalfEdge* g, VykHalfEdge* h);
    // A new half-edge after p with origin q and p's face; p and its old twin lose
    // their twin link.
    VykHalfEdge* InsertHalfEdgeAfter(VykHalfEdge* p, VykHalfEdgeVertex* q);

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
    // Empties the mesh, keeping its pools' blocks for the elements to come.
    void Reset();
    static void Assign(VykHalfEdgeMeshHandle& target, const VykHalfEdgeMeshHandle& source);
    static void CopyWithMaps(VykHalfEdgeMeshHandle& target, const VykHalfEdgeMeshHandle& source, CopyMaps& maps);

private:
    VykHalfEdgeFace* AddFaceOver(VykHalfEdgeVertex* const* vertices, int32_t n, VykHalfEdge** loop);
    bool Joined(VykHalfEdgeVertex* c, VykHalfEdgeVertex* d) const;
    void MoveVertexAnchorOff(VykHalfEdge* h, const VykHalfEdgeFace* removed);
    // Cuts f between the origins of r and s (two half-edges of its loop): returns
    // the new half-edge r.origin to s.origin, which keeps f with s and the rest;
    // its twin leads the new face with r.
    VykHalfEdge* SplitLoop(VykHalfEdgeFace* f, VykHalfEdge* r, VykHalfEdge* s);
    void LinkFaceLoop(VykHalfEdgeFace* f, VykHalfEdge* const* loop, int32_t n);
    VykHalfEdge* MatchTwin(VykHalfEdgeVertex* from, VykHalfEdgeVertex* to) const;
    void CopyInto(VykHalfEdgeMesh& copy, CopyMaps& maps) const;
    // The half-edges leaving start's origin from start on, turning through
    // prev.twin (or twin.next) up to a boundary or stop (left out); false when
    // forbidden is met or the turn closes, so that the fan is not separated.
    bool CollectFan(VykHalfEdge* start, bool throughPrevTwin, const VykHalfEdge* forbidden, const VykHalfEdge* stop,
                    std::vector<VykHalfEdge*>& fan) const;
    void MoveFan(const std::vector<VykHalfEdge*>& fan, VykHalfEdgeVertex* to);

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
