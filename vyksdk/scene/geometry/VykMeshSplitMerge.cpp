// Splitting shared control points so every corner has a point, normal and UV
// of its own (skins, edges and targets follow), and merging coincident
// points back by a map.
#include "vyksdk/scene/geometry/VykMesh.h"

#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"

#include <unordered_set>
#include <vector>

namespace {

// One corner of an old control point while the points are split.
struct SplitRecord
{
    int32_t corner;
    int32_t point; // the new control point
    VykVector4 normal;
    VykVector2 uv;
};

// Both values select deformers in GetDeformerCount and GetDeformer. The results go through
// static_cast, which checks nothing, so a value has to match the class it is cast to.
constexpr int kSkinType = 1;
constexpr int kBlendShapeType = 2;

// The direct array position of entry at, through the index array when indexed; -1 outside.
int DirectPosition(const VykLayerElementArraysBase* element, int at)
{
    // With indices {2, 0, 1}, entry 0 becomes position 2. Without an index the position comes back
    // as given, so callers test it against the direct array.
    if (element->IsIndexed()) {
        VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        at = at >= 0 && at < indices.GetCount() ? indices.GetAt(at) : -1;
    }
    return at;
}

template <typename T>
T ReadAt(VykLayerElementArrayTemplate<T>& array, int at, const T& otherwise)
{
    return at >= 0 && at < array.GetCount() ? array.GetAt(at) : otherwise;
}

template <typename T>
void WriteGrowing(VykLayerElementArrayTemplate<T>& array, int at, const T& value)
{
    if (at < 0)
        return;
    if (at >= array.GetCount())
        array.SetCount(at + 1);
    array.SetAt(at, value);
}

// Every target shape of every blend shape of the geometry.
template <typename Visit>
void ForEachTarget(VykGeometry* geometry, Visit visit)
{
    for (int d = 0; d < geometry->GetDeformerCount(kBlendShapeType); ++d) {
        auto* blend = static_cast<VykBlendShape*>(geometry->GetDeformer(d, kBlendShapeType));
        for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            for (int t = 0; channel && t < channel->GetTargetShapeCount(); ++t) {
                if (VykShape* shape = channel->GetTargetShape(t))
                    visit(shape);
            }
        }
    }
}

// A target's points, layer-0 normals and diffuse UVs, as taken before it is rebuilt.
struct TargetValues
{
    // These are copies and not pointers because RebuildTarget replaces the arrays they come from.
    // The flags tell a target without an element from one whose element is empty.
    std::vector<VykVector4> points;
    std::vector<VykVector4> normals;
    std::vector<VykVector2> uvs;
    bool hasNormals = false;
    bool hasUVs = false;
};

TargetValues TakeTargetValues(VykShape* shape)
{
    TargetValues values;
    values.points.assign(shape->GetControlPoints(), shape->GetControlPoints() + shape->GetControlPointsCount());
    VykLayer* layer = shape->GetLayer(0);
    if (VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr) {
        values.hasNormals = true;
        VykLayerElementArrayTemplate<VykVector4>& direct = normals->GetDirectArray();
        for (int i = 0; i < direct.GetCount(); ++i)
            values.normals.push_back(direct.GetAt(i));
    }
    if (VykLayerElementUV* uvs = layer ? layer->GetUVs(eVykTextureDiffuse) : nullptr) {
        values.hasUVs = true;
        VykLayerElementArrayTemplate<VykVector2>& direct = uvs->GetDirectArray();
        for (int i = 0; i < direct.GetCount(); ++i)
            values.uvs.push_back(direct.GetAt(i));
    }
    return values;
}

