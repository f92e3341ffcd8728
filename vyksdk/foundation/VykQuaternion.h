// Rotation quaternions (x, y, z, w with w the scalar part). A plain value.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

// Products are Hamilton products and match the matrix convention: the matrix of
// p * q is (matrix of p) * (matrix of q), both applying q first.
class VykQuaternion {
public:
    constexpr VykQuaternion() = default;
    constexpr VykQuaternion(double x, double y, double z, double w) : mData{x, y, z, w} {}
    // Rotation of angle degrees about the x, y, z of axis (not normalised first),
    // then normalised as a whole.
    VykQuaternion(const VykVector4& axis, double angle) { SetAxisAngle(axis, angle); }

    constexpr void Set(double x, double y, double z, double w)
    {
        mData[0] = x;
        mData[1] = y;
        mData[2] = z;
        mData[3] = w;
    }
    void SetAxisAngle(const VykVector4& axis, double angle);

    constexpr double& operator[](int i) { return mData[i]; }
    constexpr const double& operator[](int i) const { return mData[i]; }
    constexpr double GetAt(int i) const { return mData[i]; }
    constexpr void SetAt(int i, double value) { mData[i] = value; }
    constexpr double X() const { return mData[0]; }
    constexpr double Y() const { return mData[1]; }
    constexpr double Z() const { return mData[2]; }
    constexpr double W() const { return mData[3]; }
    double* Buffer() { return mData; }
    const double* Buffer() const { return mData; }

    // Adding or subtracting a scalar changes w only.
    constexpr VykQuaternion operator+(double s) const { return {X(), Y(), Z(), W() + s}; }
    constexpr VykQuaternion operator-(double s) const { return {X(), Y(), Z(), W() - s}; }
    constexpr VykQuaternion operator*(double s) const { return {X() * s, Y() * s, Z() * s, W() * s}; }
    constexpr VykQuaternion operator/(double s) const { return *this * (1.0 / s); }
    constexpr VykQuaternion& operator+=(double s) { return *this = *this + s; }
    constexpr VykQuaternion& operator-=(double s) { return *this = *this - s; }
    constexpr VykQuaternion& operator*=(double s) { return *this = *this * s; }
    constexpr VykQuaternion& operator/=(double s) { return *this = *this / s; }
    constexpr VykQuaternion operator-() const { return {-X(), -Y(), -Z(), -W()}; }

    constexpr VykQuaternion operator+(const VykQuaternion& p) const { return {X() + p.X(), Y() + p.Y(), Z() + p.Z(), W() + p.W()}; }
    constexpr VykQuaternion operator-(const VykQuaternion& p) const { return {X() - p.X(), Y() - p.Y(), Z() - p.Z(), W() - p.W()}; }
    constexpr VykQuaternion operator*(const VykQuaternion& p) const
    {
        return {W() * p.X() + X() * p.W() + Y() * p.Z() - Z() * p.Y(),
                W() * p.Y() - X() * p.Z() + Y() * p.W() + Z() * p.X(),
                W() * p.Z() + X() * p.Y() - Y() * p.X() + Z() * p.W(),
                W() * p.W() - X() * p.X() - Y() * p.Y() - Z() * p.Z()};
    }
    // this * (inverse of p).
    VykQuaternion operator/(const VykQuaternion& p) const;
    constexpr VykQuaternion& operator+=(const VykQuaternion& p) { return *this = *this + p; }
    constexpr VykQuaternion& operator-=(const VykQuaternion& p) { return *this = *this - p; }
    constexpr VykQuaternion& operator*=(const VykQuaternion& p) { return *this = *this * p; }
    VykQuaternion& operator/=(const VykQuaternion& p) { return *this = *this / p; }

    constexpr double DotProduct(const VykQuaternion& p) const { return X() * p.X() + Y() * p.Y() + Z() * p.Z() + W() * p.W(); }
    double Length() const;
    // Divides by the length; a length of 2^-52 or less makes all four components 0.
    void Normalize();
    // In place: x, y, z negated.
    constexpr void Conjugate()
    {
        mData[0] = -mData[0];
        mData[1] = -mData[1];
        mData[2] = -mData[2];
    }
    // In place; a squared length of 2^-52 or less makes all four components 0.
    void Inverse();
    // Power of a unit quaternion: the rotation angle, taken along the shorter
    // arc (at most 180 degrees), scaled by t, the axis kept.
    void Scale(double t);

    // Spherical interpolation from this (t = 0) to other (t = 1) along the shorter arc.
    VykQuaternion Slerp(const VykQuaternion& other, double t) const;

    // The "Spheric XYZ" parametrisation of three angles in degrees; normalised.
    void ComposeSphericXYZ(const VykVector4& angles);
    // The angles ComposeSphericXYZ was given, w 0.
    VykVector4 DecomposeSphericXYZ() const;
    // Euler XYZ angles in degrees of this rotation, w 0.
    VykVector4 ToEulerXYZ() const;

    // The unnormalised rotation taking direction a onto direction b (x, y, z of each).
    void SetShortestArc(const VykVector4& a, const VykVector4& b);

    // Every component within 1e-6; a NaN component is never equal.
    bool operator==(const VykQuaternion& p) const { return Compare(p, 1e-6) == 0; }
    bool operator!=(const VykQuaternion& p) const { return !(*this == p); }
    // Tolerance 0: byte-wise order of the four doubles. Otherwise 1 when any
    // component differs by more than the tolerance, else 0.
    int Compare(const VykQuaternion& p, double tolerance) const;

private:
    double mData[4] = {0.0, 0.0, 0.0, 1.0};
};
