#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkCatalogue.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTables.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"
#include "vyksdk/formats/3ds/toolkit/Vyk3dsMemoryFile.h"
#include "vyksdk/foundation/VykFile.h"

#include <cstring>
#include <new>

namespace {

// Chunks freed on this thread, kept for the next ones: a file's walk makes
// and frees a chunk per header, and the records' readers copy subtrees. At
// most kKeptChunks wait; the rest go back to the heap.
class Tk3dsChunkStore
{
public:
    ~Tk3dsChunkStore()
    {
        while (mFirst) {
            Tk3dsChunk* next = mFirst->sibling;
            Free3ds(mFirst);
            mFirst = next;
        }
    }
    Tk3dsChunk* Take()
    {
        Tk3dsChunk* chunk = mFirst;
        if (!chunk)
            return new (Alloc3ds("chunk3ds", 1, sizeof(Tk3dsChunk))) Tk3dsChunk();
        mFirst = chunk->sibling;
        --mCount;
        return new (chunk) Tk3dsChunk();
    }
    void Give(Tk3dsChunk* chunk)
    {
        if (mCount >= kKeptChunks) {
            Free3ds(chunk);
            return;
        }
        chunk->sibling = mFirst;
        mFirst = chunk;
        ++mCount;
    }
    void Trim(int keep)
    {
        while (mCount > keep) {
            Tk3dsChunk* next = mFirst->sibling;
            Free3ds(mFirst);
            mFirst = next;
            --mCount;
        }
    }
    int Count() const { return mCount; }

private:
    static constexpr int kKeptChunks = 4096;
    Tk3dsChunk* mFirst = nullptr;
    int mCount = 0;
};

thread_local uint64_t tChunksWalked = 0;

Tk3dsChunkStore& ChunkStore()
{
    static thread_local Tk3dsChunkStore store;
    return store;
}

} // namespace

void TrimKeptMemory3ds()
{
    // The chunks go back to their slabs, which a reader keeps only as far as
    // a small file takes (a kept chunk would hold its slab).
    constexpr int kChunksKept = 0;
    constexpr int kBlocksKeptPerClass = 128;
    ChunkStore().Trim(kChunksKept);
    TrimKeptBlocks3ds(kBlocksKeptPerClass);
}

uint64_t ChunksWalked3ds()
{
    return tChunksWalked;
}

int KeptChunks3ds()
{
    return ChunkStore().Count();
}

void NewChunk3ds(Tk3dsChunk** place)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *place = ChunkStore().Take();
}

void NewTaggedChunk3ds(Tk3dsChunk** place, Tk3dsChunkTag tag)
{
    NewChunk3ds(place);
    if (place && *place)
        (*place)->tag = tag;
}

void DropChunkData3ds(Tk3dsChunk* chunk)
{
    if (!chunk || !chunk->data)
        return;
    FreeRecord3ds(chunk->tag, chunk->data);
    chunk->data = nullptr;
}

void FreeChunkTree3ds(Tk3dsChunk** place)
{
    if (!place)
        return;
    // Siblings in a loop, children by recursion: chains may be long, nesting is bounded.
    Tk3dsChunk* chunk = *place;
    *place = nullptr;
    while (chunk) {
        Tk3dsChunk* next = chunk->sibling;
        FreeChunkTree3ds(&chunk->children);
        DropChunkData3ds(chunk);
        ChunkStore().Give(chunk);
        chunk = next;
    }
}

void FreeSiblingChain3ds(Tk3dsChunk** place)
{
    FreeChunkTree3ds(place);
}

void EmptyChunk3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    FreeChunkTree3ds(&chunk->children);
    chunk->orderHint = nullptr;
    DropChunkData3ds(chunk);
    chunk->tag = Tk3dsChunkTag::NULL_CHUNK;
    chunk->size = 0;
    chunk->position = 0;
    chunk->readIndex = kTk3dsNoFile;
    chunk->writeIndex = kTk3dsNoFile;
}

