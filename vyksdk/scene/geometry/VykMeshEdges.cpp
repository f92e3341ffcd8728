// Mesh edges: the walk that derives them from the polygons, the lookups
// between edges, corners and control points, the edits, and the transient
// caches that make lookups proportional to the corners at one control point.
// Every corner taken from the edge array or the polygon records is checked
// against the corner array before it is read.
#include "vyksdk/scene/geometry/VykMesh.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/kernel/VykManager.h"

#include <set>
#include <unordered_map>
#include <vector>

// Holds two caches: the wrap table, valid while wrapBuilt is set, and the editing tables, valid
// while editing is set. Both are snapshots, so they hold only while the polygon records and the
// corner array stay as they were at the build.
struct VykMeshEdgeState
{
    bool wrapBuilt = false;
    std::vector<int32_t> wrap; // per corner: first corner's point at a polygon's last corner, else -1

    bool editing = false;
    // The pairs of point s are entries cornerOffsets[s] up to, but not including, cornerOffsets[s
    // + 1].
    std::vector<int32_t> cornerOffsets; // control-point count + 1 running sums
    std::vector<int32_t> cornerPairs;   // {polygon, position} pairs, two ints each
    // Indexed by an edge's start point and holding its end points. An edge is entered in one
    // direction only, so a test for a pair has to look both ways.
    std::vector<std::set<int32_t>> neighbours;

    // Per corner: the edge started there (-1 when none).
    std::vector<int32_t> cornerEdges;
};

namespace {

// Edges remembered by a walk, chained per start control point.
class WalkMemory
{
public:
    // Scans the point values once to choose between a dense head table and a hash map for the
    // chains.
    WalkMemory(const int32_t* pv, int corners)
    {
        int low = 0;
        int high = -1;
        for (int i = 0; i < corners; ++i) {
            if (i == 0 || pv[i] < low)
                low = pv[i];
            if (i == 0 || pv[i] > high)
                high = pv[i];
        }
        // Computed in 64 bits because the difference of two ints can overflow int.
        const int64_t span = int64_t(high) - int64_t(low) + 1;
        mLow = low;
        // The dense table is used while it stays in proportion to the corners. With 24 corners the
        // limit is 24 * 4 + 1024 = 1120 heads: points 0 to 7 need 8 and fit, while points 0 to
        // 5000 would need 5001 and go to the map.
        if (span > 0 && span <= int64_t(corners) * 4 + 1024)
            mHeads.assign(size_t(span), -1);
    }

    // Follows the chain of start from the newest entry to the oldest. The match is directional, so
    // a caller who wants either direction asks twice. The start must be one of the values the
    // constructor scanned, since the dense table is indexed without a range check.
    bool Has(int start, int end) const
    {
        for (int ordinal = Head(start); ordinal >= 0; ordinal = mNext[size_t(ordinal)]) {
            if (mEnd[size_t(ordinal)] == end)
                return true;
        }
        return false;
    }

    void Remember(int start, int end)
    {
        const int ordinal = int(mEnd.size());
        mEnd.push_back(end);
        // The old head becomes the successor of the new entry, so it must be read before the head
        // is overwritten below.
        mNext.push_back(Head(start));
        if (!mHeads.empty())
            mHeads[size_t(int64_t(start) - mLow)] = ordinal;
        else
            mSparse[start] = ordinal;
    }

private:
    int Head(int point) const
    {
        if (!mHeads.empty())
            return mHeads[size_t(int64_t(point) - mLow)];
        auto found = mSparse.find(point);
        return found == mSparse.end() ? -1 : found->second;
    }

    int64_t mLow = 0;
    std::vector<int32_t> mHeads;
    std::unordered_map<int32_t, int32_t> mSparse;
    std::vector<int32_t> mEnd;
    std::vector<int32_t> mNext;
};

} // namespace

// ---- Corner helpers -----------------------------------------------------------

