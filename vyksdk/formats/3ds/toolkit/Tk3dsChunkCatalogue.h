// The chunk catalogue: which data record (Tk3dsChunkRecords.h) each tag's own
// data becomes, and how a record is made, read, written, copied and freed.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"

#include <cstddef>
#include <cstdint>

struct Tk3dsChunk;

enum class Tk3dsRecordKind {
    None,           // no own data: content in sub-chunks
    Raw,            // a Tk3dsBlockData of the own data, unchanged
    Fixed,          // a record of scalars only (floats, words, dwords, bytes)
    Name,           // Tk3dsNameData, at most 63 characters
    LongName,       // Tk3dsNameData, as long as the chunk's size allows
    ParentName,     // Tk3dsNameData kept in memory only
    Block,          // Tk3dsBlockData of the chunk's whole content
    Viewport,       // Tk3dsViewportData
    PointArray,     // Tk3dsPointArrayData
    PointFlagArray, // Tk3dsPointFlagArrayData
    FaceArray,      // Tk3dsFaceArrayData
    MaterialGroup,  // Tk3dsMaterialGroupData
    TexVerts,       // Tk3dsTexVertsData
    SmoothGroup,    // Tk3dsSmoothGroupData
    BoxMap,         // Tk3dsBoxMapData
    KeyframerHeader,// Tk3dsKeyframerHeaderData
    NodeHeader,     // Tk3dsNodeHeaderData
    Track,          // Tk3dsTrackData
};

Tk3dsRecordKind RecordKind3ds(Tk3dsChunkTag tag);
// Bytes of one value of a track tag in memory (13 for morph names, 0 for hide
// tracks and tags that are no tracks).
uint32_t TrackValueSize3ds(Tk3dsChunkTag tag);

// A zeroed record of the tag's layout; a raw or block record gets a zeroed
// block of rawSize bytes. Null for tags without data.
void* NewRecord3ds(Tk3dsChunkTag tag, uint32_t rawSize);
// Reads the chunk's record from the current file, positioned at its own data.
// Counts are checked against the chunk's bytes before anything is allocated.
// The record is returned also when the read failed (the error pending).
void* LoadRecord3ds(const Tk3dsChunk* chunk);
// Whether the tag's record is a fixed one of size bytes.
bool IsFixedRecord3ds(Tk3dsChunkTag tag, size_t size);
// LoadRecord3ds for a tag of a fixed record, into the caller's record: the
// same checks and errors, nothing allocated. False when nothing was read.
bool LoadFixedRecordInto3ds(const Tk3dsChunk* chunk, void* record);
void StoreRecord3ds(Tk3dsChunkTag tag, const void* record);
void* DuplicateRecord3ds(Tk3dsChunkTag tag, const void* record);
// Frees the record with its strings and arrays; null does nothing.
void FreeRecord3ds(Tk3dsChunkTag tag, void* record);
