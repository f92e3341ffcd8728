// Reads arbitrary bytes through the C3D block stream and parameter records:
// the header, every record with its values, rows and texts, then the frames
// when they fit the file.
#include "fuzz/VykC3dFuzzHarness.h"
#include "fuzz/VykReaderFuzzSession.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_reader_fuzz_session;
    static const std::string input = ProcessInputPath("vyk_c3d_fuzz_", ".c3d");
    if (WriteInputTo(input, data, size))
        VykC3dReadEverything(input.c_str());
    return 0;
}
