// The process-wide time-warp set through which KF curve nodes store and
// read their time-warp ids: the import bridge makes a scene's set current
// before KF nodes are read or written. Unguarded, like the settings.
#pragma once

#include <cstdint>

class KFCurveNode;
class VykTimeWarpSet;

// Makes set current (null: none); the set stays its scene's.
void KFCurveSetTimeWarpSet(VykTimeWarpSet* set);
VykTimeWarpSet* KFCurveGetTimeWarpSet();
// The node stored under id; null without a current set or such an entry.
KFCurveNode* KFCurveGetTimeWarpById(int32_t id);
// The id of the first entry holding node; false without a set, for a null
// node or when no entry holds it.
bool KFCurveGetTimeWarpId(const KFCurveNode* node, int32_t& id);
