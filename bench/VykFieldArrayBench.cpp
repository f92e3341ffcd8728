// Throughput of whole arrays through the field interface to and from memory
// files: 1 million doubles in an ASCII file (figures in bytes of text), and
// doubles in a binary file, raw and deflated at level 1, against zlib's
// one-shot compress2 and uncompress, libdeflate's own whole-buffer calls on
// the same bytes, and a plain memcpy. Binary figures come in two sizes:
// 10 million doubles (80 MB), whose blocks the allocator maps afresh every
// time, so the OS's page faults count; and 1 million (8 MB), whose blocks the
// allocator hands back warm, so the SDK's own cost shows.
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vyk_field_array_bench {

constexpr size_t kAsciiDoubles = 1000000;
constexpr size_t kBinaryDoubles = 10000000;
constexpr size_t kWarmDoubles = 1000000;

// Coordinates of a smooth surface on a grid, rounded as exported meshes
// often are: realistic, partly compressible values.
const std::vector<double>& Values()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(kBinaryDoubles);
        for (size_t i = 0; i < kBinaryDoubles; ++i) {
            const double x = static_cast<double>(i % 3000) * 0.01;
            const double y = static_cast<double>(i / 3000) * 0.01;
            v[i] = std::round((std::sin(x) * std::cos(y) * 100.0) * 1024.0) / 1024.0;
        }
        return v;
    }();
    return values;
}

// A file of one field holding count doubles; the memory block and its size.
struct Image {
    void* block = nullptr;
    int64_t size = 0;
};

Image WriteImage(bool binary, size_t count, bool compressed)
{
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    io.SetCompressionEnabled(compressed);
    io.SetCompressionLevel(1);
    VykHeaderInfo info;
    info.fileVersion = 7700;
    Image image;
    if (!io.CreateMemory(nullptr, 0, nullptr, binary, false, &info))
        return image;
    io.BeginWriteField("Values");
    io.WriteDoubleArray(static_cast<int32_t>(count), Values().data(), 1, 0);
    io.EndWriteField();
    io.Close(&image.block, &image.size);
    return image;
}

// Opens the image and reads the array back; the element count.
int32_t ReadImage(const Image& image)
{
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    int32_t count = 0;
    if (io.OpenMemory(image.block, static_cast<uint64_t>(image.size)) && io.BeginReadField("Values"))
        benchmark::DoNotOptimize(io.ReadDoubleArray(&count));
    io.Close();
    return count;
}

