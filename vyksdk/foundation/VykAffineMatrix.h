// Affine transforms (translation, rotation, scaling) as 4x4 double matrices, and the
// six Euler rotation orders. Plain values.
#pragma once

#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/foundation/VykVector4.h"

// Four rows of four doubles, stored row after row; element (r, c) is column c of
// row r. All zeros by default. Shared storage of VykAffineMatrix and VykMatrix.
struct VykDouble4x4 {
    VykDouble4 mRows[4];

    constexpr VykDouble4& operator[](int row) { return mRows[row]; }
    constexpr const VykDouble4& operator[](int row) const { return mRows[row]; }
};

// Rotation orders: the rotation about the first named axis is applied first.
enum VykEulerOrder : int {
    eVykEulerXYZ = 0,
    eVykEulerXZY = 1,
    eVykEulerYZX = 2,
    eVykEulerYXZ = 3,
    eVykEulerZXY = 4,
    eVykEulerZYX = 5,
};
inline constexpr int kVykEulerOrderCount = 6;

// An order outside 0..5 is treated as 0 by every function taking one.
int VykEulerOrderCode(int order);
// The order's axes (0 X, 1 Y, 2 Z) in application order.
void VykEulerOrderAxes(int order, int& i, int& j, int& k);
const char* VykEulerOrderName(int order);
// True for the odd orders XZY, YXZ, ZYX.
bool VykEulerOrderParity(int order);
// True for an order that repeats an axis (none of the six does).
bool VykEulerOrderRepetition(int order);

// Points are row vectors: p' = x * row 0 + y * row 1 + z * row 2 + row 3. Rows 0 to 2
// are the rotation rows times the scaling (fourth element 0), row 3 the translation
// (fourth element 1). A * B applies B first. Angles are degrees.
class VykAffineMatrix : public VykDouble4x4 {
public:
    // The identity.
    VykAffineMatrix() { SetIdentity(); }
    // Translation, Euler XYZ rotation and scaling.
    VykAffineMatrix(const VykVector4& t, const VykVector4& r, const VykVector4& s) { SetTRS(t, r, s); }
    VykAffineMatrix(const VykVector4& t, const VykQuaternion& q, const VykVector4& s);
    // The rotation rows are x, y, z of rows 0 to 2 of m.
    VykAffineMatrix(const VykVector4& t, const VykAffineMatrix& m, const VykVector4& s);

    double Get(int row, int column) const { return mRows[row][column]; }
    VykVector4 GetRow(int i) const { return mRows[i]; }
    VykVector4 GetColumn(int i) const { return {mRows[0][i], mRows[1][i], mRows[2][i], mRows[3][i]}; }
    void SetRow(int i, const VykVector4& v) { mRows[i] = v; }
    // Writes x, y, z of row 3 only.
    void SetTranslationRow(const VykVector4& v)
    {
        mRows[3][0] = v.X();
        mRows[3][1] = v.Y();
        mRows[3][2] = v.Z();
    }
    double* Buffer() { return &mRows[0][0]; }
    const double* Buffer() const { return &mRows[0][0]; }

    // Inline: every default-made matrix starts here. Row by row, so that it
    // compiles to plain stores rather than a loop with a test per element.
    void SetIdentity()
    {
        mRows[0] = VykDouble4(1.0, 0.0, 0.0, 0.0);
        mRows[1] = VykDouble4(0.0, 1.0, 0.0, 0.0);
        mRows[2] = VykDouble4(0.0, 0.0, 1.0, 0.0);
        mRows[3] = VykDouble4(0.0, 0.0, 0.0, 1.0);
    }
    VykAffineMatrix Transpose() const;

    // Translation, w 0.
    VykVector4 GetT() const { return {mRows[3][0], mRows[3][1], mRows[3][2], 0.0}; }
    // Row lengths, all three negated for a left-handed matrix; w 0.
    VykVector4 GetS() const;
    // Euler XYZ angles of the rotation with the scaling removed; w 0.
    VykVector4 GetR() const;
    VykQuaternion GetQ() const;
    // Euler XYZ angles of the 3x3 part as it stands; w 0.
    VykVector4 RotationToEulerXYZ() const;

