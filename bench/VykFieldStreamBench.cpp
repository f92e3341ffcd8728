// Throughput of the field IO's stream layer on 10 million doubles (80 MB):
// raw write and read through a growable memory file against memcpy, and
// deflate and inflate through VykCompressor against zlib's one-shot
// compress2 and uncompress, all at level 1.
#include "vyksdk/iocore/field/VykCompression.h"
#include "vyksdk/iocore/field/VykMemoryFile.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vyk_field_stream_bench {

constexpr size_t kDoubles = 10000000;
// 80,000,000 bytes, small enough that both this and the element count fit the int32_t casts passed
// to VykCompressor.
constexpr size_t kBytes = kDoubles * sizeof(double);

// Coordinates of a smooth surface on a grid, rounded as exported meshes
// often are: realistic, partly compressible values.
const std::vector<double>& Values()
{
    // Filled on the first call and shared by every benchmark afterwards, so they all work on
    // identical bytes.
    static const std::vector<double> values = [] {
        std::vector<double> v(kDoubles);
        for (size_t i = 0; i < kDoubles; ++i) {
            const double x = static_cast<double>(i % 3000) * 0.01;
            const double y = static_cast<double>(i / 3000) * 0.01;
            // Scaling by 1024, rounding and dividing back leaves multiples of 1/1024, so a value
            // needs at most 17 significant bits and the low mantissa bits are zero, which gives
            // deflate something to shrink. For i = 3001, x and y are both 0.01, the product is
            // about 0.99993, times 1024 rounds to 1024, and the stored value is exactly 1.0.
            v[i] = std::round((std::sin(x) * std::cos(y) * 100.0) * 1024.0) / 1024.0;
        }
        return v;
    }();
    return values;
}

// Keeps compressed bytes in one preallocated block.
class BlockSink : public VykCompressionSink
{
public:
    // Holds a reference, so the vector must outlive the sink and already be sized for the whole
    // stream: Write never resizes it.
    explicit BlockSink(std::vector<uint8_t>& block) : mBlock(block) {}
    int32_t Write(const void* data, uint32_t length) override
    {
        // Successive calls append, each starting where the last one ended.
        std::memcpy(mBlock.data() + mLength, data, length);
        mLength += length;
        return static_cast<int32_t>(length);
    }
    // Bytes stored so far. A new sink starts again at 0 and overwrites the block from its
    // beginning.
    size_t mLength = 0;

private:
    std::vector<uint8_t>& mBlock;
};

// One level-1 zlib stream made on first use, so both inflate benchmarks unpack the same input.
const std::vector<uint8_t>& Compressed()
{
    static const std::vector<uint8_t> compressed = [] {
        std::vector<uint8_t> out(compressBound(kBytes));
        uLongf length = static_cast<uLongf>(out.size());
        // length goes in as the capacity and comes back as the stream's real size; the resize then
        // makes size() usable as the input length.
        compress2(out.data(), &length, reinterpret_cast<const Bytef*>(Values().data()), kBytes, 1);
        out.resize(length);
        return out;
    }();
    return compressed;
}

