/*
 * Triangulates polygons given as index loops over a set of points. The points are inserted one by
 * one into a large outer triangle, with edge flips after each, then the loops' edges are forced
 * in, the triangles beyond the loops removed and the rest listed. The steps run in that order on
 * one mesh, tied to the input by a map in each direction between point index and vertex; the outer
 * corners take the three indices after the points. The orientation flag sets the sign that side
 * and circle tests expect. For points in space, a front end first projects them onto the plane of
 * their first loop.
 */
#include "vyksdk/conversion/triangulation/VykPolygonTriangulator.h"

#include "vyksdk/conversion/triangulation/VykGeoIntersect.h"
#include "vyksdk/conversion/triangulation/VykGeoMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Scales the base of the outer triangle only, which has room to spare, so the digits left off do
// not matter.
constexpr double kSqrt3 = 1.732050807568;
constexpr double kCrossingTolerance = 1e-6;

using VykGeo::Cross;
using VykGeo::Dot;
using VykGeo::Minus;

} // namespace

// Gives each index once: first start to n - 1, then the multiples of five below start, then the
// other indices below start. With n = 8 and start = 6 the order is 6, 7, 0, 5, 1, 2, 3, 4. With
// start = n the first phase is empty, and First supplies the 0 that the second phase would begin
// with.
VykInsertionOrder::VykInsertionOrder(int32_t s, int32_t n)
    : start(s), remaining(n - s), counter(0), phase(n - s < 1 ? 1 : 0)
{
}

int32_t VykInsertionOrder::First() const { return remaining > 0 ? start : 0; }

int32_t VykInsertionOrder::Next()
{
    if (phase == 0) {
        ++counter;
        if (counter < remaining)
            return start + counter;
        phase = 1;
        counter = -5;
    }
    if (phase == 1) {
        counter += 5;
        if (counter < start)
            return counter;
        phase = 2;
        counter = -1;
    }
    if (phase == 2) {
        for (;;) {
            ++counter;
            if (counter >= start) {
                phase = 3;
                return -1;
            }
            // The multiples of five went out in the phase before.
            if (counter % 5 != 0)
                return counter;
        }
    }
    return -1;
}

VykPolygonTriangulator::VykPolygonTriangulator() = default;

VykPolygonTriangulator::~VykPolygonTriangulator()
{
    // The handle is a heap record apart from the mesh it points to, so both are freed. It stays
    // null until the first ResetMesh.
    if (mMesh) {
        VykHalfEdgeMesh::Destroy(*mMesh);
        delete mMesh;
    }
}

// Returns 1 when p is left of a to b, 2 when it is right, 0 when it is on the line or a equals b.
// Both branches measure from the endpoint with the larger x (then y), so a to b and b to a compute
// the identical d and only the answer swaps. Two triangles sharing an edge therefore cannot
// disagree about p through rounding. For a = (0,0), b = (1,0), p = (0,1), d is 1 and the result 1.
int32_t VykPolygonTriangulator::SideOfSegment(const VykGeoPoint2& p, const VykGeoPoint2& a, const VykGeoPoint2& b)
{
    if (a.x > b.x || (a.x == b.x && a.y > b.y)) {
        const double d = (p.x - a.x) * (b.y - a.y) - (b.x - a.x) * (p.y - a.y);
        return d > 0 ? 2 : (d < 0 ? 1 : 0);
    }
    const double d = (p.x - b.x) * (a.y - b.y) - (a.x - b.x) * (p.y - b.y);
    return d > 0 ? 1 : (d < 0 ? 2 : 0);
}

// Returns 1 for a point inside or on the border; 2, 3 or 4 names the first side, in the order
// t0t1, t1t2, t2t0, that has p on its outer side. A point on the lines of all three sides gives
// -1, since the triangle is then flat and contains nothing.
int32_t VykPolygonTriangulator::PointInTriangle(const VykGeoPoint2& p, const VykGeoPoint2& t0, const VykGeoPoint2& t1,
                                                const VykGeoPoint2& t2, bool counterClockwise)
{
    const int32_t outside = counterClockwise ? 2 : 1;
    const int32_t s0 = SideOfSegment(p, t0, t1);
    if (s0 == outside)
        return 2;
    const int32_t s1 = SideOfSegment(p, t1, t2);
    if (s1 == outside)
        return 3;
    const int32_t s2 = SideOfSegment(p, t2, t0);
    if (s2 == outside)
        return 4;
    if (s0 == 0 && s1 == 0 && s2 == 0)
        return -1;
    return 1;
}

