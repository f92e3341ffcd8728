// A chunk's data record: created, loaded lazily from the chunk's file, stored,
// duplicated and dropped by tag, as the chunk catalogue says
// (Tk3dsChunkCatalogue.h, records in Tk3dsChunkRecords.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct Tk3dsChunk;

// A fresh zeroed record for the chunk's tag; null for tags without own data.
// Raw and block records get a zeroed block of the chunk's size minus 6 bytes.
void* NewChunkData3ds(Tk3dsChunk* chunk);
// The chunk's data, read from the file of its readIndex when not yet loaded.
// A null chunk is reported to the status sink (VykStatus code 3) and yields null.
void* LoadChunkData3ds(Tk3dsChunk* chunk);
// The chunk's data copied into record, size bytes, as LoadChunkData3ds
// would load it (same reads, checks and errors); false when it yields none.
// A fixed record (a colour, a percentage, a matrix) that the chunk does not
// hold yet is read into record without being kept; record must be of the
// tag's record type.
bool CopyChunkData3ds(Tk3dsChunk* chunk, void* record, size_t size);
// CopyChunkData3ds into a record of the tag's type; false for a null chunk.
template <typename Record>
bool CopyChunkRecord3ds(Tk3dsChunk* chunk, Record& record)
{
    return chunk && CopyChunkData3ds(chunk, &record, sizeof record);
}
// Writes the data at the present position of the file of the chunk's writeIndex.
void StoreChunkData3ds(Tk3dsChunk* chunk);
// A deep copy of the source's data for a target that has none.
void DuplicateChunkData3ds(const Tk3dsChunk* source, Tk3dsChunk* target);
// Drops the data when it can be read again from an open file.
void DropLoadedData3ds(Tk3dsChunk* chunk);
// DropLoadedData3ds for the chunk and its subtree (not its siblings).
void DropLoadedTreeData3ds(Tk3dsChunk* chunk);
// Loads the data of the whole tree and detaches it from its files.
void LoadTreeData3ds(Tk3dsChunk* chunk);
// A copy of the chunk and its subtree (not its siblings). Data that the
// source can read again from its file is handed over, not duplicated.
void CopyChunkTree3ds(Tk3dsChunk* source, Tk3dsChunk** result);
// The chunk's data loaded for a change: the chunk stops reading from its
// file, so the changed record is neither dropped nor read over again.
void* EditChunkData3ds(Tk3dsChunk* chunk);
// The chunk's data, made afresh when it has none (it is then detached from its file).
void* EnsureChunkData3ds(Tk3dsChunk* chunk);
