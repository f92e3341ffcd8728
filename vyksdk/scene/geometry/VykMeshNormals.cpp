// Normals computed from the polygons: per control point, or per corner with
// smoothing by polygon or by edge; the winding check and the averaging of
// normals against a reference mesh.
#include "vyksdk/scene/geometry/VykMesh.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMeshCornerLists.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const VykVector4 kNoNormal(0.0, 0.0, 0.0, 1.0);

// Sum over count, normalised; (0, 0, 0, 1) below one contribution.
VykVector4 Average(const VykMeshNormalRecord& record)
{
    if (record.count < 1)
        return kNoNormal;
    VykVector4 normal = record.sum / double(record.count);
    normal.Normalize();
    return normal;
}

// Visits every corner of every polygon with its own, previous and next
// control points; false, stopping, at a corner outside the corners or a
// control point outside 0 .. points - 1.
template <typename Visit>
bool ForEachCorner(const VykMeshPolygon* polygons, int polygonCount, const int32_t* vertices, int corners,
                   int points, Visit visit)
{
    auto valid = [points](int32_t v) { return v >= 0 && v < points; };
    for (int p = 0; p < polygonCount; ++p) {
        const VykMeshPolygon& record = polygons[p];
        // Skipped before first is looked at, so an empty polygon may hold any first without
        // failing the walk.
        if (record.size < 1)
            continue;
        // The sum is taken in 64 bits so a large first cannot wrap round. Past this test each
        // corner of the polygon lies inside the vertex array.
        if (record.first < 0 || int64_t(record.first) + record.size > corners)
            return false;
        const int32_t* own = vertices + record.first;
        const int last = record.size - 1;
        // The polygon is closed: the last corner comes before the first. A quad over points 5, 6,
        // 7, 8 is visited as (8, 5, 6), (5, 6, 7), (6, 7, 8) and (7, 8, 5).
        int32_t previous = own[last];
        int32_t current = own[0];
        // These two are checked here and each next as it is reached, so the visitor never gets a
        // bad point. Visits made before a failure are not undone, which is why the callers clear
        // their records.
        if (!valid(previous) || !valid(current))
            return false;
        for (int k = 0; k <= last; ++k) {
            const int32_t next = own[k == last ? 0 : k + 1];
            if (!valid(next))
                return false;
            visit(record.first + k, previous, current, next);
            previous = current;
            current = next;
        }
    }
    return true;
}

// The corner normal: e2 x e1 for counter-clockwise winding, e1 x e2 for
// clockwise, with w = 1.
inline VykVector4 CornerNormal(const VykVector4* points, int32_t previous, int32_t current, int32_t next,
                               bool clockwise)
{
    // Both edges start at the current point. With current at the origin, next at (1, 0, 0) and
    // previous at (0, 1, 0), e2 x e1 points to +z, the side from which the corner runs
    // counter-clockwise.
    const VykVector4 e1 = points[previous] - points[current];
    const VykVector4 e2 = points[next] - points[current];
    return clockwise ? e1.CrossProduct(e2) : e2.CrossProduct(e1);
}

// Writes the records' averages into the normal element's direct array;
// (0, 0, 0, 1) where there is no record.
void WriteAverages(VykLayerElementNormal* normals, const VykArray<VykMeshNormalRecord>& records)
{
    // The array's present size decides how many normals are written, so InitNormals has to run
    // first. Records beyond that size are ignored.
    VykLayerElementArrayTemplate<VykVector4>& direct = normals->GetDirectArray();
    const int count = direct.GetCount(); // read before the lock: a locked array reports none
    VykVector4* values = direct.GetLocked(eVykArrayAccessWrite);
    if (!values)
        return;
    for (int i = 0; i < count; ++i)
        values[i] = i < records.GetCount() ? Average(records[i]) : kNoNormal;
    direct.Release(&values);
}

} // namespace

