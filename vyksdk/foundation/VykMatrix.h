// The general 4x4 transform matrix: like VykAffineMatrix, but every element counts
// (column 3 included), with a shear decomposition, projective points and view
// matrices. A plain value.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/foundation/VykVector4.h"

// Points are row vectors (x, y, z, 1) times the matrix; A * B applies B first.
class VykMatrix : public VykDouble4x4 {
public:
    // The identity.
    VykMatrix() { SetIdentity(); }
    VykMatrix(const VykAffineMatrix& m) : VykDouble4x4(m) {}
    // Translation, Euler XYZ rotation (degrees) or quaternion, and scaling.
    VykMatrix(const VykVector4& t, const VykVector4& r, const VykVector4& s) { SetTRS(t, r, s); }
    VykMatrix(const VykVector4& t, const VykQuaternion& q, const VykVector4& s) { SetTQS(t, q, s); }
    // The elements in row order: (0, 0), (0, 1) ... (3, 3).
    VykMatrix(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13,
              double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33);

    void SetTRS(const VykVector4& t, const VykVector4& r, const VykVector4& s);
    void SetTQS(const VykVector4& t, const VykQuaternion& q, const VykVector4& s);

    double Get(int row, int column) const { return mRows[row][column]; }
    void Set(int row, int column, double value) { mRows[row][column] = value; }
    VykVector4 GetRow(int i) const { return mRows[i]; }
    VykVector4 GetColumn(int i) const { return {mRows[0][i], mRows[1][i], mRows[2][i], mRows[3][i]}; }
    void SetRow(int i, const VykVector4& v) { mRows[i] = v; }
    void SetColumn(int i, const VykVector4& v)
    {
        for (int r = 0; r < 4; ++r)
            mRows[r][i] = v[r];
    }
    double* Buffer() { return &mRows[0][0]; }
    const double* Buffer() const { return &mRows[0][0]; }

    void SetIdentity();
    VykMatrix Transpose() const;

    // The full 4x4 product.
    VykMatrix operator*(const VykMatrix& b) const;
    VykMatrix& operator*=(const VykMatrix& b) { return *this = *this * b; }
    VykMatrix operator+(const VykMatrix& b) const;
    VykMatrix operator-(const VykMatrix& b) const;
    VykMatrix& operator+=(const VykMatrix& b) { return *this = *this + b; }
    VykMatrix& operator-=(const VykMatrix& b) { return *this = *this - b; }
    VykMatrix operator-() const { return *this * -1.0; }
    // All 16 elements scaled.
    VykMatrix operator*(double s) const;
    VykMatrix& operator*=(double s) { return *this = *this * s; }

    // Gaussian elimination with partial pivoting. The identity when a pivot is zero
    // or no finite inverse exists.
    VykMatrix Inverse() const;
    // Of the 3x3 part.
    double Determinant() const;
    // (p.x, p.y, p.z, 1) times the matrix, divided by the resulting w (not guarded:
    // a point mapped to w = 0 gives infinities); w of the result is 1.
    VykVector4 MultNormalize(const VykVector4& p) const;

    // Decomposes into translation t (w 1), rotation, shear (xy, xz, yz in x, y, z),
    // scaling s and a sign of -1 when the axes are mirrored, else 1. Only x, y, z of
    // shear and s are written. A zero scale gives zero shear terms.
    void GetElements(VykVector4& t, VykQuaternion& rotation, VykVector4& shear, VykVector4& s, double& sign) const;
    // The same with the rotation as Euler XYZ angles in degrees.
    void GetElements(VykVector4& t, VykVector4& rotation, VykVector4& shear, VykVector4& s, double& sign) const;

    // View matrices: a point p maps to (side, up, forward) . (p - eye).
    void SetView(const VykVector4& eye, const VykVector4& forward, const VykVector4& up);
    void SetViewBackward(const VykVector4& eye, const VykVector4& direction, const VykVector4& up)
    {
        SetView(eye, -direction, up);
    }
    void SetViewAt(const VykVector4& eye, const VykVector4& target, const VykVector4& up)
    {
        SetView(eye, target - eye, up);
    }
    void SetViewAtBackward(const VykVector4& eye, const VykVector4& target, const VykVector4& up)
    {
        SetView(eye, eye - target, up);
    }

    // Every element within 1e-6; the other may be a VykAffineMatrix.
    bool operator==(const VykDouble4x4& other) const { return Compare(other, 1e-6) == 0; }
    bool operator!=(const VykDouble4x4& other) const { return !(*this == other); }
    // Two matrices compare without a conversion, so the reversed form is no rival.
    bool operator==(const VykMatrix& other) const { return Compare(other, 1e-6) == 0; }
    bool operator!=(const VykMatrix& other) const { return !(*this == other); }
    // As VykAffineMatrix::Compare, over all 16 elements.
    int Compare(const VykDouble4x4& other, double tolerance) const
    {
        return VykCompareDouble4x4(*this, other, tolerance);
    }

private:
    // Fills all but the rotation; returns the rotation matrix.
    VykAffineMatrix DecomposeShear(VykVector4& t, VykVector4& shear, VykVector4& s, double& sign) const;
};
