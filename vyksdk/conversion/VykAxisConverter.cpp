/*
 * Converts transforms from one axis system to another through a signed axis permutation C. The
 * constructor builds C as mMatrix and packs the same mapping into mFlags. Vectors, scalings and
 * boxes are moved component by component with GetColumn and GetSign, while rotations go through
 * matrix products with C. The axis-map builders send a probe with known components through the
 * conversion and read from the result where each axis went.
 */
#include "vyksdk/conversion/VykAxisConverter.h"
#include "vyksdk/conversion/VykAxisConversionValues.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <cmath>
#include <utility>

namespace vyk_axis_converter_detail {

using vyk_axis_conversion_values::AffineOf;
using vyk_axis_conversion_values::CheckedAxisSystem;

// Cᵀ . M . C with points as rows: C^T acts first, then M, then C.
VykAffineMatrix Conjugate(const VykAffineMatrix& c, const VykAffineMatrix& m)
{
    return c * m * c.Transpose();
}

} // namespace vyk_axis_converter_detail

VykAxisConverter::VykAxisConverter(const VykAxisSystem& sourceSystem, const VykAxisSystem& targetSystem)
{
    // A malformed system is replaced by the default here, before its axes serve as matrix indices.
    const VykAxisSystem& source = vyk_axis_converter_detail::CheckedAxisSystem(sourceSystem);
    const VykAxisSystem& target = vyk_axis_converter_detail::CheckedAxisSystem(targetSystem);
    VykMatrix q;
    VykMatrix p;
    for (int r = 0; r < 3; ++r) {
        // Only the diagonal is cleared, so the code relies on a new VykMatrix being the identity.
        q[r][r] = 0.0;
        p[r][r] = 0.0;
    }
    // Q = S(source)^T, P = S(target).
    q[source.GetCoordAxis()][0] = source.GetCoordSign();
    q[source.GetUpAxis()][1] = source.GetUpSign();
    q[source.GetFrontAxis()][2] = source.GetFrontSign();
    p[0][target.GetCoordAxis()] = target.GetCoordSign();
    p[1][target.GetUpAxis()] = target.GetUpSign();
    p[2][target.GetFrontAxis()] = target.GetFrontSign();
    // Q first, then P.
    mMatrix = p * q;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const double entry = mMatrix[row][column];
            if (entry == 0.0)
                continue;
            // Two bits per row hold the target column and bit 6 + row the minus sign. From coord
            // 0, up 1, front 2 to coord 0, up 2, front 1 negated, row 1 gives column 2 (8) and row
            // 2 gives column 1 (16) with its sign (0x100): 0x118 together. The vector (1, 2, 3)
            // then becomes (1, -3, 2).
            mFlags = (mFlags & ~(3 << (2 * row))) | (column << (2 * row));
            if (entry < 0.0)
                mFlags |= 0x40 << row;
            else
                mFlags &= ~(0x40 << row);
            // A signed permutation has one nonzero entry per row, so the rest of the row need not
            // be looked at.
            break;
        }
    }
    if (source.GetHandedness() != target.GetHandedness())
        mFlags |= kHandednessChange;
}

// Moves components without their signs and keeps the fourth one, unlike ConvertTranslation, which
// applies signs and sets it to 0.
VykVector4 VykAxisConverter::PermuteVector(const VykVector4& v) const
{
    VykVector4 out(0.0, 0.0, 0.0, v[3]);
    for (int i = 0; i < 3; ++i)
        out[GetColumn(i)] = v[i];
    return out;
}

VykVector4 VykAxisConverter::ConvertTranslation(const VykVector4& t) const
{
    // t . C for a signed permutation C, component by component, so a NaN
    // stays on its own component instead of spreading through the product.
    VykVector4 out(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i)
        out[GetColumn(i)] = GetSign(i) * t[i];
    return out;
}

VykVector4 VykAxisConverter::ConvertRotation(const VykVector4& euler) const
{
    namespace detail = vyk_axis_converter_detail;
    const VykAffineMatrix rotation(VykVector4(), VykVector4(euler[0], euler[1], euler[2], 0.0),
                                   VykVector4(1.0, 1.0, 1.0, 0.0));
    // C enters twice, so even a C that mirrors leaves a proper rotation from which angles can be
    // read.
    return detail::Conjugate(detail::AffineOf(mMatrix), rotation).GetR();
}

VykVector4 VykAxisConverter::ConvertScaling(const VykVector4& scaling) const
{
    // C^T . D(s) . C is the diagonal of the permuted components; its scaling
    // is their magnitudes, all three negated when the diagonal is
    // left-handed. Worked per component so a NaN does not spread.
    const VykVector4 permuted = PermuteVector(VykVector4(scaling[0], scaling[1], scaling[2], 0.0));
    // Two negative factors cancel: (-2, -3, 4) gives positive magnitudes, while (-2, 3, 4) makes
    // all three negative. A zero or NaN component gives a plus sign.
    const double sign = permuted[0] * permuted[1] * permuted[2] < 0.0 ? -1.0 : 1.0;
    VykVector4 out(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i)
        out[i] = sign * std::fabs(permuted[i]);
    return out;
}

