// The triangulation kernel's own small value types (points in 2D and 3D, single
// precision and homogeneous variants, unit directions with a validity flag), its
// fixed tolerances and the elementary operations on them. They are kept apart
// from the SDK's vectors; everything here is plain arithmetic without allocation.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>

struct VykGeoPoint3 {
    using Scalar = double;
    double x = 0.0, y = 0.0, z = 0.0;
    static constexpr double VykGeoPoint3::*kComponents[] = {&VykGeoPoint3::x, &VykGeoPoint3::y, &VykGeoPoint3::z};
};

struct VykGeoPoint2 {
    using Scalar = double;
    double x = 0.0, y = 0.0;
    static constexpr double VykGeoPoint2::*kComponents[] = {&VykGeoPoint2::x, &VykGeoPoint2::y};
};

struct VykGeoPoint3f {
    using Scalar = float;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    static constexpr float VykGeoPoint3f::*kComponents[] = {&VykGeoPoint3f::x, &VykGeoPoint3f::y, &VykGeoPoint3f::z};
};

struct VykGeoPoint2f {
    using Scalar = float;
    float x = 0.0f, y = 0.0f;
    static constexpr float VykGeoPoint2f::*kComponents[] = {&VykGeoPoint2f::x, &VykGeoPoint2f::y};
};

// Homogeneous point.
struct VykGeoPoint4 {
    using Scalar = double;
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
    static constexpr double VykGeoPoint4::*kComponents[] = {&VykGeoPoint4::x, &VykGeoPoint4::y, &VykGeoPoint4::z,
                                                            &VykGeoPoint4::w};
};

// Unit direction: when valid, (x, y, z) has unit length; otherwise all three are 0.
// Made only through VykGeo::MakeDirection (or Normalise), which keeps that true.
struct VykGeoDirection {
    double x = 0.0, y = 0.0, z = 0.0;
    bool valid = false;
};

// The kernel's fixed tolerances; a value counts as zero when its absolute value is
// strictly below the tolerance.
struct VykGeoTolerances {
    double linear;
    double squaredLength;
    double angle;
    double sinSquared;
    double cosine;

    // Set once at start-up by a static initialiser and never changed.
    static const VykGeoTolerances& Get();
};

