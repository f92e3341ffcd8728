/*
 * Implements the geometry kernel's operations on segments, lines, planes, plane frames, intervals,
 * boxes and affine transforms. Points are row vectors: a transform is three axis rows plus a
 * translation, and Product(a, b) applies a first. An unset interval or box acts as unbounded in
 * containment, overlap and union, and yields to the other operand in an intersection. The box
 * templates reach coordinates through member-pointer tables, so one body serves two and three
 * dimensions. Degenerate input is judged by the shared VykGeoTolerances values, and several tests
 * are written negated so that NaN lands on the degenerate side.
 */
#include "vyksdk/conversion/triangulation/VykGeoMath.h"

#include <algorithm>
#include <cmath>

namespace VykGeo {

namespace {

// The rows of a transform's 3x3 part, then its translation.
constexpr VykGeoPoint3 VykGeoTransform::*kRows[] = {&VykGeoTransform::xAxis, &VykGeoTransform::yAxis,
                                                    &VykGeoTransform::zAxis, &VykGeoTransform::translation};

// Rows 0 to 2 are the images of the x, y and z axes; row 3 is the translation.
VykGeoPoint3& Row(VykGeoTransform& t, int row) { return t.*kRows[row]; }
const VykGeoPoint3& Row(const VykGeoTransform& t, int row) { return t.*kRows[row]; }

double& At(VykGeoTransform& t, int row, int column) { return Row(t, row).*VykGeoPoint3::kComponents[column]; }
double At(const VykGeoTransform& t, int row, int column) { return Row(t, row).*VykGeoPoint3::kComponents[column]; }

// v rebuilt from w: the part of w along the in-plane unit vector perpendicular to u.
VykGeoPoint3 RebuildV(const VykGeoDirection& n, const VykGeoPoint3& u, const VykGeoPoint3& w, bool equalLengths)
{
    // The result is perpendicular to u and keeps the side on which w lies. For n = z, u = (2,0,0)
    // and w = (1,3,0), k is y and v is (0,3,0), or (0,2,0) with equalLengths.
    const VykGeoDirection k = MakeDirection(Cross(ToPoint3(n), u));
    const VykGeoPoint3 kp = ToPoint3(k);
    VykGeoPoint3 v = Times(kp, Dot(kp, w));
    if (equalLengths) {
        const double length = Length(v);
        // A zero v has no direction to scale along; it stays zero.
        if (length > 0.0)
            v = Times(v, Length(u) / length);
    }
    return v;
}

// Raw interval rules, without the unset tests.
bool RawContains(double lo, double hi, double x, double tol) { return lo - tol <= x && x <= hi + tol; }
bool RawOverlaps(double lo, double hi, double jlo, double jhi, double tol)
{
    // Ranges that only touch do not overlap at tol 0: 0..1 and 1..2 give false. A positive tol
    // accepts gaps smaller than itself.
    return !(jhi <= lo - tol || jlo >= hi + tol);
}
double RawDistance(double lo, double hi, double x)
{
    if (x < lo)
        return lo - x;
    if (x > hi)
        return x - hi;
    return 0.0;
}
VykGeoInterval RawIntersect(double a, double b, double c, double d, double tol)
{
    const double lo = std::max(a, c);
    const double hi = std::min(b, d);
    if (lo <= hi)
        return {lo, hi};
    // A gap narrower than tol is returned as the interval spanning it: 0..1 and 1.05..2 with tol
    // 0.1 give 1..1.05. A wider gap gives 0..0, which is an ordinary interval and not the unset
    // one.
    if (lo - hi < tol)
        return {hi, lo};
    return {0.0, 0.0};
}

// The axis count comes from the length of the box type's kMin table, so the loops below need no
// separate dimension argument.
template <typename B>
constexpr int kAxes = static_cast<int>(sizeof(B::kMin) / sizeof(B::kMin[0]));

template <typename B>
VykGeoInterval AxisOf(const B& b, int axis)
{
    return {b.*B::kMin[axis], b.*B::kMax[axis]};
}

} // namespace

// Segments.

VykGeoSegment MakeSegment(const VykGeoPoint3& a, const VykGeoPoint3& b) { return {a, Minus(b, a)}; }
// Parameter 0 is the start and 1 the end, since the vector holds the full difference of the end
// points.
VykGeoPoint3 PointAt(const VykGeoSegment& s, double t) { return Plus(s.origin, Times(s.vector, t)); }

// Returns a fraction of the segment's length, not a distance, and does not clamp it. For the
// vector (4,0,0) from the origin, the point (6,1,0) gives 24 / 16 = 1.5. A segment shorter than
// the linear tolerance yields 0, which avoids dividing by almost zero.
double ParameterOf(const VykGeoSegment& s, const VykGeoPoint3& p)
{
    const double length = Length(s.vector);
    if (!(length >= VykGeoTolerances::Get().linear))
        return 0.0;
    return Dot(Minus(p, s.origin), s.vector) / (length * length);
}

VykGeoPoint3 ProjectPoint(const VykGeoSegment& s, const VykGeoPoint3& p, double& t)
{
    t = ParameterOf(s, p);
    return PointAt(s, t);
}

VykGeoPoint3 ClampedPoint(const VykGeoSegment& s, const VykGeoPoint3& p, double lo, double hi)
{
    double t = ParameterOf(s, p);
    // The lower bound is tested first, so a parameter below lo gives lo even if hi is smaller
    // still.
    t = lo > t ? lo : std::min(hi, t);
    return PointAt(s, t);
}

VykGeoLine ToLine(const VykGeoSegment& s) { return {s.origin, MakeDirection(s.vector)}; }
VykGeoSegment Translated(const VykGeoSegment& s, const VykGeoPoint3& v) { return {Plus(s.origin, v), s.vector}; }
VykGeoSegment TranslatedBack(const VykGeoSegment& s, const VykGeoPoint3& v) { return {Minus(s.origin, v), s.vector}; }
bool Equal(const VykGeoSegment& a, const VykGeoSegment& b) { return Equal(a.origin, b.origin) && Equal(a.vector, b.vector); }

// Lines.

VykGeoLine LineThrough(const VykGeoPoint3& a, const VykGeoPoint3& b) { return {a, MakeDirection(Minus(b, a))}; }
VykGeoPoint3 PointAt(const VykGeoLine& l, double t) { return Plus(l.origin, Times(ToPoint3(l.direction), t)); }
// The direction is taken as a unit vector, so this is a length, unlike a segment's parameter.
double AlongParameter(const VykGeoLine& l, const VykGeoPoint3& p) { return Dot(Minus(p, l.origin), ToPoint3(l.direction)); }

VykGeoPoint3 ProjectOnLine(const VykGeoLine& l, const VykGeoPoint3& p, double& t)
{
    t = AlongParameter(l, p);
    return PointAt(l, t);
}

double DistanceToLine(const VykGeoPoint3& p, const VykGeoLine& l)
{
    const VykGeoPoint3 d = Minus(p, l.origin);
    const VykGeoPoint3 dir = ToPoint3(l.direction);
    // Removes the part of d along the line and measures what is left.
    return Length(Minus(d, Times(dir, Dot(d, dir))));
}

bool SameLine(const VykGeoLine& a, const VykGeoLine& b)
{
    // Parallel directions alone would also accept offset lines, so one origin must lie on the
    // other line too.
    return IsParallel(a.direction, b.direction, VykGeoTolerances::Get().cosine) && DistanceToLine(a.origin, b) < VykGeoTolerances::Get().linear;
}

VykGeoLine Reversed(const VykGeoLine& l) { return {l.origin, Negated(l.direction)}; }
VykGeoLine Translated(const VykGeoLine& l, const VykGeoPoint3& v) { return {Plus(l.origin, v), l.direction}; }
VykGeoLine TranslatedBack(const VykGeoLine& l, const VykGeoPoint3& v) { return {Minus(l.origin, v), l.direction}; }
bool Equal(const VykGeoLine& a, const VykGeoLine& b)
{
    return Equal(a.origin, b.origin) && Equal(ToPoint3(a.direction), ToPoint3(b.direction));
}

// Planes.

VykGeoPlane PlaneThrough(const VykGeoPoint3& a, const VykGeoPoint3& b, const VykGeoPoint3& c)
{
    // The normal follows the right-hand rule for a, b, c; swapping b and c reverses it. Collinear
    // points give a zero cross product, so there is no normal direction to find.
    return {a, MakeDirection(Cross(Minus(b, a), Minus(c, a)))};
}

VykGeoPlane PlaneFromVectors(const VykGeoPoint3& o, const VykGeoPoint3& u, const VykGeoPoint3& w)
{
    return {o, MakeDirection(Cross(u, w))};
}

// The constant d in n.x + d = 0: for a plane through (0,0,5) with normal z it is -5.
double PlaneOffset(const VykGeoPlane& pl) { return -Dot(ToPoint3(pl.normal), pl.origin); }
double SignedDistance(const VykGeoPlane& pl, const VykGeoPoint3& p) { return Dot(Minus(p, pl.origin), ToPoint3(pl.normal)); }

// Tests q's origin alone; its normal plays no part.
bool OnPositiveSide(const VykGeoPlane& q, const VykGeoPlane& pl, double tol) { return SignedDistance(pl, q.origin) >= -tol; }

VykGeoPoint3 ProjectOnPlane(const VykGeoPlane& pl, const VykGeoPoint3& p)
{
    return Minus(p, Times(ToPoint3(pl.normal), SignedDistance(pl, p)));
}

VykGeoPoint3 TangentPart(const VykGeoPlane& pl, const VykGeoPoint3& v)
{
    const VykGeoPoint3 n = ToPoint3(pl.normal);
    return Minus(v, Times(n, Dot(v, n)));
}

bool ProjectLineOnPlane(const VykGeoLine& l, const VykGeoPlane& pl, VykGeoLine& result)
{
    // A line perpendicular to the plane has no tangent part, so its direction comes out invalid.
    // The result is written in that case too.
    result = {ProjectOnPlane(pl, l.origin), MakeDirection(TangentPart(pl, ToPoint3(l.direction)))};
    return result.direction.valid;
}

bool SamePlane(const VykGeoPlane& a, const VykGeoPlane& b)
{
    return IsParallel(a.normal, b.normal, VykGeoTolerances::Get().cosine) && std::fabs(SignedDistance(b, a.origin)) < VykGeoTolerances::Get().linear;
}

VykGeoPlane Reversed(const VykGeoPlane& pl) { return {pl.origin, Negated(pl.normal)}; }
VykGeoPlane Translated(const VykGeoPlane& pl, const VykGeoPoint3& v) { return {Plus(pl.origin, v), pl.normal}; }
VykGeoPlane TranslatedBack(const VykGeoPlane& pl, const VykGeoPoint3& v) { return {Minus(pl.origin, v), pl.normal}; }
bool Equal(const VykGeoPlane& a, const VykGeoPlane& b)
{
    return Equal(a.origin, b.origin) && Equal(ToPoint3(a.normal), ToPoint3(b.normal));
}

// Plane frames.

VykGeoPlaneFrame FrameFromVectors(const VykGeoPoint3& o, const VykGeoPoint3& u, const VykGeoPoint3& w, bool equalLengths)
{
    const VykGeoDirection n = MakeDirection(Cross(u, w));
    // u is kept as given and w contributes only its part perpendicular to u.
    return {o, n, u, RebuildV(n, u, w, equalLengths)};
}

VykGeoPlaneFrame FrameFromPoints(const VykGeoPoint3& a, const VykGeoPoint3& b, const VykGeoPoint3& c)
{
    return FrameFromVectors(a, Minus(b, a), Minus(c, a), true);
}

// Takes n as it is, without checking it against u and w. The frame is rectangular only when n is
// perpendicular to u.
VykGeoPlaneFrame FrameFromNormal(const VykGeoPoint3& o, const VykGeoDirection& n, const VykGeoPoint3& u,
                                 const VykGeoPoint3& w, bool equalLengths)
{
    return {o, n, u, RebuildV(n, u, w, equalLengths)};
}

void Reorthogonalise(VykGeoPlaneFrame& f, bool equalLengths) { f.v = RebuildV(f.normal, f.u, f.v, equalLengths); }

VykGeoPoint3 FramePoint(const VykGeoPlaneFrame& f, double a, double b)
{
    return Plus(Plus(f.origin, Times(f.u, a)), Times(f.v, b));
}

VykGeoPoint3 FramePoint(const VykGeoPlaneFrame& f, const VykGeoPoint2& ab) { return FramePoint(f, ab.x, ab.y); }

// Coordinates count multiples of u and v, hence the division by squared length. Treating the axes
// separately is right only while u and v are perpendicular. With u (2,0,0), v (0,4,0) and an
// offset of (3,2,7), the result is (1.5, 0.5); the height 7 drops out. An axis shorter than the
// tolerance gives 0.
VykGeoPoint2 FrameCoordinates(const VykGeoPlaneFrame& f, const VykGeoPoint3& p)
{
    const VykGeoPoint3 d = Minus(p, f.origin);
    const double lu = Length(f.u);
    const double lv = Length(f.v);
    const double a = lu >= VykGeoTolerances::Get().linear ? Dot(d, f.u) / (lu * lu) : 0.0;
    const double b = lv >= VykGeoTolerances::Get().linear ? Dot(d, f.v) / (lv * lv) : 0.0;
    return {a, b};
}

VykGeoPoint3 FrameProject(const VykGeoPlaneFrame& f, const VykGeoPoint3& p, VykGeoPoint2& coordinates)
{
    coordinates = FrameCoordinates(f, p);
    // Rebuilding the point from its two coordinates drops the offset along the normal, which gives
    // the projection.
    return FramePoint(f, coordinates);
}

// Negating both the normal and u keeps n x u, and so v, pointing the same way; the frame keeps its
// handedness.
VykGeoPlaneFrame Reversed(const VykGeoPlaneFrame& f) { return {f.origin, Negated(f.normal), Times(f.u, -1.0), f.v}; }
VykGeoPlaneFrame Translated(const VykGeoPlaneFrame& f, const VykGeoPoint3& v) { return {Plus(f.origin, v), f.normal, f.u, f.v}; }
VykGeoPlaneFrame TranslatedBack(const VykGeoPlaneFrame& f, const VykGeoPoint3& v)
{
    return {Minus(f.origin, v), f.normal, f.u, f.v};
}

bool FrameNearlyEqual(const VykGeoPlaneFrame& a, const VykGeoPlaneFrame& b)
{
    const double tol = VykGeoTolerances::Get().linear;
    return IsParallel(a.normal, b.normal, VykGeoTolerances::Get().cosine) && NearlyEqual(a.origin, b.origin, tol) &&
           NearlyEqual(a.u, b.u, tol) && NearlyEqual(a.v, b.v, tol);
}

bool Equal(const VykGeoPlaneFrame& a, const VykGeoPlaneFrame& b)
{
    return Equal(a.origin, b.origin) && Equal(ToPoint3(a.normal), ToPoint3(b.normal)) && Equal(a.u, b.u) &&
           Equal(a.v, b.v);
}

// Intervals.

double Length(const VykGeoInterval& i) { return IsUnset(i) ? -1.0 : i.hi - i.lo; }

void Extend(VykGeoInterval& i, double x)
{
    // Growing an unset interval has no effect, so a hull must be started from a first value.
    if (IsUnset(i))
        return;
    i.lo = std::min(i.lo, x);
    i.hi = std::max(i.hi, x);
}

void Union(VykGeoInterval& i, const VykGeoInterval& j)
{
    // An unset operand stands for no bound at all, so the union becomes unset as well.
    if (IsUnset(j)) {
        i = UnsetInterval();
        return;
    }
    if (IsUnset(i))
        return;
    i = {std::min(i.lo, j.lo), std::max(i.hi, j.hi)};
}

bool ContainsValue(const VykGeoInterval& i, double x, double tol) { return IsUnset(i) || RawContains(i.lo, i.hi, x, tol); }

bool ContainsInterval(const VykGeoInterval& i, const VykGeoInterval& j, double tol)
{
    if (IsUnset(i))
        return true;
    // A bounded interval cannot contain an unset one; the test above has already let an unset i
    // contain anything.
    if (IsUnset(j))
        return false;
    return j.lo >= i.lo - tol && j.hi <= i.hi + tol;
}

bool Overlaps(const VykGeoInterval& i, const VykGeoInterval& j, double tol)
{
    return IsUnset(i) || IsUnset(j) || RawOverlaps(i.lo, i.hi, j.lo, j.hi, tol);
}

double DistanceToValue(const VykGeoInterval& i, double x) { return IsUnset(i) ? 0.0 : RawDistance(i.lo, i.hi, x); }

// Zero when the ranges overlap, touch, or one is unset. The range that starts lower decides which
// pair of ends faces the gap: 0..2 and 5..6 give 3.
double Gap(const VykGeoInterval& i, const VykGeoInterval& j)
{
    if (IsUnset(i) || IsUnset(j))
        return 0.0;
    if (i.lo < j.lo)
        return std::max(0.0, j.lo - i.hi);
    return std::max(0.0, i.lo - j.hi);
}

VykGeoInterval IntersectWithTolerance(const VykGeoInterval& i, const VykGeoInterval& j, double tol)
{
    // Unset places no limit here, so the other operand passes through unchanged.
    if (IsUnset(i))
        return j;
    if (IsUnset(j))
        return i;
    return RawIntersect(i.lo, i.hi, j.lo, j.hi, tol);
}

// Boxes.

template <typename B>
B FromPoint(const typename B::Point& p)
{
    B b;
    for (int a = 0; a < kAxes<B>; ++a)
        b.*B::kMin[a] = b.*B::kMax[a] = p.*B::Point::kComponents[a];
    return b;
}

VykGeoBox2 FromPoint(const VykGeoPoint2f& p) { return FromPoint<VykGeoBox2>(VykGeoPoint2{p.x, p.y}); }
VykGeoBox3 FromPoint(const VykGeoPoint3f& p) { return FromPoint<VykGeoBox3>(ToPoint3(p)); }

// The two points may be any opposite corners, since Extend sorts them axis by axis. FromCorners
// copies its arguments and expects them already ordered.
VykGeoBox2 FromPoints(const VykGeoPoint2& a, const VykGeoPoint2& b)
{
    VykGeoBox2 box = FromPoint<VykGeoBox2>(a);
    Extend(box, b);
    return box;
}

template <typename B>
B FromCorners(const typename B::Point& min, const typename B::Point& max)
{
    B b;
    for (int a = 0; a < kAxes<B>; ++a) {
        b.*B::kMin[a] = min.*B::Point::kComponents[a];
        b.*B::kMax[a] = max.*B::Point::kComponents[a];
    }
    return b;
}

template <typename B>
void Corners(const B& b, typename B::Point& min, typename B::Point& max)
{
    for (int a = 0; a < kAxes<B>; ++a) {
        min.*B::Point::kComponents[a] = b.*B::kMin[a];
        max.*B::Point::kComponents[a] = b.*B::kMax[a];
    }
}

template <typename B>
typename B::Point Centre(const B& b)
{
    typename B::Point c;
    for (int a = 0; a < kAxes<B>; ++a)
        c.*B::Point::kComponents[a] = (b.*B::kMin[a] + b.*B::kMax[a]) * 0.5;
    return c;
}

template <typename B>
typename B::Point Size(const B& b)
{
    typename B::Point s;
    // An unset box reports -1 on each axis.
    for (int a = 0; a < kAxes<B>; ++a)
        s.*B::Point::kComponents[a] = IsUnset(b) ? -1.0 : b.*B::kMax[a] - b.*B::kMin[a];
    return s;
}

double Area(const VykGeoBox2& b)
{
    // Tested here because the two sizes of -1 would multiply to an area of 1.
    if (IsUnset(b))
        return -1.0;
    const VykGeoPoint2 s = Size(b);
    return s.x * s.y;
}

double Volume(const VykGeoBox3& b)
{
    if (IsUnset(b))
        return -1.0;
    const VykGeoPoint3 s = Size(b);
    return s.x * s.y * s.z;
}

template <typename B>
void Extend(B& b, const typename B::Point& p)
{
    if (IsUnset(b))
        return;
    for (int a = 0; a < kAxes<B>; ++a) {
        const double v = p.*B::Point::kComponents[a];
        b.*B::kMin[a] = std::min(b.*B::kMin[a], v);
        b.*B::kMax[a] = std::max(b.*B::kMax[a], v);
    }
}

void Extend(VykGeoBox2& b, const VykGeoPoint2f& p) { Extend(b, VykGeoPoint2{p.x, p.y}); }
void Extend(VykGeoBox3& b, const VykGeoPoint3f& p) { Extend(b, ToPoint3(p)); }

template <typename B>
void Union(B& b, const B& c)
{
    if (IsUnset(c)) {
        // As with intervals, an unset operand makes the union unset.
        b = B{};
        return;
    }
    if (IsUnset(b))
        return;
    for (int a = 0; a < kAxes<B>; ++a) {
        b.*B::kMin[a] = std::min(b.*B::kMin[a], c.*B::kMin[a]);
        b.*B::kMax[a] = std::max(b.*B::kMax[a], c.*B::kMax[a]);
    }
}

template <typename B>
void Intersect(B& b, const B& c)
{
    if (IsUnset(c))
        return;
    if (IsUnset(b)) {
        b = c;
        return;
    }
    // No test for an empty result: 0..1 and 2..3 leave a minimum of 2 above a maximum of 1.
    for (int a = 0; a < kAxes<B>; ++a) {
        b.*B::kMin[a] = std::max(b.*B::kMin[a], c.*B::kMin[a]);
        b.*B::kMax[a] = std::min(b.*B::kMax[a], c.*B::kMax[a]);
    }
}

template <typename B>
bool ContainsPoint(const B& b, const typename B::Point& p, double tol)
{
    if (IsUnset(b))
        return true;
    for (int a = 0; a < kAxes<B>; ++a) {
        if (!RawContains(b.*B::kMin[a], b.*B::kMax[a], p.*B::Point::kComponents[a], tol))
            return false;
    }
    return true;
}

template <typename B>
bool ContainsBox(const B& b, const B& c, double tol)
{
    if (IsUnset(b))
        return true;
    if (IsUnset(c))
        return false;
    for (int a = 0; a < kAxes<B>; ++a) {
        // Written as a negated conjunction, so a NaN coordinate counts as not contained.
        if (!(c.*B::kMin[a] >= b.*B::kMin[a] - tol && c.*B::kMax[a] <= b.*B::kMax[a] + tol))
            return false;
    }
    return true;
}

template <typename B>
bool Overlaps(const B& b, const B& c, double tol)
{
    if (IsUnset(b) || IsUnset(c))
        return true;
    // One separated axis is enough to keep two boxes apart.
    for (int a = 0; a < kAxes<B>; ++a) {
        if (!RawOverlaps(b.*B::kMin[a], b.*B::kMax[a], c.*B::kMin[a], c.*B::kMax[a], tol))
            return false;
    }
    return true;
}

template <typename B>
double DistanceToPoint(const B& b, const typename B::Point& p)
{
    if (IsUnset(b))
        return 0.0;
    double sum = 0.0;
    for (int a = 0; a < kAxes<B>; ++a) {
        // Axes on which p lies within the box add nothing. From the box 0..1 by 0..1 to (4,5) the
        // parts are 3 and 4, so the distance is 5.
        const double d = RawDistance(b.*B::kMin[a], b.*B::kMax[a], p.*B::Point::kComponents[a]);
        sum += d * d;
    }
    return std::sqrt(sum);
}

template <typename B>
double DistanceBetween(const B& b, const B& c)
{
    if (IsUnset(b) || IsUnset(c))
        return 0.0;
    double sum = 0.0;
    for (int a = 0; a < kAxes<B>; ++a) {
        // Gap is 0 on overlapping axes, so boxes that overlap on all axes have distance 0.
        const double d = Gap(AxisOf(b, a), AxisOf(c, a));
        sum += d * d;
    }
    return std::sqrt(sum);
}

template <typename B>
bool NearlyEqual(const B& b, const B& c, double tol)
{
    // Compares the raw bounds without looking at the unset state. The comparison is strict, so a
    // tol of 0 rejects even identical boxes.
    for (int a = 0; a < kAxes<B>; ++a) {
        if (!(std::fabs(b.*B::kMin[a] - c.*B::kMin[a]) < tol && std::fabs(b.*B::kMax[a] - c.*B::kMax[a]) < tol))
            return false;
    }
    return true;
}

template <typename B>
bool Equal(const B& b, const B& c)
{
    for (int a = 0; a < kAxes<B>; ++a) {
        if (!(b.*B::kMin[a] == c.*B::kMin[a] && b.*B::kMax[a] == c.*B::kMax[a]))
            return false;
    }
    return true;
}

// The x pair decides whether a box is unset; a 2D box's y pair then follows the
// interval rule on its own, a 3D box's other axes do not.
template <typename B>
B IntersectWithTolerance(const B& b, const B& c, double tol)
{
    if (IsUnset(b))
        return c;
    if (IsUnset(c))
        return b;
    B r;
    for (int a = 0; a < kAxes<B>; ++a) {
        const VykGeoInterval i = AxisOf(b, a);
        const VykGeoInterval j = AxisOf(c, a);
        const VykGeoInterval k = kAxes<B> == 2 ? IntersectWithTolerance(i, j, tol) : RawIntersect(i.lo, i.hi, j.lo, j.hi, tol);
        r.*B::kMin[a] = k.lo;
        r.*B::kMax[a] = k.hi;
    }
    return r;
}

// The box templates are defined in a source file, so other translation units can link only to the
// instantiations listed here. A new box template meant for use elsewhere needs a line in this
// list.
#define VYK_GEO_BOX_FAMILY(B)                                                                        \
    template B FromPoint<B>(const B::Point&);                                                        \
    template B FromCorners<B>(const B::Point&, const B::Point&);                                     \
    template void Corners<B>(const B&, B::Point&, B::Point&);                                        \
    template B::Point Centre<B>(const B&);                                                           \
    template B::Point Size<B>(const B&);                                                             \
    template void Extend<B>(B&, const B::Point&);                                                    \
    template void Union<B>(B&, const B&);                                                            \
    template void Intersect<B>(B&, const B&);                                                        \
    template bool ContainsPoint<B>(const B&, const B::Point&, double);                               \
    template bool ContainsBox<B>(const B&, const B&, double);                                        \
    template bool Overlaps<B>(const B&, const B&, double);                                           \
    template double DistanceToPoint<B>(const B&, const B::Point&);                                   \
    template double DistanceBetween<B>(const B&, const B&);                                          \
    template bool NearlyEqual<B>(const B&, const B&, double);                                        \
    template bool Equal<B>(const B&, const B&);                                                      \
    template B IntersectWithTolerance<B>(const B&, const B&, double);
VYK_GEO_BOX_FAMILY(VykGeoBox2)
VYK_GEO_BOX_FAMILY(VykGeoBox3)
#undef VYK_GEO_BOX_FAMILY

// Transforms.

VykGeoTransform Identity() { return ScaledIdentity(1.0); }
VykGeoTransform Zero() { return {}; }
VykGeoTransform ScaledIdentity(double s) { return {{s, 0, 0}, {0, s, 0}, {0, 0, s}, {0, 0, 0}}; }

VykGeoTransform FromAxes(const VykGeoPoint3& origin, const VykGeoPoint3& x, const VykGeoPoint3& y, const VykGeoPoint3& z)
{
    return {x, y, z, origin};
}

void Axes(const VykGeoTransform& t, VykGeoPoint3& x, VykGeoPoint3& y, VykGeoPoint3& z)
{
    x = t.xAxis;
    y = t.yAxis;
    z = t.zAxis;
}

// Reads four rows of four and skips the last column, so the translation comes from m[12] to m[14].
// A projective last column is lost.
VykGeoTransform FromMatrix4(const double m[16])
{
    VykGeoTransform t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            At(t, r, c) = m[4 * r + c];
    }
    return t;
}

