/*
 * Keeps the frame rate of a motion reader or writer in step with an option in its settings, and
 * decides whether the object held between calls is destroyed or left alone. The methods find their
 * options through FindOption, which picks the path by isExport, so the side must be set before an
 * option is used. A missing settings object, manager, registry or path gives an invalid property,
 * which the methods check for before use.
 */
#include "vyksdk/io/VykMotionFileSettings.h"

#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/kernel/VykManager.h"

namespace vyk_motion_file_settings_detail {

// Which of the list's options: the frame rate or the ownership one.
using Paths = const char* (VykMotionFileOptionPaths::*)[2];
constexpr Paths kRatePaths = &VykMotionFileOptionPaths::frameRate;
constexpr Paths kOwnedPaths = &VykMotionFileOptionPaths::sceneOwned;

constexpr int32_t kCustomMode = static_cast<int32_t>(VykTimeMode::Custom);

// Turns any non-zero value into 1, so the index stays inside the two-element path arrays.
int Side(int32_t isExport) { return isExport ? 1 : 0; }

// The side's option of the list in the settings' registry; invalid when a link is missing.
VykProperty FindOption(const VykIOSettings* settings, Paths paths, int32_t isExport)
{
    const VykManager* manager = settings ? settings->GetManager() : nullptr;
    const VykFormatRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    const VykMotionFileOptionPaths* options = registry ? registry->GetMotionFileOptions() : nullptr;
    const char* path = options ? (options->*paths)[Side(isExport)] : nullptr;
    return path ? settings->FindProperty(path) : VykProperty();
}

} // namespace vyk_motion_file_settings_detail

void VykMotionFileSettings::Init(int32_t exportSide)
{
    using namespace vyk_motion_file_settings_detail;
    // Stored first because the option lookups below, including the one in ReleaseScene, go by this
    // side.
    isExport = exportSide ? 1 : 0;
    const VykTimeMode mode = VykGetGlobalTimeMode();
    timeMode = static_cast<int32_t>(mode);
    rateChosen = false;
    VykProperty rate = FindOption(settings, kRatePaths, isExport);
    if (rate.IsValid())
        rate.Set(VykGetFrameRate(mode), true);
    ReleaseScene();
}

bool VykMotionFileSettings::SetFrameRate(int32_t mode, double rate)
{
    using namespace vyk_motion_file_settings_detail;
    rateChosen = true;
    // A mode other than custom overrides the rate passed in.
    if (mode != 0) {
        timeMode = mode;
        if (mode != kCustomMode)
            rate = VykGetFrameRate(static_cast<VykTimeMode>(mode));
    } else if (rate != 0.0) {
        // When no mode matches, timeMode becomes 0 but the given rate is still stored. For an
        // unmatched 12.5, GetFramePeriod then reads the option and returns 1 / 12.5 = 0.08
        // seconds.
        timeMode = static_cast<int32_t>(VykGetTimeModeFromFrameRate(rate, 0.001));
    } else {
        const VykTimeMode global = VykGetGlobalTimeMode();
        timeMode = static_cast<int32_t>(global);
        rate = VykGetFrameRate(global);
    }
    VykProperty option = FindOption(settings, kRatePaths, isExport);
    // The shared tree's own rate counts as stored too.
    return option.IsValid() && option.Set(rate, false);
}

void VykMotionFileSettings::GetFramePeriod(VykTime& out) const
{
    using namespace vyk_motion_file_settings_detail;
    // Zeroed first, so the early return below hands back a zero period instead of dividing by a
    // zero rate.
    out = VykTime(0);
    if (timeMode != 0 && timeMode != kCustomMode) {
        out.SetTime(0, 0, 0, 1, 0, static_cast<VykTimeMode>(timeMode));
        return;
    }
    const VykProperty option = FindOption(settings, kRatePaths, isExport);
    double rate = 0.0;
    if (!option.IsValid() || !option.Get(rate) || rate == 0.0)
        return;
    out.SetSecondDouble(1.0 / rate);
}

bool VykMotionFileSettings::ReducesConstantKeys() const
{
    return reduceConstantKeys && KFCurveGetApplyConstantKeyReducer();
}

void VykMotionFileSettings::SetASFScene(VykMotionHeldObject* scene, bool owned)
{
    using namespace vyk_motion_file_settings_detail;
    asfScene = scene;
    VykProperty option = FindOption(settings, kOwnedPaths, isExport);
    if (option.IsValid())
        option.Set(owned, true);
}

void VykMotionFileSettings::ReleaseScene()
{
    using namespace vyk_motion_file_settings_detail;
    // Without a scene held there is nothing to release (nor an option to ask).
    if (!asfScene)
        return;
    const VykProperty option = FindOption(settings, kOwnedPaths, isExport);
    // Starts as true so that a missing or unreadable option counts as owned and the object is
    // destroyed.
    bool owned = true;
    if (option.IsValid() && option.Get(owned) && !owned)
        return;
    asfScene->Destroy();
    asfScene = nullptr;
}
