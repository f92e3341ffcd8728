/*
 * Does the arithmetic of general 4x4 matrices whose row 3 holds the translation. The setters from
 * translation, rotation and scaling build an affine matrix and convert it. The operators, the
 * transpose and the inverse fill a separate result, so the assigning forms can take the same
 * matrix on both sides, as in a *= a. Both GetElements forms rest on DecomposeShear and differ
 * only in how they read the rotation it returns.
 */
#include "vyksdk/foundation/VykMatrix.h"

#include <cmath>
#include <utility>

namespace vyk_matrix_detail {

// a / b, or 0 when b is 0 (a degenerate axis has no shear to report).
double ShearRatio(double a, double b)
{
    return b == 0.0 ? 0.0 : a / b;
}

} // namespace vyk_matrix_detail

VykMatrix::VykMatrix(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13,
                     double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33)
{
    mRows[0] = VykDouble4(m00, m01, m02, m03);
    mRows[1] = VykDouble4(m10, m11, m12, m13);
    mRows[2] = VykDouble4(m20, m21, m22, m23);
    mRows[3] = VykDouble4(m30, m31, m32, m33);
}

void VykMatrix::SetTRS(const VykVector4& t, const VykVector4& r, const VykVector4& s)
{
    *this = VykAffineMatrix(t, r, s);
}

void VykMatrix::SetTQS(const VykVector4& t, const VykQuaternion& q, const VykVector4& s)
{
    *this = VykAffineMatrix(t, q, s);
}

void VykMatrix::SetIdentity()
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            mRows[r][c] = r == c ? 1.0 : 0.0;
    }
}

VykMatrix VykMatrix::Transpose() const
{
    VykMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r][c] = mRows[c][r];
    }
    return result;
}

// Each row of b is multiplied by this matrix, so a point p goes through as (p * b) * a. Swapping
// the operands in the sum would reverse the order of the transforms.
VykMatrix VykMatrix::operator*(const VykMatrix& b) const
{
    const VykMatrix& a = *this;
    VykMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r][c] = b[r][0] * a[0][c] + b[r][1] * a[1][c] + b[r][2] * a[2][c] + b[r][3] * a[3][c];
    }
    return result;
}

VykMatrix VykMatrix::operator+(const VykMatrix& b) const
{
    VykMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r][c] = mRows[r][c] + b[r][c];
    }
    return result;
}

VykMatrix VykMatrix::operator-(const VykMatrix& b) const
{
    VykMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r][c] = mRows[r][c] - b[r][c];
    }
    return result;
}

VykMatrix VykMatrix::operator*(double s) const
{
    VykMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r][c] = mRows[r][c] * s;
    }
    return result;
}

VykMatrix VykMatrix::Inverse() const
{
    // Work on the transpose, so each step pivots among the elements of one stored
    // row. Row r of the inverse is the solution x of a x = e_r.
    double a[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            a[r][c] = mRows[c][r];
    }
    // Remembers which row of the transpose ended up at each place, so that the right-hand sides
    // can be reordered the same way when solving.
    int permutation[4] = {0, 1, 2, 3};
    for (int k = 0; k < 4; ++k) {
        int pivotRow = k;
        for (int r = k + 1; r < 4; ++r) {
            if (std::fabs(a[r][k]) > std::fabs(a[pivotRow][k]))
                pivotRow = r;
        }
        const double pivot = a[pivotRow][k];
        if (pivot == 0.0 || !std::isfinite(pivot))
            return VykMatrix();
        if (pivotRow != k) {
            // All four columns are swapped, because those left of k hold multipliers that must
            // move with their row.
            for (int c = 0; c < 4; ++c)
                std::swap(a[k][c], a[pivotRow][c]);
            std::swap(permutation[k], permutation[pivotRow]);
        }
        for (int r = k + 1; r < 4; ++r) {
            // The multiplier is kept where the elimination would leave a zero. Afterwards the
            // lower triangle holds the multipliers, with an implied diagonal of 1, and the upper
            // triangle holds the reduced rows.
            a[r][k] /= pivot;
            for (int c = k + 1; c < 4; ++c)
                a[r][c] -= a[r][k] * a[k][c];
        }
    }

    VykMatrix result;
    for (int column = 0; column < 4; ++column) {
        double x[4];
        // Forward substitution through the multipliers; there is no division, as their diagonal is
        // 1.
        for (int r = 0; r < 4; ++r) {
            double sum = permutation[r] == column ? 1.0 : 0.0;
            for (int c = 0; c < r; ++c)
                sum -= a[r][c] * x[c];
            x[r] = sum;
        }
        // Back substitution from the last unknown up. The diagonal holds the pivots, already
        // checked to be finite and not zero.
        for (int r = 3; r >= 0; --r) {
            double sum = x[r];
            for (int c = r + 1; c < 4; ++c)
                sum -= a[r][c] * x[c];
            x[r] = sum / a[r][r];
        }
        for (int c = 0; c < 4; ++c) {
            // A tiny pivot can still overflow; an infinite inverse is no inverse.
            if (!std::isfinite(x[c]))
                return VykMatrix();
            result[column][c] = x[c];
        }
    }
    return result;
}

