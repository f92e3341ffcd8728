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

// Blocks of up to 256 bytes are cut from slabs the thread keeps, and a block
// freed on its thread waits there for the next allocation of its size.
// Hands back to the heap every slab of a size but as many unused ones as
// hold keepPerClass blocks (a slab still in use goes with its last block):
// a reader done with a file keeps what reading a small one takes.
void TrimKeptBlocks3ds(int keepPerClass);
// The bytes the unused blocks of this thread's slabs take.
size_t KeptBlockBytes3ds();