int VykMesh::CornerPolygon(int corner) const
{
    // Binary search, which relies on the polygon records being in ascending order of their first
    // corner. With quads starting at 0, 4 and 8, corner 6 probes record 1 first and matches, as 4
    // < 6 < 8. A corner in no polygon gives -1.
    int low = 0;
    int high = mPolygons.GetCount() - 1;
    const VykMeshPolygon* polygons = mPolygons.GetArray();
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const VykMeshPolygon& polygon = polygons[middle];
        if (polygon.first == corner ||
            (polygon.first < corner && int64_t(corner) < int64_t(polygon.first) + polygon.size))
            return middle;
        if (polygon.first > corner)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

// Steps forward inside the polygon and wraps at its end: for first 4 and size 4, corner 5 gives 6
// and corner 7 gives 4. The polygon index is not checked here, so callers pass a valid one. A
// result outside the corner array becomes -1.
int VykMesh::NextCorner(int polygon, int corner) const
{
    const VykMeshPolygon& record = mPolygons[polygon];
    const int64_t next = int64_t(corner) + 1 < int64_t(record.first) + record.size ? int64_t(corner) + 1
                                                                                    : int64_t(record.first);
    return next >= 0 && next < mPolygonVertices.GetCount() ? int(next) : -1;
}

// Mirror of NextCorner: for first 4 and size 4, corner 4 wraps back to 7. The same precondition on
// the polygon index and the same -1 apply.
int VykMesh::PreviousCorner(int polygon, int corner) const
{
    const VykMeshPolygon& record = mPolygons[polygon];
    const int64_t previous =
        corner > record.first ? int64_t(corner) - 1 : int64_t(record.first) + int64_t(record.size) - 1;
    return previous >= 0 && previous < mPolygonVertices.GetCount() ? int(previous) : -1;
}

// Drops the wrap and editing tables together. Resetting the pointer makes a repeated call harmless
// and lets the null tests elsewhere fall back to the uncached paths.
void VykMesh::ReleaseEdgeState()
{
    delete mEdgeState;
    mEdgeState = nullptr;
}

// ---- The edge array -----------------------------------------------------------

bool VykMesh::SetEdgeCount(int count)
{
    if (count < 0)
        return false;
    const int old = mEdges.GetCount();
    if (!mEdges.Resize(count))
        return count == 0;
    // Added entries start at corner 0, which is a real corner index and not a "none" marker, so
    // the caller still has to set each one. When the array shrinks, the loop does not run.
    for (int i = old; i < count; ++i)
        mEdges[i] = 0;
    return true;
}

// Replaces the edge array with the corners the walk reports. The counter's value is not used
// afterwards, but the walk does nothing without one.
void VykMesh::BuildEdges()
{
    mEdges.Clear();
    int32_t counter = 0;
    WalkNewEdges(&mEdges, &counter, eAppendReporter);
}

// Visits the polygon sides in order and reports a side the first time its two points appear
// together. After quad {0, 1, 3, 2}, the side 2-3 that opens quad {2, 3, 5, 4} is skipped, because
// corner 2 already gave 3-2. The target is cast without a check, so its type must match the
// reporter: a VykArray for eAppendReporter, otherwise a std::vector.
void VykMesh::WalkNewEdges(void* target, int32_t* counter, EdgeReporter reporter)
{
    if (!counter)
        return;
    const int corners = mPolygonVertices.GetCount();
    const int32_t* pv = mPolygonVertices.GetArray();
    WalkMemory memory(pv, corners);
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        const VykMeshPolygon record = mPolygons[p];
        for (int64_t c = record.first; c < int64_t(record.first) + record.size; ++c) {
            if (c < 0 || c >= corners)
                continue;
            const int next = NextCorner(p, int(c));
            if (next < 0)
                continue;
            const int a = pv[c];
            const int b = pv[next];
            // Neighbouring polygons often run their common side in opposite directions, so both
            // orders are tested.
            if (memory.Has(a, b) || memory.Has(b, a))
                continue;
            if (reporter == eAppendReporter) {
                auto* array = static_cast<VykArray<int32_t>*>(target);
                array->Add(int32_t(c));
                *counter = array->GetCount();
            } else {
                // Here the table receives the edge's number at its start corner. Corners of
                // repeated sides keep whatever the caller put there.
                auto* table = static_cast<std::vector<int32_t>*>(target);
                if (size_t(c) < table->size())
                    (*table)[size_t(c)] = *counter;
                // Counts even when the corner lies past the table, so a short table does not shift
                // the numbers of later edges.
                ++*counter;
            }
            memory.Remember(a, b);
        }
    }
}

