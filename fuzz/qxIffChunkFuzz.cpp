// Chunk files of both widths from arbitrary bytes, as memory images and as
// files (see qxIffChunkFuzzHarness.h).
#include "fuzz/qxIffChunkFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    qx_iff_fuzz::Run(bytes, size);
    return 0;
}
