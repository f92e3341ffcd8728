/*
 * Keeps one current time-warp set per thread and translates between warp ids and curve nodes
 * through it. The setter must run on the thread that later does the lookups, since a set made
 * current elsewhere is not seen there.
 */
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"

#include "vyksdk/scene/document/VykTimeWarpSet.h"

namespace kf_curve_time_warps_detail {

// Set by the reader or writer working on the calling thread.
constinit thread_local VykTimeWarpSet* gCurrentSet = nullptr;

} // namespace kf_curve_time_warps_detail

void KFCurveSetTimeWarpSet(VykTimeWarpSet* set) { kf_curve_time_warps_detail::gCurrentSet = set; }

VykTimeWarpSet* KFCurveGetTimeWarpSet() { return kf_curve_time_warps_detail::gCurrentSet; }

KFCurveNode* KFCurveGetTimeWarpById(int32_t id)
{
    VykTimeWarpSet* set = kf_curve_time_warps_detail::gCurrentSet;
    return set ? set->GetWarp(id) : nullptr;
}

bool KFCurveGetTimeWarpId(const KFCurveNode* node, int32_t& id)
{
    VykTimeWarpSet* set = kf_curve_time_warps_detail::gCurrentSet;
    // id is written only on a match; any false return leaves it alone.
    if (!set || !node)
        return false;
    for (int i = 0; i < set->GetWarpCount(); ++i) {
        int32_t number = 0;
        if (set->GetWarpAt(i, &number) == node) {
            id = number;
            return true;
        }
    }
    return false;
}
