/*
 * Writes a scene in the old record layout, either into a file or stream of its own or into a field
 * IO that another writer holds open. For a whole file the order is FileCreate, Write, FileClose:
 * Write applies the include switches, hands over to WriteDocument and puts the scene back. The
 * methods share the field IO, the options and the set of left-out objects through mRecords.
 * WriteDocument runs the record steps in a fixed order and reads the status after them, so one
 * failure skips the steps that follow.
 */
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykNativeFileOpen.h"
#include "vyksdk/formats/vyk/common/VykNative5ShadingLayout.h"
#include "vyksdk/formats/vyk/common/VykNativePassword.h"
#include "vyksdk/formats/vyk/common/VykSceneDocumentCheck.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/v6/VykVersion5LightSections.h"
#include "vyksdk/formats/vyk/v6/VykSummarySection.h"
#include "vyksdk/formats/vyk/v7/VykNativeExportIncludes.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/common/VykCharacterRecords5.h"
#include "vyksdk/formats/vyk/common/VykNativeRenamer6.h"
#include "vyksdk/formats/vyk/common/VykPoseRecords5.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformLocale.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <vector>

VykNativeWriter5::VykNativeWriter5(VykManager* manager, VykExporter* exporter, int writerId, VykStatus* status)
    : VykFileWriter(manager, writerId, status),
      mRecords(new VykNativeWriter7Impl(manager, exporter, this, status)),
      mExporter(exporter),
      mFile(manager, status)
{
    VykIOSettings* settings = exporter ? exporter->GetSettings() : nullptr;
    // The same pointer goes to both holders: PreprocessScene reads the settings through
    // GetSettings, while WriteDocument reads its options through mRecords. Without an exporter
    // both are null.
    VykFileWriter::SetSettings(settings);
    mRecords->settings = settings;
    // The shared record writers (scene information, thumbnails) take the
    // older layouts' forms.
    mRecords->layout.UseVersion6();
    mRecords->fileType = 1;
}

VykNativeWriter5::~VykNativeWriter5()
{
    // Has to come before the delete, because the field IO pointer handed over is a member of
    // mRecords.
    mFile.Drop(mRecords->fieldIO);
    delete mRecords;
}

int VykNativeWriter5::GetFileType() const
{
    return mRecords->fileType;
}

void VykNativeWriter5::SetFileType(int fileType)
{
    // FileCreate passes the type on when it makes the file and Write reads it again for the
    // password, so a change belongs before FileCreate.
    mRecords->fileType = fileType;
}

bool VykNativeWriter5::PrepareFieldIO()
{
    // An existing field IO is kept as it is; the cache option and the old-layout flag are applied
    // only when a new one is made.
    if (!mRecords->fieldIO) {
        mRecords->fieldIO =
            VykNewNativeFieldIO(false, mStatus, mRecords->settings, "Export|AdvOptGrp|Cache|CacheSize");
        mRecords->fieldIO->SetOldLayout(true);
    }
    return true;
}

bool VykNativeWriter5::FileCreate(const char* name)
{
    // The field IO is made inside the callback, so mFile.Create decides when that happens.
    return mFile.Create(mRecords->fieldIO, [&] {
        PrepareFieldIO();
        return VykCreateNativeFile(*mRecords->fieldIO, name ? name : "", nullptr, nullptr, this, mRecords->fileType,
                                   kFileVersion, mExporter ? mExporter->GetHeaderInfo() : nullptr);
    });
}

bool VykNativeWriter5::FileCreate(VykIOStream* stream, void* streamData)
{
    mFile.BeginStream(mRecords->fieldIO);
    PrepareFieldIO();
    // The stream takes the place of the name, which is null here, and the creation does not run
    // through mFile.Create as it does for a named file.
    return VykCreateNativeFile(*mRecords->fieldIO, nullptr, stream, streamData, this, mRecords->fileType,
                               kFileVersion, mExporter ? mExporter->GetHeaderInfo() : nullptr);
}

