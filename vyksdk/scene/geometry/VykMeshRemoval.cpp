// Removing polygons and edges: the mesh's own arrays and every layer element
// indexed by polygon, corner or edge shift in step. Several polygons go in one
// pass with the result of removing them one by one, the last first.
#include "vyksdk/scene/geometry/VykMesh.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// What removal does to an element for one mapping column.
enum class Rule : uint8_t {
    Untouched,
    IndexOrDirect,        // Index, IndexToDirect: index entries; Direct: direct entries
    IndexOnly,            // Index, IndexToDirect: index entries
    IndexToDirectOrDirect // IndexToDirect: index entries; Direct: direct entries
};

// Indexes both the rules of an ElementRule and the Positions arrays, so this order has to match
// the three-part rows of kElementRules and the places where lists is filled.
enum Column { kByPolygon, kByCorner, kByEdge, kColumnCount };

// One element kind: its type (kTextureChannels / kUVChannels: every texture or
// UV channel) and its rule by polygon, by polygon vertex and by edge.
constexpr int kTextureChannels = -1;
constexpr int kUVChannels = -2;

struct ElementRule
{
    int type;
    Rule rules[kColumnCount];
};

constexpr Rule U = Rule::Untouched;
constexpr Rule ID = Rule::IndexOrDirect;
constexpr Rule IO = Rule::IndexOnly;
constexpr Rule TD = Rule::IndexToDirectOrDirect;

// In the order removal visits them.
constexpr ElementRule kElementRules[] = {
    {eVykLayerElementNormal, {ID, ID, U}},       {eVykLayerElementTangent, {ID, ID, U}},
    {eVykLayerElementBinormal, {ID, ID, U}},     {eVykLayerElementVertexColor, {ID, ID, U}},
    {eVykLayerElementMaterial, {IO, IO, U}},     {kTextureChannels, {ID, ID, U}},
    {kUVChannels, {ID, ID, U}},                  {eVykLayerElementPolygonGroup, {ID, ID, U}},
    {eVykLayerElementSmoothing, {ID, U, TD}},    {eVykLayerElementUserData, {ID, ID, TD}},
    {eVykLayerElementVisibility, {ID, ID, TD}},  {eVykLayerElementEdgeCrease, {U, U, TD}},
};
// Counts from zero to the kTextureChannels row: normal 0, tangent 1, binormal 2, vertex color 3,
// material 4, texture 5. A row put in before it has to raise this number.
constexpr int kTextureRuleIndex = 5;

// Ascending, distinct positions to remove, per column.
struct Positions
{
    const int32_t* items = nullptr;
    int count = 0;
};

// The mapping mode picks the column and with it the list; the reference mode and the rule pick the
// array. In an indexed element the index entries go and the direct values stay, so the remaining
// entries still point at the right value: with indices {0, 1, 0}, removing polygon 1 leaves {0, 0}
// and both direct values in place.
void RemoveFromElement(VykLayerElement* element, const ElementRule& rule, const Positions (&lists)[kColumnCount])
{
    auto* arrays = dynamic_cast<VykLayerElementArraysBase*>(element);
    if (!arrays)
        return;
    int column;
    switch (element->GetMappingMode()) {
    case eVykByPolygon: column = kByPolygon; break;
    case eVykByPolygonVertex: column = kByCorner; break;
    case eVykByEdge: column = kByEdge; break;
    // Other mappings, such as by control point, have no entry per polygon, corner or edge, so
    // nothing shifts.
    default: return;
    }
    const Positions& list = lists[column];
    if (list.count == 0)
        return;
    const VykReferenceMode reference = element->GetReferenceMode();
    const bool indexed = reference == eVykIndex || reference == eVykIndexToDirect;
    bool fromIndex = false;
    bool fromDirect = false;
    switch (rule.rules[column]) {
    case Rule::Untouched: break;
    case Rule::IndexOrDirect:
        fromIndex = indexed;
        fromDirect = reference == eVykDirect;
        break;
    case Rule::IndexOnly: fromIndex = indexed; break;
    // Unlike the two rules above, this one leaves an eVykIndex element alone.
    case Rule::IndexToDirectOrDirect:
        fromIndex = reference == eVykIndexToDirect;
        fromDirect = reference == eVykDirect;
        break;
    }
    if (fromIndex)
        arrays->GetIndexArray().RemoveSorted(list.items, list.count);
    if (!fromDirect)
        return;
    if (rule.type == eVykLayerElementUserData)
        static_cast<VykLayerElementUserData*>(element)->RemoveEntries(list.items, list.count);
    else
        arrays->GetDirectArrayBase().RemoveSorted(list.items, list.count);
}

