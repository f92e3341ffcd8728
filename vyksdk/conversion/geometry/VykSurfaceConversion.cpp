// Conversions between patches, NURBS and NURBS surfaces, the U/V exchange the
// writers use, and the mapping of a surface's control points onto a mesh.
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykGeometryValidity.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <type_traits>
#include <vector>

namespace vyk_surface_conversion_detail {

// Every target shape of every channel of every blend shape of the geometry.
template <typename F>
void ForEachTarget(VykGeometry* geometry, F&& visit)
{
    // Deformers are asked for by type number: 2 is cast to a blend shape here, and 1 to a skin in
    // SwapCopy. The geometry must not be null, but a null blend shape, channel or target shape is
    // skipped.
    for (int b = 0; b < geometry->GetDeformerCount(2); ++b) {
        auto* blendShape = static_cast<VykBlendShape*>(geometry->GetDeformer(b, 2));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int k = 0; channel && k < channel->GetTargetShapeCount(); ++k) {
                if (VykShape* shape = channel->GetTargetShape(k))
                    visit(shape);
            }
        }
    }
}

// The NURBS order and type of a patch direction; order 0 for a type that
// does not convert (only Bezier, B-spline and linear do).
void PatchDirection(int patchType, bool closed, int& order, VykNurbsType& type)
{
    switch (patchType) {
    // Order is degree plus one, so the cubic types 0 and 3 give 4 and the linear type 4 gives 2.
    case 0: order = 4; type = eVykNurbsOpen; break;
    case 3: order = 4; type = eVykNurbsPeriodic; break;
    case 4: order = 2; type = eVykNurbsClosed; break;
    default: order = 0; type = eVykNurbsOpen; return;
    }
    // An open patch direction overrides the type picked above. A closed one becomes periodic for
    // type 3 and closed for type 4, while type 0 stays open either way.
    if (!closed)
        type = eVykNurbsOpen;
}

// Shared body of PatchToNurbs and PatchToNurbsSurface. It checks the patch before creating
// anything, so a refused patch leaves no object behind, and it keeps the control points in the
// patch's order, which lets MapPatchToMesh use the surface's point indices for the patch.
template <typename Grid>
Grid* PatchToGrid(VykManager* manager, VykPatch* patch)
{
    if (!patch || !manager)
        return nullptr;
    int uOrder = 0, vOrder = 0;
    VykNurbsType uType = eVykNurbsOpen, vType = eVykNurbsOpen;
    PatchDirection(patch->GetPatchUType(), patch->GetUClosed(), uOrder, uType);
    PatchDirection(patch->GetPatchVType(), patch->GetVClosed(), vOrder, vType);
    const int uCount = patch->GetUCount();
    const int vCount = patch->GetVCount();
    // Each direction needs at least as many points as its order: a 4 x 4 Bezier patch with 16
    // points passes, a 3 x 4 one does not. The product is taken in 64 bits so that large counts
    // cannot wrap and slip past the test.
    if (uOrder == 0 || vOrder == 0 || uCount < uOrder || vCount < vOrder
        || int64_t(uCount) * vCount > patch->GetControlPointsCount())
        return nullptr;
    Grid* grid = Grid::Create(manager, "");
    if (!grid)
        return nullptr;
    grid->CopyDeformers(patch);
    grid->CopyLayers(*patch);
    grid->CopyPivot(patch);
    grid->SetOrder(uOrder, vOrder);
    // Orders, counts and types must be in place before the knots are filled below, because the
    // fill reads the grid's usable knot counts. On failure the half-built grid is destroyed here,
    // as the caller only sees null.
    if (!grid->InitControlPoints(uCount, uType, vCount, vType)) {
        grid->Destroy();
        return nullptr;
    }
    grid->SetStep(patch->GetUStep(), patch->GetVStep());
    // The knots follow the patch type: 4 Bezier points have 8 knots, filled as 0, 0, 0, 0, 1, 1,
    // 1, 1, while a B-spline direction gets the uniform 0, 1, 2 and so on.
    VykFillPatchKnots(grid->GetUKnotVector(), grid->GetUUsableKnotCount(), patch->GetPatchUType());
    VykFillPatchKnots(grid->GetVKnotVector(), grid->GetVUsableKnotCount(), patch->GetPatchVType());
    const VykVector4* from = patch->GetControlPoints();
    VykVector4* to = grid->GetControlPoints();
    for (int i = 0; from && to && i < uCount * vCount; ++i) {
        to[i] = from[i];
        // NURBS code reads the fourth component as the point's weight, as SetUpNurbs does, so
        // whatever the patch held there is replaced by 1 to give a non-rational surface.
        to[i][3] = 1.0;
    }
    return grid;
}

