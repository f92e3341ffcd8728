#include "vyksdk/formats/3ds/toolkit/Tk3dsFinishedObjects.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/iocore/field/VykMemoryFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Where no temporary file can be made, or it takes no more, the objects'
// bytes gather in heap blocks of one size, small enough for the heap to hand
// them out again to the next export (larger ones would each be a mapping of
// their own).
constexpr size_t kBlockBytes = size_t(64) << 10;
// The room an object's bytes start with; the sink grows for a larger one.
constexpr size_t kFirstSinkBytes = size_t(16) << 10;

} // namespace

struct Tk3dsFinishedObjects
{
    struct Block
    {
        struct Free
        {
            void operator()(uint8_t* bytes) const { VykFree(bytes); }
        };
        std::unique_ptr<uint8_t[], Free> bytes;
        size_t size = 0;
    };

    // The objects' bytes in put order, in an unnamed temporary file: the
    // memory an export takes stays the same whatever the number of its
    // objects, and nothing is left behind whatever ends the process.
    int spool = -1;
    // Set when the temporary file refused bytes (its disk is full, say): it
    // keeps what it took, and the bytes after them go to the heap blocks.
    bool spoolFull = false;
    // The bytes after the temporary file's, or all of them where no
    // temporary file could be made.
    std::vector<Block> blocks;
    // The memory file each object is written into, registered in the file table.
    Tk3dsFile* sink = nullptr;
};

namespace {

// Appends size bytes to the finished objects: to the temporary file while it
// takes them, else to the heap blocks.
void Keep(Tk3dsFinishedObjects& finished, const uint8_t* bytes, size_t size)
{
    size_t done = 0;
    while (finished.spool >= 0 && !finished.spoolFull && done < size) {
        const int64_t moved =
            VykPlatformWriteDescriptor(finished.spool, bytes + done, static_cast<int64_t>(size - done));
        if (moved <= 0)
            finished.spoolFull = true;
        else
            done += static_cast<size_t>(moved);
    }
    while (done < size) {
        if (finished.blocks.empty() || finished.blocks.back().size == kBlockBytes) {
            Tk3dsFinishedObjects::Block block;
            block.bytes.reset(static_cast<uint8_t*>(VykMalloc(kBlockBytes)));
            if (!block.bytes) {
                RaiseError3ds(kTk3dsErrNoMem);
                return;
            }
            finished.blocks.push_back(std::move(block));
        }
        Tk3dsFinishedObjects::Block& block = finished.blocks.back();
        const size_t count = std::min(size - done, kBlockBytes - block.size);
        std::memcpy(block.bytes.get() + block.size, bytes + done, count);
        block.size += count;
        done += count;
    }
}

// Writes the spooled bytes at the current file's position, through a buffer
// of one heap block.
void StoreSpool(int spool)
{
    if (!VykPlatformSeekDescriptor(spool, 0)) {
        RaiseError3ds(kTk3dsErrReadingFile);
        return;
    }
    const std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
    while (!ErrorPending3ds()) {
        const int64_t read = VykPlatformReadDescriptor(spool, buffer.get(), static_cast<int64_t>(kBlockBytes));
        if (read < 0)
            RaiseError3ds(kTk3dsErrReadingFile);
        if (read <= 0)
            return;
        StoreBytes3ds(static_cast<uint32_t>(read), buffer.get());
    }
}

// The database's finished objects with their memory file, made at first use;
// null after raising an error.
Tk3dsFinishedObjects* FinishedOf(Tk3dsDatabase* db)
{
    if (db->finishedObjects)
        return db->finishedObjects;
    Tk3dsFile* sink = InitFile3ds();
    auto* stream = new VykGrowableMemoryFile();
    sink->stream = stream;
    sink->name = DupString3ds("finished named objects");
    sink->mode = 2;
    AddFile3ds(sink);
    if (ErrorPending3ds()) {
        CloseFile3ds(sink);
        return nullptr;
    }
    stream->OpenBuffer(VykMalloc(kFirstSinkBytes), 0);
    db->finishedObjects = new Tk3dsFinishedObjects();
    db->finishedObjects->sink = sink;
    db->finishedObjects->spool = VykPlatformCreateAnonymousFile(nullptr, ".vyk-3ds-");
    return db->finishedObjects;
}

} // namespace

void FinishNamedObjects3ds(Tk3dsDatabase* db)
{
    if (ErrorPending3ds() || !CheckDatabase3ds(db))
        return;
    Tk3dsChunk* section = FindMeshSection3ds(db);
    Tk3dsChunk* first = section ? section->children : nullptr;
    while (first && first->tag != Tk3dsChunkTag::NAMED_OBJECT)
        first = first->sibling;
    if (!first)
        return;
    Tk3dsFinishedObjects* finished = FinishedOf(db);
    if (!finished)
        return;
    Tk3dsFile* previous = GetCurrentFile3ds();
    auto* sink = static_cast<VykGrowableMemoryFile*>(finished->sink->stream);
    // Named objects rank below every other chunk a writer puts into the mesh
    // section: they stand at its end, behind the chunks that stay.
    Tk3dsChunk** link = &section->children;
    Tk3dsChunk* kept = nullptr;
    while (*link && *link != first) {
        kept = *link;
        link = &kept->sibling;
    }
    for (Tk3dsChunk* object = first; object && !ErrorPending3ds();) {
        Tk3dsChunk* next = object->sibling;
        if (object->tag != Tk3dsChunkTag::NAMED_OBJECT) {
            link = &object->sibling;
            object = next;
            continue;
        }
        WriteChunkTree3ds(object, finished->sink->index);
        if (ErrorPending3ds())
            break;
        *link = next;
        object->sibling = nullptr;
        FreeChunkTree3ds(&object);
        object = next;
    }
    // The objects' bytes are kept in one piece.
    void* written = nullptr;
    int64_t size = 0;
    sink->GetMemoryBuffer(&written, &size);
    if (!ErrorPending3ds())
        Keep(*finished, static_cast<const uint8_t*>(written), static_cast<size_t>(size));
    sink->Truncate(0);
    // The insertion hint and the name list may name freed objects; the next
    // named object is linked behind the last chunk before them.
    section->orderHint = kept;
    section->orderHintRank = kept ? ChunkOrder3ds(kept->tag) : 0;
    DirtyNamedObjectList3ds(db);
    SetCurrentFile3ds(previous);
}

void StoreFinishedObjects3ds(const Tk3dsDatabase* db)
{
    if (!db || !db->finishedObjects)
        return;
    if (db->finishedObjects->spool >= 0)
        StoreSpool(db->finishedObjects->spool);
    for (const Tk3dsFinishedObjects::Block& block : db->finishedObjects->blocks)
        if (block.size > 0 && !ErrorPending3ds())
            StoreBytes3ds(static_cast<uint32_t>(block.size), block.bytes.get());
}

void FreeFinishedObjects3ds(Tk3dsDatabase* db)
{
    if (!db || !db->finishedObjects)
        return;
    // The sink's block is its opener's to free.
    void* block = nullptr;
    db->finishedObjects->sink->stream->GetMemoryBuffer(&block, nullptr);
    CloseFile3ds(db->finishedObjects->sink);
    VykFree(block);
    if (db->finishedObjects->spool >= 0)
        VykPlatformCloseDescriptor(db->finishedObjects->spool);
    delete db->finishedObjects;
    db->finishedObjects = nullptr;
}