namespace VykGeo {

// Component-wise families, one template over the five point types.
template <typename P>
P Midpoint(const P& a, const P& b);
template <typename P>
P Combine(const P& a, typename P::Scalar s, const P& b, typename P::Scalar t);
// n must be at least 1; the first term initialises the sum.
template <typename P>
P WeightedSum(int32_t n, const typename P::Scalar* weights, const P* points);
template <typename P>
P Average(int32_t n, const P* points);

inline VykGeoPoint3 Plus(const VykGeoPoint3& a, const VykGeoPoint3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VykGeoPoint3 Minus(const VykGeoPoint3& a, const VykGeoPoint3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VykGeoPoint3 Times(const VykGeoPoint3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline VykGeoPoint2 Minus(const VykGeoPoint2& a, const VykGeoPoint2& b) { return {a.x - b.x, a.y - b.y}; }
inline double Dot(const VykGeoPoint2& a, const VykGeoPoint2& b) { return a.x * b.x + a.y * b.y; }
// The z of the 3D cross product of (a, 0) and (b, 0).
inline double Cross(const VykGeoPoint2& a, const VykGeoPoint2& b) { return a.x * b.y - a.y * b.x; }

VykGeoPoint3 Cross(const VykGeoPoint3& a, const VykGeoPoint3& b);
VykGeoPoint3f Cross(const VykGeoPoint3f& a, const VykGeoPoint3f& b);
double Dot(const VykGeoPoint3& a, const VykGeoPoint3& b);
double Length(const VykGeoPoint3& v);
double Length(const VykGeoPoint2& v);
double LengthSquared(const VykGeoPoint2& v);
double Distance(const VykGeoPoint3& a, const VykGeoPoint3& b);
double Distance(const VykGeoPoint2& a, const VykGeoPoint2& b);
float Distance(const VykGeoPoint3f& a, const VykGeoPoint3f& b);
float Distance(const VykGeoPoint2f& a, const VykGeoPoint2f& b);
double DistanceSquared(const VykGeoPoint3& a, const VykGeoPoint3& b);
double DistanceSquared(const VykGeoPoint2& a, const VykGeoPoint2& b);
float DistanceSquared(const VykGeoPoint3f& a, const VykGeoPoint3f& b);
float DistanceSquared(const VykGeoPoint2f& a, const VykGeoPoint2f& b);

// u * (u . v); u must be a unit vector.
VykGeoPoint3 ProjectOnto(const VykGeoPoint3& v, const VykGeoPoint3& u);
// (v . w) / |w|^2, or 0 when |w| is below the linear tolerance.
double ProjectionRatio(const VykGeoPoint3& v, const VykGeoPoint3& w);
VykGeoPoint2 Perpendicular2(const VykGeoPoint2& v);
// Cross((-v.z, v.x, v.y), v), not normalised; zero for multiples of (1, -1, 1).
VykGeoPoint3 Perpendicular(const VykGeoPoint3& v);
void Negate(VykGeoPoint3& v);
VykGeoPoint3 DivideBy(const VykGeoPoint3& v, double s);
VykGeoPoint2 DivideBy(const VykGeoPoint2& v, double s);
// False (v unchanged) when the length is below the linear tolerance.
bool NormaliseInPlace(VykGeoPoint2& v);

bool Equal(const VykGeoPoint3& a, const VykGeoPoint3& b);
bool Equal(const VykGeoPoint2& a, const VykGeoPoint2& b);
inline bool NotEqual(const VykGeoPoint3& a, const VykGeoPoint3& b) { return !Equal(a, b); }
inline bool NotEqual(const VykGeoPoint2& a, const VykGeoPoint2& b) { return !Equal(a, b); }
// Every component differs by strictly less than tol.
bool NearlyEqual(const VykGeoPoint3& a, const VykGeoPoint3& b, double tol);
bool NearlyEqual(const VykGeoPoint2& a, const VykGeoPoint2& b, double tol);

VykGeoPoint3 ToPoint3(const VykGeoPoint3f& p);
VykGeoPoint3 ToPoint3(const VykGeoPoint2& p);
// (x, y, z) / w; w is not tested.
VykGeoPoint3 FromHomogeneous(const VykGeoPoint4& p);
inline double ToRadians(double degrees) { return degrees * kVykDegreesToRadians; }
inline double ToDegrees(double radians) { return radians * kVykRadiansToDegrees; }
double Max3(double a, double b, double c);
double Max4(double a, double b, double c, double d);
double Min3(double a, double b, double c);
double Min4(double a, double b, double c, double d);

// Normalised direction; squared lengths at or below 1e-24 give an invalid one.
VykGeoDirection MakeDirection(double x, double y, double z);
VykGeoDirection MakeDirection(const VykGeoPoint3& v);
// Renormalises d's own components; returns the new flag.
bool NormaliseInPlace(VykGeoDirection& d);
void Clear(VykGeoDirection& d);
VykGeoDirection Negated(const VykGeoDirection& d);
VykGeoPoint3 ToPoint3(const VykGeoDirection& d);
// acos of the dot product clamped to [-1, 1].
double AngleBetween(const VykGeoPoint3& a, const VykGeoPoint3& b);
// pi / 2 and false when either direction is invalid.
bool AngleBetween(const VykGeoDirection& a, const VykGeoDirection& b, double& angle);
bool IsParallel(const VykGeoDirection& a, const VykGeoDirection& b, double cosine);
bool IsPerpendicular(const VykGeoDirection& a, const VykGeoDirection& b, double cosine);
// atan2(d . v, d . u); with wrap in [0, 2 pi); 0 for an invalid d.
double PolarAngle(const VykGeoDirection& d, const VykGeoPoint3& u, const VykGeoPoint3& v, bool wrap);
// v turned about the unit axis by angle radians; an invalid axis leaves v.
VykGeoPoint3 RotateAbout(const VykGeoPoint3& v, const VykGeoDirection& axis, double angle);
// Direction at fraction f (not clamped) along the great circle from a to b.
VykGeoDirection InterpolateDirections(const VykGeoDirection& a, const VykGeoDirection& b, double f);
VykGeoPoint3 InterpolateVectors(const VykGeoPoint3& a, const VykGeoPoint3& b, double f);

} // namespace VykGeo
