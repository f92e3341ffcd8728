// The normals of sparse mesh shapes after reading; see the header.
#include "vyksdk/formats/vyk/v7/VykShapeNormalOffsets.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vyk_shape_normal_offsets_detail {

using Values = std::vector<VykVector4>;

Values ReadValues(VykLayerElementArrayTemplate<VykVector4>& array)
{
    Values values(static_cast<size_t>(std::max(array.GetCount(), 0)));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = array.GetAt(static_cast<int>(i));
    return values;
}

// An empty result takes its own path through Resize. If the lock yields no pointer, nothing is
// copied and the function returns quietly.
void WriteValues(VykLayerElementArrayTemplate<VykVector4>& array, const Values& values)
{
    if (values.empty()) {
        array.Resize(0);
        return;
    }
    VykVector4* out = array.LockForOverwrite(static_cast<int>(values.size()));
    if (!out)
        return;
    std::copy(values.begin(), values.end(), out);
    array.Release(&out);
}

// The tolerance applies to each of the four components separately, so 0.5 and 0.5000005 match
// while 0.5 and 0.50001 do not.
bool SameVector(const VykVector4& a, const VykVector4& b)
{
    for (int c = 0; c < 4; ++c) {
        if (std::fabs(a[c] - b[c]) > 1e-6)
            return false;
    }
    return true;
}

bool IsZero(const VykVector4& v)
{
    return SameVector(v, VykVector4(0, 0, 0, 0));
}

// Adding an offset changes the length, hence the Normalize: (0, 0, 1) plus (1, 0, 0) is (1, 0, 1),
// which becomes about (0.71, 0, 0.71).
VykVector4 Offset(const VykVector4& base, const VykVector4& offset)
{
    VykVector4 sum = base + offset;
    sum.Normalize();
    return sum;
}

// The polygons, their sizes and their corners are those of the other mesh.
bool HasSameTopology(const VykMesh* a, const VykMesh* b)
{
    // Besides being cheap, the equal counts make the comparisons below valid: they run over both
    // meshes using the counts of a alone.
    if (a->GetControlPointsCount() != b->GetControlPointsCount() || a->GetPolygonCount() != b->GetPolygonCount() ||
        a->GetPolygonVertexCount() != b->GetPolygonVertexCount())
        return false;
    for (int p = 0; p < a->GetPolygonCount(); ++p) {
        if (a->GetPolygonSize(p) != b->GetPolygonSize(p) ||
            a->GetPolygonVertexIndex(p) != b->GetPolygonVertexIndex(p))
            return false;
    }
    const int* va = a->GetPolygonVertices();
    const int* vb = b->GetPolygonVertices();
    // Meshes without polygon vertices match even when their corner pointers are null.
    return a->GetPolygonVertexCount() == 0 ||
           (va && vb && std::equal(va, va + a->GetPolygonVertexCount(), vb));
}

} // namespace vyk_shape_normal_offsets_detail

VykShapeNormalOffsets::VykShapeNormalOffsets(VykManager* manager)
    : mManager(manager)
{
}

// The working mesh belongs to this object and goes with it.
VykShapeNormalOffsets::~VykShapeNormalOffsets()
{
    if (mWork)
        mWork->Destroy();
}

// Makes the working mesh once and afterwards just copies the new base into it. Clearing the tables
// is what makes Rebuild call BuildTables again, since it compares their size with the point count.
void VykShapeNormalOffsets::Refresh(VykMesh* base)
{
    if (!mWork) {
        mWork = VykMesh::Create(mManager, "tempWork");
        if (!mWork)
            return;
        // The working copy takes the base's topology and layers, never
        // clones of its deformers.
        mWork->SetObjectFlags(0x10000, true);
    }
    mWork->Copy(*base);
    // Rebuild reads the generated normals back from layer 0.
    if (!mWork->GetLayer(0))
        mWork->CreateLayer();
    // The base is recognised by its address and point count, so its topology must stay as it is
    // between Rebuild calls that share it.
    mBase = base;
    mCorners.clear();
    mNeighbours.clear();
}

