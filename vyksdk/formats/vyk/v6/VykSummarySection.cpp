/*
 * Writes and reads the "Summary" section that sits outside the main one. The writer appends a
 * section, fills one "Summary" block with flags, content counts, scene information and takes, then
 * closes it. The reader searches the extra sections from the last one back, puts flags and counts
 * into the import options, and leaves scene information and takes to the reader's own record
 * readers. Both sides depend on the same field names and on the block version, which decides
 * whether scene information is read.
 */
#include "vyksdk/formats/vyk/v6/VykSummarySection.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/common/VykNativePassword.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/common/VykPre7Takes.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <cstring>

// For example, "Model" gives "Import|AdvOptGrp|FileFormat|Vyk|Model_Count".
VykString VykSummaryCountOption(const char* name)
{
    VykString option("Import|AdvOptGrp|FileFormat|Vyk|");
    option += name;
    option += "_Count";
    return option;
}

// Looks only at the text after the last ':', so "Model::~vykexport~" matches, while the same word
// without any colon does not. A null scene gives false, since the loop condition tests it first.
bool VykSceneHasTemplateNode(VykScene* scene)
{
    for (int i = 0; scene && i < scene->GetNodeCount(); ++i) {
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

bool VykWriteSummarySection(VykNativeWriter7Impl& records, VykScene* scene, int32_t mediaCount,
                            int32_t constraintCount)
{
    VykFieldIO& io = *records.fieldIO;
    // Nothing has been written at this point, so a failure here needs no clean-up.
    if (!io.AppendSection(false))
        return false;
    io.BeginWriteField("Summary");
    io.BeginWriteBlock();
    // Has to stay above 100, or VykReadSummarySection skips the scene information.
    io.WriteIntField("Version", 101);
    const bool isTemplate = VykSceneHasTemplateNode(scene);
    // The flag found in the scene replaces any value already in the options before the option is
    // read back for the field.
    if (records.settings)
        records.settings->SetBool("Export|AdvOptGrp|Vyk|Template", isTemplate);
    io.WriteBoolField("Template", records.GetBoolOption("Export|AdvOptGrp|Vyk|Template", isTemplate));
    // Only whether a password is set goes into this field, not its text.
    const bool password = !VykNativeFilePassword(records.settings, records.fileType).IsEmpty();
    io.WriteBoolField("PasswordProtection", password);

    io.BeginWriteField("ContentCount");
    io.BeginWriteBlock();
    io.WriteStringField("Version", "100");
    const VykNode* root = scene->GetRootNode();
    // A scene without a root node counts as zero models.
    io.WriteIntField("Model", root ? root->GetChildCount(true) : 0);
    // Devices and actors are not counted; their fields are written as a fixed 0.
    io.WriteIntField("Device", 0);
    io.WriteIntField("Character", scene->GetCharacterCount());
    io.WriteIntField("Actor", 0);
    io.WriteIntField("Constraint", constraintCount);
    io.WriteIntField("Media", mediaCount);
    io.EndWriteBlockAndField();

    VykDocumentInfo* info = scene->GetDocumentInfo();
    records.sceneInfoRecords.WriteSceneInfo(info, true);

    io.BeginWriteField("Takes");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 101);
    io.WriteStringField("Current", scene->ActiveAnimStackName.GetString().Buffer());
    VykArray<VykString*> stacks;
    scene->FillAnimStackNameArray(stacks);
    for (VykString* name : stacks) {
        // The stack named "Default" is left out of the list, and so is, below, a stack for which
        // no take information is obtained.
        if (!name || *name == "Default")
            continue;
        VykTakeInfo take;
        if (!VykPre7TakeToWrite(scene, name->Buffer(), take))
            continue;
        io.BeginWriteField("Take");
        io.WriteString(name->Buffer());
        io.BeginWriteBlock();
        if (!take.description.IsEmpty())
            io.WriteStringField("Comments", take.description.Buffer());
        io.WriteTimeSpanField("LocalTime", take.localTimeSpan);
        io.WriteTimeSpanField("ReferenceTime", take.referenceTimeSpan);
        // The scene's one thumbnail is repeated in each take written. The scene information may be
        // null, hence the first test.
        if (info && info->GetSceneThumbnail())
            records.sceneInfoRecords.WriteThumbnail(info->GetSceneThumbnail(), false);
        io.EndWriteBlockAndField();
    }
    // The names are used throughout the loop, so they are released only after it.
    VykDeleteStringArray(stacks);
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
    io.CloseSection();
    return true;
}

bool VykReadSummarySection(VykFieldIO& io, VykIOSettings* settings, VykNativeReader7Impl& impl,
                           VykDocumentInfo*& sceneInfo, int* sectionIndex)
{
    // Extra sections are numbered from 1, so index 0 is not tried. A section that won't open is
    // passed over, and one without "Summary" is closed before the next is opened.
    for (int section = io.GetExtraSectionCount(); section >= 1; --section) {
        if (!io.OpenSection(section))
            continue;
        if (!io.BeginReadField("Summary")) {
            io.CloseSection();
            continue;
        }
        if (io.BeginReadBlock()) {
            // A block without a version counts as 100, which means no scene information is read
            // from it.
            const int32_t version = io.ReadIntField("Version", 100);
            if (settings) {
                settings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Template", io.ReadIntField("Template", 0) != 0);
                settings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Password_Enable",
                                  io.ReadIntField("PasswordProtection", 0) != 0);
            }
            if (io.BeginReadField("ContentCount")) {
                if (io.BeginReadBlock()) {
                    for (const char* name : kVykSummaryCountNames) {
                        // A kind missing from the file is stored as 0. Each field is read even
                        // when there are no settings to receive it.
                        const int32_t count = io.ReadIntField(name, 0);
                        if (settings)
                            settings->SetInt(VykSummaryCountOption(name).Buffer(), count);
                    }
                    io.EndReadBlock();
                }
                io.EndReadField();
            }
            // The caller's pointer is both input and output: the object it held is destroyed, and
            // whatever ReadSceneInfo returns takes its place. At version 100 or below the pointer
            // is left alone.
            if (version > 100) {
                if (sceneInfo)
                    sceneInfo->Destroy();
                sceneInfo = impl.sceneInfoRecords.ReadSceneInfo();
            }
            // The takes are read while the "Summary" block is still open, because they are nested
            // in it.
            impl.takeRecords.ReadTakeInfos();
            io.EndReadBlock();
        }
        io.EndReadField();
        io.CloseSection();
        if (sectionIndex)
            *sectionIndex = section;
        // Finding the field is enough for true, even if it had no block to read.
        return true;
    }
    return false;
}
