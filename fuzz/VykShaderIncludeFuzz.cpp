// Feeds arbitrary bytes, as a shader file, to the shader-dependency
// processor's include scanner and rewriter (VykShaderIncludeHarness.h).
#include "fuzz/VykShaderIncludeHarness.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vyk_shader_include_fuzz {

VykShaderIncludeHarness* gHarness = nullptr;

// Ends the session at exit so that the leak checker reports only what the
// inputs leave behind, and the folder goes with it.
void EndSession()
{
    delete gHarness;
    gHarness = nullptr;
}

} // namespace vyk_shader_include_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vyk_shader_include_fuzz::gHarness = new VykShaderIncludeHarness();
    std::atexit(vyk_shader_include_fuzz::EndSession);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyk_shader_include_fuzz::gHarness->Run(data, size);
    return 0;
}