// The destination grid takes the source's orders, counts, types (periodic and
// closed kept, anything else open), points, knots, steps, swap flags,
// deformers, layers and pivot.
template <typename To, typename From>
void CopyGrid(To* to, const From* from)
{
    // A null on either side leaves the destination untouched. A failed InitControlPoints below
    // returns after the orders were already set, so the destination may then be partly changed.
    if (!to || !from)
        return;
    auto keep = [](VykNurbsType type) { return type == eVykNurbsPeriodic || type == eVykNurbsClosed ? type : eVykNurbsOpen; };
    to->SetOrder(from->GetUOrder(), from->GetVOrder());
    if (!to->InitControlPoints(from->GetUCount(), keep(from->GetNurbsUType()), from->GetVCount(),
                               keep(from->GetNurbsVType())))
        return;
    // Copies as many points as both grids have, so neither buffer is overrun if the destination
    // ended up with a different count. The knot counts below are limited in the same way.
    const int points = std::min(to->GetControlPointsCount(), from->GetControlPointsCount());
    std::copy(from->GetControlPoints(), from->GetControlPoints() + points, to->GetControlPoints());
    const int uKnots = std::min(to->GetUUsableKnotCount(), from->GetUUsableKnotCount());
    const int vKnots = std::min(to->GetVUsableKnotCount(), from->GetVUsableKnotCount());
    // With no usable knots on one side the pointers are not touched, so a missing knot vector does
    // no harm.
    if (uKnots > 0)
        std::copy(from->GetUKnotVector(), from->GetUKnotVector() + uKnots, to->GetUKnotVector());
    if (vKnots > 0)
        std::copy(from->GetVKnotVector(), from->GetVKnotVector() + vKnots, to->GetVKnotVector());
    to->SetStep(from->GetUStep(), from->GetVStep());
    to->SetSwapUV(from->GetSwapUV());
    to->SetSwapClusters(from->GetSwapClusters());
    to->CopyDeformers(from);
    to->CopyLayers(*from);
    to->CopyPivot(from);
}

// The swap steps common to NURBS and NURBS surfaces, on a copy.
template <typename Grid>
void SwapCopy(Grid* copy, bool swapUV, bool swapClusters)
{
    // The counts are read before SwapDirections because the transpose and the cluster remap below
    // both describe the old layout, in which point (u, v) sits at v * uCount + u.
    const int uCount = copy->GetUCount();
    const int vCount = copy->GetVCount();
    if (swapUV) {
        copy->SwapDirections();
        // The branch is dropped at compile time for the surface type, so that type need not offer
        // this method.
        if constexpr (std::is_same_v<Grid, VykNurbs>)
            copy->SwapMultiplicityVectors();
        // In the old layout the rows run along V and the columns along U, hence V count first.
        // Point (u, v) moves to u * vCount + v.
        VykTransposeControlPointGrid(copy, vCount, uCount);
    }
    // The division and remainder below need a U count above zero. This step depends on
    // swapClusters alone, so a caller can swap the points without the skin indices or the other
    // way round.
    if (swapClusters && uCount > 0) {
        if (auto* skin = static_cast<VykSkin*>(copy->GetDeformer(0, 1))) {
            for (int k = 0; k < skin->GetClusterCount(); ++k) {
                VykCluster* cluster = skin->GetCluster(k);
                int* indices = cluster ? cluster->GetControlPointIndices() : nullptr;
                for (int i = 0; indices && i < cluster->GetControlPointIndicesCount(); ++i) {
                    // Splits the old index into its row c / uCount and column c % uCount and
                    // rebuilds it for the transposed grid. With 4 U points and 3 V points, index 6
                    // is row 1, column 2 and becomes 1 + 3 * 2 = 7. Indices outside the grid are
                    // left as they are.
                    const int c = indices[i];
                    if (c >= 0 && int64_t(c) < int64_t(uCount) * vCount)
                        indices[i] = c / uCount + vCount * (c % uCount);
                }
            }
        }
    }
    // Target shapes carry their own control points in the grid's layout, so they have to be
    // rearranged too. The counts are read again here, after the direction swap above.
    if (swapUV || swapClusters) {
        const int rows = copy->GetUCount();
        const int columns = copy->GetVCount();
        ForEachTarget(copy, [&](VykShape* shape) { VykTransposeControlPointGrid(shape, rows, columns); });
    }
}

} // namespace vyk_surface_conversion_detail