// ---- Lookups ------------------------------------------------------------------

int VykMesh::FindEdge(int start, int end, bool& reversed, int edgeCount) const
{
    // Scans the edges in order and returns the first that joins the two points, whichever way it
    // runs. An edgeCount of -1 searches all edges; any other valid value limits the search to that
    // many from the front. On -1 the reversed flag is left untouched.
    const int points = GetControlPointsCount();
    if (start < 0 || end < 0 || start >= points || end >= points)
        return -1;
    int count = mEdges.GetCount();
    if (edgeCount != -1) {
        if (edgeCount < 0 || edgeCount > count)
            return -1;
        count = edgeCount;
    }
    const int corners = mPolygonVertices.GetCount();
    const int32_t* pv = mPolygonVertices.GetArray();
    for (int i = 0; i < count; ++i) {
        const int c = mEdges[i];
        // Comparing the start point first spares the binary search in CornerPolygon for edges that
        // begin at neither point.
        if (c < 0 || c >= corners || (pv[c] != start && pv[c] != end))
            continue;
        const int polygon = CornerPolygon(c);
        if (polygon < 0)
            continue;
        const int next = NextCorner(polygon, c);
        if (next < 0)
            continue;
        if (pv[c] == start && pv[next] == end) {
            reversed = false;
            return i;
        }
        // In quad {0, 1, 3, 2} the edge stored as corner 2 runs from 3 to 2, so asking for 2 to 3
        // ends here with reversed set.
        if (pv[c] == end && pv[next] == start) {
            reversed = true;
            return i;
        }
    }
    return -1;
}

// Both outputs stay -1 unless both ends can be found, so callers need to test only one of them for
// failure.
void VykMesh::GetEdgeVertices(int edge, int& start, int& end) const
{
    start = -1;
    end = -1;
    if (edge < 0 || edge >= mEdges.GetCount())
        return;
    const int c = mEdges[edge];
    const int corners = mPolygonVertices.GetCount();
    if (c < 0 || c >= corners)
        return;
    const int32_t* pv = mPolygonVertices.GetArray();
    // The wrap table has values only at last corners. A -1 means nothing is recorded there, and
    // the polygon search below gives the answer. The table is indexed by corner, so the corner
    // array must not have grown since the build.
    if (mEdgeState && mEdgeState->wrapBuilt && mEdgeState->wrap[size_t(c)] != -1) {
        start = pv[c];
        end = mEdgeState->wrap[size_t(c)];
        return;
    }
    const int polygon = CornerPolygon(c);
    int next = -1;
    if (polygon >= 0)
        next = NextCorner(polygon, c);
    else if (c + 1 < corners)
        next = c + 1;
    if (next < 0)
        return;
    start = pv[c];
    end = pv[next];
}

// Records, at each polygon's last corner, the point its closing side leads to: a quad on corners 4
// to 7 sets wrap[7] to the point at corner 4. A table already built is kept as it is, so end the
// lookup first to get a fresh one.
void VykMesh::BeginEdgeVertexLookup()
{
    if (!mEdgeState)
        mEdgeState = new VykMeshEdgeState();
    if (mEdgeState->wrapBuilt)
        return;
    const int corners = mPolygonVertices.GetCount();
    mEdgeState->wrap.assign(size_t(corners), -1);
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        const VykMeshPolygon& record = mPolygons[p];
        const int64_t last = int64_t(record.first) + record.size - 1;
        // For size 0 the last corner would be first - 1, a slot that can belong to the polygon
        // before.
        if (record.size < 1 || record.first < 0 || last >= corners)
            continue;
        mEdgeState->wrap[size_t(last)] = mPolygonVertices[record.first];
    }
    mEdgeState->wrapBuilt = true;
}

// Frees the table's memory but keeps the state object, since the editing tables may be living in
// it.
void VykMesh::EndEdgeVertexLookup()
{
    if (!mEdgeState || !mEdgeState->wrapBuilt)
        return;
    mEdgeState->wrap.clear();
    mEdgeState->wrap.shrink_to_fit();
    mEdgeState->wrapBuilt = false;
}

