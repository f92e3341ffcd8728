/*
 * Drives a compressor handle with arrays, whole or in pieces, contiguous or strided, and checks
 * the stored stream with zlib's own inflate and with the handle's. Output goes to a sink: a vector
 * with a byte limit, a fixed memory block or a chained file. The return values carry the outcome:
 * deflating counts the bytes the sink took, inflating counts the compressed bytes used up, a
 * refused call gives 0 and a failed stream gives a negative value. The allocation hooks and their
 * counters are global, so the tests that swap the hooks put the earlier ones back before checking
 * the counters.
 */
#include "vyksdk/iocore/field/VykCompression.h"

#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykMemoryFile.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vyk_compression_test {

// Collects what a compressor hands out; accepts at most limit bytes in all.
class VectorSink : public VykCompressionSink
{
public:
    // The default limit is never reached in practice, so only a sink given an explicit limit
    // refuses bytes.
    explicit VectorSink(size_t limit = SIZE_MAX) : mLimit(limit) {}
    // Refusal shows as a return value below length, and the part that fits is still kept. With a
    // limit of 70000 and 65536 bytes held, a piece of 65536 adds 4464 bytes and returns 4464; the
    // next one returns 0.
    int32_t Write(const void* data, uint32_t length) override
    {
        ++mPieces;
        mLargestPiece = std::max<size_t>(mLargestPiece, length);
        // The subtraction cannot wrap: take is capped by the room left, so mBytes never grows past
        // mLimit.
        const size_t take = std::min<size_t>(length, mLimit - mBytes.size());
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), bytes, bytes + take);
        return static_cast<int32_t>(take);
    }
    std::vector<uint8_t> mBytes;
    // Counts over the sink's whole life, not per call to Write.
    size_t mLimit;
    int mPieces = 0;
    // Measures the length offered, not the part accepted, so it shows the compressor's piece size
    // even when the sink is full.
    size_t mLargestPiece = 0;
};

// Doubles that look like mesh coordinates: partly compressible.
std::vector<uint8_t> SampleBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The index steps in bytes, so the sine's argument grows by 0.008 per double. Flooring to
    // whole numbers and dividing by 64 leaves the low mantissa bytes zero, which gives deflate
    // something to shorten.
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const double value = std::floor(std::sin(static_cast<double>(i) * 0.001) * 1000.0) / 64.0;
        std::memcpy(&bytes[i], &value, 8);
    }
    // Fills what is left when size is no multiple of 8. For 69996 bytes the doubles end at 69992
    // and the last four bytes become 104 to 107, the low bytes of their indexes.
    for (size_t i = size - size % 8; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// The items of a strided array laid end to end: what inflating must give.
std::vector<uint8_t> Gather(const std::vector<uint8_t>& data, int count, int itemSize, int stride)
{
    // A stride of 0 means items lie back to back. A stride below itemSize repeats bytes: 500 items
    // of 16 bytes, 8 apart, span 4008 source bytes but gather to 8000.
    std::vector<uint8_t> out;
    const int step = stride == 0 ? itemSize : stride;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), data.begin() + i * step, data.begin() + i * step + itemSize);
    return out;
}

// zlib's own one-shot inflate, to check the stream independently.
std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& compressed, size_t expectedSize)
{
    // The spare byte lets a stream that yields one byte too many come back with its true, wrong
    // length. Longer output makes uncompress fail and gives an empty vector, which also differs
    // from the non-empty data the callers expect.
    std::vector<uint8_t> out(expectedSize + 1);
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &length, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

// Makes streams without the compressor under test, so inflating is checked on its own.
// compressBound gives the worst-case size; length goes into compress2 as the capacity and comes
// out as the stream's size.
std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& bytes, int level)
{
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(bytes.size())));
    uLongf length = static_cast<uLongf>(out.size());
    EXPECT_EQ(compress2(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()), level), Z_OK);
    out.resize(length);
    return out;
}

// A running sum that no free lowers, so it bounds everything requested since the last reset, not
// the peak in use.
size_t gAllocatedBytes = 0;
void* CountingMalloc(size_t size)
{
    gAllocatedBytes += size;
    return std::malloc(size);
}

