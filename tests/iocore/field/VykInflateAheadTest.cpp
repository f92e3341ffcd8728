// Compressed arrays inflated on workers ahead of the reader: the reader gets
// the same elements, each array made ahead is handed out once and only for
// the very stream it came from, nested levels are walked, and a damaged
// stream gives the same status and message as without the workers.
#include "vyksdk/iocore/field/VykCompression.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykInflateAhead.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "tests/support/VykVectorCompressionSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_inflate_ahead_test {

using Bytes = std::vector<uint8_t>;

// The damaged-stream test changes item 2 and checks item 3, so at least four items are needed.
constexpr int kItems = 6;
// Gives each item 24000 bytes of doubles and 12000 bytes of ints before compression.
constexpr int kValues = 3000;

// Must give the same result on each call, because tests compute the expected data anew instead of
// keeping it. The item shifts the phase, so different items give different streams.
std::vector<double> Values(int item)
{
    std::vector<double> values(kValues);
    // Rounding before the division leaves multiples of 1/64 between -64 and 64, which a double
    // holds exactly.
    for (int i = 0; i < kValues; ++i)
        values[static_cast<size_t>(i)] = std::round(std::sin(i * 0.01 + item) * 4096.0) / 64.0;
    return values;
}

// Values stay within 0 to 999: item 2 at i = 143 gives 1003 % 1000 = 3.
std::vector<int32_t> Indices(int item)
{
    std::vector<int32_t> indices(kValues);
    for (int i = 0; i < kValues; ++i)
        indices[static_cast<size_t>(i)] = (i * 7 + item) % 1000;
    return indices;
}

using VectorSink = VykVectorCompressionSink;

// The stream the writer stores for an item's doubles.
Bytes StreamOf(const std::vector<double>& values)
{
    VectorSink sink;
    // The settings here have to yield the same bytes as the writer in WriteFile, since the tests
    // look for this stream in the file and offer it to Take in place of the stored one.
    VykCompressor::CompressArray(&sink, values.data(), static_cast<int32_t>(values.size() * sizeof(double)), 1, 0,
                                 1, 1);
    return sink.mBytes;
}

// Items of a block each: "Values" (doubles) and a nested "Inner" block
// with "Indices" (ints), all compressed.
Bytes WriteFile(bool wide)
{
    VykStatus status;
    VykFieldIO io(wide, &status);
    io.SetVersion7Mode(true);
    io.SetCompressionEnabled(true);
    // Has to stay in step with StreamOf: another level could store other bytes for the same
    // values.
    io.SetCompressionLevel(1);
    VykHeaderInfo info;
    info.fileVersion = wide ? 7700 : 7400;
    EXPECT_TRUE(io.CreateMemory(nullptr, 0, nullptr, true, false, &info)) << status.GetErrorString();
    for (int item = 0; item < kItems; ++item) {
        const std::vector<double> values = Values(item);
        const std::vector<int32_t> indices = Indices(item);
        io.BeginWriteField("Item");
        io.WriteInt(item);
        io.BeginWriteBlock();
        io.BeginWriteField("Values");
        io.WriteDoubleArray(kValues, values.data());
        io.EndWriteField();
        io.BeginWriteField("Inner");
        io.BeginWriteBlock();
        io.BeginWriteField("Indices");
        io.WriteIntArray(kValues, indices.data());
        io.EndWriteField();
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    }
    EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();
    void* block = nullptr;
    int64_t size = 0;
    // Close hands over the finished memory file, which is copied and then released with VykFree.
    io.Close(&block, &size);
    const auto* bytes = static_cast<const uint8_t*>(block);
    // With a null block the range is empty, whatever size holds.
    Bytes image(bytes, bytes + (bytes ? size : 0));
    VykFree(block);
    return image;
}

struct ReadBack
{
    // One entry for each item entered, left empty when its array could not be read, so positions
    // still match items after a damaged one.
    std::vector<std::vector<double>> values;
    std::vector<std::vector<int32_t>> indices;
    int code = 0;
    std::string message;
};

