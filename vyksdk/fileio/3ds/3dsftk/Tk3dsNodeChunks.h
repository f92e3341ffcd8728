// Keyframer node chunks: the keyframer section, node ids and headers, and the
// in-memory PARENT_NAME chunk that names a node's parent.
#pragma once

#include "vyksdk/fileio/3ds/3dsftk/Tk3dsChunkTags.h"

#include <cstdint>

struct Tk3dsChunk;

// The KFDATA among the root's own children, created and inserted when missing.
void GetKeyframerSection3ds(Tk3dsChunk* root, Tk3dsChunk** section);
// A new chunk of the tag inserted below the parent in tag order.
Tk3dsChunk* NewChildChunk3ds(Tk3dsChunkTag tag, Tk3dsChunk* parent);
// Inserts a PARENT_NAME holding a copy of the name below the chunk; a null name does nothing.
void AddParentName3ds(Tk3dsChunk* chunk, const char* name);
// The PARENT_NAME text below the node header, at most size - 1 characters;
// a text longer than size characters raises 3 (the cut text stays).
void GetParentName3ds(Tk3dsChunk* header, char* buffer, uint32_t size);
