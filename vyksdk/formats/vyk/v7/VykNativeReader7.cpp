/*
 * Opens VYK 7 files and reads a document from them. OpenFrom finds the field IO that can read the
 * file and keeps the header's scene information; GetReadOptions copies that information for
 * callers; ReadDocument then hands the original to the document and reads the sections in
 * dependency order, from global settings to connections, takes and media. A single success flag
 * runs through ReadDocument: once it is false the remaining sections are skipped, but the
 * finishing step still runs.
 */
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykNativeFileOpen.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionsPass.h"
#include "vyksdk/formats/vyk/common/VykNativeReadStart.h"
#include "vyksdk/formats/vyk/common/VykNativeReadTail.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformLocale.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>

#include <vector>

VykFileReader* VykNativeReader7::Construct(VykManager* manager, VykImporter* importer, int readerId,
                                           VykStatus* status)
{
    return new VykNativeReader7(manager, importer, readerId, status);
}

VykNativeReader7::VykNativeReader7(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status)
    : VykNativeLayoutReader(manager, importer, readerId, status, VykNativeReadLayout::Vyk7())
{
}

VykNativeReader7::~VykNativeReader7()
{
    // The file closes while the reading state still exists.
    if (mFieldIO)
        FileClose();
}

bool VykNativeReader7::FileOpen(const char* name, int openFlags)
{
    // The flags are separate bits, so 3 asks for both kinds of early reading. They are noted
    // before the open because OpenFrom tests them as soon as the file is open.
    if (openFlags & 1)
        mImpl->readGlobalSettingsAtOpen = true;
    if (openFlags & 2)
        mImpl->readStatisticsAtOpen = true;
    return FileOpen(name);
}

bool VykNativeReader7::OpenFrom(Source source, const char* name, VykFile* file, VykIOStream* stream,
                                void* streamData)
{
    VykNativeReader7Impl& impl = *mImpl;
    const VykString path = source == Source::Name ? VykNativeFilePath(name) : VykString();
    VykNativeReader7HeaderInfo header(impl);
    // A probe's open skips the scene information that the header carries,
    // the settings and the statistics.
    VykHeaderInfo probeHeader;
    VykHeaderInfo& info = mProbeOpen ? probeHeader : header;
    constexpr bool kLocateSections = false;
    bool opened = false;
    // 64-bit record offsets first (7500 on), then 32-bit ones (up to 7400).
    for (const bool wide : {true, false}) {
        // The first round uses a field IO that already exists and makes one only when there is
        // none; the second closes whatever the first used and always makes a new one with 32-bit
        // offsets.
        if (!wide || !mFieldIO) {
            if (!wide)
                FileClose();
            mFieldIO = VykNewNativeFieldIO(wide, mStatus, mSettings, "Import|AdvOptGrp|Cache|CacheSize", mManager);
            mFieldIO->SetVersion7Mode(true);
        }
        switch (source) {
        case Source::Name: opened = mFieldIO->OpenProject(path.Buffer(), this, false, kLocateSections, &info); break;
        case Source::File: opened = mFieldIO->OpenFileObject(file, this, false, kLocateSections, &info); break;
        case Source::Stream:
            opened = mFieldIO->OpenStream(stream, streamData, this, false, kLocateSections, &info);
            break;
        }
        // A version found by a failed attempt is kept as well, so a refused file can still tell
        // its version; an attempt that found none leaves the earlier value alone.
        if (info.fileVersion != 0)
            mLastVersion = info.fileVersion;
        // A file object gets one attempt only, while a name or a stream goes on to the 32-bit
        // round.
        if (opened || source == Source::File)
            break;
    }
    if (!opened) {
        FileClose();
        return false;
    }
    if (impl.headerSceneInfo)
        impl.headerSceneInfo->Destroy();
    // The scene information changes hands here: what an earlier open left is destroyed first, and
    // the header's pointer is cleared so that the reading state is its one holder.
    impl.headerSceneInfo = header.sceneInfo;
    header.sceneInfo = nullptr;
    if (impl.readGlobalSettingsAtOpen && !mProbeOpen)
        impl.globalSettingsRecords.ReadGlobalSettingsAtOpen(impl.globalSettingsRecords.UseTempGlobalSettings());
    if (impl.readStatisticsAtOpen && !mProbeOpen)
        impl.statisticsRecords.ReadStatistics();
    // The importer learns what the header told.
    if (impl.importer) {
        VykHeaderInfo* target = impl.importer->GetHeaderInfo();
        target->resolution = info.resolution;
        target->timeStampPresent = info.timeStampPresent;
        target->year = info.year;
        target->month = info.month;
        target->day = info.day;
        target->hour = info.hour;
        target->minute = info.minute;
        target->second = info.second;
        target->millisecond = info.millisecond;
        target->creator = info.creator;
        target->fileVersion = info.fileVersion;
    }
    return true;
}

bool VykNativeReader7::FileClose()
{
    // The result tells whether a file was open before the call, not how the closing went. It is
    // taken first because the base class's close may reset mFieldIO.
    const bool open = mFieldIO != nullptr;
    VykFieldFileReader::FileClose();
    return open;
}

bool VykNativeReader7::GetReadOptions(VykFieldIO* fieldIO, bool parseAll)
{
    VykNativeReader7Impl& impl = *mImpl;
    // ReadDocument gives the header's scene information away, so a copy is made for GetSceneInfo
    // to return afterwards. A copy from an earlier pass is destroyed first.
    if ((fieldIO || mFieldIO) && impl.headerSceneInfo && mManager) {
        if (impl.sceneInfoCopy)
            impl.sceneInfoCopy->Destroy();
        impl.sceneInfoCopy = VykDocumentInfo::Create(mManager, "");
        if (impl.sceneInfoCopy) {
            impl.sceneInfoCopy->Copy(*impl.headerSceneInfo);
            impl.sceneInfoCopy->SetSceneThumbnail(impl.headerSceneInfo->GetSceneThumbnail());
        }
    }
    return RunOptionsPass(fieldIO, parseAll, {});
}