bool VykNativeWriter5::FileClose()
{
    if (!mRecords->fieldIO)
        return VykFailWithoutFile(mStatus);
    return mFile.Close(mRecords->fieldIO);
}

bool VykNativeWriter5::IsFileOpen()
{
    // The field IO pointer is itself the open state; FileClose tests the same pointer, and there
    // is no separate flag to keep in step.
    return mRecords->fieldIO != nullptr;
}

bool VykNativeWriter5::PreprocessScene(VykScene& scene)
{
    // Two results have to stay in force during the write: mDowngrade, which can undo the changes
    // to the scene, and leftOut, which the record steps query through IsLeftOut.
    mRecords->leftOut = VykLeaveOutExcludedContent(scene, VykExportIncludes::Read(GetSettings()), mDowngrade);
    return false;
}

bool VykNativeWriter5::PostprocessScene(VykScene&)
{
    mDowngrade.Undo();
    // The set holds plain object pointers, so it is emptied here and does not carry over into the
    // write of another scene.
    mRecords->leftOut.clear();
    return mExportVersion == "VYK53_CM55";
}

bool VykNativeWriter5::IsLeftOut(const VykObject* object) const
{
    // Null gives false, so a false answer does not mean that the pointer can be used.
    return object && mRecords->leftOut.count(object) > 0;
}

bool VykNativeWriter5::Write(VykDocument* document)
{
    if (!VykAcceptSceneDocument(document, mStatus))
        return false;
    // Tested before the scene is touched, so this return has nothing to undo. Written(false) tells
    // the unit that the file is not whole.
    if (VykRefuseMissingPassword(mManager, mStatus, mRecords->settings, mRecords->fileType, mRecords->fieldIO))
        return mFile.Written(false);
    // Numbers written as text need a decimal point; under a locale with a decimal comma, 0.5 could
    // come out as 0,5.
    VykPlatformCLocaleScope cLocale;
    const VykNativeWriterFile::Scope scope(mFile.Unit());
    auto* scene = static_cast<VykScene*>(document);
    // No return may come between this call and PostprocessScene, or the caller's scene would stay
    // changed. A failed WriteDocument still passes through the undo.
    PreprocessScene(*scene);
    const bool written = WriteDocument(document, nullptr);
    PostprocessScene(*scene);
    return mFile.Written(written);
}

