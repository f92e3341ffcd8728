// Channel caches read from arbitrary data files of both layouts and widths
// (see qxCacheReadFuzzHarness.h).
#include "fuzz/qxCacheReadFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    qx_cache_fuzz::Run(bytes, size);
    return 0;
}
