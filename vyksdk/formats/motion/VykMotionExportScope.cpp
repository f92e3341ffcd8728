#include "vyksdk/formats/motion/VykMotionExportScope.h"

#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <climits>
#include <cmath>
#include <vector>

namespace vyk_motion_export_scope_detail {

// One frame of the scene's time mode (its custom rate for the custom mode);
// one frame of the default mode when that gives none.
int64_t ScenePeriod(VykScene& scene)
{
    int64_t period = 0;
    if (const VykGlobalSettings* global = scene.GetGlobalSettings()) {
        const int mode = global->GetTimeMode();
        if (mode == static_cast<int>(VykTimeMode::Custom)) {
            const double rate = global->GetCustomFrameRate();
            if (rate > 0.0 && std::isfinite(rate))
                period = static_cast<int64_t>(std::llround(static_cast<double>(VykTime::kTicksPerSecond) / rate));
        } else {
            period = VykTime::GetFrameDuration(static_cast<VykTimeMode>(mode));
        }
    }
    return period > 0 ? period : VykTime::GetFrameDuration();
}

// The span of the scene's active take; false when it has none.
bool ActiveTakeSpan(VykScene& scene, VykNode* root, VykTimeSpan& span)
{
    const VykString name = scene.ActiveAnimStackName.GetString();
    if (const VykTakeInfo* take = scene.FindTakeInfo(name.Buffer())) {
        span = take->localTimeSpan;
        if (span.GetStop() >= span.GetStart())
            return true;
    }
    VykAnimStack* stack = scene.FindAnimStack(name.Buffer());
    if (!stack)
        stack = scene.GetActiveAnimStack();
    if (!stack)
        return false;
    if (root && root->GetAnimationInterval(span, stack) && span.GetStop() >= span.GetStart())
        return true;
    span = stack->GetLocalTimeSpan();
    return span.GetStop() > span.GetStart();
}

} // namespace vyk_motion_export_scope_detail

VykNode* VykMotionSkeletonRoot(VykScene& scene)
{
    VykNode* found = nullptr;
    std::vector<VykNode*> pending{scene.GetRootNode()};
    while (!pending.empty()) {
        VykNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        if (node != scene.GetRootNode() && node->GetSkeleton()) {
            if (found)
                return nullptr;
            found = node;
            continue;
        }
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    return found;
}

VykMotionExportFrames VykMotionExportFrameRange(VykIOSettings* settings, VykScene& scene, VykNode* root)
{
    using namespace vyk_motion_export_scope_detail;
    VykMotionExportFrames frames;
    const int32_t count = settings ? settings->GetInt(kVykMotionExportFrameCount, 0) : 0;
    if (count > 0) {
        frames.count = count;
        frames.start = settings->GetTime(kVykMotionExportStart, VykTime(0));
        VykTime period(0);
        settings->GetExportMotionSettings().GetFramePeriod(period);
        frames.period = period.Get() > 0 ? period : VykTime(VykTime::GetFrameDuration());
        return frames;
    }
    const int64_t period = ScenePeriod(scene);
    frames.period = VykTime(period);
    VykTimeSpan span;
    if (!ActiveTakeSpan(scene, root, span))
        return frames;
    const int64_t start = span.GetStart().Get();
    int64_t length = 0;
    if (__builtin_sub_overflow(span.GetStop().Get(), start, &length))
        return frames;
    // The frames that fit in the span, the last one within half a frame of its end.
    const int64_t steps = length / period + (length % period >= period / 2 ? 1 : 0);
    frames.start = VykTime(start);
    frames.count = steps < INT32_MAX ? static_cast<int32_t>(steps) + 1 : INT32_MAX;
    return frames;
}
