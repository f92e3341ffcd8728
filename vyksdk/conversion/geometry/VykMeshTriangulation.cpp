// The two triangulation paths of the geometry converter and the material and
// element preparation around them.
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/conversion/geometry/VykMeshTriangulation.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vyk_triangulation_detail {

// Every element slot of a layer that the rebuild carries: the kinds 1 to 13
// (the plain UV slot aside: it is channel 14's UV element) and the texture and
// UV elements of channels 14 to 30.
template <typename F>
void ForEachSlot(F&& visit)
{
    for (int type = eVykLayerElementNormal; type <= eVykLayerElementVisibility; ++type) {
        if (type != eVykLayerElementUV)
            visit(type, false);
    }
    for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel) {
        visit(channel, false);
        visit(channel, true);
    }
}

// The arrays of an element that follow polygons or corners: its index array
// when indexed, else its direct array (every data array of user data).
template <typename F>
void ForEachValueArray(VykLayerElement* element, int type, F&& visit)
{
    auto* arrays = static_cast<VykLayerElementArraysBase*>(element);
    // An indexed element keeps its values where they are: the visit gives out just the index
    // array, so a rebuild moves indices and leaves the direct array untouched.
    if (element->IsIndexed()) {
        visit(static_cast<VykLayerElementArray*>(&arrays->GetIndexArray()));
    } else if (type == eVykLayerElementUserData) {
        auto* userData = static_cast<VykLayerElementUserData*>(element);
        for (int i = 0; i < userData->GetDataCount(); ++i) {
            if (VykLayerElementArray* data = userData->GetDataArray(i))
                visit(data);
        }
    } else if (element->GetReferenceMode() == eVykDirect) {
        visit(&arrays->GetDirectArrayBase());
    }
}

void ResizeArray(VykLayerElementArray* array, int count, bool clear)
{
    // Clearing first drops the values laid out for the old polygons, so a slot that no remapper
    // writes does not keep one of them.
    if (clear)
        array->Clear();
    array->Resize(count);
}

// The group masks of a smoothing element that the result's preparation turned
// from edge smoothing into groups, per source polygon, kept before the
// result's arrays are resized: they, not the source's edge values, are what
// its triangles take.
struct ConvertedSmoothing {
    // Index of the layer, the same in the result and in the source.
    int layer;
    // Owned by this record: StartResult allocates it and ReleaseConverted frees it, after the
    // remappers that read it are gone.
    VykLayerElementArrayTemplate<int>* masks;
};

// Remappers of every element pair of the two meshes whose mapping is the
// given one (by polygon vertex and by polygon together when byEdge is false).
void MakeRemappers(VykMesh* result, VykMesh* source, bool byEdge, VykArray<VykElementRemapper*>& out,
                   const std::vector<ConvertedSmoothing>* converted = nullptr)
{
    // Layers are paired by index, so a layer that just one of the meshes has gets no remapper.
    const int layers = result->GetLayerCount() < source->GetLayerCount() ? result->GetLayerCount()
                                                                         : source->GetLayerCount();
    for (int i = 0; i < layers; ++i) {
        VykLayer* to = result->GetLayer(i);
        VykLayer* from = source->GetLayer(i);
        ForEachSlot([&](int type, bool isUV) {
            VykLayerElement* destination = to->GetLayerElementOfType(type, isUV);
            VykLayerElement* element = from->GetLayerElementOfType(type, isUV);
            if (!destination || !element)
                return;
            // The result's mapping decides the pass, not the source's. A converted smoothing
            // element is by polygon in the result and by edge in the source, so it belongs to the
            // polygon pass.
            const bool edge = destination->GetMappingMode() == eVykByEdge;
            if (edge != byEdge)
                return;
            // A converted smoothing element reads its kept masks instead of the source element,
            // whose values follow edges. The return below applies even when no remapper was made,
            // so such a pair does not reach the general call with two different mappings.
            for (const ConvertedSmoothing& masks : converted ? *converted : std::vector<ConvertedSmoothing>()) {
                if (masks.layer == i && type == eVykLayerElementSmoothing && !isUV) {
                    auto* smoothing = static_cast<VykLayerElementSmoothing*>(destination);
                    std::unique_ptr<VykElementRemapper> remapper =
                        VykMakeArrayRemapper(masks.masks, &smoothing->GetDirectArray(), eVykByPolygon);
                    if (remapper)
                        out.Add(remapper.release());
                    return;
                }
            }
            // The remappers added to the list belong to the caller, who frees them with
            // DeleteRemappers.
            VykMakeElementRemappers(element, destination, type, out);
        });
    }
}