bool VykNativeWriter5::WriteDocument(VykDocument* document, VykFieldIO* fieldIO)
{
    if (!document || !document->GetClassId().Is(VykScene::ClassId))
        return false;
    auto* scene = static_cast<VykScene*>(document);
    VykNativeWriter7Impl& records = *mRecords;
    // Remembered before AdoptFieldIO can switch the records to the caller's field IO, and put back
    // at the end.
    VykFieldIO* own = records.fieldIO;
    if (!records.AdoptFieldIO(fieldIO))
        return false;
    // From here on a failed step clears ok instead of returning, because the end of the method
    // must still restore the field IO and reset these two pointers.
    records.scene = scene;
    records.document = document;
    // Textures on materials are written from texture layers; the scene is
    // put back when the document is written.
    const VykNative5TextureLayout textureLayout(scene);
    // This object and its two neighbours live until the method returns, so the summary is written
    // while they are still in effect. They are destroyed in reverse order, the names first.
    const VykVersion0CharacterRolls5 rollConvention(*scene);
    // The layout finds objects by name: names that clash are made unique
    // for the write (the reader takes the suffixes off again), and the
    // caller's names come back afterwards.
    const VykEncodedSceneNames6 encodedNames(*scene);
    mSceneHasCurveNodes = scene->GetMemberCount(VykCriteria::ObjectType(VykAnimCurveNode::ClassId)) > 0;
    // Taken only after AdoptFieldIO, which settles the field IO that the records go to.
    VykFieldIO& io = *records.fieldIO;
    int32_t mediaCount = 0;
    bool ok = true;

    // Stage 1.
    if (records.GetBoolOption("Export|AdvOptGrp|Vyk|Texture", true)) {
        // WriteMedia also gives textures and camera backgrounds their clip names, so it runs ahead
        // of the switcher and model records. With the option off, the summary receives a count of
        // 0.
        mediaCount = WriteMedia(scene, records.GetBoolOption("Export|AdvOptGrp|Vyk|EMBEDDED", false));
        ok = mRecords->CheckStatus();
    }
    if (ok && scene->GetMemberCount(VykCriteria::ObjectType(VykCamera::ClassId)) > 0) {
        WriteSwitcher(scene);
        ok = mRecords->CheckStatus();
    }
    if (ok) {
        if (VykNode* root = scene->GetRootNode())
            WriteHierarchy(root);
        ok = mRecords->CheckStatus();
    }
    if (ok) {
        const VykString password = VykNativeFilePassword(records.settings, records.fileType);
        if (!password.IsEmpty())
            io.WritePassword(password.Buffer());
        ok = mRecords->CheckStatus();
    }
    if (ok && records.GetBoolOption("Export|AdvOptGrp|Vyk|Animation", true)) {
        // A failure in the takes counts through the status, not through the return value.
        WriteTakes(scene);
        ok = mRecords->CheckStatus();
    }
    // Stage 2.
    if (ok && records.GetBoolOption("Export|AdvOptGrp|Vyk|Gobo", true)) {
        WriteGobos(scene);
        ok = mRecords->CheckStatus();
    }
    // One switch governs three steps: the character records, the character poses and the
    // constraints.
    const bool characters = records.GetBoolOption("Export|AdvOptGrp|Vyk|Character", true);
    if (ok && characters) {
        VykWriteCharacterRecords5(io, *scene);
        ok = mRecords->CheckStatus();
    }
    VykDocumentInfo* info = scene->GetDocumentInfo();
    const bool characterPoses = characters && scene->GetCharacterPoseCount() > 0;
    // The block is written only if it will have content. A scene with no document info, no poses
    // and two character poses gets none when the Character option is off, since characterPoses is
    // then false.
    if (ok && (info || scene->GetPoseCount() > 0 || characterPoses)) {
        io.BeginWriteField("SceneGenericPersistence");
        io.BeginWriteBlock();
        // A nested document that failed fails this write.
        if (characterPoses && !VykWriteCharacterPoseRecords5(io, *scene, mManager, records.settings) && mStatus &&
            mStatus->GetCode() == 0)
            mStatus->SetCodeMessage(VykStatus::UnknownError, "Out of disk space");
        VykWritePoseRecords5(io, *scene, &records.leftOut);
        if (info)
            records.sceneInfoRecords.WriteSceneInfo(info, true);
        // The block is closed before the status is read, so an error inside it does not leave the
        // nesting open.
        io.EndWriteBlockAndField();
        ok = mRecords->CheckStatus();
    }
    if (ok && characters && scene->GetCharacterCount() > 0) {
        WriteCharacterConstraints(scene);
        ok = mRecords->CheckStatus();
    }
    if (ok && records.GetBoolOption("Export|AdvOptGrp|Vyk|Global_Settings", true)) {
        WriteGlobalSettings(scene);
        ok = mRecords->CheckStatus();
    }

    if (fieldIO) {
        records.fieldIO = own;
    } else {
        // Runs even after a failed step; ok still carries that failure to the caller.
        own->CloseSection();
        VykWriteSummarySection(records, scene, mediaCount, scene->GetCharacterCount());
    }
    records.scene = nullptr;
    records.document = nullptr;
    return ok;
}

