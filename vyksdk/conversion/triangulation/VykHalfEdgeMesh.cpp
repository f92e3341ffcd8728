/*
 * Keeps a polygon mesh as half-edges, linked by next and prev round their face and by twin to the
 * opposite half-edge of the neighbouring face. Vertices, half-edges and faces come from three
 * pools and are also threaded on lists, which copying follows. Walks round a vertex start at its
 * anchor, vertex->halfEdge, and adding a face uses them to find twins. Edits that remove or
 * redirect half-edges must therefore keep anchors, loops and twins in agreement. WalkLimit bounds
 * the walks round faces and vertices, so a damaged loop cannot hold them for ever.
 */
#include "vyksdk/conversion/triangulation/VykHalfEdgeMesh.h"

#include "vyksdk/conversion/triangulation/VykGeoPrimitives.h"

#include <new>

namespace {

constexpr uint64_t kBlockSize = 0x100000;

// Appends e to a doubly linked list with head and tail.
template <typename T, typename Next, typename Prev>
void Append(T*& first, T*& last, T* e, Next next, Prev prev)
{
    // The links are passed as pointers to members because half-edges use listNext and listPrev
    // here; their next and prev belong to the face loop.
    e->*next = nullptr;
    e->*prev = last;
    if (last)
        last->*next = e;
    else
        first = e;
    last = e;
}

// A missing neighbour means e stood at that end, so the head or tail moves instead; removing the
// sole element leaves both null. e must be in the list, and its own links are not cleared.
template <typename T, typename Next, typename Prev>
void Unlink(T*& first, T*& last, T* e, Next next, Prev prev)
{
    if (e->*prev)
        (e->*prev)->*next = e->*next;
    else
        first = e->*next;
    if (e->*next)
        (e->*next)->*prev = e->*prev;
    else
        last = e->*prev;
}

} // namespace

// A null vertex, or one without an anchor, gives a star whose current is null from the start, so
// loops over it do not run.
VykVertexStar::VykVertexStar(const VykHalfEdgeMesh& mesh, VykHalfEdgeVertex* v)
    : vertex(v), current(v ? v->halfEdge : nullptr), firstPhase(true), stepsLeft(mesh.WalkLimit())
{
}

// Steps through the half-edges leaving the vertex. The first phase turns one way, through prev and
// its twin, until it is back at the anchor or meets a side without a twin. In the latter case the
// second phase goes back to the anchor and turns the other way, through twin and next, so an open
// fan is covered whichever of its half-edges is the anchor.
void VykVertexStar::Next()
{
    if (!current)
        return;
    // Twin links that never lead back to the anchor would otherwise keep the walk going. The limit
    // was taken at construction, so half-edges added meanwhile do not extend it.
    if (--stepsLeft <= 0) {
        current = nullptr;
        return;
    }
    if (firstPhase) {
        VykHalfEdge* turned = current->prev ? current->prev->twin : nullptr;
        if (!turned) {
            firstPhase = false;
            // The anchor itself has been visited already, so the second phase begins one step
            // beyond it. It is read from the vertex again here, so the anchor must not change
            // during a walk.
            VykHalfEdge* back = vertex->halfEdge ? vertex->halfEdge->twin : nullptr;
            current = back ? back->next : nullptr;
        } else if (turned == vertex->halfEdge) {
            firstPhase = false;
            current = nullptr;
        } else {
            current = turned;
        }
        return;
    }
    // No test for the anchor is needed: this phase runs only after a gap was found, and it ends at
    // the gap's other side.
    current = current->twin ? current->twin->next : nullptr;
}

// Overwrites the handle without deleting the mesh it held, so pass an empty one.
void VykHalfEdgeMesh::Create(VykHalfEdgeMeshHandle& handle)
{
    handle.mesh = new VykHalfEdgeMesh();
}

// Clearing the pointer makes a second call on the same handle harmless, since deleting null does
// nothing.
void VykHalfEdgeMesh::Destroy(VykHalfEdgeMeshHandle& handle)
{
    delete handle.mesh;
    handle.mesh = nullptr;
}

