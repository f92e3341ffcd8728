// Collecting the toolkit records of one file, and releasing them again.
#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/formats/3ds/Vyk3dsRecordNames.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsBackground.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyk_3ds_records_detail {

// Fills records[i] for i below count with get(db, i, &record); false at the
// first toolkit error (the records read so far are kept for release). An
// index that yields no record is passed over.
template <typename Record, typename Get>
bool FetchAll(std::vector<Record*>& records, uint32_t count, Tk3dsDatabase* db, Get get,
              bool (*failed)(void*), void* reader)
{
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Record* record = nullptr;
        get(db, i, &record);
        if (record)
            records.push_back(record);
        if (failed(reader))
            return false;
    }
    return true;
}

// As FetchAll with the by-index lookup of the toolkit, which walks the
// object or node list from its start for every index, replaced by one list
// of the chunks taken in turn: read(chunk, &record).
template <typename Record, typename Read>
bool ReadAll(std::vector<Record*>& records, const std::vector<Tk3dsChunk*>& chunks, Read read, bool (*failed)(void*),
             void* reader)
{
    auto get = [&chunks, read](Tk3dsDatabase*, uint32_t i, Record** record) { read(chunks[i], record); };
    return FetchAll(records, static_cast<uint32_t>(chunks.size()), nullptr, get, failed, reader);
}

// One keyframer record per object when the file has none: no keys, the
// object's name.
template <typename Motion, typename Object, typename Setup>
void SynthesiseMotions(std::vector<Motion*>& motions, const std::vector<Object*>& objects, Setup setup)
{
    for (const Object* object : objects) {
        Motion* motion = nullptr;
        setup(&motion);
        if (!motion)
            return;
        tk3ds_motion::CopyName(motion->name, object->name, kTk3dsMotionNameSize);
        motions.push_back(motion);
    }
}

template <typename Value, typename Test>
bool AllKeys(const Tk3dsMotionTrack<Value>& track, Test test)
{
    for (uint32_t i = 0; i < track.keyCount; ++i)
        if (!track.values || !test(track.values[i]))
            return false;
    return true;
}

// A dummy that moves nothing: every key at the origin, unturned and unscaled,
// no pivot, no morph or hide keys.
bool HoldsStill(const Tk3dsMeshMotion& motion)
{
    constexpr float kTolerance = 1e-6f;
    const auto zero = [](const Tk3dsPoint& p) {
        return std::fabs(p.x) <= kTolerance && std::fabs(p.y) <= kTolerance && std::fabs(p.z) <= kTolerance;
    };
    const auto one = [](const Tk3dsPoint& p) {
        return std::fabs(p.x - 1.0f) <= kTolerance && std::fabs(p.y - 1.0f) <= kTolerance &&
               std::fabs(p.z - 1.0f) <= kTolerance;
    };
    return zero(motion.pivot) && AllKeys(motion.position, zero) &&
           AllKeys(motion.rotation, [](const Tk3dsRotationValue& r) { return std::fabs(r.angle) <= kTolerance; }) &&
           AllKeys(motion.scale, one) && motion.morph.keyCount == 0 && motion.hide.keyCount == 0;
}

} // namespace vyk_3ds_records_detail

