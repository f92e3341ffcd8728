/*
 * Rotation arithmetic on four doubles: building quaternions, inverting, scaling and interpolating
 * them, and converting to angles. Angles enter and leave in degrees, while the formulas work on
 * half angles in radians. Scale, Slerp and SetShortestArc use their inputs as they are, whereas
 * the axis-angle and spheric conversions call Normalize themselves. Lengths too small to divide by
 * turn into four zeros.
 */
#include "vyksdk/foundation/VykQuaternion.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykComponentLength.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyk_quaternion_detail {

constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52
constexpr double kSlerpTolerance = 1e-6;
constexpr double kPi = 3.141592653589793;
// Pi / 360, degrees to a half angle in radians: 90 gives 0.7854. The next constant, 360 / pi,
// undoes it.
constexpr double kHalfDegreesToRadians = 0.008726646259971648;
constexpr double kTwiceRadiansToDegrees = 114.59155902616465;
constexpr double kSphericTolerance = 9.999999974752427e-07;

double ClampUnit(double value)
{
    return std::clamp(value, -1.0, 1.0);
}

} // namespace vyk_quaternion_detail

void VykQuaternion::SetAxisAngle(const VykVector4& axis, double angle)
{
    // A non-unit axis changes the angle: axis (0, 0, 2) with 90 degrees gives (0, 0, 1.414,
    // 0.707), which normalises to a turn of about 126.9 degrees.
    const double half = angle * kVykDegreesToRadians * 0.5;
    const double s = std::sin(half);
    Set(axis.X() * s, axis.Y() * s, axis.Z() * s, std::cos(half));
    Normalize();
}

VykQuaternion VykQuaternion::operator/(const VykQuaternion& p) const
{
    VykQuaternion inverse = p;
    inverse.Inverse();
    return *this * inverse;
}

double VykQuaternion::Length() const
{
    return VykComponentLength({X(), Y(), Z(), W()});
}

void VykQuaternion::Normalize()
{
    const double length = Length();
    // The negated test sends a NaN length down the zero path too.
    if (!(length > vyk_quaternion_detail::kEpsilon)) {
        Set(0.0, 0.0, 0.0, 0.0);
        return;
    }
    for (double& component : mData)
        component /= length;
}

void VykQuaternion::Inverse()
{
    // This is the squared length, so the cut-off is a length of 2^-26, far above the one in
    // Normalize. The inverse is the conjugate over this value: (0, 0, 0, 2) has norm 4 and becomes
    // w = 0.5.
    const double norm = DotProduct(*this);
    if (!(norm > vyk_quaternion_detail::kEpsilon)) {
        Set(0.0, 0.0, 0.0, 0.0);
        return;
    }
    if (std::isinf(norm)) {
        // The squared norm overflows: divide by the length twice instead.
        const double length = Length();
        *this *= 1.0 / length;
        *this *= 1.0 / length;
    } else if (norm != 1.0) {
        *this *= 1.0 / norm;
    }
    Conjugate();
}

void VykQuaternion::Scale(double t)
{
    // q and -q are one rotation; the power of the one with w >= 0 turns the
    // shorter way, as Slerp does (a rotation of -170 degrees halves to -85, not +95).
    if (W() < 0.0)
        *this = -*this;
    // Half the rotation angle, within 0 to pi/2 after the sign flip, so sin(angle) below is near
    // zero only where the early return catches it.
    const double angle = std::acos(vyk_quaternion_detail::ClampUnit(W()));
    if (std::fabs(angle) <= vyk_quaternion_detail::kEpsilon)
        return;
    // For 90 degrees about z and t = 0.5, angle is pi/4 and factor 0.5412, so z goes from 0.7071
    // to 0.3827: 45 degrees.
    const double factor = std::sin(angle * t) / std::sin(angle);
    Set(X() * factor, Y() * factor, Z() * factor, std::cos(angle * t));
}

