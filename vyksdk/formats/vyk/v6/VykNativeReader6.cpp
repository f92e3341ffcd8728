/*
 * Opens version 6 files and drives the read of a whole document. Opening notes which previews are
 * wanted, and OnFileOpened reads them once the major version is known. ReadDocument then takes the
 * sections in a fixed order: references and definitions, switcher, objects, media names, version-5
 * sections, connections, takes and the closing repairs. One ok flag gates these steps, so a
 * failure skips later sections but still reaches the clean-up at the end. While a read runs,
 * mFieldIO, mReferences and impl.scene hold values that are valid for that read alone.
 */
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykNativeFileOpen.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionsPass.h"
#include "vyksdk/formats/vyk/common/VykNativeReadStart.h"
#include "vyksdk/formats/vyk/common/VykNativeReadTail.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformLocale.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykStatistics.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"

VykFileReader* VykNativeReader6::Construct(VykManager* manager, VykImporter* importer, int readerId,
                                           VykStatus* status)
{
    return new VykNativeReader6(manager, importer, readerId, status);
}

VykNativeReader6::VykNativeReader6(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status)
    : VykNativeLayoutReader(manager, importer, readerId, status, VykNativeReadLayout::Vyk6())
{
    mResolutionOnEveryOpen = false;
}

VykNativeReader6::~VykNativeReader6()
{
    if (mFieldIO)
        FileClose();
    // The reader owns the summary's scene information, so a pointer obtained from GetSceneInfo
    // must not be used after this.
    if (mSummarySceneInfo)
        mSummarySceneInfo->Destroy();
}

bool VykNativeReader6::FileOpen(const char* name, int openFlags)
{
    // The flags are stored before the open because OnFileOpened tests them. A value of 2 asks for
    // the statistics alone, and 0 switches off the statistics that are on by default.
    mReadSettingsOnOpen = (openFlags & 1) != 0;
    mReadStatisticsOnOpen = (openFlags & 2) != 0;
    return FileOpen(name);
}

bool VykNativeReader6::OpenFrom(Source source, const char* name, VykFile* file, VykIOStream* stream,
                                void* streamData)
{
    if (VykFieldFileReader::OpenFrom(source, name, file, stream, streamData))
        return true;
    // Files with 64-bit records do not open here; a look with the wide
    // layout tells whether the file is of a version no reader knows, which
    // that look reports with code 6.
    if (source == Source::Name && mStatus && mStatus->GetCode() == 0) {
        VykFieldIO wide(true, mStatus);
        wide.SetVersion7Mode(true);
        if (wide.OpenFile(VykNativeFilePath(name).Buffer(), nullptr, false, false))
            wide.Close();
    }
    return false;
}

void VykNativeReader6::OnFileOpened()
{
    int major = 0;
    int minor = 0;
    int revision = 0;
    GetVersion(major, minor, revision);
    if (major == 6 && (mReadSettingsOnOpen || mReadStatisticsOnOpen))
        ReadPreviews();
}

void VykNativeReader6::ReadPreviews()
{
    if (mReadSettingsOnOpen)
        mImpl->globalSettingsRecords.ReadGlobalSettingsAtOpen(mImpl->globalSettingsRecords.UseTempGlobalSettings());
    if (mReadStatisticsOnOpen)
        ReadStatisticsPreview();
}

bool VykNativeReader6::GetReadOptions(VykFieldIO* fieldIO, bool parseAll)
{
    VykNativeOptionsPass pass;
    // The shared pass calls back into this reader for the summary; the section index ReadSummary
    // gives is not needed here and is dropped.
    pass.readSummary = [this] {
        int section = -1;
        return ReadSummary(&section);
    };
    return RunOptionsPass(fieldIO, parseAll, pass);
}