// Blocks taken through the hooks and not yet given back.
int gOutstanding = 0;
// The counter is a plain int, so this pair of hooks suits only tests that allocate from one
// thread.
void* TrackingMalloc(size_t size)
{
    ++gOutstanding;
    return std::malloc(size);
}
// Freeing null is legal and matches no allocation, so counting it would push the balance below
// zero and could hide a leaked block.
void TrackingFree(void* block)
{
    if (block)
        --gOutstanding;
    std::free(block);
}

} // namespace vyk_compression_test

using vyk_compression_test::Gather;
using vyk_compression_test::SampleBytes;
using vyk_compression_test::VectorSink;

// Covers the size threshold and the level setter, both without compressing anything.
TEST(VykCompression, CompressesOnlyArraysOfAtLeast1024BytesAndKeepsValidLevels)
{
    struct Case {
        uint32_t count;
        uint32_t elementSize;
        uint32_t components;
        bool expected;
    };
    // The total size decides, not the count: 255 x 4 = 1020 stays raw, 256 x 4 = 1024 is
    // compressed, and 43 x 8 x 3 = 1032 passes only because the components are multiplied in.
    const Case cases[] = {
        {255, 4, 1, false}, {256, 4, 1, true}, {128, 8, 1, true}, {43, 8, 3, true},
        {0, 8, 3, false},   {1, 1024, 1, true}, {1, 1023, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VykCompressor::ShouldCompress(nullptr, c.count, c.elementSize, 0, c.components), c.expected)
            << c.count << " x " << c.elementSize << " x " << c.components;

    // One handle goes through all the rows, so their order matters: 10 is ignored and leaves the 1
    // set before it, and 4000000000 leaves the 0. That last value would be negative as an int32_t,
    // so a signed test against 9 alone would let it in.
    VykCompressor handle;
    EXPECT_EQ(handle.GetLevel(), 3);
    const struct {
        uint32_t set;
        int32_t expected;
    } levels[] = {{1, 1}, {10, 1}, {9, 9}, {0, 0}, {4000000000u, 0}};
    for (const auto& level : levels) {
        handle.SetLevel(level.set);
        EXPECT_EQ(handle.GetLevel(), level.expected) << "after SetLevel(" << level.set << ")";
    }
}

// Contiguous and strided arrays, every feeding path, at the levels the VYK
// writer uses; the stream must be plain zlib and inflate back exactly.
TEST(VykCompression, ArraysRoundTripExactlyThroughEveryFeedingPath)
{
    struct Case {
        const char* what;
        int count;
        int elementSize;
        int components;
        int stride;
        uint32_t level;
    };
    const Case cases[] = {
        {"bytes, contiguous", 300000, 1, 1, 0, 1},
        {"doubles, contiguous", 40000, 8, 1, 0, 3},
        {"vectors, stride equal to the item", 5000, 8, 3, 24, 9},
        {"16 doubles 32 bytes apart: one batch", 16, 8, 1, 32, 1},
        {"small items over several batches", 10000, 1, 3, 7, 1},
        {"large items fed one by one", 20, 1024, 2, 4096, 1},
        {"stride below the item: overlapping items", 500, 4, 4, 8, 0},
    };
    for (const Case& c : cases) {
        const int itemSize = c.elementSize * c.components;
        const int step = c.stride == 0 ? itemSize : c.stride;
        // Nothing follows the last item, not even its stride padding: 16 doubles 32 bytes apart
        // take 15 x 32 + 8 = 488 bytes, not 512. A compressor that copied whole strides would read
        // past the end.
        const std::vector<uint8_t> data = SampleBytes(static_cast<size_t>((c.count - 1) * step + itemSize));
        const std::vector<uint8_t> expected = Gather(data, c.count, itemSize, c.stride);

        VykCompressor deflater;
        deflater.SetLevel(c.level);
        VectorSink sink;
        const int32_t written = deflater.Compress(&sink, data.data(), c.count, c.elementSize, c.stride, c.components);
        ASSERT_GT(written, 0) << c.what;
        EXPECT_EQ(static_cast<size_t>(written), sink.mBytes.size()) << c.what;
        // The compressor must hand its output on in pieces of at most 64 KiB, however large the
        // array is.
        EXPECT_LE(sink.mLargestPiece, 65536u) << c.what;
        EXPECT_FALSE(deflater.HasDeflateStream()) << c.what;
        EXPECT_EQ(vyk_compression_test::ZlibInflate(sink.mBytes, expected.size()), expected) << c.what;

        // Inflating gives the bytes back into a block of exactly their size.
        std::vector<uint8_t> out(expected.size() + 32, 0xEE);
        // The sink is told the exact size although the vector has 32 bytes more, so output that
        // just fits must not be mistaken for an overflow.
        VykMemoryCompressionSink target(out.data(), expected.size());
        VykCompressor inflater;
        // The result is the compressed length consumed; the inflated size has to be asked of the
        // sink.
        EXPECT_EQ(inflater.Inflate(&target, sink.mBytes.data(), written), written) << c.what;
        EXPECT_EQ(target.GetLength(), expected.size()) << c.what;
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), expected.size()), 0) << c.what;
        EXPECT_FALSE(inflater.HasInflateStream());
    }
}

