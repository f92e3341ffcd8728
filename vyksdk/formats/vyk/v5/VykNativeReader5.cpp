/*
 * Turns a VYK 5 file into a scene, in two stages that share the member mFieldIO. The options pass
 * fills the settings, take list and scene information. ReadDocument then creates the objects,
 * joins them by the names they have in the file, and goes on to media, poses, settings and takes.
 * Both stages can work on another reader's open file by swapping it into mFieldIO for the length
 * of the call, so the helpers need no parameter for it. The field IO's old-layout flag, set by
 * ApplyLayoutRule, chooses the branch wherever the two layouts differ.
 */
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/v6/VykVersion5SettingsReader.h"
#include "vyksdk/formats/vyk/v6/VykSummarySection.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/common/VykFieldBlocks.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionsPass.h"
#include "vyksdk/formats/vyk/common/VykNativeReadStart.h"
#include "vyksdk/formats/vyk/common/VykNativeReadTail.h"
#include "vyksdk/formats/vyk/common/VykSceneDocumentCheck.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstring>

VykFileReader* VykNativeReader5::Construct(VykManager* manager, VykImporter* importer, int readerId,
                                           VykStatus* status)
{
    return new VykNativeReader5(manager, importer, readerId, status);
}

VykNativeReader5::VykNativeReader5(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status)
    : VykFieldFileReader(manager, importer, readerId, status),
      mImpl(new VykNativeReader7Impl(manager, importer, this, status, mFieldIO))
{
    mKeepFileWhenCloseFails = true;
    // The shared record readers (scene information, thumbnails, takes) read
    // the older layouts' forms.
    mImpl->layout = VykNativeReadLayout::Vyk5();
    // ScanContent writes its counts through mSettings while ReadDocument takes its options from
    // impl.settings, so both have to name the same settings.
    mImpl->settings = mSettings;
}

VykNativeReader5::~VykNativeReader5()
{
    // The file is closed first, while the scene information and mImpl still exist.
    if (mFieldIO)
        FileClose();
    if (mSceneInfo)
        mSceneInfo->Destroy();
    delete mImpl;
}

bool VykNativeReader5::FileOpen(const char* name, int)
{
    return FileOpen(name);
}

VykDocumentInfo* VykNativeReader5::GetSceneInfo()
{
    // The reader keeps ownership. The pointer stops being valid when a later scan reads another
    // scene information block or when the reader is destroyed.
    return mSceneInfo;
}

VykArray<VykTakeInfo*>* VykNativeReader5::GetTakeInfo()
{
    return &mImpl->takeInfos;
}

bool VykNativeReader5::GetFrameRate(VykTimeMode& mode)
{
    // The mode is written even though no rate is reported, so a caller that ignores the result
    // does not use an unset value.
    mode = static_cast<VykTimeMode>(0);
    return false;
}

void VykNativeReader5::SetEmbeddingExtractionFolder(const char* folder)
{
    // The folder is handed straight on and not remembered here: a call made while there is no
    // field IO has no effect.
    if (mFieldIO)
        mFieldIO->SetExtractionFolder(folder);
}

void VykNativeReader5::ApplyLayoutRule(bool sectionOpen)
{
    VykFieldIO& io = *mFieldIO;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    VykFieldIO::SplitVersion(io.GetSectionVersion(0), &major, &minor, &revision);
    // Any other major version settles it alone: 4.x is old, 6.x is new.
    if (major != 5) {
        io.SetOldLayout(major < 5);
        return;
    }
    // Within version 5 only 5.8.0 is ambiguous. 5.7 gives the old layout; 5.8.1 and 5.9 give the
    // new one, since the test is on the minor number being below 8.
    if (minor != 8 || revision != 0) {
        io.SetOldLayout(minor < 8);
        return;
    }
    if (sectionOpen) {
        io.SetOldLayout(io.GetFieldInstanceCount("Definitions") == 0);
        return;
    }
    // If the main section cannot be opened, the flag stays as it was.
    if (!io.OpenMainSection())
        return;
    io.SetOldLayout(io.GetFieldInstanceCount("Definitions") == 0);
    io.CloseSection();
}

