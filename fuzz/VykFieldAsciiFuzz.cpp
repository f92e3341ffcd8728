// Feeds arbitrary text, behind an ASCII banner, through a memory file to the
// opening of an ASCII VYK file and to the ASCII level reader, and reads every
// field, value, array and nested block (VykFieldAsciiWalk.h).
#include "fuzz/VykFieldAsciiWalk.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyk_field_ascii_walk::OpenAndWalk(data, size);
    return 0;
}
