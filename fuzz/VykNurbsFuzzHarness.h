// Builds, from arbitrary bytes, NURBS curves (hostile orders, forms, counts,
// knots and weights), a NURBS surface and a trimmed surface whose boundaries
// chain those curves, then runs evaluation, tessellation, span and knot
// counts, knot-vector validity and the boundary tests. Shared by the fuzz
// target and the fixture tests.
#pragma once

#include "fuzz/VykDeformFuzzHarness.h"
#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"

// Turns a byte stream into curves, then hands them to a boundary, a surface and a trimmed surface
// that are queried in turn. Each draw takes its value from the same input object, so adding,
// removing or moving one changes what the later draws yield for a saved input. The curve is built
// in a fixed order: order and dimension, control points, then knots, whose loop runs over the
// allocated count. Query results are mostly dropped, as the calls themselves are the test.
inline VykNurbsCurve* VykFuzzNurbsCurve(VykDeformFuzzInput& in, VykManager* manager)
{
    VykNurbsCurve* curve = VykNurbsCurve::Create(manager, "curve");
    curve->SetOrder(in.Int(0, 7) == 0 ? in.Int(-5, 40) : in.Int(-1, 6));
    curve->SetDimension(in.Int(2, 3));
    curve->InitControlPoints(in.Int(0, 12), static_cast<VykNurbsCurveType>(in.Int(-1, 3)));
    for (int i = 0; i < curve->GetControlPointsCount(); ++i)
        curve->SetControlPointAt(VykVector4(in.Real(), in.Real(), in.Real(), in.Int(0, 3) == 0 ? in.Real() : 1.0), i);
    double knot = in.Real();
    for (int i = 0; i < curve->GetAllocatedKnotCount(); ++i) {
        // Knots are a running sum, and a zero step repeats the previous knot. From a start of 2,
        // steps of 0, 1 and 1 store 2, 3 and 4.
        knot += in.Int(0, 2) == 0 ? 0.0 : (in.Int(0, 5) == 0 ? in.Real() : 1.0);
        curve->GetKnotVector()[i] = knot;
    }
    if (in.Int(0, 3) == 0)
        curve->SetOrder(in.Index(20)); // the order changes after the knots were sized
    return curve;
}

inline void VykRunNurbsFuzz(const uint8_t* bytes, size_t size)
{
    VykDeformFuzzInput in(bytes, size);
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());

    const int curves = in.Int(0, 4);
    VykBoundary* boundary = VykBoundary::Create(manager, "boundary");
    for (int c = 0; c < curves; ++c) {
        VykNurbsCurve* curve = VykFuzzNurbsCurve(in, manager);
        curve->GetKnotCount();
        curve->GetSpanCount();
        curve->IsBezier();
        curve->IsClamped();
        curve->IsRational();
        VykArray<VykVector4> points;
        curve->ComputeTessellationPoints(points, in.Int(-1, 8));
        // The result may be null; a line that was made is destroyed at once instead of piling up
        // in the manager.
        if (VykLine* line = curve->TessellateCurve(in.Int(0, 4)))
            line->Destroy();
        for (int i = 0; i < 4; ++i) {
            VykVector4 out;
            const int count = curve->GetControlPointsCount();
            // The index bound is eight above the count, so it stays nonzero for a curve without
            // control points. The allocated knot count goes with the vector because the curve's
            // order may have changed since.
            VykNurbsCurvePointAt(in.Index(count + 8), count, in.Int(-1, 3), in.Int(-1, 8), in.Real(),
                                 curve->GetKnotVector(), curve->GetAllocatedKnotCount(), curve->GetControlPoints(),
                                 out);
        }
        boundary->AddCurve(curve);
    }
    boundary->IsValid(in.Int(0, 1) != 0);
    boundary->IsCounterClockwise();
    boundary->IsPointInControlHull(VykVector4(in.Real(), in.Real(), 0.0, 1.0));
    VykVector4 inside;
    boundary->ComputePointInBoundary(inside);

    VykNurbsSurface* surface = VykNurbsSurface::Create(manager, "surface");
    surface->SetOrder(in.Int(-1, 6), in.Int(-1, 6));
    // Only the U count can be large; with V at 6 at most, the grid stays within 2000 x 6 = 12000
    // points.
    surface->InitControlPoints(in.Int(0, 6) == 0 ? in.Int(-3, 2000) : in.Int(-1, 6),
                               static_cast<VykNurbsType>(in.Int(0, 2)), in.Int(-1, 6),
                               static_cast<VykNurbsType>(in.Int(0, 2)));
    for (double* knots : {surface->GetUKnotVector(), surface->GetVKnotVector()}) {
        // The pointer tells which direction's count applies. If both vectors are null they compare
        // equal, but the loop's null test then stops any write.
        const int count = knots == surface->GetUKnotVector() ? surface->GetUKnotCount() : surface->GetVKnotCount();
        for (int i = 0; knots && i < count; ++i)
            knots[i] = in.Real();
    }
    // The orders are drawn again once the points and knots are in place, with a higher top value,
    // so they can disagree with the arrays.
    surface->SetOrder(in.Int(-1, 9), in.Int(-1, 9));
    surface->GetUSpanCount();
    surface->IsKnotVectorValid();
    surface->IsRational();
    VykNurbs* nurbs = VykNurbs::Create(manager, "nurbs");
    nurbs->SetOrder(in.Int(-1, 6), in.Int(-1, 6));
    nurbs->InitControlPoints(in.Int(-1, 6), eVykNurbsOpen, in.Int(-1, 6), eVykNurbsClosed);
    VykNurbs::Create(manager, "copy")->Copy(*nurbs);

    VykTrimNurbsSurface* trim = VykTrimNurbsSurface::Create(manager, "trim");
    trim->SetNurbsSurface(surface);
    trim->AddBoundary(boundary);
    if (in.Int(0, 1))
        trim->BeginTrimRegion();
    // A boundary without curves joins the filled one, with or without a BeginTrimRegion call
    // between them.
    trim->AddBoundary(VykBoundary::Create(manager, "empty"));
    trim->IsValid(in.Int(0, 1) != 0);
    // Validity is asked both before and after the rebuild, so both states of the regions are
    // covered.
    trim->RebuildRegions();
    trim->IsValid(true);
    VykTrimNurbsSurface::Create(manager, "copy")->Copy(*trim);
    // Apart from the tessellated lines, nothing above is destroyed singly; this call is the only
    // cleanup.
    manager->Destroy();
}