VykHalfEdgeMesh::VykHalfEdgeMesh()
{
    mVertexPool = new VykFixedPoolHolder();
    mHalfEdgePool = new VykFixedPoolHolder();
    mFacePool = new VykFixedPoolHolder();
    mVertexPool->Make(sizeof(VykHalfEdgeVertex), kBlockSize);
    mHalfEdgePool->Make(sizeof(VykHalfEdge), kBlockSize);
    mFacePool->Make(sizeof(VykHalfEdgeFace), kBlockSize);
}

// No destructor is run here for elements still in the lists, so the element types must not own
// anything that needs one.
VykHalfEdgeMesh::~VykHalfEdgeMesh()
{
    for (VykFixedPoolHolder* holder : {mVertexPool, mHalfEdgePool, mFacePool}) {
        if (holder)
            holder->Reset();
        delete holder;
    }
}

// Empties the mesh but keeps its pool holders for further use. Heads, tails and counts must be
// cleared with the pools, and element pointers held by callers must be treated as dead.
void VykHalfEdgeMesh::Reset()
{
    for (VykFixedPoolHolder* holder : {mVertexPool, mHalfEdgePool, mFacePool})
        holder->pool->Recycle();
    mFirstVertex = mLastVertex = nullptr;
    mFirstFace = mLastFace = nullptr;
    mFirstHalfEdge = mLastHalfEdge = nullptr;
    mVertexCount = mFaceCount = mHalfEdgeCount = 0;
}

VykHalfEdgeVertex* VykHalfEdgeMesh::AddVertex()
{
    // The braces initialise the slot afresh, so links from an earlier element in it do not
    // survive. The vertex has no anchor until a face uses it.
    auto* v = new (mVertexPool->Allocate()) VykHalfEdgeVertex{};
    Append(mFirstVertex, mLastVertex, v, &VykHalfEdgeVertex::next, &VykHalfEdgeVertex::prev);
    ++mVertexCount;
    return v;
}

VykHalfEdgeVertex* VykHalfEdgeMesh::AddVertex(double x, double y, double z)
{
    VykHalfEdgeVertex* v = AddVertex();
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
}

VykHalfEdge* VykHalfEdgeMesh::AddHalfEdge()
{
    auto* h = new (mHalfEdgePool->Allocate()) VykHalfEdge{};
    Append(mFirstHalfEdge, mLastHalfEdge, h, &VykHalfEdge::listNext, &VykHalfEdge::listPrev);
    ++mHalfEdgeCount;
    return h;
}

VykHalfEdgeFace* VykHalfEdgeMesh::AddFace()
{
    auto* f = new (mFacePool->Allocate()) VykHalfEdgeFace{};
    Append(mFirstFace, mLastFace, f, &VykHalfEdgeFace::next, &VykHalfEdgeFace::prev);
    ++mFaceCount;
    return f;
}

void VykHalfEdgeMesh::ReleaseVertex(VykHalfEdgeVertex* v)
{
    // Unlinking reads the list links inside the element, so it must come before the slot is given
    // back. Half-edges that still start at v are not touched; the caller deals with them first.
    Unlink(mFirstVertex, mLastVertex, v, &VykHalfEdgeVertex::next, &VykHalfEdgeVertex::prev);
    --mVertexCount;
    mVertexPool->Release(v);
}

// Only the list is repaired here. The twin, the loop neighbours and any vertex or face anchored on
// h must be redirected by the caller, as JoinFaces and RemoveFace do.
void VykHalfEdgeMesh::ReleaseHalfEdge(VykHalfEdge* h)
{
    Unlink(mFirstHalfEdge, mLastHalfEdge, h, &VykHalfEdge::listNext, &VykHalfEdge::listPrev);
    --mHalfEdgeCount;
    mHalfEdgePool->Release(h);
}

void VykHalfEdgeMesh::ReleaseFace(VykHalfEdgeFace* f)
{
    Unlink(mFirstFace, mLastFace, f, &VykHalfEdgeFace::next, &VykHalfEdgeFace::prev);
    --mFaceCount;
    mFacePool->Release(f);
}

void VykHalfEdgeMesh::LinkFaceLoop(VykHalfEdgeFace* f, VykHalfEdge* const* loop, int32_t n)
{
    f->halfEdge = loop[0];
    for (int32_t i = 0; i < n; ++i) {
        // The indices wrap round: with n = 3, entry 0 gets entry 1 as next and entry (0 + 3 - 1) %
        // 3 = 2 as prev. Adding n first keeps the index from going negative.
        loop[i]->next = loop[(i + 1) % n];
        loop[i]->prev = loop[(i + n - 1) % n];
        loop[i]->face = f;
    }
}