TEST(VykCompression, CompressesIntoAChainedFile)
{
    const std::vector<uint8_t> data = SampleBytes(100000);
    VykChainedFile file;
    // The file starts on a heap block from VykMalloc with a content size of 0, and grows as it is
    // written.
    ASSERT_TRUE(file.OpenMemory(VykMalloc(1), 0));
    ASSERT_EQ(file.Write("head", 4), 4u);
    VykFileCompressionSink sink(&file);
    VykCompressor handle;
    // 12500 elements of 8 bytes are the whole 100000 bytes, with stride 0 for contiguous data.
    const int32_t written = handle.Compress(&sink, data.data(), 12500, 8, 0, 1);
    ASSERT_GT(written, 0);
    void* block = nullptr;
    int64_t size = 0;
    // The buffer must be fetched while the file is open. Close leaves it to the caller, who frees
    // it with VykFree afterwards.
    file.GetMemoryBuffer(&block, &size);
    ASSERT_EQ(size, 4 + written);
    const std::vector<uint8_t> stored(static_cast<uint8_t*>(block) + 4, static_cast<uint8_t*>(block) + size);
    EXPECT_EQ(vyk_compression_test::ZlibInflate(stored, data.size()), data);
    file.Close();
    VykFree(block);
}

TEST(VykCompression, AChainedMemoryFileHoldsTheSameStreamWhereverItIsWritten)
{
    // In place at the end of the memory file, or through copies when the
    // position is inside it: the stored stream is the same either way.
    const std::vector<uint8_t> data = SampleBytes(60000);
    struct Case {
        const char* name;
        int count, itemSize, stride;
        bool atEnd;
    };
    // The strided case stays inside the 60000 bytes: 2499 x 24 + 12 = 59988.
    const Case cases[] = {
        {"contiguous at the end", 7500, 8, 0, true},
        {"strided at the end", 2500, 12, 24, true},
        {"contiguous inside the file", 7500, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorSink reference;
        VykCompressor first;
        // Both handles keep their default level; the streams could not be compared byte for byte
        // if the levels differed.
        const int32_t expected = first.Compress(&reference, data.data(), c.count, c.itemSize, c.stride, 1);
        ASSERT_GT(expected, 0);

        VykChainedFile file;
        ASSERT_TRUE(file.OpenMemory(VykMalloc(1), 0));
        // Inside the file the filler covers the 4 leading bytes, the whole stream and 10 more, so
        // the stream overwrites filler without reaching the end. At the end there are just the 4
        // leading bytes.
        const std::vector<uint8_t> filler(c.atEnd ? 4 : 4 + reference.mBytes.size() + 10, 0xAB);
        ASSERT_EQ(file.Write(filler.data(), filler.size()), filler.size());
        // Offset 4 is the end of the short filler but lies inside the long one; this alone selects
        // the path being tested.
        ASSERT_TRUE(file.Seek(4, 0));
        VykFileCompressionSink sink(&file);
        VykCompressor second;
        EXPECT_EQ(second.Compress(&sink, data.data(), c.count, c.itemSize, c.stride, 1), expected);
        EXPECT_EQ(file.Tell(), 4 + expected);
        void* block = nullptr;
        int64_t size = 0;
        file.GetMemoryBuffer(&block, &size);
        // A stream written inside the file must leave its size alone; one written at the end grows
        // it by exactly the stream's length.
        ASSERT_EQ(size, static_cast<int64_t>(c.atEnd ? 4 + expected : filler.size()));
        const uint8_t* bytes = static_cast<const uint8_t*>(block);
        EXPECT_EQ(std::vector<uint8_t>(bytes + 4, bytes + 4 + expected), reference.mBytes);
        // At the end of the file this range is empty and the check holds trivially; inside, it
        // covers the 10 filler bytes after the stream.
        EXPECT_TRUE(std::all_of(bytes + 4 + expected, bytes + size, [](uint8_t b) { return b == 0xAB; }))
            << "bytes after the stream stay";
        file.Close();
        VykFree(block);
    }
}

// The protocol is reserve, write straight into the room, then commit the bytes really used. Size
// and position move only on the commit.
TEST(VykCompression, AMemoryFileLendsRoomOnlyAtItsEnd)
{
    VykGrowableMemoryFile file(VykMalloc(1), 0);
    ASSERT_EQ(file.Write("abcdef", 6), 6u);
    ASSERT_TRUE(file.Seek(2, 0));
    EXPECT_EQ(file.ReserveAtEnd(100), nullptr) << "position inside the file";
    // The refused reservation left nothing to commit, so even one byte is turned down.
    EXPECT_FALSE(file.CommitAtEnd(1));
    ASSERT_TRUE(file.Seek(6, 0));
    uint8_t* room = file.ReserveAtEnd(100);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(file.GetSize(), 6) << "reserving adds nothing yet";
    std::memcpy(room, "ghi", 3);
    // Added to the size of 6, this count would wrap round to 5, so a check on the sum would accept
    // it. The refusal also keeps the reservation alive, as the commit of 3 that follows shows.
    EXPECT_FALSE(file.CommitAtEnd(UINT64_MAX)) << "more than was reserved";
    EXPECT_TRUE(file.CommitAtEnd(3));
    EXPECT_EQ(file.GetSize(), 9);
    EXPECT_EQ(file.Tell(), 9);
    void* block = nullptr;
    int64_t size = 0;
    file.GetMemoryBuffer(&block, &size);
    EXPECT_EQ(std::string(static_cast<char*>(block), static_cast<size_t>(size)), "abcdefghi");
    file.Close();
    EXPECT_EQ(file.ReserveAtEnd(1), nullptr) << "closed";
    VykFree(block);
}

TEST(VykCompression, PiecewiseDeflateMakesOneStreamAndOneStreamAtATime)
{
    const std::vector<uint8_t> data = SampleBytes(90000);
    VykCompressor handle;
    handle.SetLevel(1);
    VectorSink sink;
    // The stream belongs to the handle and is passed back with each call; the handle allows one
    // deflate stream at a time.
    VykCompressorStream* stream = handle.BeginDeflate();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(handle.BeginDeflate(), nullptr) << "a second deflate stream is refused";
    VectorSink unused;
    EXPECT_EQ(handle.Compress(&unused, data.data(), 10, 1, 0, 1), 0) << "Compress is refused too";
    int64_t total = 0;
    for (int piece = 0; piece < 3; ++piece) {
        const int32_t got = handle.DeflateData(stream, &sink, data.data() + piece * 30000, 30000, 1, 0, 1);
        // Zero is no failure here: zlib may hold a piece's output back until later input or the
        // end of the stream.
        ASSERT_GE(got, 0);
        total += got;
    }
    VykCompressor other;
    // The refused calls must not touch the stream or the sink, because the right handle finishes
    // the same stream below and the byte total still has to match.
    EXPECT_EQ(other.DeflateData(stream, &sink, data.data(), 10, 1, 0, 1), 0) << "not that handle's stream";
    EXPECT_EQ(other.EndDeflate(stream, &sink), 0);
    // Ending flushes what zlib still holds and writes the checksum, so it must produce bytes, and
    // they count towards the total.
    const int32_t last = handle.EndDeflate(stream, &sink);
    ASSERT_GT(last, 0);
    total += last;
    EXPECT_EQ(static_cast<size_t>(total), sink.mBytes.size());
    EXPECT_EQ(vyk_compression_test::ZlibInflate(sink.mBytes, data.size()), data);
    EXPECT_NE(handle.BeginDeflate(), nullptr) << "a new stream may start after the end";
}

TEST(VykCompression, IncrementalInflateTakesThePiecesInTurn)
{
    const std::vector<uint8_t> data = SampleBytes(70000);
    const std::vector<uint8_t> packed = vyk_compression_test::ZlibDeflate(data, 6);
    VykCompressor handle;
    VykCompressorStream* stream = handle.BeginInflate();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(handle.BeginInflate(), nullptr);
    VectorSink sink;
    size_t offset = 0;
    while (offset < packed.size()) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(1000, packed.size() - offset));
        // The last flag says that the stream must end within this piece; earlier pieces may stop
        // anywhere, even in the middle of a code.
        const bool last = offset + piece == packed.size();
        const int32_t got = handle.InflateData(stream, &sink, packed.data() + offset, piece, last);
        ASSERT_EQ(got, static_cast<int32_t>(piece));
        offset += piece;
    }
    EXPECT_EQ(sink.mBytes, data);
    EXPECT_FALSE(handle.HasInflateStream()) << "the ended stream is released";

    VykCompressor cut;
    stream = cut.BeginInflate();
    VectorSink ignored;
    // Only the final checksum byte is missing, so all the data may have reached the sink by now.
    // Output received is therefore no proof of success; only the return value is.
    EXPECT_LT(cut.InflateData(stream, &ignored, packed.data(), static_cast<uint32_t>(packed.size() - 1), true), 0)
        << "a stream that must end but does not";
}

