// Lists of names the toolkit hands out (materials, meshes, lights, cameras,
// keyframer nodes) and the database's indexes of named chunks.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

struct Tk3dsChunk;

struct Tk3dsNameList
{
    uint32_t count;
    uint32_t capacity;
    char** names; // capacity owned entries, the first count in use
};

struct Tk3dsNamedChunk
{
    char* name;         // owned
    Tk3dsChunk* chunk;  // not owned
};

struct Tk3dsNamedChunkList
{
    uint32_t count;
    Tk3dsNamedChunk* entries;
    uint32_t capacity; // entries allocated
    // The chunk of the first entry of each name (and tag, for keyframer
    // nodes): made by the first lookup, kept by insertions; owned.
    std::unordered_map<std::string, Tk3dsChunk*>* firstByKey;
};

// Creates the list when *place is null (else reuses it) with count entries in
// use and capacity count, or 5 when count is 0, all null.
void NewNameList3ds(Tk3dsNameList** place, uint32_t count);
// Appends a copy of the text, growing the capacity by 5 when full.
void AddName3ds(Tk3dsNameList** place, const char* text);
void FreeNameList3ds(Tk3dsNameList** place);

void NewNamedChunkList3ds(Tk3dsNamedChunkList** place, uint32_t count);
void FreeNamedChunkList3ds(Tk3dsNamedChunkList** place);
// The chunk of the first entry named name, and with byTag of the tag as well
// (entries whose chunk has another tag now are passed over); null when none.
Tk3dsChunk* FindNamedChunk3ds(Tk3dsNamedChunkList* list, const char* name, Tk3dsChunkTag tag, bool byTag);
// Inserts an entry for a chunk just linked into the tree, at index at (at
// most count). False, with nothing changed, when the lookups could no longer
// find the first entry of its name: the caller rebuilds the list instead.
bool InsertNamedChunk3ds(Tk3dsNamedChunkList* list, uint32_t at, const char* name, Tk3dsChunk* chunk, bool byTag);

// "name.instance" into buffer (size bytes, size > 0), or the name alone when
// instance is null; cut to size - 1 characters, then a NUL.
void JoinInstanceName3ds(char* buffer, size_t size, const char* name, const char* instance);