// Twelve values in rows of three; the translation is m[9] to m[11].
VykGeoTransform FromFloat(const float m[12])
{
    VykGeoTransform t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            At(t, r, c) = m[3 * r + c];
    }
    return t;
}

// Row i is b scaled by a's component i, so transforming v gives (v.a) b.
VykGeoTransform OuterProduct(const VykGeoPoint3& a, const VykGeoPoint3& b)
{
    return {Times(b, a.x), Times(b, a.y), Times(b, a.z), {}};
}

// With row vectors, transforming p gives p x v, not v x p. PreRotate depends on this sign.
VykGeoTransform CrossMatrix(const VykGeoPoint3& v) { return {{0, -v.z, v.y}, {v.z, 0, -v.x}, {-v.y, v.x, 0}, {}}; }

// The translation row takes part as well, here and in the subtraction and scaling below.
void AddInPlace(VykGeoTransform& a, const VykGeoTransform& b)
{
    for (int r = 0; r < 4; ++r)
        Row(a, r) = Plus(Row(a, r), Row(b, r));
}

void SubtractInPlace(VykGeoTransform& a, const VykGeoTransform& b)
{
    for (int r = 0; r < 4; ++r)
        Row(a, r) = Minus(Row(a, r), Row(b, r));
}

void ScaleInPlace(VykGeoTransform& a, double s)
{
    for (int r = 0; r < 4; ++r)
        Row(a, r) = Times(Row(a, r), s);
}

