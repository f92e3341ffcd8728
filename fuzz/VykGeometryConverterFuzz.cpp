// Builds a mesh, a patch and a NURBS from the input as a recipe (any points,
// sizes, indexes, element modes, short arrays, a skin, a blend-shape target)
// and runs the geometry converter over them: both triangulation paths, the
// smoothing conversions, the per-corner split, the tessellations and the
// mesh-to-mesh mapping. Every result's corners, edges, cluster indexes and
// mapping relations must lie inside their arrays.
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/kernel/VykManager.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

namespace vyk_geometry_converter_fuzz {

// Half the draws are whole numbers from -3 to 3, so coincident points, collinear corners and
// zero-area polygons turn up often. The other half span the finite doubles, where products can
// overflow; the provider's ranges never yield NaN or infinity directly.
double Coordinate(FuzzedDataProvider& data)
{
    if (data.ConsumeBool())
        return data.ConsumeIntegralInRange<int>(-3, 3);
    return data.ConsumeFloatingPoint<double>();
}

// Draws an index that may miss the array by a little on either side: for a count of 24 the range
// is -2 to 26, of which 0 to 23 are valid. With a count of 0 every draw is out of range.
int Index(FuzzedDataProvider& data, int count)
{
    return data.ConsumeIntegralInRange<int>(-2, count + 2);
}

// Polygons inside the corners and edges on corners; with clusters, every
// cluster index inside the points (for skins the converter rebuilt).
void CheckMesh(const VykMesh* mesh, bool clusters = false)
{
    // Null passes, because a converter call that refuses its input is an accepted outcome here.
    if (!mesh)
        return;
    const int points = mesh->GetControlPointsCount();
    const int corners = mesh->GetPolygonVertexCount();
    const int* pv = mesh->GetPolygonVertices();
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        const int first = mesh->GetPolygonVertexIndex(p);
        const int size = mesh->GetPolygonSize(p);
        // With 7 corners, a polygon starting at 4 with size 3 just fits, while size 4 would reach
        // 8 and abort.
        if (first < 0 || size < 0 || first + size > corners)
            abort();
    }
    for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
        // An edge is stored as a position in the corner array, not as a point index, so its bound
        // is the corner count.
        const int c = mesh->GetEdges()[e];
        if (c < 0 || c >= corners)
            abort();
    }
    (void)pv;
    // Off by default, because BuildMesh puts out-of-range cluster indexes into its own skins and
    // the check would then abort on the recipe rather than on a result. The cast is unchecked, so
    // the deformer asked for must be a skin.
    auto* skin = clusters ? static_cast<VykSkin*>(mesh->GetDeformer(0, 1)) : nullptr;
    if (skin) {
        for (int k = 0; k < skin->GetClusterCount(); ++k) {
            VykCluster* cluster = skin->GetCluster(k);
            for (int i = 0; cluster && i < cluster->GetControlPointIndicesCount(); ++i) {
                const int index = cluster->GetControlPointIndices()[i];
                if (index < 0 || index >= points)
                    abort();
            }
        }
    }
}

// A triangle result of a checked source: every corner names one of its points.
void CheckTriangles(const VykMesh* mesh)
{
    if (!mesh)
        return;
    CheckMesh(mesh);
    const int* pv = mesh->GetPolygonVertices();
    // Stricter than CheckMesh, which leaves corner values alone because a source mesh may hold bad
    // ones on purpose.
    for (int i = 0; pv && i < mesh->GetPolygonVertexCount(); ++i) {
        if (pv[i] < 0 || pv[i] >= mesh->GetControlPointsCount())
            abort();
    }
    if (!mesh->IsTriangleMesh())
        abort();
}

// Elements of set 1 stand for destination points, and each relation's index names a source point.
// Elements without relations pass, since a destination may be left unmapped.
void CheckMapping(const VykWeightedMapping& mapping, int sources, int destinations)
{
    for (int e = 0; e < mapping.GetElementCount(1); ++e) {
        for (int r = 0; r < mapping.GetRelationCount(1, e); ++r) {
            const int index = mapping.GetRelation(1, e, r).index;
            if (index < 0 || index >= sources || e >= destinations)
                abort();
        }
    }
}