void AsciiWrite(benchmark::State& state)
{
    // The values are made once, outside the timed loop.
    benchmark::DoNotOptimize(Values().data());
    int64_t text = 0;
    for (auto _ : state) {
        Image image = WriteImage(false, kAsciiDoubles, false);
        text = image.size;
        VykFree(image.block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text);
}
BENCHMARK(AsciiWrite)->Unit(benchmark::kMillisecond);

void AsciiRead(benchmark::State& state)
{
    Image image = WriteImage(false, kAsciiDoubles, false);
    for (auto _ : state) {
        if (ReadImage(image) != static_cast<int32_t>(kAsciiDoubles))
            state.SkipWithError("array not read back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image.size);
    VykFree(image.block);
}
BENCHMARK(AsciiRead)->Unit(benchmark::kMillisecond);

// Binary: range(0) is 1 for a deflated array, range(1) the number of doubles.
// Figures in bytes of doubles.
void BinaryWrite(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(1));
    benchmark::DoNotOptimize(Values().data());
    int64_t size = 0;
    for (auto _ : state) {
        Image image = WriteImage(true, count, state.range(0) != 0);
        size = image.size;
        VykFree(image.block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * sizeof(double)));
    state.counters["ratio"] = static_cast<double>(count * sizeof(double)) / static_cast<double>(size);
}
BENCHMARK(BinaryWrite)->ArgsProduct({{0, 1}, {kBinaryDoubles, kWarmDoubles}})->Unit(benchmark::kMillisecond);

void BinaryRead(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(1));
    Image image = WriteImage(true, count, state.range(0) != 0);
    for (auto _ : state) {
        if (ReadImage(image) != static_cast<int32_t>(count))
            state.SkipWithError("array not read back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * sizeof(double)));
    VykFree(image.block);
}
BENCHMARK(BinaryRead)->ArgsProduct({{0, 1}, {kBinaryDoubles, kWarmDoubles}})->Unit(benchmark::kMillisecond);

// range(0): the number of doubles.
void ZlibCompress2(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * sizeof(double);
    std::vector<uint8_t> out(compressBound(bytes));
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        compress2(out.data(), &length, reinterpret_cast<const Bytef*>(Values().data()), bytes, 1);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(ZlibCompress2)->Arg(kBinaryDoubles)->Arg(kWarmDoubles)->Unit(benchmark::kMillisecond);

// Into one reused block, as the fairest bound for inflation.
void ZlibUncompress(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * sizeof(double);
    std::vector<uint8_t> packed(compressBound(bytes));
    uLongf packedLength = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(Values().data()), bytes, 1);
    std::vector<uint8_t> out(bytes);
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(bytes);
        uncompress(out.data(), &length, packed.data(), packedLength);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(ZlibUncompress)->Arg(kBinaryDoubles)->Arg(kWarmDoubles)->Unit(benchmark::kMillisecond);

// The same inflation into a block allocated for each read, as a reader that
// hands out a new array must do: the fair reference for a compressed read.
void ZlibUncompressFresh(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * sizeof(double);
    std::vector<uint8_t> packed(compressBound(bytes));
    uLongf packedLength = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(Values().data()), bytes, 1);
    for (auto _ : state) {
        void* block = VykMalloc(bytes);
        uLongf length = static_cast<uLongf>(bytes);
        uncompress(static_cast<Bytef*>(block), &length, packed.data(), packedLength);
        benchmark::DoNotOptimize(block);
        VykFree(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(ZlibUncompressFresh)->Arg(kBinaryDoubles)->Arg(kWarmDoubles)->Unit(benchmark::kMillisecond);

// libdeflate's zlib-framed compression at level 1 with one compressor, into
// a block sized by its bound: one reused block (fresh = 0), the bound for a
// compressed write; or a block allocated for each array (fresh = 1), whose
// pages the stream touches afresh, as a new file image's are.
// range(0): doubles.
void LibdeflateCompress(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * sizeof(double);
    const bool fresh = state.range(1) != 0;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    const size_t bound = libdeflate_zlib_compress_bound(compressor, bytes);
    std::vector<uint8_t> reused(fresh ? 0 : bound);
    size_t length = 0;
    for (auto _ : state) {
        void* block = fresh ? VykMalloc(bound) : reused.data();
        length = libdeflate_zlib_compress(compressor, Values().data(), bytes, block, bound);
        benchmark::DoNotOptimize(block);
        if (fresh)
            VykFree(block);
    }
    libdeflate_free_compressor(compressor);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(length);
}
BENCHMARK(LibdeflateCompress)
    ->ArgsProduct({{kBinaryDoubles, kWarmDoubles}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// libdeflate's inflation, with one decompressor, of its own level-1 stream
// (the one a compressed write stores), into one reused block (fresh = 0) or
// a block allocated for each read (fresh = 1), as a reader that hands out a
// new array must do. range(0): doubles.
void LibdeflateDecompress(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * sizeof(double);
    const bool fresh = state.range(1) != 0;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    std::vector<uint8_t> packed(libdeflate_zlib_compress_bound(compressor, bytes));
    const size_t packedLength =
        libdeflate_zlib_compress(compressor, Values().data(), bytes, packed.data(), packed.size());
    libdeflate_free_compressor(compressor);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::vector<uint8_t> reused(fresh ? 0 : bytes);
    for (auto _ : state) {
        void* block = fresh ? VykMalloc(bytes) : reused.data();
        if (libdeflate_zlib_decompress(decompressor, packed.data(), packedLength, block, bytes, nullptr) !=
            LIBDEFLATE_SUCCESS)
            state.SkipWithError("stream not inflated");
        benchmark::DoNotOptimize(block);
        if (fresh)
            VykFree(block);
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(LibdeflateDecompress)
    ->ArgsProduct({{kBinaryDoubles, kWarmDoubles}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A copy into a block allocated for each copy: at 80 MB mostly page faults.
void Memcpy(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * sizeof(double);
    for (auto _ : state) {
        void* block = VykMalloc(bytes);
        std::memcpy(block, Values().data(), bytes);
        benchmark::DoNotOptimize(block);
        VykFree(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(Memcpy)->Arg(kBinaryDoubles)->Arg(kWarmDoubles)->Unit(benchmark::kMillisecond);

// A copy into one block reused across copies: the memory bandwidth alone.
void MemcpyReused(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * sizeof(double);
    std::vector<uint8_t> block(bytes);
    for (auto _ : state) {
        std::memcpy(block.data(), Values().data(), bytes);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(MemcpyReused)->Arg(kBinaryDoubles)->Arg(kWarmDoubles)->Unit(benchmark::kMillisecond);

} // namespace vyk_field_array_bench