// Joins the first index to each following pair: four indices give (0, 1, 2) and (0, 2, 3), n give
// n - 2 triangles. No geometry is looked at, so the result covers the polygon properly only if its
// first corner sees the whole of it, as in a convex one. With fewer than three indices, triangles
// keeps its old content.
bool VykPolygonTriangulator::FanTriangulate(const std::vector<int32_t>& indices, std::vector<int32_t>& triangles)
{
    if (indices.size() < 3)
        return false;
    triangles.clear();
    for (size_t m = 2; m < indices.size(); ++m) {
        triangles.push_back(indices[0]);
        triangles.push_back(indices[m - 1]);
        triangles.push_back(indices[m]);
    }
    return true;
}

bool VykPolygonTriangulator::ValidInput(size_t n, int32_t startIndex, const std::vector<int32_t>& loopIndices,
                                        const std::vector<int32_t>& loopSizes)
{
    // The upper bound leaves room for the three outer corners, whose indices n to n + 2 must still
    // fit an int32_t.
    if (n < 3 || n > static_cast<size_t>(INT32_MAX - 3))
        return false;
    if (startIndex < 0 || static_cast<size_t>(startIndex) > n)
        return false;
    size_t used = 0;
    for (int32_t size : loopSizes) {
        // Comparing with what is left, instead of adding first, cannot overflow: used never
        // exceeds the size of loopIndices.
        if (size < 2 || static_cast<size_t>(size) > loopIndices.size() - used)
            return false;
        used += static_cast<size_t>(size);
    }
    for (int32_t index : loopIndices) {
        if (index < 0 || static_cast<size_t>(index) >= n)
            return false;
    }
    return true;
}

void VykPolygonTriangulator::ResetMesh()
{
    // A triangulator called polygon after polygon reuses the blocks of its mesh.
    if (!mMesh)
        mMesh = new VykHalfEdgeMeshHandle();
    if (mMesh->mesh)
        mMesh->mesh->Reset();
    else
        VykHalfEdgeMesh::Create(*mMesh);
    // Both maps refer to vertices of the mesh just emptied, so they must be cleared along with it.
    mVertexIndex.clear();
    mVertices.clear();
    mSkippedEdgeCount = 0;
}

void VykPolygonTriangulator::AddMeshVertex(int32_t index, VykHalfEdgeVertex* v)
{
    // mVertices must already be sized to hold index; only the map grows by itself.
    mVertices[static_cast<size_t>(index)] = v;
    mVertexIndex[v] = index;
}

bool VykPolygonTriangulator::Triangulate(const std::vector<VykGeoPoint2>& points, int32_t startIndex,
                                         const std::vector<int32_t>& loopIndices, const std::vector<int32_t>& loopSizes,
                                         bool counterClockwise, std::vector<int32_t>& triangles)
{
    triangles.clear();
    if (!ValidInput(points.size(), startIndex, loopIndices, loopSizes))
        return false;
    mPointCount = static_cast<int32_t>(points.size());
    mCounterClockwise = counterClockwise;
    ResetMesh();
    VykHalfEdgeMesh& mesh = *mMesh->mesh;
    // Three points are already a triangle: it is emitted in input order, and neither the loops nor
    // the orientation flag is consulted.
    if (mPointCount == 3) {
        mVertices.resize(3);
        for (int32_t i = 0; i < 3; ++i)
            AddMeshVertex(i, mesh.AddVertex(points[i].x, points[i].y, 0.0));
        mesh.AddTriangle(mVertices[0], mVertices[1], mVertices[2]);
        return EmitTriangles(triangles);
    }
    BuildSuperTriangle(points);
    // Each step needs the mesh as the one before left it, and the first failure stops the rest. A
    // failure also clears the output, so the caller does not see a partial list.
    bool ok = InsertPoints(points, startIndex) && ForceLoopEdges(loopIndices, loopSizes) &&
              RemoveOutsideTriangles(loopIndices, loopSizes) && EmitTriangles(triangles);
    if (!ok)
        triangles.clear();
    return ok;
}

