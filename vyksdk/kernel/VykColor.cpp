/*
 * Builds, assigns and compares colours; constructors and assignments all pass through Set, which
 * clamps, so only NaN or a write through operator[] can make IsValid false.
 */
#include "vyksdk/kernel/VykColor.h"

#include <cmath>

namespace vyk_color_detail {

// NaN passes through unchanged.
double Clamp01(double value)
{
    if (value < 0.0)
        return 0.0;
    if (value > 1.0)
        return 1.0;
    return value;
}

} // namespace vyk_color_detail

VykColor::VykColor(double r, double g, double b, double a)
{
    Set(r, g, b, a);
}

VykColor::VykColor(const VykDouble3& rgb, double alpha)
{
    Set(rgb[0], rgb[1], rgb[2], alpha);
}

VykColor::VykColor(const VykDouble4& rgba)
{
    Set(rgba[0], rgba[1], rgba[2], rgba[3]);
}

VykColor& VykColor::operator=(const VykDouble4& rgba)
{
    Set(rgba[0], rgba[1], rgba[2], rgba[3]);
    return *this;
}

VykColor& VykColor::operator=(const VykDouble3& rgb)
{
    // The kept alpha is clamped again: 1.5 written through operator[] becomes 1.0 here.
    Set(rgb[0], rgb[1], rgb[2], mRgba[3]);
    return *this;
}

void VykColor::Set(double r, double g, double b, double a)
{
    mRgba[0] = vyk_color_detail::Clamp01(r);
    mRgba[1] = vyk_color_detail::Clamp01(g);
    mRgba[2] = vyk_color_detail::Clamp01(b);
    mRgba[3] = vyk_color_detail::Clamp01(a);
}

bool VykColor::IsValid() const
{
    for (double component : mRgba) {
        // Negated so that NaN, which fails both comparisons, is rejected; testing for below 0 or
        // above 1 would accept it.
        if (!(component >= 0.0 && component <= 1.0))
            return false;
    }
    return true;
}

bool VykColor::operator==(const VykColor& other) const
{
    for (int i = 0; i < 4; ++i) {
        // A NaN difference also counts as unequal, so a colour holding NaN differs even from
        // itself.
        if (!(std::fabs(mRgba[i] - other.mRgba[i]) <= 1e-6))
            return false;
    }
    return true;
}