void DeleteRemappers(VykArray<VykElementRemapper*>& remappers)
{
    for (VykElementRemapper* remapper : remappers)
        delete remapper;
    remappers.Clear();
}

// Brings every by-edge element of the result to its edge count and fills it:
// edge e takes source edge sourceEdges[e], a diagonal (-1) its kind's value.
void RemapEdgeElements(VykMesh* result, VykMesh* source, const std::vector<int32_t>& sourceEdges)
{
    // Two steps in fixed order: the by-edge arrays first get one slot for each entry of
    // sourceEdges, then the remappers are made on arrays that already have their final size and
    // fill them in one call each.
    const int layers = result->GetLayerCount() < source->GetLayerCount() ? result->GetLayerCount()
                                                                         : source->GetLayerCount();
    for (int i = 0; i < layers; ++i) {
        ForEachSlot([&](int type, bool isUV) {
            VykLayerElement* element = result->GetLayer(i)->GetLayerElementOfType(type, isUV);
            if (element && element->GetMappingMode() == eVykByEdge)
                ForEachValueArray(element, type, [&](VykLayerElementArray* array) {
                    ResizeArray(array, static_cast<int>(sourceEdges.size()), true);
                });
        });
    }
    VykArray<VykElementRemapper*> remappers;
    MakeRemappers(result, source, true, remappers);
    for (VykElementRemapper* remapper : remappers)
        remapper->RemapEdges(sourceEdges.data(), static_cast<int32_t>(sourceEdges.size()));
    DeleteRemappers(remappers);
}

// For each edge of the rebuilt result, the source edge joining the same pair
// of control points (either direction, the first one), or -1.
std::vector<int32_t> MatchEdgesByPoints(VykMesh* result, VykMesh* source)
{
    // Maps a pair of control points to a source edge. The smaller number goes to the low half of
    // the key and the larger to the high half, so an edge from 7 to 3 and one from 3 to 7 both
    // give 7 << 32 | 3.
    std::unordered_map<uint64_t, int32_t> byPair;
    auto key = [](int a, int b) {
        const uint32_t lo = static_cast<uint32_t>(a < b ? a : b);
        const uint32_t hi = static_cast<uint32_t>(a < b ? b : a);
        return (static_cast<uint64_t>(hi) << 32) | lo;
    };
    source->BeginEdgeVertexLookup();
    for (int e = 0; e < source->GetMeshEdgeCount(); ++e) {
        int start = -1;
        int end = -1;
        source->GetEdgeVertices(e, start, end);
        // An edge without two valid ends is left out. emplace does not replace an existing entry,
        // so when several edges join the same points the lowest edge number stays.
        if (start >= 0 && end >= 0)
            byPair.emplace(key(start, end), e);
    }
    source->EndEdgeVertexLookup();
    // Starts as no match, which is what a new diagonal keeps. A diagonal whose two points are also
    // joined by some source edge does find that edge and takes its values, because the match looks
    // at points and not at polygons.
    std::vector<int32_t> match(static_cast<size_t>(result->GetMeshEdgeCount()), -1);
    result->BeginEdgeVertexLookup();
    for (int e = 0; e < result->GetMeshEdgeCount(); ++e) {
        int start = -1;
        int end = -1;
        result->GetEdgeVertices(e, start, end);
        const auto found = byPair.find(key(start, end));
        // The ends are tested here as well, so a key built from -1 above cannot lead to a match.
        if (start >= 0 && end >= 0 && found != byPair.end())
            match[size_t(e)] = found->second;
    }
    result->EndEdgeVertexLookup();
    return match;
}

// The normal elements mapped by polygon vertex of every target shape of the
// result's blend shapes, each with a temporary array of the new corner count.
struct ShapeNormals {
    // Belongs to the shape; FinishShapeNormals writes the new values back into it.
    VykLayerElementNormal* element;
    // Owned by this record until FinishShapeNormals deletes it. Having an array of its own lets
    // the remap read the old normals in the element while it writes the new ones.
    VykLayerElementArrayTemplate<VykVector4>* values;
};

