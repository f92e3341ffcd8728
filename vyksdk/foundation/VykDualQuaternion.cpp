/*
 * Holds a rotation in mReal and half the translation times that rotation in mDual. The constructor
 * builds the pair, and GetTranslation and TransformPoint read it back on the assumption that mReal
 * has unit length. Normalize scales both parts to restore that length.
 */
#include "vyksdk/foundation/VykDualQuaternion.h"

#include <cmath>

namespace vyk_dual_quaternion_detail {

constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52

VykQuaternion Conjugated(VykQuaternion q)
{
    q.Conjugate();
    return q;
}

} // namespace vyk_dual_quaternion_detail

VykDualQuaternion::VykDualQuaternion(const VykQuaternion& q, const VykVector4& t)
    : mReal(q), mDual(VykQuaternion(t.X(), t.Y(), t.Z(), 0.0) * (q * 0.5))
{
}

VykVector4 VykDualQuaternion::GetTranslation() const
{
    const VykQuaternion p = mDual * vyk_dual_quaternion_detail::Conjugated(mReal) * 2.0;
    return {p.X(), p.Y(), p.Z(), 1.0};
}

void VykDualQuaternion::Normalize()
{
    const double length = mReal.Length();
    if (!(length > vyk_dual_quaternion_detail::kEpsilon))
        return;
    *this *= 1.0 / length;
}

void VykDualQuaternion::Inverse()
{
    const double a = mReal.DotProduct(mReal);
    const double b = mDual.DotProduct(mReal);
    if (!(std::fabs(a) > vyk_dual_quaternion_detail::kEpsilon))
        return;
    mReal.Inverse();
    // a and b come from the old mReal, but this line needs the inverted one.
    mDual = vyk_dual_quaternion_detail::Conjugated(mDual) * (1.0 / a) - mReal * (2.0 * b / a);
}

VykVector4 VykDualQuaternion::TransformPoint(const VykVector4& p) const
{
    using vyk_dual_quaternion_detail::Conjugated;
    const VykQuaternion point(p.X(), p.Y(), p.Z(), 0.0);
    const VykQuaternion realConjugate = Conjugated(mReal);
    // For a unit mReal the last two products each contribute half the translation: (2, 0, 0)
    // enters as 1 + 1.
    const VykQuaternion q = mReal * point * realConjugate + mDual * realConjugate - mReal * Conjugated(mDual);
    return {q.X(), q.Y(), q.Z(), 1.0};
}