// Fills one record per control point with the sum and number of the normals of the corners that
// use it; a point shared by three quads ends with count 3. The corner normals are added without
// being normalised, so longer cross products weigh more in the average.
bool VykMesh::AccumulateControlPointNormals(VykArray<VykMeshNormalRecord>& accumulator, bool clockwise) const
{
    const int points = GetControlPointsCount();
    accumulator.Clear();
    if (!accumulator.Resize(points))
        return false;
    VykMeshNormalRecord* records = accumulator.GetArray();
    const VykVector4* positions = GetControlPoints();
    const bool ok = ForEachCorner(mPolygons.GetArray(), mPolygons.GetCount(), mPolygonVertices.GetArray(),
                                  mPolygonVertices.GetCount(), points,
                                  [&](int, int32_t previous, int32_t current, int32_t next) {
                                      records[current].sum += CornerNormal(positions, previous, current, next, clockwise);
                                      ++records[current].count;
                                  });
    // The walk may have stopped halfway, and partial sums would look like valid normals. An empty
    // accumulator means failure to those who use it later.
    if (!ok)
        accumulator.Clear();
    return ok;
}

// Gives each corner the normal of its own two edges, with nothing shared between polygons. Records
// are indexed by corner, not by control point as in AccumulateControlPointNormals.
bool VykMesh::ComputeCornerNormals(VykArray<VykMeshNormalRecord>& accumulator, bool clockwise) const
{
    const int points = GetControlPointsCount();
    accumulator.Clear();
    if (!accumulator.Resize(mPolygonVertices.GetCount()))
        return false;
    // Without control points there are no positions to work from, so the records stay as Resize
    // made them.
    if (points <= 0)
        return true;
    VykMeshNormalRecord* records = accumulator.GetArray();
    const VykVector4* positions = GetControlPoints();
    const bool ok = ForEachCorner(mPolygons.GetArray(), mPolygons.GetCount(), mPolygonVertices.GetArray(),
                                  mPolygonVertices.GetCount(), points,
                                  [&](int corner, int32_t previous, int32_t current, int32_t next) {
                                      VykVector4 normal = CornerNormal(positions, previous, current, next, clockwise);
                                      // The record holds a unit normal with count 1, so Average
                                      // later returns the same direction.
                                      normal.Normalize();
                                      records[corner].sum = normal;
                                      records[corner].count = 1;
                                  });
    if (!ok)
        accumulator.Clear();
    return ok;
}

void VykMesh::GenerateControlPointNormals(bool clockwise)
{
    VykArray<VykMeshNormalRecord> accumulator;
    // A failed accumulation leaves no record: every point gets (0, 0, 0, 1).
    AccumulateControlPointNormals(accumulator, clockwise);
    // The layer and its normal element are fetched only after this call, so the averages go into
    // what it has set up.
    InitNormals(0);
    VykLayer* layer = GetLayer(0);
    if (VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr)
        WriteAverages(normals, accumulator);
}

// False means only that there is no layer 0. Existing normals count as success without overwrite
// and stay untouched; with it they are cleared and computed anew, by control point or by corner.
bool VykMesh::GenerateNormals(bool overwrite, bool byControlPoint, bool clockwise)
{
    VykLayer* layer = GetLayer(0);
    if (!layer)
        return false;
    if (VykLayerElementNormal* existing = layer->GetNormals()) {
        if (!overwrite)
            return true;
        existing->Clear();
    }
    if (byControlPoint) {
        GenerateControlPointNormals(clockwise);
        return true;
    }
    VykArray<VykMeshNormalRecord> corners;
    // If this fails, corners is empty, smoothing has nothing to replace, and WriteAverages fills
    // the element with (0, 0, 0, 1).
    ComputeCornerNormals(corners, clockwise);
    // Has to follow ComputeCornerNormals, since it replaces some of those records and leaves the
    // others as flat normals.
    SmoothCornerNormals(corners, clockwise);
    InitNormals(mPolygonVertices.GetCount());
    if (VykLayerElementNormal* normals = layer->GetNormals())
        WriteAverages(normals, corners);
    return true;
}

