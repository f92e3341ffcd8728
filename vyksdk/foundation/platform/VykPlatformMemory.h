// Hints to the operating system about how heap blocks will be used.
#pragma once

#include <cstddef>

// Asks for the whole pages inside a large block to be backed by huge pages
// where the system allows it, so that filling the block for the first time
// takes one fault per huge page instead of one per page. Only advice: blocks
// under 4 MB and systems that refuse are left as they are. The block keeps
// its contents and stays the caller's.
void VykPlatformAdviseLargeBlock(void* block, size_t size);

// Populates, in one request, the heap pages the run-time allocator's main
// heap grew by since the last call, so that their first use takes no page
// fault each: faults on fresh pages cost many times a bulk request, and a
// heap grows by a few pages at a time while objects pile up. The first call
// only notes where the heap ends. Harmless where the system refuses.
void VykPlatformPopulateHeapGrowth();