// Gives only the polygon that owns the stored corner; others sharing the edge are found through
// BuildEdgePolygonIncidence.
int VykMesh::GetEdgePolygon(int edge) const
{
    if (edge < 0 || edge >= mEdges.GetCount())
        return -1;
    return CornerPolygon(mEdges[edge]);
}

// Finds the edge under the side that starts at this position, whichever polygon the edge was
// stored from. Between BeginCornerEdgeLookup and EndCornerEdgeLookup it examines just the corners
// at the start point; otherwise it scans the edges through FindEdge.
int VykMesh::GetCornerEdge(int polygon, int position) const
{
    if (polygon < 0 || polygon >= mPolygons.GetCount() || position < 0 || position >= mPolygons[polygon].size)
        return -1;
    const int64_t corner = int64_t(mPolygons[polygon].first) + position;
    if (corner < 0 || corner >= mPolygonVertices.GetCount())
        return -1;
    const int next = NextCorner(polygon, int(corner));
    if (next < 0)
        return -1;
    const int32_t* pv = mPolygonVertices.GetArray();
    const int s = pv[corner];
    const int e = pv[next];
    if (mEdgeState && mEdgeState->editing && !mEdgeState->cornerEdges.empty()) {
        if (s < 0 || s >= int(mEdgeState->cornerOffsets.size()) - 1)
            return -1;
        const std::vector<int32_t>& table = mEdgeState->cornerEdges;
        for (int32_t k = mEdgeState->cornerOffsets[size_t(s)]; k < mEdgeState->cornerOffsets[size_t(s) + 1]; ++k) {
            // The edge may start at this corner or arrive from the previous one. For side 2-3 of
            // quad {2, 3, 5, 4}, the corner of point 2 in quad {0, 1, 3, 2} is corner 3; its
            // previous corner 2 holds point 3, so the edge recorded at corner 2 is the answer.
            const int w = mEdgeState->cornerPairs[size_t(k) * 2];
            const int c = mPolygons[w].first + mEdgeState->cornerPairs[size_t(k) * 2 + 1];
            const int p = PreviousCorner(w, c);
            const int n = NextCorner(w, c);
            // An entry of -1 means the edge of that side starts in another polygon.
            if (p >= 0 && pv[p] == e && table[size_t(p)] >= 0)
                return table[size_t(p)];
            if (n >= 0 && pv[n] == e && table[size_t(c)] >= 0)
                return table[size_t(c)];
        }
        return -1;
    }
    bool reversed = false;
    return FindEdge(s, e, reversed);
}

// The corner table is useless without the per-point pairs that lead to it, so the editing tables
// are made first.
void VykMesh::BeginCornerEdgeLookup()
{
    BeginEdgeEditing();
    if (!mEdgeState || !mEdgeState->editing)
        return;
    // The table holds edge indexes, so the answers hold for any edge order.
    std::vector<int32_t>& table = mEdgeState->cornerEdges;
    table.assign(size_t(mPolygonVertices.GetCount()), -1);
    for (int i = 0; i < mEdges.GetCount(); ++i) {
        const int c = mEdges[i];
        // When two edges store the same corner the lower index wins, as it does in FindEdge.
        if (c >= 0 && size_t(c) < table.size() && table[size_t(c)] < 0)
            table[size_t(c)] = i;
    }
}

// Ends edge editing too, even if the caller had begun it before the lookup.
void VykMesh::EndCornerEdgeLookup()
{
    if (mEdgeState) {
        mEdgeState->cornerEdges.clear();
        mEdgeState->cornerEdges.shrink_to_fit();
    }
    EndEdgeEditing();
}

// ---- Editing ------------------------------------------------------------------

