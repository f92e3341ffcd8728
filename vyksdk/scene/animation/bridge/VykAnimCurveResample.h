// Comparison and resampling of animation curves, on their engines.
#pragma once

#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

class VykAnimCurve;

// True when both curves hold the same animation: default values (of the
// driven channels) and key times within 2^-52 s, equal key values,
// interpolations, cubic tangent modes and TCB or user slopes. False for null.
bool VykCompareCurves(VykAnimCurve* a, VykAnimCurve* b);
// destination's keys become source's values at start, start + period, ...
// up to stop (and at stop with addEndKey when the span is not a whole number
// of periods), each of the given kind. Nothing for an empty span, a period
// below one tick, more samples than a curve holds, or one curve in both roles.
void VykResampleCurve(VykAnimCurve* source, VykAnimCurve* destination, VykTime start, VykTime stop, VykTime period,
                      int32_t interpolation, int32_t tangentMode, bool addEndKey);
// The same, each sample of the kind of source's key at or before it (TCB
// becoming automatic; user slopes taken from source's derivatives).
void VykResampleCurveKeepingTangents(VykAnimCurve* source, VykAnimCurve* destination, VykTime start, VykTime stop,
                                     VykTime period, bool addEndKey);
// The curve's keys replaced by cubic automatic samples of its former shape at
// start, start + period, ... up to stop: open ends (INT64_MIN + 1, INT64_MAX)
// are the first and last key times; with alignStart the start moves up to the
// next multiple of period unless it rounds down to 0 or less.
void VykResampleCurveInPlace(VykAnimCurve* curve, VykTime period, VykTime start, VykTime stop, bool alignStart);
