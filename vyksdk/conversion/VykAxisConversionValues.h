// Small helpers shared by the axis conversions: the checked axis system, a
// general matrix read as an affine one, vector properties read and written
// as triples, and the negation of a curve.
#pragma once

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykProperty.h"

namespace vyk_axis_conversion_values {

// A system read field by field may name an axis twice, one outside X, Y, Z
// or a sign other than +1 and -1: such a system counts as the default, so no
// matrix index leaves 0..2.
inline const VykAxisSystem& CheckedAxisSystem(const VykAxisSystem& system)
{
    auto isSign = [](int32_t sign) { return sign == 1 || sign == -1; };
    const int32_t up = system.GetUpAxis();
    const int32_t front = system.GetFrontAxis();
    const int32_t coord = system.GetCoordAxis();
    const bool inRange = up >= 0 && up < 3 && front >= 0 && front < 3 && coord >= 0 && coord < 3;
    const bool distinct = up != front && up != coord && front != coord;
    if (inRange && distinct && isSign(system.GetUpSign()) && isSign(system.GetFrontSign())
        && isSign(system.GetCoordSign()))
        return system;
    return VykAxisSystem::GetPredefined(kVykDefaultAxisSystem);
}

// The sixteen elements of m as an affine matrix.
inline VykAffineMatrix AffineOf(const VykDouble4x4& m)
{
    VykAffineMatrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r][c] = m[r][c];
    }
    return result;
}

inline VykVector4 TripleOf(const VykProperty& property)
{
    const VykDouble3 value = property.GetDouble3();
    return VykVector4(value[0], value[1], value[2], 0.0);
}

inline void SetTripleOf(VykProperty property, const VykVector4& value)
{
    property.Set(VykDouble3(value[0], value[1], value[2]));
}

// Every key value and its slopes times -1, in one key-change bracket.
inline void NegateCurve(VykAnimCurve* curve)
{
    if (!curve || curve->GetKeyCount() == 0)
        return;
    curve->BeginKeyChanges();
    for (int key = 0; key < curve->GetKeyCount(); ++key) {
        curve->MultiplyKeyValue(key, -1.0f);
        curve->MultiplyKeySlopes(key, -1.0f);
    }
    curve->EndKeyChanges();
}

} // namespace vyk_axis_conversion_values
