// The SDK's allocation hooks and the allocation functions built on them.
// Every heap block of the SDK goes through VykMalloc/VykCalloc/VykRealloc/VykFree,
// which route to four process-wide, replaceable handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

using VykMallocHandler = void* (*)(size_t size);
using VykCallocHandler = void* (*)(size_t count, size_t size);
using VykReallocHandler = void* (*)(void* block, size_t size);
using VykFreeHandler = void (*)(void* block);

// Setting null makes the allocation functions call the run-time function.
void VykSetMallocHandler(VykMallocHandler handler);
void VykSetCallocHandler(VykCallocHandler handler);
void VykSetReallocHandler(VykReallocHandler handler);
void VykSetFreeHandler(VykFreeHandler handler);

VykMallocHandler VykGetMallocHandler();
VykCallocHandler VykGetCallocHandler();
VykReallocHandler VykGetReallocHandler();
VykFreeHandler VykGetFreeHandler();

// The run-time library's functions, whatever the slots hold.
VykMallocHandler VykGetDefaultMallocHandler();
VykCallocHandler VykGetDefaultCallocHandler();
VykReallocHandler VykGetDefaultReallocHandler();
VykFreeHandler VykGetDefaultFreeHandler();
// Whether the malloc and free slots hold the run-time library's functions
// (kept by the setters: asked on every recycled block).
extern bool gVykAllocHooksAreRunTime;
inline bool VykAllocHooksAreRunTime() { return gVykAllocHooksAreRunTime; }

// Never return null: a null result raises std::bad_alloc.
void* VykMalloc(size_t size);
void* VykCalloc(size_t count, size_t size);
void* VykRealloc(void* block, size_t size);
// Null is ignored without calling the free hook.
void VykFree(void* block);

// count * size; raises std::bad_alloc when the product does not fit in 64 bits.
uint64_t VykMultiplyChecked(uint64_t count, uint64_t size);

// Copies of NUL-terminated texts in VykMalloc blocks; null gives null.
char* VykStrDup(const char* text);
char16_t* VykWcsDup(const char16_t* text);

// The run-time library directly, bypassing the hooks. The first two raise
// std::bad_alloc on a null result; the others do not check.
void* VykRuntimeMalloc(size_t size);
void* VykRuntimeCalloc(size_t count, size_t size);
void* VykRuntimeRealloc(void* block, size_t size);
void VykRuntimeFree(void* block);

// Installs the run-time functions in the four slots; they hold them from
// start-up on, before any other code of the SDK runs.
void VykInitAllocationHooks();

// Counted arrays: a 16-byte header whose first int32 holds the element count,
// followed by count default-constructed elements.
template <typename T>
T* VykNewArray(int count)
{
    constexpr size_t kHeader = 16;
    const uint64_t n = count > 0 ? static_cast<uint64_t>(count) : 0;
    const uint64_t bytes = VykMultiplyChecked(n, sizeof(T));
    if (bytes > UINT64_MAX - kHeader)
        throw std::bad_alloc();
    char* block = static_cast<char*>(VykMalloc(static_cast<size_t>(bytes + kHeader)));
    *reinterpret_cast<int32_t*>(block) = static_cast<int32_t>(n);
    T* elements = reinterpret_cast<T*>(block + kHeader);
    for (uint64_t i = 0; i < n; ++i)
        new (elements + i) T();
    return elements;
}

template <typename T>
void VykDeleteArray(T* elements)
{
    if (!elements)
        return;
    char* block = reinterpret_cast<char*>(elements) - 16;
    const int32_t count = *reinterpret_cast<int32_t*>(block);
    for (int32_t i = 0; i < count; ++i)
        elements[i].~T();
    VykFree(block);
}