void Vyk3dsReader::DropRootDummy()
{
    using namespace vyk_3ds_records_detail;
    const char* root = mScene && mScene->GetRootNode() ? mScene->GetRootNode()->GetName() : nullptr;
    if (!root || !root[0])
        return;
    for (size_t i = 0; i < mMeshMotions.size(); ++i) {
        Tk3dsMeshMotion* motion = mMeshMotions[i];
        if (std::strcmp(motion->name, "$$$DUMMY") != 0 || motion->parentName[0] ||
            std::strcmp(motion->instanceName, root) != 0 || !HoldsStill(*motion))
            continue;
        char joined[32];
        JoinInstanceName3ds(joined, sizeof joined, motion->name, motion->instanceName);
        mRootDummyName = joined;
        FreeMeshMotion3ds(&motion);
        mMeshMotions.erase(mMeshMotions.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

bool Vyk3dsReader::CollectRecords()
{
    using namespace vyk_3ds_records_detail;
    // Each record collected is a step of the progress; a cancel stops the
    // collection as a toolkit error does.
    auto failed = [](void* reader) {
        auto* self = static_cast<Vyk3dsReader*>(reader);
        return self->ToolkitFailed() || !self->mProgress.Step();
    };
    mRootDummyName.clear();
    if (ToolkitFailed())
        return false;
    InitDatabase3ds(&mDatabase);
    if (ToolkitFailed())
        return false;
    LoadDatabase3ds(mFile, mDatabase);
    if (ToolkitFailed())
        return false;
    InitMeshSet3ds(&mMeshSettings);
    if (ToolkitFailed())
        return false;
    GetMeshSet3ds(mDatabase, &mMeshSettings);
    if (ToolkitFailed() || !mMeshSettings)
        return false;
    if (mMeshSettings->masterScale > 0.0f)
        mScale *= mMeshSettings->masterScale;
    std::copy(mMeshSettings->ambientLight, mMeshSettings->ambientLight + 3, mAmbient);

    // The background's solid colour; (0, 0, 0) when the file has none.
    Tk3dsBackground* background = nullptr;
    InitBackground3ds(&background);
    if (background) {
        std::fill(background->solidColor, background->solidColor + 3, 0.0f);
        GetBackground3ds(mDatabase, &background);
        std::copy(background->solidColor, background->solidColor + 3, mBackground);
        ReleaseBackground3ds(&background);
    }
    if (ToolkitFailed())
        return false;

    // The mesh objects and mesh nodes are listed once, their counts taken
    // from the lists instead of from walks of their own.
    std::vector<Tk3dsChunk*> chunks;
    ListNamedObjects3ds(mDatabase, Tk3dsChunkTag::N_TRI_OBJECT, chunks);
    if (ToolkitFailed())
        return false;
    // A unit per record collected (an object and its node each) and per mesh built.
    const double meshes = static_cast<double>(chunks.size());
    // Each count walks the named objects: taken once, for the progress and
    // the fetching alike.
    const uint32_t omniCount = mOptions.light ? GetOmnilightCount3ds(mDatabase) : 0;
    const uint32_t spotCount = mOptions.light ? GetSpotlightCount3ds(mDatabase) : 0;
    const uint32_t cameraCount = mOptions.camera ? GetCameraCount3ds(mDatabase) : 0;
    const uint32_t materialCount = GetMaterialCount3ds(mDatabase);
    const double lights = double(omniCount) + double(spotCount);
    const double cameras = double(cameraCount);
    mProgress.Begin(3.0 * meshes + materialCount + 2.0 * (lights + cameras));
    if (ToolkitFailed() || !ReadAll(mMeshes, chunks, ReadMesh3ds, failed, this))
        return false;
    mMeshAttributes.assign(mMeshes.size(), nullptr);
    mMeshMaterials.assign(mMeshes.size(), {});
    if (mOptions.light) {
        if (!FetchAll(mOmniLights, omniCount, mDatabase, GetOmnilightByIndex3ds, failed, this) ||
            !FetchAll(mSpotLights, spotCount, mDatabase, GetSpotlightByIndex3ds, failed, this))
            return false;
    }
    if (mOptions.camera &&
        !FetchAll(mCameras, cameraCount, mDatabase, GetCameraByIndex3ds, failed, this))
        return false;
    if (!FetchAll(mMaterials, materialCount, mDatabase, GetMaterialByIndex3ds, failed, this))
        return false;

    ListNodeTags3ds(mDatabase, Tk3dsChunkTag::OBJECT_NODE_TAG, chunks);
    if (ToolkitFailed())
        return false;
    if (!chunks.empty() && !ReadAll(mMeshMotions, chunks, ExtractMeshMotion3ds, failed, this))
        return false;
    mMeshesKeyframed = !chunks.empty();
    if (chunks.empty())
        SynthesiseMotions(mMeshMotions, mMeshes,
                          [](Tk3dsMeshMotion** m) { SetupMeshMotion3ds(m, 0, 0, 0, 0, 0); });
    else
        DropRootDummy();
    if (ToolkitFailed())
        return false;

    // Never more light nodes than lights: node i takes the multiplier of light i.
    if (mOptions.light) {
        const uint32_t omniNodes = std::min<uint32_t>(CountOmniMotions3ds(mDatabase), mOmniLights.size());
        if (omniNodes && !FetchAll(mOmniMotions, omniNodes, mDatabase, FetchOmniMotionByIndex3ds, failed, this))
            return false;
        if (!omniNodes)
            SynthesiseMotions(mOmniMotions, mOmniLights, [](Tk3dsOmniMotion** m) { SetupOmniMotion3ds(m, 0, 0); });
        const uint32_t spotNodes = std::min<uint32_t>(CountSpotMotions3ds(mDatabase), mSpotLights.size());
        if (spotNodes && !FetchAll(mSpotMotions, spotNodes, mDatabase, FetchSpotMotionByIndex3ds, failed, this))
            return false;
        if (!spotNodes)
            SynthesiseMotions(mSpotMotions, mSpotLights,
                              [](Tk3dsSpotMotion** m) { SetupSpotMotion3ds(m, 0, 0, 0, 0, 0, 0); });
        if (ToolkitFailed())
            return false;
    }
    if (mOptions.camera) {
        const uint32_t cameraNodes = CountCameraMotions3ds(mDatabase);
        if (cameraNodes &&
            !FetchAll(mCameraMotions, cameraNodes, mDatabase, FetchCameraMotionByIndex3ds, failed, this))
            return false;
        if (!cameraNodes)
            SynthesiseMotions(mCameraMotions, mCameras,
                              [](Tk3dsCameraMotion** m) { SetupCameraMotion3ds(m, 0, 0, 0, 0); });
        if (ToolkitFailed())
            return false;
    }
    return true;
}

void Vyk3dsReader::FindMotionMeshes()
{
    // One table of the mesh names rather than a walk over the records for
    // each motion.
    const vyk_3ds_record_names::RecordNames<Tk3dsMesh> meshes(mMeshes);
    mMotionMeshes.resize(mMeshMotions.size());
    for (size_t n = 0; n < mMeshMotions.size(); ++n)
        mMotionMeshes[n] = meshes.Find(mMeshMotions[n]->name);
}

void Vyk3dsReader::ReleaseDatabase()
{
    ResetErrors3ds();
    if (mDatabase)
        ReleaseDatabase3ds(&mDatabase);
    ResetErrors3ds();
    TrimKeptMemory3ds();
    CloseOwnFile();
}

void Vyk3dsReader::ReleaseRecords()
{
    // Releasing needs a clear error stack; errors met before are reported.
    ResetErrors3ds();
    for (Tk3dsMesh*& mesh : mMeshes)
        FreeMesh3ds(&mesh);
    for (Tk3dsMaterial*& material : mMaterials)
        ReleaseMaterial3ds(&material);
    for (Tk3dsLight*& light : mOmniLights)
        ReleaseLight3ds(&light);
    for (Tk3dsLight*& light : mSpotLights)
        ReleaseLight3ds(&light);
    for (Tk3dsCamera*& camera : mCameras)
        ReleaseCamera3ds(&camera);
    for (Tk3dsMeshMotion*& motion : mMeshMotions)
        FreeMeshMotion3ds(&motion);
    for (Tk3dsOmniMotion*& motion : mOmniMotions)
        FreeOmniMotion3ds(&motion);
    for (Tk3dsSpotMotion*& motion : mSpotMotions)
        FreeSpotMotion3ds(&motion);
    for (Tk3dsCameraMotion*& motion : mCameraMotions)
        FreeCameraMotion3ds(&motion);
    if (mMeshSettings)
        ReleaseMeshSet3ds(&mMeshSettings);
    ReleaseDatabase();
    mMeshes.clear();
    mMaterials.clear();
    mOmniLights.clear();
    mSpotLights.clear();
    mCameras.clear();
    mMeshMotions.clear();
    mMotionMeshes.clear();
    mOmniMotions.clear();
    mSpotMotions.clear();
    mCameraMotions.clear();
    mMaterialTextures.clear();
}