// Rebuilds the target with count points; fill(copy) calls copy(from, to) for
// every old position that goes to a new one.
template <typename Fill>
void RebuildTarget(VykShape* shape, int count, Fill fill)
{
    // The old values must be taken before InitControlPoints sets the points up anew.
    const TargetValues old = TakeTargetValues(shape);
    shape->InitControlPoints(count);
    // Targets without normals get none: zero normals would be taken for real ones.
    if (old.hasNormals)
        shape->InitNormals(0);
    VykLayer* layer = shape->GetLayer(0);
    VykLayerElementUV* uvs = nullptr;
    if (old.hasUVs && layer) {
        if (VykLayerElementUV* previous = layer->GetUVs(eVykTextureDiffuse)) {
            // The slot is cleared before the old element is destroyed, so the layer holds no dead
            // pointer in between. The replacement gets count entries at once, which lets copy
            // write to any new position.
            layer->SetUVs(nullptr, eVykTextureDiffuse);
            previous->Destroy();
        }
        uvs = VykLayerElementUV::Create(shape, "");
        uvs->SetMappingMode(eVykByControlPoint);
        uvs->GetDirectArray().SetCount(count);
        layer->SetUVs(uvs, eVykTextureDiffuse);
    }
    VykVector4* points = shape->GetControlPoints();
    VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    // Positions outside the old or new range are ignored, so fill may pass numbers without
    // checking them. Points, normals and UVs are tested one by one: a target with fewer normals
    // than points still gets all its positions.
    fill([&](int from, int to) {
        if (to < 0 || to >= count || from < 0)
            return;
        if (size_t(from) < old.points.size())
            points[to] = old.points[size_t(from)];
        if (normals && size_t(from) < old.normals.size())
            normals->GetDirectArray().SetAt(to, old.normals[size_t(from)]);
        if (uvs && size_t(from) < old.uvs.size())
            uvs->GetDirectArray().SetAt(to, old.uvs[size_t(from)]);
    });
}

} // namespace