// Checks the runtime class before casting and gives null for a null object or another class.
// ConvertInPlace and ComputeControlPointWeightedMap lean on that null instead of testing the class
// themselves.
VykNurbs* VykGeometryConverter::CastToNurbs(VykObject* object)
{
    return object && object->IsRuntime(VykNurbs::ClassId) ? static_cast<VykNurbs*>(object) : nullptr;
}

VykNurbsSurface* VykGeometryConverter::CastToNurbsSurface(VykObject* object)
{
    return object && object->IsRuntime(VykNurbsSurface::ClassId) ? static_cast<VykNurbsSurface*>(object) : nullptr;
}

VykPatch* VykGeometryConverter::CastToPatch(VykObject* object)
{
    return object && object->IsRuntime(VykPatch::ClassId) ? static_cast<VykPatch*>(object) : nullptr;
}

// The bare conversion: weights in the target shapes stay as they came with the deformers.
// ConvertPatchToNurbs adds the step that repairs them.
VykNurbs* VykGeometryConverter::PatchToNurbs(VykPatch* patch)
{
    return vyk_surface_conversion_detail::PatchToGrid<VykNurbs>(mManager, patch);
}

// MapPatchToMesh uses this form for a temporary surface, since mapping reads the points and knots
// and has no need of repaired target weights.
VykNurbsSurface* VykGeometryConverter::PatchToNurbsSurface(VykPatch* patch)
{
    return vyk_surface_conversion_detail::PatchToGrid<VykNurbsSurface>(mManager, patch);
}

// Replaces weights of zero or less with 1 in the control points and normals of the target shapes.
// Positive weights are kept, and the geometry's own points are not touched.
void VykGeometryConverter::FixShapeWeights(VykGeometry* geometry)
{
    // Null is expected here: the ConvertPatchTo functions pass on the result of a failed
    // conversion without testing it.
    if (!geometry)
        return;
    vyk_surface_conversion_detail::ForEachTarget(geometry, [](VykShape* shape) {
        VykVector4* points = shape->GetControlPoints();
        for (int i = 0; points && i < shape->GetControlPointsCount(); ++i) {
            if (points[i][3] <= 0.0)
                points[i][3] = 1.0;
        }
        // Normals can sit in more than one layer of a shape, so each layer is visited and those
        // without normals are passed over.
        for (int l = 0; l < shape->GetLayerCount(); ++l) {
            VykLayerElementNormal* normals = shape->GetLayer(l)->GetNormals();
            if (!normals)
                continue;
            // The lock is taken with true because the values are written back; MapSurfaceToMesh,
            // which only reads its UVs, passes false.
            VykLockedArray<VykVector4> values(&normals->GetDirectArray(), true);
            for (int i = 0; i < values.Count(); ++i) {
                if (values.Data()[i][3] <= 0.0)
                    values.Data()[i][3] = 1.0;
            }
        }
    });
}

// Null when the patch cannot be converted, for example with a cardinal direction. Otherwise the
// new object belongs to the caller, which ConvertInPlace hands on to ReplaceNodeGeometry.
VykNurbs* VykGeometryConverter::ConvertPatchToNurbs(VykPatch* patch)
{
    VykNurbs* nurbs = PatchToNurbs(patch);
    FixShapeWeights(nurbs);
    return nurbs;
}

VykNurbsSurface* VykGeometryConverter::ConvertPatchToNurbsSurface(VykPatch* patch)
{
    VykNurbsSurface* surface = PatchToNurbsSurface(patch);
    FixShapeWeights(surface);
    return surface;
}

