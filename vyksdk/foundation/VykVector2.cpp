/*
 * Holds the out-of-line measuring and clean-up operations of the two-component vector; Distance
 * and Normalize both go through Length.
 */
#include "vyksdk/foundation/VykVector2.h"

#include "vyksdk/foundation/VykComponentLength.h"

#include <cmath>
#include <cstring>

namespace vyk_vector2_detail {

constexpr double kZeros[2] = {0.0, 0.0};

} // namespace vyk_vector2_detail

double VykVector2::Length() const
{
    return VykComponentLength({X(), Y()});
}

double VykVector2::Distance(const VykVector2& u) const
{
    return (*this - u).Length();
}

double VykVector2::Normalize()
{
    const double length = Length();
    // Dividing by a zero length would turn both components into NaN.
    if (length == 0.0) {
        mData[0] = mData[1] = 0.0;
        return length;
    }
    mData[0] /= length;
    mData[1] /= length;
    return length;
}

bool VykVector2::IsZero(int count) const
{
    if (count <= 0)
        return true;
    if (count > 2)
        count = 2;
    // Comparing bytes instead of values is what tells -0.0, with its sign bit set, from +0.0.
    return std::memcmp(mData, vyk_vector2_detail::kZeros, static_cast<size_t>(count) * sizeof(double)) == 0;
}

void VykVector2::ZeroNonFinite()
{
    for (double& component : mData) {
        if (!std::isfinite(component))
            component = 0.0;
    }
}