namespace {

Tk3dsChunk* Tk3dsFindDeep(Tk3dsChunk* root, Tk3dsChunkTag tag)
{
    ++tChunksWalked;
    if (root->tag == tag)
        return root;
    for (Tk3dsChunk* child = root->children; child; child = child->sibling)
        if (Tk3dsChunk* found = Tk3dsFindDeep(child, tag))
            return found;
    return nullptr;
}

// Records the chunk for each tag it is the first of, then walks its children
// while a tag is still missing; the number still missing.
int Tk3dsFindEachDeep(Tk3dsChunk* chunk, const Tk3dsChunkTag* tags, int count, Tk3dsChunk** results, int missing)
{
    ++tChunksWalked;
    for (int i = 0; i < count; ++i)
        if (tags[i] == chunk->tag && !results[i]) {
            results[i] = chunk;
            --missing;
        }
    for (Tk3dsChunk* child = chunk->children; child && missing > 0; child = child->sibling)
        missing = Tk3dsFindEachDeep(child, tags, count, results, missing);
    return missing;
}

} // namespace

void FindChunksDeep3ds(Tk3dsChunk* root, const Tk3dsChunkTag* tags, int count, Tk3dsChunk** results)
{
    if ((!tags || !results) && count > 0) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    for (int i = 0; i < count; ++i)
        results[i] = nullptr;
    if (root && count > 0)
        Tk3dsFindEachDeep(root, tags, count, results, count);
}

void FindChunkDeep3ds(Tk3dsChunk* root, Tk3dsChunkTag tag, Tk3dsChunk** result)
{
    if (!result) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *result = root ? Tk3dsFindDeep(root, tag) : nullptr;
}

void FindSibling3ds(Tk3dsChunk* first, Tk3dsChunkTag tag, Tk3dsChunk** result)
{
    if (!result) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* chunk = first;
    while (chunk && chunk->tag != tag) {
        ++tChunksWalked;
        chunk = chunk->sibling;
    }
    *result = chunk;
}

void AppendChild3ds(Tk3dsChunk* parent, Tk3dsChunk* child)
{
    if (!parent || !child) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk** link = &parent->children;
    while (*link) {
        ++tChunksWalked;
        link = &(*link)->sibling;
    }
    *link = child;
}

void InsertChildInOrder3ds(Tk3dsChunk* parent, Tk3dsChunk* child)
{
    if (!parent || !child) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    const int rank = ChunkOrder3ds(child->tag);
    Tk3dsChunk* previous = nullptr;
    Tk3dsChunk* reached = parent->children;
    if (!reached) {
        parent->children = child;
    } else {
        // The walk would pass every child up to the hint: it starts there.
        Tk3dsChunk* hint = parent->orderHint;
        if (hint && rank <= parent->orderHintRank && ChunkOrder3ds(hint->tag) >= rank)
            reached = hint;
        while (reached->sibling && ChunkOrder3ds(reached->tag) >= rank) {
            ++tChunksWalked;
            previous = reached;
            reached = reached->sibling;
        }
        if (ChunkOrder3ds(reached->tag) < rank) {
            child->sibling = reached;
            (previous ? previous->sibling : parent->children) = child;
        } else {
            child->sibling = reached->sibling;
            reached->sibling = child;
        }
    }
    parent->orderHint = child;
    parent->orderHintRank = rank;
}

void SetChildChunk3ds(Tk3dsChunk* parent, Tk3dsChunkTag tag, Tk3dsChunk** result)
{
    if (!parent || !result) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsChunk* child = nullptr;
    FindSibling3ds(parent->children, tag, &child);
    if (child) {
        EmptyChunk3ds(child);
        child->tag = tag;
    } else {
        NewTaggedChunk3ds(&child, tag);
        InsertChildInOrder3ds(parent, child);
    }
    *result = child;
}

