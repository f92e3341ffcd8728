/*
 * Joins Euler curves without jumps by finding whole-turn offsets, and the flipped equivalent
 * angles where those lie closer. VykReplaceEulerSpan samples curves and sources at both ends,
 * solves the start seam, then solves the stop seam against the already shifted source, and only
 * then edits the curves.
 */
#include "vyksdk/scene/animation/VykEulerSeamOffset.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <algorithm>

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
        // modf truncates toward zero, so the fraction decides the nearest turn: r = 200 and t =
        // -20 give 220 / 360 = 0.61, which rounds to one turn and an offset of 360, putting t at
        // 340.
        const double fraction = std::modf((r[k] - turned[k]) / 360.0, &whole);
        // Half a turn plus two units in the last place.
        if (fraction > 0.5000000000000002)
            whole += 1.0;
        else if (fraction < -0.5000000000000002)
            whole -= 1.0;
        offset[k] = 360.0 * whole + (flip ? 180.0 : 0.0);
    }
    return flip;
}

void VykReplaceEulerSpan(VykAnimCurve* const* curves, KFCurve* const* sources, int order, VykTime start,
                         VykTime stop)
{
    auto triple = [](auto evaluate) { return VykVector4(evaluate(0), evaluate(1), evaluate(2), 0.0); };
    const VykVector4 a = triple([&](int x) { return curves[x]->Evaluate(start); });
    const VykVector4 b = triple([&](int x) { return curves[x]->Evaluate(stop); });
    const VykVector4 c = triple([&](int x) { return sources[x]->Evaluate(start); });
    VykVector4 d = triple([&](int x) { return sources[x]->Evaluate(stop); });
    VykVector4 e(0.0, 0.0, 0.0, 0.0), f(0.0, 0.0, 0.0, 0.0);
    bool flipStart = false;
    double after = -1.0;
    for (int x = 0; x < 3; ++x)
        after = std::max(after, curves[x]->FindKey(start));
    // Otherwise e stays zero and the source goes in unshifted at the start.
    if (after > 0.0) {
        flipStart = VykEulerSeamOffset(order, e, c, a);
        d[0] += e[0];
        // A flip mirrors Y, so the offset is applied to the negated value.
        d[1] = flipStart ? e[1] - d[1] : d[1] + e[1];
        d[2] += e[2];
    }
    const bool flipStop = VykEulerSeamOffset(order, f, b, d);
    for (int x = 0; x < 3; ++x) {
        if (KFCurve* target = curves[x]->GetKFCurve())
            target->ReplaceRangeOffset(*sources[x], start, stop, float(e[x]), float(f[x]), x == 1 && flipStart,
                                       x == 1 && flipStop, false, true, VykTime(0));
    }
}
