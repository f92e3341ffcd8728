/*
 * Finds the offsets in degrees that bring the Euler angles t, or their flipped equivalent, within
 * half a turn of r.
 */
#include "vyksdk/animation/VykEulerSeamOffset.h"

#include "vyksdk/nodes/VykNodeTransform.h"

#include <cmath>

bool VykEulerSeamOffset(int order, VykVector4& offset, const VykVector4& t, const VykVector4& r)
{
    VykVector4 scratch;
    const bool flip = VykRotationOrder::ClosestEuler(order, scratch, t, r);
    VykVector4 turned = t;
    if (flip) {
        turned[0] = t[0] + 180.0;
        turned[1] = 180.0 - t[1];
        turned[2] = t[2] + 180.0;
    }
    for (int k = 0; k < 3; ++k) {
        double whole = 0.0;
        const double fraction = std::modf((r[k] - turned[k]) / 360.0, &whole);
        // Half a turn plus two units in the last place.
        if (fraction > 0.5000000000000002)
            whole += 1.0;
        else if (fraction < -0.5000000000000002)
            whole -= 1.0;
        // Unflipped, a difference of 200 gives 360 and one of exactly 180 gives 0. When flipped,
        // offset[1] is to be added to -t[1], not t[1].
        offset[k] = 360.0 * whole + (flip ? 180.0 : 0.0);
    }
    return flip;
}
