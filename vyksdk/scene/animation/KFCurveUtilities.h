// Operations on whole key curves beside the engine: surveys of the key kinds,
// changing the kind of every key of a curve-node tree, conversion to another
// interpolation, resampling at a fixed period and lead-in and lead-out times.
// (Comparison, splicing and kind-keeping resampling are KFCurve members.)
#pragma once

#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

class KFCurve;
class KFCurveNode;
class VykStatus;

// Keys counted by kind; other tangent modes are not counted.
struct KFCurveKeyKindCounts
{
    int32_t constant = 0;
    int32_t linear = 0;
    int32_t cubicAuto = 0;       // 0x100
    int32_t cubicAutoBreak = 0;  // 0x900
    int32_t cubicUser = 0;       // 0x400
    int32_t cubicUserBreak = 0;  // 0xc00
    int32_t cubicTcb = 0;        // 0x200
};

// The union of the keys' interpolation bits (0xe); false, code 1 "No keys"
// and the mixed flag 0 for a curve without keys. A key whose bits differ from
// the union so far sets the process-wide mixed flag to 1.
bool KFCurveGetInterpolation(int& bits, const KFCurve& curve, VykStatus* status);
// The same for the tangent bits (0xf00) of every key.
bool KFCurveGetTangentMode(int& bits, const KFCurve& curve, VykStatus* status);
// Left by the two surveys; 5 at start.
int32_t KFCurveGetMixedFlag();
bool KFCurveCountKeyKinds(const KFCurve& curve, KFCurveKeyKindCounts& counts);
// Every key of the tree (children first) gets the interpolation and the
// tangent mode.
KFCurveNode& KFCurveNodeSetInterpolation(int interpolation, int tangentMode, KFCurveNode& node);
// destination = source, its keys of another kind sampled every step as keys
// of the wanted kind. A step below one tick leaves the plain copy.
KFCurve& KFCurveConvertInterpolation(KFCurve& source, KFCurve& destination, int interpolation, int tangentMode,
                                     VykTime step);
// destination = source's values at start, start + period, ... up to stop (and at
// stop with addLastKey) as keys of the given kind. Nothing, the destination
// left as it was, for an empty span, a period below one tick or more than
// KFCurve::kMaxSampleCount samples.
void KFCurveResample(KFCurve& source, KFCurve& destination, VykTime start, VykTime stop, VykTime period,
                     int interpolation, int tangentMode, bool addLastKey);
// The span of an in-place resample: open ends (INT64_MIN + 1, INT64_MAX)
// become the first and last key times (0 and start without keys); first is
// start, moved up to the next multiple of period with alignToPeriod unless
// start is one or rounds down to 0 or less. False for an empty span before or
// after, or a period below one tick.
bool KFCurveResampleSpan(const KFCurve& curve, VykTime period, VykTime& start, VykTime& stop, bool alignToPeriod,
                         VykTime& first);
// Replaces the keys of [start, stop] (open ends: the curve's keys) by samples
// every period, from the next multiple of period with alignToPeriod.
void KFCurveResampleInPlace(KFCurve& curve, VykTime period, VykTime start, VykTime stop, bool alignToPeriod);
// How long before the first key (after the last key) time lies; 0 otherwise.
VykTime KFCurveGetLeadIn(const KFCurve& curve, VykTime time);
VykTime KFCurveGetLeadOut(const KFCurve& curve, VykTime time);

// Samples from start to stop every period (plus one at stop with addLastKey):
// -1 for an empty span, a period below one tick or more samples than
// KFCurve::kMaxSampleCount.
int64_t KFCurveSampleCount(VykTime start, VykTime stop, VykTime period, bool addLastKey);
