// The walk both gimbal killers share: the keys of three Euler curves (and an
// optional fourth curve carried along) are rewritten into new engines so that
// each key's triple is the equivalent one closest to the previous key's, with
// keys inserted wherever the rotation between two keys is still too large for
// their triples to interpolate well (halving the rotation in quaternion space).
#pragma once

#include "vyksdk/foundation/VykTime.h"

class KFCurve;

// Key times outside [start, stop] are left alone by the key synchroniser, so
// the curves keep the same key count through it when they hold as many keys
// outside the span (and, unsynchronised, when their counts are equal).
bool VykGimbalKillerCountsAgree(KFCurve* const* curves, int count, VykTime start, VykTime stop, bool synchronize);

// Writes into out[0..count) new engines (the caller destroys them) holding
// the sources' settings, source key first unchanged and the walked keys from
// first + 1 on: while below the key count and at most last, or below
// countBefore (the first curve's key count before any synchronisation). The
// sources hold the same key count. Triples use the Euler order; written keys
// are cubic with flat auto tangents, except keys that need no fixing (not
// moved, no key inserted before them), which are copied as they are.
void VykGimbalKillerWalk(KFCurve* const* sources, int count, int first, int last, int countBefore, int order,
                         KFCurve** out);