// The order of draws is the input format: adding or moving one changes what saved inputs mean.
// Once the bytes run out, ranges give their minimum and booleans false, so empty input builds a
// mesh with no points, polygons, elements or deformers.
VykMesh* BuildMesh(VykManager* manager, FuzzedDataProvider& data)
{
    VykMesh* mesh = VykMesh::Create(manager, "mesh");
    const int points = data.ConsumeIntegralInRange<int>(0, 24);
    mesh->InitControlPoints(points);
    for (int i = 0; i < points; ++i)
        mesh->SetControlPointAt(VykVector4(Coordinate(data), Coordinate(data), Coordinate(data), 1.0), i);
    const int polygons = data.ConsumeIntegralInRange<int>(0, 10);
    for (int p = 0; p < polygons; ++p) {
        mesh->BeginPolygon(data.ConsumeIntegralInRange<int>(-1, 3));
        // Sizes below 3 are wanted too: empty, one-corner and two-corner polygons must not upset
        // the converter.
        const int size = data.ConsumeIntegralInRange<int>(0, 9);
        // The regular branch starts each polygon three points after the last and wraps: with 8
        // points, polygon 2 of size 4 gets 6, 7, 0, 1. Larger polygons thus share points with
        // their neighbours. The fallback to 1 avoids a modulus by zero when there are no points.
        for (int c = 0; c < size; ++c)
            mesh->AddPolygon(data.ConsumeBool() ? (p * 3 + c) % (points > 0 ? points : 1) : Index(data, points));
    }
    // Must follow the polygons and precede the elements, whose by-edge lengths are taken from the
    // edge count.
    if (data.ConsumeBool())
        mesh->BuildEdges();
    const int corners = mesh->GetPolygonVertexCount();
    // Elements with any modes and lengths near the ones their mappings ask.
    auto length = [&](VykMappingMode mapping) {
        const int wanted = mapping == eVykByControlPoint ? points
                           : mapping == eVykByPolygonVertex ? corners
                           : mapping == eVykByPolygon       ? mesh->GetPolygonCount()
                           : mapping == eVykByEdge          ? mesh->GetMeshEdgeCount()
                                                            : 1;
        // Half the arrays have exactly the wanted length; the rest may be short or up to two too
        // long, such as 0 to 14 where 12 is wanted.
        return data.ConsumeBool() ? wanted : data.ConsumeIntegralInRange<int>(0, wanted + 2);
    };
    auto modes = [&](VykLayerElement* element) {
        element->SetMappingMode(VykMappingMode(data.ConsumeIntegralInRange<int>(0, 5)));
        element->SetReferenceMode(VykReferenceMode(data.ConsumeIntegralInRange<int>(0, 2)));
    };
    if (data.ConsumeBool()) {
        VykLayerElementNormal* normals = mesh->CreateElementNormal();
        // The modes have to be set before the loops below, which size the arrays from the mapping
        // mode and test for indexing.
        modes(normals);
        for (int i = length(normals->GetMappingMode()); i > 0; --i)
            normals->GetDirectArray().Add(VykVector4(Coordinate(data), Coordinate(data), 1.0, 0.0));
        // The length is drawn in the initializer even when the element is not indexed, so the
        // bytes are consumed either way. Index values range around the corner count, not the
        // direct array's length, and can miss that array.
        for (int i = length(normals->GetMappingMode()); normals->IsIndexed() && i > 0; --i)
            normals->GetIndexArray().Add(Index(data, corners));
    }
    if (data.ConsumeBool()) {
        VykLayerElementUV* uvs = mesh->CreateElementUV("map");
        modes(uvs);
        for (int i = length(uvs->GetMappingMode()); i > 0; --i)
            uvs->GetDirectArray().Add(VykVector2(Coordinate(data), Coordinate(data)));
        for (int i = length(uvs->GetMappingMode()); uvs->IsIndexed() && i > 0; --i)
            uvs->GetIndexArray().Add(Index(data, corners));
    }
    if (data.ConsumeBool()) {
        VykLayerElementSmoothing* smoothing = mesh->CreateElementSmoothing();
        smoothing->SetMappingMode(data.ConsumeBool() ? eVykByEdge : eVykByPolygon);
        for (int i = length(smoothing->GetMappingMode()); i > 0; --i)
            smoothing->GetDirectArray().Add(data.ConsumeIntegral<int>());
    }
    if (data.ConsumeBool()) {
        VykLayerElementVisibility* visibility = mesh->CreateElementVisibility();
        modes(visibility);
        // Only the direct array is filled, even if the drawn reference mode calls for indexes.
        for (int i = length(visibility->GetMappingMode()); i > 0; --i)
            visibility->GetDirectArray().Add(data.ConsumeBool());
    }
    if (data.ConsumeBool()) {
        VykSkin* skin = VykSkin::Create(manager, "skin");
        const int clusters = data.ConsumeIntegralInRange<int>(1, 3);
        for (int k = 0; k < clusters; ++k) {
            VykCluster* cluster = VykCluster::Create(manager, "c");
            cluster->SetLinkMode(data.ConsumeIntegralInRange<int>(0, 2));
            // The same point may be drawn twice or by several clusters, and weights may be
            // negative or huge.
            for (int i = data.ConsumeIntegralInRange<int>(0, 6); i > 0; --i)
                cluster->AddControlPointIndex(Index(data, points), data.ConsumeFloatingPoint<double>());
            skin->AddCluster(cluster);
        }
        for (int i = data.ConsumeIntegralInRange<int>(0, 4); i > 0; --i)
            skin->AddControlPointIndex(Index(data, points), data.ConsumeFloatingPointInRange<double>(0.0, 1.0));
        mesh->AddDeformer(skin);
    }
    if (data.ConsumeBool()) {
        VykBlendShape* blendShape = VykBlendShape::Create(manager, "b");
        // The channel and the blend shape are attached before AddShape, which refers to them by
        // position.
        blendShape->AddBlendShapeChannel(VykBlendShapeChannel::Create(manager, "c"));
        mesh->AddDeformer(blendShape);
        VykShape* shape = VykShape::Create(manager, "t");
        const int shapePoints = data.ConsumeBool() ? points : data.ConsumeIntegralInRange<int>(0, points + 1);
        shape->InitControlPoints(shapePoints);
        if (data.ConsumeBool()) {
            VykLayerElementNormal* normals = shape->CreateElementNormal();
            normals->SetMappingMode(eVykByPolygonVertex);
            // These normals are by polygon vertex, so their number is measured against the mesh's
            // corners, not the shape's points.
            for (int i = data.ConsumeBool() ? corners : data.ConsumeIntegralInRange<int>(0, corners + 1); i > 0; --i)
                normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
        }
        mesh->AddShape(0, 0, shape, 100.0);
    }
    return mesh;
}

