// Meshes, skins and blend shapes built from arbitrary bytes: edge walk,
// lookups, incidence and deformation (see VykDeformFuzzHarness.h).
#include "fuzz/VykDeformFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    VykRunDeformFuzz(bytes, size);
    return 0;
}