void VykPolygonTriangulator::BuildSuperTriangle(const std::vector<VykGeoPoint2>& points)
{
    const VykGeoBox2 box = PointBounds(points);
    const VykGeoPoint2 c = VykGeo::Centre(box);
    // b is twice the half diagonal of the bounding box and the radius of the circle inscribed in
    // the outer triangle, so the points keep well away from its sides. For the unit square the
    // centre is (0.5, 0.5), b is about 1.414, the apex is at y = 3.33 and the base at y = -0.91.
    const double b = 2.0 * VykGeo::Distance(c, VykGeoPoint2{box.maxX, box.maxY});
    const VykGeoPoint2 apex{c.x, c.y + 2.0 * b};
    const VykGeoPoint2 left{c.x - kSqrt3 * b, c.y - b};
    const VykGeoPoint2 right{c.x + kSqrt3 * b, c.y - b};
    // Apex, left, right turns counterclockwise. Swapping the last two gives the first face the
    // requested orientation, which faces made from it inherit.
    const VykGeoPoint2 corners[3] = {apex, mCounterClockwise ? left : right, mCounterClockwise ? right : left};
    VykHalfEdgeMesh& mesh = *mMesh->mesh;
    const int32_t n = mPointCount;
    mVertices.assign(static_cast<size_t>(n) + 3, nullptr);
    for (int32_t i = 0; i < 3; ++i)
        AddMeshVertex(n + i, mesh.AddVertex(corners[i].x, corners[i].y, 0.0));
    mesh.AddTriangle(mVertices[n], mVertices[n + 1], mVertices[n + 2]);
}

// Walks from start towards p: in each triangle it crosses the first side that has p on its outer
// side, and the triangle without such a side is the answer. A point on a side counts as inside.
// Faces are taken to be triangles, as they are during insertion. The walk can circle among nearly
// flat triangles, so after more moves than there are faces it falls back on testing every
// triangle, as it does at a border.
VykHalfEdgeFace* VykTriangleLocator::Locate(const VykGeoPoint2& p, VykHalfEdgeFace* start) const
{
    using T = VykPolygonTriangulator;
    const int64_t faceCount = mesh->mesh->GetFaceCount();
    const int32_t outside = counterClockwise ? 2 : 1;
    VykHalfEdgeFace* face = start;
    int64_t moves = 0;
    while (face && face->halfEdge) {
        VykHalfEdge* h0 = face->halfEdge;
        VykHalfEdge* edges[3] = {h0, h0->next, h0->next->next};
        VykHalfEdge* across = nullptr;
        int32_t zeroSides = 0;
        for (VykHalfEdge* e : edges) {
            const int32_t side = T::SideOfSegment(p, T::At(e->origin), T::At(VykHalfEdgeDestination(e)));
            if (side == outside) {
                across = e;
                break;
            }
            zeroSides += side == 0;
        }
        if (!across) {
            if (zeroSides == 3)
                break; // a degenerate triangle: scan
            return face;
        }
        if (!across->twin)
            break;
        face = across->twin->face;
        if (++moves > faceCount)
            break;
    }
    return LocateByScan(p);
}

VykHalfEdgeFace* VykTriangleLocator::LocateByScan(const VykGeoPoint2& p) const
{
    using T = VykPolygonTriangulator;
    const VykHalfEdgeMesh& m = *mesh->mesh;
    for (VykHalfEdgeFace* f = m.GetFirstFace(); f; f = f->next) {
        if (m.FaceSideCount(f) != 3)
            continue;
        VykHalfEdge* h0 = f->halfEdge;
        // Flat triangles answer -1 and are passed over. Null means that no triangle holds p, and
        // the insertion then fails.
        if (T::PointInTriangle(p, T::At(h0->origin), T::At(h0->next->origin), T::At(h0->next->next->origin),
                               counterClockwise) == 1)
            return f;
    }
    return nullptr;
}

