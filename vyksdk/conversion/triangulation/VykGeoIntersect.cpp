/*
 * Decides how segments, lines, planes, boxes, cylinders and triangles meet, using the vector,
 * interval and transform helpers of the geometry kernel. The plane routines build on each other:
 * three planes reduce to a line and a plane, and two planes to a line within one plane meeting the
 * other. Both quadratic solvers share one reduced root formula. Results travel through out
 * parameters that some exits leave unwritten, so a caller must look at the returned count or flag
 * before reading them.
 */
#include "vyksdk/conversion/triangulation/VykGeoIntersect.h"

#include <algorithm>
#include <cmath>

namespace VykGeo {

namespace {


// One bit per side: 1 below minX, 2 above maxX, 4 below minY, 8 above maxY. A point left of and
// below the box gets 5, and 0 means inside or on the border.
int32_t OutCode(const VykGeoBox2& b, const VykGeoPoint2& p)
{
    int32_t code = p.x < b.minX ? 1 : (p.x > b.maxX ? 2 : 0);
    code += p.y < b.minY ? 4 : (p.y > b.maxY ? 8 : 0);
    return code;
}

// The two roots (-1 - m) k and p k / (-1 - m) of the reduced equation, ascending.
int32_t ReducedRoots(double k, double p, double& u0, double& u1)
{
    // Solves u^2 + 2 k u + p k^2 = 0. The second root comes from the product of the roots, which
    // avoids subtracting nearly equal numbers when m is close to 1, and its divisor is at most -1.
    // For u^2 - 3 u + 2, k is -1.5 and p is 0.889, so m is 0.333 and the roots are 2 and 1,
    // swapped into order below.
    if (1.0 - p < 0.0)
        return 0;
    const double m = std::sqrt(1.0 - p);
    const double r0 = (-1.0 - m) * k;
    const double r1 = p * k / (-1.0 - m);
    u0 = std::min(r0, r1);
    u1 = std::max(r0, r1);
    return 2;
}

} // namespace

int32_t ClassifySegmentBox2(const VykGeoBox2& b, const VykGeoPoint2& p, const VykGeoPoint2& q)
{
    const int32_t cp = OutCode(b, p);
    const int32_t cq = OutCode(b, q);
    // A shared bit puts both ends beyond the same side, so the segment cannot reach the box.
    if (cp & cq)
        return 0;
    if (cp == 0 && cq == 0)
        return 1;
    if (cp == 0 || cq == 0)
        return 2;
    // Single-bit codes on opposite sides mean the other coordinate is within the box at both ends,
    // so the segment must cross. Pairs such as 1 and 8 may cut a corner or miss it, hence the
    // undecided 4.
    if ((cp == 1 && cq == 2) || (cp == 2 && cq == 1) || (cp == 4 && cq == 8) || (cp == 8 && cq == 4))
        return 3;
    return 4;
}

bool IntersectSegments2(const VykGeoPoint2& a0, const VykGeoPoint2& a1, const VykGeoPoint2& b0, const VykGeoPoint2& b1,
                        double& t, VykGeoPoint2& x, bool& found, double tol)
{
    t = -1.0;
    found = false;
    const VykGeoSegment A = MakeSegment(ToPoint3(a0), ToPoint3(a1));
    const VykGeoSegment B = MakeSegment(ToPoint3(b0), ToPoint3(b1));
    const VykGeoLine lineA = ToLine(A);
    const VykGeoLine lineB = ToLine(B);
    if (!lineA.direction.valid || !lineB.direction.valid)
        return false;
    // Projects both ends of b onto a's line. If both projections lie within tol of the ends
    // themselves, the segments are treated as collinear and compared as parameter ranges on a.
    const double r = ParameterOf(A, ToPoint3(b0));
    const double s = ParameterOf(A, ToPoint3(b1));
    const VykGeoPoint3 pr = PointAt(A, r);
    const VykGeoPoint3 ps = PointAt(A, s);
    const double tol2 = tol * tol;
    if (DistanceSquared(pr, ToPoint3(b0)) < tol2 && DistanceSquared(ps, ToPoint3(b1)) < tol2) {
        if (!Overlaps(VykGeoInterval{std::min(r, s), std::max(r, s)}, VykGeoInterval{0.0, 1.0}, 0.0))
            return false;
        // Clips b's range to a's 0 to 1. For a from (0,0) to (10,0) and b from (4,0) to (14,0), r
        // is 0.4 and s is 1.4, so the overlap runs from 0.4 to 1, t becomes 0.4 and found stays
        // false because the overlap is longer than a point.
        const double j = std::max(0.0, std::min(r, s));
        const double k = std::min(1.0, std::max(r, s));
        const VykGeoPoint3 pj = PointAt(A, j);
        if (k - j < 0.001 && NearlyEqual(pj, PointAt(A, k), tol)) {
            found = true;
            x = {pj.x, pj.y};
        }
        t = j;
        return true;
    }
    const VykGeoPoint3 p = ClosestPointOnSecondLine(lineA, lineB, VykGeoTolerances::Get().sinSquared, found);
    x = {p.x, p.y};
    if (!found)
        return false;
    const double m = ParameterOf(A, p);
    const double n = ParameterOf(B, p);
    // A crossing just past an end still counts when it lies within tol of that end point. The
    // returned t is not clamped, so it can then be slightly below 0 or above 1.
    const bool snapA = (m < 0.0 && NearlyEqual(x, a0, tol)) || (m > 1.0 && NearlyEqual(x, a1, tol));
    const bool snapB = (n < 0.0 && NearlyEqual(x, b0, tol)) || (n > 1.0 && NearlyEqual(x, b1, tol));
    const bool outsideA = !(m >= 0.0 && m <= 1.0);
    const bool outsideB = !(n >= 0.0 && n <= 1.0);
    // On this exit found is already true and x holds the crossing of the two carrier lines; the
    // return value, with t at -1, tells that the segments themselves do not meet.
    if ((outsideA && !snapA) || (outsideB && !snapB))
        return false;
    t = m;
    return true;
}

VykGeoPoint3 ClosestPointOnSecondLine(const VykGeoLine& l1, const VykGeoLine& l2, double tol, bool& found)
{
    const VykGeoPoint3 d1 = ToPoint3(l1.direction);
    const VykGeoPoint3 d2 = ToPoint3(l2.direction);
    const VykGeoPoint3 c = Cross(d1, d2);
    // Written so that a NaN squared length also counts as parallel.
    if (!(Dot(c, c) >= tol)) {
        found = false;
        return l1.origin;
    }
    // This plane contains l1 and the common perpendicular c, so l2 pierces it at its point nearest
    // l1. With l1 the x axis and l2 through (3,-2,5) along y, the normal is y, u is 2 and the
    // result is (3,0,5).
    const VykGeoPlane plane{l1.origin, MakeDirection(Cross(c, d1))};
    const VykGeoPoint3 n = ToPoint3(plane.normal);
    const double k = Dot(d2, n);
    found = true;
    if (std::fabs(k) < tol)
        return l2.origin;
    const double u = -(Dot(l2.origin, n) + PlaneOffset(plane)) / k;
    return Plus(l2.origin, Times(d2, u));
}

VykGeoPoint3 IntersectLinePlane(const VykGeoLine& l, const VykGeoPlane& pl, double tol, bool& found)
{
    const VykGeoPoint3 n = ToPoint3(pl.normal);
    const double k = Dot(ToPoint3(l.direction), n);
    // A line lying in the plane is also reported as not found, as is a NaN product; the line's
    // origin is then returned as a filler.
    if (!(std::fabs(k) >= tol)) {
        found = false;
        return l.origin;
    }
    found = true;
    const double u = -(Dot(l.origin, n) + PlaneOffset(pl)) / k;
    return Plus(l.origin, Times(ToPoint3(l.direction), u));
}

VykGeoLine IntersectPlanes(const VykGeoPlane& p1, const VykGeoPlane& p2, bool& found)
{
    const VykGeoPoint3 n1 = ToPoint3(p1.normal);
    const VykGeoPoint3 n2 = ToPoint3(p2.normal);
    const VykGeoDirection d = MakeDirection(Cross(n1, n2));
    if (!d.valid) {
        found = false;
        return {p1.origin, p1.normal};
    }
    // w is the part of n1 perpendicular to n2, so a line from p2's origin along w stays in p2, and
    // its hit on p1 is a point of both planes. This relies on n2 having unit length.
    const VykGeoDirection w = MakeDirection(Minus(n1, Times(n2, Dot(n1, n2))));
    const VykGeoPoint3 origin = IntersectLinePlane({p2.origin, w}, p1, VykGeoTolerances::Get().squaredLength, found);
    return {origin, d};
}

void IntersectThreePlanes(const VykGeoPlane& p1, const VykGeoPlane& p2, const VykGeoPlane& p3, VykGeoPoint3& point,
                          bool& found)
{
    const VykGeoLine line = IntersectPlanes(p1, p2, found);
    if (!found)
        return;
    const VykGeoPoint3 p = IntersectLinePlane(line, p3, VykGeoTolerances::Get().sinSquared, found);
    if (found)
        point = p;
}

// Meets the carrier line with the six face planes and keeps the hits that lie on the box.
// Parameters are not limited to 0 to 1: for the unit cube, a segment from (-3,0.5,0.5) to
// (-1,0.5,0.5) gives 1.5 to 2.
VykGeoInterval ClipSegmentToBox3(const VykGeoSegment& s, const VykGeoBox3& b)
{
    const VykGeoLine line = ToLine(s);
    const VykGeoPoint3 corners[2] = {{b.minX, b.minY, b.minZ}, {b.maxX, b.maxY, b.maxZ}};
    const VykGeoDirection normals[3] = {{1, 0, 0, true}, {0, 1, 0, true}, {0, 0, 1, true}};
    VykGeoInterval hull;
    int count = 0;
    for (const VykGeoPoint3& corner : corners) {
        for (const VykGeoDirection& normal : normals) {
            bool found = false;
            const VykGeoPoint3 p = IntersectLinePlane(line, {corner, normal}, VykGeoTolerances::Get().sinSquared, found);
            if (!found || !ContainsPoint(b, p, VykGeoTolerances::Get().linear))
                continue;
            const double t = ParameterOf(s, p);
            // Extend leaves an unset interval unset, so the first hit has to start the hull
            // through FromValue.
            if (count++ == 0)
                hull = FromValue(t);
            else
                Extend(hull, t);
        }
    }
    return count < 2 ? UnsetInterval() : hull;
}

int32_t IntersectLineCylinder(const VykGeoSegment& s, const VykGeoPlane& c, double r, double& u0, double& u1)
{
    // Moves the cylinder's axis onto the z axis, leaving a circle problem in x and y. PreTranslate
    // comes second in the code but acts first on a point, so the origin is shifted before the
    // turn.
    VykGeoTransform t = Identity();
    AlignDirections(t, ToPoint3(c.normal), {0.0, 0.0, 1.0});
    PreTranslate(t, -c.origin.x, -c.origin.y, -c.origin.z);
    const VykGeoPoint3 o = TransformPoint(t, s.origin);
    const VykGeoPoint3 v = TransformVector(t, s.vector);
    const double linear = VykGeoTolerances::Get().linear;
    const double g = v.x * v.x + v.y * v.y;
    // A line parallel to the axis gives no hits, even when it runs along the surface.
    if (!(g >= linear))
        return 0;
    // Example: radius 5 about z and a segment from (-10,3,0) with vector (20,0,0) give g 400, k
    // -0.5 and q 84. The reduced p is 0.84, and the roots 0.3 and 0.7 are the points x = -4 and x
    // = 4.
    const double k = (o.x * v.x + o.y * v.y) / g;
    const double q = o.x * o.x + o.y * o.y - r * r;
    double r0 = 0.0, r1 = 0.0;
    // With k near zero the reduced form would divide by almost nothing; the roots are then
    // symmetric about 0.
    if (std::fabs(k * g * k) < linear) {
        if (std::fabs(q) < linear) {
            u0 = 0.0;
            return 1;
        }
        if (!(q < 0.0))
            return 0;
        r1 = std::sqrt(-q / g);
        r0 = -r1;
    } else if (ReducedRoots(k, q / (k * g * k), r0, r1) == 0) {
        return 0;
    }
    u0 = r0;
    // A tangent line counts once and leaves u1 unwritten.
    if (std::fabs(r1 - r0) < linear)
        return 1;
    u1 = r1;
    return 2;
}

int32_t SolveQuadratic(double a, double b, double c, double& u0, double& u1)
{
    const double linear = VykGeoTolerances::Get().linear;
    // Without a usable square term this solves b u + c = 0 and writes u0 only.
    if (!(std::fabs(a) >= linear)) {
        if (!(std::fabs(b) >= linear))
            return 0;
        u0 = -c / b;
        return 1;
    }
    const double k = b / (2.0 * a);
    if (std::fabs(k * a * k) < linear) {
        // Unlike the cylinder test, a double root is reported as two equal roots with count 2.
        if (std::fabs(c) < linear) {
            u0 = u1 = 0.0;
            return 2;
        }
        if (-c / a > 0.0) {
            u1 = std::sqrt(-c / a);
            u0 = -u1;
            return 2;
        }
        return 0;
    }
    return ReducedRoots(k, c / (k * a * k), u0, u1);
}

bool RayMeetsBox2(const VykGeoPoint2& o, const VykGeoPoint2& d, const VykGeoBox2& b, double tmin, double tmax)
{
    if (IsUnset(b))
        return true;
    const double linear = VykGeoTolerances::Get().linear;
    auto slab = [](double lo, double hi, double origin, double direction, double& near, double& far) {
        const double r = 1.0 / direction;
        near = (lo - origin) * r;
        far = (hi - origin) * r;
        // Moving in the negative direction enters through the high side, so the two distances
        // trade places.
        if (r < 0.0)
            std::swap(near, far);
    };
    const bool flatX = std::fabs(d.x) < linear;
    const bool flatY = std::fabs(d.y) < linear;
    double nearX = 0, farX = 0, nearY = 0, farY = 0;
    // An axis along which the ray does not move leaves the other axis alone to decide.
    if (flatX && flatY)
        return false;
    if (flatX) {
        slab(b.minY, b.maxY, o.y, d.y, nearY, farY);
        return tmax > nearY && tmin < farY;
    }
    if (flatY) {
        slab(b.minX, b.maxX, o.x, d.x, nearX, farX);
        return tmax > nearX && tmin < farX;
    }
    slab(b.minX, b.maxX, o.x, d.x, nearX, farX);
    slab(b.minY, b.maxY, o.y, d.y, nearY, farY);
    // The ray is inside the box between the larger near and the smaller far distance. From (0,0)
    // along (1,1), the box 2..4 by 3..5 is entered at 3 and left at 4; a tmax of exactly 3 gives
    // false because the range comparisons are strict.
    return nearX <= farY && nearY <= farX && tmax > std::max(nearX, nearY) && tmin < std::min(farX, farY);
}

bool SeparatedTwo(float p0, float p1, float radius)
{
    return std::min(p0, p1) > radius || std::max(p0, p1) < -radius;
}

bool SeparatedThree(float p0, float p1, float p2, float radius)
{
    return std::min(std::min(p0, p1), p2) > radius || std::max(std::max(p0, p1), p2) < -radius;
}

bool TriangleOverlapsBox2(const VykGeoPoint2f& c, const VykGeoPoint2f& h, const VykGeoPoint2f& p, const VykGeoPoint2f& q,
                          const VykGeoPoint2f& r)
{
    // Moves the box centre c to the origin, so the box's projection on an axis is symmetric and h,
    // its half size, gives the radius.
    const VykGeoPoint2f v[3] = {{p.x - c.x, p.y - c.y}, {q.x - c.x, q.y - c.y}, {r.x - c.x, r.y - c.y}};
    if (SeparatedThree(v[0].x, v[1].x, v[2].x, h.x) || SeparatedThree(v[0].y, v[1].y, v[2].y, h.y))
        return false;
    for (int i = 0; i < 3; ++i) {
        const VykGeoPoint2f& a = v[i];
        const VykGeoPoint2f& b = v[(i + 1) % 3];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        // The axis is the edge's normal (ey, -ex), not normalised because radius and projections
        // carry the same factor. For h (1,1) and the triangle (3,0), (0,3), (3,3), the first edge
        // gives radius 6 and projections 9, 9 and 18, so the shapes are apart although their x and
        // y ranges overlap.
        const float radius = std::fabs(ex) * h.y + std::fabs(ey) * h.x;
        float proj[3];
        for (int k = 0; k < 3; ++k)
            proj[k] = v[k].x * ey - v[k].y * ex;
        if (SeparatedThree(proj[0], proj[1], proj[2], radius))
            return false;
    }
    return true;
}

bool IsDegenerateTriangle(const VykGeoPoint3& a, const VykGeoPoint3& b, const VykGeoPoint3& c, double tol)
{
    if (NearlyEqual(a, b, tol) || NearlyEqual(b, c, tol) || NearlyEqual(c, a, tol))
        return true;
    const double ab = DistanceSquared(a, b);
    const double ac = DistanceSquared(a, c);
    const double bc = DistanceSquared(b, c);
    VykGeoPoint3 s0, s1, apex;
    // Picks the longest side as base, with the opposite corner as apex.
    if (ac > ab && !(ac < bc)) {
        s0 = a, s1 = c, apex = b;
    } else if (ab >= ac && !(ab < bc)) {
        s0 = a, s1 = b, apex = c;
    } else {
        s0 = b, s1 = c, apex = a;
    }
    const VykGeoPoint3 s = Minus(s1, s0);
    const double l2 = Dot(s, s);
    const VykGeoPoint3 w = Minus(apex, Times(Plus(s0, s1), 0.5));
    const double tl = tol * l2;
    const double sw = Dot(s, w);
    // Compares the squared height with tol^2 * l2, multiplied through by l2 to avoid a root and a
    // division. For a base of length 10, an apex 0.05 above its middle and tol 0.01, it tests 1 +
    // 0 >= 0.25, so the triangle is degenerate.
    return tl * tl + sw * sw >= Dot(w, w) * l2;
}

} // namespace VykGeo