VykGeoTransform Add(const VykGeoTransform& a, const VykGeoTransform& b)
{
    VykGeoTransform r = a;
    AddInPlace(r, b);
    return r;
}

VykGeoTransform Subtract(const VykGeoTransform& a, const VykGeoTransform& b)
{
    VykGeoTransform r = a;
    SubtractInPlace(r, b);
    return r;
}

VykGeoTransform Scale(const VykGeoTransform& a, double s)
{
    VykGeoTransform r = a;
    ScaleInPlace(r, s);
    return r;
}

VykGeoPoint3 TransformVector(const VykGeoTransform& t, const VykGeoPoint3& v)
{
    return Plus(Plus(Times(t.xAxis, v.x), Times(t.yAxis, v.y)), Times(t.zAxis, v.z));
}

VykGeoPoint3 TransformPoint(const VykGeoTransform& t, const VykGeoPoint3& p) { return Plus(TransformVector(t, p), t.translation); }

VykGeoPoint4 TransformPoint4(const VykGeoTransform& t, const VykGeoPoint4& p)
{
    // w weights the translation: 0 moves the point as a pure direction, 1 as an ordinary point,
    // and w itself is passed through.
    const VykGeoPoint3 v = Plus(TransformVector(t, {p.x, p.y, p.z}), Times(t.translation, p.w));
    return {v.x, v.y, v.z, p.w};
}