// The first corner on a point keeps it, and each further one gets a new number counted up from the
// old point count. With 4 points and corners 0 1 2 0 2 3, the total becomes 6 and the corners read
// 0 1 2 4 5 3. Old values go into records first, as later steps overwrite the arrays they come
// from. Returns false, with nothing changed, when layer 0 or the points are missing or a corner
// names an invalid point.
bool VykMesh::SplitSharedControlPoints(int channel)
{
    VykLayer* layer = GetLayer(0);
    const int points = GetControlPointsCount();
    if (!layer)
        return false;
    // Every corner is checked before anything changes.
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        for (int k = 0; k < mPolygons[p].size; ++k) {
            const int v = GetPolygonVertex(p, k);
            if (v < 0 || v >= points)
                return false;
        }
    }
    if (points == 0)
        return false;

    // 1. Records, one list per old control point.
    VykLayerElementNormal* normals = layer->GetNormals();
    VykLayerElementUV* uvs = layer->GetUVs(channel);
    const int corners = mPolygonVertices.GetCount();
    // Marks the corners already stored in mEdges, so that step 4 does not append them a second
    // time.
    std::vector<int32_t> startsEdge(size_t(corners), 0);
    for (int e = 0; e < mEdges.GetCount(); ++e) {
        if (mEdges[e] >= 0 && mEdges[e] < corners)
            startsEdge[size_t(mEdges[e])] = 1;
    }
    // The lookup is opened here just when the caller has none open, and the same test after the
    // loops leaves a caller's lookup open.
    const bool hadEditing = IsEdgeEditing();
    if (mEdges.GetCount() > 0 && !hadEditing)
        BeginCornerEdgeLookup();
    std::vector<std::vector<SplitRecord>> lists(static_cast<size_t>(points));
    std::vector<int32_t> marked;
    int total = points;
    // Declared outside the loops: under a mapping that no branch below handles, such as normals by
    // polygon, this starting value goes into all the records.
    VykVector4 normal(0.0, 0.0, 0.0, 1.0);
    VykVector2 uv(0.0, 0.0);
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        for (int k = 0; k < mPolygons[p].size; ++k) {
            const int corner = mPolygons[p].first + k;
            const int v = mPolygonVertices[corner];
            if (!normals) {
                normal = VykVector4(0.0, 0.0, 0.0, 0.0);
            } else if (normals->GetMappingMode() == eVykByPolygonVertex) {
                normal = VykVector4(0.0, 0.0, 0.0, 0.0);
                GetCornerElementValue(GetElementNormal(0), p, k, normal);
            } else if (normals->GetMappingMode() == eVykByControlPoint) {
                normal = ReadAt(normals->GetDirectArray(), DirectPosition(normals, v), VykVector4(0.0, 0.0, 0.0, 0.0));
            }
            if (!uvs) {
                uv = VykVector2(0.0, 0.0);
            } else if (uvs->GetMappingMode() == eVykByPolygonVertex) {
                const int at = uvs->GetReferenceMode() == eVykIndexToDirect ? DirectPosition(uvs, corner) : -1;
                uv = ReadAt(uvs->GetDirectArray(), at, VykVector2(0.0, 0.0));
            } else if (uvs->GetMappingMode() == eVykByControlPoint) {
                uv = ReadAt(uvs->GetDirectArray(), v, VykVector2(0.0, 0.0));
            }
            // A corner that starts no edge but lies on one is appended to the edges.
            if (!startsEdge[size_t(corner)] && mEdges.GetCount() > 0 && GetCornerEdge(p, k) != -1)
                marked.push_back(corner);
            std::vector<SplitRecord>& list = lists[size_t(v)];
            // The list is tested before the push, so its first record gets v and later ones the
            // next free number. That makes list[0] the corner that stays on the old point, and the
            // loops below start at 1 to reach the new points.
            list.push_back({corner, list.empty() ? v : total++, normal, uv});
        }
    }
    if (mEdges.GetCount() > 0 && !hadEditing)
        EndCornerEdgeLookup();

    // 2. Skin weights follow to the new points.
    if (auto* skin = static_cast<VykSkin*>(GetDeformer(0, kSkinType))) {
        for (int c = 0; c < skin->GetClusterCount(); ++c) {
            VykCluster* cluster = skin->GetCluster(c);
            // Taken before the loop adds entries, so the added ones are not walked again.
            const int entries = cluster->GetControlPointIndicesCount();
            for (int i = 0; i < entries; ++i) {
                const int point = cluster->GetControlPointIndices()[i];
                const double weight = cluster->GetControlPointWeights()[i];
                if (point < 0 || point >= points)
                    continue;
                const std::vector<SplitRecord>& list = lists[size_t(point)];
                // The old number already has its weight. In the example above, a weight of 0.5 on
                // point 0 is added once more for point 4.
                for (size_t r = 1; r < list.size(); ++r)
                    cluster->AddControlPointIndex(list[r].point, weight);
            }
        }
    }

    // 3. Normals and UVs per control point.
    if (uvs && uvs->GetDirectArray().GetCount() > 0)
        uvs->GetDirectArray().Clear();
    // The new points must exist before the loop below writes to them. The UV array can be emptied
    // and sized afresh because its old values are in the records.
    if (total > points)
        mControlPoints.Resize(total);
    if (uvs)
        uvs->GetDirectArray().SetCount(total);
    const bool normalsByPolygon = normals && normals->GetMappingMode() == eVykByPolygon;
    for (int v = 0; v < points; ++v) {
        const std::vector<SplitRecord>& list = lists[size_t(v)];
        // A point that no corner uses keeps its position and takes no normal or UV here.
        if (list.empty())
            continue;
        if (normals && normals->GetMappingMode() == eVykByControlPoint) {
            const int at = DirectPosition(normals, v);
            if (at >= 0 && at < normals->GetDirectArray().GetCount())
                normals->GetDirectArray().SetAt(at, list[0].normal);
        } else if (normals && normals->GetMappingMode() == eVykByPolygonVertex) {
            // The direct array turns from one value per corner into one per point, and an index
            // entry v now names position v. Overwriting loses nothing, since the corner values
            // were read in step 1.
            VykLayerElementArrayTemplate<VykVector4>& direct = normals->GetDirectArray();
            if (normals->IsIndexed()) {
                if (direct.GetCount() < points)
                    direct.SetCount(points);
                WriteGrowing(normals->GetIndexArray(), v, v);
            }
            if (v < direct.GetCount())
                direct.SetAt(v, list[0].normal);
        }
        if (uvs)
            WriteGrowing(uvs->GetDirectArray(), v, list[0].uv);
        const VykVector4 position = GetControlPointAt(v);
        for (size_t r = 1; r < list.size(); ++r) {
            // Normals by polygon do not depend on point numbers, so the position alone is written
            // for them.
            if (normalsByPolygon)
                SetControlPointAt(position, list[r].point);
            else
                SetControlPointAt(position, list[r].normal, list[r].point, false);
            if (uvs)
                WriteGrowing(uvs->GetDirectArray(), list[r].point, list[r].uv);
            // From here on this corner is the sole user of its point.
            mPolygonVertices[list[r].corner] = list[r].point;
        }
    }

    // 4. Edges: the corners that started none follow the old edges. Smoothing
    // by the old numbering no longer fits and goes.
    if (mEdges.GetCount() > 0) {
        // Polygons no longer share points, so a side they had in common needs a second edge. In
        // the example, corners 2 and 3 both lay on the side between points 0 and 2; corner 3 now
        // runs from 4 to 5 and gets an entry of its own. Appending leaves the numbers of the old
        // edges unchanged.
        for (int32_t corner : marked)
            mEdges.Add(corner);
        for (int l = 0; l < GetLayerCount(); ++l) {
            VykLayer* holder = GetLayer(l);
            if (VykLayerElementSmoothing* smoothing = holder->GetSmoothing()) {
                // The slot is emptied before the element is destroyed, so the layer does not keep
                // a dead pointer. The loop ends at the first layer that has smoothing.
                holder->SetSmoothing(nullptr);
                smoothing->Destroy();
                break;
            }
        }
    }

    // 5. Targets spread to the new points.
    ForEachTarget(this, [&](VykShape* shape) {
        // An old position goes to its own number and to the copies made from it, so each target
        // ends with as many points as the mesh.
        RebuildTarget(shape, total, [&](auto copy) {
            for (int v = 0; v < points; ++v) {
                copy(v, v);
                const std::vector<SplitRecord>& list = lists[size_t(v)];
                for (size_t r = 1; r < list.size(); ++r)
                    copy(v, list[r].point);
            }
        });
    });

    // 6. One normal and one UV per control point.
    if (normals && !normalsByPolygon)
        normals->SetMappingMode(eVykByControlPoint);
    // The modes change last because the steps above still decide by the old ones. Direct fits the
    // UVs, as step 3 wrote them by point number without an index.
    if (uvs) {
        uvs->SetMappingMode(eVykByControlPoint);
        uvs->SetReferenceMode(eVykDirect);
    }
    return true;
}

