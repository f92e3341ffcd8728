// The "GlobalSettings" record of a VYK write: the scene-wide settings of a
// scene.
#include "vyksdk/formats/vyk/v7/VykGlobalSettingsRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"

bool VykGlobalSettingsRecordWriter::WriteGlobalSettings(VykDocument* target)
{
    // A null target or a document that is no scene has nothing to write, which counts as success.
    // The class test must come before the cast below, which checks nothing itself.
    if (!target || !target->GetClassId().Is(VykScene::ClassId))
        return true;
    VykGlobalSettings* globalSettings = static_cast<VykScene*>(target)->GetGlobalSettings();
    if (!globalSettings)
        return true;
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField("GlobalSettings");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 1000);
    mRecords.WriteObjectProperties(globalSettings);
    // Leaves the block and the field opened above in one call.
    io.EndWriteBlockAndField();
    return true;
}