bool VykPolygonTriangulator::InsertPoints(const std::vector<VykGeoPoint2>& points, int32_t startIndex)
{
    VykHalfEdgeMesh& mesh = *mMesh->mesh;
    if (mesh.GetFaceCount() != 1)
        return false;
    // The mesh holds just the outer triangle here, so the first point needs no search.
    VykInsertionOrder order(startIndex, mPointCount);
    int32_t index = order.First();
    VykHalfEdgeVertex* v = mesh.InsertVertexInFace(mesh.GetFirstFace(), points[index].x, points[index].y, 0.0);
    AddMeshVertex(index, v);
    VykHalfEdgeFace* start = v->halfEdge->face;
    while ((index = order.Next()) >= 0) {
        const VykGeoPoint2& p = points[static_cast<size_t>(index)];
        VykHalfEdgeFace* face = VykTriangleLocator{mMesh, mCounterClockwise}.Locate(p, start);
        if (!face)
            return false;
        v = mesh.InsertVertexInFace(face, p.x, p.y, 0.0);
        AddMeshVertex(index, v);
        // The next search starts beside this point; when successive points lie close together the
        // walk is short.
        start = v->halfEdge->face;
        mWork.clear();
        // The star is copied first because a successful flip adds a half-edge at v. In each of
        // these triangles, next is the side opposite v. A point inserted on an existing side makes
        // a flat triangle there, which the flips then remove.
        for (VykVertexStar star(mesh, v); star.current; star.Next())
            mWork.push_back(star.current);
        bool last = true;
        for (size_t i = 0; i < mWork.size(); ++i)
            last = Legalize(mWork[i]->next, v);
        if (!last)
            return false;
    }
    return true;
}

// Flips when the angles at c and d, opposite the edge ab, sum to more than 180 degrees. Two angles
// of at most 90 never do, two obtuse ones always do; otherwise the sign of sin(C + D) decides,
// from dot and cross products without normalizing. With a = (-1,0), b = (1,0), c = (0,0.5), the
// point d = (0,-3) gives 6 * -0.75 + 1 * 8 = 3.5 and no flip, d = (0,-1) gives -1.5 and a flip.
// Four points on one circle give 0 and stay, so equal diagonals do not alternate.
bool VykPolygonTriangulator::NeedsFlipPoints(const VykGeoPoint2& a, const VykGeoPoint2& b, const VykGeoPoint2& c,
                                             const VykGeoPoint2& d) const
{
    const double cC = Dot(Minus(b, c), Minus(a, c));
    const double cD = Dot(Minus(b, d), Minus(a, d));
    if (cC >= 0 && cD >= 0)
        return false;
    if (cC < 0 && cD < 0)
        return true;
    const double sC = Cross(Minus(a, c), Minus(b, c));
    const double sD = Cross(Minus(b, d), Minus(a, d));
    return !(sD * cC + sC * cD >= 0);
}

// The recursion of the flip algorithm run on an explicit stack: after a flip the
// two edges opposite v are checked next, the first one's consequences first.
// The result is that of the last check made, as the recursive form gives.
bool VykPolygonTriangulator::Legalize(VykHalfEdge* e, VykHalfEdgeVertex* v)
{
    VykHalfEdgeMesh& mesh = *mMesh->mesh;
    std::vector<VykHalfEdge*> stack{e};
    // Exact arithmetic would end the flipping by itself; the budget ends it when rounding makes
    // flips undo each other.
    int64_t flipsLeft = mesh.WalkLimit();
    bool result = true;
    while (!stack.empty()) {
        VykHalfEdge* edge = stack.back();
        stack.pop_back();
        result = true;
        if (!edge || !edge->twin)
            continue;
        VykHalfEdge* t = edge->twin;
        const VykGeoPoint2 a = At(edge->origin);
        const VykGeoPoint2 b = At(VykHalfEdgeDestination(edge));
        VykGeoPoint2 c = At(edge->prev->origin);
        VykGeoPoint2 d = At(t->prev->origin);
        // In a clockwise mesh the corner of edge's own triangle lies on the right of a to b.
        // Exchanging the two keeps both cross products in NeedsFlipPoints positive.
        if (!mCounterClockwise)
            std::swap(c, d);
        if (!NeedsFlipPoints(a, b, c, d))
            continue;
        if (--flipsLeft < 0 || !mesh.FlipEdge(edge)) {
            result = false;
            if (flipsLeft < 0)
                return false;
            continue;
        }
        // After the flip edge and t are the two halves of the new diagonal, which ends at v. In
        // each of their faces the half-edge after the one leaving v is the side opposite v.
        VykHalfEdge* first = mesh.FindFaceHalfEdge(edge->face, v);
        VykHalfEdge* second = mesh.FindFaceHalfEdge(t->face, v);
        // Pushed second before first, so that first is taken next. A null is skipped when popped.
        stack.push_back(second ? second->next : nullptr);
        stack.push_back(first ? first->next : nullptr);
    }
    return result;
}

