/*
 * Moves chunk data between a 3DS file and memory as raw byte records. Loading goes through the
 * file named by the chunk's readIndex and storing through writeIndex, so both paths switch the
 * toolkit's current file. Data already present is returned without touching the file, and a
 * pending toolkit error stops loads, stores and tree walks. Each record belongs to one chunk:
 * copying a tree either duplicates it or hands it over, depending on whether the source can still
 * reload it.
 */
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsChunkData.h"

#include "vyksdk/fileio/3ds/3dsftk/Tk3dsChunk.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsChunkTables.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsError.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsFileTable.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsMemory.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsPrimitives.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstring>

namespace {

// A tag whose layout is fixed at 0 bytes is a pure container. Other layouts count as having data,
// even if a given chunk turns out empty when loaded.
bool Tk3dsHasOwnData(Tk3dsChunkTag tag)
{
    const Tk3dsOwnData layout = OwnDataLayout3ds(tag);
    return !(layout.kind == Tk3dsOwnData::Kind::Fixed && layout.bytes == 0);
}

// The record and its bytes are separate blocks. A size of 0 gives a valid record with null bytes,
// so callers test size before using bytes.
Tk3dsRawData* Tk3dsNewRawData(uint32_t size)
{
    auto* raw = static_cast<Tk3dsRawData*>(Alloc3ds("chunk3ds", 10, sizeof(Tk3dsRawData)));
    raw->size = size;
    raw->bytes = size ? static_cast<uint8_t*>(AllocArray3ds("chunk3ds", 11, size, 1)) : nullptr;
    return raw;
}

} // namespace

void* NewChunkData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return nullptr;
    }
    if (!Tk3dsHasOwnData(chunk->tag))
        return nullptr;
    chunk->data = Tk3dsNewRawData(0);
    return chunk->data;
}

void* LoadChunkData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        if (VykStatus* sink = GetStatusSink3ds())
            sink->SetCodeMessage(3, "%s", ErrorText3ds(kTk3dsErrInvalidChunk));
        return nullptr;
    }
    // Data already in memory is returned even while an error is pending; otherwise a pending error
    // or a container tag yields null.
    if (chunk->data || ErrorPending3ds() || !Tk3dsHasOwnData(chunk->tag))
        return chunk->data;
    Tk3dsFile* file = GetFileByIndex3ds(chunk->readIndex);
    if (!file) {
        RaiseError3ds(kTk3dsErrInvalidChunk);
        return nullptr;
    }
    TraceEnter3ds(ChunkTagName3ds(chunk->tag));
    SetCurrentFile3ds(file);
    // The own data starts after the 6-byte header (2 for the tag, 4 for the size). Its length is
    // measured, not looked up: for a chunk at 100, start is 106, and if SkipOwnData3ds stops at
    // 118 the length is 12. The second seek then returns to 106 for the read.
    const uint32_t start = chunk->position + 6;
    SeekCurrentFile3ds(start);
    SkipOwnData3ds(chunk);
    if (!ErrorPending3ds()) {
        const uint32_t length = TellCurrentFile3ds() - start;
        SeekCurrentFile3ds(start);
        // A chunk that is nothing but its header has no data.
        if (length > 0 && CheckRemaining3ds(length, 1)) {
            Tk3dsRawData* raw = Tk3dsNewRawData(length);
            LoadBytes3ds(length, raw->bytes);
            chunk->data = raw;
        }
    }
    TraceLeave3ds();
    return chunk->data;
}

void StoreChunkData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    const auto* raw = static_cast<const Tk3dsRawData*>(chunk->data);
    if (!raw || ErrorPending3ds())
        return;
    TraceEnter3ds(ChunkTagName3ds(chunk->tag));
    SetCurrentFileByIndex3ds(chunk->writeIndex);
    if (raw->size)
        StoreBytes3ds(raw->size, raw->bytes);
    TraceLeave3ds();
}

void DuplicateChunkData3ds(const Tk3dsChunk* source, Tk3dsChunk* target)
{
    if (!source || !target) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    const auto* raw = static_cast<const Tk3dsRawData*>(source->data);
    // Data the target already holds is kept, not replaced.
    if (!raw || target->data)
        return;
    Tk3dsRawData* copy = Tk3dsNewRawData(raw->size);
    if (raw->size)
        std::memcpy(copy->bytes, raw->bytes, raw->size);
    target->data = copy;
}

void DropLoadedData3ds(Tk3dsChunk* chunk)
{
    if (chunk && IsFileIndexValid3ds(chunk->readIndex))
        DropChunkData3ds(chunk);
}

// Detaches a whole tree from its files: once loaded, a chunk forgets both file indexes, so
// CopyChunkTree3ds will duplicate its data instead of moving it. The load must come first because
// it needs readIndex.
void LoadTreeData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    LoadChunkData3ds(chunk);
    chunk->readIndex = kTk3dsNoFile;
    chunk->writeIndex = kTk3dsNoFile;
    for (Tk3dsChunk* child = chunk->children; child && !ErrorPending3ds(); child = child->sibling)
        LoadTreeData3ds(child);
}

// Recurses into children and loops over siblings, so recursion depth follows nesting only. The
// copy is published in result before its children are made, so a walk cut short by an error leaves
// a partial tree the caller can reach.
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
    if (source->data) {
        if (source->readIndex == kTk3dsNoFile) {
            DuplicateChunkData3ds(source, copy);
        } else {
            // The source still has a file to reload from, so its data moves to the copy; sharing
            // the pointer would give the record two owners.
            copy->data = source->data;
            source->data = nullptr;
        }
    }
    Tk3dsChunk** tail = &copy->children;
    for (Tk3dsChunk* child = source->children; child && !ErrorPending3ds(); child = child->sibling) {
        CopyChunkTree3ds(child, tail);
        tail = &(*tail)->sibling;
    }
}
