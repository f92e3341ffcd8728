/*
 * Manages a boundary made of NURBS curves, held in order as source connections, and answers
 * geometric questions about it in the xy plane. IsValid checks that the curves can form a closed
 * loop. The orientation and point tests work on the control polygon, the control points of all
 * curves joined in order, and not on the evaluated curves. ComputePointInBoundary steps away from
 * the first corner and uses the hull test to choose the side. Copying destroys the current curves
 * and clones the source's.
 */
#include "vyksdk/scene/geometry/VykBoundary.h"

#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

VYK_OBJECT_IMPLEMENT(VykBoundary)

namespace {

constexpr double kEpsilon = DBL_EPSILON;

VykCriteria CurveCriteria()
{
    return VykCriteria::ObjectType(VykNurbsCurve::ClassId);
}

bool SameDirection(const VykVector4& a, const VykVector4& b)
{
    for (int e = 0; e < 3; ++e) {
        // Written as a negated comparison so that a NaN component counts as different.
        if (!(std::fabs(a[e] - b[e]) <= 1e-6))
            return false;
    }
    return true;
}

// Opposite directions count as parallel too, so the order of a segment's end points does not
// matter.
bool Parallel(const VykVector4& a, const VykVector4& b)
{
    return SameDirection(a, b) || SameDirection(a, -b);
}

VykVector4 Direction(VykVector4 v)
{
    // Clears the fourth component so that it has no part in the direction.
    v[3] = 0.0;
    v.Normalize();
    return v;
}

bool Within(double value, double a, double b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

} // namespace

// Intersects the two infinite lines in x and y, then checks that the crossing lies on both
// segments. For (0,0)-(2,2) and (0,2)-(2,0) the slopes are 1 and -1, x is (2 - 0) / 2 = 1 and y is
// 1, which lies within all four ranges. Parallel segments give false, even when they overlap.
bool VykSegmentsIntersect2D(const VykVector4& p1, const VykVector4& p2, const VykVector4& p3, const VykVector4& p4)
{
    VykVector4 u = p2 - p1;
    VykVector4 v = p4 - p3;
    u[2] = v[2] = 0.0;
    if (Parallel(Direction(u), Direction(v)))
        return false;
    double x;
    double y;
    // A vertical first segment has no slope, so x is fixed and y comes from the second line.
    if (std::fabs(p2[0] - p1[0]) <= kEpsilon) {
        x = p2[0];
        y = p3[1] + (x - p3[0]) * (p4[1] - p3[1]) / (p4[0] - p3[0]);
    } else {
        const double m = (p2[1] - p1[1]) / (p2[0] - p1[0]);
        // The second segment may be vertical instead; it then fixes x, and the first line gives y.
        if (std::fabs(p4[0] - p3[0]) <= kEpsilon) {
            x = p4[0];
        } else {
            const double n = (p4[1] - p3[1]) / (p4[0] - p3[0]);
            x = (p3[1] - p1[1] + m * p1[0] - n * p3[0]) / (m - n);
        }
        y = p1[1] + m * (x - p1[0]);
    }
    // The ranges include their ends, so segments that merely touch at an end point can count as
    // intersecting.
    return Within(x, p1[0], p2[0]) && Within(x, p3[0], p4[0]) && Within(y, p1[1], p2[1]) && Within(y, p3[1], p4[1]);
}

VykBoundary::VykBoundary(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykBoundary::~VykBoundary() = default;

int32_t VykBoundary::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Boundary);
}

void VykBoundary::DefineProperties(bool forceSet)
{
    VykGeometry::DefineProperties(forceSet);
    OuterBoundary = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Bool), "OuterBoundary",
                                                false, forceSet);
}

VykObject& VykBoundary::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    // Unlike a plain disconnection this destroys the curves, so pointers to them held elsewhere
    // become invalid.
    ClearCurves();
    VykGeometry::Copy(other);
    CopyCurves(static_cast<const VykBoundary&>(other));
    return *this;
}