void VykMesh::BeginEdgeEditing()
{
    if (mEdgeState && mEdgeState->editing)
        return;
    const bool hadWrap = mEdgeState && mEdgeState->wrapBuilt;
    ReleaseEdgeState();
    mEdgeState = new VykMeshEdgeState();
    (void)hadWrap;
    const int points = GetControlPointsCount();
    const int corners = mPolygonVertices.GetCount();
    const int32_t* pv = mPolygonVertices.GetArray();
    std::vector<int32_t>& offsets = mEdgeState->cornerOffsets;
    offsets.assign(size_t(points) + 1, 0);
    // The counting pass and the filling pass share this filter. If they accepted different
    // corners, pairs would spill into the next point's range.
    auto forEachCorner = [&](auto&& visit) {
        for (int p = 0; p < mPolygons.GetCount(); ++p) {
            const VykMeshPolygon& record = mPolygons[p];
            for (int position = 0; position < record.size; ++position) {
                const int64_t c = int64_t(record.first) + position;
                if (c < 0 || c >= corners || pv[c] < 0 || pv[c] >= points)
                    continue;
                visit(p, position, pv[c]);
            }
        }
    };
    // Counts go one slot higher so that the running sum turns them into starts: three points with
    // 2, 0 and 3 corners give 0, 2, 0, 3 and then 0, 2, 2, 5.
    forEachCorner([&](int, int, int point) { ++offsets[size_t(point) + 1]; });
    for (int i = 0; i < points; ++i)
        offsets[size_t(i) + 1] += offsets[size_t(i)];
    mEdgeState->cornerPairs.assign(size_t(offsets[size_t(points)]) * 2, 0);
    std::vector<int32_t> fill(size_t(points), 0);
    forEachCorner([&](int p, int position, int point) {
        // The slot is the point's start plus the number of its pairs already placed.
        const size_t at = size_t(offsets[size_t(point)] + fill[size_t(point)]++);
        mEdgeState->cornerPairs[at * 2] = p;
        mEdgeState->cornerPairs[at * 2 + 1] = position;
    });
    mEdgeState->neighbours.assign(size_t(points), std::set<int32_t>());
    // The wrap table is needed only while the edges are read back, and is dropped right after the
    // loop.
    BeginEdgeVertexLookup();
    for (int i = 0; i < mEdges.GetCount(); ++i) {
        int start = -1;
        int end = -1;
        GetEdgeVertices(i, start, end);
        if (start >= 0 && start < points && end >= 0 && end < points)
            mEdgeState->neighbours[size_t(start)].insert(end);
    }
    EndEdgeVertexLookup();
    // Only reserves. The table staying empty is how GetCornerEdge tells plain editing from a
    // corner lookup.
    mEdgeState->cornerEdges.reserve(size_t(corners));
    mEdgeState->editing = true;
}

void VykMesh::EndEdgeEditing()
{
    if (!mEdgeState || !mEdgeState->editing)
        return;
    mEdgeState->cornerOffsets.clear();
    mEdgeState->cornerPairs.clear();
    mEdgeState->neighbours.clear();
    mEdgeState->cornerEdges.clear();
    mEdgeState->editing = false;
    // A wrap table built during editing keeps the state object alive.
    if (!mEdgeState->wrapBuilt)
        ReleaseEdgeState();
}

bool VykMesh::IsEdgeEditing() const
{
    return mEdgeState && mEdgeState->editing;
}