// A half-edge from `from` to `to` that may become a new half-edge's twin. One that
// already has a twin is passed over: taking it would leave its old twin pointing
// at a half-edge that no longer points back.
VykHalfEdge* VykHalfEdgeMesh::MatchTwin(VykHalfEdgeVertex* from, VykHalfEdgeVertex* to) const
{
    for (VykVertexStar star(*this, from); star.current; star.Next()) {
        if (VykHalfEdgeDestination(star.current) == to && !star.current->twin)
            return star.current;
    }
    return nullptr;
}

// Appends a face over n vertices (a to b to ...); loop receives its half-edges.
VykHalfEdgeFace* VykHalfEdgeMesh::AddFaceOver(VykHalfEdgeVertex* const* vertices, int32_t n, VykHalfEdge** loop)
{
    VykHalfEdgeFace* f = AddFace();
    for (int32_t i = 0; i < n; ++i) {
        loop[i] = AddHalfEdge();
        loop[i]->origin = vertices[i];
    }
    LinkFaceLoop(f, loop, n);
    // Only vertices without an anchor get one; existing anchors stay valid because no old
    // half-edge has moved.
    for (int32_t i = 0; i < n; ++i) {
        if (!vertices[i]->halfEdge)
            vertices[i]->halfEdge = loop[i];
    }
    // Twins are sought last because the star walks need the new loop links and anchors. After face
    // a, b, c, a face c, b, d looks for a half-edge from b to c for its side c to b and finds the
    // first face's.
    for (int32_t i = 0; i < n; ++i) {
        VykHalfEdge* twin = MatchTwin(vertices[(i + 1) % n], vertices[i]);
        // A vertex listed twice in a row makes a half-edge from the vertex to itself, which would
        // otherwise be matched as its own twin.
        if (twin && twin != loop[i]) {
            loop[i]->twin = twin;
            twin->twin = loop[i];
        }
    }
    return f;
}

VykHalfEdgeFace* VykHalfEdgeMesh::AddPolygon(const std::vector<VykHalfEdgeVertex*>& vertices)
{
    if (vertices.empty())
        return nullptr;
    std::vector<VykHalfEdge*> loop(vertices.size());
    return AddFaceOver(vertices.data(), static_cast<int32_t>(vertices.size()), loop.data());
}

// The loop fits a local array, so a triangle needs no vector.
VykHalfEdgeFace* VykHalfEdgeMesh::AddTriangle(VykHalfEdgeVertex* a, VykHalfEdgeVertex* b, VykHalfEdgeVertex* c)
{
    VykHalfEdgeVertex* const vertices[3] = {a, b, c};
    VykHalfEdge* loop[3];
    return AddFaceOver(vertices, 3, loop);
}

VykHalfEdgeFace* VykHalfEdgeMesh::AddQuad(VykHalfEdgeVertex* a, VykHalfEdgeVertex* b, VykHalfEdgeVertex* c,
                                          VykHalfEdgeVertex* d)
{
    return AddPolygon({a, b, c, d});
}

// Counts outgoing half-edges, which at a boundary can be fewer than the edges: a corner of a lone
// triangle has two edges but degree 1.
int32_t VykHalfEdgeMesh::VertexDegree(VykHalfEdgeVertex* v) const
{
    int32_t degree = 0;
    for (VykVertexStar star(*this, v); star.current; star.Next())
        ++degree;
    return degree;
}