// Applies a first and then b: a's axes are turned by b as vectors, while a's translation is mapped
// as a point and so picks up b's translation.
VykGeoTransform Product(const VykGeoTransform& a, const VykGeoTransform& b)
{
    return {TransformVector(b, a.xAxis), TransformVector(b, a.yAxis), TransformVector(b, a.zAxis),
            TransformPoint(b, a.translation)};
}

void PostApply(VykGeoTransform& t, const VykGeoTransform& b) { t = Product(t, b); }
void PreApply(VykGeoTransform& t, const VykGeoTransform& a) { t = Product(a, t); }

void PreTranslate(VykGeoTransform& t, double x, double y, double z)
{
    // The shift happens before t, so it goes through t's axes. If t doubles lengths, a shift of
    // (1,0,0) adds (2,0,0) to the translation.
    t.translation = Plus(t.translation, TransformVector(t, {x, y, z}));
}

void PreScale(VykGeoTransform& t, double s) { PreScale(t, s, s, s); }

void PreScale(VykGeoTransform& t, double sx, double sy, double sz)
{
    // Scaling ahead of t changes only the axis rows; t's translation is applied afterwards and
    // stays.
    t.xAxis = Times(t.xAxis, sx);
    t.yAxis = Times(t.yAxis, sy);
    t.zAxis = Times(t.zAxis, sz);
}

