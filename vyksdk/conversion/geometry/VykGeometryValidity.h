// Whether a NURBS-family geometry is sound enough to evaluate or convert: the
// scene checker reports on these, the surface conversions refuse what fails.
#pragma once

class VykNurbs;
class VykNurbsCurve;
class VykNurbsSurface;

// Orders in 1..6, both knot vectors present, and each knot count at most the
// control-point count plus its own direction's order (plus order - 1 when
// periodic, plus 1 when closed). The surface also needs a valid knot vector
// and at least U count x V count control points. False for null.
bool VykIsValidNurbs(const VykNurbs* nurbs);
bool VykIsValidNurbsSurface(const VykNurbsSurface* surface);
// Order in 1..6 and a knot count within the same bound as a surface direction.
bool VykIsValidNurbsCurve(const VykNurbsCurve* curve);
