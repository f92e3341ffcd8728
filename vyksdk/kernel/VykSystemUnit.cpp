/*
 * Compares length units, computes the factors between them and gives them names. A name is found
 * by a linear search with the tolerant operator==, so a unit built by hand from the values of a
 * predefined one gets the same name. The conversion factors use the scale factors alone; the
 * multiplier matters here only for equality.
 */
#include "vyksdk/kernel/VykSystemUnit.h"

#include <cmath>

namespace vyk_system_unit_detail {

constexpr double kEqualTolerance = 1e-6;
constexpr double kSmallestScale = 2.220446049250313e-16; // 2^-52

// The predefined units in the order names are looked up, with their texts.
struct UnitName
{
    const VykSystemUnit* unit;
    const char* abbreviated;
    const char* full;
    const char* label;
};

const UnitName kUnitNames[] = {
    {&VykSystemUnit::mm, "mm", "millimeter", "Millimeters"},
    {&VykSystemUnit::cm, "cm", "centimeter", "Centimeters"},
    {&VykSystemUnit::m, "m", "meter", "Meters"},
    {&VykSystemUnit::km, "km", "kilometer", "Kilometers"},
    {&VykSystemUnit::in, "in", "inch", "Inches"},
    {&VykSystemUnit::ft, "ft", "foot", "Feet"},
    {&VykSystemUnit::yd, "yd", "yard", "Yards"},
    {&VykSystemUnit::mi, "mi", "mile", "Miles"},
    {&VykSystemUnit::dm, "dm", "decimeter", "Decimeters"},
};

const UnitName* FindUnitName(const VykSystemUnit& unit)
{
    for (const UnitName& entry : kUnitNames) {
        // Each predefined unit has multiplier 1, so a unit of scale 100 with multiplier 2 is not
        // "m" but a custom unit.
        if (*entry.unit == unit)
            return &entry;
    }
    return nullptr;
}

// Keeps a division by a scale factor near zero finite.
double ClampScale(double scale)
{
    // Zero fails both tests and becomes -2^-52, as does NaN.
    if (std::fabs(scale) > kSmallestScale)
        return scale;
    return scale > 0.0 ? kSmallestScale : -kSmallestScale;
}

} // namespace vyk_system_unit_detail

bool VykSystemUnit::operator==(const VykSystemUnit& other) const
{
    using vyk_system_unit_detail::kEqualTolerance;
    // The tolerance is absolute at every scale: 0.1 and 0.1000005 are equal, 0.1 and 0.10001 are
    // not.
    return std::fabs(mScaleFactor - other.mScaleFactor) <= kEqualTolerance &&
           std::fabs(mMultiplier - other.mMultiplier) <= kEqualTolerance;
}

double VykSystemUnit::GetConversionFactorTo(const VykSystemUnit& target) const
{
    // From metres to millimetres this is 100 / 0.1 = 1000.
    return vyk_system_unit_detail::ClampScale(mScaleFactor) / target.mScaleFactor;
}

double VykSystemUnit::GetConversionFactorFrom(const VykSystemUnit& source) const
{
    // The same quotient seen from the target: mm.GetConversionFactorFrom(m) is also 1000.
    return vyk_system_unit_detail::ClampScale(source.mScaleFactor) / mScaleFactor;
}

VykString VykSystemUnit::GetScaleFactorAsString(bool abbreviated) const
{
    const vyk_system_unit_detail::UnitName* name = vyk_system_unit_detail::FindUnitName(*this);
    if (!name)
        return VykString("custom unit");
    return VykString(abbreviated ? name->abbreviated : name->full);
}

VykString VykSystemUnit::GetScaleFactorLabel() const
{
    const vyk_system_unit_detail::UnitName* name = vyk_system_unit_detail::FindUnitName(*this);
    return VykString(name ? name->label : "Custom unit");
}