// A smoothed corner takes the average of all corners at its control point, not just of the
// smoothed ones. Corners that no layer marks as smoothed keep the normal they came with.
void VykMesh::SmoothCornerNormals(VykArray<VykMeshNormalRecord>& corners, bool clockwise)
{
    bool anySmoothing = false;
    for (int l = 0; l < GetLayerCount() && !anySmoothing; ++l)
        anySmoothing = GetLayer(l)->GetSmoothing() != nullptr;
    // Leaves before the accumulation and the edge lookups, which serve only the smoothing.
    if (!anySmoothing)
        return;
    VykArray<VykMeshNormalRecord> smooth;
    if (AccumulateControlPointNormals(smooth, clockwise)) {
        // Each average is worked out once here and stored with count 1, because many corners may
        // copy the same record. Points that no corner uses keep count 0 and end as (0, 0, 0, 1).
        for (VykMeshNormalRecord& record : smooth) {
            if (record.count < 1)
                continue;
            record.sum = Average(record);
            record.count = 1;
        }
    }
    // The loops below call GetCornerEdge and GetEdgeVertices between these calls and the matching
    // End calls. A return added in between would skip the End calls.
    BeginEdgeEditing();
    BeginCornerEdgeLookup();
    BeginEdgeVertexLookup();

    const int polygonCount = mPolygons.GetCount();
    const int cornerCount = mPolygonVertices.GetCount();
    const int32_t* vertices = mPolygonVertices.GetArray();
    // If the accumulation failed, smooth is empty and no corner is replaced. This also keeps the
    // last-record fallback in take from computing position -1.
    const bool canTake = smooth.GetCount() > 0 && corners.GetCount() > 0;
    auto take = [&](int corner) {
        if (!canTake || corner < 0 || corner >= corners.GetCount() || corner >= cornerCount)
            return;
        // Points outside the accumulator take its last record.
        unsigned point = unsigned(vertices[corner]);
        // As unsigned, a negative point becomes a very large number, -1 being 4294967295, so this
        // one comparison catches both ends.
        if (point >= unsigned(smooth.GetCount()))
            point = unsigned(smooth.GetCount() - 1);
        corners[corner] = smooth[int(point)];
    };
    auto markPolygon = [&](int p) {
        const VykMeshPolygon& record = mPolygons[p];
        // The corner is added up in 64 bits and capped at INT32_MAX, which take rejects because no
        // array count exceeds it. An oversized first therefore cannot wrap round to a valid
        // corner.
        for (int k = 0; k < record.size; ++k)
            take(int(std::min<int64_t>(int64_t(record.first) + k, INT32_MAX)));
    };
    // Layers add up: a corner is smoothed if any layer says so, and taking the same record twice
    // changes nothing.
    for (int l = 0; l < GetLayerCount(); ++l) {
        VykLayerElementSmoothing* smoothing = GetLayer(l)->GetSmoothing();
        if (!smoothing)
            continue;
        VykLayerElementArrayTemplate<int>& direct = smoothing->GetDirectArray();
        // Values, index entries and edges outside their arrays count as not smoothed.
        auto smoothed = [&direct](int64_t at) { return at >= 0 && at < direct.GetCount() && direct.GetAt(int(at)) > 0; };
        if (smoothing->GetMappingMode() == eVykByPolygon) {
            VykLayerElementArrayTemplate<int>& indices = smoothing->GetIndexArray();
            const bool indexed = smoothing->IsIndexed();
            for (int p = 0; p < polygonCount; ++p) {
                int64_t at = p;
                // With an index array the polygon's value is found in two steps: entry 5 holding 2
                // means that polygon 5 uses value 2. A polygon beyond the index array gets -1,
                // which smoothed turns down.
                if (indexed)
                    at = p < indices.GetCount() ? indices.GetAt(p) : -1;
                if (smoothed(at))
                    markPolygon(p);
            }
        } else if (smoothing->GetMappingMode() == eVykByEdge) {
            // A smoothed edge affects only the two ends it has in this polygon. The polygon on its
            // other side smooths its own corners when the loop reaches it, so the two meet with
            // the same normals.
            for (int p = 0; p < polygonCount; ++p) {
                const VykMeshPolygon& record = mPolygons[p];
                for (int k = 0; k < record.size; ++k) {
                    const int edge = GetCornerEdge(p, k);
                    if (edge == -1 || !smoothed(edge))
                        continue;
                    int a = -1;
                    int b = -1;
                    GetEdgeVertices(edge, a, b);
                    // The ends are matched by control point over the whole polygon, so the order
                    // in which GetEdgeVertices returns them does not matter.
                    for (int m = 0; m < record.size; ++m) {
                        const int64_t corner = int64_t(record.first) + m;
                        if (corner >= 0 && corner < cornerCount && (vertices[corner] == a || vertices[corner] == b))
                            take(int(corner));
                    }
                }
            }
        }
    }
    // Closed in the reverse order of the Begin calls.
    EndEdgeVertexLookup();
    EndCornerEdgeLookup();
    EndEdgeEditing();
}