// Fills the map with one entry per point, naming itself or an earlier point as its representative.
// Comparing pairs makes the time grow with the square of the point count. An entry is final once i
// reaches it, so representatives map to themselves, as MergeControlPoints requires. False can mean
// a null map or a failed resize, but also that no points coincide; then the map is a valid
// identity.
bool VykMesh::FindCoincidentControlPoints(VykArray<int32_t>* map) const
{
    if (!map)
        return false;
    const int points = GetControlPointsCount();
    map->Clear();
    if (!map->Resize(points))
        return false;
    int32_t* entries = map->GetArray();
    for (int i = 0; i < points; ++i)
        entries[i] = -1;
    const VykVector4* positions = GetControlPoints();
    bool any = false;
    for (int i = 0; i < points; ++i) {
        if (entries[i] == -1)
            entries[i] = i;
        for (int j = i + 1; j < points; ++j) {
            const VykVector4 d = positions[j] - positions[i];
            // The bound applies to the squared distance, so points closer than 0.0001 match; the
            // fourth component is left out.
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1e-8) {
                // Taking entries[i] and not i lets matches chain: points at x = 0, 0.00008 and
                // 0.00016 all map to 0, though the outer two are too far apart to match directly.
                entries[j] = entries[i];
                any = true;
            }
        }
    }
    return any;
}

