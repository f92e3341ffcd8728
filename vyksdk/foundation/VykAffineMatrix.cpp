/*
 * Builds affine transforms from translation, rotation and scaling, takes them apart again, and
 * multiplies, inverts and compares them. Setters turn Euler angles or a quaternion into nine
 * rotation elements, multiply each row by its scale and add the translation row. Getters run the
 * other way: the handedness gives the sign of the scale, the signed row lengths are divided out,
 * and the angles are read from what remains. Replacing one part of a matrix therefore takes the
 * whole matrix apart and rebuilds it. The one piece of shared mutable state is the Euler
 * tolerance, which decides when the XYZ extraction takes its degenerate branch.
 */
#include "vyksdk/foundation/VykAffineMatrix.h"

#include "vyksdk/foundation/VykComponentLength.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace vyk_affine_matrix_detail {

// Bound on the determinant in IsRegular, applied after the matrix has been divided by its largest
// element.
constexpr double kEpsilon = 2.220446049250313e-16;        // 2^-52
// Bound on the cosine of the middle angle in GetROrdered. It is fixed, so SetEulerTolerance has no
// effect on the ordered extraction.
constexpr double kOrderedGimbalLimit = 3.552713678800501e-15; // 2^-48
// Below this a triple product of rows near unit size is rounding noise.
constexpr double kUnitProductNoise = 1e-12;

// Relaxed atomic: a plain load on the platforms we build for, and no data race
// when one thread sets the tolerance while others read it.
std::atomic<double> gEulerTolerance{1.9073486328125e-06}; // 2^-19

// One rotation order: i, j and k are the axes in the order they are applied. The code is twice the
// order's index, so the parity bit is the index's lowest bit: order 3 (YXZ) has code 6, binary
// 110, and is odd.
struct EulerOrderInfo {
    const char* name;
    int i;
    int j;
    int k;
    int code; // bit 1: odd parity; bit 0: repeated axis
};

// Indexed by the VykEulerOrder value, so the rows must stay in the order of that enum.
constexpr EulerOrderInfo kEulerOrders[kVykEulerOrderCount] = {
    {"XYZ", 0, 1, 2, 0}, {"XZY", 0, 2, 1, 2}, {"YZX", 1, 2, 0, 4},
    {"YXZ", 1, 0, 2, 6}, {"ZXY", 2, 0, 1, 8}, {"ZYX", 2, 1, 0, 10},
};

// The range check shared by the order functions; with it, an index such as -1 or 6 reads the XYZ
// row instead of memory outside the table.
const EulerOrderInfo& OrderInfo(int order)
{
    if (order < 0 || order >= kVykEulerOrderCount)
        order = 0;
    return kEulerOrders[order];
}

// Leaves out the fourth element, so whatever stands in column 3 does not count towards a scale.
double RowLength(const VykDouble4& row)
{
    return VykComponentLength({row[0], row[1], row[2]});
}

// The rotation rows of Euler XYZ angles in degrees (X applied first).
void EulerXYZRows(const VykVector4& r, double rows[3][3])
{
    // For row vectors the result is the product of the X, Y and Z rotations in that order. With rz
    // = 90 and the others 0, row 0 becomes (0, 1, 0) and row 1 (-1, 0, 0), so a point on the X
    // axis moves to the Y axis. RotationToEulerXYZ reads these same elements back, so the two must
    // change together.
    const double rx = r.X() * kVykDegreesToRadians;
    const double ry = r.Y() * kVykDegreesToRadians;
    const double rz = r.Z() * kVykDegreesToRadians;
    const double cx = std::cos(rx), sx = std::sin(rx);
    const double cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);
    rows[0][0] = cy * cz;
    rows[0][1] = cy * sz;
    rows[0][2] = -sy;
    rows[1][0] = sx * sy * cz - cx * sz;
    rows[1][1] = sx * sy * sz + cx * cz;
    rows[1][2] = sx * cy;
    rows[2][0] = cx * sy * cz + sx * sz;
    rows[2][1] = cx * sy * sz - sx * cz;
    rows[2][2] = cx * cy;
}

// Rows 0 to 2 from rotation rows times the scaling, row 3 from the translation.
void Compose(VykDouble4x4& m, const VykVector4& t, const double rows[3][3], const VykVector4& s)
{
    // Each scale factor multiplies a whole row, which scales a point along its own axes before it
    // is rotated.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r][c] = rows[r][c] * s[r];
        m[r][3] = 0.0;
    }
    m[3] = VykDouble4(t.X(), t.Y(), t.Z(), 1.0);
}

