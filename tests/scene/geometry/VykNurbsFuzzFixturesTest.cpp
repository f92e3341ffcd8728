// The NURBS fuzz harness over damaged fixtures: hostile orders, forms, counts,
// knots and weights must pass cleanly.
#include "fuzz/VykNurbsFuzzHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(NurbsFuzzFixtures, DamagedInputsRunCleanly)
{
    for (const char* name : {"empty.bin", "ones.bin", "mixed.bin", "short.bin", "overread.bin"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(VYK_TEST_DATA_DIR) + "/nurbs/" + name, std::ios::binary);
        ASSERT_TRUE(file.good());
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        VykRunNurbsFuzz(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

} // namespace
