// Reads arbitrary bytes through the C3D block stream and parameter records
// (the header, every record with its values, rows and texts, then the frames
// when they fit the file), then imports them with the C3D reader plug-in
// (options step included) and writes the markers it made back out.
#include "fuzz/VykC3dFuzzHarness.h"
#include "fuzz/VykMotionRoundTripFuzz.h"

#include "vyksdk/formats/motion/VykC3dPlugins.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_reader_fuzz_session;
    static const std::string input = ProcessInputPath("vyk_c3d_fuzz_", ".c3d");
    static const std::string output = ProcessInputPath("vyk_c3d_fuzz_out_", ".c3d");
    if (WriteInputTo(input, data, size))
        VykC3dReadEverything(input.c_str());
    return VykMotionRoundTripFuzz<VykC3dReader, VykC3dWriter>(input, output, data, size);
}