template <typename Grid>
void FillGrid(Grid* grid, FuzzedDataProvider& data, int uCount, int vCount)
{
    // The count comes from the grid itself, so InitControlPoints must have run. The fourth
    // component is 1 half the time and otherwise any coordinate, including zero and negative
    // values.
    const int points = grid->GetControlPointsCount();
    for (int i = 0; i < points; ++i)
        grid->SetControlPointAt(VykVector4(Coordinate(data), Coordinate(data), Coordinate(data),
                                           data.ConsumeBool() ? 1.0 : Coordinate(data)),
                                i);
    (void)uCount;
    (void)vCount;
}

} // namespace vyk_geometry_converter_fuzz

// Each run has its own manager, so no scene object carries over to the next input. A failed check
// aborts, which the fuzzer records as a crash; refusals by the converter are not failures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    using namespace vyk_geometry_converter_fuzz;
    FuzzedDataProvider data(bytes, size);
    VykManager* manager = VykManager::Create();
    VykGeometryConverter converter(manager);

    VykMesh* mesh = BuildMesh(manager, data);
    VykMesh* current = static_cast<VykMesh*>(converter.Triangulate(mesh, false, false));
    VykMesh* legacy = static_cast<VykMesh*>(converter.Triangulate(mesh, false, true));
    // If the converter hands back the source itself, it may still hold the bad corners drawn by
    // Index, so only a separate result is held to the triangle rules.
    if (current != mesh)
        CheckTriangles(current);
    if (legacy != mesh)
        CheckTriangles(legacy);
    CheckMesh(mesh);

    // The three conversions run as a chain on the same mesh: normals to edges, edges to polygons,
    // then back to edges, each able to use what the one before left.
    converter.ComputeEdgeSmoothingFromNormals(mesh);
    converter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 0);
    converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh, 0);
    CheckMesh(mesh);

    if (current && current != mesh) {
        VykMesh* target = BuildMesh(manager, data);
        VykWeightedMapping mapping(current->GetControlPointsCount(), target->GetControlPointsCount());
        if (converter.MapMeshToMesh(current, target, &mapping)) {
            CheckMapping(mapping, current->GetControlPointsCount(), target->GetControlPointsCount());
            // Skin and shapes come from the source mesh, while the mapping counts the points of
            // its triangulated copy; this relies on both numbering their points alike.
            converter.TransferSkin(mesh, target, &mapping);
            converter.TransferBlendShapes(mesh, target, &mapping);
            CheckMesh(target, true);
        }
    }
    // The split runs first, as an argument, and its result decides whether clusters are checked:
    // after a refusal the skin still has the indexes it was drawn with. It works on the mesh in
    // place, so it comes after the transfers that read it.
    CheckMesh(mesh, converter.SplitControlPointsPerPolygonVertex(mesh));

    // A patch and a NURBS of any small grid, types, orders, steps and knots.
    const int uCount = data.ConsumeIntegralInRange<int>(0, 7);
    const int vCount = data.ConsumeIntegralInRange<int>(0, 7);
    VykPatch* patch = VykPatch::Create(manager, "patch");
    patch->InitControlPoints(uCount, VykPatchType(data.ConsumeIntegralInRange<int>(0, 5)), vCount,
                             VykPatchType(data.ConsumeIntegralInRange<int>(0, 5)));
    patch->SetStep(data.ConsumeIntegralInRange<int>(0, 3), data.ConsumeIntegralInRange<int>(0, 3));
    patch->SetClosed(data.ConsumeBool(), data.ConsumeBool());
    FillGrid(patch, data, uCount, vCount);
    // Can leave fewer points than the grid declares: a 4 by 5 patch may keep anywhere from 0 to
    // 20.
    if (data.ConsumeBool())
        patch->SetControlPointCount(data.ConsumeIntegralInRange<int>(0, uCount * vCount));
    CheckTriangles(converter.TessellatePatch(patch));
    VykNurbs* fromPatch = converter.ConvertPatchToNurbs(patch);
    if (fromPatch)
        CheckTriangles(converter.TessellateNurbs(fromPatch));

    VykNurbs* nurbs = VykNurbs::Create(manager, "nurbs");
    // Orders are drawn without regard to the grid, so order 7 over 2 points is possible.
    nurbs->SetOrder(data.ConsumeIntegralInRange<int>(0, 7), data.ConsumeIntegralInRange<int>(0, 7));
    nurbs->InitControlPoints(uCount, VykNurbsType(data.ConsumeIntegralInRange<int>(0, 2)), vCount,
                             VykNurbsType(data.ConsumeIntegralInRange<int>(0, 2)));
    nurbs->SetStep(data.ConsumeIntegralInRange<int>(0, 3), data.ConsumeIntegralInRange<int>(0, 3));
    FillGrid(nurbs, data, uCount, vCount);
    for (double* knots : {nurbs->GetUKnotVector(), nurbs->GetVKnotVector()}) {
        // The direction is told by comparing pointers. If both vectors are null the U count is
        // taken, but the loop below then does nothing.
        const int count = knots == nurbs->GetUKnotVector() ? nurbs->GetUUsableKnotCount() : nurbs->GetVUsableKnotCount();
        double value = 0.0;
        for (int i = 0; knots && i < count; ++i) {
            // Knots are a running sum. A zero step repeats a knot and a negative one breaks the
            // ascending order: steps 0, 1.5, 0, -0.5 give 0, 1.5, 1.5, 1.
            value += data.ConsumeBool() ? 0.0 : data.ConsumeFloatingPointInRange<double>(-1.0, 2.0);
            knots[i] = value;
        }
    }
    VykMesh* tessellated = converter.TessellateNurbs(nurbs);
    CheckTriangles(tessellated);
    VykNurbs* swapped = converter.SwapNurbsUV(nurbs, data.ConsumeBool(), data.ConsumeBool());
    if (swapped && tessellated) {
        // The swapped surface only gates this block; the mapping runs from the original surface's
        // points to those of its tessellation.
        VykWeightedMapping mapping(nurbs->GetControlPointsCount(), tessellated->GetControlPointsCount());
        converter.ComputeControlPointWeightedMap(nurbs, tessellated, &mapping, data.ConsumeBool());
        CheckMapping(mapping, nurbs->GetControlPointsCount(), tessellated->GetControlPointsCount());
    }
    manager->Destroy();
    return 0;
}
