// Scratch blocks of decoded arrays: kept for the next arrays only while a
// keeper is installed on the thread, the smallest that fits handed out, small
// ones and those past the bound left to the heap, hooks a caller installs
// seeing every block made and freed, and arrays read through a keeper equal
// to arrays read without one.
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldScratchBlocks.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"
#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace vyk_field_scratch_blocks_test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeeps = false;
#else
constexpr bool kKeeps = true;
#endif

TEST(VykFieldScratchBlocks, KeepsBlocksOnlyWhileAKeeperIsInstalled)
{
    size_t capacity = 0;
    // No keeper: a plain block of the size asked, freed when given back.
    void* plain = VykFieldScratchBlocks::Take(8192, &capacity);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(capacity, 8192u);
    VykFieldScratchBlocks::Give(plain, capacity);
    if (!kKeeps)
        GTEST_SKIP() << "the address sanitizer's build keeps no block, so that a use after release is caught";

    void* large = nullptr;
    void* small = nullptr;
    {
        VykFieldScratchBlocks keeper;
        size_t largeCapacity = 0;
        size_t smallCapacity = 0;
        size_t tinyCapacity = 0;
        large = VykFieldScratchBlocks::Take(64 * 1024, &largeCapacity);
        small = VykFieldScratchBlocks::Take(8 * 1024, &smallCapacity);
        void* tiny = VykFieldScratchBlocks::Take(100, &tinyCapacity);
        VykFieldScratchBlocks::Give(large, largeCapacity);
        VykFieldScratchBlocks::Give(small, smallCapacity);
        VykFieldScratchBlocks::Give(tiny, tinyCapacity);
        // The smallest kept block that holds the size, with its own capacity.
        EXPECT_EQ(VykFieldScratchBlocks::Take(6 * 1024, &capacity), small);
        EXPECT_EQ(capacity, 8u * 1024);
        EXPECT_EQ(VykFieldScratchBlocks::Take(6 * 1024, &capacity), large);
        EXPECT_EQ(capacity, 64u * 1024);
        // None left that fits: a new block.
        void* fresh = VykFieldScratchBlocks::Take(100, &capacity);
        EXPECT_NE(fresh, small);
        EXPECT_NE(fresh, large);
        EXPECT_EQ(capacity, 100u);
        VykFieldScratchBlocks::Give(fresh, capacity);
        VykFieldScratchBlocks::Give(small, 8 * 1024);
        VykFieldScratchBlocks::Give(large, 64 * 1024);
        {
            // A nested keeper keeps its own blocks; the outer one's come back after it.
            VykFieldScratchBlocks inner;
            EXPECT_NE(VykFieldScratchBlocks::Take(6 * 1024, &capacity), small);
            VykFieldScratchBlocks::Give(VykFieldScratchBlocks::Take(6 * 1024, &capacity), capacity);
        }
        EXPECT_EQ(VykFieldScratchBlocks::Take(6 * 1024, &capacity), small);
        VykFieldScratchBlocks::Give(small, capacity);
    }
    // The keeper freed what it held and keeps nothing after it is gone.
    void* after = VykFieldScratchBlocks::Take(8 * 1024, &capacity);
    VykFieldScratchBlocks::Give(after, capacity);
    VykFieldScratchBlocks::Give(VykFieldScratchBlocks::Take(8 * 1024, &capacity), capacity);
}

TEST(VykFieldScratchBlocks, KeepsNoMoreThanItsBoundsAllow)
{
    if (!kKeeps)
        GTEST_SKIP() << "the address sanitizer's build keeps no block, so that a use after release is caught";
    size_t capacity = 0;
    {
        VykFieldScratchBlocks keeper;
        // A block past the byte bound is freed, not kept.
        void* huge = VykFieldScratchBlocks::Take(VykFieldScratchBlocks::kKeptBytes + 1, &capacity);
        VykFieldScratchBlocks::Give(huge, capacity);
        void* next = VykFieldScratchBlocks::Take(4096, &capacity);
        EXPECT_EQ(capacity, 4096u);
        VykFieldScratchBlocks::Give(next, capacity);
    }
    VykFieldScratchBlocks keeper;
    // Past the block bound, the blocks given back are freed.
    const size_t given = VykFieldScratchBlocks::kKeptBlocks + 4;
    std::vector<void*> blocks;
    for (size_t i = 0; i < given; ++i)
        blocks.push_back(VykFieldScratchBlocks::Take(8192 + i * 64, &capacity));
    for (size_t i = 0; i < given; ++i)
        VykFieldScratchBlocks::Give(blocks[i], 8192 + i * 64);
    size_t kept = 0;
    std::vector<std::pair<void*, size_t>> taken;
    for (size_t i = 0; i < given; ++i) {
        void* block = VykFieldScratchBlocks::Take(4096, &capacity);
        kept += capacity >= 8192 ? 1 : 0;
        taken.emplace_back(block, capacity);
    }
    EXPECT_EQ(kept, VykFieldScratchBlocks::kKeptBlocks);
    for (const auto& [block, size] : taken)
        VykFieldScratchBlocks::Give(block, size);
}