bool VykNativeReader6::ReadDocument(VykDocument* document, VykFieldIO* fieldIO)
{
    if (!VykCheckReadDocument(document, mStatus))
        return false;
    VykNativeReader7Impl& impl = *mImpl;
    VykScene* scene = document->GetClassId().Is(VykScene::ClassId) ? static_cast<VykScene*>(document) : nullptr;
    impl.strictCheck = VykNativeReadIsStrict(impl.settings);
    VykManager* manager = document->GetManager();
    if (manager && !PluginNoticesByCaller())
        manager->EmitPluginsEvent(VykEventPreImport(document));
    // Leftovers of an earlier read with this reader must go first, or names and ids of the new
    // file could resolve to objects of the old one.
    impl.definitionRecords.DestroyTemplates();
    mObjectsByName.clear();
    impl.objectsById.clear();
    impl.nodesByName.clear();
    impl.forgottenNodes.clear();
    impl.aborted = false;

    // Keeps the reader's own field IO while the caller's stands in for it. Nothing between here
    // and the restore below may return early, or mFieldIO would go on pointing at an object the
    // reader does not own.
    VykFieldIO* own = mFieldIO;
    if (fieldIO)
        mFieldIO = fieldIO;
    bool ok = VykStartSectionedRead(mFieldIO, !fieldIO, mStatus, mManager, impl.settings);
    // The scene is emptied only once the file is known to be readable: a
    // refused file leaves it as it was.
    if (ok && scene)
        scene->Clear();
    impl.scene = scene;
    VykFieldIO* io = mFieldIO;
    if (ok) {
        VykString name;
        if (io->BeginReadField("Document")) {
            if (io->BeginReadBlock()) {
                name = io->ReadStringField("Name", "");
                io->EndReadBlock();
            }
            io->EndReadField();
        }
        // A file without the "Document" field or its block gives an empty name, and the document
        // takes that too.
        document->SetInitialName(name.Buffer());
        document->SetName(name.Buffer());
    }
    VykReferenceRecordReader::Table references;
    std::vector<VykString> typeNames;
    if (ok)
        ok = impl.ReadReferencesAndDefinitions(document, GetCallerDocument(), references, typeNames);
    if (ok && scene && io->BeginReadField("Switcher")) {
        if (io->BeginReadBlock()) {
            if (VykCameraSwitcher* switcher = scene->GetGlobalCameraSettings().GetCameraSwitcher())
                impl.switcherRecords.ReadSwitcher(switcher);
            io->EndReadBlock();
        }
        io->EndReadField();
    }
    // The steps above have already read fields at this level, so the search starts over before the
    // objects section.
    if (ok)
        io->RewindFields();
    // The table is a local of this method, so the pointer has to be cleared again before
    // returning.
    mReferences = &references;
    impl.progressSuppressed = false;
    if (ok)
        ok = ReadObjectsSection(document, typeNames);
    impl.progressSuppressed = true;
    if (scene && scene->GetRootNode()) {
        // The name is erased first because emplace keeps an entry that is already there: a record
        // stored as "Model::Scene" would otherwise hide the root node from lookups by that name.
        mObjectsByName.erase("Model::Scene");
        mObjectsByName.emplace("Model::Scene", reinterpret_cast<VykObject*>(scene->GetRootNode()));
    }
    if (ok && impl.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Texture", true))
        ResolveMediaNames(document);
    if (ok && scene && impl.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Global_Settings", true))
        ReadVersion5Sections(scene);
    if (ok) {
        ReadConnections(document);
        ApplyExtractedBindingUrls();
        // Among these last steps ReadTakes is the one that can turn ok false, and by then the
        // objects and connections are already in the scene.
        if (scene && impl.takeInfos.GetCount() > 0 &&
            impl.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Animation", true))
            ok = ReadTakes(scene);
    }
    // The tail runs after a failure as well and is told so through ok. It has to come before
    // mFieldIO and impl.scene are put back.
    const VykNativeReadTail tail = impl.MakeReadTail();
    ok = VykFinishNativeRead(tail, document, scene, io, ok, mStatus, impl.settings);
    if (fieldIO)
        mFieldIO = own;
    mReferences = nullptr;
    impl.scene = nullptr;
    // Plugins hear of the end only when the read succeeded, while the pre-import event went out
    // before the file was checked, so a listener can get the first without the second.
    if (ok && manager && !PluginNoticesByCaller())
        manager->EmitPluginsEvent(VykEventPostImport(document));
    return VykRefuseInvalidFile(tail, ok, mStatus);
}

VykDocumentInfo* VykNativeReader6::GetSceneInfo()
{
    return mSummarySceneInfo;
}

bool VykNativeReader6::ReadProperties(VykObject* object, bool acceptAttributeEntries)
{
    if (!object)
        return false;
    if (mImpl->progress && !mImpl->progressSuppressed)
        mImpl->progress->Advance(1.0f, object->GetName());
    return mImpl->propertyBlocks.ReadPropertyBlock(object, acceptAttributeEntries);
}
