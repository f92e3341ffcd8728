/*
 * Tests whether curves share their key times and makes them do so. NeedApply compares the curves
 * over their full length, whatever the span, while Apply hands their engines to
 * VykSynchroniseKeyTimes together with start and stop.
 */
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterKeySynchronizer.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/filters/VykKeyTimeSync.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool VykAnimCurveFilterKeySynchronizer::NeedApply(VykAnimCurve** given, int count, VykStatus* status)
{
    // Null entries are left out, as Apply leaves them out.
    std::vector<VykAnimCurve*> curves;
    for (int c = 0; given && c < count; ++c) {
        if (given[c])
            curves.push_back(given[c]);
    }
    if (count < 2 || curves.size() < 2)
        return false;
    ClearStatus(status);
    // Counts are compared first, so that index j below is valid on each of the curves.
    const int keys = curves[0]->GetKeyCount();
    for (size_t c = 1; c < curves.size(); ++c) {
        if (curves[c]->GetKeyCount() != keys) {
            Fail(status, "Key count is different in the Curves to be filtered");
            return true;
        }
    }
    for (int j = 0; j < keys; ++j) {
        for (size_t c = 1; c < curves.size(); ++c) {
            // Times must match to the tick; a difference of one tick already calls for
            // synchronising.
            if (curves[c]->GetKeyTime(j).Get() != curves[0]->GetKeyTime(j).Get()) {
                Fail(status, "Keys are not synchronized");
                return true;
            }
        }
    }
    return false;
}

bool VykAnimCurveFilterKeySynchronizer::Apply(VykAnimCurve** curves, int count, VykStatus* status)
{
    ClearStatus(status);
    if (count <= 1) {
        Fail(status, "No key were changed by filter");
        return false;
    }
    // The engines behind the curves; a curve without one is left out.
    std::vector<KFCurve*> engines;
    // The count test above includes null entries, so fewer than two engines may be left here, and
    // the answer is still true.
    for (int c = 0; curves && c < count; ++c) {
        if (KFCurve* engine = curves[c] ? curves[c]->GetKFCurve() : nullptr)
            engines.push_back(engine);
    }
    VykSynchroniseKeyTimes(engines.data(), int(engines.size()), start, stop);
    return true;
}
