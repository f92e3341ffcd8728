// PC2 point caches from arbitrary bytes (see VykPC2FuzzHarness.h).
#include "fuzz/VykPC2FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    vyk_pc2_fuzz::Run(bytes, size);
    return 0;
}
