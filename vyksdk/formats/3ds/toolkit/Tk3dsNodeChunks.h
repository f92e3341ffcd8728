// Keyframer node chunks: the keyframer section, node ids and headers, and the
// in-memory PARENT_NAME chunk that names a node's parent.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"

#include <cstdint>

struct Tk3dsChunk;
struct Tk3dsDatabase;
struct Tk3dsKeyHeader;
struct Tk3dsNameList;

// The KFDATA among the root's own children, created and inserted when missing.
void GetKeyframerSection3ds(Tk3dsChunk* root, Tk3dsChunk** section);
// A new chunk of the tag inserted below the parent in tag order.
Tk3dsChunk* NewChildChunk3ds(Tk3dsChunkTag tag, Tk3dsChunk* parent);
// Inserts a PARENT_NAME holding a copy of the name below the chunk; a null name does nothing.
void AddParentName3ds(Tk3dsChunk* chunk, const char* name);
// The PARENT_NAME text below the node header, at most size - 1 characters;
// a text longer than size characters raises 3 (the cut text stays).
void GetParentName3ds(Tk3dsChunk* header, char* buffer, uint32_t size);

// Inserts a NODE_ID of -1 into the node.
void AddNodeId3ds(Tk3dsChunk* node);
// Inserts a NODE_HDR {copy of name, flags1, flags2, parent -1}; with a parent
// name, a PARENT_NAME holding a copy of it below the header.
void AddNodeHeader3ds(const char* name, uint16_t flags1, uint16_t flags2, const char* parentName,
                      Tk3dsChunk* node);
// Inserts a track chunk of the tag holding the header {flags, 0, 0, keyCount}
// and copies of keyCount key headers and values (valueSize bytes each; no
// values for a hide track). Nothing when the count is 0 or an array is missing.
void AddTrack3ds(Tk3dsChunkTag tag, uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys,
                 const void* values, Tk3dsChunk* node);
void AddPositionTrack3ds(uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys, const void* points,
                         Tk3dsChunk* node);
void AddColorTrack3ds(uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys, const void* colors,
                      Tk3dsChunk* node);
void AddRollTrack3ds(uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys, const float* angles,
                     Tk3dsChunk* node);
// A TARGET_NODE_TAG (camera) or L_TARGET_NODE_TAG node in the section with
// its id, header, parent name and position track.
Tk3dsChunk* AddTargetNode3ds(const char* parentName, uint32_t keyCount, uint16_t flags, const Tk3dsKeyHeader* keys,
                             const void* points, const char* name, uint16_t flags1, uint16_t flags2, bool camera,
                             Tk3dsChunk* section);
// The first node of the tag in the keyframer section whose NODE_HDR name is
// the name (an object node's instance name plays no part); null when none.
void FindNodeByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunkTag tag, Tk3dsChunk** node);
// Empties the node of the name and tag (node-list name), handing a copy of its
// XDATA_SECTION to *kept; nothing when there is none.
void RetireNodeByName3ds(Tk3dsDatabase* db, const char* name, Tk3dsChunkTag tag, Tk3dsChunk** kept);
uint32_t CountNodes3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag);
// The node-list names of the nodes of the tag, in list order.
void ListNodeNames3ds(Tk3dsDatabase* db, Tk3dsChunkTag tag, Tk3dsNameList** list);