// Reads every item, with the arrays inflated ahead or not; with check, the
// arrays made ahead for each entered item are taken once, first by the stream
// the writer made, and never by a stream of another item.
ReadBack Read(Bytes image, bool wide, bool ahead, bool check = false)
{
    VykStatus status;
    VykFieldIO io(wide, &status);
    io.SetVersion7Mode(true);
    ReadBack result;
    EXPECT_TRUE(io.OpenMemory(image.data(), image.size()));
    std::vector<VykInflateAhead::Block> blocks;
    // Without ahead no ranges are collected, and the inflater below is made with an empty list.
    for (int item = 0; item < kItems && ahead; ++item) {
        VykInflateAhead::Block block{0, 0};
        EXPECT_TRUE(io.GetFieldBlockRange("Item", item, &block.offset, &block.limit));
        blocks.push_back(block);
    }
    // Declared after io and blocks, so it is destroyed before both of them.
    VykInflateAhead inflater(io, blocks);
    for (int item = 0; item < kItems; ++item) {
        if (!io.BeginReadFieldInstance("Item", item))
            break;
        // Called once the item is entered and before its arrays are read, with the same block
        // offset that was given to the constructor.
        if (ahead)
            inflater.Enter(blocks[static_cast<size_t>(item)].offset);
        if (check) {
            // Uses the next item, the last one wrapping round to item 0. Its array has the same
            // inflated size of 24000 bytes, so only the stream itself can tell the two apart.
            const Bytes other = StreamOf(Values((item + 1) % kItems));
            EXPECT_EQ(VykInflateAhead::Take(other.data(), static_cast<uint32_t>(other.size()), kValues * 8), nullptr);
            Bytes own = StreamOf(Values(item));
            const uint8_t* taken = VykInflateAhead::Take(own.data(), static_cast<uint32_t>(own.size()), kValues * 8);
            EXPECT_NE(taken, nullptr);
            if (taken) {
                EXPECT_EQ(std::memcmp(taken, Values(item).data(), kValues * 8), 0);
            }
            // The first Take used the array up. The ReadDoubleArray below therefore has to succeed
            // without it, while the nested ints have not been taken here.
            EXPECT_EQ(VykInflateAhead::Take(own.data(), static_cast<uint32_t>(own.size()), kValues * 8), nullptr);
        }
        std::vector<double> values;
        std::vector<int32_t> indices;
        if (io.BeginReadBlock()) {
            if (io.BeginReadField("Values")) {
                int32_t count = 0;
                const double* elements = io.ReadDoubleArray(&count);
                // Copies the elements while the field is still open; a count of 0 leaves values
                // empty.
                values.assign(elements, elements + count);
                io.EndReadField();
            }
            if (io.BeginReadField("Inner") && io.BeginReadBlock()) {
                if (io.BeginReadField("Indices")) {
                    int32_t count = 0;
                    const int32_t* elements = io.ReadIntArray(&count);
                    indices.assign(elements, elements + count);
                    io.EndReadField();
                }
                io.EndReadBlock();
            }
            io.EndReadBlock();
        }
        io.EndReadField();
        result.values.push_back(values);
        result.indices.push_back(indices);
    }
    // The status is copied before Close, so it reflects the reads alone.
    result.code = status.GetCode();
    result.message = status.GetErrorString();
    io.Close();
    return result;
}

TEST(VykInflateAheadThreads, ArraysMadeAheadReadAsTheirOwnStreamsAtEveryLevel)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const Bytes image = WriteFile(wide);
        // The second pass takes each item's doubles away before the reader gets to them, and the
        // results must still be the same.
        for (const bool check : {false, true}) {
            const ReadBack read = Read(image, wide, true, check);
            EXPECT_EQ(read.code, 0) << read.message;
            ASSERT_EQ(read.values.size(), static_cast<size_t>(kItems));
            for (int item = 0; item < kItems; ++item) {
                EXPECT_EQ(read.values[static_cast<size_t>(item)], Values(item));
                EXPECT_EQ(read.indices[static_cast<size_t>(item)], Indices(item));
            }
        }
    }
}

TEST(VykInflateAheadThreads, ADamagedStreamReadsAsWithoutWorkers)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        Bytes image = WriteFile(wide);
        // Flip a byte in the middle of the third item's stream of doubles.
        const Bytes stream = StreamOf(Values(2));
        const auto found = std::search(image.begin(), image.end(), stream.begin(), stream.end());
        // A failed search would leave the end iterator, and the write below would then go outside
        // the image.
        ASSERT_NE(found, image.end());
        // XOR with a nonzero value is certain to change the byte, which assigning a constant would
        // not be.
        found[static_cast<ptrdiff_t>(stream.size() / 2)] ^= 0x5a;
        const ReadBack plain = Read(image, wide, false);
        const ReadBack ahead = Read(image, wide, true);
        // The plain read has to fail first; otherwise equal results would say nothing about
        // damaged streams.
        EXPECT_NE(plain.code, 0);
        EXPECT_EQ(ahead.code, plain.code);
        EXPECT_EQ(ahead.message, plain.message);
        EXPECT_EQ(ahead.values, plain.values);
        EXPECT_EQ(ahead.indices, plain.indices);
        EXPECT_TRUE(ahead.values[2].empty());
        // The item after the damaged one still reads in full, so the error does not stop the loop.
        EXPECT_EQ(ahead.values[3], Values(3));
    }
}

} // namespace vyk_inflate_ahead_test