// A map entry must name the point itself or an earlier point that maps to itself; {0, 0, 1} is
// refused because 1 is not its own representative. Corners hold the old numbers of the
// representatives until step 4, after the edges have been compared.
bool VykMesh::MergeControlPoints(const VykArray<int32_t>* map)
{
    const int points = GetControlPointsCount();
    // The map is checked whole before anything changes.
    if (!map || map->GetCount() != points)
        return false;
    for (int i = 0; i < points; ++i) {
        const int32_t r = (*map)[i];
        // The range tests come first, so r is a valid index by the time the map is read through
        // it.
        if (r < 0 || r > i || (*map)[r] != r)
            return false;
    }
    // New numbers: representatives in order.
    std::vector<int32_t> renumber(static_cast<size_t>(points));
    // One pass numbers the representatives, the next hands their numbers to the other points. The
    // map {0, 1, 2, 3, 0, 2} keeps 4 points: the first pass gives 0 1 2 3 -1 -1, and the second
    // turns the last two into 0 and 2.
    int kept = 0;
    for (int i = 0; i < points; ++i)
        renumber[size_t(i)] = (*map)[i] == i ? kept++ : -1;
    for (int i = 0; i < points; ++i)
        renumber[size_t(i)] = renumber[size_t((*map)[i])];

    // 1. Each point's first corner takes the representative and the point's normal.
    const int corners = mPolygonVertices.GetCount();
    // Walking down from the last corner leaves the lowest corner of a point in place. Points
    // without corners stay at -1.
    std::vector<int32_t> firstCorner(size_t(points), -1);
    for (int c = corners - 1; c >= 0; --c) {
        const int v = mPolygonVertices[c];
        if (v >= 0 && v < points)
            firstCorner[size_t(v)] = c;
    }
    VykLayer* layer = GetLayer(0);
    VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    // Normals move from the slot of their point to the slot of its first corner. Both numberings
    // use the same array, so writing in place could overwrite a normal not yet read. After the
    // split example, the normal of point 4 goes to slot 3, the corner using it.
    std::vector<VykVector4> aside;
    if (normals)
        aside.assign(size_t(points), VykVector4(0.0, 0.0, 0.0, 0.0));
    VykLayerElementArrayTemplate<VykVector4>* normalArray = normals ? &normals->GetDirectArray() : nullptr;
    const int normalCount = normalArray ? normalArray->GetCount() : 0;
    for (int i = 0; i < points; ++i) {
        const int corner = firstCorner[size_t(i)];
        if (corner < 0)
            continue;
        // The test against points keeps the write inside aside, which has one slot per point.
        if (normals && corner < points && i < normalCount)
            aside[size_t(corner)] = normalArray->GetAt(i);
        // With the map above, corners 0 1 2 4 5 3 become 0 1 2 0 2 3 again.
        mPolygonVertices[corner] = (*map)[i];
    }
    if (normals) {
        for (int i = 0; i < points && i < normalCount; ++i)
            normalArray->SetAt(i, aside[size_t(i)]);
    }

    // 2. Edges joining the same points as an earlier edge go.
    if (mEdges.GetCount() > 0) {
        std::unordered_set<uint64_t> seen;
        int write = 0;
        for (int e = 0; e < mEdges.GetCount(); ++e) {
            const int c = mEdges[e];
            const int polygon = c >= 0 && c < corners ? CornerPolygon(c) : -1;
            const int next = polygon >= 0 ? NextCorner(polygon, c) : -1;
            // The first edge stays whatever its points are; a later edge whose two points cannot
            // be read goes.
            bool keep = e == 0;
            if (next >= 0) {
                int a = mPolygonVertices[c];
                int b = mPolygonVertices[next];
                if (a >= 0 && b >= 0 && a < points && b < points) {
                    if (a > b)
                        std::swap(a, b);
                    // The insert runs before keep is looked at, so the first edge's pair is
                    // recorded too and a later duplicate is caught. Corners 2 and 3 join points 0
                    // and 2 again, so the later of their two edges goes.
                    keep = seen.insert((uint64_t(uint32_t(a)) << 32) | uint32_t(b)).second || keep;
                }
            }
            if (keep)
                mEdges[write++] = c;
        }
        mEdges.Resize(write);
    }

    // 3. Cluster entries under the merged numbers, the first of duplicates kept.
    if (auto* skin = static_cast<VykSkin*>(GetDeformer(0, kSkinType))) {
        for (int k = 0; k < skin->GetClusterCount(); ++k) {
            VykCluster* cluster = skin->GetCluster(k);
            const int entries = cluster->GetControlPointIndicesCount();
            std::vector<std::pair<int, double>> old;
            for (int i = 0; i < entries; ++i)
                old.emplace_back(cluster->GetControlPointIndices()[i], cluster->GetControlPointWeights()[i]);
            // Empties the cluster for refilling, which is why its entries were copied out first.
            cluster->SetControlPointIWCount(0);
            std::unordered_set<int> added;
            for (const auto& [point, weight] : old) {
                if (point < 0 || point >= points)
                    continue;
                const int merged = renumber[size_t(point)];
                // Weights are not summed: 0.5 for point 0 and 0.5 for point 4 become one entry of
                // 0.5, which undoes the copying done by the split.
                if (added.insert(merged).second)
                    cluster->AddControlPointIndex(merged, weight);
            }
        }
    }

    // 4. Points other than representatives go; corners follow the new numbers
    // (a corner left on a merged-away point follows its representative).
    if (kept < points) {
        // A new number is at most the old one, so moving positions in rising order overwrites none
        // that is still to be read.
        VykVector4* positions = GetControlPoints();
        for (int i = 0; i < points; ++i) {
            if ((*map)[i] == i)
                positions[renumber[size_t(i)]] = positions[i];
        }
        mControlPoints.Resize(kept);
        for (int c = 0; c < corners; ++c) {
            const int v = mPolygonVertices[c];
            // Corners hold old numbers up to this line and must be converted just once, since a
            // new number would be read as a different old point.
            if (v >= 0 && v < points)
                mPolygonVertices[c] = renumber[size_t(v)];
        }
    }

    // 5. Targets keep their representatives' values.
    ForEachTarget(this, [&](VykShape* shape) {
        RebuildTarget(shape, kept, [&](auto copy) {
            for (int i = 0; i < points; ++i) {
                if ((*map)[i] == i)
                    copy(i, renumber[size_t(i)]);
            }
        });
    });

    // 6. Normals are per corner once points were merged.
    if (kept < points && normals)
        normals->SetMappingMode(eVykByPolygonVertex);
    return true;
}

