// Intersection and classification tests on the kernel's value types, decided
// with the kernel tolerances. Pure functions: results go to the caller's records.
#pragma once

#include "vyksdk/conversion/triangulation/VykGeoMath.h"

#include <cstdint>

namespace VykGeo {

// Segment pq against box b: 0 outside (both ends beyond one side), 1 inside,
// 2 one end inside, 3 straight through two opposite sides, 4 undecided.
int32_t ClassifySegmentBox2(const VykGeoBox2& b, const VykGeoPoint2& p, const VykGeoPoint2& q);

// True when segments a0a1 and b0b1 meet. t is the parameter on a (-1 when they do
// not meet); found tells whether x holds a single meeting point (a longer
// collinear overlap gives true without found).
bool IntersectSegments2(const VykGeoPoint2& a0, const VykGeoPoint2& a1, const VykGeoPoint2& b0, const VykGeoPoint2& b1,
                        double& t, VykGeoPoint2& x, bool& found, double tol);

// The point of l2 nearest to l1; found is false for parallel lines.
VykGeoPoint3 ClosestPointOnSecondLine(const VykGeoLine& l1, const VykGeoLine& l2, double tol, bool& found);
VykGeoPoint3 IntersectLinePlane(const VykGeoLine& l, const VykGeoPlane& pl, double tol, bool& found);
VykGeoLine IntersectPlanes(const VykGeoPlane& p1, const VykGeoPlane& p2, bool& found);
// The common point is written only when found.
void IntersectThreePlanes(const VykGeoPlane& p1, const VykGeoPlane& p2, const VykGeoPlane& p3, VykGeoPoint3& point,
                          bool& found);
// The parameters of s inside b; the unset interval when fewer than two faces are met.
VykGeoInterval ClipSegmentToBox3(const VykGeoSegment& s, const VykGeoBox3& b);
// Parameters of s on the cylinder of radius r about c's normal through c's origin;
// returns the count (0 to 2), u0 <= u1.
int32_t IntersectLineCylinder(const VykGeoSegment& s, const VykGeoPlane& c, double r, double& u0, double& u1);
// Real roots of a u^2 + b u + c = 0 in ascending order; returns the count.
int32_t SolveQuadratic(double a, double b, double c, double& u0, double& u1);
bool RayMeetsBox2(const VykGeoPoint2& o, const VykGeoPoint2& d, const VykGeoBox2& b, double tmin, double tmax);
// Separating-axis test in single precision; touching counts as overlap.
bool TriangleOverlapsBox2(const VykGeoPoint2f& c, const VykGeoPoint2f& h, const VykGeoPoint2f& p, const VykGeoPoint2f& q,
                          const VykGeoPoint2f& r);
// The helpers of TriangleOverlapsBox2: true when the projections lie apart from
// [-radius, radius].
bool SeparatedTwo(float p0, float p1, float radius);
bool SeparatedThree(float p0, float p1, float p2, float radius);
// True when two corners coincide within tol or the apex lies within tol times the
// longest side of that side's line.
bool IsDegenerateTriangle(const VykGeoPoint3& a, const VykGeoPoint3& b, const VykGeoPoint3& c, double tol);

} // namespace VykGeo