// Compares stored normals with freshly computed counter-clockwise ones, control point by control
// point, and answers true at the first match. One agreeing point is enough; false also covers
// missing normals and failed reads.
bool VykMesh::NormalsFollowCounterClockwise() const
{
    const VykLayer* layer = GetLayer(0);
    const VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (!normals)
        return false;
    VykLayerElementArrayTemplate<VykVector4>& direct = normals->GetDirectArray();
    // Both this count and the index count are read before the arrays are locked, as a locked array
    // reports none.
    const int directCount = direct.GetCount();
    const int points = GetControlPointsCount();
    const bool indexed = normals->GetReferenceMode() != eVykDirect;
    VykLayerElementArrayTemplate<int>& indices = normals->GetIndexArray();
    // An index array must have exactly one entry per control point, because the loop reads it by
    // point.
    if (directCount == 0 || (indexed && indices.GetCount() != points))
        return false;
    VykArray<VykMeshNormalRecord> accumulator;
    if (!AccumulateControlPointNormals(accumulator, false))
        return false;
    VykVector4* stored = direct.GetLocked(eVykArrayAccessRead);
    if (!stored)
        return false;
    // If this lock fails, index stays null, each point gets -1 and is skipped, and the result is
    // false.
    int* index = indexed ? indices.GetLocked(eVykArrayAccessRead) : nullptr;
    bool found = false;
    // The loop ends through found rather than a return, so that both locks are released below.
    for (int i = 0; i < points && !found; ++i) {
        const int at = indexed ? (index ? index[i] : -1) : i;
        // Stored normals are read only inside their array.
        if (at < 0 || at >= directCount)
            continue;
        const VykVector4 difference = Average(accumulator[i]) - stored[at];
        // For unit normals with equal w, a distance of 0.01 is an angle of about 0.57 degrees; a
        // normal facing the opposite way is at distance 2.
        found = std::sqrt(difference.LengthSquared()) < 0.01;
    }
    if (index)
        indices.Release(&index);
    direct.Release(&stored);
    return found;
}