// Replaces the face by a fan of triangles, one for each side, meeting at the new vertex m. The
// face itself is reused for the first, so a triangle gains two faces and six half-edges. The old
// sides keep their origins and outer twins, so neighbouring faces and the corners' anchors need no
// change. A face without a loop yields an unconnected vertex.
VykHalfEdgeVertex* VykHalfEdgeMesh::InsertVertexInFace(VykHalfEdgeFace* f, double x, double y, double z)
{
    VykHalfEdgeVertex* m = AddVertex(x, y, z);
    VykHalfEdge* const first = f->halfEdge;
    if (!first)
        return m;
    const int64_t limit = WalkLimit();
    VykHalfEdge* h = first;
    VykHalfEdge* e0 = nullptr;
    VykHalfEdge* previousC = nullptr;
    int64_t i = 0;
    do {
        // Saved first, because LinkFaceLoop below overwrites h->next.
        VykHalfEdge* following = h->next;
        VykHalfEdgeFace* face = i == 0 ? f : AddFace();
        face->halfEdge = h;
        // c runs from the far end of h to m, and e from m back to the start of h, which closes the
        // triangle h, c, e.
        VykHalfEdge* c = AddHalfEdge();
        c->origin = following->origin;
        VykHalfEdge* e = AddHalfEdge();
        e->origin = m;
        VykHalfEdge* const loop[3] = {h, c, e};
        LinkFaceLoop(face, loop, 3);
        if (i == 0) {
            m->halfEdge = e;
            e0 = e;
        } else {
            // This e leaves m for the corner where the previous triangle's c started, so the two
            // are opposite sides of one spoke.
            e->twin = previousC;
            previousC->twin = e;
        }
        previousC = c;
        h = following;
        ++i;
    } while (h != first && h && i < limit);
    // The first triangle's e had no predecessor to pair with; the last c closes the ring.
    e0->twin = previousC;
    previousC->twin = e0;
    return m;
}

VykHalfEdge* VykHalfEdgeMesh::FindHalfEdge(VykHalfEdgeVertex* a, VykHalfEdgeVertex* b) const
{
    // Both stars are walked in step, so a vertex of many edges (the hub of a
    // fan) costs the length of the other's star. A half-edge from b to a
    // answers through its twin; b's star closing round (every edge at b
    // between two faces) without one shows there is no edge from a to b.
    // Anything else about b leaves a's star to decide.
    VykHalfEdge* back = b ? b->halfEdge : nullptr;
    int64_t backSteps = WalkLimit();
    for (VykVertexStar star(*this, a); star.current; star.Next()) {
        if (VykHalfEdgeDestination(star.current) == b)
            return star.current;
        if (!back)
            continue;
        if (VykHalfEdgeDestination(back) == a) {
            if (back->twin && back->twin->origin == a)
                return back->twin;
            // A half-edge from b to a without a twin does not rule out an unlinked one from a to
            // b, so a's star must settle it.
            back = nullptr;
            continue;
        }
        VykHalfEdge* turned = back->prev ? back->prev->twin : nullptr;
        if (turned == b->halfEdge)
            return nullptr;
        back = --backSteps > 0 ? turned : nullptr;
    }
    return nullptr;
}

// Finds the half-edge of f that leaves v. If v occurs more than once in the loop, the first one
// after the face's anchor is returned.
VykHalfEdge* VykHalfEdgeMesh::FindFaceHalfEdge(VykHalfEdgeFace* f, VykHalfEdgeVertex* v) const
{
    if (!f)
        return nullptr;
    VykHalfEdge* h = f->halfEdge;
    for (int64_t steps = WalkLimit(); h && steps > 0; --steps) {
        if (h->origin == v)
            return h;
        h = h->next;
        if (h == f->halfEdge)
            break;
    }
    return nullptr;
}

// A loop broken by a null next gives the number of sides reached, and one that never closes gives
// the walk limit.
int32_t VykHalfEdgeMesh::FaceSideCount(VykHalfEdgeFace* f) const
{
    if (!f || !f->halfEdge)
        return 0;
    int32_t count = 0;
    VykHalfEdge* h = f->halfEdge;
    for (int64_t steps = WalkLimit(); h && steps > 0; --steps) {
        ++count;
        h = h->next;
        if (h == f->halfEdge)
            break;
    }
    return count;
}

// Whether a half-edge runs from c to d or from d to c. Both stars are walked in
// step and the walk ends with the shorter one: each star sees its vertex's
// outgoing half-edges and, through their predecessors, the incoming ones, so the
// covering triangle's corners (met by thousands of edges) cost no more than the
// other end's few.
bool VykHalfEdgeMesh::Joined(VykHalfEdgeVertex* c, VykHalfEdgeVertex* d) const
{
    auto meets = [](const VykHalfEdge* h, const VykHalfEdgeVertex* other) {
        return VykHalfEdgeDestination(h) == other || (h->prev && h->prev->origin == other);
    };
    VykVertexStar starC(*this, c);
    VykVertexStar starD(*this, d);
    // One exhausted star is enough for a no, because an edge between c and d would show up at both
    // ends.
    while (starC.current && starD.current) {
        if (meets(starC.current, d) || meets(starD.current, c))
            return true;
        starC.Next();
        starD.Next();
    }
    return false;
}

