// The VYK 5 reader's renderer and time settings of the old layout: the
// camera settings' defaults restored, "RendererSetting", then "Settings" with
// the producer cameras and the time settings.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/formats/vyk/common/VykProducerCameras.h"
#include "vyksdk/formats/vyk/v6/VykVersion5SettingsReader.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstring>

namespace vyk_native_reader5_settings_detail {

// The name without its prefix, older producer-camera model names mapped.
VykString CameraNameOf(const VykString& stored)
{
    const char* cut = std::strstr(stored.Buffer(), "::");
    return VykNativeReader7Impl::ProducerCameraNameFromModelName(cut ? cut + 2 : stored.Buffer());
}

} // namespace vyk_native_reader5_settings_detail

void VykNativeReader5::ReadRendererAndSettings(VykScene* scene)
{
    using namespace vyk_native_reader5_settings_detail;
    VykFieldIO& io = *mFieldIO;
    VykGlobalCameraSettings& cameras = scene->GetGlobalCameraSettings();
    cameras.RestoreDefaultSettings();
    if (io.BeginReadField("RendererSetting")) {
        if (io.BeginReadBlock()) {
            const VykString current = cameras.GetDefaultCamera();
            const VykString camera = CameraNameOf(io.ReadStringField("DefaultCamera", current.Buffer()));
            cameras.SetDefaultCamera(camera.Buffer());
            cameras.SetDefaultViewingMode(io.ReadIntField("DefaultViewingMode", cameras.GetDefaultViewingMode()));
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    if (io.BeginReadField("Settings")) {
        if (io.BeginReadBlock()) {
            const VykProducerCameraList producers = VykProducerCameras(cameras);
            const int32_t count = io.GetFieldInstanceCount("Camera");
            for (int32_t i = 0; i < count; ++i) {
                if (!io.BeginReadFieldInstance("Camera", i))
                    continue;
                const VykString name = CameraNameOf(io.GetRemainingValueCount() > 0 ? io.ReadString() : "");
                for (const auto& [producer, camera] : producers) {
                    if (camera && name == producer && io.BeginReadBlock()) {
                        ReadCamera(camera);
                        io.EndReadBlock();
                        break;
                    }
                }
                io.EndReadField();
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    // The time settings stand in the same "Settings" block, read again from
    // the first field.
    io.RewindFields();
    VykReadTimeSettings(io, scene);
}
