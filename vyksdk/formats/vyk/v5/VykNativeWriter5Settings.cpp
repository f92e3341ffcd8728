// The VYK 5 writer's renderer and time settings: "RendererSetting" and
// "Settings" with the producer cameras, time mode, time format, snapping and
// time markers.
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"

#include "vyksdk/formats/vyk/common/VykProducerCameras.h"
#include "vyksdk/formats/vyk/common/VykSharedWriteFields.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"

namespace vyk_native_writer5_settings_detail {

// The display state a producer-camera record stores hidden, given back to
// the node after the write.
struct SavedDisplay
{
    // Borrowed from the camera and never deleted here.
    VykNode* node;
    double visibility;
    bool show;
    int32_t shading;
};

} // namespace vyk_native_writer5_settings_detail

// Writes one "Camera" record by hiding the live node for as long as the record takes. A camera
// without a node still gets a record, with just its name and the attribute part.
void VykNativeWriter5::WriteProducerCamera(const char* name, VykCamera* camera)
{
    using namespace vyk_native_writer5_settings_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    VykNode* node = camera->GetNode(0);
    SavedDisplay saved{node, 1.0, true, 0};
    // Both handles are looked up once and used again for the restore, so a property the node lacks
    // is neither hidden nor given back.
    VykProperty visibility = node ? node->FindProperty("Visibility") : VykProperty();
    VykProperty show = node ? node->FindProperty("Show") : VykProperty();
    if (node) {
        saved.visibility = visibility.IsValid() ? visibility.GetDouble() : 1.0;
        saved.show = show.IsValid() ? show.GetBool() : true;
        saved.shading = node->GetShadingMode();
        if (visibility.IsValid())
            visibility.Set(0.0);
        if (show.IsValid())
            show.Set(false);
        // The three changes have to stand before WriteModelHead and the property writers run,
        // because those take the node's present state.
        node->SetShadingMode(1);
    }
    io.BeginWriteField("Camera");
    io.WriteString(name);
    io.BeginWriteBlock();
    if (node) {
        WriteModelHead(node);
        WriteAnimatedProperties(node);
        // The old layout has no block of this kind, so it goes without it.
        if (!io.IsOldLayout())
            WritePropertiesBlock(node);
    }
    WriteCameraAttribute(camera, true);
    io.EndWriteBlockAndField();
    // The node is the scene's own: what the record stored hidden is given back.
    if (node) {
        if (visibility.IsValid())
            visibility.Set(saved.visibility);
        if (show.IsValid())
            show.Set(saved.show);
        node->SetShadingMode(saved.shading);
    }
}

// Puts out two sibling blocks. Without global settings both still open and close, but
// "DefaultCamera" is empty and the time fields are left out.
void VykNativeWriter5::WriteRendererAndSettings(VykScene* scene)
{
    VykFieldIO& io = *mRecords->fieldIO;
    VykGlobalSettings* global = scene->GetGlobalSettings();
    VykGlobalCameraSettings& cameras = scene->GetGlobalCameraSettings();
    io.BeginWriteField("RendererSetting");
    io.BeginWriteBlock();
    io.WriteStringField("DefaultCamera", global ? global->GetDefaultCamera().Buffer() : "");
    io.WriteIntField("DefaultViewingMode", cameras.GetDefaultViewingMode());
    io.EndWriteBlockAndField();

    io.BeginWriteField("Settings");
    io.BeginWriteBlock();
    // Slots whose camera is null are passed over and leave no empty record.
    for (const auto& [name, camera] : VykProducerCameras(cameras)) {
        if (camera)
            WriteProducerCamera(name, camera);
    }
    if (global) {
        const auto mode = static_cast<VykTimeMode>(global->GetTimeMode());
        // The file holds the legacy index of the time mode, not the number of the enum value, so
        // the mode has to be converted before it is written.
        io.WriteIntField("TimeMode", VykGetTimeModeLegacyIndex(mode));
        VykWriteTimeSettingFields(io, *global);
    }
    io.EndWriteBlockAndField();
}