namespace {

// Rows (a, b) become (a cos + b sin, -a sin + b cos).
void TurnRows(VykGeoPoint3& a, VykGeoPoint3& b, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both new rows are formed before either is stored, because each needs the old a and b.
    const VykGeoPoint3 na = Plus(Times(a, c), Times(b, s));
    const VykGeoPoint3 nb = Plus(Times(a, -s), Times(b, c));
    a = na;
    b = nb;
}

} // namespace

void PreRotateX(VykGeoTransform& t, double angle) { TurnRows(t.yAxis, t.zAxis, angle); }
// The rows are passed as x, z while the cyclic order is z, x, so the angle changes sign to keep
// the same sense of rotation as about x and z.
void PreRotateY(VykGeoTransform& t, double angle) { TurnRows(t.xAxis, t.zAxis, -angle); }
void PreRotateZ(VykGeoTransform& t, double angle) { TurnRows(t.xAxis, t.yAxis, angle); }

// Builds cos I + (1 - cos) a a^T + sin [a x], the rotation formula for a unit axis. The cross
// matrix is subtracted because it yields p x axis for row vectors. An axis of another length would
// not give a rotation.
void PreRotate(VykGeoTransform& t, double angle, const VykGeoPoint3& axis)
{
    const double c = std::cos(angle);
    VykGeoTransform r = ScaledIdentity(c);
    AddInPlace(r, Scale(OuterProduct(axis, axis), 1.0 - c));
    SubtractInPlace(r, Scale(CrossMatrix(axis), std::sin(angle)));
    PreApply(t, r);
}

