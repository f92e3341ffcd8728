// Tessellation of NURBS and patches into triangle meshes through the surface
// evaluators, and the steps that put a converted geometry on its nodes.
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykGeometryValidity.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/conversion/triangulation/VykSurfaceEvaluator.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vyk_tessellation_detail {

// Lets a unique_ptr release evaluators through the class's own Destroy function in place of
// delete, so early returns in the set-up code do not leak them.
struct EvaluatorDeleter {
    void operator()(VykSurfaceEvaluator* evaluator) const { VykSurfaceEvaluator::Destroy(evaluator); }
};
using EvaluatorPtr = std::unique_ptr<VykSurfaceEvaluator, EvaluatorDeleter>;

// The basis order of a patch type (0 Bezier, 1 quadric Bezier, 2 cardinal,
// 3 B-spline, 4 linear); 0 for another type.
int PatchOrder(int type)
{
    // Tessellation accepts more types than the conversion to NURBS: types 1 and 2 have an order
    // here but are refused by PatchDirection. The range test keeps the index inside the table.
    static const int kOrders[5] = {4, 3, 4, 4, 2};
    return type >= 0 && type < 5 ? kOrders[type] : 0;
}

// The surface grid a tessellation needs: an evaluator set to the geometry's
// bases, steps and control points, with the NURBS weight and work arrays.
struct SurfaceGrid {
    // The evaluator is handed raw pointers into weights and work, so both vectors must stay alive
    // and keep their size while it is in use. The counts are those of the control grid, not of the
    // tessellated points, and the patch path leaves the two vectors empty.
    EvaluatorPtr evaluator;
    int countU = 0;
    int countV = 0;
    bool closedU = false;
    bool closedV = false;
    std::vector<double> weights;
    std::vector<double> work;
};

uint32_t Steps(int step, double factor)
{
    const double scaled = std::floor((step < 1 ? 1 : step) * factor);
    return scaled < 1.0 ? 1u : (scaled > 1e6 ? 1000000u : static_cast<uint32_t>(scaled));
}

// False for a grid without points, short of its U x V points, or with a
// direction of fewer control points than its order.
bool SetUpNurbs(VykNurbs* nurbs, double stepFactor, SurfaceGrid& grid)
{
    grid.countU = nurbs->GetUCount();
    grid.countV = nurbs->GetVCount();
    // Taken in 64 bits so that the comparison with the real point count holds for large grids too.
    const int64_t points = int64_t(grid.countU) * grid.countV;
    if (grid.countU < 1 || grid.countV < 1 || points > nurbs->GetControlPointsCount()
        || grid.countU < nurbs->GetUOrder() || grid.countV < nurbs->GetVOrder())
        return false;
    // Periodic and closed are both treated as closed, which later makes BuildGridTriangles join
    // the last column or row to the first.
    grid.closedU = nurbs->GetNurbsUType() != eVykNurbsOpen;
    grid.closedV = nurbs->GetNurbsVType() != eVykNurbsOpen;
    grid.evaluator.reset(VykSurfaceEvaluator::CreateNurbsEvaluator(nurbs->GetUOrder(), nurbs->GetVOrder()));
    if (!grid.evaluator)
        return false;
    VykSurfaceEvaluator& e = *grid.evaluator;
    e.SetUClosed(grid.closedU);
    e.SetVClosed(grid.closedV);
    e.SetUStep(Steps(nurbs->GetUStep(), stepFactor));
    e.SetVStep(Steps(nurbs->GetVStep(), stepFactor));
    const VykVector4* controls = nurbs->GetControlPoints();
    // The weights are pulled out of the fourth component into an array of their own, which the
    // evaluator takes separately from the points.
    grid.weights.resize(size_t(points));
    for (int64_t i = 0; i < points; ++i)
        grid.weights[size_t(i)] = controls[i][3];
    // The work array has three doubles for each control point and starts at zero.
    grid.work.assign(3 * size_t(points), 0.0);
    // The slot numbers go with the data passed: 1 and 2 take the U and V knots, 0 the weights and
    // 5 the work array.
    e.SetData(1, nurbs->GetUKnotVector());
    e.SetData(2, nurbs->GetVKnotVector());
    e.SetData(0, grid.weights.data());
    e.SetData(5, grid.work.data());
    // The downcast holds because the evaluator came from CreateNurbsEvaluator above. The knot
    // vectors were passed as bare pointers, so their lengths are given here.
    static_cast<VykNurbsSurfaceEvaluator&>(e).SetKnotCounts(static_cast<uint32_t>(nurbs->GetUUsableKnotCount()),
                                                            static_cast<uint32_t>(nurbs->GetVUsableKnotCount()));
    e.SetControlPoints(controls, uint32_t(grid.countU), uint32_t(grid.countV));
    // An evaluator that would produce no points counts as a failure. The product is formed in 64
    // bits so that it cannot wrap round to zero.
    return uint64_t(e.GetUPointCount()) * e.GetVPointCount() > 0;
}

// The patch counterpart of SetUpNurbs. Knots, weights and a work array are not needed, because the
// basis follows from the patch type given when the evaluator is created.
bool SetUpPatch(VykPatch* patch, double stepFactor, SurfaceGrid& grid)
{
    grid.countU = patch->GetUCount();
    grid.countV = patch->GetVCount();
    const int64_t points = int64_t(grid.countU) * grid.countV;
    const int uOrder = PatchOrder(patch->GetPatchUType());
    const int vOrder = PatchOrder(patch->GetPatchVType());
    // An order of 0 marks a patch type without a known basis and is refused before an evaluator is
    // made for it.
    if (grid.countU < 1 || grid.countV < 1 || points > patch->GetControlPointsCount() || uOrder == 0
        || vOrder == 0 || grid.countU < uOrder || grid.countV < vOrder)
        return false;
    grid.closedU = patch->GetUClosed();
    grid.closedV = patch->GetVClosed();
    grid.evaluator.reset(VykSurfaceEvaluator::CreatePatchEvaluator(patch->GetPatchUType(), patch->GetPatchVType()));
    if (!grid.evaluator)
        return false;
    VykSurfaceEvaluator& e = *grid.evaluator;
    e.SetUClosed(grid.closedU);
    e.SetVClosed(grid.closedV);
    e.SetUStep(Steps(patch->GetUStep(), stepFactor));
    e.SetVStep(Steps(patch->GetVStep(), stepFactor));
    e.SetControlPoints(patch->GetControlPoints(), uint32_t(grid.countU), uint32_t(grid.countV));
    return uint64_t(e.GetUPointCount()) * e.GetVPointCount() > 0;
}

// Gives the geometry count points and a by-control-point normal element, and
// points the evaluator at both; w = 1 on all of them.
bool PrepareOutput(VykGeometryBase* geometry, int count, VykSurfaceEvaluator& evaluator,
                   VykLockedArray<VykVector4>& normals)
{
    // The normals are set up after the points, and both counts are then checked, because the
    // evaluator writes through raw pointers and relies on room for count entries in each array.
    geometry->InitControlPoints(count);
    geometry->InitNormals(0);
    VykLayerElementArrayTemplate<VykVector4>* direct = nullptr;
    if (geometry->GetControlPointsCount() != count || !geometry->GetNormals(&direct) || !direct)
        return false;
    // The lock lives in the caller's variable so that it outlasts this function. The caller must
    // keep it until Evaluate has run and unlock it before the geometry is used further.
    if (!normals.Lock(direct, true) || normals.Count() != count)
        return false;
    VykVector4* points = geometry->GetControlPoints();
    // Starts each entry at zero with w = 1, so the fourth component is defined whether or not the
    // evaluator writes it.
    for (int i = 0; i < count; ++i) {
        points[i] = VykVector4(0.0, 0.0, 0.0, 1.0);
        normals.Set(i, VykVector4(0.0, 0.0, 0.0, 1.0));
    }
    evaluator.SetPointBuffer(points);
    evaluator.SetNormalBuffer(normals.Data());
    return true;
}

} // namespace vyk_tessellation_detail

