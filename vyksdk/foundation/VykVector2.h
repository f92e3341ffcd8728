// The two-component vector of texture coordinates and similar pairs. A plain value.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

// Components x, y. Unlike VykVector4, equality is exact.
class VykVector2 : public VykDouble2 {
public:
    constexpr VykVector2() = default;
    constexpr VykVector2(double x, double y) : VykDouble2(x, y) {}
    constexpr VykVector2(const VykDouble2& v) : VykDouble2(v) {}

    constexpr void Set(double x, double y)
    {
        mData[0] = x;
        mData[1] = y;
    }

    constexpr double& X() { return mData[0]; }
    constexpr double& Y() { return mData[1]; }
    constexpr double X() const { return mData[0]; }
    constexpr double Y() const { return mData[1]; }

    double* Buffer() { return mData; }
    const double* Buffer() const { return mData; }

    constexpr VykVector2 operator+(double s) const { return {X() + s, Y() + s}; }
    constexpr VykVector2 operator-(double s) const { return {X() - s, Y() - s}; }
    constexpr VykVector2 operator*(double s) const { return {X() * s, Y() * s}; }
    constexpr VykVector2 operator/(double s) const { return {X() / s, Y() / s}; }
    constexpr VykVector2& operator+=(double s) { return *this = *this + s; }
    constexpr VykVector2& operator-=(double s) { return *this = *this - s; }
    constexpr VykVector2& operator*=(double s) { return *this = *this * s; }
    constexpr VykVector2& operator/=(double s) { return *this = *this / s; }
    constexpr VykVector2 operator-() const { return {-X(), -Y()}; }

    constexpr VykVector2 operator+(const VykVector2& u) const { return {X() + u.X(), Y() + u.Y()}; }
    constexpr VykVector2 operator-(const VykVector2& u) const { return {X() - u.X(), Y() - u.Y()}; }
    constexpr VykVector2 operator*(const VykVector2& u) const { return {X() * u.X(), Y() * u.Y()}; }
    constexpr VykVector2 operator/(const VykVector2& u) const { return {X() / u.X(), Y() / u.Y()}; }
    constexpr VykVector2& operator+=(const VykVector2& u) { return *this = *this + u; }
    constexpr VykVector2& operator-=(const VykVector2& u) { return *this = *this - u; }
    constexpr VykVector2& operator*=(const VykVector2& u) { return *this = *this * u; }
    constexpr VykVector2& operator/=(const VykVector2& u) { return *this = *this / u; }

    constexpr double DotProduct(const VykVector2& u) const { return X() * u.X() + Y() * u.Y(); }
    constexpr double LengthSquared() const { return DotProduct(*this); }
    double Length() const;
    double Distance(const VykVector2& u) const;
    // Divides x and y by the length (zeroes them for a zero length); returns the length.
    double Normalize();

    constexpr bool operator==(const VykVector2& u) const { return X() == u.X() && Y() == u.Y(); }
    constexpr bool operator!=(const VykVector2& u) const { return !(*this == u); }
    // True when the first count components (0..2) are +0.0; -0.0 is not zero.
    bool IsZero(int count) const;
    // Sets a NaN or infinite x or y to 0.
    void ZeroNonFinite();
};