bool VykBoundary::AddCurve(VykNurbsCurve* curve)
{
    return curve && GetRootProperty().ConnectSrcObject(curve);
}

int VykBoundary::GetCurveCount() const
{
    return GetRootProperty().GetSrcObjectCountByCriteria(CurveCriteria());
}

VykNurbsCurve* VykBoundary::GetCurve(int index) const
{
    if (index < 0 || index >= GetCurveCount())
        return nullptr;
    return static_cast<VykNurbsCurve*>(GetRootProperty().GetSrcObjectByCriteria(CurveCriteria(), index));
}

void VykBoundary::ClearCurves()
{
    // Runs from the last to the first, so that a destroyed curve leaving the list does not shift
    // the indices still to come.
    for (int i = GetCurveCount() - 1; i >= 0; --i) {
        if (VykNurbsCurve* curve = GetCurve(i))
            curve->Destroy();
    }
}

void VykBoundary::CopyCurves(const VykBoundary& other)
{
    for (int i = 0; i < other.GetCurveCount(); ++i) {
        VykObject* clone = other.GetCurve(i)->Clone(0);
        if (clone && clone->GetClassId().Is(VykNurbsCurve::ClassId))
            AddCurve(static_cast<VykNurbsCurve*>(clone));
    }
}

bool VykBoundary::IsValid(bool checkContinuity) const
{
    const int count = GetCurveCount();
    for (int i = 0; i < count; ++i) {
        if (GetCurve(i)->GetDimension() != 2)
            return false;
    }
    if (count == 0)
        return false;
    // A lone curve must close on itself, so an open one is refused; several curves must each be
    // open and close the loop together.
    if (count == 1)
        return GetCurve(0)->GetType() != eVykCurveOpen;
    for (int i = 0; i < count; ++i) {
        if (GetCurve(i)->GetType() != eVykCurveOpen)
            return false;
    }
    if (!checkContinuity)
        return true;
    for (int i = 0; i < count; ++i) {
        const VykNurbsCurve* curve = GetCurve(i);
        // The modulo wraps round to close the loop: of three curves, curve 2 is compared with
        // curve 0.
        const VykNurbsCurve* next = GetCurve((i + 1) % count);
        // An unclamped curve need not start or end at its outer control points, so comparing those
        // would prove nothing and the pair is skipped.
        if (!curve->IsClamped() || !next->IsClamped())
            continue;
        const int last = curve->GetControlPointsCount() - 1;
        if (last < 0 || next->GetControlPointsCount() == 0)
            return false;
        if (curve->GetControlPointAt(last) != next->GetControlPointAt(0))
            return false;
    }
    return true;
}

// Joins the control points in curve order. Where one curve ends at the point the next begins with,
// that point appears twice.
std::vector<VykVector4> VykBoundary::ControlPolygon() const
{
    std::vector<VykVector4> points;
    for (int i = 0; i < GetCurveCount(); ++i) {
        const VykNurbsCurve* curve = GetCurve(i);
        points.insert(points.end(), curve->GetControlPoints(), curve->GetControlPoints() + curve->GetControlPointsCount());
    }
    return points;
}