// Every element kind of the layer in table order; an element that several
// slots hold is edited once.
void RemoveFromLayer(VykLayer* layer, const Positions (&lists)[kColumnCount], std::vector<VykLayerElement*>& done)
{
    // The done list comes from the caller and lives across its layers, so an element shared by two
    // layers is caught as well. A second pass would take out entries that have already moved up:
    // removing position 1 twice from {a, b, c} would lose c as well as b.
    auto visit = [&](VykLayerElement* element, const ElementRule& rule) {
        if (!element || std::find(done.begin(), done.end(), element) != done.end())
            return;
        done.push_back(element);
        RemoveFromElement(element, rule, lists);
    };
    for (const ElementRule& rule : kElementRules) {
        if (rule.type == kTextureChannels || rule.type == kUVChannels) {
            for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel)
                visit(layer->GetLayerElementOfType(channel, rule.type == kUVChannels), rule);
        } else {
            visit(layer->GetLayerElementOfType(rule.type), rule);
        }
    }
}

// The smaller value goes into the high half, so direction does not matter: (7, 3) and (3, 7) both
// give 0x0000000300000007. The step through uint32_t keeps a negative b from spreading its sign
// bits over the other half.
uint64_t PairKey(int32_t a, int32_t b)
{
    if (a > b)
        std::swap(a, b);
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

// Whether two of the values repeat; quadratic for small polygons, sorted for large ones.
bool HasRepeat(const int32_t* values, int count)
{
    constexpr int kSmall = 32;
    if (count <= kSmall) {
        for (int k = 1; k < count; ++k)
            for (int m = 0; m < k; ++m)
                if (values[m] == values[k])
                    return true;
        return false;
    }
    std::vector<int32_t> sorted(values, values + count);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

} // namespace

// Returns the polygon, or -1 when it is out of range. The check has to be here because
// RemovePolygons indexes mPolygons with its entries as given.
int VykMesh::RemovePolygon(int polygon)
{
    if (polygon < 0 || polygon >= mPolygons.GetCount())
        return -1;
    const int32_t list[1] = {polygon};
    RemovePolygons(list, 1);
    return polygon;
}

// Expects ascending, distinct and valid polygon indices, since the list goes on to the element
// arrays as it is. Edges are settled first because finding their points needs the old corners and
// records; the layer elements follow, and the mesh's own arrays shrink last.
void VykMesh::RemovePolygons(const int32_t* polygons, int count)
{
    // Has to come ahead of the element pass, which chooses the array to edit by the reference mode
    // it finds.
    for (int l = 0; l < GetLayerCount(); ++l)
        ConvertMaterialReferenceMode(l);

    const int corners = mPolygonVertices.GetCount();
    const int polygonCount = mPolygons.GetCount();
    std::vector<uint8_t> removedPolygon(size_t(polygonCount), 0);
    std::vector<uint8_t> removedCorner(size_t(corners), 0);
    for (int i = 0; i < count; ++i) {
        const VykMeshPolygon& record = mPolygons[polygons[i]];
        removedPolygon[size_t(polygons[i])] = 1;
        // Records read from a file may reach outside the corners.
        const int64_t begin = std::max<int64_t>(record.first, 0);
        // The sum is taken in 64 bits so that a large first or size cannot overflow. With 10
        // corners, a record at 8 of size 4 marks 8 and 9, and one at -2 of size 4 marks 0 and 1.
        const int64_t end = std::min<int64_t>(int64_t(record.first) + std::max(record.size, 0), corners);
        for (int64_t c = begin; c < end; ++c)
            removedCorner[size_t(c)] = 1;
    }
    // Collected from the flags and not from the records: this gives ascending order however the
    // records lie, and lists a corner once even if two removed polygons cover it.
    VykArray<int32_t> removedCorners;
    removedCorners.Reserve(std::max(1, count * 4));
    for (int c = 0; c < corners; ++c) {
        if (removedCorner[size_t(c)])
            removedCorners.Add(c);
    }
    const int removedTotal = removedCorners.GetCount();
    // keptBefore[c]: the corners before c that stay, so c moves to
    // keptBefore[c]. Only edges need it; polygon records in corner order
    // shift by a running count.
    std::vector<int32_t> keptBefore;
    // Filled on first use. The extra last slot makes a filled table non-empty even without
    // corners, so empty() tells whether it was built. With corners 2 and 3 of 6 removed it holds
    // 0, 1, 2, 2, 2, 3, 4.
    auto buildKeptBefore = [&]() {
        if (!keptBefore.empty())
            return;
        keptBefore.resize(size_t(corners) + 1);
        int kept = 0;
        for (int c = 0; c < corners; ++c) {
            keptBefore[size_t(c)] = kept;
            kept += removedCorner[size_t(c)] ? 0 : 1;
        }
        keptBefore[size_t(corners)] = kept;
    };
    // Turns an old corner number into the new one. Zero and negative values come back unchanged; a
    // number at or past the end drops by the full count, so with 8 corners and 4 removed, 9
    // becomes 5.
    auto shift = [&](int32_t corner) -> int32_t {
        if (corner <= 0)
            return corner;
        if (corner >= corners)
            return corner - removedTotal;
        buildKeptBefore();
        return keptBefore[size_t(corner)];
    };

    // Edges starting in a removed polygon move to the first side of a kept
    // polygon joining the same two points, or go.
    VykArray<int32_t> removedEdges;
    const int edgeCount = mEdges.GetCount();
    int32_t* edges = mEdges.GetArray();
    const int32_t* vertices = mPolygonVertices.GetArray();
    std::unordered_map<uint64_t, int32_t> sideMatch;
    std::vector<uint64_t> edgeKeys(size_t(edgeCount), 0);
    // 1: the edge looks for a side joining its key's points; 2: it has no side and goes.
    std::vector<uint8_t> edgeMoves(size_t(edgeCount), 0);
    // An edge is stored as its starting corner; its other point is that of the next corner in the
    // same polygon. Edges starting at a kept corner just shift later, the others note the pair of
    // points they need.
    for (int e = 0; e < edgeCount; ++e) {
        const int32_t start = edges[e];
        if (start < 0 || start >= corners || !removedCorner[size_t(start)])
            continue;
        const int owner = CornerPolygon(start);
        const int next = owner >= 0 ? NextCorner(owner, start) : -1;
        if (next < 0) {
            edgeMoves[size_t(e)] = 2;
            continue;
        }
        edgeMoves[size_t(e)] = 1;
        edgeKeys[size_t(e)] = PairKey(vertices[start], vertices[next]);
        sideMatch.emplace(edgeKeys[size_t(e)], -1);
    }
    if (!sideMatch.empty()) {
        for (int p = 0; p < polygonCount; ++p) {
            if (removedPolygon[size_t(p)])
                continue;
            const VykMeshPolygon& record = mPolygons[p];
            for (int k = 0; k < record.size; ++k) {
                const int64_t corner = int64_t(record.first) + k;
                // Leaves the polygon at its first corner outside, so a record starting below zero
                // is skipped whole.
                if (corner < 0 || corner >= corners)
                    break;
                const int next = NextCorner(p, int(corner));
                if (next < 0)
                    continue;
                auto found = sideMatch.find(PairKey(vertices[corner], vertices[next]));
                if (found != sideMatch.end() && found->second < 0)
                    found->second = int32_t(corner);
            }
        }
    }
    // A match is still an old corner number, which the shift at the end converts. An edge at
    // removed corner 2 joining points 5 and 9 takes kept corner 7 joining 9 and 5, and with
    // corners 0 to 3 removed it ends as 3. Walking e upward keeps removedEdges ascending.
    for (int e = 0; e < edgeCount; ++e) {
        if (edgeMoves[size_t(e)] == 0)
            continue;
        const int32_t match = edgeMoves[size_t(e)] == 1 ? sideMatch[edgeKeys[size_t(e)]] : -1;
        if (match >= 0)
            edges[e] = match;
        else
            removedEdges.Add(e);
    }

    const Positions lists[kColumnCount] = {{polygons, count},
                                           {removedCorners.GetArray(), removedCorners.GetCount()},
                                           {removedEdges.GetArray(), removedEdges.GetCount()}};
    std::vector<VykLayerElement*> done;
    for (int l = 0; l < GetLayerCount(); ++l)
        RemoveFromLayer(GetLayer(l), lists, done);

    // The mesh's own arrays.
    int32_t* writableVertices = mPolygonVertices.GetArray();
    // The write position is at most c, so a kept value is read before anything lands on its slot.
    int write = 0;
    for (int c = 0; c < corners; ++c) {
        if (!removedCorner[size_t(c)])
            writableVertices[write++] = writableVertices[c];
    }
    mPolygonVertices.Resize(write);
    VykMeshPolygon* records = mPolygons.GetArray();
    write = 0;
    // When the records follow each other in corner order, the corners removed
    // before a record are those of the removed records before it.
    bool ordered = true;
    // Where the next record must begin for the order to hold. Over 7 corners, sizes 3 and 4 at 0
    // and 3 are ordered; with the second record at 4 they are not.
    int64_t expected = 0;
    for (int p = 0; p < polygonCount && ordered; ++p) {
        ordered = records[p].first == expected && records[p].size >= 0;
        expected = int64_t(records[p].first) + std::max(records[p].size, 0);
    }
    ordered = ordered && expected == corners;
    int removedSoFar = 0;
    for (int p = 0; p < polygonCount; ++p) {
        VykMeshPolygon record = records[p];
        if (removedPolygon[size_t(p)]) {
            // With sizes 3, 4 and 3 and polygon 1 removed, the first corner of the last record
            // goes from 7 to 3.
            removedSoFar += ordered ? record.size : 0;
            continue;
        }
        record.first = ordered ? record.first - removedSoFar : shift(record.first);
        records[write++] = record;
    }
    mPolygons.Resize(write);
    write = 0;
    int nextRemoved = 0;
    for (int e = 0; e < edgeCount; ++e) {
        if (nextRemoved < removedEdges.GetCount() && removedEdges[nextRemoved] == e) {
            ++nextRemoved;
            continue;
        }
        edges[write++] = shift(edges[e]);
    }
    mEdges.Resize(write);
}

// Takes the listed edges out of mEdges and out of the by-edge elements of layer 0; polygons and
// corners stay. Returns the number removed, 0 for an empty list, and -1 for a null or invalid list
// or a mesh without layer 0.
int VykMesh::RemoveEdges(const VykArray<int32_t>* list)
{
    if (!list || !GetLayer(0))
        return -1;
    const int count = list->GetCount();
    if (count == 0)
        return 0;
    // Every entry is checked before anything changes.
    const int edgeCount = mEdges.GetCount();
    for (int i = 0; i < count; ++i) {
        const int32_t e = (*list)[i];
        // Entries must rise strictly, so {2, 2} and {3, 1} are refused. The loop below follows the
        // list with one cursor, which would get stuck at an entry out of order.
        if (e < 0 || e >= edgeCount || (i > 0 && e <= (*list)[i - 1]))
            return -1;
    }
    int32_t* edges = mEdges.GetArray();
    int write = 0;
    int next = 0;
    for (int e = 0; e < edgeCount; ++e) {
        if (next < count && (*list)[next] == e) {
            ++next;
            continue;
        }
        edges[write++] = edges[e];
    }
    mEdges.Resize(write);
    const Positions lists[kColumnCount] = {{}, {}, {list->GetArray(), count}};
    std::vector<VykLayerElement*> done;
    RemoveFromLayer(GetLayer(0), lists, done);
    return count;
}

// Hits are added to whatever the list already holds and the result is read from its count, so pass
// an empty list. With stopAtFirst the answer is the return value, not the list.
bool VykMesh::FindDegeneratePolygons(VykArray<int32_t>* list, bool stopAtFirst) const
{
    if (!list)
        return false;
    const int corners = mPolygonVertices.GetCount();
    const int32_t* vertices = mPolygonVertices.GetArray();
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        const VykMeshPolygon& record = mPolygons[p];
        if (record.size < 3) {
            list->Add(p);
            continue;
        }
        // A polygon reaching outside the corners cannot be read: it counts as degenerate.
        bool degenerate = record.first < 0 || int64_t(record.first) + record.size > corners;
        if (!degenerate) {
            const int32_t* own = vertices + record.first;
            for (int k = 0; k < record.size - 1 && !degenerate; ++k)
                degenerate = own[k] == -1;
            degenerate = degenerate || HasRepeat(own, record.size);
        }
        if (!degenerate)
            continue;
        if (stopAtFirst)
            return true;
        list->Add(p);
    }
    return list->GetCount() > 0;
}

