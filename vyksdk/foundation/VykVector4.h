// Double-precision tuples and the four-component vector that carries positions,
// directions, Euler angles and scalings. Plain values: no heap, no virtuals.
#pragma once

class VykQuaternion;

inline constexpr double kVykDegreesToRadians = 0.017453292519943295;
inline constexpr double kVykRadiansToDegrees = 57.29577951308232;

// Plain storage of two, three and four doubles, element 0 first; zeros by default.
struct VykDouble2 {
    double mData[2] = {0.0, 0.0};

    constexpr VykDouble2() = default;
    constexpr VykDouble2(double a, double b) : mData{a, b} {}
    constexpr double& operator[](int i) { return mData[i]; }
    constexpr const double& operator[](int i) const { return mData[i]; }
};

struct VykDouble3 {
    double mData[3] = {0.0, 0.0, 0.0};

    constexpr VykDouble3() = default;
    constexpr VykDouble3(double a, double b, double c) : mData{a, b, c} {}
    constexpr double& operator[](int i) { return mData[i]; }
    constexpr const double& operator[](int i) const { return mData[i]; }
};

// Also the row type of the 4x4 matrices.
struct VykDouble4 {
    double mData[4] = {0.0, 0.0, 0.0, 0.0};

    constexpr VykDouble4() = default;
    constexpr VykDouble4(double a, double b, double c, double d) : mData{a, b, c, d} {}
    constexpr double& operator[](int i) { return mData[i]; }
    constexpr const double& operator[](int i) const { return mData[i]; }
};

// Components x, y, z, w. Arithmetic works on all four components; the geometric
// operations (dot, cross, lengths, normalising, equality) use x, y and z only.
class VykVector4 : public VykDouble4 {
public:
    constexpr VykVector4() = default;
    constexpr VykVector4(double x, double y, double z, double w) : VykDouble4(x, y, z, w) {}
    // A three-tuple is a point: w becomes 1.
    constexpr VykVector4(const VykDouble3& v) : VykDouble4(v[0], v[1], v[2], 1.0) {}
    constexpr VykVector4(const VykDouble4& v) : VykDouble4(v) {}

    constexpr void Set(double x, double y, double z, double w)
    {
        mData[0] = x;
        mData[1] = y;
        mData[2] = z;
        mData[3] = w;
    }

    constexpr double& X() { return mData[0]; }
    constexpr double& Y() { return mData[1]; }
    constexpr double& Z() { return mData[2]; }
    constexpr double& W() { return mData[3]; }
    constexpr double X() const { return mData[0]; }
    constexpr double Y() const { return mData[1]; }
    constexpr double Z() const { return mData[2]; }
    constexpr double W() const { return mData[3]; }

    double* Buffer() { return mData; }
    const double* Buffer() const { return mData; }

    constexpr VykVector4 operator+(double s) const { return {X() + s, Y() + s, Z() + s, W() + s}; }
    constexpr VykVector4 operator-(double s) const { return {X() - s, Y() - s, Z() - s, W() - s}; }
    constexpr VykVector4 operator*(double s) const { return {X() * s, Y() * s, Z() * s, W() * s}; }
    constexpr VykVector4 operator/(double s) const { return {X() / s, Y() / s, Z() / s, W() / s}; }
    constexpr VykVector4& operator+=(double s) { return *this = *this + s; }
    constexpr VykVector4& operator-=(double s) { return *this = *this - s; }
    constexpr VykVector4& operator*=(double s) { return *this = *this * s; }
    constexpr VykVector4& operator/=(double s) { return *this = *this / s; }
    constexpr VykVector4 operator-() const { return {-X(), -Y(), -Z(), -W()}; }

    constexpr VykVector4 operator+(const VykVector4& u) const { return {X() + u.X(), Y() + u.Y(), Z() + u.Z(), W() + u.W()}; }
    constexpr VykVector4 operator-(const VykVector4& u) const { return {X() - u.X(), Y() - u.Y(), Z() - u.Z(), W() - u.W()}; }
    constexpr VykVector4 operator*(const VykVector4& u) const { return {X() * u.X(), Y() * u.Y(), Z() * u.Z(), W() * u.W()}; }
    constexpr VykVector4 operator/(const VykVector4& u) const { return {X() / u.X(), Y() / u.Y(), Z() / u.Z(), W() / u.W()}; }
    constexpr VykVector4& operator+=(const VykVector4& u) { return *this = *this + u; }
    constexpr VykVector4& operator-=(const VykVector4& u) { return *this = *this - u; }
    constexpr VykVector4& operator*=(const VykVector4& u) { return *this = *this * u; }
    constexpr VykVector4& operator/=(const VykVector4& u) { return *this = *this / u; }

    constexpr double DotProduct(const VykVector4& u) const { return X() * u.X() + Y() * u.Y() + Z() * u.Z(); }
    // The result's w is 1.
    constexpr VykVector4 CrossProduct(const VykVector4& u) const
    {
        return {Y() * u.Z() - Z() * u.Y(), Z() * u.X() - X() * u.Z(), X() * u.Y() - Y() * u.X(), 1.0};
    }
    constexpr double LengthSquared() const { return DotProduct(*this); }
    double Length() const;
    double Distance(const VykVector4& u) const;
    // Divides x, y, z by the length (zeroes them for a zero length); returns the length.
    double Normalize();

    // Within 1e-6 on each of x, y, z; w takes no part. A NaN component is never equal.
    bool operator==(const VykVector4& u) const;
    bool operator!=(const VykVector4& u) const { return !(*this == u); }
    // Tolerance 0: byte-wise order of x, y, z (so -0.0 differs from 0.0).
    // Otherwise 1 when any of x, y, z differs by more than the tolerance, else 0.
    int Compare(const VykVector4& u, double tolerance) const;
    // True when the first count components (0..4) are +0.0; -0.0 is not zero.
    bool IsZero(int count) const;
    // Sets a NaN or infinite x, y or z to 0; w is left alone.
    void ZeroNonFinite();

    // Becomes the Euler XYZ angles (degrees) of q's rotation, w 0.
    void SetEulerFromQuaternion(const VykQuaternion& q);
    // Euler XYZ angles (degrees) of the rotation taking direction B - A onto C - A;
    // writes x, y, z of angles only. Always true.
    static bool RotationBetween(const VykVector4& a, const VykVector4& b, const VykVector4& c, VykVector4& angles);
};