std::vector<ShapeNormals> CollectShapeNormals(VykMesh* result, int corners)
{
    std::vector<ShapeNormals> found;
    const int blendShapes = result->GetDeformerCount(2);
    for (int b = 0; b < blendShapes; ++b) {
        auto* blendShape = static_cast<VykBlendShape*>(result->GetDeformer(b, 2));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int t = 0; channel && t < channel->GetTargetShapeCount(); ++t) {
                VykShape* shape = channel->GetTargetShape(t);
                for (int l = 0; shape && l < shape->GetLayerCount(); ++l) {
                    VykLayerElementNormal* normals = shape->GetLayer(l)->GetNormals();
                    // Just normals that follow polygon corners depend on the new corner count; an
                    // element with another mapping stays as it is.
                    if (!normals || normals->GetMappingMode() != eVykByPolygonVertex)
                        continue;
                    auto* values = new VykLayerElementArrayTemplate<VykVector4>();
                    values->Resize(corners);
                    found.push_back({normals, values});
                }
            }
        }
    }
    return found;
}

// Remappers reading each shape element's direct array by corner.
void MakeShapeRemappers(const std::vector<ShapeNormals>& shapes, VykArray<VykElementRemapper*>& out)
{
    // The direct array is the input and the temporary one the output, so these remappers must be
    // deleted before FinishShapeNormals replaces the first and frees the second.
    for (const ShapeNormals& shape : shapes) {
        std::unique_ptr<VykElementRemapper> remapper =
            VykMakeArrayRemapper(&shape.element->GetDirectArray(), shape.values, eVykByPolygonVertex);
        if (remapper)
            out.Add(remapper.release());
    }
}

// Each shape element takes its temporary values, by polygon vertex and Direct.
void FinishShapeNormals(std::vector<ShapeNormals>& shapes)
{
    for (ShapeNormals& shape : shapes) {
        // The values now stand one per corner, so the index array is emptied and the mode set to
        // Direct; old indices would refer to the former layout.
        shape.element->GetDirectArray() = *shape.values;
        shape.element->GetIndexArray().Clear();
        shape.element->SetMappingMode(eVykByPolygonVertex);
        shape.element->SetReferenceMode(eVykDirect);
        delete shape.values;
    }
    shapes.clear();
}

// The material index of every source polygon: layer 0's index array when its
// material element maps by polygon, -1 past its end or without one.
class PolygonMaterials
{
public:
    // The indices stay locked for as long as this object lives, so both callers keep it in a block
    // of its own that ends before the remappers are made.
    explicit PolygonMaterials(VykMesh* source)
    {
        VykLayerElementArrayTemplate<int>* indices = nullptr;
        const VykLayer* layer = source->GetLayer(0);
        const VykLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
        if (source->GetMaterialIndices(&indices) && element && element->GetMappingMode() == eVykByPolygon)
            mIndices.Lock(indices, false);
    }
    int Of(int polygon) const { return polygon < mIndices.Count() ? mIndices.Get(polygon) : -1; }

private:
    VykLockedArray<int> mIndices;
};

// The result mesh: a copy of the source whose edge smoothing became groups
// (the groups kept aside for the remap).
VykMesh* StartResult(VykGeometryConverter& converter, VykMesh* source, std::vector<ConvertedSmoothing>& converted)
{
    VykMesh* result = VykMesh::Create(converter.GetManager(), "");
    if (!result)
        return nullptr;
    // The conversion below works on the copy, so the source keeps its edge smoothing.
    result->Copy(*source);
    const int smoothingLayers = result->GetLayerCountOfType(eVykLayerElementSmoothing);
    for (int i = 0; i < smoothingLayers; ++i)
        converter.ComputePolygonSmoothingFromEdgeSmoothing(result, i);
    const int layers = result->GetLayerCount() < source->GetLayerCount() ? result->GetLayerCount()
                                                                         : source->GetLayerCount();
    for (int i = 0; i < layers; ++i) {
        VykLayerElementSmoothing* now = result->GetLayer(i)->GetSmoothing();
        const VykLayerElementSmoothing* before = source->GetLayer(i)->GetSmoothing();
        // A converted element is recognised by comparing the mapping modes: by edge in the source,
        // by polygon in the result. Smoothing that was by polygon from the start is not listed and
        // goes through the ordinary remap.
        if (now && before && now->GetMappingMode() == eVykByPolygon && before->GetMappingMode() == eVykByEdge) {
            auto* masks = new VykLayerElementArrayTemplate<int>();
            *masks = now->GetDirectArray();
            converted.push_back({i, masks});
        }
    }
    return result;
}

