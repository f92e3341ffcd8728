// 3DS files from arbitrary bytes through the chunk toolkit (see Tk3dsDatabaseFuzzHarness.h).
#include "fuzz/Tk3dsDatabaseFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    tk3ds_fuzz::Run(bytes, size);
    return 0;
}