// The 3x3 part is regular relative to its own size: divided by its largest
// element, its determinant exceeds 2^-52 in magnitude. A uniform scaling of
// 1e-6 is then as regular as one of 1, and a flat matrix is singular at any
// size.
bool IsRegular(const VykDouble4x4& a)
{
    double size = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // This test has to come before fmax, which drops a NaN operand and would let the
            // element pass unnoticed.
            if (!std::isfinite(a[r][c]))
                return false;
            size = std::fmax(size, std::fabs(a[r][c]));
        }
    }
    // An all-zero part would turn the division below into NaN.
    if (size == 0.0)
        return false;
    double n[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            n[r][c] = a[r][c] / size;
    }
    // Expanded along the first column. A scaling of (1e-6, 1e-6, 1e-6) becomes the identity here,
    // with determinant 1, while (1, 1, 1e-17) keeps 1e-17 and counts as singular, so a very uneven
    // scaling can be refused even though its exact determinant is not zero.
    const double det = n[0][0] * (n[1][1] * n[2][2] - n[1][2] * n[2][1]) -
                       n[1][0] * (n[0][1] * n[2][2] - n[0][2] * n[2][1]) +
                       n[2][0] * (n[0][1] * n[1][2] - n[0][2] * n[1][1]);
    return det > kEpsilon || det < -kEpsilon;
}

// Declared here because the definition stands outside the namespace under its qualified name,
// which needs an earlier declaration.
void InverseByCofactors(const VykAffineMatrix& a, VykAffineMatrix& result);

// Covers the translation row as well, which can overflow in an inverse even when the rotation
// elements do not.
bool AllFinite(const VykDouble4x4& m)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!std::isfinite(m[r][c]))
                return false;
        }
    }
    return true;
}

} // namespace vyk_affine_matrix_detail

int VykEulerOrderCode(int order)
{
    return vyk_affine_matrix_detail::OrderInfo(order).code;
}

void VykEulerOrderAxes(int order, int& i, int& j, int& k)
{
    const vyk_affine_matrix_detail::EulerOrderInfo& info = vyk_affine_matrix_detail::OrderInfo(order);
    i = info.i;
    j = info.j;
    k = info.k;
}

const char* VykEulerOrderName(int order)
{
    return vyk_affine_matrix_detail::OrderInfo(order).name;
}

bool VykEulerOrderParity(int order)
{
    return (VykEulerOrderCode(order) & 2) != 0;
}

bool VykEulerOrderRepetition(int order)
{
    return (VykEulerOrderCode(order) & 1) != 0;
}

int VykCompareDouble4x4(const VykDouble4x4& a, const VykDouble4x4& b, double tolerance)
{
    // The bytes are compared, not the values: 0.0 and -0.0 differ, and two NaNs with the same bits
    // are equal. The sign of the result gives a consistent order for sorting, but not a numeric
    // one.
    if (tolerance == 0.0) {
        const int order = std::memcmp(a.mRows, b.mRows, sizeof(a.mRows));
        return (order > 0) - (order < 0);
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Written as a negated "within" so that a NaN difference counts as unequal. Two equal
            // infinities also differ here, since their difference is NaN.
            if (!(std::fabs(a[r][c] - b[r][c]) <= tolerance))
                return 1;
        }
    }
    return 0;
}

VykAffineMatrix::VykAffineMatrix(const VykVector4& t, const VykQuaternion& q, const VykVector4& s)
{
    // The order matters: SetRotationQuaternion overwrites the nine elements, so scaling first
    // would be lost. The identity supplies the zeros of column 3, which the later steps leave
    // alone.
    SetIdentity();
    SetRotationQuaternion(q);
    ScaleRows(s);
    mRows[3] = VykDouble4(t.X(), t.Y(), t.Z(), 1.0);
}

VykAffineMatrix::VykAffineMatrix(const VykVector4& t, const VykAffineMatrix& m, const VykVector4& s)
{
    // Copied out because Compose takes rows of three elements, while the matrix stores rows of
    // four.
    double rows[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            rows[r][c] = m[r][c];
    }
    vyk_affine_matrix_detail::Compose(*this, t, rows, s);
}

VykAffineMatrix VykAffineMatrix::Transpose() const
{
    // The translation ends up in column 3 of the result, where operator* and MultT do not read it.
    VykAffineMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r][c] = mRows[c][r];
    }
    return result;
}