// Accepts a null geometry or one without points and does nothing then.
void VykSetControlPointWeightsToOne(VykGeometryBase* geometry)
{
    VykVector4* points = geometry ? geometry->GetControlPoints() : nullptr;
    for (int i = 0; points && i < geometry->GetControlPointsCount(); ++i)
        points[i][3] = 1.0;
}

// Does nothing for a geometry without normals; it does not create them.
void VykSetNormalWeightsToOne(VykGeometryBase* geometry)
{
    VykLayerElementArrayTemplate<VykVector4>* normals = nullptr;
    if (!geometry || !geometry->GetNormals(&normals) || !normals)
        return;
    VykLockedArray<VykVector4> values(normals, true);
    for (int i = 0; i < values.Count(); ++i)
        values.Data()[i][3] = 1.0;
}

// Writes the knots that make a NURBS direction follow a patch type. Types other than 0, 3 and 4
// leave the array as it was, so callers must have ruled them out, as PatchToGrid does.
void VykFillPatchKnots(double* knots, int knotCount, int patchType)
{
    if (!knots || knotCount <= 0)
        return;
    // The number of repeated end knots equals the order for Bezier and linear, which pins the
    // curve to its end points. Zero stands for the uniform B-spline vector.
    const int clamp = patchType == 0 ? 4 : (patchType == 4 ? 2 : 0);
    if (patchType != 0 && patchType != 3 && patchType != 4)
        return;
    if (clamp == 0) {
        for (int i = 0; i < knotCount; ++i)
            knots[i] = double(i);
        return;
    }
    // clamp copies of 0, the inner knots 1, 2, ..., clamp copies of the next value.
    const int inner = knotCount - 2 * clamp > 0 ? knotCount - 2 * clamp : 0;
    // For a linear direction with 7 knots, clamp is 2 and inner is 3, giving 0, 0, 1, 2, 3, 4, 4.
    // The checks against knotCount keep the writes inside an array too short for both clamps: 6
    // knots with clamp 4 give 0, 0, 0, 0, 1, 1.
    int at = 0;
    for (int i = 0; i < clamp && at < knotCount; ++i)
        knots[at++] = 0.0;
    for (int i = 1; i <= inner && at < knotCount; ++i)
        knots[at++] = double(i);
    while (at < knotCount)
        knots[at++] = double(inner + 1);
}