// Points an existing entry at a polygon side that joins start and end, in either direction.
// Returns the edge index on success, -2 for a duplicate when that check is on, and -1 for a bad
// argument or when no side joins the points. The entry changes only on success. The stored
// direction is that of the polygon, not of the arguments.
int VykMesh::SetEdge(int edge, int start, int end, bool checkDuplicates, int edgeCount)
{
    const int points = GetControlPointsCount();
    if (start < 0 || end < 0 || start >= points || end >= points || edge < 0 || edge >= mEdges.GetCount())
        return -1;
    const bool cached = IsEdgeEditing();
    if (checkDuplicates) {
        if (cached) {
            if (mEdgeState->neighbours[size_t(start)].count(end) || mEdgeState->neighbours[size_t(end)].count(start))
                return -2;
        } else {
            bool reversed = false;
            if (FindEdge(start, end, reversed, edgeCount) >= 0)
                return -2;
        }
    }
    const int32_t* pv = mPolygonVertices.GetArray();
    if (cached) {
        for (int32_t k = mEdgeState->cornerOffsets[size_t(start)]; k < mEdgeState->cornerOffsets[size_t(start) + 1];
             ++k) {
            const int w = mEdgeState->cornerPairs[size_t(k) * 2];
            const int c = mPolygons[w].first + mEdgeState->cornerPairs[size_t(k) * 2 + 1];
            const int p = PreviousCorner(w, c);
            const int n = NextCorner(w, c);
            // Here the side runs from end to start, so it begins at the previous corner and the
            // neighbour entry goes under end.
            if (p >= 0 && pv[p] == end) {
                mEdges[edge] = p;
                mEdgeState->neighbours[size_t(end)].insert(start);
                return edge;
            }
            if (n >= 0 && pv[n] == end) {
                mEdges[edge] = c;
                mEdgeState->neighbours[size_t(start)].insert(end);
                return edge;
            }
        }
        return -1;
    }
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        const VykMeshPolygon record = mPolygons[p];
        for (int64_t j = record.first; j < int64_t(record.first) + record.size; ++j) {
            if (j < 0 || j >= mPolygonVertices.GetCount())
                continue;
            const int n = NextCorner(p, int(j));
            if (n < 0)
                continue;
            // The first match in polygon order wins, and the corner where that side begins is
            // stored for both directions.
            if ((pv[j] == start && pv[n] == end) || (pv[j] == end && pv[n] == start)) {
                mEdges[edge] = int32_t(j);
                return edge;
            }
        }
    }
    return -1;
}

// Unlike SetEdge, reports a duplicate as -1, the same as any other failure.
int VykMesh::AddEdge(int start, int end, bool checkDuplicates)
{
    if (checkDuplicates) {
        bool reversed = false;
        if (FindEdge(start, end, reversed) >= 0)
            return -1;
    }
    // SetEdge accepts only an existing entry, so one is appended first and taken off again if no
    // side joins the points.
    if (mEdges.Add(0) < 0)
        return -1;
    const int result = SetEdge(mEdges.GetCount() - 1, start, end, false, -1);
    if (result < 0)
        mEdges.Resize(mEdges.GetCount() - 1);
    return result;
}

// Adds the side from this position to the next, unless an edge already joins its points. AddEdge
// searches again by point, so the corner stored may come from another polygon with the same side.
int VykMesh::AddEdgeOfCorner(int polygon, int position)
{
    if (polygon < 0 || polygon >= mPolygons.GetCount() || position < 0 || position >= mPolygons[polygon].size)
        return -1;
    const int64_t corner = int64_t(mPolygons[polygon].first) + position;
    if (corner < 0 || corner >= mPolygonVertices.GetCount())
        return -1;
    const int next = NextCorner(polygon, int(corner));
    if (next < 0)
        return -1;
    bool reversed = false;
    const int a = mPolygonVertices[int(corner)];
    const int b = mPolygonVertices[next];
    if (FindEdge(a, b, reversed) >= 0)
        return -1;
    return AddEdge(a, b, false);
}

// Stores exactly the corner given, without a search for another side. It refuses when any edge
// already joins these points, and that includes the entry being set.
bool VykMesh::SetEdgeOfCorner(int edge, int polygon, int position)
{
    if (edge < 0 || edge >= mEdges.GetCount() || polygon < 0 || polygon >= mPolygons.GetCount() || position < 0 ||
        position >= mPolygons[polygon].size)
        return false;
    const int64_t corner = int64_t(mPolygons[polygon].first) + position;
    if (corner < 0 || corner >= mPolygonVertices.GetCount())
        return false;
    const int next = NextCorner(polygon, int(corner));
    if (next < 0)
        return false;
    bool reversed = false;
    if (FindEdge(mPolygonVertices[int(corner)], mPolygonVertices[next], reversed) >= 0)
        return false;
    mEdges[edge] = int32_t(corner);
    return true;
}

// ---- Whole-mesh tables ----------------------------------------------------------