VykVector4 VykAffineMatrix::GetS() const
{
    using vyk_affine_matrix_detail::RowLength;
    // A mirrored matrix has no record of which axis was flipped, so all three lengths take the
    // minus sign. A scaling of (-1, 1, 1) reads back as (-1, -1, -1), and GetR then reports a half
    // turn about X that makes up the difference.
    const double sign = IsRightHanded() ? 1.0 : -1.0;
    return {sign * RowLength(mRows[0]), sign * RowLength(mRows[1]), sign * RowLength(mRows[2]), 0.0};
}

VykVector4 VykAffineMatrix::GetR() const
{
    // Works on a copy and divides by the same signed lengths GetS returns, so that the rotation
    // and scaling together rebuild an unsheared matrix.
    VykAffineMatrix m = *this;
    const double sign = IsRightHanded() ? 1.0 : -1.0;
    for (int r = 0; r < 3; ++r) {
        const double length = sign * vyk_affine_matrix_detail::RowLength(m[r]);
        // A zero scale leaves no rotation to recover; the row stays zero so the
        // angles come out finite.
        if (length == 0.0)
            continue;
        // Column 3 takes no part in the angles.
        for (int c = 0; c < 3; ++c)
            m[r][c] /= length;
    }
    return m.RotationToEulerXYZ();
}

VykQuaternion VykAffineMatrix::GetQ() const
{
    // Goes through the angles, so scaling and mirroring are gone before the quaternion is taken,
    // and the Euler tolerance has its effect here too.
    VykAffineMatrix rotation;
    rotation.SetRotationEulerXYZ(GetR());
    return rotation.GetRotationQuaternion();
}

VykVector4 VykAffineMatrix::RotationToEulerXYZ() const
{
    const VykAffineMatrix& m = *this;
    // For a rotation this is the cosine of ry, taken as not negative, which keeps ry between -90
    // and 90 degrees.
    const double r = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
    double rx, ry, rz;
    if (r > GetEulerTolerance()) {
        // Both arguments carry the factor cos(ry), which is positive here and cancels in atan2;
        // the same holds for rz.
        rx = std::atan2(m[1][2], m[2][2]);
        ry = std::atan2(-m[0][2], r);
        rz = std::atan2(m[0][1], m[0][0]);
    } else {
        // Near ry = 90 or -90 the X and Z turns act about the same line, and just their
        // combination can be recovered. Z is set to 0 and X takes all of it: angles (30, 90, 10)
        // come back as (20, 90, 0), which is the same rotation.
        rx = std::atan2(-m[2][1], m[1][1]);
        ry = std::atan2(-m[0][2], r);
        rz = 0.0;
    }
    return {rx * kVykRadiansToDegrees, ry * kVykRadiansToDegrees, rz * kVykRadiansToDegrees, 0.0};
}

void VykAffineMatrix::SetTRS(const VykVector4& t, const VykVector4& r, const VykVector4& s)
{
    double rows[3][3];
    vyk_affine_matrix_detail::EulerXYZRows(r, rows);
    vyk_affine_matrix_detail::Compose(*this, t, rows, s);
}

void VykAffineMatrix::SetT(const VykVector4& t)
{
    // GetR and GetS return values, so both are finished before SetTRS overwrites the elements they
    // read.
    SetTRS(t, GetR(), GetS());
}

void VykAffineMatrix::SetR(const VykVector4& r)
{
    SetTRS(GetT(), r, GetS());
}

void VykAffineMatrix::SetS(const VykVector4& s)
{
    SetTRS(GetT(), GetR(), s);
}

void VykAffineMatrix::SetQ(const VykQuaternion& q)
{
    // The quaternion is combined with the present signed scaling in a scratch matrix and read back
    // as angles, so the final rebuild follows the same SetTRS path as SetR. A zero quaternion
    // gives no rotation.
    const VykVector4 t = GetT();
    VykAffineMatrix m;
    m.SetRotationQuaternion(q);
    m.ScaleRows(GetS());
    m.SetTranslationRow(t);
    SetTRS(t, m.GetR(), m.GetS());
}

void VykAffineMatrix::SetRotationEulerXYZ(const VykVector4& r)
{
    double rows[3][3];
    vyk_affine_matrix_detail::EulerXYZRows(r, rows);
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c)
            mRows[i][c] = rows[i][c];
    }
}