// Rows and columns describe the layout before the call. With 2 rows and 3 columns, the point at
// index 4 is row 1, column 1 and moves to 1 * 2 + 1 = 3.
void VykTransposeControlPointGrid(VykGeometryBase* geometry, int rows, int columns)
{
    if (!geometry || rows < 0 || columns < 0 || int64_t(rows) * columns > INT32_MAX)
        return;
    const int count = rows * columns;
    const int have = geometry->GetControlPointsCount();
    const VykVector4* points = geometry->GetControlPoints();
    // The old points are copied first because resizing may move the buffer and the loop writes
    // over it in a different order than it reads.
    std::vector<VykVector4> old(points, points + (points ? have : 0));
    // Afterwards the geometry has exactly rows * columns points: surplus ones are dropped, and
    // missing ones become the origin with weight 1.
    geometry->SetControlPointCount(count);
    VykVector4* out = geometry->GetControlPoints();
    for (int i = 0; out && i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const int from = j * columns + i;
            out[i * rows + j] = from < have ? old[size_t(from)] : VykVector4(0.0, 0.0, 0.0, 1.0);
        }
    }
}

// Finds the knot span holding u, where n is the index of the last control point and p the degree.
// Invalid arguments give -1, which a caller must test before using the result as an index. The
// knots must not decrease.
int32_t VykFindKnotSpan(int32_t n, int32_t p, double u, const double* knots)
{
    if (!knots || n < 0 || p < 0 || p > n + 1)
        return -1;
    // Spans are half open, so the end of the domain belongs to none of them and is assigned to the
    // last span, n.
    if (u == knots[n + 1])
        return n;
    // Binary search between p and n + 1. With p = 2, n = 4, the knots 0, 0, 0, 1, 2, 3, 3, 3 and u
    // = 1.5, mid starts at 3, and since 1 <= 1.5 < 2 the answer is 3.
    int32_t lo = p;
    int32_t hi = n + 1;
    int32_t mid = (lo + hi) / 2;
    while (hi - lo > 1) {
        if (knots[mid] <= u && u < knots[mid + 1])
            return mid;
        if (u < knots[mid])
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    // Reached when the interval has shrunk to one span. For p up to n, a u below the domain ends
    // at p and one above it ends at n.
    return mid;
}

// Gives a mesh with the surface's layers and pivot but no points or polygons yet. A null surface
// still yields an empty mesh, while a missing manager yields null.
VykMesh* VykGeometryConverter::CreateMeshFromSurface(VykGeometry* surface)
{
    VykMesh* mesh = mManager ? VykMesh::Create(mManager, "") : nullptr;
    if (!mesh || !surface)
        return mesh;
    mesh->CopyLayers(*surface);
    mesh->CopyPivot(surface);
    return mesh;
}

// Lays two triangles over each cell of an nu x nv point grid in which point (c, r) has index r *
// nu + c. An open 4 x 3 grid has 3 * 2 = 6 cells and 12 triangles; closed both ways it has 12
// cells and 24 triangles.
void VykGeometryConverter::BuildGridTriangles(VykMesh* mesh, int nu, int nv, bool uClosed, bool vClosed,
                                              bool reverse)
{
    if (!mesh || nu < 1 || nv < 1)
        return;
    VykLayerElementUV* uvs = nullptr;
    // The mesh may have received diffuse UVs with the copied layers, and that element is then
    // reused. Otherwise a new one goes on layer 0, which is created if needed.
    if (VykLayer* holder = mesh->GetLayerOfType(0, eVykTextureDiffuse, true))
        uvs = holder->GetUVs(eVykTextureDiffuse);
    if (!uvs) {
        if (!mesh->GetLayer(0))
            mesh->CreateLayer();
        uvs = VykLayerElementUV::Create(mesh, "");
        mesh->GetLayer(0)->SetUVs(uvs, eVykTextureDiffuse);
    }
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    VykLayerElementArrayTemplate<VykVector2>& values = uvs->GetDirectArray();
    // A closed direction has one cell more than an open one. With 5 points the open divisor is 4
    // and the closed one 5, so in both cases the last cell ends at exactly 1.
    const double du = uClosed ? nu : nu - 1;
    const double dv = vClosed ? nv : nv - 1;
    auto cell = [&](int r, int c, bool wrapOrder) {
        // The remainder joins the last row or column back to the first. The UVs below use c + 1
        // and r + 1 without it, so the closing cell ends at 1 and does not jump back to 0.
        const int r1 = (r + 1) % nv;
        const int c1 = (c + 1) % nu;
        const int p00 = r * nu + c, p10 = r * nu + c1, p01 = r1 * nu + c, p11 = r1 * nu + c1;
        const double u0 = du > 0 ? c / du : 0.0, u1 = du > 0 ? (c + 1) / du : 0.0;
        const double v0 = dv > 0 ? r / dv : 0.0, v1 = dv > 0 ? (r + 1) / dv : 0.0;
        // New values are appended, so the indices count from the present size and stay right when
        // the array already holds values.
        const int base = values.GetCount();
        int i00 = base, i10 = base + 1, i01 = base + 2, i11 = base + 3;
        // The closing column stores its four values in another order, and the indices of the two
        // moved corners are adjusted to match, so each corner keeps its own UV.
        if (wrapOrder) {
            values.Add(VykVector2(u0, v0));
            values.Add(VykVector2(u1, v1));
            values.Add(VykVector2(u0, v1));
            values.Add(VykVector2(u1, v0));
            i11 = base + 1;
            i10 = base + 3;
        } else {
            values.Add(VykVector2(u0, v0));
            values.Add(VykVector2(u1, v0));
            values.Add(VykVector2(u0, v1));
            values.Add(VykVector2(u1, v1));
        }
        // Both triangles share the diagonal from p10 to p01. The reversed pair lists the same
        // corners in the opposite winding, which turns the faces round.
        const int first[3][2] = {{p00, i00}, {p01, i01}, {p10, i10}};
        const int second[3][2] = {{p10, i10}, {p01, i01}, {p11, i11}};
        const int firstReversed[3][2] = {{p00, i00}, {p10, i10}, {p01, i01}};
        const int secondReversed[3][2] = {{p10, i10}, {p11, i11}, {p01, i01}};
        for (const auto* triangle : {reverse ? firstReversed : first, reverse ? secondReversed : second}) {
            mesh->BeginPolygon(-1, -1, -1, true);
            for (int m = 0; m < 3; ++m)
                mesh->AddPolygon(triangle[m][0], triangle[m][1]);
            mesh->EndPolygon();
        }
    };
    // Rows come first, each followed by its closing cell, and the closing row last. This fixes the
    // polygon numbering of the mesh.
    for (int r = 0; r + 1 < nv; ++r) {
        for (int c = 0; c + 1 < nu; ++c)
            cell(r, c, false);
        if (uClosed)
            cell(r, nu - 1, true);
    }
    if (vClosed) {
        for (int c = 0; c + 1 < nu; ++c)
            cell(nv - 1, c, false);
        if (uClosed)
            cell(nv - 1, nu - 1, true);
    }
}

// Runs each target shape through the evaluator already set up for the base surface. It redirects
// the evaluator's control points and output buffers, so the base mesh must be evaluated before
// this call.
void VykGeometryConverter::TessellateTargetShapes(VykGeometry* surface, VykMesh* mesh, VykSurfaceEvaluator* evaluator,
                                                  int countU, int countV)
{
    using namespace vyk_tessellation_detail;
    if (!surface || !mesh || !evaluator)
        return;
    const int points = int(evaluator->GetUPointCount() * evaluator->GetVPointCount());
    const int gridCount = countU * countV;
    const VykVector4* base = surface->GetControlPoints();
    const int baseCount = surface->GetControlPointsCount();
    // One buffer serves all targets in turn. It has to match the control grid's size, since
    // SetControlPoints is told countU x countV points.
    std::vector<VykVector4> grid(static_cast<size_t>(gridCount));
    for (int b = 0; b < surface->GetDeformerCount(2); ++b) {
        auto* from = static_cast<VykBlendShape*>(surface->GetDeformer(b, 2));
        auto* to = static_cast<VykBlendShape*>(mesh->GetDeformer(b, 2));
        // Blend shapes and channels are created where the mesh lacks them, at the same indices as
        // on the surface, because AddShape below finds its place by b and c.
        if (!to) {
            to = VykBlendShape::Create(mManager, from->GetName());
            mesh->AddDeformer(to);
        }
        for (int c = 0; c < from->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = from->GetBlendShapeChannel(c);
            if (!to->GetBlendShapeChannel(c))
                to->AddBlendShapeChannel(VykBlendShapeChannel::Create(mManager, channel->GetName()));
            const double* fullWeights = channel->GetTargetShapeFullWeights();
            for (int k = 0; k < channel->GetTargetShapeCount(); ++k) {
                VykShape* target = channel->GetTargetShape(k);
                // The tessellated points go into a clone, leaving the surface's own target
                // unchanged. Until AddShape accepts it the clone belongs to this loop, which
                // destroys it on failure.
                VykObject* cloned = target ? target->Clone(0, nullptr, nullptr) : nullptr;
                if (!cloned || !cloned->IsRuntime(VykShape::ClassId))
                    continue;
                auto* shape = static_cast<VykShape*>(cloned);
                // Missing target points are the base geometry's.
                const VykVector4* own = target->GetControlPoints();
                const int ownCount = target->GetControlPointsCount();
                for (int i = 0; i < gridCount; ++i)
                    grid[size_t(i)] = i < ownCount ? own[i] : (i < baseCount ? base[i] : VykVector4(0, 0, 0, 1));
                VykLockedArray<VykVector4> normals;
                if (!PrepareOutput(shape, points, *evaluator, normals)) {
                    shape->Destroy();
                    continue;
                }
                evaluator->SetControlPoints(grid.data(), uint32_t(countU), uint32_t(countV));
                // No mapping is collected, as the one gathered for the base surface already
                // describes how points depend on control points.
                evaluator->Evaluate(nullptr);
                normals.Unlock();
                // A target without a stored full weight is taken to be fully applied at 100.
                const double fullWeight = fullWeights && k < channel->GetFullWeightCount() ? fullWeights[k] : 100.0;
                if (!mesh->AddShape(b, c, shape, fullWeight))
                    shape->Destroy();
            }
        }
    }
}

namespace vyk_tessellation_detail {

// The tessellated mesh of a set-up grid: points, normals, the mapping from
// the surface's control points, target shapes and skin, then the triangles.
VykMesh* Tessellate(VykGeometryConverter& converter, VykGeometry* surface, SurfaceGrid& grid,
                    VykWeightedMapping** keepMapping)
{
    // The order of the steps matters: the base is evaluated and its normals unlocked before the
    // target shapes redirect the evaluator.
    VykSurfaceEvaluator& e = *grid.evaluator;
    const int nu = int(e.GetUPointCount());
    const int nv = int(e.GetVPointCount());
    VykMesh* mesh = converter.CreateMeshFromSurface(surface);
    if (!mesh)
        return nullptr;
    VykLockedArray<VykVector4> normals;
    if (!PrepareOutput(mesh, nu * nv, e, normals)) {
        mesh->Destroy();
        return nullptr;
    }
    // The mapping runs from the surface's control points to the nu * nv mesh points and is filled
    // by Evaluate. It is either handed to the caller, who must delete it, or deleted here after
    // the skin transfer.
    auto* mapping = new VykWeightedMapping(surface->GetControlPointsCount(), nu * nv);
    e.Evaluate(mapping);
    normals.Unlock();
    if (keepMapping) {
        // The node form carries targets and skins itself, through the mapping.
        *keepMapping = mapping;
    } else {
        converter.TessellateTargetShapes(surface, mesh, &e, grid.countU, grid.countV);
        converter.TransferSkin(surface, mesh, mapping);
        delete mapping;
    }
    converter.BuildGridTriangles(mesh, nu, nv, grid.closedU, grid.closedV, false);
    return mesh;
}

} // namespace vyk_tessellation_detail

// Uses the steps stored in the surface as they are, through a factor of 1. The mesh comes back
// with skin and targets but on no node; TessellateNodeSurface is the form that attaches it.
VykMesh* VykGeometryConverter::TessellateNurbs(VykNurbs* nurbs)
{
    using namespace vyk_tessellation_detail;
    if (!nurbs || !VykIsValidNurbs(nurbs))
        return nullptr;
    SurfaceGrid grid;
    if (!SetUpNurbs(nurbs, 1.0, grid))
        return nullptr;
    return Tessellate(*this, nurbs, grid, nullptr);
}

// There is no separate validity check as for NURBS; SetUpPatch refuses patches whose type or
// counts do not fit.
VykMesh* VykGeometryConverter::TessellatePatch(VykPatch* patch)
{
    using namespace vyk_tessellation_detail;
    if (!patch)
        return nullptr;
    SurfaceGrid grid;
    if (!SetUpPatch(patch, 1.0, grid))
        return nullptr;
    return Tessellate(*this, patch, grid, nullptr);
}

bool VykGeometryConverter::TessellateNodeSurface(VykNode* node, double stepFactor)
{
    using namespace vyk_tessellation_detail;
    // The negated comparison also refuses a NaN factor, which would pass a test for zero or less.
    if (!node || !(stepFactor > 0.0))
        return false;
    VykGeometry* geometry = node->GetGeometry();
    SurfaceGrid grid;
    bool ready = false;
    if (VykNurbs* nurbs = CastToNurbs(geometry))
        ready = VykIsValidNurbs(nurbs) && SetUpNurbs(nurbs, stepFactor, grid);
    else if (VykPatch* patch = CastToPatch(geometry))
        ready = SetUpPatch(patch, stepFactor, grid);
    else
        return false;
    if (!ready)
        return false;
    VykWeightedMapping* mapping = nullptr;
    // Asking for the mapping makes Tessellate leave out skin and target shapes. They follow in
    // AttachConvertedMesh, so they are not added twice.
    VykMesh* mesh = Tessellate(*this, geometry, grid, &mapping);
    if (!mesh)
        return false;
    const bool attached = AttachConvertedMesh(node, geometry, mesh, mapping, true);
    delete mapping;
    return attached;
}

bool VykGeometryConverter::AttachConvertedMesh(VykNode* node, VykGeometry* oldGeometry, VykMesh* mesh,
                                               VykWeightedMapping* mapping, bool transfer)
{
    if (!node || !mesh)
        return false;
    // The mesh is added beside the old geometry, which stays on the node. Nothing is added if the
    // old geometry is not on this node or the mesh is there already.
    if (oldGeometry && node->GetNodeAttributeIndex(oldGeometry) >= 0 && node->GetNodeAttributeIndex(mesh) < 0)
        node->AddNodeAttribute(mesh);
    if (!mapping)
        return true;
    VykGeometryWeightedMap* map = VykGeometryWeightedMap::Create(mManager, "");
    if (!map)
        return false;
    map->SetValues(mapping);
    // Links old geometry, map and mesh in a chain. TransferDeformers walks it backwards to find
    // the mapping, so both connections must exist before it is called.
    const bool connected = oldGeometry && map->GetRootProperty().ConnectSrcObject(oldGeometry) && mesh->GetRootProperty().ConnectSrcObject(map);
    if (transfer && connected)
        return TransferDeformers(node, oldGeometry, mesh);
    return connected;
}

bool VykGeometryConverter::TransferDeformers(VykNode* node, VykGeometry* oldGeometry, VykGeometry* newGeometry)
{
    if (!node || !oldGeometry || !newGeometry || node->GetNodeAttributeIndex(oldGeometry) < 0
        || node->GetNodeAttributeIndex(newGeometry) < 0)
        return false;
    VykGeometryWeightedMap* map = newGeometry->GetSourceGeometryWeightedMap();
    // Accepts the new geometry only if its map leads back to this same old geometry; the weights
    // of another source would refer to other control points.
    if (!map || map->GetSourceGeometry() != oldGeometry || !map->GetValues())
        return false;
    TransferSkin(oldGeometry, newGeometry, map->GetValues());
    TransferBlendShapes(oldGeometry, newGeometry, map->GetValues());
    TransferBlendShapeAnimation(node->GetScene(), oldGeometry, newGeometry);
    return true;
}

void VykGeometryConverter::ReplaceNodeAttribute(VykNode* node, VykNodeAttribute* attribute)
{
    VykNodeAttribute* old = node ? node->GetNodeAttribute() : nullptr;
    if (!old || !attribute || old == attribute)
        return;
    // The users are collected before any is changed, because setting a new attribute on a node can
    // alter the list being read.
    std::vector<VykNode*> nodes;
    for (int i = 0; i < old->GetNodeCount(); ++i)
        nodes.push_back(old->GetNode(i));
    // With fewer than two users listed, the given node is taken itself, which also covers an old
    // attribute that lists none.
    if (nodes.size() < 2)
        nodes.assign(1, node);
    for (VykNode* user : nodes) {
        if (user)
            user->SetNodeAttribute(attribute);
    }
    // The old attribute is destroyed once its users have the new one, so callers must not touch it
    // afterwards.
    old->Destroy();
}

bool VykGeometryConverter::ReplaceNodeGeometry(VykNode* node, VykGeometry* geometry)
{
    VykGeometry* current = node ? node->GetGeometry() : nullptr;
    if (!current)
        return false;
    // The animation has to be carried over first, while the current geometry still exists; the
    // next call destroys the attribute it replaces.
    TransferBlendShapeAnimation(node->GetScene(), current, geometry);
    ReplaceNodeAttribute(node, geometry);
    return true;
}