void ReleaseConverted(std::vector<ConvertedSmoothing>& converted)
{
    for (ConvertedSmoothing& masks : converted)
        delete masks.masks;
    converted.clear();
}

} // namespace vyk_triangulation_detail

// Gives the first layer with a direct material element an index array that counts 0, 1, 2 and so
// on, so slot j still refers to material j. Three polygons get the indices 0, 1, 2. The
// triangulation can then repeat an index for each triangle instead of a material. The layer's
// number goes to the caller, who passes it to RestoreDirectMaterials; it is -1 when nothing was
// switched.
bool VykGeometryConverter::IndexDirectMaterials(VykMesh* mesh, int* layer)
{
    if (layer)
        *layer = -1;
    if (!mesh)
        return false;
    for (int i = 0; i < mesh->GetLayerCount(); ++i) {
        VykLayerElementMaterial* element = mesh->GetLayer(i)->GetMaterials();
        if (!element || element->GetReferenceMode() != eVykDirect)
            continue;
        int count = 0;
        // The index array needs one entry for each thing the mapping counts. A mapping not listed
        // here gets an empty index array, yet the element is still switched and the result is
        // true.
        switch (element->GetMappingMode()) {
        case eVykByControlPoint:
            count = mesh->GetControlPointsCount();
            break;
        case eVykByPolygonVertex:
            count = mesh->GetPolygonVertexCount();
            break;
        case eVykByPolygon:
            count = mesh->GetPolygonCount();
            break;
        case eVykByEdge:
            count = mesh->GetMeshEdgeCount();
            break;
        case eVykAllSame:
            count = 1;
            break;
        default:
            break;
        }
        element->SetReferenceMode(eVykIndexToDirect);
        VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        indices.Clear();
        indices.Resize(count);
        VykLockedArray<int> values(&indices, true);
        for (int j = 0; j < count; ++j)
            values.Set(j, j);
        if (layer)
            *layer = i;
        // Stops at the first element found: one layer number is enough to undo the change, and
        // direct materials on later layers stay direct.
        return true;
    }
    return false;
}

// Undoes IndexDirectMaterials. Dropping the indices loses nothing, because they were 0, 1, 2 in
// order and the direct array was not changed. It is meant for a layer that function reported: on
// an element with other indices, clearing them would lose the assignment.
void VykGeometryConverter::RestoreDirectMaterials(VykMesh* mesh, int layer)
{
    VykLayer* holder = mesh ? mesh->GetLayer(layer) : nullptr;
    VykLayerElementMaterial* element = holder ? holder->GetMaterials() : nullptr;
    if (!element || element->GetReferenceMode() != eVykIndexToDirect)
        return;
    element->SetReferenceMode(eVykDirect);
    element->GetIndexArray().Clear();
}

void VykGeometryConverter::ResizeLayerElements(VykMesh* mesh, int corners, int polygons, bool clear)
{
    using namespace vyk_triangulation_detail;
    if (!mesh)
        return;
    for (int i = 0; i < mesh->GetLayerCount(); ++i) {
        VykLayer* layer = mesh->GetLayer(i);
        ForEachSlot([&](int type, bool isUV) {
            VykLayerElement* element = layer->GetLayerElementOfType(type, isUV);
            if (!element)
                return;
            const VykMappingMode mapping = element->GetMappingMode();
            // Elements by control point or of one value do not depend on how the polygons are cut.
            // By-edge elements do, but their count is known later, and RemapEdgeElements sizes
            // them.
            if (mapping != eVykByPolygonVertex && mapping != eVykByPolygon)
                return;
            const int count = mapping == eVykByPolygonVertex ? corners : polygons;
            ForEachValueArray(element, type, [&](VykLayerElementArray* array) { ResizeArray(array, count, clear); });
        });
    }
}

