/*
 * Pairs a number with a length unit and converts only on request. Names are resolved through a
 * fixed table of spellings, scanned from the top, and the resulting unit is stored, not the text,
 * so a distance built from "inches" later reports the unit's own short name.
 */
#include "vyksdk/kernel/VykDistance.h"

namespace vyk_distance_detail {

// Holds the unit's address, so the unit itself is read only when a lookup matches.
struct UnitName
{
    const char* name;
    const VykSystemUnit* unit;
};

constexpr UnitName kUnitNames[] = {
    {"mm", &VykSystemUnit::mm}, {"millimeter", &VykSystemUnit::mm}, {"millimetre", &VykSystemUnit::mm},
    {"millimeters", &VykSystemUnit::mm}, {"millimetres", &VykSystemUnit::mm},
    {"cm", &VykSystemUnit::cm}, {"centimeter", &VykSystemUnit::cm}, {"centimetre", &VykSystemUnit::cm},
    {"centimeters", &VykSystemUnit::cm}, {"centimetres", &VykSystemUnit::cm},
    {"dm", &VykSystemUnit::dm}, {"decimeter", &VykSystemUnit::dm}, {"decimetre", &VykSystemUnit::dm},
    {"decimeters", &VykSystemUnit::dm}, {"decimetres", &VykSystemUnit::dm},
    {"m", &VykSystemUnit::m}, {"meter", &VykSystemUnit::m}, {"metre", &VykSystemUnit::m},
    {"meters", &VykSystemUnit::m}, {"metres", &VykSystemUnit::m},
    {"km", &VykSystemUnit::km}, {"kilometer", &VykSystemUnit::km}, {"kilometre", &VykSystemUnit::km},
    {"kilometers", &VykSystemUnit::km}, {"kilometres", &VykSystemUnit::km},
    {"in", &VykSystemUnit::in}, {"inch", &VykSystemUnit::in}, {"\"", &VykSystemUnit::in},
    {"inches", &VykSystemUnit::in},
    {"ft", &VykSystemUnit::ft}, {"foot", &VykSystemUnit::ft}, {"'", &VykSystemUnit::ft},
    {"feet", &VykSystemUnit::ft},
    {"yd", &VykSystemUnit::yd}, {"yard", &VykSystemUnit::yd}, {"yards", &VykSystemUnit::yd},
    {"mi", &VykSystemUnit::mi}, {"mile", &VykSystemUnit::mi}, {"miles", &VykSystemUnit::mi},
};

// Folds only the letters A to Z. A shorter name differs at its terminator, so "m" does not match
// "mm" and neither string is read past its end.
bool SameNameNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

} // namespace vyk_distance_detail

VykDistance::VykDistance(float value, const char* unitName)
    : mValue(value), mUnit(UnitFromName(unitName))
{
}

VykSystemUnit VykDistance::UnitFromName(const char* unitName)
{
    if (!unitName)
        return VykSystemUnit::cm;
    for (const vyk_distance_detail::UnitName& row : vyk_distance_detail::kUnitNames) {
        if (vyk_distance_detail::SameNameNoCase(unitName, row.name))
            return *row.unit;
    }
    // The caller cannot tell this fallback from a real "cm". Names are not trimmed, so " mm" with
    // a leading space ends here too, and the number is kept unscaled.
    return VykSystemUnit::cm;
}

// Nothing is converted first: 10 mm and 1 cm are unequal.
bool VykDistance::operator==(const VykDistance& other) const
{
    return mValue == other.mValue && mUnit == other.mUnit;
}

VykString VykDistance::GetUnitName() const
{
    return mUnit.GetScaleFactorAsString(true);
}

float VykDistance::GetValueInInches() const
{
    return GetValueIn(VykSystemUnit::in);
}

float VykDistance::GetValueIn(const VykSystemUnit& unit) const
{
    // Multiplies in double and rounds to float once, at the end: 2 ft asked for in inches is 2 *
    // 12 = 24.
    return static_cast<float>(static_cast<double>(mValue) * mUnit.GetConversionFactorTo(unit));
}