void RotateAboutLine(VykGeoTransform& t, double angle, const VykGeoLine& l)
{
    VykGeoTransform r = Identity();
    PreRotate(r, angle, ToPoint3(l.direction));
    // r has no translation yet, so this picks the one that maps l's origin onto itself, which
    // fixes the whole line.
    r.translation = Minus(l.origin, TransformPoint(r, l.origin));
    PreApply(t, r);
}

// Prepends the turn that takes direction a to direction b about their common perpendicular. From x
// to y the axis is z and the angle 90 degrees.
void AlignDirections(VykGeoTransform& t, const VykGeoPoint3& a, const VykGeoPoint3& b)
{
    VykGeoDirection k = MakeDirection(Cross(a, b));
    double alpha = AngleBetween(a, b);
    if (!k.valid) {
        // No usable cross product means parallel or opposite. An angle of up to pi / 2 means the
        // directions already agree, so t stays as it is; opposite directions need a half turn
        // about some perpendicular axis.
        if (!(alpha > 1.5707963267948966))
            return;
        k = MakeDirection(Perpendicular(a));
        if (!k.valid) {
            // Perpendicular vanishes along (1, -1, 1): turn about a's cross product
            // with the coordinate axis it leans on least, so the half turn is a
            // rotation and not a point reflection.
            const double ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
            const VykGeoPoint3 e = ax <= ay && ax <= az ? VykGeoPoint3{1, 0, 0}
                                   : ay <= az          ? VykGeoPoint3{0, 1, 0}
                                                       : VykGeoPoint3{0, 0, 1};
            k = MakeDirection(Cross(a, e));
        }
        alpha = ToRadians(180.0);
    }
    PreRotate(t, alpha, ToPoint3(k));
}

