/*
 * Helpers the motion-file plug-ins call around a read or write: they turn the rate and frame count
 * a read left in the IO settings into a scene take and time mode, and turn failures into a status.
 * The failure helpers return false, so a caller can return their result directly.
 */
#include "vyksdk/formats/motion/VykMotionPlugins.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/motion/VykMotionFile.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykManager.h"

#include <cmath>

// The read must have stored start, count and rate in the settings before this runs. With no frames
// the take is empty, its stop equal to its start.
void VykMotionAddTake(VykScene* scene, VykIOSettings* settings, const VykString& name)
{
    if (!scene || !settings)
        return;
    const VykTime start = settings->GetTime(kVykMotionImportStart, VykTime(0));
    VykTime stop = start;
    const int frames = settings->GetInt(kVykMotionImportFrameCount, 0);
    if (frames > 0) {
        VykTime period;
        settings->GetImportMotionSettings().GetFramePeriod(period);
        if (period.Get() <= 0)
            period = VykTime(VykTime::GetFrameDuration());
        // The stop is the time of the last frame, so n frames span n - 1 periods: 61 frames at 30
        // per second end 2 seconds after the start. If the product or sum overflows, the stop
        // stays at the start.
        int64_t span = 0;
        int64_t end = 0;
        if (!__builtin_mul_overflow(period.Get(), static_cast<int64_t>(frames - 1), &span) &&
            !__builtin_add_overflow(start.Get(), span, &end))
            stop = VykTime(end);
    }
    VykTakeInfo info;
    info.name = name;
    info.localTimeSpan.Set(start, stop);
    info.referenceTimeSpan.Set(start, stop);
    scene->SetTakeInfo(info);
    scene->ActiveAnimStackName.Set(name.Buffer());
    VykMotionSetSceneRate(scene, settings);
}

void VykMotionSetSceneRate(VykScene* scene, VykIOSettings* settings)
{
    VykGlobalSettings* global = scene ? scene->GetGlobalSettings() : nullptr;
    if (!global || !settings)
        return;
    const int32_t mode = settings->GetImportMotionSettings().timeMode;
    constexpr int32_t kCustom = static_cast<int32_t>(VykTimeMode::Custom);
    if (mode != 0 && mode != kCustom) {
        global->SetTimeMode(mode);
        return;
    }
    const double rate = settings->GetDouble(kVykMotionImportFrameRate, 0.0);
    // The negated comparison also turns away NaN, which a test for rate <= 0.0 would let through.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    global->SetTimeMode(kCustom);
    global->SetCustomFrameRate(rate);
}

VykString VykMotionOptionPath(const char* side, const char* group, const char* option)
{
    VykString path = side;
    path += "|AdvOptGrp|FileFormat|";
    path += group;
    path += "|";
    path += option;
    return path;
}

bool VykMotionFail(VykStatus* status, int code, const char* message)
{
    // The message goes through "%s" so that a percent sign in it is not taken as a format.
    if (status) {
        if (message)
            status->SetCodeMessage(code, "%s", message);
        else
            status->SetCode(code);
    }
    return false;
}

const char* VykMotionCorruptedText(bool endedEarly)
{
    return endedEarly ? "File is corrupted (or invalid): the file ends early" : "File is corrupted (or invalid)";
}

const char* VykMotionRefusedText(VykMotionFile& file)
{
    // Cancelling is tested first, so a read the user stopped is not reported as a corrupted file.
    return file.IsCancelled() ? kVykImportCancelledText : VykMotionCorruptedText(file.EndedEarly());
}

void VykMotionNoticeUnendedFile(VykManager* manager, const char* fileName)
{
    VykIssueLog* log = manager ? manager->GetUserNotification() : nullptr;
    if (!log)
        return;
    VykString text = fileName ? fileName : "";
    text += ": the file ends early, inside its last line, whose last value may be cut";
    log->AddDetail(VykIssueLog::eReadingOrWriting, text);
}

bool VykMotionOpenFailed(VykStatus* status, const char* fileName, const char* mode, int error)
{
    // Only the first letter of the mode counts, so "r" and "rb" both take the read branch; a null
    // mode is handled as a write.
    if (mode && mode[0] == 'r')
        return VykFailOpenForRead(status, fileName, VykReadOpenError(fileName, kVykErrorInvalid));
    return VykFailOpenForWrite(nullptr, status, fileName, VykCreateOpenError(fileName, error));
}