// The reference decides which normals belong together and this mesh supplies the values: where
// corners at a control point have equal normals in the reference, their normals here are replaced
// by a common average. Both meshes must match in points, polygon sizes, vertex indices and normal
// elements. All the checks come before the first write, so a false result leaves the normals
// unchanged.
bool VykMesh::AverageNormalsLike(const VykMesh* reference)
{
    if (!reference || reference == this || GetControlPointsCount() != reference->GetControlPointsCount() ||
        mPolygons.GetCount() != reference->mPolygons.GetCount() ||
        mPolygonVertices.GetCount() != reference->mPolygonVertices.GetCount())
        return false;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        if (mPolygons[p].size != reference->mPolygons[p].size)
            return false;
    }
    for (int c = 0; c < mPolygonVertices.GetCount(); ++c) {
        if (mPolygonVertices[c] != reference->mPolygonVertices[c])
            return false;
    }
    const int elementCount = GetElementNormalCount();
    if (elementCount != reference->GetElementNormalCount())
        return false;
    // The array sizes have to agree because positions found in this mesh are used below to read
    // the reference's values too.
    for (int k = 0; k < elementCount; ++k) {
        const VykLayerElementNormal* mine = GetElementNormal(k);
        const VykLayerElementNormal* theirs = reference->GetElementNormal(k);
        if (mine->GetMappingMode() != theirs->GetMappingMode() ||
            mine->GetReferenceMode() != theirs->GetReferenceMode() ||
            mine->GetDirectArray().GetCount() != theirs->GetDirectArray().GetCount() ||
            (mine->IsIndexed() && mine->GetIndexArray().GetCount() != theirs->GetIndexArray().GetCount()))
            return false;
    }
    VykMeshCornerLists lists;
    // Gives the corners that use each control point, one list per point; without lists there is
    // nothing to group.
    GetControlPointCorners(&lists);
    if (lists.GetCount() == 0)
        return false;
    std::vector<int> positions;
    std::vector<int> set;
    for (int k = 0; k < elementCount; ++k) {
        VykLayerElementNormal* mine = GetElementNormal(k);
        const VykLayerElementNormal* theirs = reference->GetElementNormal(k);
        VykLayerElementArrayTemplate<VykVector4>& values = mine->GetDirectArray();
        VykLayerElementArrayTemplate<VykVector4>& referenceValues = theirs->GetDirectArray();
        VykLayerElementArrayTemplate<int>& indices = mine->GetIndexArray();
        const bool indexed = mine->IsIndexed();
        const int valueCount = values.GetCount();
        for (int point = 0; point < lists.GetCount(); ++point) {
            const VykArray<int>* list = lists.GetList(point);
            // Points with one or two corners are left as they are; averaging starts at three.
            if (list->GetCount() <= 2)
                continue;
            // Each corner's value position; positions outside either array take no part.
            positions.clear();
            for (int corner : *list) {
                int at = corner;
                if (indexed)
                    at = corner < indices.GetCount() ? indices.GetAt(corner) : -1;
                // An unusable position is kept as -1 and skipped in the comparison. One range
                // check serves both meshes, as their direct arrays have the same size.
                positions.push_back(at >= 0 && at < valueCount ? at : -1);
            }
            set.clear();
            // Compares each pair of corners once, by their reference normals, within 1e-6 for each
            // of the four components. Both members of an equal pair join the one set kept for this
            // point; a corner that equals no other stays out.
            for (size_t i = 0; i < positions.size(); ++i) {
                for (size_t j = i + 1; j < positions.size(); ++j) {
                    if (positions[i] < 0 || positions[j] < 0)
                        continue;
                    const VykVector4 a = referenceValues.GetAt(positions[i]);
                    const VykVector4 b = referenceValues.GetAt(positions[j]);
                    bool equal = true;
                    for (int e = 0; e < 4 && equal; ++e)
                        equal = std::fabs(a[e] - b[e]) <= 1e-6;
                    if (!equal)
                        continue;
                    // Positions are added once, since indexed corners may share a value. Corners
                    // at positions 4, 4 and 7 with equal reference normals give the set 4, 7 and a
                    // division by 2, so the shared value does not count double.
                    for (int at : {positions[i], positions[j]}) {
                        if (std::find(set.begin(), set.end(), at) == set.end())
                            set.push_back(at);
                    }
                }
            }
            // Also keeps the division below from having a zero divisor.
            if (set.empty())
                continue;
            VykVector4 sum(0.0, 0.0, 0.0, 0.0);
            for (int at : set)
                sum += values.GetAt(at);
            sum /= double(set.size());
            sum.Normalize();
            // Written only after the sum is complete, so that no value averaged here feeds into
            // its own average.
            for (int at : set)
                values.SetAt(at, sum);
        }
    }
    return true;
}
