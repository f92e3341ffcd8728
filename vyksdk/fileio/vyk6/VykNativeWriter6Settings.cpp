// The VYK 6 writer's scene-wide settings: the "Version5" block (ambient
// light, fog, shadow planes, time settings, renderer setting) and the
// "Summary" section appended after the main one.
#include "vyksdk/fileio/vyk6/VykNativeWriter6.h"

#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/vyk6/VykLegacyLightSections.h"
#include "vyksdk/fileio/vyk7/VykNativeWriter7Impl.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykCriteria.h"
#include "vyksdk/objectmodel/VykDocumentInfo.h"
#include "vyksdk/objectmodel/VykGlobalCameraSettings.h"
#include "vyksdk/objectmodel/VykGlobalSettings.h"
#include "vyksdk/objectmodel/VykScene.h"
#include "vyksdk/objectmodel/VykTakeInfo.h"

#include <cstring>

// Writes nothing when the scene has no global settings. Markers come one per TimeMarker record
// between the plain fields and the timeline span, and every BeginWriteBlock is closed by its own
// EndWriteBlockAndField, which the nesting of the file depends on.
void VykNativeWriter6::WriteTimeSettings(VykScene* scene)
{
    VykGlobalSettings* settings = scene->GetGlobalSettings();
    if (!settings)
        return;
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("Settings");
    io.BeginWriteBlock();
    // The rate goes out as the entry's name, not as the mode number; a mode whose entry has no
    // name gives an empty string.
    const char* rate = VykGetFrameRateEntry(static_cast<VykTimeMode>(settings->GetTimeMode())).GetName();
    io.WriteStringField("FrameRate", rate ? rate : "");
    io.WriteIntField("TimeFormat", settings->GetTimeProtocol());
    io.WriteIntField("SnapOnFrames", settings->GetSnapOnFrameMode());
    io.WriteIntField("ReferenceTimeIndex", settings->GetCurrentTimeMarker());
    for (int i = 0; i < settings->GetTimeMarkerCount(); ++i) {
        const VykTimeMarker marker = settings->GetTimeMarker(i);
        io.BeginWriteField("TimeMarker");
        io.WriteString(marker.mName.Buffer());
        io.BeginWriteBlock();
        io.WriteTimeField("Time", marker.mTime);
        io.WriteIntField("Loop", marker.mLoop ? 1 : 0);
        io.EndWriteBlockAndField();
    }
    VykTimeSpan span;
    // The default time span is written as two raw 64-bit time values rather than as a time span
    // field.
    settings->GetTimelineDefaultTimeSpan(span);
    io.WriteInt64Field("TimeLineStartTime", span.GetStart().Get());
    io.WriteInt64Field("TimeLineStopTime", span.GetStop().Get());
    io.EndWriteBlockAndField();
}

void VykNativeWriter6::WriteVersion5(VykScene* scene)
{
    VykFieldIO& io = *mRecords->fieldIO;
    // Comments are for the text form; a binary file gets none.
    if (!io.IsBinary()) {
        io.WriteComment("Version 5 settings");
        io.WriteComment("------------------------------------------------------------------");
        io.WriteComment("");
    }
    io.BeginWriteField("Version5");
    io.BeginWriteBlock();
    VykWriteLegacyLightSections(io, *scene);
    WriteTimeSettings(scene);
    io.BeginWriteField("RendererSetting");
    io.BeginWriteBlock();
    VykGlobalSettings* settings = scene->GetGlobalSettings();
    // Without global settings the field is still written, with an empty name.
    io.WriteStringField("DefaultCamera", settings ? settings->GetDefaultCamera().Buffer() : "");
    io.WriteIntField("DefaultViewingMode", scene->GetGlobalCameraSettings().GetDefaultViewingMode());
    // The first call ends RendererSetting, the second Version5.
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
}