TEST(VykCompression, CorruptOrCutInputFailsCleanly)
{
    const std::vector<uint8_t> data = SampleBytes(50000);
    const std::vector<uint8_t> packed = vyk_compression_test::ZlibDeflate(data, 1);
    std::vector<uint8_t> flipped = packed;
    flipped[packed.size() / 2] ^= 0x5A;
    std::vector<uint8_t> badChecksum = packed;
    // The last byte belongs to the stream's checksum, so everything inflates correctly before the
    // mismatch is found.
    badChecksum.back() ^= 1;
    std::vector<uint8_t> garbage(400);
    // The first two bytes come out as 11 and 48, which fail the zlib header check, so this input
    // is refused at once.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> trailing = packed;
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5});

    struct Case {
        const char* what;
        std::vector<uint8_t> input;
        size_t capacity; // of the output block
        int32_t expected;
    };
    // Trailing bytes are no error at this level: the result is the stream's own length, 5 less
    // than the input's. A caller that wants an exact fit has to compare the two.
    const Case cases[] = {
        {"cut short by one byte", std::vector<uint8_t>(packed.begin(), packed.end() - 1), data.size(), -1},
        {"cut in half", std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2), data.size(), -1},
        {"a flipped byte", flipped, data.size(), -1},
        {"a wrong checksum", badChecksum, data.size(), -1},
        {"not a zlib stream", garbage, data.size(), -1},
        {"more output than the block holds", packed, data.size() - 1, -1},
        {"trailing bytes after the stream", trailing, data.size(), static_cast<int32_t>(packed.size())},
    };
    for (const Case& c : cases) {
        // Guard bytes after the block must survive whatever the input says.
        std::vector<uint8_t> out(c.capacity + 64, 0xEE);
        VykMemoryCompressionSink sink(out.data(), c.capacity);
        VykCompressor handle;
        EXPECT_EQ(handle.Inflate(&sink, c.input.data(), static_cast<int32_t>(c.input.size())), c.expected)
            << c.what;
        EXPECT_LE(sink.GetLength(), c.capacity) << c.what;
        for (size_t i = c.capacity; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE) << c.what << ": byte " << i << " written past the block";
        if (c.expected < 0) {
            // The failed stream stays in the handle, which refuses more work.
            EXPECT_EQ(handle.Inflate(&sink, packed.data(), static_cast<int32_t>(packed.size())), 0) << c.what;
        }
    }

    VykCompressor handle;
    VectorSink sink;
    // A null pointer or a length of zero or less is refused with 0, which keeps a bad argument
    // apart from the -1 of a bad stream.
    EXPECT_EQ(handle.Inflate(&sink, nullptr, 10), 0);
    EXPECT_EQ(handle.Inflate(&sink, packed.data(), 0), 0);
    EXPECT_EQ(handle.Inflate(&sink, packed.data(), -5), 0);
    EXPECT_EQ(handle.Compress(&sink, nullptr, 10, 1, 0, 1), 0);
    EXPECT_EQ(handle.Compress(&sink, data.data(), 0, 1, 0, 1), 0);
}