// Cuts polygons of more than three corners with VykMeshPolygonCutter, which is given the control
// points, then rebuilds the result's polygons from the triangles, remaps the elements and matches
// the edges by their end points. The source is changed for the duration of the call, by
// IndexDirectMaterials, and set back on each way out after that. Returns null without a source or
// manager, or when the result mesh cannot be created.
VykMesh* VykGeometryConverter::TriangulateMesh(VykMesh* source)
{
    using namespace vyk_triangulation_detail;
    if (!source || !mManager)
        return nullptr;
    int switched = -1;
    // Comes before StartResult so that the copy takes over the index array too. The source is
    // switched back at the end, the result is not.
    IndexDirectMaterials(source, &switched);
    std::vector<ConvertedSmoothing> converted;
    VykMesh* result = StartResult(*this, source, converted);
    if (!result) {
        RestoreDirectMaterials(source, switched);
        return nullptr;
    }

    const int polygonCount = source->GetPolygonCount();
    const VykMeshPolygon* polygons = source->GetPolygons();
    const int32_t* pv = source->GetPolygonVertices();
    const int pvCount = source->GetPolygonVertexCount();
    const VykVector4* points = source->GetControlPoints();
    const int pointCount = source->GetControlPointsCount();

    // Cut every polygon; its triangles' control points go to one array.
    int64_t expected = 0;
    // A polygon of n corners gives n - 2 triangles, so a quad counts 6 corners and a pentagon 9.
    // The sum is 64-bit and serves as a reservation; the sizes used later come from the triangles
    // really cut.
    for (int p = 0; p < polygonCount; ++p)
        expected += polygons[p].size > 2 ? 3 * int64_t(polygons[p].size - 2) : 0;
    std::vector<int32_t> corners;
    corners.reserve(size_t(expected));
    std::vector<int32_t> triangleCounts(size_t(polygonCount), 0);
    std::vector<int32_t> local;
    VykMeshPolygonCutter cutter;
    for (int p = 0; p < polygonCount; ++p) {
        const int f = polygons[p].first;
        const int n = polygons[p].size;
        // Comparing n with pvCount - f avoids computing f + n, which could overflow. A polygon
        // that fails keeps a triangle count of 0, and the passes below then step over it without
        // moving their positions.
        if (n < 3 || f < 0 || n > pvCount - f)
            continue;
        // A triangle needs no cut and keeps its corner order, so it is copied straight from the
        // source.
        if (n == 3) {
            corners.insert(corners.end(), pv + f, pv + f + 3);
            triangleCounts[size_t(p)] = 1;
            continue;
        }
        local.resize(size_t(n));
        // A number outside the control points becomes -1 before the cutter sees it, and a triangle
        // that uses that corner carries the -1 on.
        for (int j = 0; j < n; ++j)
            local[size_t(j)] = pv[f + j] >= 0 && pv[f + j] < pointCount ? pv[f + j] : -1;
        const int k = cutter.Cut(points, pointCount, local.data(), n);
        const std::vector<int32_t>& triangles = cutter.Triangles();
        // The cutter answers with positions inside the polygon, and local turns them into control
        // points. With local 10, 11, 12, 13, a triangle 0, 2, 3 becomes 10, 12, 13.
        for (int c = 0; c < 3 * k; ++c)
            corners.push_back(local[size_t(triangles[size_t(c)])]);
        triangleCounts[size_t(p)] = k;
    }

    const int cornerCount = static_cast<int>(corners.size());
    // The old polygons go first, then the element arrays get their new sizes, so that both are
    // ready before triangles are added and remappers made.
    result->ClearPolygons(cornerCount / 3, cornerCount);
    ResizeLayerElements(result, cornerCount, cornerCount / 3, true);
    std::vector<ShapeNormals> shapes = CollectShapeNormals(result, cornerCount);

    {
        PolygonMaterials materials(source);
        size_t at = 0;
        for (int p = 0; p < polygonCount; ++p) {
            const int material = materials.Of(p);
            // Triangles are added in source polygon order, and the remap below walks in the same
            // order. That shared order is what makes dc and dp point at the triangles of polygon
            // p.
            for (int t = 0; t < triangleCounts[size_t(p)]; ++t, at += 3) {
                result->BeginPolygon(material, -1, -1, false);
                result->AddPolygon(corners[at]);
                result->AddPolygon(corners[at + 1]);
                result->AddPolygon(corners[at + 2]);
                result->EndPolygon();
            }
        }
    }

    VykArray<VykElementRemapper*> remappers;
    MakeRemappers(result, source, false, remappers, &converted);
    MakeShapeRemappers(shapes, remappers);
    int dc = 0;
    int dp = 0;
    for (int p = 0; p < polygonCount; ++p) {
        const int k = triangleCounts[size_t(p)];
        if (k == 0)
            continue;
        // dc is the first result corner and dp the first result polygon of p's triangles. For a
        // quad followed by a triangle, the quad is remapped at 0 and 0 with k = 2, the triangle at
        // 6 and 2 with k = 1. The corners passed are control points, while RemapLegacy is given
        // positions inside the polygon.
        for (VykElementRemapper* remapper : remappers)
            remapper->Remap(polygons[p].size, polygons[p].first, p, corners.data() + dc, pv, pvCount, dc, dp, k);
        dc += 3 * k;
        dp += k;
    }
    // The remappers go before what they work on: ReleaseConverted frees the masks they read, and
    // FinishShapeNormals replaces the shape arrays they read and frees those they write.
    DeleteRemappers(remappers);
    ReleaseConverted(converted);
    FinishShapeNormals(shapes);

    if (source->GetMeshEdgeCount() > 0) {
        // The edges are built anew from the finished triangles, so their numbers need not agree
        // with the source's; hence the match by points.
        result->BuildEdges();
        RemapEdgeElements(result, source, MatchEdgesByPoints(result, source));
    } else {
        result->SetEdgeCount(0); // any the smoothing conversion built name the old corners
    }
    RestoreDirectMaterials(source, switched);
    return result;
}

