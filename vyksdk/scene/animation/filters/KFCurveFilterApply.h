// The key-level filters as the take processing runs them, with the
// process-wide settings: the chosen rotation filter on a rotation node and the
// constant key reducer on a take's node. Answers and statuses are dropped.
#pragma once

#include "vyksdk/foundation/VykTime.h"

class KFCurveNode;

// Setting 1: the gimbal killer, 2: the unroll filter, over [start, stop];
// nothing for any other setting.
void KFCurveApplyRotationFilter(KFCurveNode& node, VykTime start, VykTime stop);
// The constant key reducer over [start, stop] with the settings' keep-one-key
// switch and channel precisions.
void KFCurveApplyConstantKeyReducer(KFCurveNode& node, VykTime start, VykTime stop);
