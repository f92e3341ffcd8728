#include "vyksdk/conversion/geometry/VykGeometryValidity.h"

#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"

#include <cstdint>

namespace vyk_geometry_validity_detail {

// The knot-count bound of one direction: count + order, plus order - 1
// periodic, plus 1 closed (periodic and closed given as their numbers).
int64_t KnotBound(int64_t points, int64_t order, int type, int periodic, int closed)
{
    int64_t bound = points + order;
    if (type == periodic)
        bound += order - 1;
    else if (type == closed)
        bound += 1;
    return bound;
}

// The tests both surface kinds share. Each direction's knots are bounded by
// its own order: a bound taking the U order for V refused valid surfaces
// whose V order is the larger (one point across U, six along V of order 6).
bool GridValid(const VykGeometryBase& geometry, const VykNurbsGrid& grid)
{
    const int uOrder = grid.GetUOrder();
    const int vOrder = grid.GetVOrder();
    if (uOrder < 1 || uOrder > 6 || vOrder < 1 || vOrder > 6)
        return false;
    const int64_t points = geometry.GetControlPointsCount();
    const int64_t uBound = KnotBound(points, uOrder, grid.GetNurbsUType(), eVykNurbsPeriodic, eVykNurbsClosed);
    const int64_t vBound = KnotBound(points, vOrder, grid.GetNurbsVType(), eVykNurbsPeriodic, eVykNurbsClosed);
    const int uKnots = grid.GetUKnotCount();
    const int vKnots = grid.GetVKnotCount();
    return uKnots >= 0 && uKnots <= uBound && vKnots >= 0 && vKnots <= vBound && grid.GetUKnotVector() &&
           grid.GetVKnotVector();
}

} // namespace vyk_geometry_validity_detail

bool VykIsValidNurbs(const VykNurbs* nurbs)
{
    return nurbs && vyk_geometry_validity_detail::GridValid(*nurbs, *nurbs);
}

bool VykIsValidNurbsSurface(const VykNurbsSurface* surface)
{
    if (!surface || !vyk_geometry_validity_detail::GridValid(*surface, *surface) || !surface->IsKnotVectorValid())
        return false;
    return static_cast<int64_t>(surface->GetControlPointsCount()) >=
           static_cast<int64_t>(surface->GetUCount()) * surface->GetVCount();
}

bool VykIsValidNurbsCurve(const VykNurbsCurve* curve)
{
    using namespace vyk_geometry_validity_detail;
    if (!curve || curve->GetOrder() < 1 || curve->GetOrder() > 6)
        return false;
    const int64_t bound =
        KnotBound(curve->GetControlPointsCount(), curve->GetOrder(), curve->GetType(), eVykCurvePeriodic, eVykCurveClosed);
    const int knots = curve->GetKnotCount();
    return knots >= 0 && knots <= bound;
}
