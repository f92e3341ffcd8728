// A database's connection with files: a new root, loading the chunk headers
// of a file and writing the tree with every chunk size patched.
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFinishedObjects.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsHierarchy.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsRelease.h"

void NewDatabase3ds(Tk3dsDatabase* db, int32_t kind)
{
    if (ErrorPending3ds())
        return;
    if (!db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // The root must exist before the switch below, which sets its tag.
    NewChunk3ds(&db->root);
    switch (kind) {
    case kTk3dsMeshFile: db->root->tag = Tk3dsChunkTag::M3DMAGIC; break;
    case kTk3dsProjectFile: db->root->tag = Tk3dsChunkTag::CMAGIC; break;
    case kTk3dsMaterialFile: db->root->tag = Tk3dsChunkTag::MLIBMAGIC; break;
    // Another kind raises no error; the root keeps the tag it got from NewChunk3ds and the release
    // is still set.
    default: break;
    }
    SetDatabaseRelease3ds(db, 2);
}

void LoadDatabase3ds(Tk3dsFile* file, Tk3dsDatabase* db)
{
    if (!file || !db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Any other mode returns without an error and leaves the database as it was.
    if (file->mode != 1 && file->mode != 3)
        return;
    // An error left from an earlier call stops the load too, and the added code tells the caller
    // that no database was made.
    if (ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrCreatingDatabase);
        return;
    }
    NewChunk3ds(&db->root);
    db->root->readIndex = file->index;
    SetCurrentFile3ds(file);
    SeekCurrentFile3ds(0);
    LoadChunkHeader3ds(db->root, &db->root->size);
    if (ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrCreatingDatabase);
        return;
    }
    // The kind follows from the root's tag, so it is known only after the header is loaded. An
    // unknown root ends the load without an error, with no children read.
    if (GetDatabaseType3ds(db) == kTk3dsUnknownDatabase)
        return;
    ReadChunkChildren3ds(db->root);
    if (ErrorPending3ds()) {
        // The narrower error is raised first, so the stack leads from the failed step to the
        // failed operation.
        RaiseError3ds(kTk3dsErrReadingDatabase);
        RaiseError3ds(kTk3dsErrCreatingDatabase);
        return;
    }
    // The cached lists may still describe an earlier tree; marking them dirty makes their next use
    // rebuild them from this one.
    DirtyNamedObjectList3ds(db);
    DirtyMaterialList3ds(db);
    DirtyNodeTagList3ds(db);
    ResolveHierarchyOnLoad3ds(db);
    if (ErrorPending3ds())
        RaiseError3ds(kTk3dsErrCreatingDatabase);
}

namespace {

// What the write of a database adds to its tree: the finished named objects'
// and keyframer nodes' bytes, each written in its section before its first
// chunk of their rank or lower (where they stood).
struct Tk3dsDbFinished
{
    struct Part
    {
        const Tk3dsChunk* section = nullptr;
        int rank = 0;
        void (*store)(const Tk3dsDatabase*) = nullptr;
    };
    const Tk3dsDatabase* db = nullptr;
    Part parts[2];