// Cuts each polygon by corner count alone, into the fixed strip of VykFillStripTriangleIndices,
// without looking at the points. Source edges keep their numbers and are moved to the new corners,
// and the diagonals are appended after them, so no matching by points is needed. The source is
// switched and restored as in TriangulateMesh.
VykMesh* VykGeometryConverter::TriangulateMeshLegacy(VykMesh* source)
{
    using namespace vyk_triangulation_detail;
    if (!source || !mManager)
        return nullptr;
    int switched = -1;
    IndexDirectMaterials(source, &switched);
    std::vector<ConvertedSmoothing> converted;
    VykMesh* result = StartResult(*this, source, converted);
    if (!result) {
        RestoreDirectMaterials(source, switched);
        return nullptr;
    }

    const int polygonCount = source->GetPolygonCount();
    const VykMeshPolygon* polygons = source->GetPolygons();
    const int32_t* pv = source->GetPolygonVertices();
    const int pvCount = source->GetPolygonVertexCount();
    const int sourceEdgeCount = source->GetMeshEdgeCount();

    int64_t cornerTotal = 0;
    int64_t triangleTotal = 0;
    for (int p = 0; p < polygonCount; ++p) {
        if (polygons[p].size > 2) {
            cornerTotal += 3 * int64_t(polygons[p].size - 2);
            triangleTotal += polygons[p].size - 2;
        }
    }
    result->ClearPolygons(static_cast<int>(triangleTotal), static_cast<int>(cornerTotal));
    ResizeLayerElements(result, static_cast<int>(cornerTotal), static_cast<int>(triangleTotal), true);
    std::vector<ShapeNormals> shapes = CollectShapeNormals(result, static_cast<int>(cornerTotal));
    // For each source corner, the result corner at which the outline edge leaving it now starts.
    // Left empty when the source has no edges.
    std::vector<int32_t> cornerMap(sourceEdgeCount > 0 ? size_t(pvCount) : 0, 0);
    std::vector<int32_t> diagonals;

    // Polygons first, so the element arrays are locked once for the remap.
    int32_t fixedBuffer[512];
    std::vector<int32_t> heapBuffer;
    // Returns the n - 2 triangles as positions inside the polygon, three for each. Up to 172
    // corners (3 * 170 = 510 entries) the fixed buffer is used, from 173 (513 entries) the heap
    // one. Either is reused, so the pointer holds just until the next call.
    auto strip = [&](int n) -> int32_t* {
        int32_t* buffer = fixedBuffer;
        if (3 * (n - 2) >= 512) {
            heapBuffer.resize(3 * size_t(n - 2));
            buffer = heapBuffer.data();
        }
        VykFillStripTriangleIndices(buffer, n);
        return buffer;
    };
    // Both passes over the polygons must skip the same ones, or dc and dp in the remap would drift
    // away from the triangles added here.
    auto usable = [&](int p) {
        const int f = polygons[p].first;
        const int n = polygons[p].size;
        return n >= 3 && f >= 0 && n <= pvCount - f;
    };
    {
        PolygonMaterials materials(source);
        int base = 0;
        for (int p = 0; p < polygonCount; ++p) {
            if (!usable(p))
                continue;
            const int f = polygons[p].first;
            const int n = polygons[p].size;
            const int32_t* local = strip(n);
            for (int t = 0; t < n - 2; ++t) {
                result->BeginPolygon(materials.Of(p), -1, -1, false);
                for (int m = 0; m < 3; ++m)
                    result->AddPolygon(pv[f + local[3 * t + m]]);
                result->EndPolygon();
            }
            if (sourceEdgeCount > 0) {
                for (int c = 0; c < 3 * (n - 2); ++c) {
                    // Takes the triangle edge leaving corner c; the third corner leads back to the
                    // first, so c = 5 goes to 3. It lies on the outline when it runs to the
                    // polygon's next corner: with n = 4, from 3 to 0 fits, since (3 + 1) % 4 is 0,
                    // and from 2 to 0 does not.
                    const int from = local[c];
                    const int to = local[c % 3 == 2 ? c - 2 : c + 1];
                    if (to == (from + 1) % n)
                        cornerMap[size_t(f + from)] = base + c;
                }
                // A polygon of n corners has n - 3 diagonals, each recorded once by a corner it
                // starts from: n = 4 gives base + 2, and n = 6 gives base + 2, base + 4 and base +
                // 7. These positions depend on the order in which VykFillStripTriangleIndices
                // writes its triangles, so the two must change together.
                if (n >= 4) {
                    diagonals.push_back(base + 2);
                    for (int t = 1; t <= n - 4; ++t)
                        diagonals.push_back(base + 3 * t + 1);
                }
            }
            // Moves on by the corners just added, so base stays the number of the next polygon's
            // first result corner.
            base += 3 * (n - 2);
        }
    }

    VykArray<VykElementRemapper*> remappers;
    MakeRemappers(result, source, false, remappers, &converted);
    MakeShapeRemappers(shapes, remappers);
    int dc = 0;
    int dp = 0;
    for (int p = 0; p < polygonCount; ++p) {
        if (!usable(p))
            continue;
        const int n = polygons[p].size;
        // The strip is filled again because the buffer holds one polygon at a time; the same n
        // gives the same triangles as in the first pass.
        const int32_t* local = strip(n);
        for (VykElementRemapper* remapper : remappers)
            remapper->RemapLegacy(n, polygons[p].first, p, local, dc, dp);
        dc += 3 * (n - 2);
        dp += n - 2;
    }
    DeleteRemappers(remappers);
    ReleaseConverted(converted);
    FinishShapeNormals(shapes);

    if (sourceEdgeCount > 0) {
        // A single quad with 4 edges ends up with 5: edges 0 to 3 from the source and its diagonal
        // as edge 4.
        const int total = sourceEdgeCount + static_cast<int>(diagonals.size());
        result->SetEdgeCount(total);
        // Fetched after SetEdgeCount, since the array must already have room for the diagonals and
        // a resize may move it.
        int32_t* edges = result->GetEdges();
        for (int e = 0; e < sourceEdgeCount; ++e) {
            // An edge is stored as the corner it starts from. The entry still names a source
            // corner, which cornerMap turns into the result's; a value outside the map is left as
            // it is.
            const int32_t c = edges[e];
            if (c >= 0 && c < static_cast<int32_t>(cornerMap.size()))
                edges[e] = cornerMap[size_t(c)];
        }
        for (size_t d = 0; d < diagonals.size(); ++d)
            edges[sourceEdgeCount + int(d)] = diagonals[d];
        // Edge e comes from source edge e because the numbering was kept. The diagonals stay at -1
        // and so get the default value of their element's kind.
        std::vector<int32_t> sourceEdges(size_t(total), -1);
        for (int e = 0; e < sourceEdgeCount; ++e)
            sourceEdges[size_t(e)] = e;
        RemapEdgeElements(result, source, sourceEdges);
    } else {
        result->SetEdgeCount(0); // any the smoothing conversion built name the old corners
    }
    // Comes last because the remappers read the source's material indices, which this call
    // removes.
    RestoreDirectMaterials(source, switched);
    return result;
}
