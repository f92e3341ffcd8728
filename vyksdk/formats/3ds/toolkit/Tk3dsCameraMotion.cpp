/*
 * Converts between keyframer nodes and the camera motion record. Reading narrows step by step: an
 * index gives a name, the name gives the camera node and its optional target node, and their
 * tracks are sized and copied into the record. Writing retires the nodes of that name and builds
 * new ones from the record. The toolkit's pending error links the steps: it is tested between
 * them, and a failed step keeps later ones from using its result.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"

void SetupCameraMotion3ds(Tk3dsCameraMotion** place, uint32_t positionKeys, uint32_t fovKeys, uint32_t rollKeys,
                          uint32_t targetKeys)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // A non-null *place is taken for an existing record and reused, so a caller must set the
    // pointer to null before its first call.
    if (!*place) {
        *place = static_cast<Tk3dsCameraMotion*>(Alloc3ds("3dscamm", 1, sizeof(Tk3dsCameraMotion)));
        (*place)->position.keyCount = positionKeys;
        (*place)->fov.keyCount = fovKeys;
        (*place)->roll.keyCount = rollKeys;
        (*place)->target.keyCount = targetKeys;
    }
    Tk3dsCameraMotion* motion = *place;
    tk3ds_motion::SizeTrack(motion->position, positionKeys, Tk3dsPoint{0, 0, 0});
    tk3ds_motion::SizeTrack(motion->fov, fovKeys, 60.0f);
    tk3ds_motion::SizeTrack(motion->roll, rollKeys, 0.0f);
    tk3ds_motion::SizeTrack(motion->target, targetKeys, Tk3dsPoint{0, 0, 0});
    // The target flags follow the target track: with targetKeys 0 a reused record keeps its
    // earlier flags along with its earlier keys.
    if (targetKeys) {
        motion->targetFlags1 = 0;
        motion->targetFlags2 = 0;
    }
}

void FreeCameraMotion3ds(Tk3dsCameraMotion** place)
{
    if (!place || !*place)
        return;
    // The tracks' keys go first, since they are reached through the record freed below.
    tk3ds_motion::FreeKeys((*place)->position);
    tk3ds_motion::FreeKeys((*place)->fov);
    tk3ds_motion::FreeKeys((*place)->roll);
    tk3ds_motion::FreeKeys((*place)->target);
    Free3ds(*place);
    *place = nullptr;
}

uint32_t CountCameraMotions3ds(Tk3dsDatabase* db)
{
    // Only the camera tag is passed, so a camera and its target node count as one motion.
    return CountNodes3ds(db, Tk3dsChunkTag::CAMERA_NODE_TAG);
}

void ListCameraMotionNames3ds(Tk3dsDatabase* db, Tk3dsNameList** list)
{
    ListNodeNames3ds(db, Tk3dsChunkTag::CAMERA_NODE_TAG, list);
}

void ExtractCameraMotion3ds(Tk3dsChunk* node, Tk3dsChunk* target, Tk3dsCameraMotion** place)
{
    using T = Tk3dsChunkTag;
    // The target may be null, for a camera without a target node; node and place may not.
    if (!node || !place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* chunks[4];
    const Tk3dsTrackData* position = tk3ds_motion::FindTrack(node, T::POS_TRACK_TAG, &chunks[0]);
    const Tk3dsTrackData* fov = tk3ds_motion::FindTrack(node, T::FOV_TRACK_TAG, &chunks[1]);
    const Tk3dsTrackData* roll = tk3ds_motion::FindTrack(node, T::ROLL_TRACK_TAG, &chunks[2]);
    const Tk3dsTrackData* targetPosition = tk3ds_motion::FindTrack(target, T::POS_TRACK_TAG, &chunks[3]);
    if (!ErrorPending3ds()) {
        using tk3ds_motion::KeyCount;
        SetupCameraMotion3ds(place, KeyCount(position), KeyCount(fov), KeyCount(roll), KeyCount(targetPosition));
    }
    // Tested again because sizing the record can itself raise an error; *place is read only when
    // none is pending.
    if (Tk3dsCameraMotion* motion = ErrorPending3ds() ? nullptr : *place) {
        tk3ds_motion::ReadNodeHeader(node, motion->name, &motion->flags1, &motion->flags2, motion->parentName);
        // Cleared before the target is looked at, so that a reused record does not keep the parent
        // name of an earlier target.
        motion->targetParentName[0] = '\0';
        if (target)
            tk3ds_motion::ReadNodeHeader(target, nullptr, &motion->targetFlags1, &motion->targetFlags2,
                                         motion->targetParentName);
        tk3ds_motion::CopyKeys(position, motion->position);
        tk3ds_motion::CopyKeys(fov, motion->fov);
        tk3ds_motion::CopyKeys(roll, motion->roll);
        tk3ds_motion::CopyKeys(targetPosition, motion->target);
    }
    // Reached after an error too, so track data loaded before the failure is also dropped. It must
    // stay behind the CopyKeys calls, which still read the found tracks.
    for (Tk3dsChunk* chunk : chunks)
        if (chunk)
            DropLoadedData3ds(chunk);
}

void FetchCameraMotionByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsCameraMotion** motion)
{
    // An error already pending is not replaced by the argument error.
    if ((!db || !name) && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabaseKind3ds(db, false))
        return;
    Tk3dsChunk* node = nullptr;
    FindNodeByName3ds(db, name, Tk3dsChunkTag::CAMERA_NODE_TAG, &node);
    // When no camera node has the name, *motion stays as it was and nothing is raised here.
    if (!node)
        return;
    Tk3dsChunk* target = nullptr;
    // A missing target node does not end the read: target stays null and is passed on as such.
    FindNodeByName3ds(db, name, Tk3dsChunkTag::TARGET_NODE_TAG, &target);
    ExtractCameraMotion3ds(node, target, motion);
}

void FetchCameraMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsCameraMotion** motion)
{
    if (!db && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    char name[160];
    // The index serves only to get a name; the record comes from the lookup by name. If several
    // camera nodes share a name, each of their indexes leads to the node that lookup finds.
    if (tk3ds_motion::NodeNameAt(db, Tk3dsChunkTag::CAMERA_NODE_TAG, index, name, sizeof name))
        FetchCameraMotionByName3ds(db, name, motion);
}

void AddCameraMotion3ds(Tk3dsDatabase* db, const Tk3dsCameraMotion* motion)
{
    using T = Tk3dsChunkTag;
    if (ErrorPending3ds())
        return;
    if (!db || !motion) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Cameras go into mesh files only.
    if (GetDatabaseType3ds(db) != kTk3dsMeshFile) {
        RaiseError3ds(kTk3dsErrInvalidData);
        return;
    }
    Tk3dsChunk* section = nullptr;
    GetKeyframerSection3ds(db->root, &section);
    if (!section)
        return;
    char name[kTk3dsMotionNameSize];
    // One bounded copy of the name serves both the retiring and the new nodes, so camera and
    // target stay paired by the same name.
    tk3ds_motion::CopyName(name, motion->name, sizeof name);
    Tk3dsChunk* kept = nullptr;
    Tk3dsChunk* keptTarget = nullptr;
    // Old nodes are retired before new ones are made under the same name; what is kept of them
    // waits in kept and keptTarget for the end of the function.
    RetireNodeByName3ds(db, name, T::CAMERA_NODE_TAG, &kept);
    RetireNodeByName3ds(db, name, T::TARGET_NODE_TAG, &keptTarget);
    DirtyNodeTagList3ds(db);
    Tk3dsChunk* target = tk3ds_motion::AddTargetOf(*motion, name, true, section);
    Tk3dsChunk* node =
        tk3ds_motion::NewNode(T::CAMERA_NODE_TAG, section, name, motion->flags1, motion->flags2, motion->parentName);
    if (node) {
        tk3ds_motion::AddTrack(T::POS_TRACK_TAG, motion->position, node);
        tk3ds_motion::AddTrack(T::FOV_TRACK_TAG, motion->fov, node);
        tk3ds_motion::AddTrack(T::ROLL_TRACK_TAG, motion->roll, node);
    }
    // Called even if a node could not be made and is null, so the kept chunks are handed on in
    // either case.
    tk3ds_motion::RestoreKept(node, &kept);
    tk3ds_motion::RestoreKept(target, &keptTarget);
}

void RemoveCameraMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    // Only the camera tag is named here; what becomes of the target node is up to the called
    // function, as in the three functions below.
    DeleteNodeTagByIndexAndType3ds(db, index, Tk3dsChunkTag::CAMERA_NODE_TAG);
}

void RemoveCameraMotionByName3ds(Tk3dsDatabase* db, const char* name)
{
    DeleteNodeTagByNameAndType3ds(db, name, Tk3dsChunkTag::CAMERA_NODE_TAG);
}

void CloneCameraMotionByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index)
{
    CopyNodeTagByIndexAndType3ds(destination, source, index, Tk3dsChunkTag::CAMERA_NODE_TAG);
}

void CloneCameraMotionByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name)
{
    CopyNodeTagByNameAndType3ds(destination, source, name, Tk3dsChunkTag::CAMERA_NODE_TAG);
}