void VykAffineMatrix::SetRotationQuaternion(const VykQuaternion& q)
{
    const double x = q.X(), y = q.Y(), z = q.Z(), w = q.W();
    const double norm = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets a quaternion of another length give a true rotation: (0,
    // 0, 2, 2) has norm 8 and s = 0.25, and row 0 becomes (0, 1, 0), a quarter turn about Z. A
    // zero quaternion makes s zero and yields the identity rows.
    const double s = norm == 0.0 ? 0.0 : 2.0 / norm;
    mRows[0][0] = 1.0 - s * (y * y + z * z);
    mRows[0][1] = s * (x * y + w * z);
    mRows[0][2] = s * (x * z - w * y);
    mRows[1][0] = s * (x * y - w * z);
    mRows[1][1] = 1.0 - s * (x * x + z * z);
    mRows[1][2] = s * (y * z + w * x);
    mRows[2][0] = s * (x * z + w * y);
    mRows[2][1] = s * (y * z - w * x);
    mRows[2][2] = 1.0 - s * (x * x + y * y);
}

VykQuaternion VykAffineMatrix::GetRotationQuaternion() const
{
    const VykAffineMatrix& m = *this;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation, trace + 1 is four times w squared, so f is 2w and e is 1 / (4w). A positive
    // trace keeps f above 1, well away from a division by zero.
    if (trace > 0.0) {
        const double f = std::sqrt(trace + 1.0);
        const double e = 0.5 / f;
        return {(m[1][2] - m[2][1]) * e, (m[2][0] - m[0][2]) * e, (m[0][1] - m[1][0]) * e, 0.5 * f};
    }
    // With w small, the component with the largest diagonal element is worked out first, which
    // keeps the divisor f large. For a half turn about X the diagonal is (1, -1, -1): the trace is
    // -1, i is 0, f is 2, and the result is (1, 0, 0, 0).
    int i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i])
        i = 2;
    // j and k follow i cyclically; swapping them would flip the sign of w below.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const double f = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0);
    const double e = 0.5 / f;
    VykQuaternion q;
    q[i] = 0.5 * f;
    q[j] = (m[j][i] + m[i][j]) * e;
    q[k] = (m[i][k] + m[k][i]) * e;
    q[3] = (m[j][k] - m[k][j]) * e;
    return q;
}

void VykAffineMatrix::SetROrdered(const VykVector4& angles, int order)
{
    int i, j, k;
    VykEulerOrderAxes(order, i, j, k);
    double a0 = angles[0], a1 = angles[1], a2 = angles[2];
    // One set of formulas serves all six orders. An odd order lists the axes with the opposite
    // handedness, which reverses the sense of each turn, and negating the angles makes up for it.
    if (VykEulerOrderParity(order)) {
        a0 = -a0;
        a1 = -a1;
        a2 = -a2;
    }
    a0 *= kVykDegreesToRadians;
    a1 *= kVykDegreesToRadians;
    a2 *= kVykDegreesToRadians;
    const double ci = std::cos(a0), si = std::sin(a0);
    const double cj = std::cos(a1), sj = std::sin(a1);
    const double ch = std::cos(a2), sh = std::sin(a2);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;

    // Also clears any translation the matrix had. The elements below are those of EulerXYZRows
    // with X, Y and Z replaced by i, j and k, and angles[0] belongs to axis i: for ZYX it is the
    // turn about Z.
    SetIdentity();
    VykAffineMatrix& m = *this;
    m[i][i] = cj * ch;
    m[j][i] = sj * sc - cs;
    m[k][i] = sj * cc + ss;
    m[i][j] = cj * sh;
    m[j][j] = sj * ss + cc;
    m[k][j] = sj * cs - sc;
    m[i][k] = -sj;
    m[j][k] = cj * si;
    m[k][k] = cj * ci;
}

VykVector4 VykAffineMatrix::GetROrdered(int order) const
{
    int i, j, k;
    VykEulerOrderAxes(order, i, j, k);
    const VykAffineMatrix& m = *this;
    // The cosine of the middle angle, provided the 3x3 part is a pure rotation; scaling is not
    // removed here as it is in GetR.
    const double cy = std::sqrt(m[i][i] * m[i][i] + m[i][j] * m[i][j]);
    double a0, a1, a2;
    if (cy > vyk_affine_matrix_detail::kOrderedGimbalLimit) {
        a0 = std::atan2(m[j][k], m[k][k]);
        a1 = std::atan2(-m[i][k], cy);
        a2 = std::atan2(m[i][j], m[i][i]);
    } else {
        // The first and third turns share an axis here, so the third is set to 0 and the first
        // takes both.
        a0 = std::atan2(-m[k][j], m[j][j]);
        a1 = std::atan2(-m[i][k], cy);
        a2 = 0.0;
    }
    // Undoes the negation SetROrdered applies for odd orders.
    const double factor = VykEulerOrderParity(order) ? -kVykRadiansToDegrees : kVykRadiansToDegrees;
    return {a0 * factor, a1 * factor, a2 * factor, 0.0};
}