double VykMatrix::Determinant() const
{
    const VykMatrix& a = *this;
    // Expanded along column 0. A non-zero result does not promise an inverse: the identity with
    // element (3, 3) set to 0 gives 1 here, yet Inverse finds a zero pivot.
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[1][0] * (a[0][1] * a[2][2] - a[0][2] * a[2][1]) +
           a[2][0] * (a[0][1] * a[1][2] - a[0][2] * a[1][1]);
}

VykVector4 VykMatrix::MultNormalize(const VykVector4& p) const
{
    // The w of p is not read; row 3 is added whole, as for w = 1.
    double image[4];
    for (int c = 0; c < 4; ++c)
        image[c] = p.X() * mRows[0][c] + p.Y() * mRows[1][c] + p.Z() * mRows[2][c] + mRows[3][c];
    const double k = 1.0 / image[3];
    return {image[0] * k, image[1] * k, image[2] * k, 1.0};
}

// Gram-Schmidt on rows 0 to 2, in that order. Rows (2, 0, 0), (3, 4, 0), (0, 0, 5) give scales 2,
// 4, 5: row 1 has 3 along the first axis, which is removed and reported as xy shear 3 / 4 = 0.75.
VykAffineMatrix VykMatrix::DecomposeShear(VykVector4& t, VykVector4& shear, VykVector4& s, double& sign) const
{
    using vyk_matrix_detail::ShearRatio;
    t.Set(mRows[3][0], mRows[3][1], mRows[3][2], 1.0);

    VykVector4 r0 = mRows[0];
    VykVector4 r1 = mRows[1];
    VykVector4 r2 = mRows[2];

    s[0] = r0.Normalize();

    const double h = r0.DotProduct(r1);
    r1 -= r0 * h;
    s[1] = r1.Normalize();
    shear[0] = ShearRatio(h, s[1]);

    // Both projections are taken before r2 changes; r0 and r1 are perpendicular by now, so neither
    // disturbs the other.
    const double b = r2.DotProduct(r0);
    const double c = r2.DotProduct(r1);
    r2 -= r0 * b + r1 * c;
    s[2] = r2.Normalize();
    shear[1] = ShearRatio(b, s[2]);
    shear[2] = ShearRatio(c, s[2]);

    VykAffineMatrix rotation;
    rotation.SetRow(0, r0);
    rotation.SetRow(1, r1);
    rotation.SetRow(2, r2);

    // The scaling stays positive; a mirrored frame is turned into a rotation and
    // the reflection reported in the sign. A flat frame reports no reflection.
    const double d = rotation.Determinant();
    sign = 1.0;
    if (d < 0.0) {
        sign = -1.0;
        // Negating three axes flips the sign of the determinant, since three is odd.
        rotation = -rotation;
        rotation[3][3] = 1.0;
    }
    return rotation;
}

void VykMatrix::GetElements(VykVector4& t, VykQuaternion& rotation, VykVector4& shear, VykVector4& s,
                            double& sign) const
{
    rotation = DecomposeShear(t, shear, s, sign).GetQ();
}

void VykMatrix::GetElements(VykVector4& t, VykVector4& rotation, VykVector4& shear, VykVector4& s,
                            double& sign) const
{
    rotation = DecomposeShear(t, shear, s, sign).GetR();
}

// With forward (0, 0, 1) and up (0, 1, 0), side is (1, 0, 0). Forward must not be zero or parallel
// to up, or there is no side direction.
void VykMatrix::SetView(const VykVector4& eye, const VykVector4& forward, const VykVector4& up)
{
    VykVector4 f = forward;
    f.Normalize();
    VykVector4 side = up.CrossProduct(f);
    side.Normalize();
    // Needs no normalizing: f and side are perpendicular unit vectors.
    const VykVector4 upward = f.CrossProduct(side);

    SetColumn(0, {side.X(), side.Y(), side.Z(), -side.DotProduct(eye)});
    SetColumn(1, {upward.X(), upward.Y(), upward.Z(), -upward.DotProduct(eye)});
    SetColumn(2, {f.X(), f.Y(), f.Z(), -f.DotProduct(eye)});
    SetColumn(3, {0.0, 0.0, 0.0, 1.0});
}
