// The 3DS file in memory: one Tk3dsChunk per chunk, linked to its first child
// and its next sibling, with its tag, size, file position and, once loaded,
// the tag's data record.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsState.h"

#include <cstdint>

struct Tk3dsChunk
{
    Tk3dsChunkTag tag = Tk3dsChunkTag::NULL_CHUNK;
    uint32_t size = 0;     // header, own data and sub-chunks
    uint32_t position = 0; // file offset of the header
    void* data = nullptr;  // the tag's data record, owned; null when not loaded
    Tk3dsChunk* sibling = nullptr;  // owned chain
    Tk3dsChunk* children = nullptr; // owned chain
    uint8_t readIndex = kTk3dsNoFile;  // open file the data can still be loaded from
    uint8_t writeIndex = kTk3dsNoFile; // open file the chunk is being written to
    // The child InsertChildInOrder3ds linked last, behind children that all
    // rank at least orderHintRank: a later insertion of a rank no higher
    // walks on from there. Null when the children are freed.
    Tk3dsChunk* orderHint = nullptr;
    int32_t orderHintRank = 0;
};

// Deepest chunk nesting a file may have; deeper files are refused as invalid chunks.
constexpr int kTk3dsMaxChunkDepth = 64;

// Chunks freed on a thread wait there for the next file's walk (up to a
// bound), as small blocks do (Tk3dsMemory.h). Gives the kept chunks back to
// their slabs and hands back to the heap what a large file left beyond what a
// small one takes; for a reader done with its file.
void TrimKeptMemory3ds();
// The chunks kept on this thread.
int KeptChunks3ds();

// The chunks that the searches, ordered insertions and appends of this file
// have stepped through on this thread: a measure of their work.
uint64_t ChunksWalked3ds();

void NewChunk3ds(Tk3dsChunk** place);
void NewTaggedChunk3ds(Tk3dsChunk** place, Tk3dsChunkTag tag);
// Frees the chunk with its data, its subtree and every sibling after it; the place becomes null.
void FreeChunkTree3ds(Tk3dsChunk** place);
void FreeSiblingChain3ds(Tk3dsChunk** place);
// Frees children and data, zeroes tag, size and position and detaches the
// chunk from its files; the chunk and its sibling link stay.
void EmptyChunk3ds(Tk3dsChunk* chunk);
// The root itself when it has the tag, else the first match depth first; null when none.
void FindChunkDeep3ds(Tk3dsChunk* root, Tk3dsChunkTag tag, Tk3dsChunk** result);
// For each of count tags, what FindChunkDeep3ds would find for it, from one
// walk of the tree: results[i] for tags[i], null when none (a null root
// finds none).
void FindChunksDeep3ds(Tk3dsChunk* root, const Tk3dsChunkTag* tags, int count, Tk3dsChunk** results);
// The first chunk with the tag along the chain starting at first (itself included).
void FindSibling3ds(Tk3dsChunk* first, Tk3dsChunkTag tag, Tk3dsChunk** result);
void AppendChild3ds(Tk3dsChunk* parent, Tk3dsChunk* child);
// Links the child behind every child of equal or higher rank (ChunkOrder3ds).
void InsertChildInOrder3ds(Tk3dsChunk* parent, Tk3dsChunk* child);
// The parent's direct child of the tag, emptied and tagged again; else a new
// tagged child inserted in order.
void SetChildChunk3ds(Tk3dsChunk* parent, Tk3dsChunkTag tag, Tk3dsChunk** result);
// The rank that orders children inserted by InsertChildInOrder3ds; 0 for unranked tags.
int ChunkOrder3ds(Tk3dsChunkTag tag);

// With the current file just behind the chunk's header, moves it to where the
// chunk's first sub-chunk would begin. Own data reaching past the chunk's end
// raises 4 (3DS-ERR_INVALID_CHUNK).
void SkipOwnData3ds(Tk3dsChunk* chunk);

// Reads the chunk headers below the chunk from the file of its readIndex
// (already read: the chunk's own header), appending children in file order.
// No data is read. A child of size 1 to 5, one reaching past its parent's or
// the file's end, and nesting deeper than kTk3dsMaxChunkDepth raise 4; a child
// of size 0 is kept without children and reading goes on behind its header.
void ReadChunkChildren3ds(Tk3dsChunk* chunk);

// The sum of the chunk's bytes in its file (header included) taken as
// little-endian words, a final odd byte counting as a word with high byte 0.
int32_t ChunkChecksum3ds(Tk3dsChunk* chunk);

// Frees the chunk's data record and sets data to null.
void DropChunkData3ds(Tk3dsChunk* chunk);
