// The 3DS toolkit's allocations, all through the SDK's allocation hooks. The
// source and line name the calling site and serve diagnostics only. Exhaustion
// leaves by std::bad_alloc, as the hooks raise it.
#pragma once

#include <cstddef>
#include <cstdint>

// A zero-filled block of size bytes.
void* Alloc3ds(const char* source, int line, size_t size);
// A zero-filled block of count * size bytes; a product beyond 64 bits raises std::bad_alloc.
void* AllocArray3ds(const char* source, int line, uint64_t count, uint64_t size);
// As AllocArray3ds, but the bytes are left as the heap gives them: for an
// array the caller writes whole at once.
void* AllocArrayForOverwrite3ds(const char* source, int line, uint64_t count, uint64_t size);
void* Realloc3ds(const char* source, int line, void* block, size_t size);
// A null block is allowed.
void Free3ds(void* block);

// A copy of a NUL-terminated, non-null text.
char* DupString3ds(const char* text);

// Blocks freed on a thread wait there for the next allocation, up to a bound
// per size. Hands those beyond keepPerClass per size back to the heap: a
// reader done with a file keeps what reading a small one takes.
void TrimKeptBlocks3ds(int keepPerClass);
// The bytes the blocks kept on this thread take.
size_t KeptBlockBytes3ds();