// True at the first node whose name after the last colon is exactly "~vykexport~".
// "x::~vykexport~" matches, while a name without any colon is passed over, so the test needs the
// prefixed name.
bool VykNativeWriter6::HasTemplateObject(VykScene* scene) const
{
    for (int i = 0; i < scene->GetNodeCount(); ++i) {
        const VykNode* node = scene->GetNode(i);
        if (!node)
            continue;
        const VykString name = node->GetNameWithPrefix();
        const char* last = std::strrchr(name.Buffer(), ':');
        if (last && std::strcmp(last + 1, "~vykexport~") == 0)
            return true;
    }
    return false;
}

// Starts a section of its own for the summary and returns false, with nothing written, when that
// fails. The media count comes from the caller; the other counts are taken from the scene or are
// fixed at 0.
bool VykNativeWriter6::WriteSummary(VykScene* scene, int32_t mediaCount)
{
    VykNativeWriter7Impl& records = *mRecords;
    VykFieldIO& io = *records.fieldIO;
    if (!io.AppendSection(false))
        return false;
    io.BeginWriteField("Summary");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 101);
    const bool isTemplate = HasTemplateObject(scene);
    // The result of the node search is stored in the settings before the option is read, so it
    // replaces whatever value was set there; without settings it serves as the fallback.
    if (records.settings)
        records.settings->SetBool("Export|AdvOptGrp|Vyk|Template", isTemplate);
    io.WriteBoolField("Template", records.GetBoolOption("Export|AdvOptGrp|Vyk|Template", isTemplate));
    // Protection is reported only for an enabled option with a non-empty password; the password
    // itself is not written here.
    const bool password = records.GetBoolOption("Export|AdvOptGrp|Vyk|Password_Enable", true) &&
                          !records.GetStringOption("Export|AdvOptGrp|Vyk|Password", "").IsEmpty();
    io.WriteBoolField("PasswordProtection", password);

    io.BeginWriteField("ContentCount");
    io.BeginWriteBlock();
    io.WriteStringField("Version", "100");
    const VykNode* root = scene->GetRootNode();
    io.WriteIntField("Model", root ? root->GetChildCount(true) : 0);
    io.WriteIntField("Device", 0);
    io.WriteIntField("Character", scene->GetCharacterCount());
    io.WriteIntField("Actor", 0);
    io.WriteIntField("Constraint", scene->GetMemberCount(VykCriteria::ObjectType(VykConstraint::ClassId)));
    io.WriteIntField("Media", mediaCount);
    io.EndWriteBlockAndField();

    VykDocumentInfo* info = scene->GetDocumentInfo();
    records.WriteSceneInfo(info, true);

    io.BeginWriteField("Takes");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 101);
    io.WriteStringField("Current", scene->ActiveAnimStackName.GetString().Buffer());
    VykArray<VykString*> stacks;
    scene->FillAnimStackNameArray(stacks);
    // A take is written only if its stack has take info that is selected; the stack named
    // "Default" and null entries are left out.
    for (VykString* name : stacks) {
        if (!name || *name == "Default")
            continue;
        const VykTakeInfo* take = scene->FindTakeInfo(name->Buffer());
        if (!take || !take->select)
            continue;
        io.BeginWriteField("Take");
        io.WriteString(name->Buffer());
        io.BeginWriteBlock();
        if (!take->description.IsEmpty())
            io.WriteStringField("Comments", take->description.Buffer());
        io.WriteTimeSpanField("LocalTime", take->localTimeSpan);
        io.WriteTimeSpanField("ReferenceTime", take->referenceTimeSpan);
        // Every take written carries the scene's one thumbnail, if there is one.
        if (info && info->GetSceneThumbnail())
            records.WriteThumbnail(info->GetSceneThumbnail(), false);
        io.EndWriteBlockAndField();
    }
    // The strings of the array belong to this call, so they are freed once the loop has finished
    // with them.
    VykDeleteStringArray(stacks);
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
    io.CloseSection();
    return true;
}
