// Fields of the NURBS surface and patch records that every VYK version
// reads alike.
#pragma once

#include "vyksdk/iocore/field/VykFieldIO.h"

// "SurfaceDisplay": the surface mode, then the U and V steps; a value the
// field lacks keeps the surface's own.
template <typename Surface>
void VykReadSurfaceDisplay(VykFieldIO& io, Surface& surface)
{
    if (!io.BeginReadFieldInstance("SurfaceDisplay", 0))
        return;
    const int32_t mode = io.GetRemainingValueCount() > 0 ? io.ReadInt() : surface.GetSurfaceMode();
    const int32_t uStep = io.GetRemainingValueCount() > 0 ? io.ReadInt() : surface.GetUStep();
    const int32_t vStep = io.GetRemainingValueCount() > 0 ? io.ReadInt() : surface.GetVStep();
    surface.SetSurfaceMode(mode);
    surface.SetStep(uStep, vStep);
    io.EndReadField();
}

// The U and V types of "PatchType" ("Bezier", "BezierQuadric", "Cardinal"
// or "BSpline", in any case); linear for another text, none, or without
// the field.
void VykReadPatchTypes(VykFieldIO& io, int& uType, int& vType);
