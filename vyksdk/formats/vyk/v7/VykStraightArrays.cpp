#include "vyksdk/formats/vyk/v7/VykStraightArrays.h"

#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykFieldIO.h"

#include <algorithm>
#include <climits>
#include <type_traits>

namespace vyk_straight_arrays_detail {

// Widens tuples of components doubles packed at the front of out to slots
// doubles each, the rest taken from fill. The last one moves first, so that
// each goes where no tuple still to move is read from; each is loaded whole
// before it is stored, since the first ones overlap their own place. Counts
// known when compiled (points and normals) make the loop plain moves.
template <typename Components, typename Slots>
void Widen(double* out, int64_t tuples, Components components, Slots slots, const double* fill)
{
    double tuple[4];
    for (int64_t t = tuples - 1; t >= 0; --t) {
        const double* from = out + t * components;
        for (int32_t c = 0; c < components; ++c)
            tuple[c] = from[c];
        for (int32_t c = components; c < slots; ++c)
            tuple[c] = fill[c - components];
        double* to = out + t * slots;
        for (int32_t c = 0; c < slots; ++c)
            to[c] = tuple[c];
    }
}

} // namespace vyk_straight_arrays_detail

int32_t VykStraightTupleCount(VykFieldIO& io, int32_t components)
{
    const int32_t count = io.GetArrayCountAhead(VykValueCode::kDoubleArray);
    if (count <= 0 || components <= 0 || count % components != 0)
        return -1;
    return count / components;
}

bool VykReadDoubleTuplesInto(VykFieldIO& io, double* out, int32_t tuples, int32_t components, int32_t slots,
                             const double* fill)
{
    const int64_t count = static_cast<int64_t>(tuples) * components;
    // Tuples of up to four values (points, normals, colours, UVs).
    if (count <= 0 || count > INT32_MAX || components > 4 || slots > 4 || slots < components)
        return false;
    if (!io.ReadArrayInto(out, static_cast<int32_t>(count), VykValueCode::kDoubleArray))
        return false;
    if (slots == components)
        return true;
    if (components == 3 && slots == 4)
        vyk_straight_arrays_detail::Widen(out, tuples, std::integral_constant<int32_t, 3>{},
                                          std::integral_constant<int32_t, 4>{}, fill);
    else
        vyk_straight_arrays_detail::Widen(out, tuples, components, slots, fill);
    return true;
}
