// Conversions between the three ways a mesh says where it is smooth: normals,
// edge smoothing (per edge, 0 hard) and polygon smoothing groups (per polygon,
// a 32-bit mask; polygons sharing a bit are smooth across their common edge).
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vyk_smoothing_detail {

// For each edge the polygons holding one of its sides, and for each polygon
// the edges of its sides in corner order, as offset lists; a side is matched
// to the first edge joining its two control points either way. Sides without
// an edge are left out.
struct Adjacency {
    // Polygons of edge e sit at edgePolygonOffsets[e] up to, not including, edgePolygonOffsets[e +
    // 1]; polygonEdges works the same way per polygon. Each offset list therefore has one entry
    // more than there are edges or polygons, and an empty range is two equal offsets.
    VykArray<int32_t> edgePolygons;
    VykArray<int32_t> edgePolygonOffsets;
    VykArray<int32_t> polygonEdges;
    VykArray<int32_t> polygonEdgeOffsets;

    // Maps control point pairs to edges first, then walks the polygon sides once, filling the
    // polygon lists directly and the edge lists through perEdge, because an edge's polygons turn
    // up scattered over the walk. Any previous contents are replaced.
    void Build(VykMesh* mesh)
    {
        const int edgeCount = mesh->GetMeshEdgeCount();
        const int polygonCount = mesh->GetPolygonCount();
        std::unordered_map<uint64_t, int32_t> byPair;
        mesh->BeginEdgeVertexLookup();
        for (int e = 0; e < edgeCount; ++e) {
            int start = -1;
            int end = -1;
            mesh->GetEdgeVertices(e, start, end);
            // emplace keeps the entry already there, so of several edges joining the same two
            // points the lowest numbered one gets all the sides.
            if (start >= 0 && end >= 0)
                byPair.emplace(Key(start, end), e);
        }
        mesh->EndEdgeVertexLookup();
        std::vector<std::vector<int32_t>> perEdge(static_cast<size_t>(edgeCount));
        polygonEdgeOffsets.Clear();
        polygonEdges.Clear();
        polygonEdgeOffsets.Add(0);
        for (int p = 0; p < polygonCount; ++p) {
            const int n = mesh->GetPolygonSize(p);
            for (int c = 0; c < n; ++c) {
                const int a = mesh->GetPolygonVertex(p, c);
                const int b = mesh->GetPolygonVertex(p, c + 1 == n ? 0 : c + 1);
                const auto found = a >= 0 && b >= 0 ? byPair.find(Key(a, b)) : byPair.end();
                if (found == byPair.end())
                    continue;
                polygonEdges.Add(found->second);
                std::vector<int32_t>& polygons = perEdge[size_t(found->second)];
                // Polygons are walked in ascending order, so comparing with the last entry is
                // enough to list a polygon once per edge, even when two of its sides run along
                // that edge. polygonEdges still gets both sides.
                if (polygons.empty() || polygons.back() != p)
                    polygons.push_back(p);
            }
            polygonEdgeOffsets.Add(polygonEdges.GetCount());
        }
        edgePolygons.Clear();
        edgePolygonOffsets.Clear();
        edgePolygonOffsets.Add(0);
        for (const std::vector<int32_t>& polygons : perEdge) {
            for (int32_t p : polygons)
                edgePolygons.Add(p);
            edgePolygonOffsets.Add(edgePolygons.GetCount());
        }
    }

    // The larger index goes in the high half, so Key(3, 7) and Key(7, 3) both give 7 * 2^32 + 3.
    // Callers filter out negative indices first, as the casts would turn them into huge ones.
    static uint64_t Key(int a, int b)
    {
        const uint32_t lo = static_cast<uint32_t>(a < b ? a : b);
        const uint32_t hi = static_cast<uint32_t>(a < b ? b : a);
        return (static_cast<uint64_t>(hi) << 32) | lo;
    }
};

// The int values of an array (neutral 0 outside it).
std::vector<int32_t> ReadInts(VykLayerElementArrayTemplate<int>& array)
{
    VykLockedArray<int> locked(&array, false);
    std::vector<int32_t> values(static_cast<size_t>(locked.Count()));
    for (int i = 0; i < locked.Count(); ++i)
        values[size_t(i)] = locked.Get(i);
    return values;
}

// Replaces the array's values by the given ones; false when it refuses.
bool WriteInts(VykLayerElementArrayTemplate<int>& array, const std::vector<int32_t>& values)
{
    // The old values are gone from here on, even when the count check below fails, so callers must
    // have copied out whatever they still need.
    array.Clear();
    array.Resize(static_cast<int>(values.size()));
    if (values.empty())
        return true;
    VykLockedArray<int> locked(&array, true);
    if (locked.Count() != static_cast<int>(values.size()))
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        locked.Set(int(i), values[i]);
    return true;
}

// The smoothing element of the numbered smoothing layer when it maps as asked with reference Direct.
VykLayerElementSmoothing* SmoothingOfLayer(VykMesh* mesh, int32_t layer, VykMappingMode mapping)
{
    VykLayer* holder = mesh->GetLayerOfType(layer, eVykLayerElementSmoothing);
    VykLayerElementSmoothing* element = holder ? holder->GetSmoothing() : nullptr;
    if (!element || element->GetMappingMode() != mapping || element->GetReferenceMode() != eVykDirect)
        return nullptr;
    return element;
}

// Edges that already exist are kept as they are; building happens only when the mesh has none.
// False means there is still no edge to work on.
bool EnsureEdges(VykMesh* mesh)
{
    if (mesh->GetMeshEdgeCount() == 0)
        mesh->BuildEdges();
    return mesh->GetMeshEdgeCount() > 0;
}

} // namespace vyk_smoothing_detail

