// The key synchronisation both synchronisers share: every key time any of the
// curves has in [start, stop] becomes a key of every curve, holding the value
// the curve had there before. Each curve is rebuilt once in key order, so the
// cost stays linear in the key count; a key is inserted with only its
// neighbours present beyond it, exactly as an insertion into the whole curve.
#pragma once

#include "vyksdk/foundation/VykTime.h"

class KFCurve;

// start may be the open start (INT64_MIN + 1): every key up to stop.
void VykSynchroniseKeyTimes(KFCurve* const* curves, int count, VykTime start, VykTime stop);
