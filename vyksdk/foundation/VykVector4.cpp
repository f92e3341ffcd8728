/*
 * Implements the measuring, comparing and rotation operations of the four-component vector.
 * Distance and Normalize build on Length, and the tolerant comparisons share one per-component
 * check of x, y and z. Rotations are not solved here: they pass through a quaternion and an affine
 * matrix, from which the Euler angles are read back.
 */
#include "vyksdk/foundation/VykVector4.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykComponentLength.h"
#include "vyksdk/foundation/VykQuaternion.h"

#include <cmath>
#include <cstring>

namespace vyk_vector4_detail {

constexpr double kEqualTolerance = 1e-6;
constexpr double kDirectionTolerance = 0.001;
constexpr double kZeros[4] = {0.0, 0.0, 0.0, 0.0};

// True when every one of x, y, z differs by at most the tolerance; false for NaN.
bool WithinXYZ(const VykVector4& a, const VykVector4& b, double tolerance)
{
    for (int i = 0; i < 3; ++i) {
        // The negated test makes NaN fail; two equal infinities fail too, because their difference
        // is NaN.
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return false;
    }
    return true;
}

} // namespace vyk_vector4_detail

double VykVector4::Length() const
{
    return VykComponentLength({X(), Y(), Z()});
}

double VykVector4::Distance(const VykVector4& u) const
{
    // The subtraction also produces a w difference, which Length ignores.
    return (*this - u).Length();
}

double VykVector4::Normalize()
{
    const double length = Length();
    if (length == 0.0) {
        mData[0] = mData[1] = mData[2] = 0.0;
        return length;
    }
    mData[0] /= length;
    mData[1] /= length;
    mData[2] /= length;
    return length;
}

bool VykVector4::operator==(const VykVector4& u) const
{
    return vyk_vector4_detail::WithinXYZ(*this, u, vyk_vector4_detail::kEqualTolerance);
}

int VykVector4::Compare(const VykVector4& u, double tolerance) const
{
    if (tolerance == 0.0) {
        const int order = std::memcmp(mData, u.mData, 3 * sizeof(double));
        // The sign reflects byte order, not numeric order: an x of -1.0 sorts after 1.0.
        return (order > 0) - (order < 0);
    }
    // A result of 1 only means different; swapping the operands gives 1 again, so it cannot drive
    // a sort.
    return vyk_vector4_detail::WithinXYZ(*this, u, tolerance) ? 0 : 1;
}

bool VykVector4::IsZero(int count) const
{
    if (count <= 0)
        return true;
    if (count > 4)
        count = 4;
    return std::memcmp(mData, vyk_vector4_detail::kZeros, static_cast<size_t>(count) * sizeof(double)) == 0;
}

void VykVector4::ZeroNonFinite()
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(mData[i]))
            mData[i] = 0.0;
    }
}

void VykVector4::SetEulerFromQuaternion(const VykQuaternion& q)
{
    VykAffineMatrix m;
    m.SetRotationQuaternion(q);
    *this = m.RotationToEulerXYZ();
    mData[3] = 0.0;
}

bool VykVector4::RotationBetween(const VykVector4& a, const VykVector4& b, const VykVector4& c, VykVector4& angles)
{
    using vyk_vector4_detail::kDirectionTolerance;
    VykVector4 from = b - a;
    VykVector4 to = c - a;
    // Unit length makes the tolerance compare directions whatever the distances: offsets {2, 0, 0}
    // and {5, 0, 0} both become {1, 0, 0}.
    from.Normalize();
    to.Normalize();

    VykVector4 result;
    if (vyk_vector4_detail::WithinXYZ(from, to, kDirectionTolerance)) {
        result.Set(0.0, 0.0, 0.0, 0.0);
    } else if (vyk_vector4_detail::WithinXYZ(from, -to, kDirectionTolerance)) {
        result.Set(180.0, 0.0, 0.0, 0.0);
    } else {
        VykQuaternion arc;
        arc.SetShortestArc(from, to);
        VykAffineMatrix m;
        m.SetQ(arc);
        result = m.GetR();
    }
    // The inputs are no longer needed here, so angles may be the same object as a, b or c.
    angles[0] = result[0];
    angles[1] = result[1];
    angles[2] = result[2];
    return true;
}
