// Peak heap use while an archive is opened and read whole. This program
// replaces the global allocation functions to count live bytes, which is
// why it is a test program of its own.
#include "tests/support/VykAbcReadEverything.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <new>

// The replaced operators below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace vyk_abc_allocation_test {

size_t gLive = 0;
size_t gPeak = 0;
bool gCounting = false;

} // namespace vyk_abc_allocation_test

void* operator new(size_t size)
{
    using namespace vyk_abc_allocation_test;
    void* block = malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    if (gCounting) {
        gLive += malloc_usable_size(block);
        gPeak = gLive > gPeak ? gLive : gPeak;
    }
    return block;
}

void operator delete(void* block) noexcept
{
    using namespace vyk_abc_allocation_test;
    if (block && gCounting)
        gLive -= malloc_usable_size(block);
    free(block);
}

void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

namespace vyk_abc_allocation_test {

// Every shared fixture, read whole, peaks below four times its size plus
// 1 MiB, however its counts and lengths are damaged.
TEST(VykAbcAllocation, ReadingAnyFixturePeaksBelowFourTimesItsSizePlusOneMebibyte)
{
    for (const auto& entry : std::filesystem::directory_iterator(VYK_TEST_DATA_DIR "/alembic")) {
        SCOPED_TRACE(entry.path().string());
        const std::string path = entry.path().string();
        const uint64_t size = std::filesystem::file_size(entry.path());
        gLive = 0;
        gPeak = 0;
        gCounting = true;
        {
            vykabc::IFactory factory;
            vykabc::IArchive archive = factory.getArchive(path);
            if (archive.valid()) {
                VykAbcReadCounts counts;
                VykAbcReadObject(archive.getTop(), counts);
            }
        }
        gCounting = false;
        EXPECT_LT(gPeak, 4 * size + (1u << 20));
    }
}

} // namespace vyk_abc_allocation_test