TEST(VykCompression, ASinkThatRefusesBytesFailsTheDeflate)
{
    const std::vector<uint8_t> data = SampleBytes(400000);
    VykCompressor handle;
    handle.SetLevel(0); // stored blocks: the output is larger than one buffer
    VectorSink sink(70000);
    // The negated count includes the part of a piece that the sink took before it was full, so the
    // caller knows how much of its output is the broken stream.
    const int32_t result = handle.Compress(&sink, data.data(), 400000, 1, 0, 1);
    EXPECT_LT(result, 0);
    EXPECT_EQ(static_cast<size_t>(-result), sink.mBytes.size()) << "the bytes accepted, negated";
    EXPECT_FALSE(handle.HasDeflateStream()) << "the failed stream is ended";
}

// A small stream that inflates to far more than the block: the work stays
// bounded by the stream buffers, whatever the stream claims.
TEST(VykCompression, InflatingIntoAFixedBlockNeverAllocatesForTheOutput)
{
    // 2 MiB of zeros against a block of 4096 bytes: 512 times more output than there is room for.
    const std::vector<uint8_t> zeros(2 << 20, 0);
    const std::vector<uint8_t> packed = vyk_compression_test::ZlibDeflate(zeros, 9);
    ASSERT_LT(packed.size(), 10000u);
    const VykMallocHandler previous = VykGetMallocHandler();
    vyk_compression_test::gAllocatedBytes = 0;
    // Only the allocation hook is swapped, so the free hook in force has to accept blocks from
    // std::malloc.
    VykSetMallocHandler(vyk_compression_test::CountingMalloc);
    std::vector<uint8_t> out(4096);
    VykMemoryCompressionSink sink(out.data(), out.size());
    int32_t result = 0;
    {
        VykCompressor handle;
        result = handle.Inflate(&sink, packed.data(), static_cast<int32_t>(packed.size()));
    }
    VykSetMallocHandler(previous);
    EXPECT_EQ(result, -1);
    EXPECT_GT(vyk_compression_test::gAllocatedBytes, 0u) << "zlib's blocks come through the hooks";
    // Far below the 2 MiB of output, so a buffer sized by the inflated data would break the bound.
    EXPECT_LT(vyk_compression_test::gAllocatedBytes, 150000u);
}