namespace {

// The chunk's own data passed over through the source's reads (see
// Tk3dsFileSource); raises what those reads raise, and 4 when the data
// reaches past the chunk's end.
template <typename Source>
void Tk3dsSkipOwnData(Source& source, const Tk3dsChunk* chunk)
{
    const uint64_t end = uint64_t(chunk->position) + chunk->size;
    const Tk3dsOwnData layout = OwnDataLayout3ds(chunk->tag);
    switch (layout.kind) {
    case Tk3dsOwnData::Kind::Fixed:
        source.Skip(layout.bytes);
        break;
    case Tk3dsOwnData::Kind::Name:
        source.SkipString(64);
        break;
    case Tk3dsOwnData::Kind::NodeHeader:
        source.SkipString(64);
        source.Skip(6);
        break;
    case Tk3dsOwnData::Kind::KeyframerHeader:
        source.Skip(2);
        source.SkipString(513);
        source.Skip(4);
        break;
    case Tk3dsOwnData::Kind::FaceArray: {
        const uint16_t count = source.Word();
        source.Skip(uint32_t(count) * 8);
        break;
    }
    case Tk3dsOwnData::Kind::Everything:
        source.MoveTo(static_cast<uint32_t>(end));
        break;
    }
    if (!source.Pending() && source.Position() > end)
        RaiseError3ds(kTk3dsErrInvalidChunk);
}

// Reads through the current file, as the toolkit's primitives do.
class Tk3dsFileSource
{
public:
    // The file the chunk is read from becomes the current one (when its slot is open).
    static void Select(const Tk3dsChunk* chunk) { SetCurrentFileByIndex3ds(chunk->readIndex); }
    static uint64_t Position() { return TellCurrentFile3ds(); }
    static void MoveTo(uint32_t position) { SeekCurrentFile3ds(position); }
    static bool Pending() { return ErrorPending3ds(); }
    static uint8_t FileIndex() { return GetCurrentFileIndex3ds(); }
    static void ReadHeader(Tk3dsChunk* chunk) { LoadChunkHeader3ds(chunk, &chunk->size); }
    static void Skip(uint32_t count) { SkipBytes3ds(count); }
    static uint16_t Word() { return LoadWord3ds(); }
    static void SkipString(uint32_t size)
    {
        char text[514];
        LoadStringInto3ds(text, size);
    }
};

// Reads in place from a file held in memory: the same bytes, positions and
// errors as through the file's reads and seeks. The walk's file is left
// where the walk ends.
class Tk3dsMemorySource
{
public:
    Tk3dsMemorySource(const uint8_t* bytes, uint64_t size, uint64_t position, uint8_t fileIndex)
        : mBytes(bytes), mSize(size), mPosition(position), mFileIndex(fileIndex),
          mPending(Tk3dsThreadState().errorPending)
    {
    }
    static void Select(const Tk3dsChunk*) {}
    uint64_t Position() const { return mPosition; }
    void MoveTo(uint32_t position) { mPosition = position; }
    // ErrorPending3ds, read from this thread's state without a call.
    bool Pending() const { return mPending; }
    uint8_t FileIndex() const { return mFileIndex; }
    void ReadHeader(Tk3dsChunk* chunk)
    {
        chunk->size = 0;
        const uint64_t at = mPosition;
        if (!Take(2)) {
            chunk->tag = Tk3dsChunkTag::NULL_CHUNK;
            return;
        }
        chunk->tag = static_cast<Tk3dsChunkTag>(Little(at, 2));
        if (Take(4))
            chunk->size = Little(at + 2, 4);
    }
    void Skip(uint32_t count)
    {
        if (!mPending)
            Take(count);
    }
    uint16_t Word()
    {
        const uint64_t at = mPosition;
        return Take(2) ? static_cast<uint16_t>(Little(at, 2)) : 0;
    }
    // A string of at most size bytes with its NUL: passed over up to the NUL.
    void SkipString(uint32_t size)
    {
        const uint64_t left = Available();
        uint32_t taken = 0;
        const bool ended =
            Vyk3dsMemoryFile::StringSpan(left ? reinterpret_cast<const char*>(mBytes + mPosition) : nullptr, left,
                                         size, taken);
        mPosition += taken;
        if (!ended)
            RaiseError3ds(kTk3dsErrReadingFile);
    }

private:
    uint64_t Available() const { return mPosition < mSize ? mSize - mPosition : 0; }
    // As many of count bytes as the file holds are passed over; false (the
    // reads' error raised) when it holds fewer.
    bool Take(uint64_t count)
    {
        const uint64_t available = Available();
        if (count <= available) {
            mPosition += count;
            return true;
        }
        mPosition += available;
        RaiseError3ds(kTk3dsErrReadingFile);
        return false;
    }
    uint32_t Little(uint64_t at, int width) const
    {
        return width == 2 ? WordFromFile3ds(mBytes + at) : DwordFromFile3ds(mBytes + at);
    }

