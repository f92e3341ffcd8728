// Imports arbitrary bytes as an HTR file (options step included), then writes
// the chain it made back out.
#include "fuzz/VykMotionRoundTripFuzz.h"

#include "vyksdk/formats/motion/VykHtrReader.h"
#include "vyksdk/formats/motion/VykHtrWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vyk_reader_fuzz_session::ProcessInputPath;
    static const std::string input = ProcessInputPath("vyk_htr_fuzz_", ".htr");
    static const std::string output = ProcessInputPath("vyk_htr_fuzz_out_", ".htr");
    return VykMotionRoundTripFuzz<VykHtrReader, VykHtrWriter>(input, output, data, size);
}
