/*
 * Runs the fuzz harness once on the bytes of each file in the seed folder and requires that no
 * toolkit error is pending after it.
 */
#include "fuzz/Tk3dsDatabaseFuzzHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(Tk3dsFuzzSeeds, EverySeedLoadsReadsAndWrites)
{
    const std::filesystem::path folder =
        std::filesystem::path(VYK_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "seeds" / "Tk3dsDatabaseFuzz";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        tk3ds_fuzz::Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_FALSE(ErrorPending3ds());
        ++seen;
    }
    // Without this an empty folder would pass with nothing run.
    EXPECT_GT(seen, 0) << folder;
}

} // namespace