VykDocumentInfo* VykNativeReader7::GetSceneInfo()
{
    return mImpl->sceneInfoCopy;
}

bool VykNativeReader7::ReadDocument(VykDocument* document, VykFieldIO* fieldIO)
{
    // The document is checked before any state is reset or any event is sent.
    if (!VykCheckReadDocument(document, mStatus))
        return false;
    VykNativeReader7Impl& impl = *mImpl;
    // Null for a document that is not a scene; global settings, the switcher and the takes are
    // then passed over, while references, objects and connections are still read.
    VykScene* scene = document->GetClassId().Is(VykScene::ClassId) ? static_cast<VykScene*>(document) : nullptr;
    impl.scene = scene;
    impl.strictCheck = VykNativeReadIsStrict(impl.settings);
    VykManager* manager = document->GetManager();
    if (manager && !PluginNoticesByCaller())
        manager->EmitPluginsEvent(VykEventPreImport(document));
    // What an earlier read with this reader gathered is dropped, since its ids and names would
    // otherwise be matched against the objects of this file.
    impl.definitionRecords.DestroyTemplates();
    impl.objectsById.clear();
    impl.nodesByName.clear();
    impl.forgottenNodes.clear();
    impl.connectionRecords.Clear();
    impl.sceneEmptied = false;
    impl.clonedReferences = false;
    impl.legacyModelsRead = false;
    impl.aborted = false;

    VykFieldIO* own = mFieldIO;
    if (fieldIO)
        mFieldIO = fieldIO;
    // Media folders come from the manager's resolver for this read.
    const VykFieldIOResolverScope resolverScope(mFieldIO, manager ? manager->GetXRefManager() : nullptr);
    bool ok = VykStartSectionedRead(mFieldIO, !fieldIO, mStatus, manager, impl.settings);
    // The target is emptied, and takes the header's scene information, only
    // once the file is known to be readable: a refused file leaves it as it was.
    if (ok) {
        if (scene) {
            scene->Clear();
            const VykNode* root = scene->GetRootNode();
            // True only when the clearing left a lone root: no children below it and a node count
            // of exactly 1.
            impl.sceneEmptied = root && root->GetChildCount() == 0 && scene->GetNodeCount() == 1;
        }
        if (impl.headerSceneInfo) {
            document->SetDocumentInfo(impl.headerSceneInfo);
            // The document has taken the scene information over; keeping the pointer would let the
            // next open destroy it under the document.
            impl.headerSceneInfo = nullptr;
        }
    }
    VykFieldIO* io = mFieldIO;
    if (ok && scene && scene->GetGlobalSettings() && io->BeginReadField("GlobalSettings")) {
        if (io->BeginReadBlock()) {
            impl.globalSettingsRecords.ReadGlobalSettings(scene->GetGlobalSettings());
            io->EndReadBlock();
        }
        io->EndReadField();
    }
    if (ok)
        ok = impl.documentRecords.ReadDocuments(document);
    VykReferenceRecordReader::Table references;
    std::vector<VykString> typeNames;
    // The reference table and the type names filled here are what ReadObjects works from below.
    if (ok)
        ok = impl.ReadReferencesAndDefinitions(document, GetCallerDocument(), references, typeNames);
    impl.progressSuppressed = false;
    if (ok && scene && io->BeginReadField("Switcher")) {
        if (io->BeginReadBlock()) {
            impl.switcherRecords.ReadSwitcher(scene->GetGlobalCameraSettings().GetCameraSwitcher());
            io->EndReadBlock();
        }
        io->EndReadField();
    }
    if (ok) {
        io->RewindFields();
        ok = impl.ReadObjects(document, typeNames, references);
    }
    impl.progressSuppressed = true;
    // Connections join objects, so they can be read only after ReadObjects has made them.
    if (ok)
        impl.connectionRecords.ReadConnections(document);
    // Takes are applied after the connections, and only when the read options found some and the
    // animation option, on by default, allows it.
    if (ok && scene && impl.takeInfos.GetCount() > 0 &&
        impl.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Animation", true)) {
        impl.takeRecords.ApplyTakeInfos(document);
        impl.fixupPasses.DetectCurveNodeKinds(scene);
    }
    if (ok)
        impl.mediaRecords.ReadEmbedding();
    // The finishing step runs after a failure too and is told of it through ok, so a failed read
    // is ended here as well.
    VykNativeReadTail tail = impl.MakeReadTail();
    // The hierarchy is declared free of cycles only when a scene was read without failure, the
    // read is strict and the connection records rule a cycle out; otherwise the claim is not made.
    tail.acyclic = ok && scene && tail.strict && !impl.connectionRecords.HierarchyMayCycle();
    ok = VykFinishNativeRead(tail, document, scene, io, ok, mStatus, impl.settings);
    // The reader's own file comes back only now, because every step above works through mFieldIO.
    if (fieldIO)
        mFieldIO = own;
    // Sent for a successful read only, so a plug-in that saw the pre-import event cannot count on
    // this one following.
    if (ok && manager && !PluginNoticesByCaller())
        manager->EmitPluginsEvent(VykEventPostImport(document));
    // The scene belongs to the caller and may be gone before the next read, so no pointer to it is
    // kept.
    impl.scene = nullptr;
    return VykRefuseInvalidFile(tail, ok, mStatus);
}