    const uint8_t* mBytes;
    uint64_t mSize;
    uint64_t mPosition;
    uint8_t mFileIndex;
    const bool& mPending;
};

bool Tk3dsIsExtraDataValue(Tk3dsChunkTag tag)
{
    const uint32_t value = static_cast<uint32_t>(tag);
    return value >= 0x8002 && value <= 0x800F;
}

// Reads the children of chunk, which lies at nesting depth depth, from the
// source positioned just behind the chunk's header. Children of XDATA_ENTRY
// follow the extension rule: extra-data values that end within it are kept,
// others are dropped.
template <typename Source>
void Tk3dsReadChildren(Source& source, Tk3dsChunk* chunk, int depth, uint64_t fileEnd)
{
    source.Select(chunk);
    Tk3dsSkipOwnData(source, chunk);
    const uint64_t end = uint64_t(chunk->position) + chunk->size;
    const bool extension = chunk->tag == Tk3dsChunkTag::XDATA_ENTRY;
    Tk3dsChunk** tail = &chunk->children;
    while (*tail)
        tail = &(*tail)->sibling;
    while (!source.Pending() && source.Position() < end) {
        Tk3dsChunk* child = nullptr;
        NewChunk3ds(&child);
        child->position = static_cast<uint32_t>(source.Position());
        child->readIndex = source.FileIndex();
        source.ReadHeader(child);
        if (source.Pending()) {
            FreeChunkTree3ds(&child);
            return;
        }
        const uint64_t childEnd = uint64_t(child->position) + child->size;
        if (extension) {
            if (!Tk3dsIsExtraDataValue(child->tag)) {
                FreeChunkTree3ds(&child);
                source.MoveTo(static_cast<uint32_t>(end));
                return;
            }
            if (childEnd > end || child->size < 6) {
                FreeChunkTree3ds(&child);
                continue;
            }
        } else if ((child->size > 0 && child->size < 6) || childEnd > end || childEnd > fileEnd) {
            FreeChunkTree3ds(&child);
            RaiseError3ds(kTk3dsErrInvalidChunk);
            return;
        }
        *tail = child;
        tail = &child->sibling;
        if (child->size == 0 || child->tag == Tk3dsChunkTag::NULL_CHUNK)
            continue;
        if (depth + 1 > kTk3dsMaxChunkDepth) {
            RaiseError3ds(kTk3dsErrInvalidChunk);
            return;
        }
        Tk3dsReadChildren(source, child, depth + 1, fileEnd);
        source.Select(chunk);
        if (!source.Pending())
            source.MoveTo(static_cast<uint32_t>(childEnd));
    }
}

} // namespace

void SkipOwnData3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsFileSource source;
    Tk3dsSkipOwnData(source, chunk);
}

void ReadChunkChildren3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (ErrorPending3ds())
        return;
    SetCurrentFileByIndex3ds(chunk->readIndex);
    const uint64_t fileEnd = TellCurrentFile3ds() + RemainingBytes3ds();
    const uint64_t end = uint64_t(chunk->position) + chunk->size;
    if ((chunk->size > 0 && chunk->size < 6) || end > fileEnd) {
        RaiseError3ds(kTk3dsErrInvalidChunk);
        return;
    }
    if (chunk->size == 0)
        return;
    // A file held in memory is walked in place.
    const Tk3dsFile* file = GetCurrentFile3ds();
    if (Vyk3dsMemoryFile* memory = file ? file->memory : nullptr; memory && memory->GetBytes()) {
        Tk3dsMemorySource source(memory->GetBytes(), static_cast<uint64_t>(memory->GetSize()),
                                 static_cast<uint64_t>(memory->Position()), file->index);
        Tk3dsReadChildren(source, chunk, 1, fileEnd);
        memory->MoveTo(static_cast<int64_t>(source.Position()));
        return;
    }
    Tk3dsFileSource source;
    Tk3dsReadChildren(source, chunk, 1, fileEnd);
}

int32_t ChunkChecksum3ds(Tk3dsChunk* chunk)
{
    if (!chunk) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return 0;
    }
    Tk3dsFile* file = GetFileByIndex3ds(chunk->readIndex);
    if (!file || !file->stream)
        return 0;
    SetCurrentFile3ds(file);
    SeekCurrentFile3ds(chunk->position);
    uint32_t sum = 0;
    uint8_t buffer[4096];
    uint32_t left = chunk->size;
    bool odd = false; // a low byte is waiting for its high byte
    uint8_t low = 0;
    while (left > 0 && !ErrorPending3ds()) {
        const uint32_t step = left < sizeof buffer ? left : sizeof buffer;
        LoadBytes3ds(step, buffer);
        for (uint32_t i = 0; i < step; ++i) {
            if (odd)
                sum += uint32_t(low) | uint32_t(buffer[i]) << 8;
            else
                low = buffer[i];
            odd = !odd;
        }
        left -= step;
    }
    if (odd)
        sum += low;
    return static_cast<int32_t>(sum);
}
