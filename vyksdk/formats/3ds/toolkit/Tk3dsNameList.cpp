/*
 * Manages two kinds of growable list: plain names handed out to callers, and named chunk entries
 * with a hash index over them. A name list owns copies of its strings; a chunk list owns its names
 * but only points to the chunks. The first lookup builds the index, and an insertion either keeps
 * it in step or refuses, leaving the list unchanged. Keys are built with or without the tag, so
 * one list has to be used with the same byTag throughout.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"

#include <cstring>

void NewNameList3ds(Tk3dsNameList** place, uint32_t count)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!*place)
        *place = static_cast<Tk3dsNameList*>(Alloc3ds("chunk3ds", 2, sizeof(Tk3dsNameList)));
    Tk3dsNameList* list = *place;
    // Runs to capacity, not count, so slots beyond the names in use must hold null or an owned
    // string.
    for (uint32_t i = 0; list->names && i < list->capacity; ++i)
        Free3ds(list->names[i]);
    Free3ds(list->names);
    list->count = count;
    // With a count of 0, five spare slots wait for AddName3ds. With a count of 3, three slots are
    // in use at once, and AddName3ds would append behind them as the fourth.
    list->capacity = count == 0 ? 5 : count;
    list->names = static_cast<char**>(AllocArray3ds("chunk3ds", 3, list->capacity, sizeof(char*)));
}

void AddName3ds(Tk3dsNameList** place, const char* text)
{
    if (!place || !*place || !text) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsNameList* list = *place;
    // With 5 of 5 slots in use, the sixth name moves the list to an array of 10.
    if (list->count >= list->capacity) {
        const uint32_t capacity = list->capacity + 5;
        char** names = static_cast<char**>(AllocArray3ds("chunk3ds", 4, capacity, sizeof(char*)));
        // Only the pointers move; the strings stay where they are, so just the old array is freed
        // afterwards.
        for (uint32_t i = 0; i < list->capacity; ++i)
            names[i] = list->names[i];
        Free3ds(list->names);
        list->names = names;
        list->capacity = capacity;
    }
    list->names[list->count++] = DupString3ds(text);
}

void FreeNameList3ds(Tk3dsNameList** place)
{
    if (!place || !*place)
        return;
    Tk3dsNameList* list = *place;
    for (uint32_t i = 0; list->names && i < list->capacity; ++i)
        Free3ds(list->names[i]);
    Free3ds(list->names);
    Free3ds(list);
    *place = nullptr;
}

void NewNamedChunkList3ds(Tk3dsNamedChunkList** place, uint32_t count)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!*place)
        *place = static_cast<Tk3dsNamedChunkList*>(Alloc3ds("chunk3ds", 5, sizeof(Tk3dsNamedChunkList)));
    Tk3dsNamedChunkList* list = *place;
    list->count = count;
    list->capacity = count;
    // An empty list has no entries array; the first insertion makes room for 8.
    list->entries = count == 0 ? nullptr
                               : static_cast<Tk3dsNamedChunk*>(
                                     AllocArray3ds("chunk3ds", 6, count, sizeof(Tk3dsNamedChunk)));
    // The index points to chunks of the former entries; clearing it makes the next lookup build a
    // new one.
    delete list->firstByKey;
    list->firstByKey = nullptr;
}

// Frees the entry names and the index, while the chunks themselves are left alone. The index was
// made with new, hence delete and not Free3ds.
void FreeNamedChunkList3ds(Tk3dsNamedChunkList** place)
{
    if (!place || !*place)
        return;
    Tk3dsNamedChunkList* list = *place;
    for (uint32_t i = 0; list->entries && i < list->count; ++i)
        Free3ds(list->entries[i].name);
    Free3ds(list->entries);
    delete list->firstByKey;
    Free3ds(list);
    *place = nullptr;
}

namespace {

// The NUL cannot occur inside a C string, so it separates name and tag clearly. Without it, name
// "A1" with tag 2 and name "A" with tag 12 would both give "A12".
std::string Tk3dsNameKey(const char* name, Tk3dsChunkTag tag, bool byTag)
{
    std::string key = name;
    if (byTag) {
        key += '\0';
        key += std::to_string(static_cast<uint32_t>(tag));
    }
    return key;
}

bool Tk3dsEntryMatches(const Tk3dsNamedChunk& entry, const char* name, Tk3dsChunkTag tag, bool byTag)
{
    return entry.chunk && entry.name && (!byTag || entry.chunk->tag == tag) && std::strcmp(entry.name, name) == 0;
}

} // namespace

Tk3dsChunk* FindNamedChunk3ds(Tk3dsNamedChunkList* list, const char* name, Tk3dsChunkTag tag, bool byTag)
{
    if (!list || !name)
        return nullptr;
    if (!list->firstByKey) {
        list->firstByKey = new std::unordered_map<std::string, Tk3dsChunk*>();
        for (uint32_t i = 0; i < list->count; ++i) {
            const Tk3dsNamedChunk& entry = list->entries[i];
            // emplace leaves an existing key alone, so among duplicates the first entry in list
            // order wins.
            if (entry.chunk && entry.name)
                list->firstByKey->emplace(Tk3dsNameKey(entry.name, entry.chunk->tag, byTag), entry.chunk);
        }
    }
    const std::string key = Tk3dsNameKey(name, tag, byTag);
    const auto found = list->firstByKey->find(key);
    if (found == list->firstByKey->end())
        return nullptr;
    // The key holds the tag the chunk had when it was indexed, so the present tag is compared
    // again.
    if (!byTag || found->second->tag == tag)
        return found->second;
    // That chunk has changed its tag since (a retired node): the first entry
    // that still matches, if any, takes its place.
    for (uint32_t i = 0; i < list->count; ++i)
        if (Tk3dsEntryMatches(list->entries[i], name, tag, byTag)) {
            // Repairs the index, so the next lookup of this key needs no scan.
            found->second = list->entries[i].chunk;
            return found->second;
        }
    // Dropping the outdated key lets a later insertion of the same name and tag register its own
    // chunk.
    list->firstByKey->erase(found);
    return nullptr;
}

bool InsertNamedChunk3ds(Tk3dsNamedChunkList* list, uint32_t at, const char* name, Tk3dsChunk* chunk, bool byTag)
{
    if (!list || !name || !chunk || at > list->count)
        return false;
    if (list->firstByKey) {
        // A name met before keeps its first entry only when the new one goes behind it.
        const std::string key = Tk3dsNameKey(name, chunk->tag, byTag);
        // The position of the known entry is not looked up: only an insertion at the very end is
        // sure to fall behind it. This test precedes every change, so a refusal leaves list and
        // index intact.
        const auto known = list->firstByKey->find(key);
        if (known != list->firstByKey->end() && at != list->count)
            return false;
        if (known == list->firstByKey->end())
            list->firstByKey->emplace(key, chunk);
    }
    if (list->count == list->capacity) {
        // Capacity goes 0, 8, 16, 32, so repeated insertions seldom reallocate.
        const uint32_t capacity = list->capacity < 8 ? 8 : list->capacity * 2;
        list->entries = static_cast<Tk3dsNamedChunk*>(
            Realloc3ds("chunk3ds", 7, list->entries, size_t(capacity) * sizeof(Tk3dsNamedChunk)));
        list->capacity = capacity;
    }
    // Source and target overlap, which memmove allows. With 5 entries and at 2, entries 2 to 4
    // move to 3 to 5.
    std::memmove(list->entries + at + 1, list->entries + at, size_t(list->count - at) * sizeof(Tk3dsNamedChunk));
    list->entries[at] = {DupString3ds(name), chunk};
    ++list->count;
    return true;
}

void JoinInstanceName3ds(char* buffer, size_t size, const char* name, const char* instance)
{
    size_t used = 0;
    auto append = [&](const char* text) {
        const size_t length = std::strlen(text);
        // One byte stays reserved for the NUL. With size 8, "Cube" and "12345", seven characters
        // fit: after "Cube." two are left, giving "Cube.12".
        const size_t kept = length < size - 1 - used ? length : size - 1 - used;
        std::memcpy(buffer + used, text, kept);
        used += kept;
    };
    append(name);
    if (instance) {
        append(".");
        append(instance);
    }
    buffer[used] = '\0';
}
