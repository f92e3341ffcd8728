// The half-edge mesh's editing operations that the triangulator does not call:
// ears, chains, vertex removal and collapse, detaching and stitching fans.
#include "vyksdk/conversion/triangulation/VykHalfEdgeMesh.h"

#include <algorithm>

namespace {

// Two half-edges without a face do not count as sharing one.
bool SameFace(const VykHalfEdge* p, const VykHalfEdge* q) { return p && q && p->face && p->face == q->face; }

} // namespace

VykHalfEdge* VykHalfEdgeMesh::SplitFaceAtHalfEdges(VykHalfEdge* p, VykHalfEdge* q)
{
    // Neighbouring half-edges are refused because a side already joins their origins: a cut along
    // it would leave a face of two sides.
    if (!SameFace(p, q) || p == q || p->origin == q->origin || p->next == q || q->next == p)
        return nullptr;
    // q must be met walking p's loop.
    VykHalfEdge* e = p->next;
    // Equal face pointers do not prove that p and q lie on one loop, so the walk has to reach q
    // itself. It gives up on coming back to p or when the step limit runs out.
    for (int64_t steps = WalkLimit(); e != q && e != p && steps > 0; --steps)
        e = e->next;
    if (e != q)
        return nullptr;
    return SplitLoop(p->face, p, q);
}

VykHalfEdgeVertex* VykHalfEdgeMesh::AddEar(VykHalfEdgeFace* f, VykHalfEdge* q, double x, double y, double z)
{
    if (!f || !q || q->face != f || !q->next || q->next == q)
        return nullptr;
    VykHalfEdgeVertex* u = q->origin;
    VykHalfEdgeVertex* w = VykHalfEdgeDestination(q);
    VykHalfEdge* before = q->prev;
    VykHalfEdge* after = q->next;
    VykHalfEdgeVertex* m = AddVertex(x, y, z);
    VykHalfEdgeFace* ear = AddFace();
    VykHalfEdge* um = AddHalfEdge();
    VykHalfEdge* mw = AddHalfEdge();
    VykHalfEdge* wm = AddHalfEdge();
    VykHalfEdge* mu = AddHalfEdge();
    um->origin = u;
    mw->origin = m;
    wm->origin = w;
    mu->origin = m;
    before->next = um;
    um->prev = before;
    um->next = mw;
    mw->prev = um;
    mw->next = after;
    after->prev = mw;
    um->face = f;
    mw->face = f;
    // q may have been f's entry and is leaving for the ear, so the entry moves to a half-edge that
    // stays.
    f->halfEdge = after;
    // q keeps its origin and its twin, so the face across u to w now borders the ear, and an
    // anchor at q stays valid. f gains one side: a triangle becomes four-sided.
    VykHalfEdge* const earLoop[3] = {q, wm, mu};
    LinkFaceLoop(ear, earLoop, 3);
    um->twin = mu;
    mu->twin = um;
    mw->twin = wm;
    wm->twin = mw;
    m->halfEdge = mw;
    return m;
}