bool VykPolygonTriangulator::ForceLoopEdges(const std::vector<int32_t>& loopIndices, const std::vector<int32_t>& loopSizes)
{
    if (!mMesh || mVertices.size() < static_cast<size_t>(mPointCount) ||
        !ValidInput(static_cast<size_t>(mPointCount), 0, loopIndices, loopSizes))
        return false;
    VykHalfEdgeMesh& mesh = *mMesh->mesh;
    size_t offset = 0;
    for (int32_t size : loopSizes) {
        // Only consecutive indices are joined; nothing closes a loop by itself. A square is given
        // as 0, 1, 2, 3, 0 with size 5 for its four sides, while 0, 1, 2, 3 forces three.
        for (int32_t k = 0; k + 1 < size; ++k) {
            const int32_t i = loopIndices[offset + static_cast<size_t>(k)];
            const int32_t j = loopIndices[offset + static_cast<size_t>(k) + 1];
            if (i == j)
                continue;
            VykHalfEdgeVertex* p = mVertices[static_cast<size_t>(i)];
            VykHalfEdgeVertex* q = mVertices[static_cast<size_t>(j)];
            if (!p || !q)
                return false; // a point the last call never inserted
            if (mesh.FindHalfEdge(p, q))
                continue;
            // A loop of two indices is a single extra edge, and failing to force it is tolerated.
            if (!ForceEdge(p, q) && size != 2)
                return false;
        }
        offset += static_cast<size_t>(size);
    }
    return true;
}

bool VykPolygonTriangulator::SegmentCrossesEdge(const VykHalfEdge* e, const VykGeoPoint2& p, const VykGeoPoint2& q) const
{
    const VykGeoPoint2 e0 = At(e->origin);
    const VykGeoPoint2 e1 = At(VykHalfEdgeDestination(e));
    // The cheap box test spares most edges the intersection itself, which accepts near misses
    // within kCrossingTolerance.
    if (VykGeo::ClassifySegmentBox2(VykGeo::FromPoints(e0, e1), p, q) == 0)
        return false;
    double t = 0;
    VykGeoPoint2 x;
    bool found = false;
    return VykGeo::IntersectSegments2(e0, e1, p, q, t, x, found, kCrossingTolerance) && found;
}