// Splits a test mesh and looks up the edge of each polygon side. The return value tells just
// whether the test mesh could be created.
bool VykMeshDiagnoseSplit(VykManager* manager)
{
    VykMesh* mesh = VykMesh::CreateTestMesh(manager);
    if (!mesh)
        return false;
    mesh->BuildEdges();
    mesh->SplitSharedControlPoints(eVykTextureDiffuse);
    std::vector<int> found;
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        const int size = mesh->GetPolygonSize(p);
        for (int k = 0; k < size; ++k) {
            bool reversed = false;
            // The remainder closes the polygon: its last corner is paired with its first.
            found.push_back(mesh->FindEdge(mesh->GetPolygonVertex(p, k), mesh->GetPolygonVertex(p, (k + 1) % size),
                                           reversed));
        }
    }
    mesh->Destroy();
    return true;
}

// Runs the split and the merge back to back. The split places new points at the position of the
// point they came from, so the map found here leads them back to one representative and meets the
// conditions of MergeControlPoints. As above, true means that the test mesh was created.
bool VykMeshDiagnoseSplitAndMerge(VykManager* manager)
{
    VykMesh* mesh = VykMesh::CreateTestMesh(manager);
    if (!mesh)
        return false;
    mesh->BuildEdges();
    mesh->SplitSharedControlPoints(eVykTextureDiffuse);
    mesh->GetCornerEdge(0, 2);
    mesh->GetCornerEdge(1, 0);
    VykArray<int32_t> map;
    mesh->FindCoincidentControlPoints(&map);
    mesh->MergeControlPoints(&map);
    mesh->Destroy();
    return true;
}
