/*
 * Builds, finds, lists and retires keyframer nodes in the chunk tree. A node is made from the top
 * down: its chunk is linked under a parent first, then the id, the header with its parent name,
 * and the tracks are added below it. The adding functions do nothing while an error is pending, so
 * a caller can run the whole series and check once at the end. Searches either walk the chunks of
 * the keyframer section or go through the database's node list, which counting and listing bring
 * up to date first.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkCatalogue.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"

#include <cstring>

// Looks only among the direct children of root and adds the section when there is none, so the
// call can change the tree. On an error *section stays null.
void GetKeyframerSection3ds(Tk3dsChunk* root, Tk3dsChunk** section)
{
    if (!root || !section) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *section = nullptr;
    Tk3dsChunk* found = nullptr;
    FindSibling3ds(root->children, Tk3dsChunkTag::KFDATA, &found);
    if (!found)
        found = NewChildChunk3ds(Tk3dsChunkTag::KFDATA, root);
    if (!ErrorPending3ds())
        *section = found;
}

// The chunk is linked without data; callers add that with NewChunkData3ds. Null comes back exactly
// when an error is pending, so a caller may test either.
Tk3dsChunk* NewChildChunk3ds(Tk3dsChunkTag tag, Tk3dsChunk* parent)
{
    if (ErrorPending3ds())
        return nullptr;
    Tk3dsChunk* chunk = nullptr;
    NewTaggedChunk3ds(&chunk, tag);
    InsertChildInOrder3ds(parent, chunk);
    return ErrorPending3ds() ? nullptr : chunk;
}

// A null name means no parent and adds no chunk, whereas an empty string still adds one.
void AddParentName3ds(Tk3dsChunk* chunk, const char* name)
{
    if (!name || ErrorPending3ds())
        return;
    Tk3dsChunk* parentName = NewChildChunk3ds(Tk3dsChunkTag::PARENT_NAME, chunk);
    if (auto* data = parentName ? static_cast<Tk3dsNameData*>(NewChunkData3ds(parentName)) : nullptr)
        data->name = DupString3ds(name);
}

void GetParentName3ds(Tk3dsChunk* header, char* buffer, uint32_t size)
{
    // A size of 0 must be refused here, as size - 1 below would wrap around to a huge length.
    if (!header || !buffer || size == 0) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Set first, so that a header without a parent name gives an empty string and no error.
    buffer[0] = '\0';
    Tk3dsChunk* parentName = nullptr;
    FindChunkDeep3ds(header, Tk3dsChunkTag::PARENT_NAME, &parentName);
    const auto* data = parentName ? static_cast<const Tk3dsNameData*>(parentName->data) : nullptr;
    if (!data || !data->name || !data->name[0])
        return;
    const size_t length = std::strlen(data->name);
    // With a size of 22, at most 21 characters are copied and the NUL takes the last byte.
    const size_t kept = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, data->name, kept);
    buffer[kept] = '\0';
    if (length > size)
        RaiseError3ds(kTk3dsErrInvalidData);
}

// Each node gets the same value 0xFFFF, so ids written here do not tell nodes apart.
void AddNodeId3ds(Tk3dsChunk* node)
{
    Tk3dsChunk* id = NewChildChunk3ds(Tk3dsChunkTag::NODE_ID, node);
    if (auto* data = id ? static_cast<Tk3dsWordData*>(NewChunkData3ds(id)) : nullptr)
        data->value = 0xFFFF;
}

// A null name is stored as an empty one, so the header has a string to duplicate either way. The
// parent is not a field of this data: its name goes into a chunk below the header, where
// GetParentName3ds searches for it.
void AddNodeHeader3ds(const char* name, uint16_t flags1, uint16_t flags2, const char* parentName,
                      Tk3dsChunk* node)
{
    Tk3dsChunk* header = NewChildChunk3ds(Tk3dsChunkTag::NODE_HDR, node);
    auto* data = header ? static_cast<Tk3dsNodeHeaderData*>(NewChunkData3ds(header)) : nullptr;
    if (!data)
        return;
    *data = {DupString3ds(name ? name : ""), flags1, flags2, -1};
    AddParentName3ds(header, parentName);
}

// The tag decides the size of one value; a size of 0 marks a track with keys only, for which
// values may be null. A track without keys, or without the values it needs, is left out with no
// error raised.
void AddTrack3ds(Tk3dsChunkTag tag, uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys,
                 const void* values, Tk3dsChunk* node)
{
    const uint32_t valueSize = TrackValueSize3ds(tag);
    if (keyCount == 0 || !keys || (valueSize && !values) || ErrorPending3ds())
        return;
    Tk3dsChunk* chunk = NewChildChunk3ds(tag, node);
    auto* data = chunk ? static_cast<Tk3dsTrackData*>(NewChunkData3ds(chunk)) : nullptr;
    if (!data)
        return;
    data->header = {flags, 0, 0, keyCount};
    // Keys and values are copied, so the caller keeps its own arrays and may free them afterwards.
    data->keys = static_cast<Tk3dsKeyHeader*>(AllocArray3ds("3dskfnode", 1, keyCount, sizeof(Tk3dsKeyHeader)));
    std::memcpy(data->keys, keys, uint64_t(keyCount) * sizeof(Tk3dsKeyHeader));
    if (valueSize) {
        data->values = AllocArray3ds("3dskfnode", 2, keyCount, valueSize);
        // The product is widened to 64 bits before multiplying, so a large key count cannot wrap
        // at 32 bits. Three keys with 12-byte values copy 36 bytes.
        std::memcpy(data->values, values, uint64_t(keyCount) * valueSize);
    }
}

// The points come untyped, so the caller has to pass keyCount values of the size TrackValueSize3ds
// gives for this tag.
void AddPositionTrack3ds(uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys, const void* points,
                         Tk3dsChunk* node)
{
    AddTrack3ds(Tk3dsChunkTag::POS_TRACK_TAG, keyCount, flags, keys, points, node);
}

void AddColorTrack3ds(uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys, const void* colors,
                      Tk3dsChunk* node)
{
    AddTrack3ds(Tk3dsChunkTag::COL_TRACK_TAG, keyCount, flags, keys, colors, node);
}

void AddRollTrack3ds(uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys, const float* angles,
                     Tk3dsChunk* node)
{
    AddTrack3ds(Tk3dsChunkTag::ROLL_TRACK_TAG, keyCount, flags, keys, angles, node);
}

// The target is a node of its own in the section, with id, header and position track; camera only
// picks its tag. The steps need no checks in between, since each one does nothing after an error.
Tk3dsChunk* AddTargetNode3ds(const char* parentName, uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys,
                             const void* points, const char* name, uint16_t flags1, uint16_t flags2, bool camera,
                             Tk3dsChunk* section)
{
    Tk3dsChunk* target =
        NewChildChunk3ds(camera ? Tk3dsChunkTag::TARGET_NODE_TAG : Tk3dsChunkTag::L_TARGET_NODE_TAG, section);
    if (!target)
        return nullptr;
    AddNodeId3ds(target);
    AddNodeHeader3ds(name, flags1, flags2, parentName, target);
    AddPositionTrack3ds(keyCount, flags, keys, points, target);
    return ErrorPending3ds() ? nullptr : target;
}

// Takes the first node of the tag depth first, then follows its siblings, comparing the name in
// each node's header. When nothing matches, *node is null and no error is raised.
void FindNodeByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunkTag tag, Tk3dsChunk** node)
{
    if (!db || !name || !node) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *node = nullptr;
    Tk3dsChunk* section = FindKeyframerSection3ds(db);
    Tk3dsChunk* candidate = nullptr;
    if (section)
        FindChunkDeep3ds(section, tag, &candidate);
    while (candidate && !ErrorPending3ds()) {
        Tk3dsChunk* header = nullptr;
        FindSibling3ds(candidate->children, Tk3dsChunkTag::NODE_HDR, &header);
        if (header) {
            const auto* data = static_cast<const Tk3dsNodeHeaderData*>(LoadChunkData3ds(header));
            // The comparison has to finish before the data is dropped, because the name belongs to
            // that data.
            const bool equal = data && data->name && std::strcmp(data->name, name) == 0;
            DropLoadedData3ds(header);
            if (equal) {
                *node = candidate;
                return;
            }
        }
        Tk3dsChunk* next = nullptr;
        // Starts at the sibling, as starting at the candidate itself would find it again without
        // end.
        FindSibling3ds(candidate->sibling, tag, &next);
        candidate = next;
    }
}

// Does nothing when there is no such node. Otherwise the node's application data is copied into
// *kept, which the caller then owns: RestoreKept puts it into the new node or frees it.
void RetireNodeByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunkTag tag, Tk3dsChunk** kept)
{
    Tk3dsChunk* node = FindNodeTagByNameAndType3ds(db, name, tag);
    if (!node || ErrorPending3ds())
        return;
    Tk3dsChunk* extension = nullptr;
    FindChunkDeep3ds(node, Tk3dsChunkTag::XDATA_SECTION, &extension);
    // The copy has to come first, because the extension lies below the node that is emptied next.
    if (extension && kept)
        CopyChunkTree3ds(extension, kept);
    EmptyChunk3ds(node);
}

uint32_t CountNodes3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag)
{
    if (!db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return 0;
    }
    UpdateNodeTagList3ds(db);
    if (ErrorPending3ds() || !db->nodeList)
        return 0;
    uint32_t count = 0;
    // Each comparison adds 0 or 1; entries without a chunk, or whose chunk has another tag by now,
    // add nothing.
    for (uint32_t i = 0; i < db->nodeList->count; ++i)
        count += db->nodeList->entries[i].chunk && db->nodeList->entries[i].chunk->tag == tag;
    return count;
}

// Names come in node list order and by the same test as in CountNodes3ds. A list passed in is
// reused and its old names are freed; the caller releases the result with FreeNameList3ds.
void ListNodeNames3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, Tk3dsNameList** list)
{
    if (!db || !list) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    UpdateNodeTagList3ds(db);
    if (ErrorPending3ds())
        return;
    // Starts with no names in use, since AddName3ds appends behind count and a larger count would
    // leave null names in front.
    NewNameList3ds(list, 0);
    for (uint32_t i = 0; db->nodeList && i < db->nodeList->count && !ErrorPending3ds(); ++i) {
        const Tk3dsNamedChunk& entry = db->nodeList->entries[i];
        // A nameless node is listed as an empty string: it keeps its place in the numbering, and
        // AddName3ds would raise an error on null.
        if (entry.chunk && entry.chunk->tag == tag)
            AddName3ds(list, entry.name ? entry.name : "");
    }
}
