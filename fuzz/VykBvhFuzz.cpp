// Imports arbitrary bytes as a BVH file (options step included), then writes
// the chain it made back out, so both the reader and the writer see hostile
// skeletons and curves.
#include "fuzz/VykMotionRoundTripFuzz.h"

#include "vyksdk/formats/motion/VykBvhReader.h"
#include "vyksdk/formats/motion/VykBvhWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vyk_reader_fuzz_session::ProcessInputPath;
    static const std::string input = ProcessInputPath("vyk_bvh_fuzz_", ".bvh");
    static const std::string output = ProcessInputPath("vyk_bvh_fuzz_", ".out.bvh");
    return VykMotionRoundTripFuzz<VykBvhReader, VykBvhWriter>(input, output, data, size);
}