// Writes the array in pieces of state.range(0) bytes into a file that starts
// with a one-byte block, as the field IO's memory files do.
void RawWriteGrowableMemoryFile(benchmark::State& state)
{
    const size_t piece = static_cast<size_t>(state.range(0));
    // Calling Values() here builds the array before timing starts.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(Values().data());
    for (auto _ : state) {
        // A new file for each iteration, so growth from one byte to 80 MB is part of the measured
        // time.
        VykGrowableMemoryFile file(VykMalloc(1), 0);
        // The last piece is cut to what remains: with 65,536-byte pieces, 1,220 full writes cover
        // 79,953,920 bytes and the last one carries 46,080.
        for (size_t offset = 0; offset < kBytes; offset += piece)
            file.Write(bytes + offset, piece < kBytes - offset ? piece : kBytes - offset);
        void* block = nullptr;
        // Asks the file for its current block, since the one-byte block passed in may have been
        // replaced during growth. The block is freed here, after Close.
        file.GetMemoryBuffer(&block, nullptr);
        benchmark::DoNotOptimize(block);
        file.Close();
        VykFree(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
// One double per call (10 million calls), 64 KiB pieces, and the whole array in a single call.
BENCHMARK(RawWriteGrowableMemoryFile)->Arg(8)->Arg(65536)->Arg(kBytes)->Unit(benchmark::kMillisecond);

// The same writes over a block already grown by an earlier pass: the cost of
// the stream layer without the system's page faults.
void RawWriteGrowableMemoryFileReused(benchmark::State& state)
{
    const size_t piece = static_cast<size_t>(state.range(0));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(Values().data());
    VykGrowableMemoryFile file(VykMalloc(1), 0);
    // This untimed pass grows the block to full size.
    file.Write(bytes, kBytes);
    for (auto _ : state) {
        // Without going back to the start, each pass would write past the previous one and grow
        // the file again.
        file.Seek(0, 0);
        for (size_t offset = 0; offset < kBytes; offset += piece)
            file.Write(bytes + offset, piece < kBytes - offset ? piece : kBytes - offset);
        // Makes the compiler treat the written memory as observed, so the copies can't be dropped.
        benchmark::ClobberMemory();
    }
    void* block = nullptr;
    file.GetMemoryBuffer(&block, nullptr);
    file.Close();
    VykFree(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(RawWriteGrowableMemoryFileReused)->Arg(8)->Arg(65536)->Arg(kBytes)->Unit(benchmark::kMillisecond);

void RawReadGrowableMemoryFile(benchmark::State& state)
{
    const size_t piece = static_cast<size_t>(state.range(0));
    void* block = VykMalloc(kBytes);
    std::memcpy(block, Values().data(), kBytes);
    // The length is kBytes because the block already holds the data; the write benchmarks pass 0
    // for an empty one.
    VykGrowableMemoryFile file(block, kBytes);
    // The vector zero-fills its storage, so the target pages are touched before the timed reads.
    std::vector<double> out(kDoubles);
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data());
    for (auto _ : state) {
        file.Seek(0, 0);
        for (size_t offset = 0; offset < kBytes; offset += piece)
            file.Read(target + offset, piece < kBytes - offset ? piece : kBytes - offset);
        benchmark::DoNotOptimize(out.data());
    }
    file.Close();
    VykFree(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(RawReadGrowableMemoryFile)->Arg(8)->Arg(65536)->Arg(kBytes)->Unit(benchmark::kMillisecond);

// The floors: one copy of the 80 MB into a fresh block, and into a block
// already touched.
void MemcpyFreshBlock(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = VykMalloc(kBytes);
        std::memcpy(block, Values().data(), kBytes);
        benchmark::DoNotOptimize(block);
        VykFree(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(MemcpyFreshBlock)->Unit(benchmark::kMillisecond);

void MemcpyReusedBlock(benchmark::State& state)
{
    std::vector<double> out(kDoubles);
    for (auto _ : state) {
        std::memcpy(out.data(), Values().data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(MemcpyReusedBlock)->Unit(benchmark::kMillisecond);

void DeflateVykCompressor(benchmark::State& state)
{
    std::vector<uint8_t> out(compressBound(kBytes));
    size_t length = 0;
    for (auto _ : state) {
        // Sink and compressor are rebuilt each iteration, so the handle's setup counts, while the
        // output block is reused.
        BlockSink sink(out);
        VykCompressor handle;
        handle.SetLevel(1);
        handle.Compress(&sink, Values().data(), static_cast<int32_t>(kDoubles), 8, 0, 1);
        // Copied out because the sink ends with the iteration and the ratio is computed after the
        // loop.
        length = sink.mLength;
    }
    // Counts uncompressed bytes, which keeps the rate comparable with the memcpy and zlib figures.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    state.counters["ratio"] = static_cast<double>(kBytes) / static_cast<double>(length);
}
BENCHMARK(DeflateVykCompressor)->Unit(benchmark::kMillisecond);

void DeflateZlibCompress2(benchmark::State& state)
{
    std::vector<uint8_t> out(compressBound(kBytes));
    uLongf length = 0;
    for (auto _ : state) {
        // compress2 overwrites length with the compressed size, so the capacity must be restored
        // before each call.
        length = static_cast<uLongf>(out.size());
        compress2(out.data(), &length, reinterpret_cast<const Bytef*>(Values().data()), kBytes, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    state.counters["ratio"] = static_cast<double>(kBytes) / static_cast<double>(length);
}
BENCHMARK(DeflateZlibCompress2)->Unit(benchmark::kMillisecond);

void InflateVykCompressor(benchmark::State& state)
{
    // Fetched before the loop, which keeps the one-time compression out of the inflate timing.
    const std::vector<uint8_t>& packed = Compressed();
    std::vector<double> out(kDoubles);
    for (auto _ : state) {
        VykMemoryCompressionSink sink(out.data(), kBytes);
        VykCompressor handle;
        benchmark::DoNotOptimize(handle.Inflate(&sink, packed.data(), static_cast<int32_t>(packed.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(InflateVykCompressor)->Unit(benchmark::kMillisecond);

void InflateZlibUncompress(benchmark::State& state)
{
    const std::vector<uint8_t>& packed = Compressed();
    std::vector<double> out(kDoubles);
    for (auto _ : state) {
        // Reset each time for the same reason as in compression: uncompress reads it as capacity
        // and writes back the inflated size.
        uLongf length = kBytes;
        benchmark::DoNotOptimize(uncompress(reinterpret_cast<Bytef*>(out.data()), &length, packed.data(),
                                            static_cast<uLong>(packed.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(InflateZlibUncompress)->Unit(benchmark::kMillisecond);

} // namespace vyk_field_stream_bench