// Fills both tables from the working mesh. For a first polygon with the points 4, 7, 9,
// mCorners[7] receives polygon vertex 1, and an edge between 4 and 7 lists each point as the
// other's neighbour.
bool VykShapeNormalOffsets::BuildTables()
{
    const int points = mWork->GetControlPointsCount();
    mCorners.assign(static_cast<size_t>(points), {});
    mNeighbours.assign(static_cast<size_t>(points), {});
    const int* corners = mWork->GetPolygonVertices();
    for (int pv = 0; corners && pv < mWork->GetPolygonVertexCount(); ++pv) {
        if (corners[pv] >= 0 && corners[pv] < points)
            mCorners[static_cast<size_t>(corners[pv])].push_back(pv);
    }
    bool edgesGood = true;
    mWork->BeginEdgeVertexLookup();
    for (int e = 0; e < mWork->GetMeshEdgeCount() && edgesGood; ++e) {
        int a = -1;
        int b = -1;
        mWork->GetEdgeVertices(e, a, b);
        // A negative end stops the walk, but the lookup is still closed below and the neighbours
        // gathered up to here stay in the table. Ends past the last point are merely left out.
        if (a < 0 || b < 0) {
            edgesGood = false;
        } else if (a < points && b < points) {
            mNeighbours[static_cast<size_t>(a)].push_back(b);
            mNeighbours[static_cast<size_t>(b)].push_back(a);
        }
    }
    mWork->EndEdgeVertexLookup();
    if (!edgesGood)
        mWork->SetEdgeCount(0);
    return edgesGood;
}