// Copies the grid with its directions as they are. A caller that needs U and V exchanged swaps a
// copy first, as ConvertNurbsSurfaceToNurbs does.
void VykGeometryConverter::CopyNurbsSurfaceToNurbs(VykNurbs* nurbs, const VykNurbsSurface* surface)
{
    vyk_surface_conversion_detail::CopyGrid(nurbs, surface);
}

void VykGeometryConverter::CopyNurbsToNurbsSurface(VykNurbsSurface* surface, const VykNurbs* nurbs)
{
    vyk_surface_conversion_detail::CopyGrid(surface, nurbs);
}

// Applies the swap to a fresh copy and returns that copy, which the caller has to destroy or
// place. With both flags false the result is a plain copy.
VykNurbs* VykGeometryConverter::SwapNurbsUV(VykNurbs* nurbs, bool swapUV, bool swapClusters)
{
    if (!nurbs || !mManager)
        return nullptr;
    VykNurbs* copy = VykNurbs::Create(mManager, "");
    if (!copy)
        return nullptr;
    copy->Copy(*nurbs);
    vyk_surface_conversion_detail::SwapCopy(copy, swapUV, swapClusters);
    return copy;
}

// Works like SwapNurbsUV, with three additions: the surface must pass the validity check, the
// curves lying on it are swapped as well, and the copy is connected to the source's first node.
VykNurbsSurface* VykGeometryConverter::SwapNurbsSurfaceUV(VykNurbsSurface* surface, bool swapUV, bool swapClusters)
{
    if (!surface || !mManager || !VykIsValidNurbsSurface(surface))
        return nullptr;
    VykNurbsSurface* copy = VykNurbsSurface::Create(mManager, surface->GetName());
    if (!copy)
        return nullptr;
    copy->Copy(*surface);
    vyk_surface_conversion_detail::SwapCopy(copy, swapUV, swapClusters);
    if (swapUV || swapClusters) {
        for (int i = 0; i < copy->GetCurveOnSurfaceCount(); ++i) {
            VykNode* node = copy->GetCurveOnSurface(i);
            VykNurbsCurve* curve = node ? node->GetNurbsCurve() : nullptr;
            // A curve of dimension 2 has its points in the surface's parameter plane, so
            // exchanging U and V means exchanging its first two coordinates. Curves of another
            // dimension are left alone.
            VykVector4* points = curve && curve->GetDimension() == 2 ? curve->GetControlPoints() : nullptr;
            for (int p = 0; points && p < curve->GetControlPointsCount(); ++p)
                std::swap(points[p][0], points[p][1]);
        }
    }
    // From here the node holds the copy beside the source. ConvertNurbsSurfaceToNurbs needs the
    // copy just for a moment and destroys it after reading.
    if (VykNode* node = surface->GetNode(0))
        node->GetRootProperty().ConnectSrcObject(copy);
    return copy;
}

// The two classes are bridged with their directions exchanged: a swapped temporary is made first,
// and its grid is then copied into the new surface. Skin indices are swapped along with the points
// so that they keep naming the same points.
VykNurbsSurface* VykGeometryConverter::ConvertNurbsToNurbsSurface(VykNurbs* nurbs)
{
    if (!nurbs || !mManager)
        return nullptr;
    VykNurbsSurface* surface = VykNurbsSurface::Create(mManager, nurbs->GetName());
    VykNurbs* swapped = SwapNurbsUV(nurbs, true, true);
    if (surface && swapped)
        CopyNurbsToNurbsSurface(surface, swapped);
    // The temporary is released even when the surface could not be created.
    if (swapped)
        swapped->Destroy();
    return surface;
}

VykNurbs* VykGeometryConverter::ConvertNurbsSurfaceToNurbs(VykNurbsSurface* surface)
{
    if (!surface || !mManager)
        return nullptr;
    VykNurbs* nurbs = VykNurbs::Create(mManager, surface->GetName());
    if (!nurbs)
        return nullptr;
    // Exchanging U and V reverses the cross product of the two tangents and so turns the surface's
    // side. A surface with flipped normals is therefore copied straight, and one without goes
    // through the swapped copy.
    if (surface->GetFlipNormals()) {
        CopyNurbsSurfaceToNurbs(nurbs, surface);
    } else if (VykNurbsSurface* swapped = SwapNurbsSurfaceUV(surface, true, true)) {
        CopyNurbsSurfaceToNurbs(nurbs, swapped);
        swapped->Destroy();
    }
    return nurbs;
}

