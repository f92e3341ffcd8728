/*
 * Tests the editing operations of a half-edge mesh: adding and removing triangles, splitting,
 * joining, flipping and copying. The fixture creates one mesh through a handle, and after an edit
 * the tests mostly run CheckMesh, which walks the three linked lists and verifies every link
 * between vertices, half-edges and faces. Boundaries have no half-edges of their own: a side
 * without a neighbour just has a null twin. Refused edits must leave the mesh as it was. A long
 * run of random edits then tries the operations in mixed order, and its result also serves as the
 * source for the copy test.
 */
#include "vyksdk/conversion/tessellation/VykHalfEdgeMesh.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace vyk_half_edge_mesh_test {

// Checks every link of the mesh; returns the first broken rule, or "".
std::string CheckMesh(const VykHalfEdgeMesh& mesh)
{
    // The sets hold what the lists actually contain. Later checks look a pointer up here before
    // following it, so a link to a removed element is reported instead of being read.
    std::set<const VykHalfEdgeVertex*> vertices;
    std::set<const VykHalfEdge*> halfEdges;
    std::set<const VykHalfEdgeFace*> faces;
    const VykHalfEdgeVertex* pv = nullptr;
    for (const VykHalfEdgeVertex* v = mesh.GetFirstVertex(); v; v = v->next) {
        // A failed insert means the element was met before, so a list that loops back on itself
        // ends here rather than running forever.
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
    if (static_cast<int32_t>(vertices.size()) != mesh.GetVertexCount() ||
        static_cast<int32_t>(halfEdges.size()) != mesh.GetHalfEdgeCount() ||
        static_cast<int32_t>(faces.size()) != mesh.GetFaceCount())
        return "counts";
    // Every half-edge needs a face from the list, so a boundary can't be stored as a half-edge
    // without one.
    for (const VykHalfEdge* h : halfEdges) {
        if (!halfEdges.count(h->next) || !halfEdges.count(h->prev) || h->next->prev != h || h->prev->next != h)
            return "next/prev";
        if (!vertices.count(h->origin) || !faces.count(h->face))
            return "origin/face";
        // The walk around the face is limited by the number of half-edges, because a damaged next
        // chain may enter a cycle that never returns to h.
        const VykHalfEdge* e = h;
        size_t steps = 0;
        do {
            if (e->face != h->face)
                return "loop face";
            e = e->next;
        } while (e != h && ++steps <= halfEdges.size());
        if (e != h)
            return "open loop";
        // Twins must name each other and run in opposite directions: if h goes from a to b, its
        // twin starts at b and the half-edge after the twin starts at a.
        if (h->twin) {
            if (!halfEdges.count(h->twin) || h->twin->twin != h)
                return "twin pair";
            if (h->twin->origin != h->next->origin || h->twin->next->origin != h->origin)
                return "twin ends";
        }
    }
    for (const VykHalfEdgeVertex* v : vertices) {
        // A null anchor is accepted, since an isolated vertex has no outgoing half-edge to name.
        if (v->halfEdge && (!halfEdges.count(v->halfEdge) || v->halfEdge->origin != v))
            return "anchor";
    }
    for (const VykHalfEdgeFace* f : faces) {
        if (!halfEdges.count(f->halfEdge) || f->halfEdge->face != f)
            return "face entry";
    }
    return "";
}

// Owns the mesh through the handle; the plain pointer is a shortcut that is valid only between
// SetUp and TearDown.
struct MeshFixture : ::testing::Test {
    VykHalfEdgeMeshHandle handle;
    VykHalfEdgeMesh* mesh = nullptr;

    void SetUp() override
    {
        VykHalfEdgeMesh::Create(handle);
        mesh = handle.mesh;
    }
    void TearDown() override { VykHalfEdgeMesh::Destroy(handle); }

    VykHalfEdgeVertex* V(double x, double y) { return mesh->AddVertex(x, y, 0.0); }

    // Collects the outgoing half-edges of v in the order the iterator visits them. That order
    // depends on the anchor, so callers compare sets or sizes.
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
    // The fan is open, so a walk that starts at its middle half-edge meets a boundary on one side
    // and must still reach the other. The size check is needed as well, because equal sets would
    // hide a repeated visit.
    for (VykHalfEdge* anchor : all) {
        c->halfEdge = anchor;
        const std::vector<VykHalfEdge*> star = Star(c);
        EXPECT_EQ(std::set<VykHalfEdge*>(star.begin(), star.end()), std::set<VykHalfEdge*>(all.begin(), all.end()));
        EXPECT_EQ(star.size(), 3u);
    }
    EXPECT_TRUE(mesh->IsBoundaryVertex(c));
    VykHalfEdge* out = nullptr;
    VykHalfEdge* in = nullptr;
    mesh->BoundaryHalfEdges(c, out, in);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    // The boundary leaves c towards r[0] and comes back from r[3]. These are the two sides of the
    // fan that no second triangle covers.
    EXPECT_EQ(out->next->origin, r[0]);
    EXPECT_EQ(in->origin, r[3]);
}

TEST_F(VykHalfEdgeMeshTest, AddTriangleMatchesOnlyOppositeNeighbours)
{
    VykHalfEdgeVertex* a = V(0, 0);
    VykHalfEdgeVertex* b = V(1, 0);
    VykHalfEdgeVertex* c = V(0, 1);
    VykHalfEdgeVertex* d = V(1, 1);
    VykHalfEdgeFace* f = mesh->AddTriangle(a, b, c);
    VykHalfEdgeFace* g = mesh->AddTriangle(b, d, c);
    // The loop counts half-edges that have a twin, not edges, so the single shared edge between b
    // and c gives 2.
    int pairs = 0;
    for (VykHalfEdge* h = mesh->GetFirstHalfEdge(); h; h = h->listNext)
        pairs += h->twin != nullptr;
    EXPECT_EQ(pairs, 2);
    // Twins need opposite directions: f runs from b to c and g from c to b.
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
    // The half-edge and its twin are noted first, to show that the insertion keeps the outer sides
    // of the face and doesn't rebuild them.
    VykHalfEdge* bc = mesh->FindHalfEdge(b, c);
    VykHalfEdge* twinBefore = bc->twin;
    VykHalfEdgeVertex* m = mesh->InsertVertexInFace(f, 0.3, 0.3, 0);
    // One of the two faces becomes three, 2 - 1 + 3 = 4. The three new spokes add two half-edges
    // each, 6 + 6 = 12.
    EXPECT_EQ(mesh->GetFaceCount(), 4);
    EXPECT_EQ(mesh->GetHalfEdgeCount(), 12);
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
    // The same half-edge object is turned to join the two opposite corners, so a pointer held by
    // the caller stays valid but now runs from c to d.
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
    // Flipping the edge between a and b would create a second edge between c and d, so it must be
    // refused. Sharing the coordinates of a does no harm, as only the links are tested.
    VykHalfEdgeVertex* d = V(0, 0); // a tetrahedron's surface: c and d are joined
    mesh->AddTriangle(a, b, c);
    mesh->AddTriangle(b, a, d);
    mesh->AddTriangle(c, b, d);
    mesh->AddTriangle(a, c, d);
    ASSERT_EQ(CheckMesh(*mesh), "");
    // The half-edges are copied by value, which keeps their old links for comparison with the live
    // objects after the refused call.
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
    // An edge on the boundary has only one face, so there is nothing to join.
    EXPECT_FALSE(mesh->JoinFaces(mesh->FindHalfEdge(a, b)));
    ASSERT_TRUE(mesh->JoinFaces(mesh->FindHalfEdge(a, c)));
    // Removing the diagonal takes one face and both of its half-edges: 2 - 1 = 1 and 6 - 2 = 4.
    EXPECT_EQ(mesh->GetFaceCount(), 1);
    EXPECT_EQ(mesh->GetHalfEdgeCount(), 4);
    EXPECT_EQ(mesh->FaceSideCount(mesh->GetFirstFace()), 4);
    EXPECT_EQ(CheckMesh(*mesh), "");

    VykHalfEdgeFace* quad = mesh->GetFirstFace();
    // Cutting between neighbours, or from a corner to itself, would leave a face with fewer than
    // three sides.
    EXPECT_EQ(mesh->SplitFace(quad, a, b), nullptr); // neighbours
    EXPECT_EQ(mesh->SplitFace(quad, a, a), nullptr);
    VykHalfEdge* bd = mesh->SplitFace(quad, b, d);
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(bd->origin, b);
    EXPECT_EQ(bd->twin->origin, d);
    EXPECT_EQ(mesh->GetFaceCount(), 2);
    EXPECT_EQ(CheckMesh(*mesh), "");

    const int32_t before = mesh->GetHalfEdgeCount();
    // A boundary edge has one half-edge to divide, so the count grows by 1. The interior edge
    // further down has two, which adds 2 more.
    mesh->SplitEdge(mesh->FindHalfEdge(a, b), 0.5, 0, 0); // boundary
    EXPECT_EQ(mesh->GetHalfEdgeCount(), before + 1);
    VykHalfEdgeVertex* m = mesh->SplitEdge(bd, 0.5, 0.5, 0); // interior
    EXPECT_EQ(mesh->GetHalfEdgeCount(), before + 3);
    for (VykHalfEdge* h : Star(m))
        EXPECT_NE(h->twin, nullptr);
    EXPECT_EQ(CheckMesh(*mesh), "");

    // The first face is fetched again on each pass because the removed one can't be used to find
    // the next.
    while (mesh->GetFirstFace())
        mesh->RemoveFace(mesh->GetFirstFace());
    EXPECT_EQ(mesh->GetHalfEdgeCount(), 0);
    EXPECT_EQ(mesh->GetFirstHalfEdge(), nullptr);
    // Removing faces leaves the vertices: the 4 corners and the 2 split points remain, with no
    // half-edge to anchor them.
    EXPECT_EQ(mesh->GetVertexCount(), 6);
    for (VykHalfEdgeVertex* v = mesh->GetFirstVertex(); v; v = v->next)
        EXPECT_EQ(v->halfEdge, nullptr);
}

TEST_F(VykHalfEdgeMeshTest, RandomEditsKeepEveryLinkConsistent)
{
    // The fixed seed repeats the same edits on every run, so a step number in a failure message
    // can be reproduced. Plain remainders are used because the standard library's distributions
    // may differ between platforms.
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
    // Counts successes by operation number, for operations 1, 3, 4 and 5 only. These can be
    // refused or skipped, so the checks after the loop make sure that each really took place.
    int done[7] = {};
    for (int step = 0; step < 1500; ++step) {
        const int op = static_cast<int>(random() % 7);
        VykHalfEdgeFace* f = pickFace();
        VykHalfEdge* h = pickHalfEdge();
        // Joins and removals can empty the mesh; a new triangle then lets the run go on.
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
            // A cut needs at least four sides. The corners r and s are two steps apart, and in a
            // triangle those would be neighbours.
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
            // Only about one in four of these steps removes a face, so that the mesh has a chance
            // to grow.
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
        // Checking after each edit ties a broken link to the operation that caused it, and the
        // assertion stops the run there.
        const std::string broken = CheckMesh(*mesh);
        ASSERT_EQ(broken, "") << "step " << step << " operation " << op;
    }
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
    // The maps lead from source elements to their copies. Following a link and then mapping must
    // give the same result as mapping and then following the copy's link; a missing twin has to
    // stay null.
    for (const auto& [source, c] : maps.halfEdges) {
        EXPECT_EQ(c->next, maps.halfEdges.at(source->next));
        EXPECT_EQ(c->twin, source->twin ? maps.halfEdges.at(source->twin) : nullptr);
        EXPECT_EQ(c->origin, maps.vertices.at(source->origin));
        EXPECT_EQ(c->face, maps.faces.at(source->face));
    }
    // Both lists are walked in step to show that the copy also keeps the list order.
    const VykHalfEdge* s = mesh->GetFirstHalfEdge();
    for (const VykHalfEdge* ch = copy.mesh->GetFirstHalfEdge(); ch; ch = ch->listNext, s = s->listNext)
        EXPECT_EQ(ch, maps.halfEdges.at(s));
    VykHalfEdgeMesh::Destroy(copy);
    EXPECT_EQ(copy.mesh, nullptr);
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
    // An edge compared with itself shares both ends, so there is no single common vertex and the
    // answer is null.
    EXPECT_EQ(VykHalfEdgeMesh::CommonVertex(ab, ab), nullptr);
    EXPECT_TRUE(VykHalfEdgeMesh::HasEndpoint(ab, b));
    EXPECT_FALSE(VykHalfEdgeMesh::HasEndpoint(ab, c));
    EXPECT_EQ(mesh->FindCommonFace(a, c), f);
    double centroid[3];
    mesh->FaceCentroid(f, centroid);
    // The mean of the corners is (0 + 3 + 0) / 3 = 1 on both axes, which is exact in floating
    // point.
    EXPECT_EQ(centroid[0], 1.0);
    EXPECT_EQ(centroid[1], 1.0);
    // The boundary star has to begin at an outgoing half-edge without a twin; in a lone triangle
    // the one from a to b is the only choice at a.
    VykVertexStar boundary = mesh->StartBoundaryStar(a);
    ASSERT_NE(boundary.current, nullptr);
    EXPECT_EQ(boundary.current->twin, nullptr);
}

} // namespace vyk_half_edge_mesh_test