bool VykNativeReader5::GetReadOptions(bool parseFileAsNeeded)
{
    return ReadOptionsFrom(nullptr, parseFileAsNeeded);
}

bool VykNativeReader5::ReadOptionsFrom(VykFieldIO* fieldIO, bool parseAll)
{
    VykFieldIO* own = mFieldIO;
    if (fieldIO)
        mFieldIO = fieldIO;
    // The steps below reach the file through this->mFieldIO at the time they run, so the swap
    // above has to last until the pass has returned.
    VykNativeOptionsPass pass;
    pass.readSummary = [this] {
        if (!VykReadSummarySection(*mFieldIO, mSettings, *mImpl, mSceneInfo, nullptr))
            return false;
        // No section is taken to be open after the summary, so the rule may have to open the main
        // section itself; in mainSectionOpened below it must not.
        ApplyLayoutRule(false);
        return true;
    };
    pass.mainSectionOpened = [this] { ApplyLayoutRule(true); };
    pass.scanMainSection = [this] { ScanContent(); };
    const bool result = VykRunNativeOptionsPass(mFieldIO, parseAll, mStatus, pass);
    mFieldIO = own;
    return result;
}

void VykNativeReader5::ScanContent()
{
    VykFieldIO& io = *mFieldIO;
    // Counting and lookup start from the first field here, and the rewind at the end leaves the
    // section ready for whoever reads it next.
    io.RewindFields();
    VykScanNativeOptionCounts(io, mSettings);
    if (mSettings) {
        const auto setCount = [this](const char* option, int32_t count) { mSettings->SetInt(option, count); };
        setCount("Import|AdvOptGrp|FileFormat|Vyk|Character_Count", io.GetFieldInstanceCount("CHARACTER"));
        setCount("Import|AdvOptGrp|FileFormat|Vyk|Actor_Count", io.GetFieldInstanceCount("ACTOR"));
        // Summed over the groups: two groups holding 3 and 2 constraints give 5.
        int32_t constraints = 0;
        VykInFieldBlock(io, "Constraints", [&] {
            VykForEachFieldBlock(io, "Group", [&] { constraints += io.GetFieldInstanceCount("Constraint"); });
        });
        setCount("Import|AdvOptGrp|FileFormat|Vyk|Constraint_Count", constraints);
        int32_t clips = 0;
        VykInFieldBlock(io, "Media", [&] {
            VykInFieldBlock(io, "Video", [&] {
                VykForEachFieldBlock(io, "Video", [&] {
                    // Video records of another type, or without one, are not counted.
                    clips += VykString(io.ReadStringField("Type", "")) == "Clip" ? 1 : 0;
                });
            });
        });
        setCount("Import|AdvOptGrp|FileFormat|Vyk|Media_Count", clips);
    }
    // Takes and scene information are read even when there are no settings to receive the counts.
    mImpl->takeRecords.ReadTakeInfos();
    if (io.BeginReadField("SceneGenericPersistence")) {
        if (io.BeginReadBlock()) {
            // A repeated scan replaces the earlier object, which is destroyed only once a new
            // block is open; a file without the block leaves it in place.
            if (mSceneInfo)
                mSceneInfo->Destroy();
            mSceneInfo = mImpl->sceneInfoRecords.ReadSceneInfo();
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    io.RewindFields();
}

bool VykNativeReader5::ReadDocument(VykDocument* document, VykFieldIO* fieldIO)
{
    VykNativeReader7Impl& impl = *mImpl;
    // This return comes before mFieldIO is swapped or the maps are cleared, so it has nothing to
    // restore.
    if (!VykAcceptSceneDocument(document, mStatus))
        return false;
    auto* scene = static_cast<VykScene*>(document);
    impl.strictCheck = VykNativeReadIsStrict(impl.settings);
    // These hold raw pointers and names from the previous read; left in place, a name in this file
    // could resolve to an object of the earlier scene.
    mObjects.clear();
    mModels.clear();
    mLookAtTargets.clear();
    mUpVectorTargets.clear();
    mCameraBackgrounds.clear();
    mNamedClusters.clear();
    mGeometryTextures.clear();
    impl.nodesByName.clear();
    impl.forgottenNodes.clear();

    VykFieldIO* own = mFieldIO;
    if (fieldIO)
        mFieldIO = fieldIO;
    bool ok = VykStartNativeRead(mFieldIO, !fieldIO, mStatus, mManager, impl.settings,
                                 [this] { ApplyLayoutRule(true); });
    // The scene is emptied only once the file is known to be readable: a
    // refused file leaves the caller's scene as it was.
    if (ok)
        scene->Clear();
    impl.scene = scene;
    VykFieldIO* io = mFieldIO;
    // Taken after the start, whose callback may set the flag. The null test covers a failed start;
    // the reads that follow are guarded by ok.
    const bool oldLayout = io && io->IsOldLayout();
    std::vector<VykString> typeNames;
    if (ok) {
        ReadDefinitions(typeNames);
        if (io->BeginReadField("Switcher")) {
            if (io->BeginReadBlock()) {
                if (VykCameraSwitcher* switcher = scene->GetGlobalCameraSettings().GetCameraSwitcher())
                    impl.switcherRecords.ReadSwitcher(switcher);
                io->EndReadBlock();
            }
            io->EndReadField();
        }
        // The definitions and switcher lookups may have moved the reading position, so the model
        // or object pass starts again from the first field.
        io->RewindFields();
        if (oldLayout)
            ok = ReadOldLayoutModels(scene);
        else
            ok = ReadObjects(scene, typeNames);
    }
    if (VykNode* root = scene->GetRootNode()) {
        // emplace does not replace an existing entry, so a record that used this name is erased
        // first and the name stands for the scene's real root.
        mObjects.erase("Model::Scene");
        mObjects.emplace("Model::Scene", reinterpret_cast<VykObject*>(root));
    }
    // The new layout is joined by ReadConnections further down, once duplicates have been merged.
    if (ok && oldLayout)
        ok = LinkObjects(scene->GetRootNode());
    if (ok)
        LinkClusters();
    mNamedClusters.clear();
    if (ok) {
        if (!oldLayout) {
            // Producer cameras and the switcher stored as nodes go to the
            // global camera settings.
            for (const auto& [name, node] : mModels)
                impl.nodesByName.emplace_back(name, node);
            impl.fixupPasses.FixProducerCamerasAndSwitcher(scene);
            // Both maps are searched by pointer, as they are keyed by name. An entry left behind
            // would let a later pass, such as ReadConnections, resolve a name to a node that has
            // been given up.
            for (VykNode* gone : impl.forgottenNodes) {
                for (auto it = mModels.begin(); it != mModels.end();) {
                    it = it->second == gone ? mModels.erase(it) : std::next(it);
                }
                for (auto it = mObjects.begin(); it != mObjects.end();) {
                    it = it->second == reinterpret_cast<VykObject*>(gone) ? mObjects.erase(it) : std::next(it);
                }
            }
            impl.nodesByName.clear();
        }
        ConnectCameraBackgrounds(scene);
        MergeDuplicateTextures(scene);
        MergeDuplicateMaterials(scene);
        if (impl.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Texture", true))
            ReadMedia(scene);
        if (impl.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Gobo", true) && io->BeginReadField("GoboManager")) {
            if (io->BeginReadBlock()) {
                ReadGobos(scene);
                io->EndReadBlock();
            }
            io->EndReadField();
        }
        const bool characters = impl.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Character", true);
        // The new layout stores characters among its object records, so they need no pass here;
        // the option still goes to ReadPoses for both layouts.
        if (characters && oldLayout)
            ReadCharacters(scene);
        if (io->BeginReadField("SceneGenericPersistence")) {
            if (io->BeginReadBlock()) {
                ReadPoses(scene, characters);
                if (VykDocumentInfo* info = impl.sceneInfoRecords.ReadSceneInfo())
                    scene->SetDocumentInfo(info);
                io->EndReadBlock();
            }
            io->EndReadField();
        }
        if (impl.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Global_Settings", true)) {
            // The old layout has these fields directly in the section, the new one inside a
            // "Version5" block.
            if (oldLayout) {
                VykReadAmbientFogShadows(*io, scene);
                ReadRendererAndSettings(scene);
            } else if (io->BeginReadField("Version5")) {
                if (io->BeginReadBlock()) {
                    VykReadAmbientFogShadows(*io, scene);
                    VykReadTimeSettings(*io, scene);
                    ReadRendererSetting(scene);
                    io->EndReadBlock();
                }
                io->EndReadField();
            }
        }
        if (!oldLayout)
            ReadConnections();
        // An empty take list is no error and leaves ok as it is; otherwise the result of ReadTakes
        // decides.
        if (impl.GetBoolOption("Import|IncludeGrp|Animation", true) && impl.takeInfos.GetCount() > 0)
            ok = ReadTakes(scene);
    }
    // A VYK 5 file holds no sub-document, and its media are not recorded as
    // an embedded-media folder of the document.
    VykNativeReadTail tail = impl.MakeReadTail();
    tail.recordsMediaFolder = false;
    tail.removesDocumentPrefixes = false;
    // The tail runs after a failed read too and is given ok. The caller's field IO is put back
    // only afterwards.
    ok = VykFinishNativeRead(tail, scene, scene, io, ok, mStatus, impl.settings);
    if (fieldIO)
        mFieldIO = own;
    impl.scene = nullptr;
    return VykRefuseInvalidFile(tail, ok, mStatus);
}

bool VykNativeReader5::ReadOldLayoutModels(VykScene* scene)
{
    VykFieldIO& io = *mFieldIO;
    const int32_t count = io.GetFieldInstanceCount("Model");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("Model", i))
            continue;
        const VykString full = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        // Cuts at the first "::": "Model::Cube" becomes "Cube", "Model::A::B" becomes "A::B", and
        // a name without the mark is kept whole.
        const char* cut = std::strstr(full.Buffer(), "::");
        const VykString name(cut ? cut + 2 : full.Buffer());
        if (!AdvanceProgress(name.Buffer())) {
            // The field has to be closed before leaving on a cancel, as at the end of the loop.
            io.EndReadField();
            return false;
        }
        VykNode* node = VykNode::Create(scene, name.Buffer());
        if (node) {
            // With duplicate names the first node keeps the entry; later ones are still created
            // but cannot be found by name. A record without a block is entered here but not in
            // mObjects.
            mModels.emplace(name.Buffer(), node);
            if (io.BeginReadBlock()) {
                ReadModel(node);
                io.EndReadBlock();
                mObjects.emplace(name.Buffer(), reinterpret_cast<VykObject*>(node));
            }
        }
        io.EndReadField();
    }
    // ReadModel returns nothing, so a corrupt record shows only in the status; without a status
    // object the result is true.
    return !(mStatus && mStatus->GetCode() == VykStatus::InvalidFile);
}

void VykNativeReader5::ReadRendererSetting(VykScene* scene)
{
    VykFieldIO& io = *mFieldIO;
    VykGlobalSettings* global = scene->GetGlobalSettings();
    if (!global || !io.BeginReadField("RendererSetting"))
        return;
    if (io.BeginReadBlock()) {
        VykGlobalCameraSettings& cameras = scene->GetGlobalCameraSettings();
        const VykString current = global->GetDefaultCamera();
        // The present camera is the fallback, so a file without the field keeps it, though it
        // still passes through the name conversion below.
        const VykString stored = io.ReadStringField("DefaultCamera", current.Buffer());
        const char* cut = std::strstr(stored.Buffer(), "::");
        const VykString camera = VykNativeReader7Impl::ProducerCameraNameFromModelName(cut ? cut + 2 : stored.Buffer());
        // The name is held in two places, the global settings and the camera settings, and both
        // are set to keep them in step.
        global->SetDefaultCamera(camera.Buffer());
        cameras.SetDefaultCamera(camera.Buffer());
        cameras.SetDefaultViewingMode(io.ReadIntField("DefaultViewingMode", cameras.GetDefaultViewingMode()));
        io.EndReadBlock();
    }
    io.EndReadField();
}
