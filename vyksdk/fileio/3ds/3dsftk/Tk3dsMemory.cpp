/*
 * Wraps the SDK allocator for the chunk toolkit; the tag and number arguments are ignored.
 */
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsMemory.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <cstring>

void* Alloc3ds(const char*, int, size_t size)
{
    void* block = VykMalloc(size);
    std::memset(block, 0, size);
    return block;
}

void* AllocArray3ds(const char*, int, uint64_t count, uint64_t size)
{
    // The product is checked in 64 bits before the casts, so a count too large for size_t throws
    // instead of being truncated.
    const uint64_t bytes = VykMultiplyChecked(count, size);
    if (bytes > SIZE_MAX)
        throw std::bad_alloc();
    return VykCalloc(static_cast<size_t>(count), static_cast<size_t>(size));
}

void* Realloc3ds(const char*, int, void* block, size_t size)
{
    return VykRealloc(block, size);
}

void Free3ds(void* block)
{
    VykFree(block);
}

char* DupString3ds(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(Alloc3ds("strdup", 101, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}
