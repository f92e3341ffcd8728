// The kernel's compound value types: segments, lines, planes, plane frames,
// axis-aligned boxes, parameter intervals and the 3x4 affine transform, with
// their constructors, measures, comparisons and the transform's algebra.
//
// Unset boxes and intervals (minX > maxX, lo > hi) have no bounds: they contain
// and overlap everything, a union with them is unset, an intersection with them
// is the other operand, extending them changes nothing, their measures read -1
// and their distances 0.
//
// Transforms use row vectors: p maps to p.x xAxis + p.y yAxis + p.z zAxis +
// translation; Product(a, b) applies a first, then b.
#pragma once

#include "vyksdk/conversion/triangulation/VykGeoPrimitives.h"

struct VykGeoLine {
    VykGeoPoint3 origin;
    VykGeoDirection direction;
};

struct VykGeoPlane {
    VykGeoPoint3 origin;
    VykGeoDirection normal;
};

// origin + t vector; t = 0 and t = 1 are the ends.
struct VykGeoSegment {
    VykGeoPoint3 origin;
    VykGeoPoint3 vector;
};

// In-plane axes u and v, not necessarily of unit length.
struct VykGeoPlaneFrame {
    VykGeoPoint3 origin;
    VykGeoDirection normal;
    VykGeoPoint3 u;
    VykGeoPoint3 v;
};

struct VykGeoBox2 {
    using Point = VykGeoPoint2;
    double minX = 1.0, minY = 1.0, maxX = 0.0, maxY = 0.0;
    static constexpr double VykGeoBox2::*kMin[] = {&VykGeoBox2::minX, &VykGeoBox2::minY};
    static constexpr double VykGeoBox2::*kMax[] = {&VykGeoBox2::maxX, &VykGeoBox2::maxY};
};

struct VykGeoBox3 {
    using Point = VykGeoPoint3;
    double minX = 1.0, minY = 1.0, minZ = 1.0, maxX = 0.0, maxY = 0.0, maxZ = 0.0;
    static constexpr double VykGeoBox3::*kMin[] = {&VykGeoBox3::minX, &VykGeoBox3::minY, &VykGeoBox3::minZ};
    static constexpr double VykGeoBox3::*kMax[] = {&VykGeoBox3::maxX, &VykGeoBox3::maxY, &VykGeoBox3::maxZ};
};

struct VykGeoInterval {
    double lo = 1.0, hi = 0.0;
};

struct VykGeoTransform {
    VykGeoPoint3 xAxis, yAxis, zAxis, translation;
};