// When a side of f joins p and q, SplitFace would refuse them, so AddEar makes the room: the first
// or last point becomes the ear's tip and the others split an edge beside it. Otherwise SplitFace
// cuts f and the points split the cut. The loops rely on SplitEdge leaving its argument as the
// first half, so that next is the part still to be split.
VykHalfEdgeFace* VykHalfEdgeMesh::InsertChain(VykHalfEdgeFace* f, VykHalfEdgeVertex* p, VykHalfEdgeVertex* q,
                                              const std::vector<VykGeoPoint3>& points)
{
    VykHalfEdge* fromP = FindFaceHalfEdge(f, p);
    VykHalfEdge* fromQ = FindFaceHalfEdge(f, q);
    if (!fromP || !fromQ || p == q)
        return nullptr;
    // last ends up as the chain's half-edge that ends at q, run from p to q.
    VykHalfEdge* last = nullptr;
    if (VykHalfEdgeDestination(fromP) == q) {
        if (points.empty())
            return fromP->twin ? fromP->twin->face : nullptr;
        AddEar(f, fromP, points[0].x, points[0].y, points[0].z);
        // fromP now lies in the ear, whose loop is p to q, q to m0, m0 to p. Its prev is m0 to p,
        // the twin of that is p to m0 in f, and the next one is m0 to q. With two points, f runs
        // p, m0, m1, q and the ear has four sides.
        last = fromP->prev->twin->next; // in f: p to m0, then m0 to q
        for (size_t i = 1; i < points.size(); ++i) {
            SplitEdge(last, points[i].x, points[i].y, points[i].z);
            last = last->next;
        }
    } else if (VykHalfEdgeDestination(fromQ) == p) {
        if (points.empty())
            return f;
        const VykGeoPoint3& end = points.back();
        AddEar(f, fromQ, end.x, end.y, end.z);
        VykHalfEdge* back = fromQ->prev->twin->next; // in f: q to m(last), then that to p
        last = back->prev->twin;                     // m(last) to q in the ear
        // back ends at p, so the remaining points go in from last to first. The decrement inside
        // the test starts at the last but one and skips the loop for a single point.
        for (size_t i = points.size() - 1; i-- > 0;) {
            SplitEdge(back, points[i].x, points[i].y, points[i].z);
            back = back->next;
        }
    } else {
        VykHalfEdge* x = SplitFace(f, p, q);
        if (!x)
            return nullptr;
        last = x;
        for (const VykGeoPoint3& point : points) {
            SplitEdge(last, point.x, point.y, point.z);
            last = last->next;
        }
    }
    return last->twin ? last->twin->face : nullptr;
}

VykHalfEdgeFace* VykHalfEdgeMesh::RemoveVertex(VykHalfEdgeVertex* v)
{
    if (!v || !v->halfEdge)
        return nullptr;
    // Four slots tell degree three from more. With degree three the last one stays null, which the
    // removal loop below skips.
    VykHalfEdge* star[4] = {};
    int32_t degree = 0;
    for (VykVertexStar s(*this, v); s.current; s.Next()) {
        if (degree == 4)
            return nullptr;
        star[degree++] = s.current;
    }
    if (degree == 1) {
        VykHalfEdge* h = star[0];
        if (h->twin || h->prev->twin)
            return nullptr; // v has more faces than the one its star reaches
        RemoveFace(h->face);
        ReleaseVertex(v);
        return nullptr;
    }
    if (degree != 3)
        return nullptr;
    VykHalfEdgeVertex* outer[3];
    VykHalfEdge* outerTwin[3];
    for (int32_t i = 0; i < 3; ++i) {
        VykHalfEdge* h = star[i];
        // Requiring prev.twin to be the following star member proves that the three triangles
        // close around v. It also makes h.next run from outer[i] to outer[i + 1], the sides that
        // the new triangle takes over.
        if (!h->twin || FaceSideCount(h->face) != 3 || h->prev->twin != star[(i + 1) % 3])
            return nullptr;
        outer[i] = VykHalfEdgeDestination(h);
        // Saved now, since RemoveFace releases h.next along with its face.
        outerTwin[i] = h->next->twin;
    }
    for (VykHalfEdge* h : star)
        if (h)
            RemoveFace(h->face);
    VykHalfEdgeFace* f = AddFace();
    VykHalfEdge* loop[3];
    for (int32_t i = 0; i < 3; ++i) {
        loop[i] = AddHalfEdge();
        loop[i]->origin = outer[i];
        // Removing the three faces can leave a neighbour without any half-edge; the new triangle
        // anchors it again.
        if (!outer[i]->halfEdge)
            outer[i]->halfEdge = loop[i];
        if (outerTwin[i]) {
            loop[i]->twin = outerTwin[i];
            outerTwin[i]->twin = loop[i];
        }
    }
    LinkFaceLoop(f, loop, 3);
    ReleaseVertex(v);
    return f;
}

