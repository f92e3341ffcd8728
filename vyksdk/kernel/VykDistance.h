// A length: a float value in a length unit, the value of distance properties.
#pragma once

#include "vyksdk/kernel/VykSystemUnit.h"
#include "vyksdk/foundation/VykString.h"

class VykDistance
{
public:
    // 0.0 centimetres.
    VykDistance() = default;
    VykDistance(float value, const VykSystemUnit& unit) : mValue(value), mUnit(unit) {}
    // The unit from its name ("mm", "inches", "'", ...), compared ignoring case;
    // an unknown or null name gives centimetres.
    VykDistance(float value, const char* unitName);

    // Equal values as floats (NaN never equal) and units equal within 1e-6.
    bool operator==(const VykDistance& other) const;
    bool operator!=(const VykDistance& other) const { return !(*this == other); }

    float GetValue() const { return mValue; }
    VykSystemUnit GetUnit() const { return mUnit; }
    // The unit's short name ("cm", "in", ...), or "custom unit".
    VykString GetUnitName() const;
    float GetValueInInches() const;
    float GetValueIn(const VykSystemUnit& unit) const;

    // The unit a name gives (see the constructor).
    static VykSystemUnit UnitFromName(const char* unitName);

private:
    float mValue = 0.0f;
    VykSystemUnit mUnit;
};