void VykMesh::BuildEdgePolygonIncidence(VykArray<int32_t>& edgePolygons, VykArray<int32_t>& edgePolygonOffsets,
                                        VykArray<int32_t>& polygonEdges, VykArray<int32_t>& polygonEdgeOffsets)
{
    // Fills two offset-indexed lists: the polygons of edge l lie between edgePolygonOffsets[l] and
    // edgePolygonOffsets[l + 1], and polygonEdges is laid out the same way by polygon. If the
    // polygon sizes do not fit the corner array, all four outputs are left empty.
    edgePolygons.Clear();
    edgePolygonOffsets.Clear();
    polygonEdges.Clear();
    polygonEdgeOffsets.Clear();
    BeginEdgeEditing();
    const int polygonCount = mPolygons.GetCount();
    const int edgeCount = mEdges.GetCount();
    const int corners = mPolygonVertices.GetCount();
    const int points = GetControlPointsCount();
    const int32_t* pv = mPolygonVertices.GetArray();

    // Offsets are summed in 64 bits: sizes from files may add up past int32.
    std::vector<int64_t> polygonOffsets(size_t(polygonCount) + 1, 0);
    // A negative size counts as zero, so the offsets never decrease.
    for (int p = 0; p < polygonCount; ++p)
        polygonOffsets[size_t(p) + 1] = polygonOffsets[size_t(p)] + (mPolygons[p].size > 0 ? mPolygons[p].size : 0);
    const int64_t slots = polygonOffsets[size_t(polygonCount)];
    // Keeping the total within the corner count, an int, is also what makes the narrowing casts
    // below lossless.
    if (slots > corners || !polygonEdgeOffsets.Resize(polygonCount + 1) || !polygonEdges.Resize(int(slots))) {
        polygonEdgeOffsets.Clear();
        polygonEdges.Clear();
        ReleaseEdgeState();
        return;
    }
    for (int p = 0; p <= polygonCount; ++p)
        polygonEdgeOffsets[p] = int32_t(polygonOffsets[size_t(p)]);
    for (int i = 0; i < int(slots); ++i)
        polygonEdges[i] = 0;
    std::vector<int32_t> fill(size_t(polygonCount), 0);

    edgePolygonOffsets.Resize(edgeCount + 1);
    for (int i = 0; i <= edgeCount; ++i)
        edgePolygonOffsets[i] = 0;
    std::set<std::pair<int32_t, int32_t>> handled;
    for (int l = 0; l < edgeCount; ++l) {
        // Carried forward before the tests, so a skipped edge gets an empty range: two polygons on
        // edge 0 and a skipped edge 1 give 0, 2, 2.
        edgePolygonOffsets[l + 1] = edgePolygonOffsets[l];
        const int c = mEdges[l];
        // The start point indexes cornerOffsets further down, so it must be a valid control point.
        if (c < 0 || c >= corners || pv[c] < 0 || pv[c] >= points)
            continue;
        int s = -1;
        int e = -1;
        GetEdgeVertices(l, s, e);
        // A later edge with the same start and end in the same order gets no polygons of its own.
        if (s < 0 || !handled.insert({s, e}).second)
            continue;
        for (int32_t k = mEdgeState->cornerOffsets[size_t(s)]; k < mEdgeState->cornerOffsets[size_t(s) + 1]; ++k) {
            const int w = mEdgeState->cornerPairs[size_t(k) * 2];
            const int corner = mPolygons[w].first + mEdgeState->cornerPairs[size_t(k) * 2 + 1];
            const int n = NextCorner(w, corner);
            const int p = PreviousCorner(w, corner);
            const bool joins = (n >= 0 && pv[n] == e) || (p >= 0 && pv[p] == e);
            if (!joins)
                continue;
            edgePolygons.Add(w);
            // Slots fill in ascending edge order, not in the order of the polygon's sides. The
            // size test keeps a polygon from writing into the next one's slots.
            if (fill[size_t(w)] < mPolygons[w].size)
                polygonEdges[int(polygonOffsets[size_t(w)]) + fill[size_t(w)]++] = l;
        }
        edgePolygonOffsets[l + 1] = edgePolygons.GetCount();
    }
    // Drops the whole state, so an edit session or wrap table the caller had open ends here as
    // well.
    ReleaseEdgeState();
}

