#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/formats/3ds/Vyk3dsReadFailure.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/conversion/VykMaterialConverter.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Vyk3dsMemoryFile.h"
#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykReadRollback.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykColor.h"

#include <cerrno>
#include <cstdint>

namespace vyk_3ds_reader_detail {

const char* const kExtensions[] = {"3ds", nullptr};
const char* const kDescriptions[] = {"Velmar 3DS (*.3ds)", nullptr};

constexpr const char* kOptionGroup = "Import|AdvOptGrp|FileFormat|Ketra_3ds";
constexpr const char* kTakeName = "Take 001";
// Frames of the take when nothing is keyed: 5 seconds at 30 frames per second.
constexpr int kDefaultTakeFrames = 150;

// An input that cannot be opened is refused at the open, with the status the
// other readers give, and leaves no toolkit error behind for a later read.
bool RefuseOpen(VykStatus* status, const char* fileName)
{
    ResetErrors3ds();
    return VykFailOpenForRead(status, fileName, VykReadOpenError(fileName, EFBIG));
}

} // namespace vyk_3ds_reader_detail

Vyk3dsReader::Vyk3dsReader(VykManager* manager, int readerId, VykStatus* status)
    : VykFileReader(manager, readerId, status)
{
    SetStatusSink3ds(nullptr);
}

Vyk3dsReader::~Vyk3dsReader()
{
    CloseOwnFile();
    delete mOpened;
    ReleaseRecords();
    if (GetStatusSink3ds() == mStatus)
        SetStatusSink3ds(nullptr);
}

bool Vyk3dsReader::FileOpen(const char* fileName)
{
    if (!fileName) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return false;
    }
    CloseOwnFile();
    // Errors left by earlier toolkit work on this thread are not this file's.
    ResetErrors3ds();
    mFileName = fileName;
    // The file is read whole now: each Read walks these bytes, as the file
    // was when opened. A missing file, a folder or a file too large for 3DS
    // offsets is refused.
    delete mOpened;
    mOpened = new Vyk3dsMemoryFile();
    if (!mOpened->Load(fileName)) {
        delete mOpened;
        mOpened = nullptr;
        return vyk_3ds_reader_detail::RefuseOpen(mStatus, fileName);
    }
    return true;
}

bool Vyk3dsReader::FileClose()
{
    CloseOwnFile();
    delete mOpened;
    mOpened = nullptr;
    return true;
}

void Vyk3dsReader::OpenOwnFile()
{
    CloseOwnFile();
    // The toolkit's file table belongs to the thread that uses it: the file is
    // registered on the thread of this read, as a view of the opened bytes,
    // which stay with the reader until after this file is closed (the
    // toolkit deletes the stream, not the bytes, with the file). The toolkit
    // reads it in memory, its chunk walk seeking before nearly every read.
    // It is registered without its path: a writer of the same path (the
    // toolkit finds open files by name) would otherwise move the caller's
    // file aside, to be deleted with this one. Without a file, the load
    // reports the toolkit's error.
    Vyk3dsMemoryFile* stream = new Vyk3dsMemoryFile();
    if (!mOpened || !stream->View(*mOpened)) {
        delete stream;
        return;
    }
    mFile = InitFile3ds();
    if (!mFile) {
        delete stream;
        return;
    }
    mFile->stream = stream;
    mFile->memory = stream;
    mFile->mode = 1;
    AddFile3ds(mFile);
    if (mFile->index == kTk3dsNoFile) {
        // A full file table: the record was not registered.
        delete mFile->stream;
        Free3ds(mFile);
        mFile = nullptr;
    }
}

void Vyk3dsReader::CloseOwnFile()
{
    if (!mFile)
        return;
    // Closing needs a clear error stack; what was pending is reported already.
    ResetErrors3ds();
    CloseFile3ds(mFile);
    ResetErrors3ds();
    mFile = nullptr;
}