void VykAffineMatrix::SetEulerTolerance(double tolerance)
{
    vyk_affine_matrix_detail::gEulerTolerance.store(tolerance, std::memory_order_relaxed);
}

double VykAffineMatrix::GetEulerTolerance()
{
    // Read anew on each extraction, so a change affects later calls of GetR and of the methods
    // that use it.
    return vyk_affine_matrix_detail::gEulerTolerance.load(std::memory_order_relaxed);
}

VykAffineMatrix VykAffineMatrix::operator*(const VykAffineMatrix& b) const
{
    const VykAffineMatrix& a = *this;
    // Row r of the result is row r of b times a's rotation rows (plus a's
    // translation for row 3), written out so that the compiler works on
    // element pairs and stores each row once: the identity a new matrix
    // starts from is never written out. Worked out in locals first: the
    // compiler cannot tell that the result is not an operand.
    const auto times = [&a](const VykDouble4& row, int c) {
        // Column 3 of either operand is left out, so both are taken to be affine whatever it
        // holds.
        return row[0] * a[0][c] + row[1] * a[1][c] + row[2] * a[2][c];
    };
    const double m00 = times(b[0], 0), m01 = times(b[0], 1), m02 = times(b[0], 2);
    const double m10 = times(b[1], 0), m11 = times(b[1], 1), m12 = times(b[1], 2);
    const double m20 = times(b[2], 0), m21 = times(b[2], 1), m22 = times(b[2], 2);
    // The translation of a is added to row 3 alone. With a moving by (1, 0, 0) and b scaling by 2,
    // the product takes x to 2x + 1, which shows that b is applied first.
    const double m30 = times(b[3], 0) + a[3][0], m31 = times(b[3], 1) + a[3][1], m32 = times(b[3], 2) + a[3][2];
    VykAffineMatrix result;
    result[0] = VykDouble4(m00, m01, m02, 0.0);
    result[1] = VykDouble4(m10, m11, m12, 0.0);
    result[2] = VykDouble4(m20, m21, m22, 0.0);
    result[3] = VykDouble4(m30, m31, m32, 1.0);
    return result;
}

VykAffineMatrix& VykAffineMatrix::operator*=(const VykAffineMatrix& b)
{
    // The product is complete before a row is written, so multiplying a matrix by itself works.
    const VykAffineMatrix product = *this * b;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            mRows[r][c] = product[r][c];
    }
    return *this;
}

VykAffineMatrix VykAffineMatrix::operator-() const
{
    // The corner element turns to -1 as well, so the result no longer has the usual column 3.
    VykAffineMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r][c] = -mRows[r][c];
    }
    return result;
}

VykAffineMatrix VykAffineMatrix::operator*(double s) const
{
    VykAffineMatrix result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            result[r][c] = mRows[r][c] * s;
    }
    return result;
}

VykAffineMatrix& VykAffineMatrix::operator*=(double s)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            mRows[r][c] *= s;
    }
    return *this;
}

VykVector4 VykAffineMatrix::MultR(const VykVector4& r) const
{
    VykAffineMatrix rotation;
    rotation.SetRotationEulerXYZ(r);
    // The rotation r acts before this matrix, and GetR then removes the scaling of the product.
    return (*this * rotation).GetR();
}

VykQuaternion VykAffineMatrix::MultQ(const VykQuaternion& q) const
{
    // Unlike MultR, this does not remove scaling first, so the rows should have unit length for
    // the quaternion to describe a rotation.
    return GetRotationQuaternion() * q;
}

VykVector4 VykAffineMatrix::MultS(const VykVector4& s) const
{
    VykAffineMatrix scaling;
    scaling.ScaleRows(s);
    // Multiplies row r by s[r]; the signs then come from the handedness of the product. A matrix
    // with scaling (2, 3, 4) and s = (-1, 1, 1) gives (-2, -3, -4).
    return (*this * scaling).GetS();
}

