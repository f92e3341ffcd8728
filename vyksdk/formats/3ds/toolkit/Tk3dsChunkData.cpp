/*
 * Moves a chunk's own data between its file and a record in memory, and tracks which of the two
 * the chunk relies on. chunk->data holds the record once there is one, and readIndex says whether
 * it can be read again: with an open file the record is a cache that may be dropped, with
 * kTk3dsNoFile memory holds the data. Loading, copying out and storing go by tag to the chunk
 * catalogue, while editing, detaching and tree copying adjust readIndex to keep that rule. The
 * current file and the pending error are shared state: loading and storing select their file first
 * and touch no file while an error is pending.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkCatalogue.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstring>

namespace {

// Makes the chunk's file current, at the chunk's own data; false when the
// chunk has nothing more to read (made in memory, detached from its file,
// no content) or its file is gone (then 4 is raised).
bool Tk3dsSeekOwnData(const Tk3dsChunk* chunk)
{
    // The size counts the 6-byte chunk header, so own data starts at position + 6 and a size of
    // exactly 6 still passes.
    if (chunk->readIndex == kTk3dsNoFile || chunk->size < 6)
        return false;
    Tk3dsFile* file = GetFileByIndex3ds(chunk->readIndex);
    if (!file) {
        RaiseError3ds(kTk3dsErrInvalidChunk);
        return false;
    }
    SetCurrentFile3ds(file);
    SeekCurrentFile3ds(chunk->position + 6);
    return true;
}

} // namespace

void* NewChunkData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return nullptr;
    }
    // A size of 20 gives a raw or block record 14 bytes; the test keeps sizes below 6 from
    // wrapping around. An earlier record would be overwritten without being freed, so the chunk
    // must have none.
    chunk->data = NewRecord3ds(chunk->tag, chunk->size > 6 ? chunk->size - 6 : 0);
    return chunk->data;
}

void* LoadChunkData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        if (VykStatus* sink = GetStatusSink3ds())
            sink->SetCodeMessage(3, "%s", ErrorText3ds(kTk3dsErrInvalidChunk));
        return nullptr;
    }
    // A record already held is returned even while an error is pending, since that needs no file;
    // without one the same line yields null.
    if (chunk->data || ErrorPending3ds() || RecordKind3ds(chunk->tag) == Tk3dsRecordKind::None)
        return chunk->data;
    if (!Tk3dsSeekOwnData(chunk))
        return nullptr;
    if constexpr (kTk3dsTracing)
        TraceEnter3ds(ChunkTagName3ds(chunk->tag));
    // A failed read still leaves a record here, so a caller can get non-null data with an error
    // pending and must check for the error itself.
    chunk->data = LoadRecord3ds(chunk);
    if constexpr (kTk3dsTracing)
        TraceLeave3ds();
    return chunk->data;
}

bool CopyChunkData3ds(Tk3dsChunk* chunk, void* record, size_t size)
{
    // Only a fixed record of exactly that size is copied: anything else
    // would read past the loaded record or share the pointers it owns.
    if (!chunk || !IsFixedRecord3ds(chunk->tag, size)) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return false;
    }
    // chunk->data stays null on this path, so a second call reads the file again. With an error
    // pending and no record, control reaches LoadChunkData3ds below, which yields null, and the
    // result is false.
    if (!chunk->data && !ErrorPending3ds()) {
        // As LoadChunkData3ds loads, into record.
        if (!Tk3dsSeekOwnData(chunk))
            return false;
        if constexpr (kTk3dsTracing)
            TraceEnter3ds(ChunkTagName3ds(chunk->tag));
        const bool read = LoadFixedRecordInto3ds(chunk, record);
        if constexpr (kTk3dsTracing)
            TraceLeave3ds();
        return read;
    }
    const void* data = LoadChunkData3ds(chunk);
    if (!data)
        return false;
    std::memcpy(record, data, size);
    return true;
}

void StoreChunkData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!chunk->data || ErrorPending3ds())
        return;
    if constexpr (kTk3dsTracing)
        TraceEnter3ds(ChunkTagName3ds(chunk->tag));
    // StoreRecord3ds takes no file, so the chunk's output file has to be made current first.
    SetCurrentFileByIndex3ds(chunk->writeIndex);
    StoreRecord3ds(chunk->tag, chunk->data);
    if constexpr (kTk3dsTracing)
        TraceLeave3ds();
}

void DuplicateChunkData3ds(const Tk3dsChunk* source, Tk3dsChunk* target)
{
    if (!source || !target) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // The record is copied by the source's tag, so the target must carry the same tag;
    // CopyChunkTree3ds sets it before calling this.
    if (!source->data || target->data)
        return;
    target->data = DuplicateRecord3ds(source->tag, source->data);
}

void DropLoadedData3ds(Tk3dsChunk* chunk)
{
    if (chunk && chunk->data && IsFileIndexValid3ds(chunk->readIndex))
        DropChunkData3ds(chunk);
}

void DropLoadedTreeData3ds(Tk3dsChunk* chunk)
{
    if (!chunk)
        return;
    DropLoadedData3ds(chunk);
    for (Tk3dsChunk* child = chunk->children; child; child = child->sibling)
        DropLoadedTreeData3ds(child);
}

void LoadTreeData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // The load has to come before the indices are cleared, because it finds the file through
    // readIndex.
    LoadChunkData3ds(chunk);
    chunk->readIndex = kTk3dsNoFile;
    chunk->writeIndex = kTk3dsNoFile;
    for (Tk3dsChunk* child = chunk->children; child && !ErrorPending3ds(); child = child->sibling)
        LoadTreeData3ds(child);
}

void CopyChunkTree3ds(Tk3dsChunk* source, Tk3dsChunk** result)
{
    if (!source || !result) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* copy = nullptr;
    NewChunk3ds(&copy);
    *result = copy;
    copy->tag = source->tag;
    copy->size = source->size;
    copy->position = source->position;
    copy->readIndex = source->readIndex;
    copy->writeIndex = source->writeIndex;
    // A handed-over record belongs to the copy from here on, including pointers a caller took from
    // the source earlier; the source loads a new one when asked. A detached source has no file to
    // fall back on, so it keeps its record and the copy gets a duplicate.
    if (source->data) {
        if (source->readIndex == kTk3dsNoFile) {
            DuplicateChunkData3ds(source, copy);
        } else {
            copy->data = source->data;
            source->data = nullptr;
        }
    }
    // tail is the link to fill next: first the copy's children, then the sibling field of the
    // child copied last. This keeps the source's order without walking the list again.
    Tk3dsChunk** tail = &copy->children;
    for (Tk3dsChunk* child = source->children; child && !ErrorPending3ds(); child = child->sibling) {
        CopyChunkTree3ds(child, tail);
        tail = &(*tail)->sibling;
    }
}

void* EditChunkData3ds(Tk3dsChunk* chunk)
{
    void* data = LoadChunkData3ds(chunk);
    if (data)
        chunk->readIndex = kTk3dsNoFile;
    return data;
}

void* EnsureChunkData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return nullptr;
    }
    // A chunk still attached to a file is loaded, not created, so that zeros do not replace its
    // content. A fresh record is made when there is neither data nor a file to read.
    if (chunk->data || chunk->readIndex != kTk3dsNoFile)
        return EditChunkData3ds(chunk);
    return NewChunkData3ds(chunk);
}
