/*
 * Feeds each entry of the seed folder to the fuzz harness as raw bytes. Nothing is compared, so a
 * seed passes when its run returns normally; the final count keeps an empty folder from passing
 * unnoticed.
 */
#include "fuzz/VykPC2FuzzHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(VykPC2FuzzSeeds, EverySeedReadsThroughTheCache)
{
    const std::filesystem::path folder =
        std::filesystem::path(VYK_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "seeds" / "VykPC2Fuzz";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        vyk_pc2_fuzz::Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++seen;
    }
    EXPECT_GT(seen, 0) << folder;
}

} // namespace