// Gives the polygon the bit unless a polygon across one of its hard edges already holds it, since
// a shared bit would make that edge smooth. The masks change only on success. With polygons 0 and
// 1 joined by a hard edge and masks 1 and 0, bit 1 is refused for polygon 1 while bit 2 is
// accepted.
bool VykTrySmoothingGroupBit(uint32_t bit, VykArray<uint32_t>& masks, int32_t polygon,
                             const VykArray<int32_t>& edgePolygons, const VykArray<int32_t>& edgePolygonOffsets,
                             const VykArray<int32_t>& polygonEdges, const VykArray<int32_t>& polygonEdgeOffsets,
                             const VykArray<int32_t>& edgeSmoothing)
{
    if (polygon < 0 || polygon >= masks.GetCount() || polygon + 1 >= polygonEdgeOffsets.GetCount())
        return false;
    if (masks[polygon] & bit)
        return true;
    for (int32_t i = polygonEdgeOffsets[polygon]; i < polygonEdgeOffsets[polygon + 1]; ++i) {
        if (i < 0 || i >= polygonEdges.GetCount())
            return false;
        const int32_t edge = polygonEdges[i];
        // An edge without a smoothing value counts as hard, the stricter reading. Smooth edges are
        // skipped below because sharing a bit across them does no harm.
        const bool smooth = edge >= 0 && edge < edgeSmoothing.GetCount() && edgeSmoothing[edge] != 0;
        if (smooth || edge < 0 || edge + 1 >= edgePolygonOffsets.GetCount())
            continue;
        for (int32_t j = edgePolygonOffsets[edge]; j < edgePolygonOffsets[edge + 1]; ++j) {
            const int32_t other = j >= 0 && j < edgePolygons.GetCount() ? edgePolygons[j] : -1;
            if (other != polygon && other >= 0 && other < masks.GetCount() && (masks[other] & bit))
                return false;
        }
    }
    masks[polygon] |= bit;
    return true;
}

