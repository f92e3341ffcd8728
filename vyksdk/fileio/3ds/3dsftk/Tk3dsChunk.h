// The 3DS file in memory: one Tk3dsChunk per chunk, linked to its first child
// and its next sibling, with its tag, size, file position and, once loaded,
// the tag's data record.
#pragma once

#include "vyksdk/fileio/3ds/3dsftk/Tk3dsChunkTags.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsState.h"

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
};