TEST(VykFieldScratchBlocks, HooksACallerInstallsSeeEveryBlockMadeAndFreed)
{
    VykBlockWatch watch;
    VykFieldScratchBlocks keeper;
    size_t capacity = 0;
    for (int i = 0; i < 3; ++i) {
        void* block = VykFieldScratchBlocks::Take(64 * 1024, &capacity);
        EXPECT_EQ(watch.GetLiveCount(), 1u);
        // Freed through the hooks at once, not kept.
        VykFieldScratchBlocks::Give(block, capacity);
        EXPECT_EQ(watch.GetLiveCount(), 0u);
    }
}

// Records of compressed and raw arrays written to memory, read back with and
// without a keeper: the same values.
TEST(VykFieldScratchBlocks, ArraysReadThroughAKeeperEqualThoseReadWithout)
{
    constexpr int kRecords = 40;
    constexpr int kValues = 5000;
    const auto valueOf = [](int record, int i) { return std::round(std::sin(i * 0.01 + record) * 4096.0) / 64.0; };
    VykStatus status;
    VykFieldIO writer(false, &status);
    writer.SetVersion7Mode(true);
    writer.SetCompressionEnabled(true);
    VykHeaderInfo info;
    info.fileVersion = 7400;
    ASSERT_TRUE(writer.CreateMemory(nullptr, 0, nullptr, true, false, &info)) << status.GetErrorString();
    for (int record = 0; record < kRecords; ++record) {
        std::vector<double> values(kValues);
        std::vector<int32_t> indices(kValues);
        for (int i = 0; i < kValues; ++i) {
            values[static_cast<size_t>(i)] = valueOf(record, i);
            indices[static_cast<size_t>(i)] = (i * 7 + record) % 1000;
        }
        writer.SetCompressionEnabled(record % 2 == 0);
        writer.BeginWriteField("Record");
        writer.BeginWriteBlock();
        writer.BeginWriteField("Values");
        writer.WriteDoubleArray(kValues, values.data());
        writer.EndWriteField();
        writer.BeginWriteField("Indices");
        writer.WriteIntArray(kValues, indices.data());
        writer.EndWriteField();
        writer.EndWriteBlockAndField();
    }
    void* block = nullptr;
    int64_t size = 0;
    writer.Close(&block, &size);
    ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
    const std::vector<uint8_t> image(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    VykFree(block);

    const auto read = [&](bool keep) {
        std::vector<std::vector<double>> values;
        std::vector<std::vector<int32_t>> indices;
        VykStatus readStatus;
        VykFieldIO io(false, &readStatus);
        io.SetVersion7Mode(true);
        EXPECT_TRUE(io.OpenMemory(const_cast<uint8_t*>(image.data()), image.size()));
        std::unique_ptr<VykFieldScratchBlocks> keeper(keep ? new VykFieldScratchBlocks : nullptr);
        for (int record = 0; record < kRecords && io.BeginReadFieldInstance("Record", record); ++record) {
            if (io.BeginReadBlock()) {
                int32_t count = 0;
                if (io.BeginReadField("Values")) {
                    const double* elements = io.ReadDoubleArray(&count);
                    values.emplace_back(elements, elements + count);
                    io.EndReadField();
                }
                if (io.BeginReadField("Indices")) {
                    const int32_t* elements = io.ReadIntArray(&count);
                    indices.emplace_back(elements, elements + count);
                    io.EndReadField();
                }
                io.EndReadBlock();
            }
            io.EndReadField();
        }
        EXPECT_EQ(readStatus.GetCode(), 0) << readStatus.GetErrorString();
        io.Close();
        return std::make_pair(values, indices);
    };
    const auto plain = read(false);
    const auto kept = read(true);
    ASSERT_EQ(plain.first.size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(kept, plain);
    for (int record = 0; record < kRecords; ++record)
        EXPECT_EQ(plain.first[static_cast<size_t>(record)][123], valueOf(record, 123));
}

} // namespace vyk_field_scratch_blocks_test
