// Tracks of the motion records: key count, track flags, key headers and
// values, the arrays owned by the record, and the steps every motion kind
// shares (sizing, freeing, reading from and adding to node chunks).
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkCatalogue.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename Value>
struct Tk3dsMotionTrack
{
    uint32_t keyCount;
    uint16_t flags;
    Tk3dsKeyHeader* keys; // keyCount entries, owned
    Value* values;        // keyCount entries, owned
};

// A hide track has keys only.
struct Tk3dsHideTrack
{
    uint32_t keyCount;
    uint16_t flags;
    Tk3dsKeyHeader* keys;
};

// A morph key's value: the name of the object morphed to.
struct Tk3dsMorphName
{
    char name[kTk3dsMorphNameSize];
};

// Node name and parent-name field sizes of the motion records, NUL included.
constexpr uint32_t kTk3dsMotionNameSize = 11;
constexpr uint32_t kTk3dsMotionParentSize = 22;

namespace tk3ds_motion {

inline void FreeKeys(Tk3dsHideTrack& track)
{
    Free3ds(track.keys);
    track.keys = nullptr;
}

template <typename Value>
void FreeKeys(Tk3dsMotionTrack<Value>& track)
{
    Free3ds(track.keys);
    Free3ds(track.values);
    track.keys = nullptr;
    track.values = nullptr;
}

// A track of count zeroed key headers whose values are all initial; a count
// of 0 leaves the track as it is.
template <typename Value>
void SizeTrack(Tk3dsMotionTrack<Value>& track, uint32_t count, const Value& initial)
{
    if (count == 0 || ErrorPending3ds())
        return;
    FreeKeys(track);
    track.flags = 0;
    track.keyCount = count;
    track.keys = static_cast<Tk3dsKeyHeader*>(AllocArray3ds("3dsmotion", 1, count, sizeof(Tk3dsKeyHeader)));
    track.values = static_cast<Value*>(AllocArray3ds("3dsmotion", 2, count, sizeof(Value)));
    for (uint32_t i = 0; i < count; ++i)
        track.values[i] = initial;
}

inline void SizeTrack(Tk3dsHideTrack& track, uint32_t count)
{
    if (count == 0 || ErrorPending3ds())
        return;
    FreeKeys(track);
    track.flags = 0;
    track.keyCount = count;
    track.keys = static_cast<Tk3dsKeyHeader*>(AllocArray3ds("3dsmotion", 3, count, sizeof(Tk3dsKeyHeader)));
}

// The data of a track chunk of the tag, loaded; null when the chunk is null
// or unreadable (its count then reads as 0).
inline Tk3dsTrackData* LoadTrack(Tk3dsChunk* chunk, Tk3dsChunkTag tag)
{
    auto* data = chunk ? static_cast<Tk3dsTrackData*>(LoadChunkData3ds(chunk)) : nullptr;
    const bool hasValues = TrackValueSize3ds(tag) == 0 || (data && data->values);
    return data && data->keys && hasValues && !ErrorPending3ds() ? data : nullptr;
}

// The track chunk of the tag found depth first from node, its data loaded;
// null when absent or unreadable (its count then reads as 0).
inline Tk3dsTrackData* FindTrack(Tk3dsChunk* node, Tk3dsChunkTag tag, Tk3dsChunk** chunk)
{
    *chunk = nullptr;
    if (!node)
        return nullptr;
    FindChunkDeep3ds(node, tag, chunk);
    return LoadTrack(*chunk, tag);
}

inline uint32_t KeyCount(const Tk3dsTrackData* data)
{
    return data ? data->header.keyCount : 0;
}

// Copies the chunk's keys into a track already sized to them.
template <typename Track>
void CopyKeys(const Tk3dsTrackData* data, Track& track)
{
    if (!data || !track.keys || track.keyCount != data->header.keyCount)
        return;
    track.flags = data->header.flags;
    std::memcpy(track.keys, data->keys, uint64_t(track.keyCount) * sizeof(Tk3dsKeyHeader));
    if constexpr (!std::is_same_v<Track, Tk3dsHideTrack>)
        std::memcpy(track.values, data->values, uint64_t(track.keyCount) * sizeof(*track.values));
}

template <typename Value>
void AddTrack(Tk3dsChunkTag tag, const Tk3dsMotionTrack<Value>& track, Tk3dsChunk* node)
{
    AddTrack3ds(tag, track.keyCount, track.flags, track.keys, track.values, node);
}

inline void AddTrack(Tk3dsChunkTag tag, const Tk3dsHideTrack& track, Tk3dsChunk* node)
{
    AddTrack3ds(tag, track.keyCount, track.flags, track.keys, nullptr, node);
}

// At most size - 1 characters of text, then a NUL.
inline void CopyName(char* target, const char* text, uint32_t size)
{
    const size_t length = text ? strnlen(text, size - 1) : 0;
    if (length)
        std::memcpy(target, text, length);
    target[length] = '\0';
}

// The name (first 10 characters), flags and parent name of a node header
// chunk; its data is dropped again afterwards. False when the chunk is null
// or has no data.
inline bool ReadNodeHeaderChunk(Tk3dsChunk* header, char* name, uint16_t* flags1, uint16_t* flags2,
                                char* parentName)
{
    const auto* data = header ? static_cast<const Tk3dsNodeHeaderData*>(LoadChunkData3ds(header)) : nullptr;
    if (!data)
        return false;
    if (name)
        CopyName(name, data->name, kTk3dsMotionNameSize);
    *flags1 = data->flags1;
    *flags2 = data->flags2;
    GetParentName3ds(header, parentName, kTk3dsMotionParentSize);
    DropLoadedData3ds(header);
    return true;
}

// As ReadNodeHeaderChunk with the header found depth first from node.
inline bool ReadNodeHeader(Tk3dsChunk* node, char* name, uint16_t* flags1, uint16_t* flags2, char* parentName)
{
    Tk3dsChunk* header = nullptr;
    if (node)
        FindChunkDeep3ds(node, Tk3dsChunkTag::NODE_HDR, &header);
    return ReadNodeHeaderChunk(header, name, flags1, flags2, parentName);
}

// The new node of a motion record in the keyframer section, with its id and
// header; null when an error is pending.
inline Tk3dsChunk* NewNode(Tk3dsChunkTag tag, Tk3dsChunk* section, const char* name, uint16_t flags1,
                           uint16_t flags2, const char* parentName)
{
    char nodeName[kTk3dsMotionNameSize];
    char parent[kTk3dsMotionParentSize];
    CopyName(nodeName, name, sizeof nodeName);
    CopyName(parent, parentName, sizeof parent);
    Tk3dsChunk* node = NewChildChunk3ds(tag, section);
    if (!node)
        return nullptr;
    AddNodeId3ds(node);
    AddNodeHeader3ds(nodeName, flags1, flags2, parent, node);
    return ErrorPending3ds() ? nullptr : node;
}

// The target node of a camera or spot light record (camera: TARGET_NODE_TAG,
// else L_TARGET_NODE_TAG) when its target track has keys; null otherwise.
template <typename Motion>
Tk3dsChunk* AddTargetOf(const Motion& motion, const char* name, bool camera, Tk3dsChunk* section)
{
    if (!section || !motion.target.keyCount || !motion.target.keys || !motion.target.values)
        return nullptr;
    char parent[kTk3dsMotionParentSize];
    CopyName(parent, motion.targetParentName, sizeof parent);
    return AddTargetNode3ds(parent, motion.target.keyCount, motion.target.flags, motion.target.keys,
                            motion.target.values, name, motion.targetFlags1, motion.targetFlags2, camera, section);
}

// Puts the application data kept from a retired node into its successor, or frees it.
inline void RestoreKept(Tk3dsChunk* node, Tk3dsChunk** kept)
{
    if (!*kept)
        return;
    if (node && !ErrorPending3ds()) {
        InsertChildInOrder3ds(node, *kept);
        *kept = nullptr;
    } else {
        FreeChunkTree3ds(kept);
    }
}

// The node-list name of the index-th node of the tag into name (size bytes);
// false when there is no such node.
inline bool NodeNameAt(Tk3dsDatabase* db, Tk3dsChunkTag tag, uint32_t index, char* name, uint32_t size)
{
    Tk3dsNameList* list = nullptr;
    ListNodeNames3ds(db, tag, &list);
    const bool found = list && index < list->count && !ErrorPending3ds();
    if (found)
        CopyName(name, list->names[index], size);
    FreeNameList3ds(&list);
    return found;
}

} // namespace tk3ds_motion
