// The triangulator's building blocks that Triangulate itself does not call:
// flip tests, loop-edge and star queries, face gathering and edge splitting
// over the mesh of the last call.
#include "vyksdk/conversion/triangulation/VykPolygonTriangulator.h"

#include "vyksdk/conversion/triangulation/VykGeoMath.h"

#include <algorithm>
#include <utility>

// Reads corners, loops and rings out of the half-edge mesh and hands positions to the side and
// circle tests. Two answers belong together before a flip: NeedsFlip judges the circle, while
// IsFlippable judges whether the two triangles allow the new diagonal. Ring walks go through
// VykVertexStar or stop at WalkLimit, and mVertexIndex ties mesh vertices back to input indexes.
// SplitEdgeAndConnect is the one method here that changes the mesh, so half-edges, faces or stars
// collected before it should be collected again.
bool VykPolygonTriangulator::NeedsFlip(const VykHalfEdge* e) const
{
    if (!e || !e->twin || !e->prev || !e->twin->prev || !e->next)
        return false;
    const VykGeoPoint2 a = At(e->origin);
    const VykGeoPoint2 b = At(VykHalfEdgeDestination(e));
    VykGeoPoint2 c = At(e->prev->origin);
    VykGeoPoint2 d = At(e->twin->prev->origin);
    if (!mCounterClockwise)
        std::swap(c, d);
    return NeedsFlipPoints(a, b, c, d);
}

bool VykPolygonTriangulator::IsFlippable(const VykHalfEdge* e) const
{
    if (!mMesh || !e || !e->twin || !e->face || !e->twin->face)
        return false;
    const VykHalfEdgeMesh& mesh = *mMesh->mesh;
    // Two three-sided faces guarantee that prev exists and that its origin is the corner opposite
    // the shared edge.
    if (mesh.FaceSideCount(e->face) != 3 || mesh.FaceSideCount(e->twin->face) != 3)
        return false;
    const VykGeoPoint2 a = At(e->origin);
    const VykGeoPoint2 b = At(VykHalfEdgeDestination(e));
    const VykGeoPoint2 c = At(e->prev->origin);
    const VykGeoPoint2 d = At(e->twin->prev->origin);
    // With a (0,0), b (2,0), c (1,1), a d at (1,-1) gives sides 1 and 2, then 2 and 1: true. With
    // d at (5,-1), a and b both lie right of c to d: false.
    return SideOfSegment(c, a, b) != SideOfSegment(d, a, b) && SideOfSegment(a, c, d) != SideOfSegment(b, c, d);
}

bool VykPolygonTriangulator::IsLoopEdge(const VykHalfEdge* e, const std::vector<int32_t>& loopIndices,
                                        const std::vector<int32_t>& loopSizes) const
{
    if (!e || !e->next)
        return false;
    const auto from = mVertexIndex.find(e->origin);
    const auto to = mVertexIndex.find(VykHalfEdgeDestination(e));
    // SplitEdgeAndConnect adds no entry to mVertexIndex, so an edge ending at a vertex it made
    // stops here.
    if (from == mVertexIndex.end() || to == mVertexIndex.end())
        return false;
    size_t offset = 0;
    for (int32_t size : loopSizes) {
        // Subtracting keeps the check free of overflow, as offset never passes the list's size.
        if (size < 0 || static_cast<size_t>(size) > loopIndices.size() - offset)
            return false;
        const auto first = loopIndices.begin() + static_cast<std::ptrdiff_t>(offset);
        const auto last = first + size;
        offset += static_cast<size_t>(size);
        const auto i = std::find(first, last, from->second);
        const auto j = std::find(first, last, to->second);
        // An edge between two different loops, such as outer loop to hole, is passed over here.
        if (i == last || j == last)
            continue;
        const std::ptrdiff_t gap = i - j;
        // Either sign counts, so the direction of e does not matter: in loop 4, 7, 9, 4 the edge 9
        // to 7 gives 2 - 1 = 1.
        return gap == 1 || gap == -1;
    }
    return false;
}

VykHalfEdgeVertex* VykPolygonTriangulator::SplitEdgeAndConnect(VykHalfEdge* h, double x, double y)
{
    if (!mMesh || !h || !h->next)
        return nullptr;
    VykHalfEdgeMesh& mesh = *mMesh->mesh;
    // Taken before the split, because afterwards h and t both end at m and are no longer twins.
    VykHalfEdge* t = h->twin;
    VykHalfEdgeVertex* m = mesh.SplitEdge(h, x, y, 0.0);
    // h now ends at m and h.next leaves it; likewise the twin's side.
    for (VykHalfEdge* side : {h, t}) {
        if (!side || !side->face)
            continue;
        VykHalfEdge* out = side->next;
        VykHalfEdgeVertex* opposite = out->next ? VykHalfEdgeDestination(out->next) : nullptr;
        // Triangle a, b, c split on a to b becomes a, m, b, c; out runs m to b, out.next ends at
        // c, and joining m to c restores two triangles. A two-sided face leads back to a, where
        // there is nothing to join.
        if (opposite && opposite != side->origin)
            mesh.SplitFace(side->face, m, opposite);
    }
    return m;
}

