/*
 * Implements the small vector arithmetic behind the triangulation: component-wise blends of
 * points, products, lengths and distances, and unit directions that carry a validity flag. The
 * blends are written once as templates that loop over a type's kComponents and are instantiated
 * here for five point types. Degenerate input is reported through values: a vector too short to
 * normalise becomes an invalid direction with zero components, and the functions that compare,
 * turn or interpolate directions test that flag first. The only shared state is the tolerance set,
 * which does not change once built.
 */
#include "vyksdk/conversion/triangulation/VykGeoPrimitives.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;

// The second limit is the square of the first, so a squared length can be tested without a root;
// change them together.
constexpr double kLinear = 1e-12;
constexpr double kSquaredLength = 1e-24;

// The sine squared and cosine are derived from the angle, 1e-5 degrees or about 1.745e-7 radians,
// so they cannot drift apart from it. Products of vectors can then be compared with them directly,
// without an inverse cosine.
VykGeoTolerances MakeTolerances()
{
    VykGeoTolerances t{};
    t.linear = kLinear;
    t.squaredLength = kSquaredLength;
    t.angle = 1e-5 * kVykDegreesToRadians;
    const double s = std::sin(t.angle);
    t.sinSquared = s * s;
    t.cosine = std::cos(t.angle);
    return t;
}

template <typename P>
constexpr int kCount = static_cast<int>(sizeof(P::kComponents) / sizeof(P::kComponents[0]));

// Rounding can lift the dot product of two unit vectors just above 1, where acos would return NaN.
// A NaN argument fails both comparisons and is passed on.
double Clamp1(double c) { return c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c); }

} // namespace

const VykGeoTolerances& VykGeoTolerances::Get()
{
    // Made on first use: no code runs before main.
    static const VykGeoTolerances tolerances = MakeTolerances();
    return tolerances;
}