// An empty edge array counts as covering. Otherwise each side costs a FindEdge scan, up to sides
// times edges in total.
bool VykMesh::EdgesCoverPolygons() const
{
    if (mEdges.GetCount() == 0)
        return true;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        for (int position = 0; position < mPolygons[p].size; ++position) {
            const int64_t c = int64_t(mPolygons[p].first) + position;
            if (c < 0 || c >= mPolygonVertices.GetCount())
                return false;
            const int n = NextCorner(p, int(c));
            bool reversed = false;
            if (n < 0 || FindEdge(mPolygonVertices[int(c)], mPolygonVertices[n], reversed) < 0)
                return false;
        }
    }
    return true;
}

// Looks up the sides in this mesh and, when given, in the other. The answers are discarded and
// neither mesh changes.
void VykMesh::ProbeEdgesAgainst(const VykMesh* other) const
{
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        for (int position = 0; position < mPolygons[p].size; ++position) {
            const int64_t c = int64_t(mPolygons[p].first) + position;
            if (c < 0 || c >= mPolygonVertices.GetCount())
                continue;
            const int n = NextCorner(p, int(c));
            if (n < 0)
                continue;
            bool reversed = false;
            FindEdge(mPolygonVertices[int(c)], mPolygonVertices[n], reversed);
            if (other)
                other->FindEdge(mPolygonVertices[int(c)], mPolygonVertices[n], reversed);
        }
    }
}

// Makes eight points and six quads joined like the faces of a cube; only the connectivity is set
// here. The 24 sides pair up, so BuildEdges finds 12 edges. The caller destroys the mesh.
VykMesh* VykMesh::CreateTestMesh(VykManager* manager)
{
    VykMesh* mesh = VykMesh::Create(manager, "TestMesh");
    if (!mesh)
        return nullptr;
    mesh->InitControlPoints(8);
    static const int kQuads[6][4] = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6},
                                     {6, 7, 1, 0}, {1, 7, 5, 3}, {6, 0, 2, 4}};
    for (const auto& quad : kQuads) {
        mesh->BeginPolygon(-1, -1, -1, true);
        for (int point : quad)
            mesh->AddPolygon(point, -1);
        mesh->EndPolygon();
    }
    return mesh;
}

// Runs the edge lookups on the test mesh without comparing their answers; false means only that
// the mesh could not be made.
bool VykMeshDiagnoseEdgeLookup(VykManager* manager)
{
    VykMesh* mesh = VykMesh::CreateTestMesh(manager);
    if (!mesh)
        return false;
    mesh->BuildEdges();
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        for (int k = 0; k < mesh->GetPolygonSize(p); ++k) {
            bool reversed = false;
            const int edge = mesh->FindEdge(mesh->GetPolygonVertex(p, k),
                                            mesh->GetPolygonVertex(p, (k + 1) % mesh->GetPolygonSize(p)), reversed);
            int start = -1;
            int end = -1;
            mesh->GetEdgeVertices(edge, start, end);
        }
    }
    bool reversed = false;
    // Points 3 and 6, and likewise 5 and 0, share no side and give -1. The pair 3 and 1 is found
    // reversed, as edge 1 runs from 1 to 3.
    mesh->FindEdge(3, 6, reversed);
    mesh->FindEdge(3, 1, reversed);
    mesh->FindEdge(5, 0, reversed);
    mesh->Destroy();
    return true;
}

bool VykMeshDiagnoseEdgeSmoothing(VykManager* manager)
{
    VykMesh* mesh = VykMesh::CreateTestMesh(manager);
    if (!mesh)
        return false;
    mesh->BuildEdges();
    // Layer 0 must exist before it is dereferenced to attach the smoothing.
    if (!mesh->GetLayer(0))
        mesh->CreateLayer();
    VykLayerElementSmoothing* smoothing = VykLayerElementSmoothing::Create(mesh, "");
    if (smoothing) {
        smoothing->SetMappingMode(eVykByEdge);
        mesh->GetLayer(0)->SetSmoothing(smoothing);
        VykLayerElementArrayTemplate<int>& direct = smoothing->GetDirectArray();
        // Mapping by edge takes one value per edge, so BuildEdges has to run before this: 12
        // entries here.
        direct.Resize(mesh->GetMeshEdgeCount());
        for (int i = 0; i < mesh->GetMeshEdgeCount(); ++i)
            direct.SetAt(i, 0);
    }
    mesh->Destroy();
    return true;
}
