#include "vyksdk/formats/3ds/toolkit/Tk3dsFinishedObjects.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsHierarchy.h"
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
    // For keyframer nodes: their names, ids and count.
    Tk3dsFinishedHierarchy hierarchy;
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

// The finished chunks of the place (a database's objects or nodes) with
// their memory file, made at first use; null after raising an error.
Tk3dsFinishedObjects* FinishedOf(Tk3dsFinishedObjects*& place, const char* name)
{
    if (place)
        return place;
    Tk3dsFile* sink = InitFile3ds();
    auto* stream = new VykGrowableMemoryFile();
    sink->stream = stream;
    sink->name = DupString3ds(name);
    sink->mode = 2;
    AddFile3ds(sink);
    if (ErrorPending3ds()) {
        CloseFile3ds(sink);
        return nullptr;
    }
    stream->OpenBuffer(VykMalloc(kFirstSinkBytes), 0);
    place = new Tk3dsFinishedObjects();
    place->sink = sink;
    place->spool = VykPlatformCreateAnonymousFile(nullptr, ".vyk-3ds-");
    return place;
}

// What becomes of a chunk met by FinishChildren.
enum class Fate { Finish, Stay, StayWithThoseAfter };

// Moves the section's children from the first of the rank on out of the
// tree into the finished chunks of the place (its memory file named so), as
// their bytes, as fate
// (asked of each before it is written) says. The section's next child of the
// rank is linked behind the last chunk before them.
template <typename FateOf>
void FinishChildren(Tk3dsFinishedObjects*& place, const char* name, Tk3dsChunk* section, int rank,
                    const FateOf& fateOf)
{
    Tk3dsChunk* first = section ? section->children : nullptr;
    while (first && ChunkOrder3ds(first->tag) != rank)
        first = first->sibling;
    if (!first)
        return;
    Tk3dsFinishedObjects* finished = FinishedOf(place, name);
    if (!finished)
        return;
    Tk3dsFile* previous = GetCurrentFile3ds();
    auto* sink = static_cast<VykGrowableMemoryFile*>(finished->sink->stream);
    Tk3dsChunk** link = &section->children;
    Tk3dsChunk* kept = nullptr;
    while (*link && *link != first) {
        kept = *link;
        link = &kept->sibling;
    }
    for (Tk3dsChunk* chunk = first; chunk && !ErrorPending3ds();) {
        Tk3dsChunk* next = chunk->sibling;
        const Fate fate = fateOf(chunk);
        if (fate == Fate::StayWithThoseAfter || ErrorPending3ds())
            break;
        if (fate == Fate::Stay) {
            link = &chunk->sibling;
            chunk = next;
            continue;
        }
        WriteChunkTree3ds(chunk, finished->sink->index);
        if (ErrorPending3ds())
            break;
        *link = next;
        chunk->sibling = nullptr;
        FreeChunkTree3ds(&chunk);
        chunk = next;
    }
    // The chunks' bytes are kept in one piece.
    void* written = nullptr;
    int64_t size = 0;
    sink->GetMemoryBuffer(&written, &size);
    if (!ErrorPending3ds())
        Keep(*finished, static_cast<const uint8_t*>(written), static_cast<size_t>(size));
    sink->Truncate(0);
    // The insertion hint may name a freed chunk.
    section->orderHint = kept;
    section->orderHintRank = kept ? ChunkOrder3ds(kept->tag) : 0;
    SetCurrentFile3ds(previous);
}

void StoreFinished(const Tk3dsFinishedObjects* finished)
{
    if (!finished)
        return;
    if (finished->spool >= 0)
        StoreSpool(finished->spool);
    for (const Tk3dsFinishedObjects::Block& block : finished->blocks)
        if (block.size > 0 && !ErrorPending3ds())
            StoreBytes3ds(static_cast<uint32_t>(block.size), block.bytes.get());
}

void FreeFinished(Tk3dsFinishedObjects*& finished)
{
    if (!finished)
        return;
    // The sink's block is its opener's to free.
    void* block = nullptr;
    finished->sink->stream->GetMemoryBuffer(&block, nullptr);
    CloseFile3ds(finished->sink);
    VykFree(block);
    if (finished->spool >= 0)
        VykPlatformCloseDescriptor(finished->spool);
    delete finished;
    finished = nullptr;
}

} // namespace

void FinishNamedObjects3ds(Tk3dsDatabase* db)
{
    if (ErrorPending3ds() || !CheckDatabase3ds(db))
        return;
    // Named objects rank below every other chunk a writer puts into the mesh
    // section: they stand at its end, behind the chunks that stay.
    Tk3dsChunk* section = FindMeshSection3ds(db);
    const int rank = ChunkOrder3ds(Tk3dsChunkTag::NAMED_OBJECT);
    FinishChildren(db->finishedObjects, "finished named objects", section, rank, [](Tk3dsChunk* chunk) {
        return chunk->tag == Tk3dsChunkTag::NAMED_OBJECT ? Fate::Finish : Fate::Stay;
    });
    // The name list may name freed objects.
    if (db->finishedObjects)
        DirtyNamedObjectList3ds(db);
}

void FinishKeyframerNodes3ds(Tk3dsDatabase* db)
{
    if (ErrorPending3ds() || !CheckDatabase3ds(db))
        return;
    Tk3dsChunk* section = FindKeyframerSection3ds(db);
    Tk3dsFinishedObjects*& place = db->finishedNodes;
    // The nodes keep their order: those from the first that cannot be
    // finished yet on stay.
    const int rank = ChunkOrder3ds(Tk3dsChunkTag::OBJECT_NODE_TAG);
    FinishChildren(place, "finished keyframer nodes", section, rank, [&place, rank](Tk3dsChunk* chunk) {
        const bool finished = ChunkOrder3ds(chunk->tag) == rank && IsHierarchyNodeTag3ds(chunk->tag) &&
                              FinishHierarchyNode3ds(place->hierarchy, chunk);
        return finished ? Fate::Finish : Fate::StayWithThoseAfter;
    });
    if (db->finishedNodes)
        DirtyNodeTagList3ds(db);
}

void StoreFinishedObjects3ds(const Tk3dsDatabase* db)
{
    if (db)
        StoreFinished(db->finishedObjects);
}

void StoreFinishedNodes3ds(const Tk3dsDatabase* db)
{
    if (db)
        StoreFinished(db->finishedNodes);
}

const Tk3dsFinishedHierarchy* FinishedHierarchy3ds(const Tk3dsDatabase* db)
{
    return db && db->finishedNodes ? &db->finishedNodes->hierarchy : nullptr;
}

void FreeFinishedObjects3ds(Tk3dsDatabase* db)
{
    if (!db)
        return;
    FreeFinished(db->finishedObjects);
    FreeFinished(db->finishedNodes);
}