namespace vyk_surface_conversion_detail {

// The in-place form: the node's geometry of the type through the free form,
// then in place of it on its nodes.
template <typename From, typename Convert>
bool ConvertInPlace(VykGeometryConverter& converter, VykNode* node, int type, From* (*cast)(VykObject*),
                    Convert&& convert)
{
    // The attribute type is checked before the cast, and a failed conversion returns before the
    // node is changed. On success ReplaceNodeGeometry destroys the old geometry, so pointers to it
    // are dead after this call.
    VykGeometry* geometry = node ? node->GetGeometry() : nullptr;
    if (!geometry || geometry->GetAttributeType() != type)
        return false;
    From* from = cast(geometry);
    VykGeometry* result = from ? convert(from) : nullptr;
    if (!result)
        return false;
    return converter.ReplaceNodeGeometry(node, result);
}

} // namespace vyk_surface_conversion_detail

// Attribute type 6 is the patch, 5 the NURBS and 16 the NURBS surface, matching the cast passed
// beside each number in these four functions.
bool VykGeometryConverter::ConvertPatchToNurbsInPlace(VykNode* node)
{
    return vyk_surface_conversion_detail::ConvertInPlace(*this, node, 6, &CastToPatch,
                                                         [this](VykPatch* p) { return ConvertPatchToNurbs(p); });
}

bool VykGeometryConverter::ConvertPatchToNurbsSurfaceInPlace(VykNode* node)
{
    return vyk_surface_conversion_detail::ConvertInPlace(*this, node, 6, &CastToPatch,
                                                         [this](VykPatch* p) { return ConvertPatchToNurbsSurface(p); });
}

bool VykGeometryConverter::ConvertNurbsToNurbsSurfaceInPlace(VykNode* node)
{
    return vyk_surface_conversion_detail::ConvertInPlace(*this, node, 5, &CastToNurbs,
                                                         [this](VykNurbs* n) { return ConvertNurbsToNurbsSurface(n); });
}

bool VykGeometryConverter::ConvertNurbsSurfaceToNurbsInPlace(VykNode* node)
{
    return vyk_surface_conversion_detail::ConvertInPlace(
        *this, node, 16, &CastToNurbsSurface, [this](VykNurbsSurface* s) { return ConvertNurbsSurfaceToNurbs(s); });
}

void VykGeometryConverter::ReplaceNurbsSurfacesByNurbs(VykScene* scene)
{
    constexpr int kNurbsSurfaceAttribute = 16;
    if (!scene)
        return;
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    const int count = scene->GetMemberCount(nodes);
    // The scene is walked by index while geometries are replaced, which works because a conversion
    // swaps a node's attribute and leaves the node itself in place.
    for (int n = 0; n < count; ++n) {
        auto* node = static_cast<VykNode*>(scene->GetMember(nodes, n));
        // When several nodes share one surface, converting the first moves them all to the new
        // NURBS, so the later ones fail this test and are not converted twice. The result is
        // ignored: a surface that cannot be converted stays, and the walk goes on.
        if (node && VykNode::GetAttributeTypeOf(node->GetNodeAttribute()) == kNurbsSurfaceAttribute)
            ConvertNurbsSurfaceToNurbsInPlace(node);
    }
}

