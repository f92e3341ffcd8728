// Feeds arbitrary bytes to the cache description reader. Seeds:
// tests/data/qxcache.
#include "fuzz/qxCacheDescriptionFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qxFuzzCacheDescriptionInput(data, size);
    return 0;
}
