// A rotation and a translation coupled in one value (real part, dual part), as used
// by dual-quaternion skinning. A plain value.
#pragma once

#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/foundation/VykVector4.h"

class VykDualQuaternion {
public:
    // Both parts are the identity (0, 0, 0, 1).
    VykDualQuaternion() = default;
    VykDualQuaternion(const VykQuaternion& real, const VykQuaternion& dual) : mReal(real), mDual(dual) {}
    VykDualQuaternion(double rx, double ry, double rz, double rw, double dx, double dy, double dz, double dw)
        : mReal(rx, ry, rz, rw), mDual(dx, dy, dz, dw)
    {
    }
    // Rotation q followed by translation t (x, y, z).
    VykDualQuaternion(const VykQuaternion& q, const VykVector4& t);

    void Set(double rx, double ry, double rz, double rw, double dx, double dy, double dz, double dw)
    {
        mReal.Set(rx, ry, rz, rw);
        mDual.Set(dx, dy, dz, dw);
    }

    VykQuaternion& GetReal() { return mReal; }
    const VykQuaternion& GetReal() const { return mReal; }
    VykQuaternion& GetDual() { return mDual; }
    const VykQuaternion& GetDual() const { return mDual; }
    VykQuaternion GetRotation() const { return mReal; }
    // The translation with w 1.
    VykVector4 GetTranslation() const;

    // Adding or subtracting a scalar changes w of both parts.
    VykDualQuaternion operator+(double s) const { return {mReal + s, mDual + s}; }
    VykDualQuaternion operator-(double s) const { return {mReal - s, mDual - s}; }
    VykDualQuaternion operator*(double s) const { return {mReal * s, mDual * s}; }
    VykDualQuaternion operator/(double s) const { return {mReal / s, mDual / s}; }
    VykDualQuaternion& operator+=(double s) { return *this = *this + s; }
    VykDualQuaternion& operator-=(double s) { return *this = *this - s; }
    VykDualQuaternion& operator*=(double s) { return *this = *this * s; }
    VykDualQuaternion& operator/=(double s) { return *this = *this / s; }
    VykDualQuaternion operator-() const { return {-mReal, -mDual}; }

    VykDualQuaternion operator+(const VykDualQuaternion& d) const { return {mReal + d.mReal, mDual + d.mDual}; }
    VykDualQuaternion operator-(const VykDualQuaternion& d) const { return {mReal - d.mReal, mDual - d.mDual}; }
    // Part by part; Product is the dual-quaternion product.
    VykDualQuaternion operator*(const VykDualQuaternion& d) const { return {mReal * d.mReal, mDual * d.mDual}; }
    VykDualQuaternion operator/(const VykDualQuaternion& d) const { return {mReal / d.mReal, mDual / d.mDual}; }
    VykDualQuaternion& operator+=(const VykDualQuaternion& d) { return *this = *this + d; }
    VykDualQuaternion& operator-=(const VykDualQuaternion& d) { return *this = *this - d; }
    VykDualQuaternion& operator*=(const VykDualQuaternion& d) { return *this = *this * d; }
    VykDualQuaternion& operator/=(const VykDualQuaternion& d) { return *this = *this / d; }

    // (real * real', real * dual' + dual * real').
    VykDualQuaternion Product(const VykDualQuaternion& d) const
    {
        return {mReal * d.mReal, mReal * d.mDual + mDual * d.mReal};
    }
    // The product with (identity, (v.x, v.y, v.z, 0)).
    VykDualQuaternion operator*(const VykVector4& v) const
    {
        return {mReal, mReal * VykQuaternion(v.X(), v.Y(), v.Z(), 0.0) + mDual};
    }

    // Scales both parts so the real part has unit length; a real part of length
    // 2^-52 or less leaves the value unchanged.
    void Normalize();
    // In place; unchanged when the real part's squared length is 2^-52 or less.
    void Inverse();
    void QuaternionConjugate()
    {
        mReal.Conjugate();
        mDual.Conjugate();
    }
    void DualConjugate() { mDual = -mDual; }
    void CombinedConjugate()
    {
        QuaternionConjugate();
        DualConjugate();
    }
    // p rotated and then translated; w 1.
    VykVector4 TransformPoint(const VykVector4& p) const;

    // Both parts within 1e-6 per component.
    bool operator==(const VykDualQuaternion& d) const { return mReal == d.mReal && mDual == d.mDual; }
    bool operator!=(const VykDualQuaternion& d) const { return !(*this == d); }

private:
    VykQuaternion mReal;
    VykQuaternion mDual;
};