namespace vyk_surface_conversion_detail {

// The B-spline basis of one direction at t, clamped into the knot domain:
// the first influencing control point and the order values.
bool Basis(const double* knots, int knotCount, int order, double t, int& first, double* values)
{
    // The limit of 32 matches the local arrays here and the callers' value buffers. Two times the
    // order in knots makes sure the domain's start index does not lie past its end index.
    if (!knots || order < 1 || order > 32 || knotCount < 2 * order)
        return false;
    // The domain runs from knots[order - 1] to knots[knotCount - order]. For order 4 and the knots
    // 0, 0, 0, 0, 1, 1, 1, 1 that is knots[3] = 0 to knots[4] = 1.
    const double start = knots[order - 1];
    const double end = knots[knotCount - order];
    // Written as a negation so that a NaN knot fails the test as well.
    if (!(start <= end))
        return false;
    t = std::clamp(std::isfinite(t) ? t : start, start, end);
    // The search starts at the last span of the domain and walks down, so t equal to the end value
    // falls into that span instead of beyond it.
    int k = knotCount - order - 1;
    while (k > order - 1 && knots[k] > t)
        --k;
    // Steps back over spans of zero length. For order 2 and the knots 0, 0, 1, 1, 1 with t = 1, k
    // starts at 2, where both ends are 1, and moves to 1, the span from 0 to 1.
    while (k > order - 1 && knots[k] == knots[k + 1])
        --k;
    first = k - order + 1;
    // The Cox-de Boor recurrence, raising the degree by one per round. For order 2, knots 0, 0, 1,
    // 1 and t = 0.25, left is 0.25 and right is 0.75, which gives the values 0.75 and 0.25.
    double left[32], right[32];
    values[0] = 1.0;
    for (int j = 1; j < order; ++j) {
        left[j] = t - knots[k + 1 - j];
        right[j] = knots[k + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            // Repeated knots can make the denominator zero; such a term counts as 0 by convention
            // instead of dividing.
            const double term = denominator != 0.0 ? values[r] / denominator : 0.0;
            values[r] = saved + right[r + 1] * term;
            saved = left[j - r] * term;
        }
        values[j] = saved;
    }
    return true;
}

} // namespace vyk_surface_conversion_detail

// For a mesh point, its diffuse UV is taken as a position on the surface, and the basis values
// there become the weights of the surrounding control points. Weights may already have been added
// when this returns false, so a mapping from a failed call should not be used.
bool VykGeometryConverter::MapSurfaceToMesh(VykNurbsSurface* surface, VykMesh* mesh, VykWeightedMapping* mapping,
                                            bool rescale, bool swapUV)
{
    using namespace vyk_surface_conversion_detail;
    if (!surface || !mesh || !mapping || surface->GetControlPointsCount() < 1 || mesh->GetControlPointsCount() < 1)
        return false;
    VykLayerElementArrayTemplate<VykVector2>* uvArray = nullptr;
    if (!mesh->GetTextureUV(&uvArray, eVykTextureDiffuse) || !uvArray)
        return false;
    VykLockedArray<VykVector2> uvs(uvArray, false);
    // A missing data pointer is a failed lock unless the UV array is simply empty.
    if (!uvs.Data() && uvArray->GetCount() > 0)
        return false;
    const int nU = surface->GetUCount();
    const int nV = surface->GetVCount();
    const int oU = surface->GetUOrder();
    const int oV = surface->GetVOrder();
    const double* ku = surface->GetUKnotVector();
    const double* kv = surface->GetVKnotVector();
    const int kuCount = surface->GetUUsableKnotCount();
    const int kvCount = surface->GetVUsableKnotCount();
    // Applies the size limits of Basis once, before the loop, so that bu and bv are large enough
    // for both orders.
    if (nU < 1 || nV < 1 || oU < 1 || oV < 1 || oU > 32 || oV > 32 || !ku || !kv || kuCount < 2 * oU
        || kvCount < 2 * oV)
        return false;
    const int points = mesh->GetControlPointsCount();
    std::set<int> seenUV;
    std::vector<char> seenPoint(static_cast<size_t>(points), 0);
    double bu[32], bv[32];
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        for (int c = 0; c < mesh->GetPolygonSize(p); ++c) {
            const int uvIndex = mesh->GetTextureUVIndex(p, c, eVykTextureDiffuse);
            // Each UV index is evaluated at one corner at most, and it counts as used even if that
            // corner's point is then skipped.
            if (uvIndex < 0 || !seenUV.insert(uvIndex).second)
                continue;
            const int point = mesh->GetPolygonVertex(p, c);
            // A point on a UV seam has several UVs; the first usable one decides its weights.
            // Adding a second set would make the weights of that point sum to about 2.
            if (point < 0 || point >= points || seenPoint[size_t(point)])
                continue;
            seenPoint[size_t(point)] = 1;
            VykVector2 uv = uvs.Get(uvIndex);
            double u = swapUV ? uv[1] : uv[0];
            double v = swapUV ? uv[0] : uv[1];
            // Stretches UVs from the range 0 to 1 onto the knot domain. With order 4 and the knots
            // 0, 0, 0, 0, 1, 2, 2, 2, 2 the domain is 0 to 2, so u = 0.25 becomes 0.5. Without
            // rescale the UVs must already be in knot units; Basis clamps what lies outside.
            if (rescale) {
                u = u * (ku[kuCount - oU] - ku[oU - 1]) + ku[oU - 1];
                v = v * (kv[kvCount - oV] - kv[oV - 1]) + kv[oV - 1];
            }
            int firstU = 0, firstV = 0;
            if (!Basis(ku, kuCount, oU, u, firstU, bu) || !Basis(kv, kvCount, oV, v, firstV, bv))
                continue;
            for (int r = 0; r < oV; ++r) {
                int iv = firstV + r;
                // In a periodic or closed direction the influence can run past the last row and
                // continues at the first: with 6 rows, row 7 becomes row 1. An open direction has
                // nothing there to wrap to, so the value is dropped.
                if (iv >= nV) {
                    if (surface->GetNurbsVType() == eVykNurbsOpen)
                        continue;
                    iv %= nV;
                }
                for (int col = 0; col < oU; ++col) {
                    int iu = firstU + col;
                    if (iu >= nU) {
                        if (surface->GetNurbsUType() == eVykNurbsOpen)
                            continue;
                        iu %= nU;
                    }
                    // The weight of a control point is the product of its two basis values, and
                    // its index counts U fastest. Zero products are left out to keep the mapping
                    // small.
                    const double product = bu[col] * bv[r];
                    if (product != 0.0 && iu >= 0 && iv >= 0)
                        mapping->Add(iv * nU + iu, point, product);
                }
            }
        }
    }
    return mapping->GetElementCount(1) == points;
}