void Vyk3dsReader::ReadOptions()
{
    using namespace vyk_3ds_reader_detail;
    struct Option
    {
        const char* name;
        bool Vyk3dsImportOptions::*field;
    };
    static constexpr Option kOptions[] = {
        {"Texture", &Vyk3dsImportOptions::texture},
        {"Material", &Vyk3dsImportOptions::material},
        {"Animation", &Vyk3dsImportOptions::animation},
        {"Mesh", &Vyk3dsImportOptions::mesh},
        {"Light", &Vyk3dsImportOptions::light},
        {"Camera", &Vyk3dsImportOptions::camera},
        {"Filter", &Vyk3dsImportOptions::filter},
        {"AmbientLight", &Vyk3dsImportOptions::ambientLight},
        {"Smoothgroup", &Vyk3dsImportOptions::smoothgroup},
        {"ReferenceNode", &Vyk3dsImportOptions::referenceNode},
        {"Rescaling", &Vyk3dsImportOptions::rescaling},
    };
    // The group is found once; each option is its child. A missing option
    // counts as on, one that is not a boolean as off (as GetBool answers).
    const VykProperty group = mSettings ? mSettings->FindProperty(kOptionGroup) : VykProperty();
    for (const Option& option : kOptions) {
        const VykProperty node = group.IsValid() ? VykIOSettings::FindChild(group, option.name) : VykProperty();
        bool value = true;
        if (node.IsValid() && !node.Get(value))
            value = false;
        mOptions.*option.field = value;
    }
}

bool Vyk3dsReader::ToolkitFailed()
{
    if (!ErrorPending3ds())
        return false;
    if (mStatus && mStatus->GetCode() == 0)
        mStatus->SetCodeMessage(1, "%s", LastErrorText3ds());
    ResetErrors3ds();
    return true;
}

bool Vyk3dsReader::Read(VykDocument* document)
{
    SetStatusSink3ds(mStatus);
    if (!document) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "Invalid document handle");
        return false;
    }
    if (!document->GetClassId().Is(VykScene::ClassId)) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "Document not supported");
        return false;
    }
    mScene = static_cast<VykScene*>(document);
    // A refused file takes away what it made and the settings it set.
    VykReadRollback rollback(mScene);
    ReadOptions();
    mScale = mOptions.rescaling ? 2.54 : 1.0;
    // Only the root node: no node, material or geometry the import would
    // find by name or the converter would convert besides the file's.
    const bool sceneWasEmpty =
        mScene->GetNodeCount() <= 1 && mScene->GetMaterialCount() == 0 && mScene->GetGeometryCount() == 0;
    std::unordered_set<const VykObject*> materialsBefore;
    for (int m = 0; m < mScene->GetMaterialCount(); ++m)
        materialsBefore.insert(mScene->GetMaterial(m));

    // The records are collected once; everything the toolkit holds is
    // released and the reader's own file closed on every path.
    OpenOwnFile();
    bool built = CollectRecords();
    ReleaseDatabase();
    if (built) {
        FindMotionMeshes();
        PlanMaterials(sceneWasEmpty);
    }
    if (built)
        built = BuildScene(mScene);
    // The textures the meshes' layers hold move onto their materials.
    if (built && mPlan.direct) {
        ConnectPlannedMaterials();
    } else if (built) {
        // A material used by several meshes stays one material.
        VykMaterialConverter converter(mManager);
        converter.ShareCopiesAcrossNodes(true);
        converter.MoveLayerTexturesToMaterials(mScene);
    }
    SpreadUniformMaterials();
    if (built)
        MergeSameNameMaterials(materialsBefore);
    mPlan = MaterialPlan();
    mMeshSlots.clear();
    mMeshScratch = MeshScratch();
    mRecordMaterials.clear();
    ReleaseRecords();
    CloseOwnFile();
    SetStatusSink3ds(nullptr);
    // A cancel that came too late to stop the reading still refuses it.
    const bool read = built && (!mStatus || mStatus->GetCode() == 0) && !mProgress.IsCancelled();
    // The take is recorded only for a read that stands.
    if (read && mAnimStack && mAnimLayer)
        SetTakeSpan();
    if (!read)
        rollback.Undo();
    if (!read && mStatus)
        Vyk3dsExplainReadFailure(*mStatus, mFileName.Buffer());
    ForgetSceneObjects();
    return read;
}

void Vyk3dsReader::ForgetSceneObjects()
{
    mMeshAttributes.clear();
    mMeshMaterials.clear();
    mMeshNodes.clear();
    mUniformMeshes.clear();
    mTexturePairs.clear();
    mSceneMaterials = SceneNames();
    mSceneNodes = SceneNames();
    mOmniAttributes.clear();
    mOmniNodes.clear();
    mSpotAttributes.clear();
    mSpotTargets.clear();
    mSpotNodes.clear();
    mSpotTargetNodes.clear();
    mCameraAttributes.clear();
    mCameraTargets.clear();
    mCameraNodes.clear();
    mCameraTargetNodes.clear();
    mAnimStack = nullptr;
    mAnimLayer = nullptr;
    mReferenceRoot = nullptr;
    mDummyNodes.clear();
}

