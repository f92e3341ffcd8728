/*
 * Exercises a half-edge mesh through its public edits and queries, using a checker that walks the
 * linked lists and compares the links with one another. A fixture gives each test a new mesh
 * behind a handle and helpers for adding vertices and listing the half-edges leaving one. Small
 * meshes with known counts cover single operations, and two seeded random runs apply mixed edits
 * and check the links after every step. Some operations reach a vertex's half-edges only through
 * its star, so the second run tests that precondition before calling them.
 */
#include "vyksdk/conversion/triangulation/VykHalfEdgeMesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include <random>
#include <set>
#include <vector>

namespace vyk_half_edge_mesh_test {

// Checks every link of the mesh; returns the first broken rule, or "".
std::string CheckMesh(const VykHalfEdgeMesh& mesh)
{
    // The sets hold the addresses reached from the three list heads. Later checks look a link up
    // here before following it, so a null or stale pointer is reported as a broken rule and is not
    // dereferenced.
    std::set<const VykHalfEdgeVertex*> vertices;
    std::set<const VykHalfEdge*> halfEdges;
    std::set<const VykHalfEdgeFace*> faces;
    const VykHalfEdgeVertex* pv = nullptr;
    for (const VykHalfEdgeVertex* v = mesh.GetFirstVertex(); v; v = v->next) {
        // A failed insert means the element was met before, which ends the walk when the list runs
        // in a circle.
        if (v->prev != pv || !vertices.insert(v).second)
            return "vertex list";
        pv = v;
    }
    const VykHalfEdge* ph = nullptr;
    for (const VykHalfEdge* h = mesh.GetFirstHalfEdge(); h; h = h->listNext) {
        if (h->listPrev != ph || !halfEdges.insert(h).second)
            return "half-edge list";
        ph = h;
    }
    const VykHalfEdgeFace* pf = nullptr;
    for (const VykHalfEdgeFace* f = mesh.GetFirstFace(); f; f = f->next) {
        if (f->prev != pf || !faces.insert(f).second)
            return "face list";
        pf = f;
    }
    // The mesh keeps its own counters, and they must agree with what the lists really hold.
    if (static_cast<int32_t>(vertices.size()) != mesh.GetVertexCount() ||
        static_cast<int32_t>(halfEdges.size()) != mesh.GetHalfEdgeCount() ||
        static_cast<int32_t>(faces.size()) != mesh.GetFaceCount())
        return "counts";
    for (const VykHalfEdge* h : halfEdges) {
        // The lookups stand first because the operands run left to right: h->next->prev is read
        // only once h->next is known to be in the mesh.
        if (!halfEdges.count(h->next) || !halfEdges.count(h->prev) || h->next->prev != h || h->prev->next != h)
            return "next/prev";
        if (!vertices.count(h->origin) || !faces.count(h->face))
            return "origin/face";
        const VykHalfEdge* e = h;
        // The step limit ends a walk that enters a cycle not containing h. A sound loop returns to
        // h after at most as many steps as there are half-edges.
        size_t steps = 0;
        do {
            if (e->face != h->face)
                return "loop face";
            e = e->next;
        } while (e != h && ++steps <= halfEdges.size());
        if (e != h)
            return "open loop";
        // A null twin is legal and marks a boundary. A twin that exists must point back and run
        // the opposite way, starting where h ends and ending where h starts.
        if (h->twin) {
            if (!halfEdges.count(h->twin) || h->twin->twin != h)
                return "twin pair";
            if (h->twin->origin != h->next->origin || h->twin->next->origin != h->origin)
                return "twin ends";
        }
    }
    for (const VykHalfEdgeVertex* v : vertices) {
        // A vertex without half-edges has a null anchor, so only a set anchor is checked, and it
        // must leave this very vertex.
        if (v->halfEdge && (!halfEdges.count(v->halfEdge) || v->halfEdge->origin != v))
            return "anchor";
    }
    for (const VykHalfEdgeFace* f : faces) {
        // Unlike a vertex, a face may not be without a half-edge: a null entry is not in the set
        // and fails here.
        if (!halfEdges.count(f->halfEdge) || f->halfEdge->face != f)
            return "face entry";
    }
    return "";
}

// Owns one mesh for the length of a test. The mesh pointer is a shortcut into the handle and must
// be fetched again whenever the handle is destroyed and recreated.
struct MeshFixture : ::testing::Test {
    VykHalfEdgeMeshHandle handle;
    VykHalfEdgeMesh* mesh = nullptr;

    void SetUp() override
    {
        VykHalfEdgeMesh::Create(handle);
        mesh = handle.mesh;
    }
    void TearDown() override { VykHalfEdgeMesh::Destroy(handle); }

