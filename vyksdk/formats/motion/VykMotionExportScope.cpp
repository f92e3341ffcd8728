#include "vyksdk/formats/motion/VykMotionExportScope.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykExportIncludes.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeSubtree.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykManager.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <numeric>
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

// Whether the scene stores a time mode of its own rather than the default.
bool StoresTimeMode(VykScene& scene)
{
    const VykGlobalSettings* global = scene.GetGlobalSettings();
    if (!global)
        return false;
    const VykProperty mode = global->FindProperty("TimeMode");
    return mode.IsValid() && mode.GetInt() != static_cast<int32_t>(VykTimeMode::Default);
}

VykAnimStack* ActiveStack(VykScene& scene)
{
    const VykString name = scene.ActiveAnimStackName.GetString();
    VykAnimStack* stack = scene.FindAnimStack(name.Buffer());
    return stack ? stack : scene.GetActiveAnimStack();
}

// The finest spacing of the transform keys below root in the stack: the
// greatest common divisor of every key time's distance from the first one;
// 0 below two distinct times.
int64_t KeySpacing(VykNode* root, VykAnimStack* stack)
{
    if (!root || !stack)
        return 0;
    constexpr VykNodeProperty kTransform[] = {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation,
                                              VykNodeProperty::LclScaling};
    constexpr const char* kChannels[] = {"X", "Y", "Z"};
    bool seen = false;
    int64_t origin = 0;
    uint64_t spacing = 0;
    vyk_node_subtree::ForEach(root, [&](VykNode* node) {
        for (VykNodeProperty which : kTransform) {
            const VykProperty property = node->GetNodeProperties()[which];
            const VykString name = property.GetNameString();
            for (int l = 0; l < stack->GetLayerCount(); ++l) {
                for (const char* channel : kChannels) {
                    VykAnimCurve* curve = property.GetCurve(stack->GetLayer(l), name.Buffer(), channel, false);
                    for (int k = 0; curve && k < curve->GetKeyCount(); ++k) {
                        const int64_t time = curve->GetKeyTime(k).Get();
                        if (!seen) {
                            seen = true;
                            origin = time;
                            continue;
                        }
                        int64_t distance = 0;
                        if (__builtin_sub_overflow(time, origin, &distance) || distance == INT64_MIN)
                            continue;
                        spacing = std::gcd(spacing, static_cast<uint64_t>(distance < 0 ? -distance : distance));
                    }
                }
            }
        }
    });
    return spacing <= static_cast<uint64_t>(INT64_MAX) ? static_cast<int64_t>(spacing) : 0;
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
    VykAnimStack* stack = ActiveStack(scene);
    if (!stack)
        return false;
    if (root && root->GetAnimationInterval(span, stack) && span.GetStop() >= span.GetStart())
        return true;
    span = stack->GetLocalTimeSpan();
    return span.GetStop() > span.GetStart();
}

// The rate of a period, in the shortest form of six significant digits.
std::string RateText(const VykTime& period)
{
    const double rate = static_cast<double>(VykTime::kTicksPerSecond) / static_cast<double>(period.Get());
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text), rate, std::chars_format::general, 6).ptr;
    return std::string(text, end);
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

std::string VykMotionNoRootText(VykScene& scene, const char* kind)
{
    std::vector<VykNode*> pending{scene.GetRootNode()};
    while (!pending.empty()) {
        VykNode* node = pending.back();
        pending.pop_back();
        if (node && node != scene.GetRootNode() && node->GetSkeleton())
            return "No skeleton root to write: the scene holds several skeletons and none is selected; select the "
                   "root node of the skeleton to write";
        for (int i = node ? node->GetChildCount() - 1 : -1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    return std::string("No skeleton to write: the scene has no skeleton, and ") + kind +
           " file holds a skeleton's motion; add a skeleton (nodes with skeleton attributes below the root) or "
           "export to another format";
}

VykTime VykMotionTakePeriod(VykScene& scene, VykNode* root)
{
    using namespace vyk_motion_export_scope_detail;
    const int64_t scenePeriod = ScenePeriod(scene);
    if (StoresTimeMode(scene))
        return VykTime(scenePeriod);
    // Keys sampled finer than the default mode's frames set the rate; sparser
    // keys are sampled at the default rate, so that the curves between them
    // are kept.
    const int64_t spacing = KeySpacing(root, ActiveStack(scene));
    const bool keyRate = spacing >= VykTime::kTicksPerSecond / 1000 && spacing < scenePeriod;
    return VykTime(keyRate ? spacing : scenePeriod);
}

namespace vyk_motion_export_scope_detail {

// The frames of the options or the active take, before the include options.
VykMotionExportFrames TakeFrames(VykIOSettings* settings, VykScene& scene, VykNode* root)
{
    VykMotionExportFrames frames;
    frames.takePeriod = VykMotionTakePeriod(scene, root);
    frames.period = frames.takePeriod;
    if (settings && settings->GetExportMotionSettings().rateChosen) {
        VykTime chosen(0);
        settings->GetExportMotionSettings().GetFramePeriod(chosen);
        if (chosen.Get() > 0) {
            frames.period = chosen;
            frames.resampled = chosen.Get() != frames.takePeriod.Get();
        }
    }
    const int64_t period = frames.period.Get();
    const int32_t count = settings ? settings->GetInt(kVykMotionExportFrameCount, 0) : 0;
    if (count > 0) {
        frames.count = count;
        frames.start = settings->GetTime(kVykMotionExportStart, VykTime(0));
        return frames;
    }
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

} // namespace vyk_motion_export_scope_detail

VykMotionExportFrames VykMotionExportFrameRange(VykIOSettings* settings, VykScene& scene, VykNode* root)
{
    VykMotionExportFrames frames = vyk_motion_export_scope_detail::TakeFrames(settings, scene, root);
    // Without animation one frame is written: the pose at the first frame,
    // at time 0 when the scene has no animation to start from.
    if (!VykExportIncludes::Read(settings).animation) {
        frames.count = 1;
        frames.resampled = false;
    }
    return frames;
}

void VykMotionNoticeResampling(VykManager* manager, const char* fileName, const VykMotionExportFrames& frames)
{
    using vyk_motion_export_scope_detail::RateText;
    VykIssueLog* log = manager ? manager->GetUserNotification() : nullptr;
    if (!frames.resampled || !log)
        return;
    const std::string text = std::string(fileName ? fileName : "") + ": written at " + RateText(frames.period) +
                             " frames per second, resampled from the take's " + RateText(frames.takePeriod) +
                             " frames per second";
    log->AddDetail(VykIssueLog::eReadingOrWriting, VykString(text.c_str()));
}
