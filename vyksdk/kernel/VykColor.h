// An RGBA colour of four doubles, each kept within [0, 1] by every constructor
// and assignment (a NaN component is stored as it is).
#pragma once

#include "vyksdk/foundation/VykVector4.h"

class VykColor
{
public:
    VykColor() = default;
    VykColor(double r, double g, double b, double a = 1.0);
    VykColor(const VykDouble3& rgb, double alpha = 1.0);
    VykColor(const VykDouble4& rgba);

    VykColor& operator=(const VykDouble4& rgba);
    // r, g and b from the tuple; alpha stays.
    VykColor& operator=(const VykDouble3& rgb);

    void Set(double r, double g, double b, double a = 1.0);
    // True when every component lies in [0, 1] (false for NaN).
    bool IsValid() const;

    double GetRed() const { return mRgba[0]; }
    double GetGreen() const { return mRgba[1]; }
    double GetBlue() const { return mRgba[2]; }
    double GetAlpha() const { return mRgba[3]; }

    // Component 0 to 3 (r, g, b, a); no range check and no clamping.
    double& operator[](int index) { return mRgba[index]; }
    const double& operator[](int index) const { return mRgba[index]; }

    // Equal when every component differs by at most 1e-6.
    bool operator==(const VykColor& other) const;
    bool operator!=(const VykColor& other) const { return !(*this == other); }

private:
    double mRgba[4] = {1.0, 1.0, 1.0, 1.0};
};
