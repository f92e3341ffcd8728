// Whole-turn offsets that join two Euler triples at a seam.
#pragma once

#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"

// The offsets (multiples of 360, plus 180 on every axis when flipped) that
// bring triple t next to reference r: r is close to t + offset on X and Z and,
// on Y, to t + offset, or to offset - t when the flipped Euler solution of t
// (x + 180, 180 - y, z + 180) is the closer one. Returns whether it is.
bool VykEulerSeamOffset(int order, VykVector4& offset, const VykVector4& t, const VykVector4& r);

class KFCurve;
class VykAnimCurve;

// Replaces the keys of the three Euler curves (X, Y, Z) over [start, stop] by
// those of the source engines, offset by whole turns (and flipped) so that
// both seams stay continuous: the start seam when a curve has keys before the
// start, the stop seam for the keys after the stop.
void VykReplaceEulerSpan(VykAnimCurve* const* curves, KFCurve* const* sources, int order, VykTime start,
                         VykTime stop);