    void SetTRS(const VykVector4& t, const VykVector4& r, const VykVector4& s);
    // Each replaces one part and rebuilds from translation, rotation and signed
    // scaling; any shear is dropped.
    void SetT(const VykVector4& t);
    void SetR(const VykVector4& r);
    void SetS(const VykVector4& s);
    void SetQ(const VykQuaternion& q);

    // Write the nine rotation elements only.
    void SetRotationEulerXYZ(const VykVector4& r);
    void SetRotationQuaternion(const VykQuaternion& q);
    // The quaternion of the 3x3 part as it stands (not normalised).
    VykQuaternion GetRotationQuaternion() const;

    // Identity, then the rotation of angles (about i, j, k of the order, i first).
    void SetROrdered(const VykVector4& angles, int order);
    // The angles (about i, j, k of the order) of the 3x3 part as it stands; w 0.
    VykVector4 GetROrdered(int order) const;

    // The process-wide tolerance of the degenerate case of the Euler XYZ extraction
    // (2^-19 at start-up). Set it before concurrent use.
    static void SetEulerTolerance(double tolerance);
    static double GetEulerTolerance();

    // Column 3 of the result is (0, 0, 0, 1).
    VykAffineMatrix operator*(const VykAffineMatrix& b) const;
    // Keeps this matrix's column 3.
    VykAffineMatrix& operator*=(const VykAffineMatrix& b);
    // All 16 elements negated.
    VykAffineMatrix operator-() const;
    // The nine rotation elements scaled; the result has no translation.
    VykAffineMatrix operator*(double s) const;
    VykAffineMatrix operator/(double s) const { return *this * (1.0 / s); }
    // The nine rotation elements scaled; the translation is kept.
    VykAffineMatrix& operator*=(double s);
    VykAffineMatrix& operator/=(double s) { return *this *= 1.0 / s; }

    // x, y, z transformed as a point; w copied from p.
    VykVector4 MultT(const VykVector4& p) const
    {
        VykVector4 result;
        for (int c = 0; c < 3; ++c)
            result[c] = p[0] * mRows[0][c] + p[1] * mRows[1][c] + p[2] * mRows[2][c] + mRows[3][c];
        result[3] = p[3];
        return result;
    }
    // GetR of this * (the rotation of Euler XYZ angles r).
    VykVector4 MultR(const VykVector4& r) const;
    // GetRotationQuaternion of this, times q.
    VykQuaternion MultQ(const VykQuaternion& q) const;
    // GetS of this * (the scaling s).
    VykVector4 MultS(const VykVector4& s) const;

    // The identity when the 3x3 part is singular (|det| <= 2^-52 once it is
    // divided by its largest element, so the test does not depend on its size)
    // or no finite inverse exists.
    VykAffineMatrix Inverse() const;
    // Inverse of a matrix whose 3x3 part is a rotation SetRotationEulerXYZ
    // made from finite angles and whose row 3 is finite: the very bits
    // Inverse gives, without its tests for a singular or overflowing matrix,
    // which such a matrix never meets (its determinant is 1 within rounding,
    // no element exceeds 1).
    VykAffineMatrix InverseOfRotation() const;
    // A pure rotation interpolated from GetQ of this (t = 0) to that of other (t = 1).
    VykAffineMatrix Slerp(const VykAffineMatrix& other, double t) const;

    // Every element within 1e-6; a NaN element is never equal.
    bool operator==(const VykAffineMatrix& other) const { return Compare(other, 1e-6) == 0; }
    bool operator!=(const VykAffineMatrix& other) const { return !(*this == other); }
    // Tolerance 0: byte-wise order of the 16 doubles. Otherwise 0 when every element
    // differs by at most the tolerance, else 1.
    int Compare(const VykDouble4x4& other, double tolerance) const;
    bool IsIdentity(double tolerance) const;

    // Of the 3x3 part.
    double Determinant() const;
    bool IsRightHanded() const;
    // Rows 0 to 2 (x, y, z) times s.x, s.y, s.z.
    void ScaleRows(const VykVector4& s);
};

// Shared by VykAffineMatrix and VykMatrix: byte-wise order for tolerance 0, else 0
// when every element lies within the tolerance (NaN never does), else 1.
int VykCompareDouble4x4(const VykDouble4x4& a, const VykDouble4x4& b, double tolerance);
