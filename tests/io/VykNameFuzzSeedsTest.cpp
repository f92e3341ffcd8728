/*
 * Runs VykFuzzNameInput over the stored fuzz seeds, so an ordinary test run repeats its checks
 * without a fuzzer.
 */
#include "fuzz/VykNameFuzzInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vyk_name_fuzz_seeds_test {

TEST(NameFuzzSeeds, EverySeedPassesTheNameChecks)
{
    const std::filesystem::path folder =
        std::filesystem::path(VYK_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "seeds" / "VykNameFuzz";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(VykFuzzNameInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            << entry.path().filename();
        ++seen;
    }
    // With no entry in the folder the loop would check nothing and the test would pass, so at
    // least one is required.
    EXPECT_GT(seen, 0) << folder;
}

} // namespace vyk_name_fuzz_seeds_test