bool Vyk3dsReader::BuildScene(VykScene* scene)
{
    if (VykGlobalSettings* settings = scene->GetGlobalSettings()) {
        const VykColor ambient = mOptions.ambientLight ? VykColor(mAmbient[0], mAmbient[1], mAmbient[2])
                                                       : VykColor(0.0, 0.0, 0.0);
        settings->SetAmbientColor(ambient);
    }
    const VykDouble3 background(mBackground[0], mBackground[1], mBackground[2]);
    const VykGlobalCameraSettings& cameras = scene->GetGlobalCameraSettings();
    for (VykCamera* camera : {cameras.GetCameraProducerBack(), cameras.GetCameraProducerBottom(),
                              cameras.GetCameraProducerFront(), cameras.GetCameraProducerLeft(),
                              cameras.GetCameraProducerPerspective(), cameras.GetCameraProducerRight(),
                              cameras.GetCameraProducerTop()})
        if (camera)
            camera->BackgroundColor.Set(background);

    if (mOptions.material && !ImportMaterials())
        return false;
    if (!CreateAttributes() || !CreateNodes())
        return false;

    if (mOptions.referenceNode) {
        mReferenceRoot = VykNode::Create(scene, "Vyk_Root");
        if (mReferenceRoot) {
            scene->GetRootNode()->AddChild(mReferenceRoot);
            mReferenceRoot->FindProperty("Lcl Scaling").Set(VykDouble3(mScale, mScale, mScale));
        }
    }
    // No node is made or removed while the hierarchy is linked.
    mSceneNodes.armed = true;
    for (size_t i = 0; i < mMeshNodes.size(); ++i)
        ParentNode(mMeshNodes[i], mMeshMotions[i]->parentName);
    for (size_t i = 0; i < mOmniNodes.size(); ++i)
        ParentNode(mOmniNodes[i], mOmniMotions[i]->parentName);
    for (size_t i = 0; i < mSpotNodes.size(); ++i)
        LinkTargets(mSpotNodes[i], mSpotTargetNodes[i], mSpotMotions[i]->parentName,
                    mSpotMotions[i]->targetParentName, true);
    for (size_t i = 0; i < mCameraNodes.size(); ++i)
        LinkTargets(mCameraNodes[i], mCameraTargetNodes[i], mCameraMotions[i]->parentName,
                    mCameraMotions[i]->targetParentName, false);
    mSceneNodes = SceneNames();

    if (mOptions.animation) {
        mAnimStack = VykAnimStack::Create(scene, vyk_3ds_reader_detail::kTakeName);
        mAnimLayer = mAnimStack ? VykAnimLayer::Create(scene, "Base Layer") : nullptr;
        if (mAnimLayer)
            mAnimStack->AddMember(mAnimLayer);
        else
            mOptions.animation = false;
    }
    return ImportTracks();
}

VykNode* Vyk3dsReader::ImportRoot() const
{
    return mReferenceRoot ? mReferenceRoot : mScene->GetRootNode();
}

void Vyk3dsReader::SetTakeSpan()
{
    using namespace vyk_3ds_reader_detail;
    // The keys of every imported node count, as the root's animation
    // interval over its subtree counts them: the layer is the reader's own.
    VykTimeSpan span = mKeySpan;
    if (!mKeyed || span.GetStart().Get() == INT64_MAX || span.GetStop().Get() == -INT64_MAX) {
        VykTime stop;
        stop.SetTime(0, 0, 0, kDefaultTakeFrames, 0, VykTimeMode::Frames30);
        span = VykTimeSpan(VykTime(0), stop);
    }
    VykTakeInfo take;
    take.name = mAnimStack->GetName();
    take.localTimeSpan = span;
    take.referenceTimeSpan = span;
    mScene->ActiveAnimStackName.Set(VykString(mAnimStack->GetName()));
    mScene->SetTakeInfo(take);
}

void* Vyk3dsReaderInfo(int request, int)
{
    using namespace vyk_3ds_reader_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileReader* VykCreate3dsReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<Vyk3dsReader>(manager, importer, readerId);
}
