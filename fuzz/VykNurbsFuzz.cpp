// NURBS curves, surfaces and trimmed surfaces built from arbitrary bytes (see
// VykNurbsFuzzHarness.h).
#include "fuzz/VykNurbsFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    VykRunNurbsFuzz(bytes, size);
    return 0;
}
