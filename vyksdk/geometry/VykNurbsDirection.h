// One parametric direction of a NURBS surface: order, control-point count,
// display step, form and knot vector. Shared by VykNurbs and VykNurbsSurface.
#pragma once

#include "vyksdk/foundation/VykArray.h"

#include <cstdint>

// Forms of a surface direction. Curves number theirs the other way (VykNurbsCurveType).
enum VykNurbsType : int32_t { eVykNurbsPeriodic = 0, eVykNurbsClosed = 1, eVykNurbsOpen = 2 };

struct VykNurbsDirection
{
    int32_t order = 0;
    int32_t count = 0;
    int32_t step = 0;
    VykNurbsType type = eVykNurbsOpen;
    // Keeps the length it was allocated with, whatever the order becomes.
    VykArray<double> knots;

    // count + 2k - 1 (Periodic), count + k + 1 (Closed), count + k (Open).
    int KnotCount() const;
    // -1 without control points; count, count - k + 2 or count - k + 1 by form.
    int SpanCount(bool hasPoints) const;
    // A fresh knot vector of KnotCount values; none when that is not positive.
    void AllocateKnots();
    // The knots both the rule and the allocation provide.
    int UsableKnotCount() const;
    double* KnotVector() const { return knots.GetCount() > 0 ? const_cast<double*>(knots.GetArray()) : nullptr; }
    // Non-decreasing within each window of order knots, no value more than order times.
    bool KnotsValid() const;
    void Reset();
};