// Looks at the turn at the point with the largest x, which is an extreme corner of the polygon.
// For (0,0), (2,0), (2,2), (0,2) the pivot is (2,0), the neighbours become (0,0) and (0,2), and
// the cross product's z is -2*2 - 0*(-2) = -4, so the result is true.
bool VykBoundary::IsCounterClockwise() const
{
    const std::vector<VykVector4> points = ControlPolygon();
    if (GetCurveCount() == 0 || points.empty())
        return false;
    const int n = int(points.size());
    int pivot = 0;
    for (int i = 1; i < n; ++i) {
        if (points[size_t(i)][0] > points[size_t(pivot)][0])
            pivot = i;
    }
    const double x = points[size_t(pivot)][0];
    int previous = (pivot + n - 1) % n;
    int next = (pivot + 1) % n;
    // Moves both neighbours past points with the pivot's x, such as repeated joints or a vertical
    // side. The n steps bound the search when every point has the same x, and the check after the
    // loop then returns false.
    for (int i = 0; i < n; ++i) {
        if (points[size_t(previous)][0] == x)
            previous = (previous + n - 1) % n;
        if (points[size_t(next)][0] == x)
            next = (next + 1) % n;
    }
    if (points[size_t(previous)][0] == x && points[size_t(next)][0] == x)
        return false;
    const VykVector4 cross =
        (points[size_t(previous)] - points[size_t(pivot)]).CrossProduct(points[size_t(next)] - points[size_t(pivot)]);
    return cross[2] <= 0.0;
}

bool VykBoundary::IsPointInControlHull(const VykVector4& point) const
{
    // Even-odd rule on the closed control polygon. Each side is half-open in x
    // (a vertex counts for the side on its right only), so the upward ray
    // crosses a vertex it passes through once, and the closing side from the
    // last point back to the first is counted like any other.
    const std::vector<VykVector4> points = ControlPolygon();
    bool inside = false;
    // With no points the starting index wraps round, but the loop body does not run and the result
    // is false.
    for (size_t k = 0, previous = points.size() - 1; k < points.size(); previous = k++) {
        const VykVector4& a = points[previous];
        const VykVector4& b = points[k];
        // This also skips vertical sides, so the division below has a non-zero divisor.
        if ((a[0] > point[0]) == (b[0] > point[0]))
            continue;
        const double y = a[1] + (point[0] - a[0]) * (b[1] - a[1]) / (b[0] - a[0]);
        // For (0.5,0.5) in the unit square, the bottom side gives y = 0 and is ignored, and the
        // top gives y = 1 and flips the result to inside.
        if (y > point[1])
            inside = !inside;
    }
    return inside;
}

VykVector4 VykBoundary::ComputePointInBoundary(VykVector4& point) const
{
    // The origin is what callers get, in the argument and as the return value, when there are too
    // few points.
    point = VykVector4(0.0, 0.0, 0.0, 0.0);
    const int count = GetCurveCount();
    const VykNurbsCurve* first = count > 0 ? GetCurve(0) : nullptr;
    const VykNurbsCurve* last = count > 0 ? GetCurve(count - 1) : nullptr;
    // Both ends need two points: nothing is read past a curve's points.
    if (!first || !last || first->GetControlPointsCount() < 2 || last->GetControlPointsCount() < 2)
        return point;
    const VykVector4* a = first->GetControlPoints();
    const VykVector4* b = last->GetControlPoints();
    const int n = last->GetControlPointsCount();
    const VykVector4 d1 = Direction(a[1] - a[0]);
    // Runs backwards from the end of the last curve, so on a closed boundary d1 and d2 both leave
    // the same corner.
    const VykVector4 d2 = Direction(b[n - 2] - b[n - 1]);
    VykVector4 direction;
    // Parallel directions give no usable bisector, as opposite ones cancel to zero, so a
    // perpendicular to d1 is taken instead.
    if (Parallel(d1, d2))
        direction = std::fabs(d1[0]) <= kEpsilon ? VykVector4(1.0, 0.0, 0.0, 0.0) : VykVector4(-d1[1], d1[0], 0.0, 0.0);
    else
        direction = Direction((d1 + d2) / 2.0);
    // A small step along that direction: with d1 = (1,0) and d2 = (0,1) the offset is about
    // (0.0071, 0.0071).
    const VykVector4 offset = direction * 0.01;
    point = a[0] + offset;
    // At a corner that bends inwards the bisector points out of the polygon, so the step is taken
    // the other way.
    if (!IsPointInControlHull(point))
        point = a[0] - offset;
    return point;
}
