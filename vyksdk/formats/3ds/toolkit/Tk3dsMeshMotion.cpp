/*
 * Converts between the object nodes of a 3DS database's keyframer section and the flat record
 * Tk3dsMeshMotion, which holds names, flags, pivot, box and five key tracks. ExtractMeshMotion3ds
 * fills a record from a node's chunks, and AddMeshMotion3ds builds a node from a record in place
 * of the one with the same name. The fetch functions find a node and pass it to the extraction,
 * while counting, listing, removing and cloning go to the shared node functions with
 * OBJECT_NODE_TAG. Failures are raised through the toolkit's error state, which several entry
 * points check before raising another.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"

namespace {

constexpr char kTk3dsDummyName[] = "$$$DUMMY";

// Frees the tracks' keys but not the record, so ExtractMeshMotion3ds can refill a record that
// FreeMeshMotion3ds would go on to free.
void Tk3dsMeshMotionFreeTracks(Tk3dsMeshMotion* motion)
{
    tk3ds_motion::FreeKeys(motion->position);
    tk3ds_motion::FreeKeys(motion->rotation);
    tk3ds_motion::FreeKeys(motion->scale);
    tk3ds_motion::FreeKeys(motion->morph);
    tk3ds_motion::FreeKeys(motion->hide);
}

// The chunks an object node's record is read from, found in one walk.
constexpr Tk3dsChunkTag kTk3dsMeshMotionTags[] = {
    Tk3dsChunkTag::NODE_HDR,      Tk3dsChunkTag::INSTANCE_NAME, Tk3dsChunkTag::PIVOT,
    Tk3dsChunkTag::BOUNDBOX,      Tk3dsChunkTag::MORPH_SMOOTH,  Tk3dsChunkTag::POS_TRACK_TAG,
    Tk3dsChunkTag::ROT_TRACK_TAG, Tk3dsChunkTag::SCL_TRACK_TAG, Tk3dsChunkTag::MORPH_TRACK_TAG,
    Tk3dsChunkTag::HIDE_TRACK_TAG};
// Sizes the found array in ExtractMeshMotion3ds, which therefore follows the table by itself. The
// enum there does not: a tag inserted here needs its enumerator at the same position.
constexpr int kTk3dsMeshMotionTagCount = int(sizeof kTk3dsMeshMotionTags / sizeof kTk3dsMeshMotionTags[0]);

// An array of the chunk's record for the motion record: taken over when the
// chunk can read it again from its file (its data is dropped after), copied
// when the data is the chunk's only copy.
template <typename T>
T* Tk3dsMeshMotionTake(bool reloadable, T*& array, uint64_t count, uint64_t elementSize)
{
    // Taking over clears the chunk's pointer through the reference, so the array has one owner and
    // is not freed along with the chunk's data. A null array gives null on either path.
    if (reloadable || !array) {
        T* taken = array;
        array = nullptr;
        return taken;
    }
    if (count == 0)
        return nullptr;
    auto* copy = static_cast<T*>(AllocArray3ds("3dsobjm", 3, count, elementSize));
    // The product cannot wrap here: AllocArray3ds has already raised std::bad_alloc for one that
    // does not fit.
    std::memcpy(copy, array, count * elementSize);
    return copy;
}

// The track of the chunk handed to the record; absent: an empty track.
template <typename Track>
void Tk3dsMeshMotionTakeTrack(Tk3dsChunk* chunk, Tk3dsChunkTag tag, Track& track)
{
    // Emptied before the load, so an absent track leaves no stale pointers. The caller has already
    // freed the keys held before.
    track = {};
    Tk3dsTrackData* data = tk3ds_motion::LoadTrack(chunk, tag);
    if (!data)
        return;
    const bool reloadable = IsFileIndexValid3ds(chunk->readIndex);
    const uint32_t count = data->header.keyCount;
    track.keyCount = count;
    track.flags = data->header.flags;
    track.keys = Tk3dsMeshMotionTake(reloadable, data->keys, count, sizeof(Tk3dsKeyHeader));
    // A hide track has keys without values. The discarded branch is not instantiated, so
    // Tk3dsHideTrack needs no values member.
    if constexpr (!std::is_same_v<Track, Tk3dsHideTrack>)
        track.values = static_cast<decltype(track.values)>(
            Tk3dsMeshMotionTake(reloadable, data->values, count, TrackValueSize3ds(tag)));
    // The chunk's key array now belongs to the record, so the chunk's count goes to 0 to match.
    // Values that were taken over are null by now and freeing them does nothing; for a hide track,
    // any loaded values are released here.
    if (reloadable) {
        Free3ds(data->values);
        data->values = nullptr;
        data->header.keyCount = 0;
    }
}

// The result points into the chunk's own data, so it must be used before DropLoadedData3ds is
// called on that chunk.
template <typename Record>
const Record* Tk3dsMeshMotionData(Tk3dsChunk* chunk)
{
    return chunk ? static_cast<const Record*>(LoadChunkData3ds(chunk)) : nullptr;
}

} // namespace

void SetupMeshMotion3ds(Tk3dsMeshMotion** place, uint32_t positionKeys, uint32_t rotationKeys, uint32_t scaleKeys,
                        uint32_t morphKeys, uint32_t hideKeys)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Only a record made here gets the smoothing of 24; an existing one keeps its morphSmooth and
    // has just its tracks resized below.
    if (!*place) {
        *place = static_cast<Tk3dsMeshMotion*>(Alloc3ds("3dsobjm", 1, sizeof(Tk3dsMeshMotion)));
        (*place)->position.keyCount = positionKeys;
        (*place)->rotation.keyCount = rotationKeys;
        (*place)->scale.keyCount = scaleKeys;
        (*place)->morph.keyCount = morphKeys;
        (*place)->hide.keyCount = hideKeys;
        (*place)->morphSmooth = 24.0f;
    }
    Tk3dsMeshMotion* motion = *place;
    Tk3dsMorphName blank = {};
    // The blank morph name is one space followed by NULs, not an empty string.
    blank.name[0] = ' ';
    tk3ds_motion::SizeTrack(motion->position, positionKeys, Tk3dsPoint{0, 0, 0});
    tk3ds_motion::SizeTrack(motion->rotation, rotationKeys, Tk3dsRotationValue{0, 0, 0, 1});
    tk3ds_motion::SizeTrack(motion->scale, scaleKeys, Tk3dsPoint{1, 1, 1});
    tk3ds_motion::SizeTrack(motion->morph, morphKeys, blank);
    tk3ds_motion::SizeTrack(motion->hide, hideKeys);
}

// The tracks go first, as the record holds the only pointers to them here. The caller's pointer is
// cleared, so a second call does nothing.
void FreeMeshMotion3ds(Tk3dsMeshMotion** place)
{
    if (!place || !*place)
        return;
    Tk3dsMeshMotionFreeTracks(*place);
    Free3ds(*place);
    *place = nullptr;
}

uint32_t CountMeshMotions3ds(Tk3dsDatabase* db)
{
    return CountNodes3ds(db, Tk3dsChunkTag::OBJECT_NODE_TAG);
}

void ListMeshMotionNames3ds(Tk3dsDatabase* db, Tk3dsNameList** list)
{
    ListNodeNames3ds(db, Tk3dsChunkTag::OBJECT_NODE_TAG, list);
}

// Allocates the record when *place is null and refills it otherwise; the caller frees it with
// FreeMeshMotion3ds. With an error pending, a null argument or a node of another tag, it returns
// before touching the record.
void ExtractMeshMotion3ds(Tk3dsChunk* node, Tk3dsMeshMotion** place)
{
    using T = Tk3dsChunkTag;
    if (ErrorPending3ds())
        return;
    if (!node || !place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (node->tag != T::OBJECT_NODE_TAG) {
        RaiseError3ds(kTk3dsErrWrongObject);
        return;
    }
    // Read in place: the data loaded for the record is dropped again when
    // the chunk can read it from its file, and kept (its arrays copied) when
    // it is the chunk's only copy. The node's chunks stay as they are.
    Tk3dsChunk* found[kTk3dsMeshMotionTagCount];
    // The array is not initialized above, so the code below relies on this call setting every
    // entry, with null for a chunk the node lacks.
    FindChunksDeep3ds(node, kTk3dsMeshMotionTags, kTk3dsMeshMotionTagCount, found);
    // found[i] for kTk3dsMeshMotionTags[i].
    enum { kHeader, kInstance, kPivot, kBox, kSmooth, kPosition, kRotation, kScale, kMorph, kHide };
    if (!*place)
        *place = static_cast<Tk3dsMeshMotion*>(Alloc3ds("3dsobjm", 2, sizeof(Tk3dsMeshMotion)));
    Tk3dsMeshMotion* motion = *place;
    // Tracks held before are given up rather than leaked.
    Tk3dsMeshMotionFreeTracks(motion);
    // Cleared first so that a reused record does not keep the names and flags of an earlier node
    // if the header read writes nothing.
    motion->name[0] = '\0';
    motion->parentName[0] = '\0';
    motion->flags1 = 0;
    motion->flags2 = 0;
    tk3ds_motion::ReadNodeHeaderChunk(found[kHeader], motion->name, &motion->flags1, &motion->flags2,
                                      motion->parentName);
    const auto* instance = Tk3dsMeshMotionData<Tk3dsNameData>(found[kInstance]);
    tk3ds_motion::CopyName(motion->instanceName, instance ? instance->name : nullptr, kTk3dsMotionNameSize);
    // The fixed records are read without being kept.
    Tk3dsPointData pivot;
    motion->pivot = CopyChunkRecord3ds(found[kPivot], pivot) ? pivot.point : Tk3dsPoint{0, 0, 0};
    Tk3dsBoundingBoxData box;
    const bool boxed = CopyChunkRecord3ds(found[kBox], box);
    motion->boundMin = boxed ? box.min : Tk3dsPoint{0, 0, 0};
    motion->boundMax = boxed ? box.max : Tk3dsPoint{0, 0, 0};
    Tk3dsFloatData smooth;
    // A node without MORPH_SMOOTH reads as 0, not as the 24 that SetupMeshMotion3ds gives a new
    // record.
    motion->morphSmooth = CopyChunkRecord3ds(found[kSmooth], smooth) ? smooth.value : 0.0f;
    Tk3dsMeshMotionTakeTrack(found[kPosition], T::POS_TRACK_TAG, motion->position);
    Tk3dsMeshMotionTakeTrack(found[kRotation], T::ROT_TRACK_TAG, motion->rotation);
    Tk3dsMeshMotionTakeTrack(found[kScale], T::SCL_TRACK_TAG, motion->scale);
    Tk3dsMeshMotionTakeTrack(found[kMorph], T::MORPH_TRACK_TAG, motion->morph);
    Tk3dsMeshMotionTakeTrack(found[kHide], T::HIDE_TRACK_TAG, motion->hide);
    // Has to come last: the instance name and the track arrays above are taken from the loaded
    // data.
    for (Tk3dsChunk* chunk : found)
        DropLoadedData3ds(chunk);
}

// When no node is found, *motion stays as it was. A null motion is noticed only by
// ExtractMeshMotion3ds, after a node has been found.
void FetchMeshMotionByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsMeshMotion** motion)
{
    if (!db && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (Tk3dsChunk* node = FindNodeTagByNameAndType3ds(db, name, Tk3dsChunkTag::OBJECT_NODE_TAG))
        ExtractMeshMotion3ds(node, motion);
}

// Unlike the fetch by name, this checks motion up front, so a null one is raised even when the
// index matches no node.
void FetchMeshMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsMeshMotion** motion)
{
    if (!motion && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (Tk3dsChunk* node = FindNodeTagByIndexAndType3ds(db, index, Tk3dsChunkTag::OBJECT_NODE_TAG))
        ExtractMeshMotion3ds(node, motion);
}

void AddMeshMotion3ds(Tk3dsDatabase* db, const Tk3dsMeshMotion* motion)
{
    using T = Tk3dsChunkTag;
    if (!motion && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabaseKind3ds(db, false))
        return;
    Tk3dsChunk* section = nullptr;
    GetKeyframerSection3ds(db->root, &section);
    if (!section)
        return;
    char name[kTk3dsMotionNameSize];
    // This bounded copy serves the retiring, the new node and the dummy test alike, so all three
    // see the same name.
    tk3ds_motion::CopyName(name, motion->name, sizeof name);
    Tk3dsChunk* kept = nullptr;
    // The old node is retired before its successor is made, so the search by name cannot hit the
    // new one. What is set aside in kept is handed to RestoreKept below, even if no node could be
    // made.
    RetireNodeByName3ds(db, name, T::OBJECT_NODE_TAG, &kept);
    Tk3dsChunk* node =
        tk3ds_motion::NewNode(T::OBJECT_NODE_TAG, section, name, motion->flags1, motion->flags2, motion->parentName);
    if (node) {
        if (motion->instanceName[0]) {
            char instance[kTk3dsMotionNameSize];
            tk3ds_motion::CopyName(instance, motion->instanceName, sizeof instance);
            Tk3dsChunk* chunk = NewChildChunk3ds(T::INSTANCE_NAME, node);
            // The chunk gets its own copy, so the caller may free the record afterwards.
            if (auto* data = chunk ? static_cast<Tk3dsNameData*>(NewChunkData3ds(chunk)) : nullptr)
                data->name = DupString3ds(instance);
        }
        // Only a node named exactly $$$DUMMY gets its box written. For a node named Box01,
        // boundMin and boundMax are left out, and extracting it again gives zeros.
        if (std::strcmp(name, kTk3dsDummyName) == 0) {
            Tk3dsChunk* chunk = NewChildChunk3ds(T::BOUNDBOX, node);
            if (auto* data = chunk ? static_cast<Tk3dsBoundingBoxData*>(NewChunkData3ds(chunk)) : nullptr)
                *data = {motion->boundMin, motion->boundMax};
        }
        // Bit 0x02 of flags2 decides whether the smoothing is stored: flags2 of 0x03 writes it,
        // 0x01 does not, and morphSmooth then reads back as 0.
        if (motion->flags2 & 0x02) {
            Tk3dsChunk* chunk = NewChildChunk3ds(T::MORPH_SMOOTH, node);
            if (auto* data = chunk ? static_cast<Tk3dsFloatData*>(NewChunkData3ds(chunk)) : nullptr)
                data->value = motion->morphSmooth;
        }
        // Written even for a pivot at the origin, unlike the optional chunks above.
        Tk3dsChunk* pivot = NewChildChunk3ds(T::PIVOT, node);
        if (auto* data = pivot ? static_cast<Tk3dsPointData*>(NewChunkData3ds(pivot)) : nullptr)
            data->point = motion->pivot;
        tk3ds_motion::AddTrack(T::POS_TRACK_TAG, motion->position, node);
        tk3ds_motion::AddTrack(T::ROT_TRACK_TAG, motion->rotation, node);
        tk3ds_motion::AddTrack(T::SCL_TRACK_TAG, motion->scale, node);
        tk3ds_motion::AddTrack(T::MORPH_TRACK_TAG, motion->morph, node);
        tk3ds_motion::AddTrack(T::HIDE_TRACK_TAG, motion->hide, node);
    }
    tk3ds_motion::RestoreKept(node, &kept);
    NoteNewNodeTag3ds(db, node);
}

void RemoveMeshMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    DeleteNodeTagByIndexAndType3ds(db, index, Tk3dsChunkTag::OBJECT_NODE_TAG);
}

void RemoveMeshMotionByName3ds(Tk3dsDatabase* db, const char* name)
{
    DeleteNodeTagByNameAndType3ds(db, name, Tk3dsChunkTag::OBJECT_NODE_TAG);
}

// Works on nodes without a Tk3dsMeshMotion in between, so the conditions on box and smoothing in
// AddMeshMotion3ds do not apply. The destination comes first.
void CloneMeshMotionByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index)
{
    CopyNodeTagByIndexAndType3ds(destination, source, index, Tk3dsChunkTag::OBJECT_NODE_TAG);
}

void CloneMeshMotionByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name)
{
    CopyNodeTagByNameAndType3ds(destination, source, name, Tk3dsChunkTag::OBJECT_NODE_TAG);
}