    // Null for a chunk with nothing to add. A part with a null section never matches.
    const Part* Of(const Tk3dsChunk* chunk) const
    {
        for (const Part& part : parts)
            if (part.section && part.section == chunk)
                return &part;
        return nullptr;
    }
};

// Writes the header with the size known so far, then the data and children, and corrects the size
// once the end is known. A chunk starting at 100 and ending at 150 has size 50; if its header said
// 40, it is patched. Parents are patched after their children, so their sizes include them.
void Tk3dsDbWriteChunk(Tk3dsChunk* chunk, uint8_t fileIndex, const Tk3dsDbFinished& finished)
{
    // A skipped chunk takes its whole subtree with it and adds nothing to the parent's measured
    // size.
    if (chunk->tag == Tk3dsChunkTag::NULL_CHUNK || chunk->tag == Tk3dsChunkTag::PARENT_NAME || ErrorPending3ds())
        return;
    SetCurrentFileByIndex3ds(fileIndex);
    chunk->writeIndex = fileIndex;
    const uint32_t start = TellCurrentFile3ds();
    LoadChunkData3ds(chunk);
    // The store calls below name no file and write to the current one, so the output is selected
    // again after the load.
    SetCurrentFileByIndex3ds(fileIndex);
    // Loading moved another file; this one is only moved when it was read itself.
    if (chunk->readIndex == fileIndex)
        SeekCurrentFile3ds(start);
    // A section with finished bytes to add may look empty in the tree, so it must not take the
    // header-only size below.
    const Tk3dsDbFinished::Part* held = finished.Of(chunk);
    // A chunk without data or children is its header alone: no patch needed.
    if (!chunk->data && !chunk->children && !held)
        chunk->size = 6;
    StoreChunkHeader3ds(static_cast<uint32_t>(chunk->tag), chunk->size);
    StoreChunkData3ds(chunk);
    bool finishedStored = !held;
    // An extra-data entry's block holds its sub-chunks already.
    if (chunk->tag != Tk3dsChunkTag::XDATA_ENTRY)
        for (Tk3dsChunk* child = chunk->children; child && !ErrorPending3ds(); child = child->sibling) {
            // With a held rank of 5 and children of ranks 8, 5 and 3, the bytes go between the 8
            // and the 5. The flag keeps them from being stored again before the 3.
            if (!finishedStored && ChunkOrder3ds(child->tag) <= held->rank) {
                held->store(finished.db);
                finishedStored = true;
            }
            Tk3dsDbWriteChunk(child, fileIndex, finished);
        }
    // With no child of that rank or lower, as in an empty section, the bytes go last, still before
    // the end is measured.
    if (!finishedStored)
        held->store(finished.db);
    if (ErrorPending3ds())
        return;
    // Writing the children may have selected other files, and the end must be told from the
    // output.
    SetCurrentFileByIndex3ds(fileIndex);
    const uint32_t end = TellCurrentFile3ds();
    if (end - start != chunk->size) {
        PatchChunkSize3ds(start, end);
        chunk->size = end - start;
    }
    // Only a chunk with a valid source file gives up its data here; other chunks keep theirs.
    if (IsFileIndexValid3ds(chunk->readIndex))
        DropChunkData3ds(chunk);
}

} // namespace

void WriteChunkTree3ds(Tk3dsChunk* chunk, uint8_t fileIndex)
{
    // The empty Tk3dsDbFinished has no sections, so just the chunks in the tree are written.
    if (chunk)
        Tk3dsDbWriteChunk(chunk, fileIndex, {});
}

void WriteDatabase3ds(Tk3dsFile* file, Tk3dsDatabase* db)
{
    if (!file || !db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabase3ds(db))
        return;
    SetDatabaseRelease3ds(db, 2);
    if (file->mode != 2)
        return;
    ResolveHierarchyOnWrite3ds(db);
    if (ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrWritingDatabase);
        return;
    }
    SetCurrentFile3ds(file);
    SeekCurrentFile3ds(0);
    if (ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrWritingDatabase);
        return;
    }
    // A section is looked up only when there are finished bytes for it; otherwise it stays null
    // and matches no chunk.
    const Tk3dsDbFinished finished{
        db,
        {{db->finishedObjects ? FindMeshSection3ds(db) : nullptr, ChunkOrder3ds(Tk3dsChunkTag::NAMED_OBJECT),
          &StoreFinishedObjects3ds},
         {db->finishedNodes ? FindKeyframerSection3ds(db) : nullptr, ChunkOrder3ds(Tk3dsChunkTag::OBJECT_NODE_TAG),
          &StoreFinishedNodes3ds}}};
    Tk3dsDbWriteChunk(db->root, file->index, finished);
    if (ErrorPending3ds())
        RaiseError3ds(kTk3dsErrWritingDatabase);
}