void Mirror(VykGeoTransform& t, const VykGeoPlane& pl)
{
    const VykGeoPoint3 n = ToPoint3(pl.normal);
    // I - 2 n n^T flips the part along the unit normal. The translation then keeps the plane in
    // place: for z = 5 it is (0,0,10), so z = 3 goes to -3 + 10 = 7.
    VykGeoTransform h = Subtract(Identity(), Scale(OuterProduct(n, n), 2.0));
    h.translation = Minus(pl.origin, TransformVector(h, pl.origin));
    PreApply(t, h);
}

// Exchanges rows and columns of the 3x3 part only; t's translation is not carried over.
VykGeoTransform Transpose(const VykGeoTransform& t)
{
    VykGeoTransform r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            At(r, i, j) = At(t, j, i);
    }
    return r;
}

double Determinant(const VykGeoTransform& t) { return Dot(t.xAxis, Cross(t.yAxis, t.zAxis)); }

// Uses the same determinant test as InverseByCofactors. Inverse tests pivots instead, and the two
// can disagree: a uniform scale of 0.01 has pivots of 0.01 but a determinant of 0.000001.
bool IsInvertible(const VykGeoTransform& t) { return std::fabs(Determinant(t)) >= VykGeoTolerances::Get().linear; }

bool Inverse(VykGeoTransform& t)
{
    // Gauss-Jordan elimination on the 3x3 part with the identity beside it. Working on a copy
    // leaves t untouched when a pivot is too small.
    double m[3][6];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m[i][j] = At(t, i, j);
            m[i][3 + j] = i == j ? 1.0 : 0.0;
        }
    }
    for (int j = 0; j < 3; ++j) {
        // Taking the largest remaining entry as pivot limits rounding error and handles a zero on
        // the diagonal, as in an axis swap.
        int pivot = j;
        for (int i = j + 1; i < 3; ++i) {
            if (std::fabs(m[i][j]) > std::fabs(m[pivot][j]))
                pivot = i;
        }
        if (!(std::fabs(m[pivot][j]) >= VykGeoTolerances::Get().linear))
            return false;
        if (pivot != j) {
            for (int c = 0; c < 6; ++c)
                std::swap(m[pivot][c], m[j][c]);
        }
        const double r = 1.0 / m[j][j];
        for (int c = 0; c < 6; ++c)
            m[j][c] *= r;
        // Clears column j in the rows above and below, so no back substitution is needed and the
        // right half ends as the inverse.
        for (int i = 0; i < 3; ++i) {
            if (i == j)
                continue;
            const double f = m[i][j];
            for (int c = 0; c < 6; ++c)
                m[i][c] -= f * m[j][c];
        }
    }
    VykGeoTransform inverse;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            At(inverse, i, j) = m[i][3 + j];
    }
    // From p' = p M + t follows p = p' M^-1 - t M^-1, so the old translation goes through the
    // inverted axes and changes sign. It must be read before t is overwritten.
    inverse.translation = Times(TransformVector(inverse, t.translation), -1.0);
    t = inverse;
    return true;
}

