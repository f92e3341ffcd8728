#include "vyksdk/foundation/platform/VykAlloc.h"

#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Blocks from the main heap land on pages populated in bulk when the heap
// grows (see VykPlatformPopulateHeapGrowth).
void* RuntimeMalloc(size_t size)
{
    void* block = std::malloc(size);
    VykPlatformPopulateHeapGrowth();
    return block;
}
void* RuntimeCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* RuntimeRealloc(void* block, size_t size)
{
    void* grown = std::realloc(block, size);
    VykPlatformPopulateHeapGrowth();
    return grown;
}
void RuntimeFree(void* block) { std::free(block); }

// Constant-initialised: the run-time functions are in place before any
// start-up code of the SDK or the application runs, so a hook that forwards
// to the one it replaces always finds a function.
constinit VykMallocHandler gMallocHandler = RuntimeMalloc;
constinit VykCallocHandler gCallocHandler = RuntimeCalloc;
constinit VykReallocHandler gReallocHandler = RuntimeRealloc;
constinit VykFreeHandler gFreeHandler = RuntimeFree;

// An empty slot calls the run-time function too: setting a hook back to null
// gives the run-time allocation (and the pools that rely on it) back.
void NoteWhetherRunTime()
{
    gVykAllocHooksAreRunTime = (!gMallocHandler || gMallocHandler == RuntimeMalloc) &&
                               (!gFreeHandler || gFreeHandler == RuntimeFree);
}

} // namespace

constinit bool gVykAllocHooksAreRunTime = true;

void VykSetMallocHandler(VykMallocHandler handler)
{
    gMallocHandler = handler;
    NoteWhetherRunTime();
}
void VykSetCallocHandler(VykCallocHandler handler) { gCallocHandler = handler; }
void VykSetReallocHandler(VykReallocHandler handler) { gReallocHandler = handler; }
void VykSetFreeHandler(VykFreeHandler handler)
{
    gFreeHandler = handler;
    NoteWhetherRunTime();
}

VykMallocHandler VykGetMallocHandler() { return gMallocHandler; }
VykCallocHandler VykGetCallocHandler() { return gCallocHandler; }
VykReallocHandler VykGetReallocHandler() { return gReallocHandler; }
VykFreeHandler VykGetFreeHandler() { return gFreeHandler; }

VykMallocHandler VykGetDefaultMallocHandler() { return RuntimeMalloc; }
VykCallocHandler VykGetDefaultCallocHandler() { return RuntimeCalloc; }
VykReallocHandler VykGetDefaultReallocHandler() { return RuntimeRealloc; }
VykFreeHandler VykGetDefaultFreeHandler() { return RuntimeFree; }

void VykInitAllocationHooks()
{
    gMallocHandler = RuntimeMalloc;
    gCallocHandler = RuntimeCalloc;
    gReallocHandler = RuntimeRealloc;
    gFreeHandler = RuntimeFree;
    NoteWhetherRunTime();
}

void* VykMalloc(size_t size)
{
    void* block = gMallocHandler ? gMallocHandler(size) : std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* VykCalloc(size_t count, size_t size)
{
    void* block = gCallocHandler ? gCallocHandler(count, size) : std::calloc(count, size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* VykRealloc(void* block, size_t size)
{
    void* result = gReallocHandler ? gReallocHandler(block, size) : std::realloc(block, size);
    if (!result)
        throw std::bad_alloc();
    return result;
}

void VykFree(void* block)
{
    // Freeing null does nothing: the hooks see only blocks (teardowns free
    // many empty arrays and absent parts).
    if (!block)
        return;
    if (gFreeHandler)
        gFreeHandler(block);
    else
        std::free(block);
}

uint64_t VykMultiplyChecked(uint64_t count, uint64_t size)
{
    if (size == 0)
        return 0;
    if (count > UINT64_MAX / size)
        throw std::bad_alloc();
    return count * size;
}

char* VykStrDup(const char* text)
{
    if (!text)
        return nullptr;
    const size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(VykMalloc(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}

char16_t* VykWcsDup(const char16_t* text)
{
    if (!text)
        return nullptr;
    size_t length = 0;
    while (text[length])
        ++length;
    const size_t bytes = VykMultiplyChecked(length + 1, sizeof(char16_t));
    char16_t* copy = static_cast<char16_t*>(VykMalloc(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}

void* VykRuntimeMalloc(size_t size)
{
    void* block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* VykRuntimeCalloc(size_t count, size_t size)
{
    void* block = std::calloc(count, size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* VykRuntimeRealloc(void* block, size_t size) { return std::realloc(block, size); }
void VykRuntimeFree(void* block) { std::free(block); }