// Finds the triangle at p through which the line to q leaves, then collects the edges it crosses
// up to a triangle with corner q. A single crossed edge is flipped. Several are dissolved into one
// face, which is cut from p to q and triangulated again on both sides.
bool VykPolygonTriangulator::ForceEdge(VykHalfEdgeVertex* p, VykHalfEdgeVertex* q)
{
    VykHalfEdgeMesh& mesh = *mMesh->mesh;
    const int64_t limit = mesh.GetHalfEdgeCount();
    // The half-edges leaving P, turning through prev.twin from the anchor.
    mWork.clear();
    for (VykHalfEdge* h = p->halfEdge; h;) {
        // With a border or a face that is no triangle, the turn around p is not complete. The
        // empty list then leads to the edge being skipped, not to a failure.
        if (!h->face || !h->prev || !h->prev->twin || mesh.FaceSideCount(h->face) != 3) {
            mWork.clear();
            break;
        }
        mWork.push_back(h);
        if (static_cast<int64_t>(mWork.size()) > limit)
            return false;
        h = h->prev->twin;
        if (h == p->halfEdge)
            break;
    }
    const VykGeoPoint2 pp = At(p);
    const VykGeoPoint2 qp = At(q);
    const int32_t enter = mCounterClockwise ? 1 : 2;
    const int32_t leave = mCounterClockwise ? 2 : 1;
    VykHalfEdge* start = nullptr;
    const size_t m = mWork.size();
    for (size_t i = 1; i <= m && !start; ++i) {
        VykHalfEdge* before = mWork[i - 1];
        VykHalfEdge* after = mWork[i % m];
        // before and after are successive half-edges around p, the last paired with the first by i
        // % m. q must lie strictly between them, so a q in line with an existing edge finds no
        // start and the edge is counted as skipped.
        if (SideOfSegment(qp, pp, At(VykHalfEdgeDestination(before))) == enter && SideOfSegment(qp, pp, At(VykHalfEdgeDestination(after))) == leave)
            start = before;
    }
    if (!start) {
        ++mSkippedEdgeCount;
        return true;
    }
    VykHalfEdge* e = start->next;
    if (!mesh.FindFaceHalfEdge(start->face, p) || mesh.FindFaceHalfEdge(start->face, q))
        return false;

    mWork.clear();
    for (;;) {
        mWork.push_back(e);
        if (static_cast<int64_t>(mWork.size()) > limit)
            return false;
        VykHalfEdge* t = e->twin;
        if (!t || !t->face)
            return false;
        if (mesh.FindFaceHalfEdge(t->face, q))
            break;
        // The line leaves the triangle by one of its two other sides; finding neither crossed ends
        // the attempt before the mesh is changed.
        if (SegmentCrossesEdge(t->next, pp, qp))
            e = t->next;
        else if (SegmentCrossesEdge(t->prev, pp, qp))
            e = t->prev;
        else
            return false;
    }
    if (mWork.size() == 1) {
        mesh.FlipEdge(mWork[0]);
    } else {
        // The order matters: each join pulls the triangle across the edge into f, and the next
        // crossed edge is a side of that triangle, so it belongs to f when its turn comes. Two
        // crossed edges merge three triangles into a face of five sides; the cut adds two
        // half-edges and leaves a triangle and a four-sided face.
        VykHalfEdgeFace* f = mWork[0]->face;
        for (VykHalfEdge* crossed : mWork) {
            if (!mesh.JoinFaces(crossed))
                return false;
        }
        VykHalfEdge* x = mesh.SplitFace(f, p, q);
        if (!x)
            return false;
        VykHalfEdge* y = x->twin;
        if (!RetriangulatePocket(x->face, x) || !RetriangulatePocket(y->face, y))
            return false;
    }
    // Also reports a flip that was refused, whose result is not looked at above.
    return mesh.FindHalfEdge(p, q) != nullptr;
}