bool VykMesh::HasDegeneratePolygons() const
{
    VykArray<int32_t> list;
    return FindDegeneratePolygons(&list, true);
}

// The search walks the polygons upward and adds each at most once, which gives the ascending,
// distinct list that RemovePolygons needs. Returns the number removed.
int VykMesh::RemoveDegeneratePolygons()
{
    VykArray<int32_t> list;
    FindDegeneratePolygons(&list, false);
    if (list.GetCount() > 0)
        RemovePolygons(list.GetArray(), list.GetCount());
    return list.GetCount();
}

void VykMesh::RemovePolygonFromTextureElement(VykLayerElementTexture* element, int polygon, int corner)
{
    RemovePolygonFromElement(element, polygon, corner);
}

void VykMesh::RemovePolygonFromUVElement(VykLayerElementUV* element, int polygon, int corner)
{
    RemovePolygonFromElement(element, polygon, corner);
}

// Edits this one element and leaves the mesh's arrays as they are. The size comes from the
// polygon's record, so the call has to come before that record is removed. The corner is taken as
// given: with corner 6 and size 4, by-corner entries 6 to 9 go.
void VykMesh::RemovePolygonFromElement(VykLayerElement* element, int polygon, int corner)
{
    if (!element || polygon < 0 || polygon >= mPolygons.GetCount())
        return;
    const int size = std::max(mPolygons[polygon].size, 0);
    std::vector<int32_t> cornerList;
    for (int k = 0; k < size && int64_t(corner) + k <= INT32_MAX; ++k)
        cornerList.push_back(corner + k);
    const int32_t polygonList[1] = {polygon};
    const Positions lists[kColumnCount] = {{polygonList, 1}, {cornerList.data(), int(cornerList.size())}, {}};
    // The texture row serves both callers because the UV row has the same rules.
    RemoveFromElement(element, kElementRules[kTextureRuleIndex], lists);
}