// Turns the diagonal shared by two triangles so that it joins their other two corners. Only the
// connections are tested, not the coordinates, so the caller must decide whether the four corners
// suit a flip.
bool VykHalfEdgeMesh::FlipEdge(VykHalfEdge* h)
{
    if (!h || !h->twin || !h->face || !h->twin->face || h->face == h->twin->face)
        return false;
    if (FaceSideCount(h->face) != 3 || FaceSideCount(h->twin->face) != 3)
        return false;
    // Before the flip the loops are h (a to b), q (b to c), p (c to a) and t (b to a), r (a to d),
    // s (d to b). Afterwards they are h (c to d), s, q and t (d to c), p, r. h and t still run
    // opposite ways, so no twin link changes.
    VykHalfEdge* t = h->twin;
    VykHalfEdge* q = h->next;
    VykHalfEdge* p = q->next;
    VykHalfEdge* r = t->next;
    VykHalfEdge* s = r->next;
    VykHalfEdgeVertex* a = h->origin;
    VykHalfEdgeVertex* b = t->origin;
    VykHalfEdgeVertex* c = p->origin;
    VykHalfEdgeVertex* d = s->origin;
    // If c and d were already joined, the flip would create a second edge between the same two
    // vertices.
    if (c == d || Joined(c, d))
        return false;
    VykHalfEdgeFace* hf = h->face;
    VykHalfEdgeFace* tf = t->face;
    h->origin = c;
    t->origin = d;
    VykHalfEdge* const hLoop[3] = {h, s, q};
    VykHalfEdge* const tLoop[3] = {t, p, r};
    LinkFaceLoop(hf, hLoop, 3);
    LinkFaceLoop(tf, tLoop, 3);
    // a and b may have been anchored on h and t, which no longer leave them, so they move to r and
    // q.
    a->halfEdge = r;
    b->halfEdge = q;
    c->halfEdge = h;
    d->halfEdge = t;
    return true;
}

VykHalfEdge* VykHalfEdgeMesh::SplitFace(VykHalfEdgeFace* f, VykHalfEdgeVertex* a, VykHalfEdgeVertex* b)
{
    VykHalfEdge* r = FindFaceHalfEdge(f, a);
    VykHalfEdge* s = FindFaceHalfEdge(f, b);
    // Neighbouring corners are refused, because the new edge would only double an existing side.
    if (!r || !s || a == b || r->next == s || s->next == r)
        return nullptr;
    return SplitLoop(f, r, s);
}

// Cuts the loop with x from a to b and y back. f keeps x, s and what follows up to a; the new face
// g gets y, r and what follows up to b. In a quad v0 v1 v2 v3 with r leaving v0 and s leaving v2,
// f becomes v0 v2 v3 and g becomes v0 v1 v2.
VykHalfEdge* VykHalfEdgeMesh::SplitLoop(VykHalfEdgeFace* f, VykHalfEdge* r, VykHalfEdge* s)
{
    VykHalfEdgeVertex* a = r->origin;
    VykHalfEdgeVertex* b = s->origin;
    VykHalfEdge* x = AddHalfEdge();
    VykHalfEdge* y = AddHalfEdge();
    VykHalfEdgeFace* g = AddFace();
    // Both predecessors are saved before the relinking below overwrites r->prev and s->prev.
    VykHalfEdge* rp = r->prev;
    VykHalfEdge* sp = s->prev;
    x->origin = a;
    y->origin = b;
    rp->next = x;
    x->prev = rp;
    x->next = s;
    s->prev = x;
    sp->next = y;
    y->prev = sp;
    y->next = r;
    r->prev = y;
    // The old anchor of f may now lie in g's part, so it is set to x, which surely belongs to f.
    f->halfEdge = x;
    g->halfEdge = y;
    x->face = f;
    VykHalfEdge* h = y;
    // Only g's part needs a new face pointer; the rest already points to f.
    for (int64_t steps = WalkLimit(); steps > 0; --steps) {
        h->face = g;
        h = h->next;
        if (h == y)
            break;
    }
    x->twin = y;
    y->twin = x;
    return x;
}