// Whatever way a stream ends, destroying the handle gives back every block,
// zlib's own included; a stream whose distance code is invalid among them.
TEST(VykCompression, DestroyingTheHandleReleasesEveryStream)
{
    const std::vector<uint8_t> data = SampleBytes(20000);
    const std::vector<uint8_t> packed = vyk_compression_test::ZlibDeflate(data, 1);
    // A fixed-code block whose first match uses distance code 30.
    const std::vector<uint8_t> invalidDistance = {0x78, 0x01, 0x03, 0x3E, 0, 0, 0, 0, 0, 0};
    // Each run leaves the handle in a different state: finished, failed or still open. Its sink is
    // a local that dies before the handle does, so the destructor must not write to it.
    struct Case {
        const char* what;
        std::function<void(VykCompressor&)> run;
    };
    const Case cases[] = {
        {"a valid inflate",
         [&](VykCompressor& h) {
             VectorSink sink;
             EXPECT_GT(h.Inflate(&sink, packed.data(), static_cast<int32_t>(packed.size())), 0);
         }},
        {"an invalid distance code",
         [&](VykCompressor& h) {
             VectorSink sink;
             EXPECT_EQ(h.Inflate(&sink, invalidDistance.data(), static_cast<int32_t>(invalidDistance.size())), -1);
         }},
        {"a cut stream",
         [&](VykCompressor& h) {
             VectorSink sink;
             EXPECT_EQ(h.Inflate(&sink, packed.data(), static_cast<int32_t>(packed.size() / 2)), -1);
         }},
        {"a deflate left unfinished",
         [&](VykCompressor& h) {
             VectorSink sink;
             VykCompressorStream* stream = h.BeginDeflate();
             EXPECT_GE(h.DeflateData(stream, &sink, data.data(), 20000, 1, 0, 1), 0);
         }},
        {"an incremental inflate left unfinished",
         [&](VykCompressor& h) {
             VectorSink sink;
             VykCompressorStream* stream = h.BeginInflate();
             // Without the last flag, stopping after 100 bytes is no error; the stream simply
             // stays open in the handle.
             EXPECT_GT(h.InflateData(stream, &sink, packed.data(), 100, false), 0);
         }},
    };
    for (const Case& c : cases) {
        const VykMallocHandler previousMalloc = VykGetMallocHandler();
        const VykFreeHandler previousFree = VykGetFreeHandler();
        vyk_compression_test::gOutstanding = 0;
        // Both hooks go in before the handle exists, so each block it takes and gives back is
        // counted by the same pair.
        VykSetMallocHandler(vyk_compression_test::TrackingMalloc);
        VykSetFreeHandler(vyk_compression_test::TrackingFree);
        {
            // The inner scope makes the destructor run while the tracking hooks are still set;
            // frees made after they are restored would go uncounted and look like leaks.
            VykCompressor handle;
            c.run(handle);
        }
        VykSetMallocHandler(previousMalloc);
        VykSetFreeHandler(previousFree);
        EXPECT_EQ(vyk_compression_test::gOutstanding, 0) << c.what;
    }
}

