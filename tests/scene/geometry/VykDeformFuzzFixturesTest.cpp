// The deformation fuzz harness over damaged fixtures: negative, huge and short
// corners, edges, cluster and shape indices and full weights must pass cleanly.
#include "fuzz/VykDeformFuzzHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(DeformFuzzFixtures, DamagedInputsRunCleanly)
{
    for (const char* name : {"empty.bin", "negatives.bin", "huge.bin", "mixed.bin", "short.bin"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(VYK_TEST_DATA_DIR) + "/deform/" + name, std::ios::binary);
        ASSERT_TRUE(file.good());
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        VykRunDeformFuzz(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

} // namespace
