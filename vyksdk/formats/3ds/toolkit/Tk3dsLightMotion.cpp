/*
 * Moves light animation between keyframer nodes of a database and flat records with one key array
 * per track. Reading finds a node by name, locates its tracks, sizes the caller's record to their
 * key counts, copies the keys and then drops the chunk data loaded on the way. Writing retires the
 * old nodes of the same name first, builds new ones and hands back the application data kept from
 * the old. The steps share one pending-error state: once it is set, copying and node building are
 * skipped while the cleanup still runs. A record passed in again is resized and reused, and its
 * matching Free function ends its life.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"

namespace {

// Finds or creates the keyframer section of a mesh or project database and
// retires the nodes of the name and tags, keeping their application data.
Tk3dsChunk* Tk3dsLightMotionPrepare(Tk3dsDatabase* db, const void* motion, const char* name,
                                    Tk3dsChunkTag tag, Tk3dsChunk** kept, Tk3dsChunkTag targetTag,
                                    Tk3dsChunk** keptTarget)
{
    // The argument error is raised only when no other error is pending. With one pending, a null
    // motion passes this test, but the return at the end then gives null, and the callers
    // dereference motion only after getting a section.
    if (!motion && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return nullptr;
    }
    if (!CheckDatabaseKind3ds(db, false))
        return nullptr;
    Tk3dsChunk* section = nullptr;
    GetKeyframerSection3ds(db->root, &section);
    if (!section)
        return nullptr;
    // Retiring has to come before the caller builds the replacement, because a search by name and
    // tag afterwards would match the new node too.
    RetireNodeByName3ds(db, name, tag, kept);
    // Omni lights have no target node and pass null here, in which case targetTag is not used.
    if (keptTarget)
        RetireNodeByName3ds(db, name, targetTag, keptTarget);
    // Placed ahead of the error test, so the list is marked stale even when a retire step failed.
    DirtyNodeTagList3ds(db);
    return ErrorPending3ds() ? nullptr : section;
}

} // namespace

void SetupOmniMotion3ds(Tk3dsOmniMotion** place, uint32_t positionKeys, uint32_t colorKeys)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Only a null *place gets a new record. A record passed in again skips this block, so
    // SizeTrack then still sees its earlier key counts.
    if (!*place) {
        *place = static_cast<Tk3dsOmniMotion*>(Alloc3ds("3dsomnm", 1, sizeof(Tk3dsOmniMotion)));
        (*place)->position.keyCount = positionKeys;
        (*place)->color.keyCount = colorKeys;
    }
    tk3ds_motion::SizeTrack((*place)->position, positionKeys, Tk3dsPoint{0, 0, 0});
    tk3ds_motion::SizeTrack((*place)->color, colorKeys, Tk3dsColorFData{1, 1, 1});
}

// A null place or an already freed record is accepted without an error, and the pointer is cleared
// at the end, so a second call does nothing.
void FreeOmniMotion3ds(Tk3dsOmniMotion** place)
{
    if (!place || !*place)
        return;
    // The key arrays go first, since the record holds the only pointers to them used here.
    tk3ds_motion::FreeKeys((*place)->position);
    tk3ds_motion::FreeKeys((*place)->color);
    Free3ds(*place);
    *place = nullptr;
}

uint32_t CountOmniMotions3ds(Tk3dsDatabase* db)
{
    return CountNodes3ds(db, Tk3dsChunkTag::LIGHT_NODE_TAG);
}

void ListOmniMotionNames3ds(Tk3dsDatabase* db, Tk3dsNameList** list)
{
    ListNodeNames3ds(db, Tk3dsChunkTag::LIGHT_NODE_TAG, list);
}

// Works in two passes: the tracks are located to learn their key counts, then the record is sized
// and filled. The node's tag is not tested, so the caller has to pass a light node.
void ExtractOmniMotion3ds(Tk3dsChunk* node, Tk3dsOmniMotion** place)
{
    using T = Tk3dsChunkTag;
    if (!node || !place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Left unset here. The loop at the end reads both slots, so each FindTrack call must store a
    // chunk or null in its own.
    Tk3dsChunk* chunks[2];
    const Tk3dsTrackData* position = tk3ds_motion::FindTrack(node, T::POS_TRACK_TAG, &chunks[0]);
    const Tk3dsTrackData* color = tk3ds_motion::FindTrack(node, T::COL_TRACK_TAG, &chunks[1]);
    // The record must have these counts before the copies below, because CopyKeys fills the arrays
    // that are sized here.
    if (!ErrorPending3ds())
        SetupOmniMotion3ds(place, tk3ds_motion::KeyCount(position), tk3ds_motion::KeyCount(color));
    // A pending error turns motion into null, which skips the copying but still reaches the
    // cleanup loop.
    if (Tk3dsOmniMotion* motion = ErrorPending3ds() ? nullptr : *place) {
        tk3ds_motion::ReadNodeHeader(node, motion->name, &motion->flags1, &motion->flags2, motion->parentName);
        tk3ds_motion::CopyKeys(position, motion->position);
        tk3ds_motion::CopyKeys(color, motion->color);
    }
    // Runs on failure as well. It has to follow the copies, as position and color refer to data
    // loaded for these chunks.
    for (Tk3dsChunk* chunk : chunks)
        if (chunk)
            DropLoadedData3ds(chunk);
}

// When no node has the name, the function returns without raising an error of its own and leaves
// *motion as it was. Callers that must know should start with a null pointer and test it.
void FetchOmniMotionByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsOmniMotion** motion)
{
    if ((!db || !name) && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* node = nullptr;
    FindNodeByName3ds(db, name, Tk3dsChunkTag::LIGHT_NODE_TAG, &node);
    if (node)
        ExtractOmniMotion3ds(node, motion);
}

// The index is first turned into a name and the name is then looked up, so the record comes from
// whichever node the name search finds.
void FetchOmniMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsOmniMotion** motion)
{
    if (!db && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    char name[160];
    if (tk3ds_motion::NodeNameAt(db, Tk3dsChunkTag::LIGHT_NODE_TAG, index, name, sizeof name))
        FetchOmniMotionByName3ds(db, name, motion);
}

// Replaces rather than adds when a light node of this name exists: the old node is retired, a new
// one is built from the record, and the application data kept from the old one is passed on.
void AddOmniMotion3ds(Tk3dsDatabase* db, const Tk3dsOmniMotion* motion)
{
    using T = Tk3dsChunkTag;
    // Taken before motion is tested, hence the guarded access; Prepare below reports the null
    // record.
    char name[kTk3dsMotionNameSize];
    tk3ds_motion::CopyName(name, motion ? motion->name : nullptr, sizeof name);
    Tk3dsChunk* kept = nullptr;
    Tk3dsChunk* section = Tk3dsLightMotionPrepare(db, motion, name, T::LIGHT_NODE_TAG, &kept, T::NULL_CHUNK, nullptr);
    // A section proves that motion is not null, so its fields can be read here.
    Tk3dsChunk* node =
        section ? tk3ds_motion::NewNode(T::LIGHT_NODE_TAG, section, name, motion->flags1, motion->flags2,
                                        motion->parentName)
                : nullptr;
    if (node) {
        tk3ds_motion::AddTrack(T::POS_TRACK_TAG, motion->position, node);
        tk3ds_motion::AddTrack(T::COL_TRACK_TAG, motion->color, node);
    }
    // Called even when node is null, because kept may already hold data taken from the retired
    // node and somebody has to deal with it.
    tk3ds_motion::RestoreKept(node, &kept);
}

void RemoveOmniMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    DeleteNodeTagByIndexAndType3ds(db, index, Tk3dsChunkTag::LIGHT_NODE_TAG);
}

void RemoveOmniMotionByName3ds(Tk3dsDatabase* db, const char* name)
{
    DeleteNodeTagByNameAndType3ds(db, name, Tk3dsChunkTag::LIGHT_NODE_TAG);
}

void CloneOmniMotionByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index)
{
    CopyNodeTagByIndexAndType3ds(destination, source, index, Tk3dsChunkTag::LIGHT_NODE_TAG);
}

void CloneOmniMotionByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name)
{
    CopyNodeTagByNameAndType3ds(destination, source, name, Tk3dsChunkTag::LIGHT_NODE_TAG);
}

// Follows SetupOmniMotion3ds with six tracks in place of two. Each track has its own key count, so
// for instance 10 position keys can go with a single roll key.
void SetupSpotMotion3ds(Tk3dsSpotMotion** place, uint32_t positionKeys, uint32_t colorKeys, uint32_t hotspotKeys,
                        uint32_t falloffKeys, uint32_t rollKeys, uint32_t targetKeys)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // As with omni lights, the counts are preset only on a newly allocated record.
    if (!*place) {
        *place = static_cast<Tk3dsSpotMotion*>(Alloc3ds("3dssptm", 1, sizeof(Tk3dsSpotMotion)));
        (*place)->position.keyCount = positionKeys;
        (*place)->color.keyCount = colorKeys;
        (*place)->hotspot.keyCount = hotspotKeys;
        (*place)->falloff.keyCount = falloffKeys;
        (*place)->roll.keyCount = rollKeys;
        (*place)->target.keyCount = targetKeys;
    }
    Tk3dsSpotMotion* motion = *place;
    tk3ds_motion::SizeTrack(motion->position, positionKeys, Tk3dsPoint{0, 0, 0});
    // Black, where an omni light starts white, so the two setups cannot share one colour default.
    tk3ds_motion::SizeTrack(motion->color, colorKeys, Tk3dsColorFData{0, 0, 0});
    tk3ds_motion::SizeTrack(motion->hotspot, hotspotKeys, 90.0f);
    tk3ds_motion::SizeTrack(motion->falloff, falloffKeys, 90.0f);
    tk3ds_motion::SizeTrack(motion->roll, rollKeys, 0.0f);
    tk3ds_motion::SizeTrack(motion->target, targetKeys, Tk3dsPoint{0, 0, 0});
}

// Must free the same six tracks that SetupSpotMotion3ds sizes; a track added to the record needs a
// line in both.
void FreeSpotMotion3ds(Tk3dsSpotMotion** place)
{
    if (!place || !*place)
        return;
    Tk3dsSpotMotion* motion = *place;
    tk3ds_motion::FreeKeys(motion->position);
    tk3ds_motion::FreeKeys(motion->color);
    tk3ds_motion::FreeKeys(motion->hotspot);
    tk3ds_motion::FreeKeys(motion->falloff);
    tk3ds_motion::FreeKeys(motion->roll);
    tk3ds_motion::FreeKeys(motion->target);
    Free3ds(motion);
    *place = nullptr;
}

uint32_t CountSpotMotions3ds(Tk3dsDatabase* db)
{
    return CountNodes3ds(db, Tk3dsChunkTag::SPOTLIGHT_NODE_TAG);
}

void ListSpotMotionNames3ds(Tk3dsDatabase* db, Tk3dsNameList** list)
{
    ListNodeNames3ds(db, Tk3dsChunkTag::SPOTLIGHT_NODE_TAG, list);
}

// Fills one record from two nodes: the light node gives the header and five tracks, the target
// node gives the sixth track and the target header fields. target may be null, node may not.
void ExtractSpotMotion3ds(Tk3dsChunk* node, Tk3dsChunk* target, Tk3dsSpotMotion** place)
{
    using T = Tk3dsChunkTag;
    using tk3ds_motion::FindTrack;
    using tk3ds_motion::KeyCount;
    if (!node || !place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // One slot per track, read by the cleanup loop, so FindTrack has to set each of them, also for
    // a missing track or a null target.
    Tk3dsChunk* chunks[6];
    const Tk3dsTrackData* position = FindTrack(node, T::POS_TRACK_TAG, &chunks[0]);
    const Tk3dsTrackData* color = FindTrack(node, T::COL_TRACK_TAG, &chunks[1]);
    const Tk3dsTrackData* hotspot = FindTrack(node, T::HOT_TRACK_TAG, &chunks[2]);
    const Tk3dsTrackData* falloff = FindTrack(node, T::FALL_TRACK_TAG, &chunks[3]);
    const Tk3dsTrackData* roll = FindTrack(node, T::ROLL_TRACK_TAG, &chunks[4]);
    const Tk3dsTrackData* targetPosition = FindTrack(target, T::POS_TRACK_TAG, &chunks[5]);
    if (!ErrorPending3ds())
        SetupSpotMotion3ds(place, KeyCount(position), KeyCount(color), KeyCount(hotspot), KeyCount(falloff),
                           KeyCount(roll), KeyCount(targetPosition));
    if (Tk3dsSpotMotion* motion = ErrorPending3ds() ? nullptr : *place) {
        tk3ds_motion::ReadNodeHeader(node, motion->name, &motion->flags1, &motion->flags2, motion->parentName);
        // Cleared first because the record may be a reused one; without a target node, the values
        // of the previous light would otherwise remain.
        motion->targetParentName[0] = '\0';
        motion->targetFlags1 = 0;
        motion->targetFlags2 = 0;
        // The name output is null because the target node is found under the light's own name,
        // which is already in the record.
        if (target)
            tk3ds_motion::ReadNodeHeader(target, nullptr, &motion->targetFlags1, &motion->targetFlags2,
                                         motion->targetParentName);
        tk3ds_motion::CopyKeys(position, motion->position);
        tk3ds_motion::CopyKeys(color, motion->color);
        tk3ds_motion::CopyKeys(hotspot, motion->hotspot);
        tk3ds_motion::CopyKeys(falloff, motion->falloff);
        tk3ds_motion::CopyKeys(roll, motion->roll);
        tk3ds_motion::CopyKeys(targetPosition, motion->target);
    }
    // Comes last for the same reason as in ExtractOmniMotion3ds: the track pointers are used until
    // the final CopyKeys.
    for (Tk3dsChunk* chunk : chunks)
        if (chunk)
            DropLoadedData3ds(chunk);
}

namespace {

// Shared by the two fetches, which differ in needTarget. For a spot without a target node, false
// gives a record with empty target fields, while true leaves *motion untouched and raises no error
// here.
void Tk3dsSpotMotionFetch(Tk3dsDatabase* db, const char* name, Tk3dsSpotMotion** motion, bool needTarget)
{
    if ((!db || !name) && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabaseKind3ds(db, false))
        return;
    Tk3dsChunk* node = nullptr;
    FindNodeByName3ds(db, name, Tk3dsChunkTag::SPOTLIGHT_NODE_TAG, &node);
    if (!node)
        return;
    Tk3dsChunk* target = nullptr;
    FindNodeByName3ds(db, name, Tk3dsChunkTag::L_TARGET_NODE_TAG, &target);
    // The target search has already run at this point, so a null target means that the node was
    // not found.
    if (target || !needTarget)
        ExtractSpotMotion3ds(node, target, motion);
}

} // namespace

void FetchSpotMotionByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsSpotMotion** motion)
{
    Tk3dsSpotMotionFetch(db, name, motion, false);
}

// Passes true where the fetch by name passes false, so a spot can be fetched by name and yet yield
// nothing by its index.
void FetchSpotMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index, Tk3dsSpotMotion** motion)
{
    if (!db && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    char name[160];
    if (tk3ds_motion::NodeNameAt(db, Tk3dsChunkTag::SPOTLIGHT_NODE_TAG, index, name, sizeof name))
        Tk3dsSpotMotionFetch(db, name, motion, true);
}

// Writes a pair of nodes under one name. Both old nodes are retired before either new one is made,
// and each keeps its application data separately.
void AddSpotMotion3ds(Tk3dsDatabase* db, const Tk3dsSpotMotion* motion)
{
    using T = Tk3dsChunkTag;
    char name[kTk3dsMotionNameSize];
    tk3ds_motion::CopyName(name, motion ? motion->name : nullptr, sizeof name);
    Tk3dsChunk* kept = nullptr;
    Tk3dsChunk* keptTarget = nullptr;
    Tk3dsChunk* section =
        Tk3dsLightMotionPrepare(db, motion, name, T::SPOTLIGHT_NODE_TAG, &kept, T::L_TARGET_NODE_TAG, &keptTarget);
    // The target node is made from the whole record and ahead of the light node. Like the node
    // below, it is attempted only when a section came back.
    Tk3dsChunk* target = section ? tk3ds_motion::AddTargetOf(*motion, name, false, section) : nullptr;
    Tk3dsChunk* node =
        section ? tk3ds_motion::NewNode(T::SPOTLIGHT_NODE_TAG, section, name, motion->flags1, motion->flags2,
                                        motion->parentName)
                : nullptr;
    if (node) {
        tk3ds_motion::AddTrack(T::POS_TRACK_TAG, motion->position, node);
        tk3ds_motion::AddTrack(T::COL_TRACK_TAG, motion->color, node);
        tk3ds_motion::AddTrack(T::HOT_TRACK_TAG, motion->hotspot, node);
        tk3ds_motion::AddTrack(T::FALL_TRACK_TAG, motion->falloff, node);
        tk3ds_motion::AddTrack(T::ROLL_TRACK_TAG, motion->roll, node);
    }
    // Each kept part returns to the node of its own kind; swapping the two would move the target's
    // data to the light.
    tk3ds_motion::RestoreKept(node, &kept);
    tk3ds_motion::RestoreKept(target, &keptTarget);
}

// Only SPOTLIGHT_NODE_TAG is passed, unlike in AddSpotMotion3ds, which names the target tag as
// well; what happens to the target node is up to the shared delete function.
void RemoveSpotMotionByIndex3ds(Tk3dsDatabase* db, uint32_t index)
{
    DeleteNodeTagByIndexAndType3ds(db, index, Tk3dsChunkTag::SPOTLIGHT_NODE_TAG);
}

void RemoveSpotMotionByName3ds(Tk3dsDatabase* db, const char* name)
{
    DeleteNodeTagByNameAndType3ds(db, name, Tk3dsChunkTag::SPOTLIGHT_NODE_TAG);
}

// Destination comes before source, in the same order as the shared copy function takes them.
void CloneSpotMotionByIndex3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, uint32_t index)
{
    CopyNodeTagByIndexAndType3ds(destination, source, index, Tk3dsChunkTag::SPOTLIGHT_NODE_TAG);
}

void CloneSpotMotionByName3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source, const char* name)
{
    CopyNodeTagByNameAndType3ds(destination, source, name, Tk3dsChunkTag::SPOTLIGHT_NODE_TAG);
}