VykQuaternion VykQuaternion::Slerp(const VykQuaternion& other, double t) const
{
    using namespace vyk_quaternion_detail;
    const double d = DotProduct(other);
    if (d + 1.0 > kSlerpTolerance) {
        const double m = std::fabs(d);
        double k1 = 1.0 - t;
        double k2 = t;
        // Nearly parallel inputs keep the linear weights, since sinTheta would be close to 0.
        if (1.0 - m > kSlerpTolerance) {
            const double theta = std::acos(ClampUnit(m));
            const double sinTheta = std::sin(theta);
            k1 = std::sin((1.0 - t) * theta) / sinTheta;
            k2 = std::sin(t * theta) / sinTheta;
        }
        // With d = -0.5 and t = 0.5 both weights are 0.577; negating k2 heads for -other, the same
        // rotation by the shorter arc.
        if (d < 0.0)
            k2 = -k2;
        return *this * k1 + other * k2;
    }
    if (std::fabs(W() + other.W()) < kEpsilon && std::fabs(W() - 1.0) < kEpsilon && std::fabs(X()) < kEpsilon &&
        std::fabs(Y()) < kEpsilon && std::fabs(Z()) < kEpsilon)
        return other;

    // other is this negated: pass through the perpendicular quaternion (-y, x, -w, z).
    // All four components are blended so the path starts at this and stays unit length.
    const double k1 = std::sin((0.5 - t) * kPi);
    // At t = 0.5 k1 is 0 and k2 is 1; at t = 1 k1 is -1 and k2 is 0, which is other.
    const double k2 = std::sin(t * kPi);
    return {k1 * X() - k2 * Y(), k1 * Y() + k2 * X(), k1 * Z() - k2 * W(), k1 * W() + k2 * Z()};
}

void VykQuaternion::ComposeSphericXYZ(const VykVector4& angles)
{
    using vyk_quaternion_detail::kHalfDegreesToRadians;
    const double cx = std::cos(angles.X() * kHalfDegreesToRadians);
    const double sx = std::sin(angles.X() * kHalfDegreesToRadians);
    const double cy = std::cos(angles.Y() * kHalfDegreesToRadians);
    const double sy = std::sin(angles.Y() * kHalfDegreesToRadians);
    const double cz = std::cos(angles.Z() * kHalfDegreesToRadians);
    const double sz = std::sin(angles.Z() * kHalfDegreesToRadians);
    // This is (0, sy, sz, cy * cz) times the x rotation (sx, 0, 0, cx). Its squared length is 1 +
    // sy² * sz², hence the Normalize.
    Set(sx * cy * cz, cx * sy + sx * sz, cx * sz - sx * sy, cx * cy * cz);
    Normalize();
}

VykVector4 VykQuaternion::DecomposeSphericXYZ() const
{
    using namespace vyk_quaternion_detail;
    VykQuaternion q = *this;
    q.Normalize();
    const double x = q.X();
    const double y = q.Y();
    const double z = q.Z();
    const double w = q.W();

    // The x rotation cancels out here: h is a multiple of the normalised (0, sy, sz, cy * cz).
    double h[4] = {0.0, -2.0 * (x * z - w * y), 2.0 * (w * z + x * y), 2.0 - 2.0 * y * y - 2.0 * z * z};
    const double length = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2] + h[3] * h[3]);
    if (length > kEpsilon) {
        for (double& component : h)
            component /= length;
    } else {
        h[1] = h[2] = 0.0;
    }

    const double a = h[1];
    const double b = h[2];
    const double v = a * a * b * b;
    double f = 1.0;
    // Solves for the length that Compose's Normalize divided out. For y = z = 90 degrees, v is
    // 0.16 and f is sqrt(1.25), so a * f returns to 0.7071. For tiny v, f stays 1 and the division
    // by v is avoided.
    if (v > kSphericTolerance)
        f = std::sqrt((1.0 - std::sqrt(std::max(0.0, 1.0 - 4.0 * v))) * (0.5 / v));

    // Rounding can carry a * f or b * f just past 1; clamping keeps asin finite.
    const double first = std::fabs(w) > kSphericTolerance ? std::atan(x / w) : 1.5707963267948966;
    const double second = std::asin(ClampUnit(a * f));
    const double third = std::asin(ClampUnit(b * f));
    return {first * kTwiceRadiansToDegrees, second * kTwiceRadiansToDegrees, third * kTwiceRadiansToDegrees, 0.0};
}

VykVector4 VykQuaternion::ToEulerXYZ() const
{
    VykVector4 angles;
    angles.SetEulerFromQuaternion(*this);
    return angles;
}

void VykQuaternion::SetShortestArc(const VykVector4& a, const VykVector4& b)
{
    // The cross product grows with sin and w with 1 + cos, whose ratio is the tangent of the half
    // angle. From x to y this gives (0, 0, 1, 1), 90 degrees about z once normalised.
    const VykVector4 axis = a.CrossProduct(b);
    Set(axis.X(), axis.Y(), axis.Z(), a.DotProduct(b) + a.Length() * b.Length());
}

int VykQuaternion::Compare(const VykQuaternion& p, double tolerance) const
{
    // Here 0.0 and -0.0 differ, and the sign of the result is not a numeric order.
    if (tolerance == 0.0) {
        const int order = std::memcmp(mData, p.mData, sizeof(mData));
        return (order > 0) - (order < 0);
    }
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(mData[i] - p.mData[i]) <= tolerance))
            return 1;
    }
    return 0;
}