// Puts m on the edge, so each adjoining face gains a side and a triangle becomes a quad. h and its
// twin keep their origins, which leaves the end vertices' anchors valid.
VykHalfEdgeVertex* VykHalfEdgeMesh::SplitEdge(VykHalfEdge* h, double x, double y, double z)
{
    VykHalfEdgeVertex* m = AddVertex(x, y, z);
    auto insertAfter = [this, m](VykHalfEdge* e) {
        VykHalfEdge* n = AddHalfEdge();
        n->origin = m;
        n->face = e->face;
        n->next = e->next;
        n->prev = e;
        // The old successor is reached through e->next, so its prev is set before e->next changes.
        e->next->prev = n;
        e->next = n;
        return n;
    };
    VykHalfEdge* t = h->twin;
    VykHalfEdge* n = insertAfter(h);
    m->halfEdge = n;
    // The halves pair up crosswise. With h from a to b and t from b to a, h now ends at m and
    // matches nt (m to a), while n (m to b) matches t, which now ends at m. On a boundary there is
    // no t, and n has no twin either.
    if (t) {
        VykHalfEdge* nt = insertAfter(t);
        h->twin = nt;
        nt->twin = h;
        n->twin = t;
        t->twin = n;
    }
    return m;
}

void VykHalfEdgeMesh::MoveVertexAnchor(VykHalfEdge* h)
{
    MoveVertexAnchorOff(h, nullptr);
}

// A vertex that occurs twice in a removed face must not keep an anchor in it.
void VykHalfEdgeMesh::MoveVertexAnchorOff(VykHalfEdge* h, const VykHalfEdgeFace* removed)
{
    VykHalfEdgeVertex* v = h->origin;
    if (!v || v->halfEdge != h)
        return;
    // The walk uses the links of h itself, so this must run before h is unlinked. If no other
    // half-edge qualifies, the anchor becomes null and the vertex counts as unconnected.
    VykVertexStar star(*this, v);
    while (star.current && (star.current == h || (removed && star.current->face == removed)))
        star.Next();
    v->halfEdge = star.current;
}

// Removes the edge between two faces; h's face takes over the merged loop and the other is
// released. Two triangles give 3 + 3 - 2 = 4 sides. An edge with the same face on both sides is
// refused, since there is no second face to merge.
bool VykHalfEdgeMesh::JoinFaces(VykHalfEdge* h)
{
    if (!h || !h->twin || h->face == h->twin->face)
        return false;
    VykHalfEdge* t = h->twin;
    VykHalfEdgeFace* hf = h->face;
    VykHalfEdgeFace* tf = t->face;
    VykHalfEdge* e = t;
    for (int64_t steps = WalkLimit(); steps > 0; --steps) {
        e->face = hf;
        e = e->next;
        if (e == t)
            break;
    }
    // h is about to be released, so the surviving face must not stay anchored on it.
    if (hf->halfEdge == h)
        hf->halfEdge = h->next;
    // Both anchors move while h and t are still linked, because the star walks pass through them.
    MoveVertexAnchor(h);
    MoveVertexAnchor(t);
    VykHalfEdge* hp = h->prev;
    VykHalfEdge* hn = h->next;
    VykHalfEdge* tp = t->prev;
    VykHalfEdge* tn = t->next;
    // The two open loops are joined where the edge was: the side before h leads to the one after
    // t, and the side before t to the one after h.
    hp->next = tn;
    tn->prev = hp;
    tp->next = hn;
    hn->prev = tp;
    h->twin = nullptr;
    t->twin = nullptr;
    ReleaseHalfEdge(h);
    ReleaseHalfEdge(t);
    ReleaseFace(tf);
    return true;
}