int32_t VykPolygonTriangulator::StarSize(VykHalfEdgeVertex* v) const
{
    if (!mMesh)
        return 0;
    int32_t size = 0;
    for (VykVertexStar star(*mMesh->mesh, v); star.current; star.Next())
        ++size;
    return size;
}

void VykPolygonTriangulator::CollectStar(VykHalfEdgeVertex* v, std::vector<VykHalfEdge*>& star) const
{
    star.clear();
    if (!mMesh)
        return;
    for (VykVertexStar s(*mMesh->mesh, v); s.current; s.Next())
        star.push_back(s.current);
}

void VykPolygonTriangulator::CollectClosedStar(VykHalfEdgeVertex* v, std::vector<VykHalfEdge*>& star) const
{
    star.clear();
    if (!mMesh || !v)
        return;
    const VykHalfEdgeMesh& mesh = *mMesh->mesh;
    int64_t stepsLeft = mesh.WalkLimit();
    for (VykHalfEdge* h = v->halfEdge; h;) {
        // One bad step discards the whole star, so callers never see a partial ring. The step
        // limit ends a walk that would not return to its first half-edge.
        if (--stepsLeft < 0 || !h->face || !h->prev || !h->prev->twin || mesh.FaceSideCount(h->face) != 3) {
            star.clear();
            return;
        }
        star.push_back(h);
        // In a triangle prev ends at v, so its twin leaves v and is the next spoke.
        h = h->prev->twin;
        if (h == v->halfEdge)
            return;
    }
}

void VykPolygonTriangulator::GatherFace(const VykHalfEdgeFace* f, std::vector<VykHalfEdge*>& edges,
                                        std::vector<VykGeoPoint2>& positions) const
{
    edges.clear();
    positions.clear();
    if (!mMesh || !f)
        return;
    int64_t stepsLeft = mMesh->mesh->WalkLimit();
    VykHalfEdge* h = f->halfEdge;
    // Both lists grow together, so positions[i] is the origin of edges[i].
    while (h && --stepsLeft >= 0) {
        edges.push_back(h);
        positions.push_back(At(h->origin));
        h = h->next;
        if (h == f->halfEdge)
            break;
    }
}

bool VykPolygonTriangulator::TriangleCorners(const VykHalfEdgeFace* f, VykGeoPoint2 corners[3]) const
{
    // The count is checked before any write, which also makes the three next steps below valid.
    if (!mMesh || !f || mMesh->mesh->FaceSideCount(const_cast<VykHalfEdgeFace*>(f)) != 3)
        return false;
    const VykHalfEdge* h = f->halfEdge;
    for (int32_t k = 0; k < 3; ++k, h = h->next)
        corners[k] = At(h->origin);
    return true;
}

std::set<VykHalfEdgeFace*> VykPolygonTriangulator::CollectFaces(const std::vector<VykHalfEdgeVertex*>& vertices) const
{
    std::set<VykHalfEdgeFace*> faces;
    if (!mMesh)
        return faces;
    for (VykHalfEdgeVertex* v : vertices) {
        for (VykVertexStar star(*mMesh->mesh, v); star.current; star.Next()) {
            // The set keeps a face shared by several of the vertices once; its order follows
            // addresses, so it can differ between runs.
            if (star.current->face)
                faces.insert(star.current->face);
        }
    }
    return faces;
}

VykGeoBox2 VykPolygonTriangulator::PointBounds(const std::vector<VykGeoPoint2>& points)
{
    if (points.empty())
        return VykGeo::UnsetBox<VykGeoBox2>();
    VykGeoBox2 box = VykGeo::FromPoint<VykGeoBox2>(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        VykGeo::Extend(box, points[i]);
    return box;
}

bool VykPolygonTriangulator::HasVertex(const VykHalfEdgeVertex* v) const
{
    if (!mMesh || !v)
        return false;
    // Compares addresses only and reads nothing through v, at a cost linear in the vertex count.
    for (const VykHalfEdgeVertex* w = mMesh->mesh->GetFirstVertex(); w; w = w->next) {
        if (w == v)
            return true;
    }
    return false;
}

bool VykPolygonTriangulator::AllTriangles() const
{
    if (!mMesh)
        return true;
    const VykHalfEdgeMesh& mesh = *mMesh->mesh;
    for (VykHalfEdgeFace* f = mesh.GetFirstFace(); f; f = f->next) {
        if (mesh.FaceSideCount(f) != 3)
            return false;
    }
    return true;
}