// Needs the shape's points already expanded, because it reads one for every base point. Normals
// are generated for the deformed points, then corrected with base normal plus stored offset where
// an offset exists. With normals by polygon vertex on an unchanged topology, the shape's index
// list may also grow.
bool VykShapeNormalOffsets::Rebuild(VykShape* shape, VykMesh* base)
{
    using namespace vyk_shape_normal_offsets_detail;
    VykLayerElementNormal* normals = VykShapeNormals(shape);
    if (!normals)
        return true;
    VykLayer* baseLayer = base->GetLayer(0);
    VykLayerElementNormal* baseNormals = baseLayer ? baseLayer->GetNormals() : nullptr;
    // The modes describe the result. Until WriteValues runs, the direct array still holds the
    // offsets, one per stored index.
    normals->SetMappingMode(baseNormals ? baseNormals->GetMappingMode() : eVykByControlPoint);
    normals->SetReferenceMode(eVykDirect);
    const bool byControlPoint = normals->GetMappingMode() == eVykByControlPoint;

    // The offsets as read, one per stored index; indices outside the base
    // were reported when the points were expanded and change nothing.
    const int points = base->GetControlPointsCount();
    const Values stored = ReadValues(normals->GetDirectArray());
    const int storedCount = std::min<int>(shape->GetControlPointIndicesCount(), static_cast<int>(stored.size()));
    const int* storedIndices = shape->GetControlPointIndices();
    std::vector<int32_t> indices;
    std::unordered_map<int32_t, int> positionOf;
    for (int j = 0; j < storedCount && storedIndices; ++j) {
        // For a repeated index, positionOf keeps the first position.
        if (storedIndices[j] < 0 || storedIndices[j] >= points || positionOf.count(storedIndices[j]))
            continue;
        indices.push_back(storedIndices[j]);
        positionOf[storedIndices[j]] = j;
    }
    // Also true when no offsets were stored at all, in which case no offset is added and the
    // generated normals stand wherever they are used.
    const bool allZero = std::all_of(stored.begin(), stored.end(), IsZero);

    bool edgesGood = true;
    if (!mWork || mBase != base || mWork->GetControlPointsCount() != points)
        Refresh(base);
    if (!mWork)
        return true;
    // The shape's points on the base's topology.
    mWork->InitControlPoints(points);
    if (VykVector4* work = mWork->GetControlPoints()) {
        for (int i = 0; i < points; ++i)
            work[i] = shape->GetControlPointAt(i);
    }
    // The second argument follows the chosen mapping, so the generated normals line up entry by
    // entry with the result.
    mWork->GenerateNormals(true, byControlPoint, false);
    VykLayer* workLayer = mWork->GetLayer(0);
    VykLayerElementNormal* workNormals = workLayer ? workLayer->GetNormals() : nullptr;
    const Values generated = workNormals ? ReadValues(workNormals->GetDirectArray()) : Values();
    const Values baseValues = baseNormals ? ReadValues(baseNormals->GetDirectArray()) : generated;
    // The tables are built for the first shape after a Refresh. Later shapes of the same base find
    // them complete and return true, so bad edges are reported once per base and not once per
    // shape.
    if (mCorners.size() != static_cast<size_t>(points))
        edgesGood = BuildTables();

    const auto at = [](const Values& values, size_t i) { return i < values.size() ? values[i] : VykVector4(); };
    Values result;
    // By control point, the generated normals are the starting point and the listed points are
    // overwritten. Each write starts from the base normal, so a repeated index does not add its
    // offsets up.
    if (byControlPoint) {
        result = generated;
        for (size_t j = 0; !allZero && j < static_cast<size_t>(storedCount); ++j) {
            const auto found = storedIndices ? positionOf.find(storedIndices[j]) : positionOf.end();
            const size_t index = static_cast<size_t>(storedIndices ? storedIndices[j] : -1);
            if (found != positionOf.end() && index < result.size())
                result[index] = Offset(at(baseValues, index), stored[j]);
        }
        WriteValues(normals->GetDirectArray(), result);
        return edgesGood;
    }

    // By polygon vertex: the changed points and their neighbours.
    const bool sameTopology = HasSameTopology(mWork, base);
    // Moving a point tilts its polygons, which also changes normals at the points around it. If
    // point 5 changed and has edges to 2 and 7, the list becomes 5, 2, 7; listed keeps a point
    // from entering twice.
    std::vector<int32_t> widened = indices;
    std::vector<char> listed(static_cast<size_t>(points), 0);
    for (int32_t index : indices)
        listed[static_cast<size_t>(index)] = 1;
    for (int32_t index : indices) {
        if (static_cast<size_t>(index) >= mNeighbours.size())
            continue;
        for (int32_t neighbour : mNeighbours[static_cast<size_t>(index)]) {
            if (!listed[static_cast<size_t>(neighbour)]) {
                listed[static_cast<size_t>(neighbour)] = 1;
                widened.push_back(neighbour);
            }
        }
    }
    std::vector<int32_t> polygonVertices;
    for (int32_t index : widened) {
        if (static_cast<size_t>(index) < mCorners.size()) {
            const std::vector<int32_t>& corners = mCorners[static_cast<size_t>(index)];
            polygonVertices.insert(polygonVertices.end(), corners.begin(), corners.end());
        }
    }
    const int* baseCorners = base->GetPolygonVertices();
    const int baseCornerCount = base->GetPolygonVertexCount();
    const auto controlPointOf = [&](int32_t pv) { return pv < baseCornerCount && baseCorners ? baseCorners[pv] : -1; };
    // On an unchanged topology the base normals are the starting point, so corners away from the
    // changed points keep them exactly.
    result = baseValues;
    // On a different topology the base normals cannot be carried over as a whole, so the generated
    // ones stay except at corners whose point has a stored offset.
    if (!sameTopology) {
        result = generated;
        for (int32_t pv : polygonVertices) {
            const auto found = positionOf.find(controlPointOf(pv));
            if (!allZero && found != positionOf.end() && static_cast<size_t>(pv) < result.size())
                result[static_cast<size_t>(pv)] = Offset(at(baseValues, static_cast<size_t>(pv)), stored[found->second]);
        }
    } else {
        for (int32_t pv : polygonVertices) {
            const size_t p = static_cast<size_t>(pv);
            // A corner whose generated normal equals the base normal was not affected by the
            // deformation and keeps its base value.
            if (p >= result.size() || SameVector(at(generated, p), at(baseValues, p)))
                continue;
            result[p] = at(generated, p);
            const int32_t controlPoint = controlPointOf(pv);
            const auto found = positionOf.find(controlPoint);
            if (found == positionOf.end()) {
                // A corner past the points (kept by a relaxed read) names no index.
                if (controlPoint >= 0 && controlPoint < points) {
                    // A neighbour whose normal changed joins the shape's index list. The -1 marks
                    // it as having no stored offset, so its other corners keep their generated
                    // normals and do not add it again.
                    shape->AddControlPointIndex(controlPoint);
                    positionOf[controlPoint] = -1;
                }
            } else if (found->second != -1 && !allZero && !IsZero(stored[static_cast<size_t>(found->second)])) {
                // A non-zero stored offset takes precedence over the generated normal just
                // written.
                result[p] = Offset(at(baseValues, p), stored[static_cast<size_t>(found->second)]);
            }
        }
    }
    WriteValues(normals->GetDirectArray(), result);
    return edgesGood;
}

VykLayerElementNormal* VykShapeNormals(VykGeometryBase* shape)
{
    VykLayer* layer = shape->GetLayer(0);
    if (!layer)
        layer = shape->GetLayer(shape->CreateLayer());
    if (!layer)
        return nullptr;
    VykLayerElementNormal* normals = layer->GetNormals();
    if (!normals) {
        normals = VykLayerElementNormal::Create(shape, "");
        layer->SetNormals(normals);
    }
    return normals;
}

// Changes the modes alone; values already in the arrays are neither resized nor converted.
VykLayerElementNormal* VykShapeNormalsByControlPoint(VykGeometryBase* shape)
{
    VykLayerElementNormal* normals = VykShapeNormals(shape);
    if (normals) {
        normals->SetMappingMode(eVykByControlPoint);
        normals->SetReferenceMode(eVykDirect);
    }
    return normals;
}