// Works in two passes: anchors are moved while the loop is whole, then the half-edges are
// released. The vertices stay in the mesh, without an anchor if no other face holds them.
void VykHalfEdgeMesh::RemoveFace(VykHalfEdgeFace* f)
{
    if (!f)
        return;
    // Counted beforehand, because the release pass cannot use the loop's start as its end mark
    // once that half-edge is gone.
    const int32_t n = FaceSideCount(f);
    VykHalfEdge* h = f->halfEdge;
    for (int32_t i = 0; i < n; ++i) {
        MoveVertexAnchorOff(h, f);
        h = h->next;
    }
    h = f->halfEdge;
    for (int32_t i = 0; i < n; ++i) {
        VykHalfEdge* following = h->next;
        // The neighbour's side becomes a boundary instead of pointing at a released half-edge.
        if (h->twin)
            h->twin->twin = nullptr;
        ReleaseHalfEdge(h);
        h = following;
    }
    ReleaseFace(f);
}

VykHalfEdgeVertex* VykHalfEdgeMesh::CommonVertex(const VykHalfEdge* g, const VykHalfEdge* h)
{
    // Twins share both ends, so no single vertex could be named for them.
    if (!g || !h || g == h || g->twin == h)
        return nullptr;
    VykHalfEdgeVertex* g0 = g->origin;
    VykHalfEdgeVertex* g1 = VykHalfEdgeDestination(g);
    VykHalfEdgeVertex* h0 = h->origin;
    VykHalfEdgeVertex* h1 = VykHalfEdgeDestination(h);
    if (g0 && (g0 == h0 || g0 == h1))
        return g0;
    if (g1 && (g1 == h0 || g1 == h1))
        return g1;
    return nullptr;
}

bool VykHalfEdgeMesh::HasEndpoint(const VykHalfEdge* h, const VykHalfEdgeVertex* v)
{
    return h && (h->origin == v || VykHalfEdgeDestination(h) == v);
}

// Tests the faces round v in star order and returns the first whose loop also contains w.
VykHalfEdgeFace* VykHalfEdgeMesh::FindCommonFace(VykHalfEdgeVertex* v, VykHalfEdgeVertex* w) const
{
    for (VykVertexStar star(*this, v); star.current; star.Next()) {
        if (FindFaceHalfEdge(star.current->face, w))
            return star.current->face;
    }
    return nullptr;
}

// The result is the side lying in f; its twin is the one in g. Boundary sides have no twin and are
// passed over, even when g is null.
VykHalfEdge* VykHalfEdgeMesh::FindSharedHalfEdge(VykHalfEdgeFace* f, VykHalfEdgeFace* g) const
{
    if (!f)
        return nullptr;
    VykHalfEdge* h = f->halfEdge;
    for (int64_t steps = WalkLimit(); h && steps > 0; --steps) {
        if (h->twin && h->twin->face == g)
            return h;
        h = h->next;
        if (h == f->halfEdge)
            break;
    }
    return nullptr;
}

bool VykHalfEdgeMesh::IsBoundaryVertex(VykHalfEdgeVertex* v) const
{
    // Outgoing half-edges are enough: an open fan has one without a twin at one side of its gap. A
    // vertex without faces gives false.
    for (VykVertexStar star(*this, v); star.current; star.Next()) {
        if (!star.current->twin)
            return true;
    }
    return false;
}

// Finds the sides without a twin that leave and enter v. For corner a of a lone triangle a, b, c
// these are a to b and c to a. Both stay null when the fan is closed.
void VykHalfEdgeMesh::BoundaryHalfEdges(VykHalfEdgeVertex* v, VykHalfEdge*& outgoing, VykHalfEdge*& incoming) const
{
    outgoing = nullptr;
    incoming = nullptr;
    for (VykVertexStar star(*this, v); star.current; star.Next()) {
        if (!outgoing && !star.current->twin)
            outgoing = star.current;
        if (!incoming && star.current->prev && !star.current->prev->twin)
            incoming = star.current->prev;
    }
}

VykVertexStar VykHalfEdgeMesh::StartBoundaryStar(VykHalfEdgeVertex* v) const
{
    VykHalfEdge* outgoing = nullptr;
    VykHalfEdge* incoming = nullptr;
    BoundaryHalfEdges(v, outgoing, incoming);
    VykVertexStar star(*this, v);
    // For a vertex without a boundary this is null, so the returned star is already at its end.
    star.current = outgoing;
    return star;
}

