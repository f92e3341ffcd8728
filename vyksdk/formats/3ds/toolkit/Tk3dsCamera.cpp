/*
 * Reads, writes, lists, copies and deletes the cameras of a 3DS database. A camera is a
 * NAMED_OBJECT chunk, which carries the name, with an N_CAMERA child holding position, target,
 * roll and lens, and further children for the cone flag and the ranges. The lookups by name and
 * index both end in ReadCamera3ds, which fills a record from that tree, and PutCamera3ds builds
 * the same tree from a record. Counting and listing go through the database's cached object list,
 * which has to be refreshed before use and marked stale after a change.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <cstring>

namespace {

// Lens and field of view convert by 2400 / x both ways; a 0 on either side
// stands for 45 degrees rather than an infinite value.
float Tk3dsCameraFovOfLens(float lens)
{
    return lens == 0.0f ? 45.0f : 2400.0f / lens;
}

// A fov of 60 gives a lens of 40, which reads back as 60. A fov of 0 gives about 53.3, which reads
// back as 45 and not as 0.
float Tk3dsCameraLensOfFov(float fov)
{
    return 2400.0f / (fov == 0.0f ? 45.0f : fov);
}

// Searches the whole tree below the object; a null object holds no camera.
bool Tk3dsCameraHolds(Tk3dsChunk* object)
{
    Tk3dsChunk* camera = nullptr;
    if (object)
        FindChunkDeep3ds(object, Tk3dsChunkTag::N_CAMERA, &camera);
    return camera != nullptr;
}

} // namespace

// Makes a record when *place is null and resets it otherwise. The name is stored inside the
// record, so a reset has nothing to free. The target differs from the zeroed position, which gives
// a new camera a direction to look in.
void InitCamera3ds(Tk3dsCamera** place)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!*place)
        *place = static_cast<Tk3dsCamera*>(Alloc3ds("3dscamr", 1, sizeof(Tk3dsCamera)));
    **place = {};
    (*place)->target = {1, 1, 1};
    (*place)->fov = 45.0f;
    (*place)->nearRange = 10.0f;
    (*place)->farRange = 1000.0f;
}

void ReleaseCamera3ds(Tk3dsCamera** place)
{
    if (!place)
        return;
    Free3ds(*place);
    *place = nullptr;
}

uint32_t GetCameraCount3ds(Tk3dsDatabase* db)
{
    if (!CheckDatabaseKind3ds(db, false))
        return 0;
    // The list is refreshed first, as objects may have been added or removed since it was built.
    // It can still be null, hence the test in the loop.
    UpdateNamedObjectList3ds(db);
    uint32_t count = 0;
    for (uint32_t i = 0; db->objectList && i < db->objectList->count; ++i)
        count += Tk3dsCameraHolds(db->objectList->entries[i].chunk);
    return count;
}

void GetCameraNameList3ds(Tk3dsDatabase* db, Tk3dsNameList** list)
{
    if (!list && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Called for its effects: it checks the database and refreshes the object list that the loop
    // below reads. The count is not needed.
    GetCameraCount3ds(db);
    if (ErrorPending3ds())
        return;
    NewNameList3ds(list, 0);
    for (uint32_t i = 0; db->objectList && i < db->objectList->count; ++i)
        if (Tk3dsCameraHolds(db->objectList->entries[i].chunk))
            AddName3ds(list, db->objectList->entries[i].name);
}

void ReadCamera3ds(Tk3dsChunk* object, Tk3dsCamera** place)
{
    if (ErrorPending3ds())
        return;
    if (!object || !place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* chunk = nullptr;
    // Only direct children of the object are looked at here, unlike the deep search in
    // Tk3dsCameraHolds.
    FindSibling3ds(object->children, Tk3dsChunkTag::N_CAMERA, &chunk);
    if (object->tag != Tk3dsChunkTag::NAMED_OBJECT || !chunk) {
        RaiseError3ds(kTk3dsErrWrongObject);
        return;
    }
    InitCamera3ds(place);
    Tk3dsCamera* camera = *place;
    if (const auto* name = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(object))) {
        // At most ten characters are kept, so "CameraNorth1" becomes "CameraNort". A missing name
        // gives an empty one.
        const size_t length = name->name ? strnlen(name->name, 10) : 0;
        std::memcpy(camera->name, name->name, length);
        camera->name[length] = '\0';
    }
    DropLoadedData3ds(object);
    if (const auto* data = static_cast<const Tk3dsCameraData*>(LoadChunkData3ds(chunk))) {
        camera->position = data->position;
        camera->target = data->target;
        camera->roll = data->roll;
        camera->fov = Tk3dsCameraFovOfLens(data->lens);
    }
    DropLoadedData3ds(chunk);
    // Both children are optional. Without them the cone stays off and the ranges stay at the 10
    // and 1000 set by InitCamera3ds; children with other tags are passed over.
    for (Tk3dsChunk* child = chunk->children; child && !ErrorPending3ds(); child = child->sibling) {
        if (child->tag == Tk3dsChunkTag::CAM_SEE_CONE) {
            camera->showCone = true;
        } else if (child->tag == Tk3dsChunkTag::CAM_RANGES) {
            if (const auto* ranges = static_cast<const Tk3dsCameraRangesData*>(LoadChunkData3ds(child))) {
                camera->nearRange = ranges->nearPlane;
                camera->farRange = ranges->farPlane;
            }
            DropLoadedData3ds(child);
        }
    }
}

void GetCameraByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsCamera** camera)
{
    if (!camera && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // When no object is found, *camera is not touched, so a caller that passed in a null record
    // pointer still has null.
    if (Tk3dsChunk* object = FindNamedObjectByIndex3ds(db, Tk3dsChunkTag::N_CAMERA, index))
        ReadCamera3ds(object, camera);
}

void GetCameraByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsCamera** camera)
{
    if (!camera && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* object = nullptr;
    FindNamedObject3ds(db, name, &object);
    if (!object)
        return;
    // An unknown name returns quietly above, while a name that belongs to another kind of object
    // is an error.
    if (!Tk3dsCameraHolds(object)) {
        RaiseError3ds(kTk3dsErrWrongObject);
        return;
    }
    ReadCamera3ds(object, camera);
}

void PutCamera3ds(Tk3dsDatabase* db, const Tk3dsCamera* camera)
{
    using T = Tk3dsChunkTag;
    if (!camera && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabase3ds(db))
        return;
    // Only a mesh file database takes a camera here; a database of another type raises an error
    // before anything is changed.
    if (GetDatabaseType3ds(db) != kTk3dsMeshFile) {
        RaiseError3ds(kTk3dsErrWrongDatabase);
        return;
    }
    Tk3dsChunk* section = FindMeshSection3ds(db);
    if (!section)
        section = NewChildChunk3ds(T::MDATA, db->root);
    // A terminated copy cut to the size of the field, used for both the lookup and the new object,
    // so the two cannot differ.
    char name[sizeof camera->name];
    const size_t length = strnlen(camera->name, sizeof name - 1);
    std::memcpy(name, camera->name, length);
    name[length] = '\0';
    Tk3dsChunk* old = nullptr;
    FindNamedObject3ds(db, name, &old);
    Tk3dsChunk* kept = nullptr;
    // The object that had this name is replaced whatever its kind, as nothing here asks whether it
    // was a camera. Its XDATA_SECTION is copied out before EmptyChunk3ds clears the object.
    if (old) {
        Tk3dsChunk* extension = nullptr;
        FindChunkDeep3ds(old, T::XDATA_SECTION, &extension);
        if (extension)
            CopyChunkTree3ds(extension, &kept);
        EmptyChunk3ds(old);
    }
    Tk3dsChunk* object = section ? NewChildChunk3ds(T::NAMED_OBJECT, section) : nullptr;
    if (!object) {
        // The copied extension data hangs under no chunk yet, so it has to be freed here.
        FreeChunkTree3ds(&kept);
        return;
    }
    static_cast<Tk3dsNameData*>(NewChunkData3ds(object))->name = DupString3ds(name);
    // The cached list does not know the new object; marking it stale makes the next refresh pick
    // it up.
    DirtyNamedObjectList3ds(db);
    Tk3dsChunk* chunk = nullptr;
    NewTaggedChunk3ds(&chunk, T::N_CAMERA);
    AppendChild3ds(object, chunk);
    auto* data = static_cast<Tk3dsCameraData*>(NewChunkData3ds(chunk));
    *data = {camera->position, camera->target, camera->roll, Tk3dsCameraLensOfFov(camera->fov)};
    // The presence of the chunk is the flag, so it gets no data and is left out when the cone is
    // off.
    if (camera->showCone) {
        Tk3dsChunk* cone = nullptr;
        NewTaggedChunk3ds(&cone, T::CAM_SEE_CONE);
        AppendChild3ds(chunk, cone);
    }
    Tk3dsChunk* ranges = nullptr;
    NewTaggedChunk3ds(&ranges, T::CAM_RANGES);
    AppendChild3ds(chunk, ranges);
    *static_cast<Tk3dsCameraRangesData*>(NewChunkData3ds(ranges)) = {camera->nearRange, camera->farRange};
    // The saved extension data goes under the new N_CAMERA chunk, which owns it from here on.
    if (kept)
        AppendChild3ds(chunk, kept);
}

void CopyCameraByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name)
{
    // The name alone picks the object; no camera tag is passed on, unlike in the copy by index.
    // The two delete functions differ in the same way.
    CopyNamedObjectByName3ds(destination, source, name);
}

void CopyCameraByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index)
{
    CopyNamedObjectByIndex3ds(destination, source, Tk3dsChunkTag::N_CAMERA, index);
}

void DeleteCameraByName3ds(Tk3dsDatabase* db, const char* name)
{
    DeleteNamedObjectByName3ds(db, name);
}

void DeleteCameraByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    DeleteNamedObjectByIndex3ds(db, Tk3dsChunkTag::N_CAMERA, index);
}