VykVector4 VykAxisConverter::ConvertEulerWithOrders(const VykVector4& euler, int fromOrder, int toOrder) const
{
    namespace detail = vyk_axis_converter_detail;
    VykAffineMatrix rotation;
    // The two orders may differ: the first only builds the matrix and the second only reads the
    // angles back.
    VykRotationOrder::ToMatrix(fromOrder, rotation, VykVector4(euler[0], euler[1], euler[2], 0.0));
    VykVector4 out;
    VykRotationOrder::ToEuler(toOrder, out, detail::Conjugate(detail::AffineOf(mMatrix), rotation));
    out[3] = 0.0;
    return out;
}

VykVector4 VykAxisConverter::ConvertAttributeRotation(const VykVector4& euler, const VykMatrix& x) const
{
    namespace detail = vyk_axis_converter_detail;
    const VykAffineMatrix rotation(VykVector4(), VykVector4(euler[0], euler[1], euler[2], 0.0),
                                   VykVector4(1.0, 1.0, 1.0, 0.0));
    // C^T first, then R(e), then X when the handedness changes.
    VykAffineMatrix result = rotation * detail::AffineOf(mMatrix).Transpose();
    // C enters once here, so a change of handedness does not cancel out as it does in Conjugate; x
    // is applied last in that case alone.
    if (ChangesHandedness())
        result = detail::AffineOf(x) * result;
    return result.GetR();
}

int32_t VykAxisConverter::MapRotationOrder(int32_t order) const
{
    // The first and second axis of each Euler order 0 to 5.
    static constexpr int32_t kLeading[6][2] = {{0, 1}, {0, 2}, {1, 2}, {1, 0}, {2, 0}, {2, 1}};
    // Other order values pass through unchanged.
    if (order < 0 || order > 5)
        return order;
    // Two axes settle the third, and signs do not affect the order. If axes 1 and 2 trade places,
    // order 0 with leading axes 0, 1 becomes 0, 2, which is order 1.
    const int32_t first = GetColumn(kLeading[order][0]);
    const int32_t second = GetColumn(kLeading[order][1]);
    for (int32_t mapped = 0; mapped < 6; ++mapped) {
        if (kLeading[mapped][0] == first && kLeading[mapped][1] == second)
            return mapped;
    }
    return order;
}

void VykAxisConverter::ConvertBox(double min[3], double max[3]) const
{
    // Results are gathered apart because a permuted write into min or max could destroy a
    // component not yet read.
    double newMin[3] = {0.0, 0.0, 0.0};
    double newMax[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        newMin[GetColumn(i)] = GetSign(i) * min[i];
        newMax[GetColumn(i)] = GetSign(i) * max[i];
    }
    for (int i = 0; i < 3; ++i) {
        // Negation reverses a pair: -1 and 4 become 1 and -4, and the swap restores -4 and 1.
        if (newMin[i] > newMax[i])
            std::swap(newMin[i], newMax[i]);
        min[i] = newMin[i];
        max[i] = newMax[i];
    }
}

void VykAxisConverter::ClassifyProbe(const VykVector4& probe, VykAxisMap& out)
{
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            // Component k belongs to source axis j when its magnitude is near j + 1. The tolerance
            // is below one half, so no value matches two axes: -1.97 gives axis 1, negated. An
            // axis without a match leaves its entries in out untouched.
            if (std::fabs(std::fabs(probe[k]) - (j + 1)) < 0.49) {
                out.targetIndex[j] = k;
                out.negated[j] = probe[k] < 0.0;
            }
        }
    }
}

void VykAxisConverter::BuildAxisMap(VykAxisMap& out) const
{
    VykVector4 probe(0.0, 0.0, 0.0, 0.0);
    // Each axis carries its own number as magnitude, so position and sign in the probe reveal the
    // whole mapping.
    for (int i = 0; i < 3; ++i)
        probe[GetColumn(i)] = GetSign(i) * (i + 1);
    ClassifyProbe(probe, out);
}

void VykAxisConverter::BuildAxisMapFromEuler(int fromOrder, int toOrder, VykAxisMap& out) const
{
    // At angles of 1, 2 and 3 degrees, rotations about different axes nearly commute, so the
    // converted angles stay close enough to whole numbers for ClassifyProbe, even when the orders
    // differ.
    ClassifyProbe(ConvertEulerWithOrders(VykVector4(1.0, 2.0, 3.0, 0.0), fromOrder, toOrder), out);
}