// This is the mean of the corners, not the centre of area: a square from (0, 0) to (2, 2) with an
// extra vertex at (1, 0) gives y = 4 / 5 = 0.8. A null or empty face gives the origin.
void VykHalfEdgeMesh::FaceCentroid(VykHalfEdgeFace* f, double centroid[3]) const
{
    std::vector<VykGeoPoint3> points;
    VykHalfEdge* h = f ? f->halfEdge : nullptr;
    for (int64_t steps = WalkLimit(); h && steps > 0; --steps) {
        points.push_back({h->origin->x, h->origin->y, h->origin->z});
        h = h->next;
        if (h == f->halfEdge)
            break;
    }
    const VykGeoPoint3 c = VykGeo::Average(static_cast<int32_t>(points.size()), points.data());
    centroid[0] = c.x;
    centroid[1] = c.y;
    centroid[2] = c.z;
}

// Makes v the origin of the half-edges reached from its anchor, for use after v has taken over
// another vertex's star. The walk follows prev, next and twin, not origin, so rewriting origins
// does not disturb it.
void VykHalfEdgeMesh::ReanchorStar(VykHalfEdgeVertex* v)
{
    for (VykVertexStar star(*this, v); star.current; star.Next())
        star.current->origin = v;
}

void VykHalfEdgeMesh::CopyInto(VykHalfEdgeMesh& copy, CopyMaps& maps) const
{
    maps = {};
    // Translates a source pointer into its copy; null, or an element that was not in the source's
    // lists, becomes null.
    auto mapOf = [](const auto& map, const auto* key) -> decltype(map.begin()->second) {
        if (!key)
            return nullptr;
        const auto it = map.find(key);
        return it == map.end() ? nullptr : it->second;
    };
    // Half-edges are first made blank, since vertices and faces refer to them and they refer back.
    // Following the lists keeps the elements in the source's order.
    for (const VykHalfEdge* h = mFirstHalfEdge; h; h = h->listNext)
        maps.halfEdges[h] = copy.AddHalfEdge();
    for (const VykHalfEdgeVertex* v = mFirstVertex; v; v = v->next) {
        VykHalfEdgeVertex* c = copy.AddVertex(v->x, v->y, v->z);
        c->halfEdge = mapOf(maps.halfEdges, v->halfEdge);
        maps.vertices[v] = c;
    }
    for (const VykHalfEdgeFace* f = mFirstFace; f; f = f->next) {
        VykHalfEdgeFace* c = copy.AddFace();
        c->halfEdge = mapOf(maps.halfEdges, f->halfEdge);
        maps.faces[f] = c;
    }
    // The links are filled in once all three maps are complete. The map's own order does not
    // matter, as nothing is created here.
    for (const auto& [source, c] : maps.halfEdges) {
        c->origin = mapOf(maps.vertices, source->origin);
        c->next = mapOf(maps.halfEdges, source->next);
        c->prev = mapOf(maps.halfEdges, source->prev);
        c->twin = mapOf(maps.halfEdges, source->twin);
        c->face = mapOf(maps.faces, source->face);
    }
}

// The copy is finished before the target is touched, so an exception leaves the target as it was.
// A source without a mesh gives an empty mesh, not a null handle.
void VykHalfEdgeMesh::CopyWithMaps(VykHalfEdgeMeshHandle& target, const VykHalfEdgeMeshHandle& source, CopyMaps& maps)
{
    VykHalfEdgeMeshHandle fresh;
    Create(fresh);
    try {
        if (source.mesh)
            source.mesh->CopyInto(*fresh.mesh, maps);
    } catch (...) {
        Destroy(fresh);
        throw;
    }
    // The old mesh goes last, so source and target may be the same handle.
    VykHalfEdgeMeshHandle old = target;
    target = fresh;
    Destroy(old);
}

void VykHalfEdgeMesh::Assign(VykHalfEdgeMeshHandle& target, const VykHalfEdgeMeshHandle& source)
{
    CopyMaps maps;
    CopyWithMaps(target, source, maps);
}

void VykHalfEdgeMesh::Clone(const VykHalfEdgeMeshHandle& source, VykHalfEdgeMeshHandle& copy)
{
    // The handle is cleared without destroying a mesh it holds, so copy should be empty on entry;
    // Assign is the one that replaces and destroys.
    copy = {};
    Assign(copy, source);
}