    // Adds a new vertex even where one already lies at the same position; the tetrahedron test
    // relies on two distinct vertices at (0, 0).
    VykHalfEdgeVertex* V(double x, double y) { return mesh->AddVertex(x, y, 0.0); }

    // Takes the half-edges leaving v in visiting order into a separate list, so the walk is over
    // before the caller changes anything. A vertex without half-edges gives an empty list.
    std::vector<VykHalfEdge*> Star(VykHalfEdgeVertex* v)
    {
        std::vector<VykHalfEdge*> star;
        for (VykVertexStar s(*mesh, v); s.current; s.Next())
            star.push_back(s.current);
        return star;
    }
};

using VykHalfEdgeMeshTest = MeshFixture;

TEST_F(VykHalfEdgeMeshTest, StarsOfIsolatedAndFanVertices)
{
    VykHalfEdgeVertex* lone = V(9, 9);
    EXPECT_TRUE(Star(lone).empty());
    VykHalfEdgeVertex* c = V(0, 0);
    VykHalfEdgeVertex* r[4] = {V(1, 0), V(1, 1), V(0, 1), V(-1, 1)};
    mesh->AddTriangle(c, r[0], r[1]);
    EXPECT_EQ(Star(c).size(), 1u);
    mesh->AddTriangle(c, r[1], r[2]);
    mesh->AddTriangle(c, r[2], r[3]);
    EXPECT_EQ(CheckMesh(*mesh), "");
    // Whichever outgoing half-edge is the anchor, the star visits all three once.
    const std::vector<VykHalfEdge*> all = Star(c);
    ASSERT_EQ(all.size(), 3u);
    for (VykHalfEdge* anchor : all) {
        // Writing the anchor directly is legal here because the candidates all leave c. Starting
        // from a middle half-edge forces the star to cover both sides of an open fan.
        c->halfEdge = anchor;
        const std::vector<VykHalfEdge*> star = Star(c);
        EXPECT_EQ(std::set<VykHalfEdge*>(star.begin(), star.end()), std::set<VykHalfEdge*>(all.begin(), all.end()));
        EXPECT_EQ(star.size(), 3u);
    }
    EXPECT_TRUE(mesh->IsBoundaryVertex(c));
    VykHalfEdge* out = nullptr;
    VykHalfEdge* in = nullptr;
    // The fan is open between r[3] and r[0], so the boundary leaves c towards r[0] and comes in
    // from r[3].
    mesh->BoundaryHalfEdges(c, out, in);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(out->next->origin, r[0]);
    EXPECT_EQ(in->origin, r[3]);
}

// FindHalfEdge walks both ends' stars: its answer for every ordered pair is
// the half-edge a walk round the first vertex alone finds, for inner
// vertices (closed stars), boundary ones and pairs without an edge.
TEST_F(VykHalfEdgeMeshTest, FindHalfEdgeAnswersAsAWalkRoundTheFirstVertex)
{
    // The hub is ringed by seven triangles and has a closed star, while the ring vertices lie on
    // the boundary until another triangle covers one of their sides.
    VykHalfEdgeVertex* hub = V(0, 0);
    std::vector<VykHalfEdgeVertex*> vertices = {hub};
    const int ring = 7;
    for (int i = 0; i < ring; ++i)
        vertices.push_back(V(std::cos(i * 2.0 * M_PI / ring), std::sin(i * 2.0 * M_PI / ring)));
    for (int i = 0; i < ring; ++i)
        mesh->AddTriangle(hub, vertices[size_t(1 + i)], vertices[size_t(1 + (i + 1) % ring)]);
    // Two more triangles outside the ring, one joined to it by a side.
    VykHalfEdgeVertex* outer = V(2, 0.5);
    // The ring triangle runs from vertices[1] to vertices[2], and this one closes from vertices[2]
    // back to vertices[1], so the two half-edges become twins.
    mesh->AddTriangle(vertices[1], outer, vertices[2]);
    // A separate component supplies pairs of vertices that both have half-edges but no edge
    // between them.
    VykHalfEdgeVertex* far[3] = {V(5, 5), V(6, 5), V(5, 6)};
    mesh->AddTriangle(far[0], far[1], far[2]);
    vertices.push_back(outer);
    vertices.insert(vertices.end(), far, far + 3);
    ASSERT_EQ(CheckMesh(*mesh), "");
    int found = 0;
    for (VykHalfEdgeVertex* a : vertices) {
        for (VykHalfEdgeVertex* b : vertices) {
            // The reference answer uses only half-edges leaving a. Across a boundary edge one
            // order of the pair finds a half-edge and the other order expects null.
            VykHalfEdge* expected = nullptr;
            for (VykHalfEdge* h : Star(a)) {
                if (VykHalfEdgeDestination(h) == b) {
                    expected = h;
                    break;
                }
            }
            EXPECT_EQ(mesh->FindHalfEdge(a, b), expected);
            found += expected != nullptr;
        }
    }
    // The count, 27 here, proves that the comparison did not pass merely because both sides were
    // null.
    EXPECT_EQ(found, 3 * (ring + 2)); // every half-edge of the nine triangles
}

TEST_F(VykHalfEdgeMeshTest, AddTriangleMatchesOnlyOppositeNeighbours)
{
    VykHalfEdgeVertex* a = V(0, 0);
    VykHalfEdgeVertex* b = V(1, 0);
    VykHalfEdgeVertex* c = V(0, 1);
    VykHalfEdgeVertex* d = V(1, 1);
    VykHalfEdgeFace* f = mesh->AddTriangle(a, b, c);
    VykHalfEdgeFace* g = mesh->AddTriangle(b, d, c);
    int pairs = 0;
    for (VykHalfEdge* h = mesh->GetFirstHalfEdge(); h; h = h->listNext)
        pairs += h->twin != nullptr;
    // The loop counts half-edges that have a twin, so the one shared edge between b and c
    // contributes two.
    EXPECT_EQ(pairs, 2);
    EXPECT_NE(mesh->FindSharedHalfEdge(f, g), nullptr);
    // The same direction as f's a->b over the shared edge: no twin.
    VykHalfEdgeFace* parallel = mesh->AddTriangle(a, b, V(6, 6));
    EXPECT_EQ(parallel->halfEdge->twin, nullptr);
    EXPECT_EQ(CheckMesh(*mesh), "");
}

TEST_F(VykHalfEdgeMeshTest, InsertVertexInFaceMakesATriangleFan)
{
    VykHalfEdgeVertex* a = V(0, 0);
    VykHalfEdgeVertex* b = V(1, 0);
    VykHalfEdgeVertex* c = V(0, 1);
    VykHalfEdgeVertex* d = V(1, 1);
    VykHalfEdgeFace* f = mesh->AddTriangle(a, b, c);
    mesh->AddTriangle(b, d, c);
    VykHalfEdge* bc = mesh->FindHalfEdge(b, c);
    VykHalfEdge* twinBefore = bc->twin;
    VykHalfEdgeVertex* m = mesh->InsertVertexInFace(f, 0.3, 0.3, 0);
    // Two triangles become four because the one that receives the vertex is replaced by three. The
    // three new spokes add two half-edges each, taking the count from 6 to 12.
    EXPECT_EQ(mesh->GetFaceCount(), 4);
    EXPECT_EQ(mesh->GetHalfEdgeCount(), 12);
    // The outer sides of the split face survive as the same objects, so pointers to them and their
    // pairing with the neighbour stay valid.
    EXPECT_EQ(bc->twin, twinBefore);
    EXPECT_EQ(mesh->VertexDegree(m), 3);
    for (VykHalfEdge* h : Star(m)) {
        ASSERT_NE(h->twin, nullptr);
        EXPECT_EQ(mesh->FaceSideCount(h->face), 3);
    }
    EXPECT_EQ(CheckMesh(*mesh), "");
}

TEST_F(VykHalfEdgeMeshTest, FlipTurnsTheDiagonalOrRefusesWithoutChange)
{
    VykHalfEdgeVertex* a = V(0, 0);
    VykHalfEdgeVertex* b = V(1, 1);
    VykHalfEdgeVertex* c = V(0, 1);
    VykHalfEdgeVertex* d = V(1, 0);
    mesh->AddTriangle(a, b, c);
    mesh->AddTriangle(b, a, d);
    VykHalfEdge* ab = mesh->FindHalfEdge(a, b);
    ASSERT_TRUE(mesh->FlipEdge(ab));
    // The flip reuses the half-edge object: ab left a for b before and leaves c for d afterwards.
    // A pointer kept across a flip therefore stays valid but names different ends.
    EXPECT_EQ(ab->origin, c);
    EXPECT_EQ(ab->next->origin, d);
    EXPECT_EQ(mesh->FindHalfEdge(a, b), nullptr);
    EXPECT_EQ(CheckMesh(*mesh), "");
    EXPECT_FALSE(mesh->FlipEdge(mesh->GetFirstFace()->halfEdge->next)); // a boundary half-edge
}

TEST_F(VykHalfEdgeMeshTest, RefusedFlipOnAClosedSurfaceChangesNoLink)
{
    VykHalfEdgeVertex* a = V(0, 0);
    VykHalfEdgeVertex* b = V(1, 0);
    VykHalfEdgeVertex* c = V(0, 1);
    // Distinct from a despite the equal coordinates. The four triangles close the surface, so
    // flipping a-b would join c and d a second time, and the flip has to be refused.
    VykHalfEdgeVertex* d = V(0, 0); // a tetrahedron's surface: c and d are joined
    mesh->AddTriangle(a, b, c);
    mesh->AddTriangle(b, a, d);
    mesh->AddTriangle(c, b, d);
    mesh->AddTriangle(a, c, d);
    ASSERT_EQ(CheckMesh(*mesh), "");
    // The half-edges are copied by value, since the pointers alone would show the state after the
    // call. The later comparison goes by list position, so a reordered list would fail as well.
    std::vector<VykHalfEdge> before;
    for (VykHalfEdge* h = mesh->GetFirstHalfEdge(); h; h = h->listNext)
        before.push_back(*h);
    std::vector<VykHalfEdge*> anchors = {a->halfEdge, b->halfEdge, c->halfEdge, d->halfEdge};
    EXPECT_FALSE(mesh->FlipEdge(mesh->FindHalfEdge(a, b)));
    size_t i = 0;
    for (VykHalfEdge* h = mesh->GetFirstHalfEdge(); h; h = h->listNext, ++i) {
        EXPECT_EQ(h->origin, before[i].origin);
        EXPECT_EQ(h->next, before[i].next);
        EXPECT_EQ(h->twin, before[i].twin);
        EXPECT_EQ(h->face, before[i].face);
    }
    EXPECT_EQ(anchors, (std::vector<VykHalfEdge*>{a->halfEdge, b->halfEdge, c->halfEdge, d->halfEdge}));
}

TEST_F(VykHalfEdgeMeshTest, JoinSplitAndRemove)
{
    VykHalfEdgeVertex* a = V(0, 0);
    VykHalfEdgeVertex* b = V(1, 0);
    VykHalfEdgeVertex* c = V(1, 1);
    VykHalfEdgeVertex* d = V(0, 1);
    mesh->AddTriangle(a, b, c);
    mesh->AddTriangle(a, c, d);
    EXPECT_FALSE(mesh->JoinFaces(nullptr));
    // A boundary side has no face beyond it to join with.
    EXPECT_FALSE(mesh->JoinFaces(mesh->FindHalfEdge(a, b)));
    ASSERT_TRUE(mesh->JoinFaces(mesh->FindHalfEdge(a, c)));
    EXPECT_EQ(mesh->GetFaceCount(), 1);
    // Joining drops the shared edge with both its half-edges: 6 - 2 = 4, the sides of the quad.
    EXPECT_EQ(mesh->GetHalfEdgeCount(), 4);
    EXPECT_EQ(mesh->FaceSideCount(mesh->GetFirstFace()), 4);
    EXPECT_EQ(CheckMesh(*mesh), "");

    VykHalfEdgeFace* quad = mesh->GetFirstFace();
    EXPECT_EQ(mesh->SplitFace(quad, a, b), nullptr); // neighbours
    EXPECT_EQ(mesh->SplitFace(quad, a, a), nullptr);
    VykHalfEdge* bd = mesh->SplitFace(quad, b, d);
    ASSERT_NE(bd, nullptr);
    // The returned half-edge runs from the first vertex passed to the second, and its twin runs
    // back.
    EXPECT_EQ(bd->origin, b);
    EXPECT_EQ(bd->twin->origin, d);
    EXPECT_EQ(mesh->GetFaceCount(), 2);
    EXPECT_EQ(CheckMesh(*mesh), "");

    const int32_t before = mesh->GetHalfEdgeCount();
    mesh->SplitEdge(mesh->FindHalfEdge(a, b), 0.5, 0, 0); // boundary
    // A boundary edge has one half-edge to divide, so the count grows by one. The interior edge
    // below has two and adds two more, giving before + 3.
    EXPECT_EQ(mesh->GetHalfEdgeCount(), before + 1);
    VykHalfEdgeVertex* m = mesh->SplitEdge(bd, 0.5, 0.5, 0); // interior
    EXPECT_EQ(mesh->GetHalfEdgeCount(), before + 3);
    for (VykHalfEdge* h : Star(m))
        EXPECT_NE(h->twin, nullptr);
    EXPECT_EQ(CheckMesh(*mesh), "");

    // The head is fetched again on each pass because the removed face must not be used any more.
    while (mesh->GetFirstFace())
        mesh->RemoveFace(mesh->GetFirstFace());
    EXPECT_EQ(mesh->GetHalfEdgeCount(), 0);
    EXPECT_EQ(mesh->GetFirstHalfEdge(), nullptr);
    // Removing faces releases half-edges but leaves vertices: the four corners and the two split
    // points remain, with their anchors reset to null.
    EXPECT_EQ(mesh->GetVertexCount(), 6);
    for (VykHalfEdgeVertex* v = mesh->GetFirstVertex(); v; v = v->next)
        EXPECT_EQ(v->halfEdge, nullptr);
}

TEST_F(VykHalfEdgeMeshTest, RandomEditsKeepEveryLinkConsistent)
{
    // The fixed seed makes a failure repeatable. Values are reduced with the remainder operator
    // because the standard fixes the generator's output but not that of its distributions.
    std::mt19937 random(26);
    VykHalfEdgeVertex* a = V(0, 0);
    VykHalfEdgeVertex* b = V(10, 0);
    VykHalfEdgeVertex* c = V(0, 10);
    mesh->AddTriangle(a, b, c);
    auto pickHalfEdge = [&]() {
        std::vector<VykHalfEdge*> all;
        for (VykHalfEdge* h = mesh->GetFirstHalfEdge(); h; h = h->listNext)
            all.push_back(h);
        return all.empty() ? nullptr : all[random() % all.size()];
    };
    auto pickFace = [&]() {
        std::vector<VykHalfEdgeFace*> all;
        for (VykHalfEdgeFace* f = mesh->GetFirstFace(); f; f = f->next)
            all.push_back(f);
        return all.empty() ? nullptr : all[random() % all.size()];
    };
    // Counts applied operations where an edit can be refused or skipped; entries 0, 2 and 6 stay
    // at zero.
    int done[7] = {};
    for (int step = 0; step < 1500; ++step) {
        const int op = static_cast<int>(random() % 7);
        VykHalfEdgeFace* f = pickFace();
        VykHalfEdge* h = pickHalfEdge();
        // Removing faces can empty the mesh, and the operations below need a face and a half-edge,
        // so the step adds a triangle instead.
        if (!f || !h) {
            mesh->AddTriangle(V(0, 0), V(1, 0), V(0, 1));
            continue;
        }
        switch (op) {
        case 0:
            mesh->InsertVertexInFace(f, 1, 1, 0);
            break;
        case 1:
            done[1] += mesh->FlipEdge(h);
            break;
        case 2:
            mesh->SplitEdge(h, 2, 2, 0);
            break;
        case 3: {
            const int32_t n = mesh->FaceSideCount(f);
            // Two steps along a triangle lead to a neighbour of the starting vertex, which cannot
            // be split off. Four sides are the least that have an opposite vertex.
            if (n >= 4) {
                VykHalfEdge* r = f->halfEdge;
                VykHalfEdge* s = r->next->next;
                done[3] += mesh->SplitFace(f, r->origin, s->origin) != nullptr;
            }
            break;
        }
        case 4:
            done[4] += mesh->JoinFaces(h);
            break;
        case 5:
            // Removal applies in only a quarter of its draws, about one step in 28, so it seldom
            // undoes the growth from the other edits.
            if (random() % 4 == 0) {
                mesh->RemoveFace(f);
                ++done[5];
            }
            break;
        case 6: {
            VykHalfEdgeVertex* v = V(3, 3);
            mesh->AddTriangle(h->origin, v, h->next->origin); // reversed: may twin with h
            break;
        }
        }
        const std::string broken = CheckMesh(*mesh);
        // The check runs after each edit and stops at the first failure, so the step and operation
        // printed are those that broke the link.
        ASSERT_EQ(broken, "") << "step " << step << " operation " << op;
    }
    // Without these the run could pass with the edits refused throughout.
    EXPECT_GT(done[1], 0);
    EXPECT_GT(done[3], 0);
    EXPECT_GT(done[4], 0);
    EXPECT_GT(done[5], 0);

    VykHalfEdgeMeshHandle copy;
    VykHalfEdgeMesh::CopyMaps maps;
    VykHalfEdgeMesh::CopyWithMaps(copy, handle, maps);
    ASSERT_NE(copy.mesh, nullptr);
    EXPECT_EQ(CheckMesh(*copy.mesh), "");
    EXPECT_EQ(copy.mesh->GetHalfEdgeCount(), mesh->GetHalfEdgeCount());
    EXPECT_EQ(copy.mesh->GetFaceCount(), mesh->GetFaceCount());
    EXPECT_EQ(copy.mesh->GetVertexCount(), mesh->GetVertexCount());
    // Maps lead from source elements to their copies. The at() lookup throws for a missing entry,
    // so an incomplete map fails the test and does not yield a null that might compare equal.
    for (const auto& [source, c] : maps.halfEdges) {
        EXPECT_EQ(c->next, maps.halfEdges.at(source->next));
        EXPECT_EQ(c->twin, source->twin ? maps.halfEdges.at(source->twin) : nullptr);
        EXPECT_EQ(c->origin, maps.vertices.at(source->origin));
        EXPECT_EQ(c->face, maps.faces.at(source->face));
    }
    // Both lists are walked side by side, which shows that the copy keeps the order of the source.
    const VykHalfEdge* s = mesh->GetFirstHalfEdge();
    for (const VykHalfEdge* ch = copy.mesh->GetFirstHalfEdge(); ch; ch = ch->listNext, s = s->listNext)
        EXPECT_EQ(ch, maps.halfEdges.at(s));
    // The fixture destroys only its own handle, so the copy has to be released here.
    VykHalfEdgeMesh::Destroy(copy);
    EXPECT_EQ(copy.mesh, nullptr);
}

// Whether every half-edge leaving v is reached by v's star: the contract of
// the operations that re-point or release a vertex through its star.
bool StarCoversVertex(const VykHalfEdgeMesh& mesh, VykHalfEdgeVertex* v)
{
    // Two fans that touch only at v form separate stars, and the walk from the anchor sees just
    // one of them. The pass over the whole half-edge list finds what it missed.
    std::set<const VykHalfEdge*> star;
    for (VykVertexStar s(mesh, v); s.current; s.Next())
        star.insert(s.current);
    for (const VykHalfEdge* h = mesh.GetFirstHalfEdge(); h; h = h->listNext) {
        if (h->origin == v && !star.count(h))
            return false;
    }
    return true;
}

TEST_F(VykHalfEdgeMeshTest, RandomEditsOfTheSecondGroupKeepEveryLinkConsistent)
{
    std::mt19937 random(2611);
    // Serves the three lists alike: next is a pointer to the member that links the given element
    // type. An empty list yields null.
    auto pick = [&](auto first, auto next) {
        std::vector<decltype(first)> all;
        for (auto e = first; e; e = e->*next)
            all.push_back(e);
        return all.empty() ? nullptr : all[random() % all.size()];
    };
    auto covered = [&](std::initializer_list<VykHalfEdgeVertex*> vertices) {
        for (VykHalfEdgeVertex* v : vertices) {
            if (!StarCoversVertex(*mesh, v))
                return false;
        }
        return true;
    };
    constexpr int kOperations = 13;
    int done[kOperations] = {};
    for (int step = 0; step < 1500; ++step) {
        // Rebuilds the mesh when it is nearly used up or has grown past 200 half-edges, which
        // bounds the cost of the checks. The empty mesh of the first step takes this path too.
        if (mesh->GetFaceCount() < 4 || mesh->GetHalfEdgeCount() > 200) {
            VykHalfEdgeMesh::Destroy(handle);
            VykHalfEdgeMesh::Create(handle);
            // The old pointer died with the destroyed mesh, and V() below adds through this one.
            mesh = handle.mesh;
            VykHalfEdgeVertex* corners[4] = {V(0, 0), V(9, 0), V(9, 9), V(0, 9)};
            VykHalfEdgeFace* f = mesh->AddQuad(corners[0], corners[1], corners[2], corners[3]);
            mesh->InsertVertexInFace(f, 4, 4, 0);
        }
        const int op = static_cast<int>(random() % kOperations);
        VykHalfEdgeFace* f = pick(mesh->GetFirstFace(), &VykHalfEdgeFace::next);
        VykHalfEdge* h = pick(mesh->GetFirstHalfEdge(), &VykHalfEdge::listNext);
        VykHalfEdgeVertex* v = pick(mesh->GetFirstVertex(), &VykHalfEdgeVertex::next);
        bool ok = false;
        switch (op) {
        case 0: // grow
            mesh->InsertVertexInFace(f, 1, 1, 0);
            ok = true;
            break;
        case 1:
            ok = mesh->SplitFaceAtHalfEdges(f->halfEdge, f->halfEdge->next->next) != nullptr;
            break;
        case 2:
            ok = mesh->AddEar(h->face, h, 5, 5, 0) != nullptr;
            break;
        case 3: {
            VykHalfEdge* e = f->halfEdge;
            // Picks either the next vertex or the one two steps on, with zero to three chain
            // points, so neighbours and empty chains are tried as well.
            VykHalfEdgeVertex* q = (random() % 2 ? e->next->next : e->next)->origin;
            const std::vector<VykGeoPoint3> chain(random() % 4, VykGeoPoint3{2, 2, 0});
            ok = mesh->InsertChain(f, e->origin, q, chain) != nullptr;
            break;
        }
        case 4:
            if (v->halfEdge && covered({v})) {
                // Success is read from the vertex count and not from the returned face.
                const int32_t before = mesh->GetVertexCount();
                mesh->RemoveVertex(v);
                ok = mesh->GetVertexCount() < before;
            }
            break;
        case 5:
            if (mesh->FaceSideCount(h->face) == 3 && h->next->next->twin) {
                // In a triangle, h->next->next runs from c.v back to h->origin. The guard below
                // skips faces where these are the same vertex, since such a side has no two ends
                // to merge.
                const VykHalfEdgeMesh::Collapse c{VykHalfEdgeDestination(h->next), h, h->next, h->face};
                if (c.v != h->origin && covered({c.v}))
                    ok = mesh->CollapseEdge(c) != nullptr;
            }
            break;
        case 6:
            if (v->halfEdge && covered({v}))
                ok = mesh->RemoveDegreeTwoVertex(v);
            break;
        case 7:
            if (covered({h->origin}))
                ok = mesh->DetachAtHalfEdge(h->origin, h) != nullptr;
            break;
        case 8: {
            VykHalfEdge* g = pick(mesh->GetFirstHalfEdge(), &VykHalfEdge::listNext);
            // The two half-edges must meet at one vertex: g arrives where h leaves.
            if (VykHalfEdgeDestination(g) == h->origin && covered({h->origin}))
                ok = mesh->DetachBetween(g, h) != nullptr;
            break;
        }
        case 9:
            // A cut can double both ends, so the stars of both have to be complete.
            if (covered({h->origin, VykHalfEdgeDestination(h)}))
                ok = mesh->CutEdge(h);
            break;
        case 10: {
            VykHalfEdge* g = pick(mesh->GetFirstHalfEdge(), &VykHalfEdge::listNext);
            // Only two different boundary half-edges are offered; whether their positions and ends
            // fit is left to the operation.
            if (!g->twin && !h->twin && g != h && covered({h->origin, VykHalfEdgeDestination(h)}))
                ok = mesh->StitchEdges(g, h);
            break;
        }
        case 11:
            ok = mesh->InsertHalfEdgeAfter(h, v) != nullptr;
            break;
        case 12:
            ok = mesh->JoinFaces(h);
            break;
        }
        done[op] += ok;
        const std::string broken = CheckMesh(*mesh);
        ASSERT_EQ(broken, "") << "step " << step << " operation " << op;
    }
    // Starts at 1 because operation 0 reports success unconditionally.
    for (int op = 1; op < kOperations; ++op)
        EXPECT_GT(done[op], 0) << "operation " << op << " never applied";
}

TEST_F(VykHalfEdgeMeshTest, SecondGroupEdgeCases)
{
    // An ear on a square's side: one more face, four more half-edges, twins paired.
    VykHalfEdgeVertex* a = V(0, 0);
    VykHalfEdgeVertex* b = V(1, 0);
    VykHalfEdgeVertex* c = V(1, 1);
    VykHalfEdgeVertex* d = V(0, 1);
    VykHalfEdgeFace* square = mesh->AddQuad(a, b, c, d);
    VykHalfEdge* ab = mesh->FindHalfEdge(a, b);
    VykHalfEdgeVertex* m = mesh->AddEar(square, ab, 0.5, 0.2, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mesh->GetFaceCount(), 2);
    EXPECT_EQ(mesh->GetHalfEdgeCount(), 8);
    // The ear takes over the side a-b, and the square gets a-m and m-b in its place: 4 - 1 + 2 =
    // 5. The half-edge ab itself now belongs to the ear.
    EXPECT_EQ(mesh->FaceSideCount(square), 5);
    EXPECT_EQ(mesh->FaceSideCount(ab->face), 3);
    EXPECT_EQ(mesh->FindHalfEdge(a, m)->twin, mesh->FindHalfEdge(m, a));
    EXPECT_EQ(CheckMesh(*mesh), "");
    // The vertex in the middle of a-m-b goes again only when no triangle would collapse.
    EXPECT_FALSE(mesh->RemoveDegreeTwoVertex(m));

    // A chain across the square's pentagon from d to b runs d, points, b in order.
    VykHalfEdgeFace* across = mesh->InsertChain(square, d, b, {{0.3, 0.6, 0}, {0.6, 0.4, 0}});
    ASSERT_NE(across, nullptr);
    std::vector<double> xs;
    // The limit of four values keeps the walk from circling the face, and a null start gives an
    // empty list that fails the comparison.
    for (VykHalfEdge* e = mesh->FindFaceHalfEdge(across, b); e && xs.size() < 4; e = e->next)
        xs.push_back(e->origin->x);
    EXPECT_EQ(xs, (std::vector<double>{1, 0.6, 0.3, 0})); // across runs b back to d
    EXPECT_EQ(CheckMesh(*mesh), "");

    // A vertex inside three triangles gives way to one triangle over its neighbours.
    VykHalfEdgeMeshHandle other;
    VykHalfEdgeMesh::Create(other);
    VykHalfEdgeMesh& fan = *other.mesh;
    VykHalfEdgeVertex* p = fan.AddVertex(0, 0, 0);
    VykHalfEdgeVertex* q = fan.AddVertex(4, 0, 0);
    VykHalfEdgeVertex* r = fan.AddVertex(0, 4, 0);
    VykHalfEdgeFace* t = fan.AddTriangle(p, q, r);
    VykHalfEdgeVertex* centre = fan.InsertVertexInFace(t, 1, 1, 0);
    VykHalfEdgeFace* merged = fan.RemoveVertex(centre);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(fan.GetFaceCount(), 1);
    EXPECT_EQ(fan.GetVertexCount(), 3);
    EXPECT_EQ(fan.FaceSideCount(merged), 3);
    EXPECT_EQ(CheckMesh(fan), "");

    // Cutting an edge of two triangles and stitching it again restores the pair.
    VykHalfEdgeVertex* s = fan.AddVertex(4, 4, 0);
    fan.AddTriangle(r, q, s);
    VykHalfEdge* qr = fan.FindHalfEdge(q, r);
    ASSERT_NE(qr->twin, nullptr);
    ASSERT_TRUE(fan.CutEdge(qr));
    // Both ends of the edge lay on the outline, so the cut doubles q and r and the count rises
    // from 4 to 6.
    EXPECT_EQ(fan.GetVertexCount(), 6);
    EXPECT_EQ(qr->twin, nullptr);
    EXPECT_EQ(CheckMesh(fan), "");
    VykHalfEdge* loose = nullptr;
    for (VykHalfEdge* e = fan.GetFirstHalfEdge(); e; e = e->listNext)
        loose = e->face != qr->face && e->origin->x == 0 && VykHalfEdgeDestination(e)->x == 4 ? e : loose;
    ASSERT_NE(loose, nullptr);
    ASSERT_TRUE(fan.StitchEdges(qr, loose));
    // Stitching merges the doubled ends again, back to 4 vertices.
    EXPECT_EQ(fan.GetVertexCount(), 4);
    EXPECT_EQ(qr->twin, loose);
    EXPECT_EQ(CheckMesh(fan), "");
    VykHalfEdgeMesh::Destroy(other);
}

TEST_F(VykHalfEdgeMeshTest, QueriesAndCentroid)
{
    VykHalfEdgeVertex* a = V(0, 0);
    VykHalfEdgeVertex* b = V(3, 0);
    VykHalfEdgeVertex* c = V(0, 3);
    VykHalfEdgeFace* f = mesh->AddTriangle(a, b, c);
    VykHalfEdge* ab = mesh->FindHalfEdge(a, b);
    VykHalfEdge* bc = mesh->FindHalfEdge(b, c);
    EXPECT_EQ(VykHalfEdgeMesh::CommonVertex(ab, bc), b);
    // Two edges sharing both ends have no single common vertex, so the answer is null.
    EXPECT_EQ(VykHalfEdgeMesh::CommonVertex(ab, ab), nullptr);
    EXPECT_TRUE(VykHalfEdgeMesh::HasEndpoint(ab, b));
    EXPECT_FALSE(VykHalfEdgeMesh::HasEndpoint(ab, c));
    EXPECT_EQ(mesh->FindCommonFace(a, c), f);
    double centroid[3];
    mesh->FaceCentroid(f, centroid);
    // The mean of the corners: (0 + 3 + 0) / 3 = 1 in x and likewise in y.
    EXPECT_EQ(centroid[0], 1.0);
    EXPECT_EQ(centroid[1], 1.0);
    VykVertexStar boundary = mesh->StartBoundaryStar(a);
    ASSERT_NE(boundary.current, nullptr);
    // The star begins at a half-edge without a twin, so a walk from there can cover an open fan in
    // one direction.
    EXPECT_EQ(boundary.current->twin, nullptr);
}

} // namespace vyk_half_edge_mesh_test
