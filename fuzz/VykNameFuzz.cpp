// Feeds bytes as object names through unescaping, the clash-suffix and
// letter-case helpers and the conversion renamer, and checks that escaping
// then unescaping gives every name back.
#include "fuzz/VykNameFuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!VykFuzzNameInput(data, size))
        std::abort();
    return 0;
}