bool InverseByCofactors(VykGeoTransform& t)
{
    const double det = Determinant(t);
    if (!(std::fabs(det) >= VykGeoTolerances::Get().linear))
        return false;
    // The adjugate's columns are the cross products of the rows.
    const VykGeoPoint3 c0 = Cross(t.yAxis, t.zAxis);
    const VykGeoPoint3 c1 = Cross(t.zAxis, t.xAxis);
    const VykGeoPoint3 c2 = Cross(t.xAxis, t.yAxis);
    const double r = 1.0 / det;
    VykGeoTransform inverse{{c0.x * r, c1.x * r, c2.x * r}, {c0.y * r, c1.y * r, c2.y * r}, {c0.z * r, c1.z * r, c2.z * r}, {}};
    inverse.translation = Times(TransformVector(inverse, t.translation), -1.0);
    t = inverse;
    return true;
}

bool NormalMatrix(const VykGeoTransform& t, VykGeoTransform& result)
{
    VykGeoTransform inverse = t;
    if (!Inverse(inverse)) {
        // A singular transform still yields a result, t itself, and false tells the caller that it
        // is not the normal matrix.
        result = t;
        return false;
    }
    result = Transpose(inverse);
    return true;
}

bool NormalMatrixOriented(const VykGeoTransform& t, VykGeoTransform& result)
{
    if (!NormalMatrix(t, result))
        return false;
    // Under a mirroring transform the inverse transpose points opposite to the cross product of
    // the transformed edges. For a flip of z, edges in the xy plane keep the cross product +z
    // while the plain matrix gives -z; negating restores agreement.
    if (Determinant(t) < 0.0)
        ScaleInPlace(result, -1.0);
    return true;
}

// The direction is normalised again after the mapping, so distances along the line are not carried
// over when t scales.
VykGeoLine TransformLine(const VykGeoTransform& t, const VykGeoLine& l)
{
    return {TransformPoint(t, l.origin), MakeDirection(TransformVector(t, ToPoint3(l.direction)))};
}

VykGeoSegment TransformSegment(const VykGeoTransform& t, const VykGeoSegment& s)
{
    // The vector is kept at its mapped length, so a parameter on s names the corresponding point
    // on the result.
    return {TransformPoint(t, s.origin), TransformVector(t, s.vector)};
}

namespace {

// n'_i = sum over j of n_j m_ij: the normal by the transposed 3x3 part of m.
VykGeoPoint3 MapNormal(const VykGeoTransform& m, const VykGeoPoint3& n)
{
    return {Dot(m.xAxis, n), Dot(m.yAxis, n), Dot(m.zAxis, n)};
}

} // namespace

// m must be the inverse of t, not the matrix from NormalMatrix, because MapNormal applies the
// transposition itself. If t doubles x, the normal (1,1,0) becomes (0.5,1,0) before normalising,
// still perpendicular to the mapped tangent (2,-1,0).
VykGeoPlane TransformPlaneWith(const VykGeoTransform& t, const VykGeoPlane& pl, const VykGeoTransform& m)
{
    return {TransformPoint(t, pl.origin), MakeDirection(MapNormal(m, ToPoint3(pl.normal)))};
}

VykGeoPlane TransformPlane(const VykGeoTransform& t, const VykGeoPlane& pl)
{
    VykGeoTransform inverse = t;
    // Without an inverse the normal is mapped like an ordinary vector.
    if (!Inverse(inverse))
        return {TransformPoint(t, pl.origin), MakeDirection(TransformVector(t, ToPoint3(pl.normal)))};
    return TransformPlaneWith(t, pl, inverse);
}

namespace {

VykGeoPlaneFrame FrameFromPlane(const VykGeoTransform& t, const VykGeoPlane& plane, const VykGeoPlaneFrame& f)
{
    VykGeoPlaneFrame r{plane.origin, plane.normal, TransformVector(t, f.u), TransformVector(t, f.v)};
    // Scaling or shear can leave the mapped u and v oblique, so v is cut down to its part
    // perpendicular to u. Passing false keeps the length of that part rather than matching it to
    // u.
    Reorthogonalise(r, false);
    return r;
}

} // namespace

VykGeoPlaneFrame TransformFrame(const VykGeoTransform& t, const VykGeoPlaneFrame& f)
{
    return FrameFromPlane(t, TransformPlane(t, {f.origin, f.normal}), f);
}

// For a caller that already holds the inverse m of t and maps several frames with it.
VykGeoPlaneFrame TransformFrameWith(const VykGeoTransform& t, const VykGeoPlaneFrame& f, const VykGeoTransform& m)
{
    return FrameFromPlane(t, TransformPlaneWith(t, {f.origin, f.normal}, m), f);
}

// Gives the axis-aligned box around the eight mapped corners, which after a rotation is generally
// larger than the mapped shape. An unset box stays unset.
VykGeoBox3 TransformBox(const VykGeoTransform& t, const VykGeoBox3& b)
{
    if (IsUnset(b))
        return b;
    VykGeoBox3 r;
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner choose max over min for x, y and z: corner 5 takes maxX, minY and
        // maxZ.
        const VykGeoPoint3 p{corner & 1 ? b.maxX : b.minX, corner & 2 ? b.maxY : b.minY, corner & 4 ? b.maxZ : b.minZ};
        const VykGeoPoint3 q = TransformPoint(t, p);
        // The first corner has to create the box, since Extend does nothing to an unset one.
        if (corner == 0)
            r = FromPoint<VykGeoBox3>(q);
        else
            Extend(r, q);
    }
    return r;
}

bool NearlyEqual(const VykGeoTransform& a, const VykGeoTransform& b, double tol)
{
    for (int r = 0; r < 4; ++r) {
        if (!NearlyEqual(Row(a, r), Row(b, r), tol))
            return false;
    }
    return true;
}

bool Equal(const VykGeoTransform& a, const VykGeoTransform& b)
{
    for (int r = 0; r < 4; ++r) {
        if (!Equal(Row(a, r), Row(b, r)))
            return false;
    }
    return true;
}

} // namespace VykGeo