// Cuts a face into triangles around base r, picking the corner whose circle with
// r's ends holds no other corner; run on an explicit stack of (face, base) pairs.
bool VykPolygonTriangulator::RetriangulatePocket(VykHalfEdgeFace* face, VykHalfEdge* base)
{
    VykHalfEdgeMesh& mesh = *mMesh->mesh;
    std::vector<std::pair<VykHalfEdgeFace*, VykHalfEdge*>> stack{{face, base}};
    int64_t stepsLeft = mesh.WalkLimit();
    while (!stack.empty()) {
        auto [f, r] = stack.back();
        stack.pop_back();
        if (--stepsLeft < 0)
            return false;
        const int32_t sides = mesh.FaceSideCount(f);
        if (sides == 3)
            continue;
        if (sides < 3)
            return false;
        VykHalfEdgeVertex* a = r->origin;
        VykHalfEdgeVertex* b = VykHalfEdgeDestination(r);
        // Starts with the corner after b and tries the later ones. inCircle is positive when l
        // lies inside the circle through a, b and c taken counterclockwise, so c moves to l then;
        // on a tie the later corner wins.
        VykHalfEdgeVertex* c = r->next->next->origin;
        const VykGeoPoint2 pa = At(a), pb = At(b);
        VykHalfEdge* h = r->next->next->next;
        for (int32_t k = 3; k < sides; ++k, h = h->next) {
            const VykGeoPoint2 l = At(h->origin);
            const VykGeoPoint2 ap = Minus(pa, l), bp = Minus(pb, l), cp = Minus(At(c), l);
            const double inCircle = Dot(ap, ap) * Cross(bp, cp) + Dot(bp, bp) * Cross(cp, ap) + Dot(cp, cp) * Cross(ap, bp);
            if (mCounterClockwise ? inCircle >= 0 : inCircle <= 0)
                c = h->origin;
        }
        VykHalfEdge* y = nullptr;
        VykHalfEdge* z = nullptr;
        // An existing half-edge b to c normally means that c is b's neighbour in the loop and
        // needs no cut. After both cuts f keeps r and is the triangle a, b, c. If the half-edge
        // found lies elsewhere in the mesh, f still has more than three sides and the check below
        // fails.
        if (!mesh.FindHalfEdge(b, c)) {
            VykHalfEdge* x = mesh.SplitFace(f, b, c);
            if (!x)
                return false;
            y = x->twin;
        }
        if (!mesh.FindHalfEdge(c, a)) {
            VykHalfEdge* x = mesh.SplitFace(f, c, a);
            if (!x)
                return false;
            z = x->twin;
        }
        if (mesh.FaceSideCount(f) != 3)
            return false;
        // The twins lead the cut-off parts and become their bases. For corners a, b, s, c, t the
        // parts are b, s, c and c, t, a: three triangles from five corners.
        if (z)
            stack.push_back({z->face, z});
        if (y)
            stack.push_back({y->face, y});
    }
    return true;
}

// At each corner of a closed loop, turns from the side back to the previous corner until the side
// to the following one, collecting the faces swept. For a loop that winds as the mesh does these
// lie outside it; a loop of opposite winding loses the faces within it, which cuts a hole. Faces
// that touch no loop corner are not met here; EmitTriangles drops those with an outer corner.
bool VykPolygonTriangulator::RemoveOutsideTriangles(const std::vector<int32_t>& loopIndices,
                                                    const std::vector<int32_t>& loopSizes)
{
    VykHalfEdgeMesh& mesh = *mMesh->mesh;
    std::vector<VykHalfEdgeFace*> outside;
    size_t offset = 0;
    for (int32_t size : loopSizes) {
        const int32_t* loop = loopIndices.data() + offset;
        offset += static_cast<size_t>(size);
        // The smallest closed loop is a triangle with its first index repeated, size 4. Open
        // chains bound nothing and are passed over.
        if (size <= 3 || loop[0] != loop[size - 1])
            continue;
        const int32_t corners = size - 1;
        for (int32_t k = 0; k < corners; ++k) {
            VykHalfEdgeVertex* previous = mVertices[static_cast<size_t>(loop[k == 0 ? corners - 1 : k - 1])];
            VykHalfEdgeVertex* v = mVertices[static_cast<size_t>(loop[k])];
            VykHalfEdgeVertex* following = mVertices[static_cast<size_t>(loop[k + 1])];
            VykHalfEdge* in = mesh.FindHalfEdge(previous, v);
            VykHalfEdge* out = mesh.FindHalfEdge(v, following);
            // A side that could not be forced is absent, and without it the turn would have no
            // proper start or end.
            if (!in || !out)
                continue;
            int64_t stepsLeft = mesh.WalkLimit();
            for (VykHalfEdge* h = in->twin; h && h != out; h = h->prev ? h->prev->twin : nullptr) {
                if (--stepsLeft < 0)
                    return false;
                if (h->face)
                    outside.push_back(h->face);
            }
        }
    }
    // A face can be met from several corners, and it must be removed once. Removal waits until the
    // turns are done, because it cuts the links they follow.
    std::sort(outside.begin(), outside.end());
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    for (VykHalfEdgeFace* f : outside)
        mesh.RemoveFace(f);
    return true;
}