VykHalfEdgeVertex* VykHalfEdgeMesh::CollapseEdge(const Collapse& c)
{
    if (!c.v || !c.a || !c.b || !c.f || c.a->face != c.f || c.a->next != c.b || !c.b->twin ||
        VykHalfEdgeDestination(c.b) != c.v || c.a->origin == c.v || FaceSideCount(c.f) != 3)
        return nullptr;
    VykHalfEdgeVertex* w = c.a->origin;
    VykHalfEdge* ta = c.a->twin;
    VykHalfEdge* tb = c.b->twin;
    if (ta == tb)
        return nullptr;
    // v's star is taken whole before f goes, since removing f may split it.
    std::vector<VykHalfEdge*> fan;
    for (VykVertexStar s(*this, c.v); s.current; s.Next()) {
        if (s.current->face != c.f)
            fan.push_back(s.current);
    }
    RemoveFace(c.f);
    MoveFan(fan, w);
    // Must follow MoveFan, which anchors w at the fan's first member. With v merged into w, tb
    // runs w to x and ta runs x to w, so the two fit as twins.
    w->halfEdge = tb;
    tb->twin = ta;
    if (ta)
        ta->twin = tb;
    ReleaseVertex(c.v);
    return w;
}

bool VykHalfEdgeMesh::RemoveDegreeTwoVertex(VykHalfEdgeVertex* v)
{
    if (!v || !v->halfEdge)
        return false;
    VykHalfEdge* q = v->halfEdge;
    VykHalfEdge* t = q->twin;
    VykHalfEdge* other = t ? t->next : nullptr; // v's second outgoing half-edge
    const int32_t degree = VertexDegree(v);
    // Inside the mesh, q and t.next must be the only half-edges leaving v, with the turn closing
    // between them. On a boundary q must be alone, without a twin on either side of v.
    if (t ? (degree != 2 || other->origin != v || q->prev->twin != other) : (degree != 1 || q->prev->twin))
        return false;
    if (FaceSideCount(q->face) <= 3 || (t && FaceSideCount(t->face) <= 3))
        return false;
    // The half-edges released are q and, across the edge, t.next. Both leave v, so no other vertex
    // is anchored at them. The kept ones need no new origin: kept ran u to v, and with q unlinked
    // its destination is w.
    VykHalfEdge* kept = q->prev;
    auto unlinkAfter = [this](VykHalfEdge* h) {
        VykHalfEdge* gone = h->next;
        h->next = gone->next;
        gone->next->prev = h;
        if (gone->face->halfEdge == gone)
            gone->face->halfEdge = h;
        ReleaseHalfEdge(gone);
    };
    unlinkAfter(kept);
    if (t) {
        unlinkAfter(t);
        kept->twin = t;
        t->twin = kept;
    }
    ReleaseVertex(v);
    return true;
}

bool VykHalfEdgeMesh::CollectFan(VykHalfEdge* start, bool throughPrevTwin, const VykHalfEdge* forbidden,
                                 const VykHalfEdge* stop, std::vector<VykHalfEdge*>& fan) const
{
    fan.clear();
    int64_t stepsLeft = WalkLimit();
    for (VykHalfEdge* e = start; e && e != stop;) {
        if (e == forbidden || --stepsLeft < 0)
            return false;
        fan.push_back(e);
        e = throughPrevTwin ? (e->prev ? e->prev->twin : nullptr) : (e->twin ? e->twin->next : nullptr);
        // Back at the start without meeting a boundary: the faces surround the vertex, and a
        // single cut does not part them. The caller must then discard the partial fan.
        if (e == start)
            return false;
    }
    return true;
}

void VykHalfEdgeMesh::MoveFan(const std::vector<VykHalfEdge*>& fan, VykHalfEdgeVertex* to)
{
    for (VykHalfEdge* e : fan)
        e->origin = to;
    if (!fan.empty())
        to->halfEdge = fan.front();
}

VykHalfEdgeVertex* VykHalfEdgeMesh::DetachAtHalfEdge(VykHalfEdgeVertex* v, VykHalfEdge* h)
{
    if (!v || !h || h->origin != v || !h->twin || !h->twin->next)
        return nullptr;
    VykHalfEdge* t = h->twin;
    std::vector<VykHalfEdge*> fan;
    if (!CollectFan(t->next, false, h, nullptr, fan))
        return nullptr;
    h->twin = nullptr;
    t->twin = nullptr;
    // The old anchor may be in the fan that moves away, so v is anchored at h, which stays.
    v->halfEdge = h;
    VykHalfEdgeVertex* m = AddVertex(v->x, v->y, v->z);
    MoveFan(fan, m);
    return m;
}

