// Hints to the operating system about how heap blocks will be used.
#pragma once

#include <cstddef>

// Asks for the whole pages inside a large block to be backed by huge pages
// where the system allows it, so that filling the block for the first time
// takes one fault per huge page instead of one per page. Only advice: blocks
// under 4 MB and systems that refuse are left as they are. The block keeps
// its contents and stays the caller's.
void VykPlatformAdviseLargeBlock(void* block, size_t size);