void VykNativeWriter5::WriteSwitcher(VykScene* scene)
{
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("Switcher");
    io.BeginWriteBlock();
    if (VykCameraSwitcher* switcher = scene->GetGlobalCameraSettings().GetCameraSwitcher()) {
        // A left-out switcher or node loses only its model body; the camera name list below is
        // written all the same.
        VykNode* node = IsLeftOut(switcher) ? nullptr : switcher->GetNode(0);
        if (node && !IsLeftOut(node))
            WriteModelBody(node);
    }
    io.BeginWriteField("CameraIndexName");
    const int count = scene->GetMemberCount(VykCriteria::ObjectType(VykCamera::ClassId));
    for (int i = 0; i < count; ++i) {
        auto* camera = static_cast<VykCamera*>(
            scene->GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykCamera::ClassId), i));
        // A skipped camera leaves no gap: with A, B and C and B left out, the list is A, C, and C
        // moves from position 2 to 1.
        if (IsLeftOut(camera))
            continue;
        VykNode* node = camera ? camera->GetNode(0) : nullptr;
        // A camera attached to no node is listed under its own name, and a null one as an empty
        // string, so it still holds its position.
        io.WriteString(node ? node->GetNameWithPrefix().Buffer() : camera ? camera->GetNameWithPrefix().Buffer() : "");
    }
    io.EndWriteField();
    io.EndWriteBlockAndField();
}

void VykNativeWriter5::WriteHierarchy(VykNode* root)
{
    VykFieldIO& io = *mRecords->fieldIO;
    // Depth first, each node before its children, with an explicit stack.
    std::vector<VykNode*> pending;
    // Pushed last to first so that the first child is popped first. With children A and B under
    // the root and A1 under A, the records come out as A, A1, B. The root itself gets no record.
    for (int i = root->GetChildCount() - 1; i >= 0; --i)
        pending.push_back(root->GetChild(i));
    while (!pending.empty()) {
        VykNode* node = pending.back();
        pending.pop_back();
        // A left-out node takes its whole subtree with it, because its children are never pushed.
        if (!node || IsLeftOut(node))
            continue;
        io.BeginWriteField("Model");
        io.WriteString(node->GetNameWithPrefix().Buffer());
        io.BeginWriteBlock();
        WriteModelBody(node);
        WriteModelChannels(node);
        // Model records are not nested, so this list of names is what records the parent link. It
        // must not name a left-out child, which has no record of its own.
        std::vector<VykNode*> children;
        for (int i = 0; i < node->GetChildCount(); ++i) {
            if (!IsLeftOut(node->GetChild(i)))
                children.push_back(node->GetChild(i));
        }
        if (!children.empty()) {
            io.BeginWriteField("Children");
            for (VykNode* child : children)
                io.WriteString(child->GetNameWithPrefix().Buffer());
            io.EndWriteField();
        }
        io.EndWriteBlockAndField();
        // Left-out children are pushed too and dropped when they are popped.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
}

void VykNativeWriter5::WriteCharacterConstraints(VykScene* scene)
{
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("Constraints");
    io.BeginWriteBlock();
    io.WriteDoubleField("Version", 4.0);
    io.BeginWriteField("Group");
    io.WriteString("Constraint Group");
    io.BeginWriteBlock();
    for (int i = 0; i < scene->GetCharacterCount(); ++i) {
        VykCharacter* character = scene->GetCharacter(i);
        io.BeginWriteField("Constraint");
        // A null character still gets a record, with an empty name, so the number of constraints
        // equals the character count given to the summary.
        io.WriteString(character ? character->GetName() : "");
        io.BeginWriteBlock();
        io.WriteStringField("Type", "Character");
        io.WriteBoolField("MultiLayer", true);
        io.WriteStringField("Flags", "Active");
        io.WriteStringField("Description", "Character");
        io.EndWriteBlockAndField();
    }
    // Closes the group; the next call closes the enclosing constraints block.
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
}

void VykNativeWriter5::WriteGlobalSettings(VykScene* scene)
{
    // The ambient light, fog and shadow planes, then the renderer and time
    // settings.
    VykWriteVersion5LightSections(*mRecords->fieldIO, *scene);
    WriteRendererAndSettings(scene);
}