bool VykPolygonTriangulator::EmitTriangles(std::vector<int32_t>& triangles) const
{
    const VykHalfEdgeMesh& mesh = *mMesh->mesh;
    triangles.reserve(static_cast<size_t>(mesh.GetFaceCount()) * 3);
    for (VykHalfEdgeFace* f = mesh.GetFirstFace(); f; f = f->next) {
        if (mesh.FaceSideCount(f) != 3)
            continue;
        const VykHalfEdge* h = f->halfEdge;
        int32_t corners[3];
        bool inside = true;
        for (int32_t k = 0; k < 3; ++k, h = h->next) {
            const auto it = mVertexIndex.find(h->origin);
            corners[k] = it == mVertexIndex.end() ? -1 : it->second;
            // The outer corners have indices from mPointCount on, so a triangle touching one is
            // dropped here.
            inside = inside && corners[k] >= 0 && corners[k] < mPointCount;
        }
        if (inside)
            triangles.insert(triangles.end(), corners, corners + 3);
    }
    return !triangles.empty();
}

bool VykPolygon3D::Triangulate(const std::vector<int32_t>& loopIndices, const std::vector<int32_t>& loopSizes,
                               std::vector<int32_t>& triangles) const
{
    triangles.clear();
    const size_t n = points.size();
    if (n < 3 || loopSizes.empty())
        return false;
    // The first loop alone defines the plane. Its indices are checked here because they are used
    // before the triangulator validates its input.
    const int32_t c = loopSizes[0];
    if (c < 1 || static_cast<size_t>(c) > loopIndices.size())
        return false;
    for (int32_t k = 0; k < c; ++k) {
        if (loopIndices[k] < 0 || static_cast<size_t>(loopIndices[k]) >= n)
            return false;
    }
    // Sums the edges' projected areas (Newell's method), so a few collinear corners or a slightly
    // uneven loop still give a normal. The unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) gives
    // (0, 0, -2). The sign does not matter, because the orientation is measured again after
    // projection.
    VykGeoPoint3 sum;
    for (int32_t k = 0; k < c; ++k) {
        const VykGeoPoint3& p = points[static_cast<size_t>(loopIndices[k])];
        const VykGeoPoint3& q = points[static_cast<size_t>(loopIndices[(k + 1) % c])];
        sum.x += (q.y - p.y) * (p.z + q.z);
        sum.y += (q.z - p.z) * (p.x + q.x);
        sum.z += (q.x - p.x) * (p.y + q.y);
    }
    // A loop without area, such as one along a line, has no normal and is refused.
    const VykGeoDirection normal = VykGeo::MakeDirection(sum);
    if (!normal.valid)
        return false;
    const VykGeoPoint3 nv = VykGeo::ToPoint3(normal);
    VykGeoPoint3 u = VykGeo::Perpendicular(nv);
    if (!VykGeo::MakeDirection(u).valid) {
        // Perpendicular vanishes for normals along (1, -1, 1); any other in-plane
        // axis serves, so the plane is not lost.
        u = VykGeo::Cross(nv, std::fabs(nv.x) < 0.5 ? VykGeoPoint3{1, 0, 0} : VykGeoPoint3{0, 1, 0});
    }
    const VykGeoPoint3 v = VykGeo::Cross(nv, u);
    // The projection keeps the order of the points, so the resulting indices apply to points
    // directly.
    const VykGeoPlaneFrame frame = VykGeo::FrameFromVectors({0, 0, 0}, u, v, false);
    std::vector<VykGeoPoint2> flat(n);
    for (size_t i = 0; i < n; ++i)
        flat[i] = VykGeo::FrameCoordinates(frame, points[i]);
    double area = 0.0;
    for (int32_t k = 0; k < c; ++k) {
        const VykGeoPoint2& p = flat[static_cast<size_t>(loopIndices[k])];
        const VykGeoPoint2& q = flat[static_cast<size_t>(loopIndices[(k + 1) % c])];
        area += p.x * q.y - p.y * q.x;
    }
    // The signed area is positive when the first loop turns counterclockwise in the plane's axes.
    // That becomes the orientation flag, so the loop may wind either way, but its holes must wind
    // opposite to it.
    area *= 0.5;
    VykPolygonTriangulator triangulator;
    return triangulator.Triangulate(flat, 0, loopIndices, loopSizes, area > 0, triangles);
}