// Grows regions of polygons over smooth edges and gives each region one bit that no finished
// polygon across its hard edges holds. Smooth edges between two regions are then served by an
// extra bit common to both sides. Returns false when 32 bits are not enough; the element is still
// untouched at that point, as all work happens on local copies.
bool VykGeometryConverter::ComputePolygonSmoothingFromEdgeSmoothing(VykMesh* mesh, int32_t layer)
{
    using namespace vyk_smoothing_detail;
    if (!mesh)
        return false;
    VykLayerElementSmoothing* element = SmoothingOfLayer(mesh, layer, eVykByEdge);
    if (!element || !EnsureEdges(mesh) || mesh->GetPolygonCount() == 0)
        return false;
    Adjacency adjacency;
    adjacency.Build(mesh);
    const int polygonCount = mesh->GetPolygonCount();
    const std::vector<int32_t> values = ReadInts(element->GetDirectArray());
    VykArray<int32_t> smoothing;
    smoothing.Resize(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        smoothing[int(i)] = values[i];
    auto edgeValue = [&](int32_t edge) { return edge >= 0 && edge < smoothing.GetCount() ? smoothing[edge] : 0; };

    VykArray<uint32_t> masks;
    masks.Resize(polygonCount);
    std::vector<char> visited(size_t(polygonCount), 0);
    std::vector<char> queued(size_t(polygonCount), 0);
    // Holds the seed of the region each visited polygon belongs to, which tells a hard edge inside
    // the current region from one towards an earlier region.
    std::vector<int32_t> regionOf(size_t(polygonCount), -1);
    std::vector<int32_t> stack;
    std::vector<int32_t> region;
    std::vector<int32_t> smoothEdges;
    std::vector<int32_t> pushed;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    const auto& po = adjacency.polygonEdgeOffsets;
    const auto& pe = adjacency.polygonEdges;
    const auto& eo = adjacency.edgePolygonOffsets;
    const auto& ep = adjacency.edgePolygons;

    for (int32_t seed = 0; seed < polygonCount; ++seed) {
        if (visited[size_t(seed)])
            continue;
        region.clear();
        pairs.clear();
        uint32_t used = 0;
        bool anySmooth = false;
        stack.assign(1, seed);
        // The stack makes this a depth-first walk. A polygon is tested against the members taken
        // before it, so of two polygons meeting at a hard edge the later one is the one turned
        // away.
        while (!stack.empty()) {
            const int32_t p = stack.back();
            stack.pop_back();
            region.push_back(p);
            visited[size_t(p)] = 1;
            regionOf[size_t(p)] = seed;
            uint32_t neighbours = 0;
            bool conflict = false;
            smoothEdges.clear();
            for (int32_t i = po[p]; i < po[p + 1]; ++i) {
                const int32_t edge = pe[i];
                if (edgeValue(edge) != 0) {
                    smoothEdges.push_back(edge);
                    anySmooth = true;
                    continue;
                }
                for (int32_t j = eo[edge]; j < eo[edge + 1]; ++j) {
                    const int32_t q = ep[j];
                    if (q == p || !visited[size_t(q)])
                        continue;
                    // All members get the same bit, so a hard edge between two of them would come
                    // out smooth. This happens where smooth edges lead around the end of a hard
                    // one.
                    if (regionOf[size_t(q)] == seed)
                        conflict = true;
                    neighbours |= masks[q];
                }
            }
            // The polygon is handed back unvisited and seeds or joins a later region. It stays
            // marked as queued until this region ends, so the walk does not push it again.
            if (conflict) {
                region.pop_back();
                visited[size_t(p)] = 0;
                regionOf[size_t(p)] = -1;
                continue;
            }
            used |= neighbours;
            for (int32_t edge : smoothEdges) {
                for (int32_t j = eo[edge]; j < eo[edge + 1]; ++j) {
                    const int32_t r = ep[j];
                    if (queued[size_t(r)])
                        continue;
                    // A visited polygon that is not queued is from an earlier region or is the
                    // seed, which is never queued. Pairs with the seed settle at once below,
                    // because the first free bit is the region's own and both already hold it.
                    if (visited[size_t(r)]) {
                        pairs.emplace_back(r, p);
                    } else {
                        stack.push_back(r);
                        pushed.push_back(r);
                        queued[size_t(r)] = 1;
                    }
                }
            }
        }
        // Resetting just the pushed entries keeps the cost tied to the region instead of the whole
        // mesh, and frees the polygons turned away for later regions.
        for (int32_t p : pushed)
            queued[size_t(p)] = 0;
        pushed.clear();
        // A polygon with only hard edges needs no group, so it uses up no bit.
        if (!anySmooth)
            continue;
        // Takes the lowest bit free of hard neighbours. If those hold masks 1 and 2, used is 3 and
        // the region gets bit 2, which is mask 4.
        int bit = 0;
        while (bit < 32 && (used & (1u << bit)))
            ++bit;
        if (bit == 32)
            return false;
        // Plain assignment loses nothing: bits are handed only to polygons of finished regions or
        // of this one, and these had none until now.
        for (int32_t p : region)
            masks[p] = 1u << bit;
        // Here p is in this region and r lies across a smooth edge from it. Bits in used are ruled
        // out for p's sake, and the helper checks r's own hard edges before r takes the bit.
        for (const auto& [r, p] : pairs) {
            bool done = false;
            for (int b = 0; b < 32 && !done; ++b) {
                const uint32_t candidate = 1u << b;
                if (used & candidate)
                    continue;
                if (VykTrySmoothingGroupBit(candidate, masks, r, ep, eo, pe, po, smoothing)) {
                    masks[p] |= candidate;
                    done = true;
                }
            }
            if (!done)
                return false;
        }
    }

    std::vector<int32_t> result(static_cast<size_t>(polygonCount));
    for (int p = 0; p < polygonCount; ++p)
        result[size_t(p)] = static_cast<int32_t>(masks[p]);
    // The mapping switches only after every region has its bits, since the earlier failures must
    // leave a valid per-edge element behind.
    element->SetMappingMode(eVykByPolygon);
    return WriteInts(element->GetDirectArray(), result);
}

// An edge becomes smooth when all its polygons share at least one bit: masks 3 and 2 have 2 in
// common and give 1, masks 1 and 2 have nothing in common and give 0.
bool VykGeometryConverter::ComputeEdgeSmoothingFromPolygonSmoothing(VykMesh* mesh, int32_t layer)
{
    using namespace vyk_smoothing_detail;
    if (!mesh)
        return false;
    VykLayerElementSmoothing* element = SmoothingOfLayer(mesh, layer, eVykByPolygon);
    if (!element || !EnsureEdges(mesh))
        return false;
    Adjacency adjacency;
    adjacency.Build(mesh);
    const std::vector<int32_t> masks = ReadInts(element->GetDirectArray());
    const int edgeCount = mesh->GetMeshEdgeCount();
    std::vector<int32_t> result(static_cast<size_t>(edgeCount));
    for (int e = 0; e < edgeCount; ++e) {
        // Starting from all ones makes the first polygon's mask the initial value. A border edge
        // is thus smooth when its single polygon has any bit, and an edge with no polygon comes
        // out smooth. A polygon without a stored mask counts as 0 and makes its edges hard.
        uint32_t common = ~0u;
        for (int32_t j = adjacency.edgePolygonOffsets[e]; j < adjacency.edgePolygonOffsets[e + 1]; ++j) {
            const int32_t p = adjacency.edgePolygons[j];
            common &= p < static_cast<int32_t>(masks.size()) ? static_cast<uint32_t>(masks[size_t(p)]) : 0u;
        }
        result[size_t(e)] = common != 0 ? 1 : 0;
    }
    element->SetMappingMode(eVykByEdge);
    return WriteInts(element->GetDirectArray(), result);
}

// Compares the normals that the two polygons at an edge have at each of its ends. Needs normals
// per control point or per polygon corner, and puts the result in a new smoothing element.
bool VykGeometryConverter::ComputeEdgeSmoothingFromNormals(VykMesh* mesh)
{
    using namespace vyk_smoothing_detail;
    if (!mesh)
        return false;
    VykLayer* normalLayer = mesh->GetLayerOfType(0, eVykLayerElementNormal);
    VykLayerElementNormal* normals = normalLayer ? normalLayer->GetNormals() : nullptr;
    if (!normals || normals->GetReferenceMode() == eVykIndex)
        return false;
    const VykMappingMode mapping = normals->GetMappingMode();
    if (mapping != eVykByControlPoint && mapping != eVykByPolygonVertex)
        return false;
    if (!EnsureEdges(mesh) || mesh->GetPolygonCount() == 0)
        return false;
    const int edgeCount = mesh->GetMeshEdgeCount();
    // With one normal per control point, polygons meeting at an edge cannot differ there, so every
    // edge is smooth. Otherwise edges start hard and must earn a 1 below.
    std::vector<int32_t> values(size_t(edgeCount), mapping == eVykByControlPoint ? 1 : 0);

    if (mapping == eVykByPolygonVertex) {
        std::map<std::pair<int32_t, int32_t>, int32_t> byPair;
        mesh->BeginEdgeVertexLookup();
        for (int e = 0; e < edgeCount; ++e) {
            int start = -1;
            int end = -1;
            mesh->GetEdgeVertices(e, start, end);
            // The key keeps the edge's direction, unlike Adjacency, because the corners must later
            // be matched to its start and end points.
            byPair.emplace(std::make_pair(start, end), e);
        }
        mesh->EndEdgeVertexLookup();
        // Per edge up to two sides, each the corners at its start and end points.
        struct Sides {
            int32_t count = 0;
            int32_t corners[2][2] = {{0, 0}, {0, 0}};
        };
        std::vector<Sides> sides(static_cast<size_t>(edgeCount));
        const int32_t* pv = mesh->GetPolygonVertices();
        const int pvCount = mesh->GetPolygonVertexCount();
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            const int f = mesh->GetPolygonVertexIndex(p);
            const int n = mesh->GetPolygonSize(p);
            // Comparing n with pvCount - f avoids the sum f + n and skips polygons whose corners
            // would run past the vertex array.
            if (f < 0 || n < 1 || n > pvCount - f)
                continue;
            for (int c = 0; c < n; ++c) {
                const int i = f + c;
                const int j = f + (c + 1 == n ? 0 : c + 1);
                int32_t from = i;
                int32_t to = j;
                auto found = byPair.find({pv[i], pv[j]});
                if (found == byPair.end()) {
                    found = byPair.find({pv[j], pv[i]});
                    // The side runs against the edge, so its corners trade places. For edge (4, 9)
                    // and a side from 9 at corner 10 to 4 at corner 11, from becomes 11 and to
                    // becomes 10.
                    std::swap(from, to);
                }
                if (found == byPair.end())
                    continue;
                Sides& edge = sides[size_t(found->second)];
                if (edge.count < 2) {
                    edge.corners[edge.count][0] = from;
                    edge.corners[edge.count][1] = to;
                }
                // The count stops at 3, meaning more than two sides. Such edges, like border edges
                // with one side, fail the test for exactly 2 further down and stay hard.
                edge.count = edge.count < 2 ? edge.count + 1 : 3;
            }
        }
        VykLockedArray<VykVector4> direct(&normals->GetDirectArray(), false);
        VykLockedArray<int> index;
        const bool indexed = normals->GetReferenceMode() == eVykIndexToDirect;
        if (indexed)
            index.Lock(&normals->GetIndexArray(), false);
        auto normalAt = [&](int32_t corner) { return direct.Get(indexed ? index.Get(corner) : corner); };
        // Compares x, y and z separately with an absolute tolerance and ignores the fourth
        // component. A NaN fails the comparison, which makes the edge hard.
        auto same = [](const VykVector4& a, const VykVector4& b) {
            return std::fabs(a[0] - b[0]) <= 1e-6 && std::fabs(a[1] - b[1]) <= 1e-6 && std::fabs(a[2] - b[2]) <= 1e-6;
        };
        for (int e = 0; e < edgeCount; ++e) {
            const Sides& edge = sides[size_t(e)];
            if (edge.count != 2)
                continue;
            // Both ends must agree: normals that match at the start but split at the end still
            // make the edge hard.
            values[size_t(e)] = same(normalAt(edge.corners[0][0]), normalAt(edge.corners[1][0]))
                                        && same(normalAt(edge.corners[0][1]), normalAt(edge.corners[1][1]))
                                    ? 1
                                    : 0;
        }
    }

    // The new element replaces the old one only once it is complete.
    VykLayerElementSmoothing* element = VykLayerElementSmoothing::Create(mesh, "");
    if (!element)
        return false;
    element->SetMappingMode(eVykByEdge);
    element->SetReferenceMode(eVykDirect);
    if (!WriteInts(element->GetDirectArray(), values)) {
        element->Destroy();
        return false;
    }
    VykLayer* holder = mesh->GetLayerOfType(0, eVykLayerElementSmoothing);
    // Without a layer that holds smoothing, the element goes on layer 0, or on a newly created
    // layer when the mesh has none.
    if (!holder)
        holder = mesh->GetLayer(0) ? mesh->GetLayer(0) : mesh->GetLayer(mesh->CreateLayer());
    if (!holder) {
        element->Destroy();
        return false;
    }
    // The old element is fetched before SetSmoothing, after which the layer would no longer lead
    // to it, and destroyed only once the layer refers to the new one.
    VykLayerElementSmoothing* old = holder->GetSmoothing();
    holder->SetSmoothing(element);
    if (old && old != element)
        old->Destroy();
    return true;
}