namespace VykGeo {

template <typename P>
P Midpoint(const P& a, const P& b)
{
    P r;
    for (auto m : P::kComponents)
        r.*m = (a.*m + b.*m) * typename P::Scalar(0.5);
    return r;
}

// The weights need not add up to 1: s = 1 and t = -1 give the difference a - b.
template <typename P>
P Combine(const P& a, typename P::Scalar s, const P& b, typename P::Scalar t)
{
    P r;
    for (auto m : P::kComponents)
        r.*m = s * a.*m + t * b.*m;
    return r;
}

template <typename P>
P WeightedSum(int32_t n, const typename P::Scalar* weights, const P* points)
{
    P r;
    // With no points the result is the zero point, and neither array is read.
    if (n < 1)
        return r;
    // The weights are used as given, not normalised: two weights of 1 give the sum of the points,
    // not their mean.
    for (auto m : P::kComponents)
        r.*m = weights[0] * points[0].*m;
    for (int32_t i = 1; i < n; ++i) {
        for (auto m : P::kComponents)
            r.*m += weights[i] * points[i].*m;
    }
    return r;
}

template <typename P>
P Average(int32_t n, const P* points)
{
    P r;
    if (n < 1)
        return r;
    r = points[0];
    for (int32_t i = 1; i < n; ++i) {
        for (auto m : P::kComponents)
            r.*m += points[i].*m;
    }
    const auto inverse = typename P::Scalar(1) / static_cast<typename P::Scalar>(n);
    for (auto m : P::kComponents)
        r.*m *= inverse;
    return r;
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations made here. A further point type needs its own line below.
#define VYK_GEO_POINT_FAMILY(P)                                                                   \
    template P Midpoint<P>(const P&, const P&);                                                   \
    template P Combine<P>(const P&, P::Scalar, const P&, P::Scalar);                              \
    template P WeightedSum<P>(int32_t, const P::Scalar*, const P*);                               \
    template P Average<P>(int32_t, const P*);
VYK_GEO_POINT_FAMILY(VykGeoPoint3)
VYK_GEO_POINT_FAMILY(VykGeoPoint2)
VYK_GEO_POINT_FAMILY(VykGeoPoint3f)
VYK_GEO_POINT_FAMILY(VykGeoPoint2f)
VYK_GEO_POINT_FAMILY(VykGeoPoint4)
#undef VYK_GEO_POINT_FAMILY

VykGeoPoint3 Cross(const VykGeoPoint3& a, const VykGeoPoint3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

VykGeoPoint3f Cross(const VykGeoPoint3f& a, const VykGeoPoint3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const VykGeoPoint3& a, const VykGeoPoint3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const VykGeoPoint3& v) { return std::sqrt(Dot(v, v)); }
double Length(const VykGeoPoint2& v) { return std::sqrt(LengthSquared(v)); }
double LengthSquared(const VykGeoPoint2& v) { return v.x * v.x + v.y * v.y; }

// Backs the Distance and DistanceSquared overloads. The sum is kept in the type's own scalar, so
// float points are measured in float throughout.
template <typename P>
static typename P::Scalar SquaredDifference(const P& a, const P& b)
{
    typename P::Scalar sum = 0;
    for (auto m : P::kComponents) {
        const auto d = a.*m - b.*m;
        sum += d * d;
    }
    return sum;
}

double DistanceSquared(const VykGeoPoint3& a, const VykGeoPoint3& b) { return SquaredDifference(a, b); }
double DistanceSquared(const VykGeoPoint2& a, const VykGeoPoint2& b) { return SquaredDifference(a, b); }
float DistanceSquared(const VykGeoPoint3f& a, const VykGeoPoint3f& b) { return SquaredDifference(a, b); }
float DistanceSquared(const VykGeoPoint2f& a, const VykGeoPoint2f& b) { return SquaredDifference(a, b); }
double Distance(const VykGeoPoint3& a, const VykGeoPoint3& b) { return std::sqrt(SquaredDifference(a, b)); }
double Distance(const VykGeoPoint2& a, const VykGeoPoint2& b) { return std::sqrt(SquaredDifference(a, b)); }
float Distance(const VykGeoPoint3f& a, const VykGeoPoint3f& b) { return std::sqrt(SquaredDifference(a, b)); }
float Distance(const VykGeoPoint2f& a, const VykGeoPoint2f& b) { return std::sqrt(SquaredDifference(a, b)); }

VykGeoPoint3 ProjectOnto(const VykGeoPoint3& v, const VykGeoPoint3& u)
{
    // The length of u is not divided out: a u of length 2 would give four times the projection.
    const double d = Dot(u, v);
    return {u.x * d, u.y * d, u.z * d};
}

double ProjectionRatio(const VykGeoPoint3& v, const VykGeoPoint3& w)
{
    const double length = Length(w);
    if (length < kLinear)
        return 0.0;
    // For v = (3, 4, 0) and w = (2, 0, 0) this is 6 / 4 = 1.5: v reaches one and a half times as
    // far as w along w.
    return Dot(v, w) / (length * length);
}

// A quarter turn counter-clockwise: (1, 0) becomes (0, 1).
VykGeoPoint2 Perpendicular2(const VykGeoPoint2& v) { return {-v.y, v.x}; }

VykGeoPoint3 Perpendicular(const VykGeoPoint3& v) { return Cross({-v.z, v.x, v.y}, v); }

void Negate(VykGeoPoint3& v) { v = {-v.x, -v.y, -v.z}; }

// A zero s is not caught and gives infinite or NaN components, so callers must rule it out, as
// NormaliseInPlace does.
VykGeoPoint3 DivideBy(const VykGeoPoint3& v, double s)
{
    const double r = 1.0 / s;
    return {v.x * r, v.y * r, v.z * r};
}

VykGeoPoint2 DivideBy(const VykGeoPoint2& v, double s)
{
    const double r = 1.0 / s;
    return {v.x * r, v.y * r};
}

bool NormaliseInPlace(VykGeoPoint2& v)
{
    const double length = Length(v);
    // Written as a negated test so that a NaN length is refused too.
    if (!(length >= kLinear))
        return false;
    v = DivideBy(v, length);
    return true;
}

bool Equal(const VykGeoPoint3& a, const VykGeoPoint3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Equal(const VykGeoPoint2& a, const VykGeoPoint2& b) { return a.x == b.x && a.y == b.y; }

// The test is a box, not a sphere: points 0.9 tol apart on all three axes are near, though their
// distance is about 1.56 tol. With tol = 0 even identical points fail, because the comparison is
// strict.
bool NearlyEqual(const VykGeoPoint3& a, const VykGeoPoint3& b, double tol)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

bool NearlyEqual(const VykGeoPoint2& a, const VykGeoPoint2& b, double tol)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

VykGeoPoint3 ToPoint3(const VykGeoPoint3f& p) { return {p.x, p.y, p.z}; }
VykGeoPoint3 ToPoint3(const VykGeoPoint2& p) { return {p.x, p.y, 0.0}; }
VykGeoPoint3 ToPoint3(const VykGeoDirection& d) { return {d.x, d.y, d.z}; }

VykGeoPoint3 FromHomogeneous(const VykGeoPoint4& p)
{
    const double r = 1.0 / p.w;
    return {p.x * r, p.y * r, p.z * r};
}

double Max3(double a, double b, double c) { return std::max(std::max(a, b), c); }
double Max4(double a, double b, double c, double d) { return std::max(Max3(a, b, c), d); }
double Min3(double a, double b, double c) { return std::min(std::min(a, b), c); }
double Min4(double a, double b, double c, double d) { return std::min(Min3(a, b, c), d); }

VykGeoDirection MakeDirection(double x, double y, double z)
{
    const double s = x * x + y * y + z * z;
    // A NaN component makes this comparison false and so ends in the invalid direction.
    if (s > kSquaredLength) {
        const double r = 1.0 / std::sqrt(s);
        // An infinite squared length gives r = 0: no unit vector, so invalid.
        if (r > 0.0 && std::isfinite(r))
            return {x * r, y * r, z * r, true};
    }
    return {0.0, 0.0, 0.0, false};
}

VykGeoDirection MakeDirection(const VykGeoPoint3& v) { return MakeDirection(v.x, v.y, v.z); }

// The old flag is ignored. On failure the components are overwritten with zeros, unlike the 2D
// point version, which leaves its argument alone.
bool NormaliseInPlace(VykGeoDirection& d)
{
    d = MakeDirection(d.x, d.y, d.z);
    return d.valid;
}

void Clear(VykGeoDirection& d) { d = {}; }

VykGeoDirection Negated(const VykGeoDirection& d) { return {-d.x, -d.y, -d.z, d.valid}; }

// Both vectors must have unit length, since the product is not divided by their lengths: (2, 0, 0)
// and (1, 1, 0) would clamp to 1 and give 0 instead of 45 degrees.
double AngleBetween(const VykGeoPoint3& a, const VykGeoPoint3& b) { return std::acos(Clamp1(Dot(a, b))); }

bool AngleBetween(const VykGeoDirection& a, const VykGeoDirection& b, double& angle)
{
    if (!a.valid || !b.valid) {
        angle = kHalfPi;
        return false;
    }
    angle = AngleBetween(ToPoint3(a), ToPoint3(b));
    return true;
}

// The absolute value makes opposite directions count as parallel. Here cosine is a lower bound:
// 0.999 accepts lines within about 2.56 degrees of each other.
bool IsParallel(const VykGeoDirection& a, const VykGeoDirection& b, double cosine)
{
    return a.valid && b.valid && std::fabs(Dot(ToPoint3(a), ToPoint3(b))) >= cosine;
}

// Here cosine is an upper bound and should be near 0: 0.001 accepts about 0.057 degrees either
// side of a right angle. The near-1 value that suits IsParallel would accept almost any pair.
bool IsPerpendicular(const VykGeoDirection& a, const VykGeoDirection& b, double cosine)
{
    return a.valid && b.valid && std::fabs(Dot(ToPoint3(a), ToPoint3(b))) <= cosine;
}

double PolarAngle(const VykGeoDirection& d, const VykGeoPoint3& u, const VykGeoPoint3& v, bool wrap)
{
    if (!d.valid)
        return 0.0;
    double angle = std::atan2(Dot(ToPoint3(d), v), Dot(ToPoint3(d), u));
    // atan2 answers between -pi and pi, so a negative angle moves up one full turn: -pi / 2
    // becomes 3 pi / 2.
    if (wrap && angle < 0.0)
        angle += kTwoPi;
    return angle;
}

VykGeoPoint3 RotateAbout(const VykGeoPoint3& v, const VykGeoDirection& axis, double angle)
{
    if (!axis.valid)
        return v;
    const VykGeoPoint3 a = ToPoint3(axis);
    // v is split into a part along the axis, which stays, and a part w across it, which turns in
    // the plane of w and a x w. A quarter turn of (1, 0, 2) about z keeps (0, 0, 2) and takes (1,
    // 0, 0) to (0, 1, 0), giving (0, 1, 2).
    const double h = Dot(a, v);
    const VykGeoPoint3 parallel{h * a.x, h * a.y, h * a.z};
    const VykGeoPoint3 w{v.x - parallel.x, v.y - parallel.y, v.z - parallel.z};
    const VykGeoPoint3 aw = Cross(a, w);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {parallel.x + w.x * c + aw.x * s, parallel.y + w.y * c + aw.y * s, parallel.z + w.z * c + aw.z * s};
}

VykGeoDirection InterpolateDirections(const VykGeoDirection& a, const VykGeoDirection& b, double f)
{
    if (!a.valid || !b.valid)
        return a;
    const VykGeoPoint3 pa = ToPoint3(a);
    // The cross product's length is the sine of the angle between a and b, so the axis is invalid
    // when they nearly coincide or nearly oppose each other.
    VykGeoDirection k = MakeDirection(Cross(pa, ToPoint3(b)));
    const double alpha = std::acos(Clamp1(Dot(pa, ToPoint3(b))));
    if (!k.valid) {
        // The angle tells the two cases apart. Coinciding directions need no turn; opposite ones
        // have no single great circle, so an axis across a is picked. From (0, 0, 1) to (0, 0, -1)
        // that axis is (0, 1, 0), and f = 0.5 gives (1, 0, 0).
        if (!(alpha > kHalfPi))
            return a;
        k = MakeDirection(Perpendicular(pa));
        // An invalid axis (a along (1, -1, 1)) leaves a unrotated.
    }
    return MakeDirection(RotateAbout(pa, k, f * alpha));
}

// Direction and length are interpolated separately, so the length does not sag midway: (2, 0, 0)
// and (0, 4, 0) at f = 0.5 give length 3, where a straight blend has about 2.24. If b is too short
// for a direction, a's is kept; if a is, the result is zero.
VykGeoPoint3 InterpolateVectors(const VykGeoPoint3& a, const VykGeoPoint3& b, double f)
{
    const VykGeoDirection d = InterpolateDirections(MakeDirection(a), MakeDirection(b), f);
    const double length = (1.0 - f) * Length(a) + f * Length(b);
    return {d.x * length, d.y * length, d.z * length};
}

} // namespace VykGeo