namespace VykGeo {

// Segments.
VykGeoSegment MakeSegment(const VykGeoPoint3& a, const VykGeoPoint3& b);
VykGeoPoint3 PointAt(const VykGeoSegment& s, double t);
// 0 when the vector is shorter than the linear tolerance.
double ParameterOf(const VykGeoSegment& s, const VykGeoPoint3& p);
VykGeoPoint3 ProjectPoint(const VykGeoSegment& s, const VykGeoPoint3& p, double& t);
VykGeoPoint3 ClampedPoint(const VykGeoSegment& s, const VykGeoPoint3& p, double lo, double hi);
VykGeoLine ToLine(const VykGeoSegment& s);
VykGeoSegment Translated(const VykGeoSegment& s, const VykGeoPoint3& v);
VykGeoSegment TranslatedBack(const VykGeoSegment& s, const VykGeoPoint3& v);
bool Equal(const VykGeoSegment& a, const VykGeoSegment& b);
inline bool NotEqual(const VykGeoSegment& a, const VykGeoSegment& b) { return !Equal(a, b); }

// Lines.
VykGeoLine LineThrough(const VykGeoPoint3& a, const VykGeoPoint3& b);
VykGeoPoint3 PointAt(const VykGeoLine& l, double t);
double AlongParameter(const VykGeoLine& l, const VykGeoPoint3& p);
VykGeoPoint3 ProjectOnLine(const VykGeoLine& l, const VykGeoPoint3& p, double& t);
double DistanceToLine(const VykGeoPoint3& p, const VykGeoLine& l);
bool SameLine(const VykGeoLine& a, const VykGeoLine& b);
inline bool IsValid(const VykGeoLine& l) { return l.direction.valid; }
VykGeoLine Reversed(const VykGeoLine& l);
VykGeoLine Translated(const VykGeoLine& l, const VykGeoPoint3& v);
VykGeoLine TranslatedBack(const VykGeoLine& l, const VykGeoPoint3& v);
bool Equal(const VykGeoLine& a, const VykGeoLine& b);
inline bool NotEqual(const VykGeoLine& a, const VykGeoLine& b) { return !Equal(a, b); }

// Planes.
VykGeoPlane PlaneThrough(const VykGeoPoint3& a, const VykGeoPoint3& b, const VykGeoPoint3& c);
VykGeoPlane PlaneFromVectors(const VykGeoPoint3& o, const VykGeoPoint3& u, const VykGeoPoint3& w);
// The d of normal . p + d = 0.
double PlaneOffset(const VykGeoPlane& pl);
double SignedDistance(const VykGeoPlane& pl, const VykGeoPoint3& p);
// True when q's origin lies on pl's positive side or within tol of it.
bool OnPositiveSide(const VykGeoPlane& q, const VykGeoPlane& pl, double tol);
VykGeoPoint3 ProjectOnPlane(const VykGeoPlane& pl, const VykGeoPoint3& p);
VykGeoPoint3 TangentPart(const VykGeoPlane& pl, const VykGeoPoint3& v);
// The returned flag is the projected direction's (false for a line along the normal).
bool ProjectLineOnPlane(const VykGeoLine& l, const VykGeoPlane& pl, VykGeoLine& result);
bool SamePlane(const VykGeoPlane& a, const VykGeoPlane& b);
inline bool IsValid(const VykGeoPlane& pl) { return pl.normal.valid; }
VykGeoPlane Reversed(const VykGeoPlane& pl);
VykGeoPlane Translated(const VykGeoPlane& pl, const VykGeoPoint3& v);
VykGeoPlane TranslatedBack(const VykGeoPlane& pl, const VykGeoPoint3& v);
bool Equal(const VykGeoPlane& a, const VykGeoPlane& b);
inline bool NotEqual(const VykGeoPlane& a, const VykGeoPlane& b) { return !Equal(a, b); }

// Plane frames: v is rebuilt as the part of the given vector perpendicular to u
// in the plane, scaled to |u| when equalLengths is set.
VykGeoPlaneFrame FrameFromVectors(const VykGeoPoint3& o, const VykGeoPoint3& u, const VykGeoPoint3& w, bool equalLengths);
VykGeoPlaneFrame FrameFromPoints(const VykGeoPoint3& a, const VykGeoPoint3& b, const VykGeoPoint3& c);
VykGeoPlaneFrame FrameFromNormal(const VykGeoPoint3& o, const VykGeoDirection& n, const VykGeoPoint3& u,
                                 const VykGeoPoint3& w, bool equalLengths);
void Reorthogonalise(VykGeoPlaneFrame& f, bool equalLengths);
VykGeoPoint3 FramePoint(const VykGeoPlaneFrame& f, double a, double b);
VykGeoPoint3 FramePoint(const VykGeoPlaneFrame& f, const VykGeoPoint2& ab);
// Each coordinate is 0 when its axis is shorter than the linear tolerance.
VykGeoPoint2 FrameCoordinates(const VykGeoPlaneFrame& f, const VykGeoPoint3& p);
VykGeoPoint3 FrameProject(const VykGeoPlaneFrame& f, const VykGeoPoint3& p, VykGeoPoint2& coordinates);
VykGeoPlaneFrame Reversed(const VykGeoPlaneFrame& f);
VykGeoPlaneFrame Translated(const VykGeoPlaneFrame& f, const VykGeoPoint3& v);
VykGeoPlaneFrame TranslatedBack(const VykGeoPlaneFrame& f, const VykGeoPoint3& v);
inline VykGeoDirection NormalOf(const VykGeoPlaneFrame& f) { return f.normal; }
bool FrameNearlyEqual(const VykGeoPlaneFrame& a, const VykGeoPlaneFrame& b);
bool Equal(const VykGeoPlaneFrame& a, const VykGeoPlaneFrame& b);
inline bool NotEqual(const VykGeoPlaneFrame& a, const VykGeoPlaneFrame& b) { return !Equal(a, b); }

// Intervals.
inline VykGeoInterval UnsetInterval() { return {1.0, 0.0}; }
inline VykGeoInterval SetInterval(double lo, double hi) { return {lo, hi}; }
inline VykGeoInterval FromValue(double x) { return {x, x}; }
inline bool IsUnset(const VykGeoInterval& i) { return i.lo > i.hi; }
inline double Mid(const VykGeoInterval& i) { return (i.lo + i.hi) * 0.5; }
double Length(const VykGeoInterval& i);
void Extend(VykGeoInterval& i, double x);
void Union(VykGeoInterval& i, const VykGeoInterval& j);
bool ContainsValue(const VykGeoInterval& i, double x, double tol);
bool ContainsInterval(const VykGeoInterval& i, const VykGeoInterval& j, double tol);
bool Overlaps(const VykGeoInterval& i, const VykGeoInterval& j, double tol);
double DistanceToValue(const VykGeoInterval& i, double x);
double Gap(const VykGeoInterval& i, const VykGeoInterval& j);
VykGeoInterval IntersectWithTolerance(const VykGeoInterval& i, const VykGeoInterval& j, double tol);

// Boxes: each template exists for VykGeoBox2 and VykGeoBox3.
template <typename B>
B UnsetBox() { return B{}; }
template <typename B>
bool IsUnset(const B& b) { return b.minX > b.maxX; }
template <typename B>
B FromPoint(const typename B::Point& p);
VykGeoBox2 FromPoint(const VykGeoPoint2f& p);
VykGeoBox3 FromPoint(const VykGeoPoint3f& p);
inline VykGeoBox2 FromCoordinates(double x, double y) { return {x, y, x, y}; }
inline VykGeoBox3 FromCoordinates(double x, double y, double z) { return {x, y, z, x, y, z}; }
VykGeoBox2 FromPoints(const VykGeoPoint2& a, const VykGeoPoint2& b);
template <typename B>
B FromCorners(const typename B::Point& min, const typename B::Point& max);
template <typename B>
void Corners(const B& b, typename B::Point& min, typename B::Point& max);
template <typename B>
typename B::Point Centre(const B& b);
template <typename B>
typename B::Point Size(const B& b);
double Area(const VykGeoBox2& b);
double Volume(const VykGeoBox3& b);
template <typename B>
void Extend(B& b, const typename B::Point& p);
void Extend(VykGeoBox2& b, const VykGeoPoint2f& p);
void Extend(VykGeoBox3& b, const VykGeoPoint3f& p);
inline void Extend(VykGeoBox2& b, double x, double y) { Extend(b, VykGeoPoint2{x, y}); }
inline void Extend(VykGeoBox3& b, double x, double y, double z) { Extend(b, VykGeoPoint3{x, y, z}); }
template <typename B>
void Union(B& b, const B& c);
template <typename B>
void Intersect(B& b, const B& c);
template <typename B>
bool ContainsPoint(const B& b, const typename B::Point& p, double tol);
template <typename B>
bool ContainsBox(const B& b, const B& c, double tol);
template <typename B>
bool Overlaps(const B& b, const B& c, double tol);
template <typename B>
double DistanceToPoint(const B& b, const typename B::Point& p);
template <typename B>
double DistanceBetween(const B& b, const B& c);
template <typename B>
bool NearlyEqual(const B& b, const B& c, double tol);
template <typename B>
bool Equal(const B& b, const B& c);
template <typename B>
bool NotEqual(const B& b, const B& c) { return !Equal(b, c); }
template <typename B>
B IntersectWithTolerance(const B& b, const B& c, double tol);

// Transforms. The Pre... operations replace t by x t: x acts first.
VykGeoTransform Identity();
VykGeoTransform Zero();
VykGeoTransform ScaledIdentity(double s);
VykGeoTransform FromAxes(const VykGeoPoint3& origin, const VykGeoPoint3& x, const VykGeoPoint3& y, const VykGeoPoint3& z);
void Axes(const VykGeoTransform& t, VykGeoPoint3& x, VykGeoPoint3& y, VykGeoPoint3& z);
inline VykGeoPoint3 Translation(const VykGeoTransform& t) { return t.translation; }
// The first three columns of each row of a row-major 4x4 matrix.
VykGeoTransform FromMatrix4(const double m[16]);
VykGeoTransform FromFloat(const float m[12]);
VykGeoTransform OuterProduct(const VykGeoPoint3& a, const VykGeoPoint3& b);
VykGeoTransform CrossMatrix(const VykGeoPoint3& v);
VykGeoTransform Add(const VykGeoTransform& a, const VykGeoTransform& b);
VykGeoTransform Subtract(const VykGeoTransform& a, const VykGeoTransform& b);
VykGeoTransform Scale(const VykGeoTransform& a, double s);
void AddInPlace(VykGeoTransform& a, const VykGeoTransform& b);
void SubtractInPlace(VykGeoTransform& a, const VykGeoTransform& b);
void ScaleInPlace(VykGeoTransform& a, double s);
VykGeoTransform Product(const VykGeoTransform& a, const VykGeoTransform& b);
void PostApply(VykGeoTransform& t, const VykGeoTransform& b);
void PreApply(VykGeoTransform& t, const VykGeoTransform& a);
void PreTranslate(VykGeoTransform& t, double x, double y, double z);
void PreScale(VykGeoTransform& t, double s);
void PreScale(VykGeoTransform& t, double sx, double sy, double sz);
void PreRotateX(VykGeoTransform& t, double angle);
void PreRotateY(VykGeoTransform& t, double angle);
void PreRotateZ(VykGeoTransform& t, double angle);
// Rotation about the unit vector axis.
void PreRotate(VykGeoTransform& t, double angle, const VykGeoPoint3& axis);
void RotateAboutLine(VykGeoTransform& t, double angle, const VykGeoLine& l);
// Pre-applies the rotation that turns unit vector a onto unit vector b.
void AlignDirections(VykGeoTransform& t, const VykGeoPoint3& a, const VykGeoPoint3& b);
// Pre-applies the reflection in the plane.
void Mirror(VykGeoTransform& t, const VykGeoPlane& pl);
VykGeoTransform Transpose(const VykGeoTransform& t);
// False, t unchanged, when a pivot is below the linear tolerance.
bool Inverse(VykGeoTransform& t);
bool InverseByCofactors(VykGeoTransform& t);
// Inverse transposed (translation 0); false, with t itself, when singular.
bool NormalMatrix(const VykGeoTransform& t, VykGeoTransform& result);
bool NormalMatrixOriented(const VykGeoTransform& t, VykGeoTransform& result);
double Determinant(const VykGeoTransform& t);
bool IsInvertible(const VykGeoTransform& t);
VykGeoPoint3 TransformVector(const VykGeoTransform& t, const VykGeoPoint3& v);
VykGeoPoint3 TransformPoint(const VykGeoTransform& t, const VykGeoPoint3& p);
VykGeoPoint4 TransformPoint4(const VykGeoTransform& t, const VykGeoPoint4& p);
VykGeoLine TransformLine(const VykGeoTransform& t, const VykGeoLine& l);
VykGeoSegment TransformSegment(const VykGeoTransform& t, const VykGeoSegment& s);
VykGeoPlane TransformPlane(const VykGeoTransform& t, const VykGeoPlane& pl);
// As TransformPlane with the normal mapped by m's 3x3 part (the inverse's, normally).
VykGeoPlane TransformPlaneWith(const VykGeoTransform& t, const VykGeoPlane& pl, const VykGeoTransform& m);
VykGeoPlaneFrame TransformFrame(const VykGeoTransform& t, const VykGeoPlaneFrame& f);
VykGeoPlaneFrame TransformFrameWith(const VykGeoTransform& t, const VykGeoPlaneFrame& f, const VykGeoTransform& m);
VykGeoBox3 TransformBox(const VykGeoTransform& t, const VykGeoBox3& b);
bool NearlyEqual(const VykGeoTransform& a, const VykGeoTransform& b, double tol);
bool Equal(const VykGeoTransform& a, const VykGeoTransform& b);
inline bool NotEqual(const VykGeoTransform& a, const VykGeoTransform& b) { return !Equal(a, b); }

} // namespace VykGeo