// The inverse by cofactors over the determinant, the translation carried
// through; result starts as the identity.
void vyk_affine_matrix_detail::InverseByCofactors(const VykAffineMatrix& a, VykAffineMatrix& result)
{
    // The determinant must not be zero, and a and result must be different matrices, since a is
    // still read after result has been partly written. For a scaling of 2 with translation (4, 0,
    // 0), k is 1/8, the diagonal becomes 4/8 = 0.5 and the new translation is -(4 * 0.5) = -2.
    const double k = 1.0 / a.Determinant();
    result[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * k;
    result[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    result[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    result[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * k;
    result[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    result[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    result[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * k;
    result[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    result[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    for (int c = 0; c < 3; ++c)
        result[3][c] = -(a[3][0] * result[0][c] + a[3][1] * result[1][c] + a[3][2] * result[2][c]);
}

VykAffineMatrix VykAffineMatrix::Inverse() const
{
    // Callers cannot tell a failed inverse from a true identity by the result; one that needs to
    // know has to test the matrix itself.
    VykAffineMatrix result;
    if (!vyk_affine_matrix_detail::IsRegular(*this))
        return result;
    // Passing IsRegular is not enough, because the determinant used here is not normalised: a
    // uniform scaling of 1e-110 is regular, yet its determinant underflows to 0 and k becomes
    // infinite.
    vyk_affine_matrix_detail::InverseByCofactors(*this, result);
    // Extreme scales can overflow the cofactors; fall back as for a singular
    // matrix rather than hand out infinities.
    if (!vyk_affine_matrix_detail::AllFinite(result))
        return VykAffineMatrix();
    return result;
}

VykAffineMatrix VykAffineMatrix::InverseOfRotation() const
{
    VykAffineMatrix result;
    vyk_affine_matrix_detail::InverseByCofactors(*this, result);
    return result;
}

VykAffineMatrix VykAffineMatrix::Slerp(const VykAffineMatrix& other, double t) const
{
    VykAffineMatrix result;
    // Both rotations are taken through GetQ, so neither scaling nor mirroring enters the
    // interpolation.
    result.SetRotationQuaternion(GetQ().Slerp(other.GetQ(), t));
    return result;
}

int VykAffineMatrix::Compare(const VykDouble4x4& other, double tolerance) const
{
    return VykCompareDouble4x4(*this, other, tolerance);
}

bool VykAffineMatrix::IsIdentity(double tolerance) const
{
    // Built once, on the first call. With tolerance 0 the match is by bytes, so a -0.0 element
    // makes the answer false.
    static const VykAffineMatrix identity;
    return Compare(identity, tolerance) == 0;
}

double VykAffineMatrix::Determinant() const
{
    const VykAffineMatrix& a = *this;
    // Computed at the matrix's own size, so very large or small scales can overflow or vanish;
    // IsRegular normalises first for that reason.
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[1][0] * (a[0][1] * a[2][2] - a[0][2] * a[2][1]) +
           a[2][0] * (a[0][1] * a[1][2] - a[0][2] * a[1][1]);
}

bool VykAffineMatrix::IsRightHanded() const
{
    const VykVector4 row0 = mRows[0];
    // The sign of the triple product of the rows tells the handedness, and for ordinary scales
    // this answer is enough.
    const double product = row0.CrossProduct(mRows[1]).DotProduct(mRows[2]);
    if (std::isfinite(product) && product != 0.0)
        return product > 0.0;
    // Rows of huge or tiny scale overflow or vanish in the product. Its sign
    // does not change when a row is divided by a positive factor, so the rows
    // are taken again near unit size; a flat matrix stays right-handed.
    VykVector4 rows[3];
    // Each row is divided by its own largest element. A zero row is left alone, and a NaN that
    // fmax skipped stays in the row and shows up in the product below.
    for (int r = 0; r < 3; ++r) {
        rows[r] = mRows[r];
        const double largest = std::fmax(std::fabs(rows[r][0]), std::fmax(std::fabs(rows[r][1]), std::fabs(rows[r][2])));
        if (largest > 0.0 && std::isfinite(largest))
            rows[r] = rows[r] * (1.0 / largest);
    }
    const double scaled = rows[0].CrossProduct(rows[1]).DotProduct(rows[2]);
    // NaN in the rows: not right-handed, as the plain product says.
    if (std::isnan(scaled))
        return false;
    // Rounding can make the product of a flat matrix slightly negative, such as -3e-17; the margin
    // keeps it right-handed, so GetS does not negate its scales.
    return scaled >= -vyk_affine_matrix_detail::kUnitProductNoise;
}

void VykAffineMatrix::ScaleRows(const VykVector4& s)
{
    // Multiplies what is already there, so the rotation has to be set before this call.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            mRows[r][c] *= s[r];
    }
}
