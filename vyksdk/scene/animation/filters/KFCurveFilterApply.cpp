/*
 * Runs each filter as a short-lived local object on a whole node. The span and settings are given
 * after construction, because the constructors reset the filter to the whole range.
 */
#include "vyksdk/scene/animation/filters/KFCurveFilterApply.h"

#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterGimbleKiller.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterUnroll.h"

void KFCurveApplyRotationFilter(KFCurveNode& node, VykTime start, VykTime stop)
{
    const int32_t setting = KFCurveGetRotationFilter();
    if (setting == 1) {
        KFCurveFilterGimbleKiller filter;
        filter.SetStartTime(start);
        filter.SetStopTime(stop);
        filter.Apply(node, true);
    } else if (setting == 2) {
        // Quality and path test already came from the process-wide settings in the constructor, so
        // only the span is left to set.
        KFCurveFilterUnroll filter;
        filter.SetStartTime(start);
        filter.SetStopTime(stop);
        filter.Apply(node, true);
    }
}

void KFCurveApplyConstantKeyReducer(KFCurveNode& node, VykTime start, VykTime stop)
{
    KFCurveFilterConstantKeyReducer filter;
    filter.SetStartTime(start);
    filter.SetStopTime(stop);
    // The constructor loaded fixed default precisions; these calls must come after it to put the
    // process-wide values in their place.
    filter.SetKeepOneKey(KFCurveGetConstantKeyReducerKeepOneKey());
    filter.SetTranslationPrecision(KFCurveGetConstantKeyReducerTranslationPrecision());
    filter.SetRotationPrecision(KFCurveGetConstantKeyReducerRotationPrecision());
    filter.SetScalingPrecision(KFCurveGetConstantKeyReducerScalingPrecision());
    filter.SetOtherPrecision(KFCurveGetConstantKeyReducerOtherPrecision());
    filter.Apply(node, true);
}
