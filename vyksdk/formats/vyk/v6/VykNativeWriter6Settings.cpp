// The VYK 6 writer's scene-wide settings: the "Version5" block (ambient
// light, fog, shadow planes, time settings, renderer setting) and the
// "Summary" section appended after the main one.
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"

#include "vyksdk/formats/vyk/common/VykSharedWriteFields.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/v6/VykVersion5LightSections.h"
#include "vyksdk/formats/vyk/v6/VykSummarySection.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>

// Runs inside the block that WriteVersion5 has open. A scene without global settings gets no
// "Settings" field at all, and VykReadTimeSettings then returns before it changes anything.
void VykNativeWriter6::WriteTimeSettings(VykScene* scene)
{
    VykGlobalSettings* settings = scene->GetGlobalSettings();
    if (!settings)
        return;
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("Settings");
    io.BeginWriteBlock();
    VykWriteTimeSettingFields(io, *settings);
    VykTimeSpan span;
    // The span goes out as two 64-bit counts, start before stop. VykReadTimeSettings looks them up
    // under these same two names, so the names have to change on both sides together.
    settings->GetTimelineDefaultTimeSpan(span);
    io.WriteInt64Field("TimeLineStartTime", span.GetStart().Get());
    io.WriteInt64Field("TimeLineStopTime", span.GetStop().Get());
    io.EndWriteBlockAndField();
}

// Nests three parts in one "Version5" block: the light sections, the "Settings" block and
// "RendererSetting". The comment banner is for text files only.
void VykNativeWriter6::WriteVersion5(VykScene* scene)
{
    VykFieldIO& io = *mRecords->fieldIO;
    if (!io.IsBinary()) {
        io.WriteComment("Version 5 settings");
        io.WriteComment("------------------------------------------------------------------");
        io.WriteComment("");
    }
    io.BeginWriteField("Version5");
    io.BeginWriteBlock();
    VykWriteVersion5LightSections(io, *scene);
    WriteTimeSettings(scene);
    io.BeginWriteField("RendererSetting");
    io.BeginWriteBlock();
    VykGlobalSettings* settings = scene->GetGlobalSettings();
    // The camera name comes from the global settings and is written empty when there are none. The
    // viewing mode comes from the camera settings, so it is written either way.
    io.WriteStringField("DefaultCamera", settings ? settings->GetDefaultCamera().Buffer() : "");
    io.WriteIntField("DefaultViewingMode", scene->GetGlobalCameraSettings().GetDefaultViewingMode());
    // The first call closes "RendererSetting", the second "Version5".
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
}

bool VykNativeWriter6::HasTemplateObject(VykScene* scene) const
{
    return VykSceneHasTemplateNode(scene);
}

// The caller supplies the media count, while constraints are counted here by class. The result is
// false when the section can't be appended.
bool VykNativeWriter6::WriteSummary(VykScene* scene, int32_t mediaCount)
{
    return VykWriteSummarySection(*mRecords, scene, mediaCount,
                                  scene->GetMemberCount(VykCriteria::ObjectType(VykConstraint::ClassId)));
}