// Each thread compresses and inflates with state of its own: threads at
// different levels at once, over arrays small and larger than what a thread
// keeps between arrays, make streams that zlib reads back exactly.
TEST(VykCompression, WholeArraysCompressAndInflateOnSeveralThreadsAtOnce)
{
    const std::vector<uint8_t> small = SampleBytes(40000);
    const std::vector<uint8_t> large = SampleBytes(9 << 20);
    const uint32_t levels[] = {1, 6, 9, 0};
    // Each thread writes only its own element, and the main thread reads them after the joins, so
    // no lock is needed. A std::vector<bool> would not do, as its elements can share a byte.
    bool ok[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The loop variable is captured by value because it changes while the threads run. The
        // rest is captured by reference and outlives them thanks to the joins.
        threads.emplace_back([&, t] {
            bool good = true;
            for (int round = 0; round < 3; ++round) {
                // Threads 0 and 1 go small, large, small, so the last round shows that the 9 MiB
                // array left nothing behind that spoils a later one. Threads 2 and 3 stay with the
                // small array.
                const std::vector<uint8_t>& data = round == 1 && t < 2 ? large : small;
                VykCompressor handle;
                handle.SetLevel(levels[t]);
                VectorSink sink;
                const int32_t written = handle.Compress(&sink, data.data(), static_cast<int32_t>(data.size()), 1, 0, 1);
                good = good && written > 0 && static_cast<size_t>(written) == sink.mBytes.size();
                good = good && sink.mLargestPiece <= 65536u;
                good = good && vyk_compression_test::ZlibInflate(sink.mBytes, data.size()) == data;
                std::vector<uint8_t> out(data.size());
                uint64_t produced = 0;
                // The same handle inflates what it has just compressed. The result is the
                // compressed length used, while the inflated size comes back through produced.
                good = good && handle.InflateInto(out.data(), out.size(), sink.mBytes.data(), written, &produced) ==
                                   written;
                good = good && produced == data.size() && out == data;
            }
            ok[t] = good;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(ok[t]) << "thread " << t << " at level " << levels[t];
}