VykHalfEdgeVertex* VykHalfEdgeMesh::DetachBetween(VykHalfEdge* g, VykHalfEdge* h)
{
    if (!g || !h || !g->twin || !h->twin || g->twin == h || VykHalfEdgeDestination(g) != h->origin)
        return nullptr;
    VykHalfEdgeVertex* v = h->origin;
    std::vector<VykHalfEdge*> fan;
    // Walking from g's twin, the turn meets h just after crossing h's twin.
    if (!CollectFan(g->twin, true, nullptr, h, fan))
        return nullptr;
    VykHalfEdge* gt = g->twin;
    VykHalfEdge* ht = h->twin;
    g->twin = gt->twin = nullptr;
    h->twin = ht->twin = nullptr;
    v->halfEdge = h;
    VykHalfEdgeVertex* m = AddVertex(v->x, v->y, v->z);
    // ht is not in the fan, but its destination is the origin of its next half-edge, which is.
    // Moving the fan therefore makes ht end at m.
    MoveFan(fan, m);
    return m;
}

bool VykHalfEdgeMesh::CutEdge(VykHalfEdge* h)
{
    if (!h || !h->twin || !h->next || !h->twin->next)
        return false;
    VykHalfEdge* t = h->twin;
    std::vector<VykHalfEdge*> atOrigin, atDestination;
    // At h's origin the twin's side turns on from t.next; at its destination from t.
    if (!CollectFan(t->next, false, h, nullptr, atOrigin) || !CollectFan(t, true, h->next, nullptr, atDestination))
        return false;
    h->twin = nullptr;
    t->twin = nullptr;
    VykHalfEdgeVertex* a = h->origin;
    VykHalfEdgeVertex* b = t->origin;
    a->halfEdge = h;
    b->halfEdge = h->next;
    MoveFan(atOrigin, AddVertex(a->x, a->y, a->z));
    MoveFan(atDestination, AddVertex(b->x, b->y, b->z));
    return true;
}

bool VykHalfEdgeMesh::StitchEdges(VykHalfEdge* g, VykHalfEdge* h)
{
    if (!g || !h || g == h || g->twin || h->twin || !g->next || !h->next)
        return false;
    VykHalfEdgeVertex* a = g->origin;
    VykHalfEdgeVertex* b = VykHalfEdgeDestination(g);
    VykHalfEdgeVertex* bh = h->origin;
    VykHalfEdgeVertex* ah = VykHalfEdgeDestination(h);
    if (ah == bh || ah == b || bh == a)
        return false;
    // The stars are gathered before the twin link exists; afterwards a walk around b' could cross
    // into the star of b and mix the two.
    std::vector<VykHalfEdge*> fanB, fanA;
    if (bh != b) {
        for (VykVertexStar s(*this, bh); s.current; s.Next())
            fanB.push_back(s.current);
    }
    if (ah != a) {
        for (VykVertexStar s(*this, ah); s.current; s.Next())
            fanA.push_back(s.current);
    }
    g->twin = h;
    h->twin = g;
    for (VykHalfEdge* e : fanB)
        e->origin = b;
    for (VykHalfEdge* e : fanA)
        e->origin = a;
    if (bh != b)
        ReleaseVertex(bh);
    if (ah != a)
        ReleaseVertex(ah);
    return true;
}

VykHalfEdge* VykHalfEdgeMesh::InsertHalfEdgeAfter(VykHalfEdge* p, VykHalfEdgeVertex* q)
{
    if (!p || !q || !p->next)
        return nullptr;
    VykHalfEdge* n = AddHalfEdge();
    n->origin = q;
    n->face = p->face;
    n->prev = p;
    n->next = p->next;
    p->next->prev = n;
    p->next = n;
    // p now ends at q, while its old twin still starts at p's former destination, so the two no
    // longer match.
    if (p->twin) {
        p->twin->twin = nullptr;
        p->twin = nullptr;
    }
    if (!q->halfEdge)
        q->halfEdge = n;
    return n;
}
