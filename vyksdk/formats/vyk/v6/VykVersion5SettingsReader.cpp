/*
 * Reads ambient light, fog, shadow planes and time settings from the current block into a scene's
 * light and global settings. Each part is looked up by name, so a missing block is skipped and the
 * values set before it stay. The two functions are independent of each other, but both need the
 * field IO to stand in the block that holds their fields, and both leave the blocks they enter.
 */
#include "vyksdk/formats/vyk/v6/VykVersion5SettingsReader.h"

#include "vyksdk/formats/vyk/common/VykFieldBlocks.h"
#include "vyksdk/formats/vyk/common/VykFrameRateText.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/scene/document/VykGlobalLightSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cstring>

void VykReadAmbientFogShadows(VykFieldIO& io, VykScene* scene)
{
    if (!scene)
        return;
    VykGlobalLightSettings& light = scene->GetGlobalLightSettings();
    // Starting from the defaults keeps values of an earlier scene state from surviving when the
    // file lacks a block.
    light.RestoreDefaultSettings();
    if (VykEnterFieldBlock(io, "AmbientRenderSettings")) {
        // When the block exists without "AmbientLightColor", these zeros are set as the ambient
        // colour in place of the default.
        double ambient[4] = {0.0, 0.0, 0.0, 0.0};
        if (io.BeginReadField("AmbientLightColor")) {
            io.ReadDouble4(ambient);
            io.EndReadField();
        }
        light.SetAmbientColor(VykColor(ambient[0], ambient[1], ambient[2], ambient[3]));
        // The colour is stored in both places, because the writer prefers the global settings'
        // copy.
        if (VykGlobalSettings* global = scene->GetGlobalSettings())
            global->SetAmbientColor(VykColor(ambient[0], ambient[1], ambient[2]));
        VykLeaveFieldBlock(io);
    }
    if (VykEnterFieldBlock(io, "FogOptions")) {
        light.SetFogEnable(io.ReadIntField("FlogEnable", 0) != 0);
        light.SetFogMode(io.ReadIntField("FogMode", 0));
        light.SetFogDensity(io.ReadDoubleField("FogDensity", 0.0));
        // Both ends are read before either is set, and the end first, so
        // that a start beyond the default end survives.
        const double start = io.ReadDoubleField("FogStart", 0.0);
        const double end = io.ReadDoubleField("FogEnd", 0.0);
        light.SetFogEnd(end);
        light.SetFogStart(start);
        // Unlike the ambient colour, a missing fog colour leaves the default. The fourth value is
        // read but not used; alpha is set to 1.
        if (io.BeginReadField("FogColor")) {
            double color[4] = {0.0, 0.0, 0.0, 1.0};
            io.ReadDouble4(color);
            io.EndReadField();
            light.SetFogColor(VykColor(color[0], color[1], color[2], 1.0));
        }
        VykLeaveFieldBlock(io);
    }
    // Done before the block is looked for, so a file without shadow planes also ends up with none.
    light.RemoveAllShadowPlanes();
    if (VykEnterFieldBlock(io, "ShadowPlanes")) {
        const int32_t count = io.ReadIntField("Count", 0);
        if (count > 0) {
            // Only the planes the file holds are read, whatever the count says.
            const int32_t present = std::min(count, io.GetFieldInstanceCount("Plane"));
            for (int32_t i = 0; i < present; ++i) {
                if (!io.BeginReadFieldInstance("Plane", i))
                    continue;
                VykShadowPlane plane;
                double values[3] = {0.0, 0.0, 0.0};
                io.ReadDouble3(values);
                plane.mOrigin = VykVector4(values[0], values[1], values[2], 0.0);
                io.ReadDouble3(values);
                plane.mNormal = VykVector4(values[0], values[1], values[2], 0.0);
                // The switch is the seventh value. A plane that stops after six is added but
                // disabled.
                plane.mEnable = io.GetRemainingValueCount() > 0 && io.ReadInt() != 0;
                io.EndReadField();
                light.AddShadowPlane(plane);
            }
            // Read only with a positive count; otherwise the shadow switch and intensity keep
            // their defaults.
            light.SetShadowEnable(io.ReadIntField("UseShadow", 0) != 0);
            light.SetShadowIntensity(io.ReadDoubleField("ShadowIntensity", 0.0));
        }
        VykLeaveFieldBlock(io);
    }
}

// The global settings are checked before the block is entered, so a return here leaves the field
// IO where it was.
void VykReadTimeSettings(VykFieldIO& io, VykScene* scene)
{
    VykGlobalSettings* global = scene ? scene->GetGlobalSettings() : nullptr;
    if (!global || !VykEnterFieldBlock(io, "Settings"))
        return;
    const VykString frameRate = io.ReadStringField("FrameRate", "0.0");
    // "0.0" also stands for a missing "FrameRate". The mode then comes from the older "TimeMode"
    // index, and if that is missing too, the scene's mode stays as it was.
    if (frameRate == "0.0") {
        if (io.GetFieldInstanceCount("TimeMode") > 0)
            global->SetTimeMode(static_cast<int>(VykGetTimeModeFromLegacyIndex(io.ReadIntField("TimeMode", 0))));
    } else {
        // A custom mode's text is its rate: the scene takes it as its own,
        // and the process's frame-rate table stays as it is.
        double rate = 0.0;
        const VykTimeMode mode = VykFindTimeModeOfName(frameRate.Buffer(), &rate);
        global->SetTimeMode(static_cast<int>(mode));
        if (mode == VykTimeMode::Custom && VykIsOwnCustomFrameRate(rate))
            global->SetCustomFrameRate(rate);
    }
    // A missing time format or snap mode keeps the scene's current value, whereas the timeline
    // below falls back to fixed numbers.
    global->SetTimeProtocol(io.ReadIntField("TimeFormat", global->GetTimeProtocol()));
    global->SetSnapOnFrameMode(io.ReadIntField("SnapOnFrames", global->GetSnapOnFrameMode()));
    const int64_t start = io.ReadInt64Field("TimeLineStartTime", 0);
    const int64_t stop = io.ReadInt64Field("TimeLineStopTime", 141120000);
    global->SetTimelineDefaultTimeSpan(VykTimeSpan(VykTime(start), VykTime(stop)));
    // Markers from the file replace those the scene had, even when the file holds none.
    global->RemoveAllTimeMarkers();
    const int32_t markers = io.GetFieldInstanceCount("TimeMarker");
    for (int32_t i = 0; i < markers; ++i) {
        if (!io.BeginReadFieldInstance("TimeMarker", i))
            continue;
        const VykString fullName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        // The name is what follows the first "::", so "TimeMarker::Start" gives "Start"; without
        // "::" the whole text is used. The pointer leads into fullName, which must live until the
        // marker is built.
        const char* cut = std::strstr(fullName.Buffer(), "::");
        const char* name = cut ? cut + 2 : fullName.Buffer();
        // A marker without a block has no time to read and is not added.
        if (io.BeginReadBlock()) {
            const VykTime time = io.ReadTimeField("Time", VykTime());
            const bool loop = io.ReadIntField("Loop", 0) != 0;
            global->AddTimeMarker(VykTimeMarker(name, time, loop));
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    // The index refers to the markers just added, so it is read after them and only if there are
    // some. A missing field keeps the current index.
    if (global->GetTimeMarkerCount() > 0)
        global->SetCurrentTimeMarker(io.ReadIntField("ReferenceTimeIndex", global->GetCurrentTimeMarker()));
    VykLeaveFieldBlock(io);
}