// Maps through a temporary surface, so it works for the patch types PatchDirection accepts. The
// surface keeps the patch's point order, and the indices in the mapping therefore name patch
// points directly.
bool VykGeometryConverter::MapPatchToMesh(VykPatch* patch, VykMesh* mesh, VykWeightedMapping* mapping, bool rescale)
{
    if (!patch || !mesh || !mapping || patch->GetControlPointsCount() < 1 || mesh->GetControlPointsCount() < 1)
        return false;
    VykNurbsSurface* surface = PatchToNurbsSurface(patch);
    if (!surface)
        return false;
    const bool mapped = MapSurfaceToMesh(surface, mesh, mapping, rescale, false);
    surface->Destroy();
    return mapped;
}

// Fills the mapping by the source's attribute type and, when that succeeds, moves skin and blend
// shapes over with it. The destination has to be a mesh, and an unsupported source type returns
// false with nothing transferred.
bool VykGeometryConverter::ComputeControlPointWeightedMap(VykNodeAttribute* source, VykNodeAttribute* destination,
                                                          VykWeightedMapping* mapping, bool rescale)
{
    if (!source || !destination || !mapping || destination->GetAttributeType() != 4
        || !destination->IsRuntime(VykMesh::ClassId))
        return false;
    auto* mesh = static_cast<VykMesh*>(destination);
    bool mapped = false;
    switch (source->GetAttributeType()) {
    case 4:
        mapped = source->IsRuntime(VykMesh::ClassId) && MapMeshToMesh(static_cast<VykMesh*>(source), mesh, mapping);
        break;
    case 5:
        if (VykNurbs* nurbs = CastToNurbs(source)) {
            VykNurbsSurface* surface = ConvertNurbsToNurbsSurface(nurbs);
            mapped = surface && MapSurfaceToMesh(surface, mesh, mapping, rescale, false);
            if (surface)
                surface->Destroy();
        }
        break;
    case 16:
        // The cast may give null, which MapSurfaceToMesh turns into false; the patch case below
        // works the same way.
        mapped = MapSurfaceToMesh(CastToNurbsSurface(source), mesh, mapping, rescale, false);
        break;
    case 6:
        mapped = MapPatchToMesh(CastToPatch(source), mesh, mapping, rescale);
        break;
    default:
        return false;
    }
    // Deformers are carried over after a successful mapping alone, as a partial one would leave
    // mesh points without their share of the weights.
    if (mapped && source->IsRuntime(VykGeometry::ClassId)) {
        TransferSkin(static_cast<VykGeometry*>(source), mesh, mapping);
        TransferBlendShapes(static_cast<VykGeometry*>(source), mesh, mapping);
    }
    return mapped;
}
