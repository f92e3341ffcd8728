/*
 * Manages two heap lists: strings that grow by appending, and named chunk entries of a set count.
 * Callers pass the address of their list pointer, so creation can fill in a null one and release
 * can reset it. The lists own their strings.
 */
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsNameList.h"

#include "vyksdk/fileio/3ds/3dsftk/Tk3dsError.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsMemory.h"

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
    // Walks the whole capacity, not just count, so unused slots must be null; the zeroed blocks
    // from AllocArray3ds ensure that.
    for (uint32_t i = 0; list->names && i < list->capacity; ++i)
        Free3ds(list->names[i]);
    Free3ds(list->names);
    list->count = count;
    // Count 0 reserves five slots for AddName3ds. A count of 3 leaves slots 0 to 2 null for the
    // caller to fill, and the first appended name goes to slot 3, growing the capacity to 8.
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
    if (list->count >= list->capacity) {
        const uint32_t capacity = list->capacity + 5;
        char** names = static_cast<char**>(AllocArray3ds("chunk3ds", 4, capacity, sizeof(char*)));
        // Only the string pointers move, so the old array is freed but its strings are not.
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
    (*place)->count = count;
    (*place)->entries = count == 0 ? nullptr
                                   : static_cast<Tk3dsNamedChunk*>(
                                         AllocArray3ds("chunk3ds", 6, count, sizeof(Tk3dsNamedChunk)));
}

void FreeNamedChunkList3ds(Tk3dsNamedChunkList** place)
{
    if (!place || !*place)
        return;
    Tk3dsNamedChunkList* list = *place;
    for (uint32_t i = 0; list->entries && i < list->count; ++i)
        Free3ds(list->entries[i].name);
    Free3ds(list->entries);
    Free3ds(list);
    *place = nullptr;
}

// Writes "name.instance", cut to fit and terminated; size must be at least 1. With size 8, "Box"
// and "Inst01" give "Box.Ins". A null instance leaves out the dot, while an empty one keeps it.
void JoinInstanceName3ds(char* buffer, size_t size, const char* name, const char* instance)
{
    size_t used = 0;
    auto append = [&](const char* text) {
        const size_t length = std::strlen(text);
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
