// Throughput of whole arrays through the field interface to and from memory
// files: 1 million doubles in an ASCII file (figures in bytes of text), and 10
// million doubles (80 MB) in a binary file, raw and deflated at level 1,
// against zlib's one-shot compress2 and uncompress and a plain memcpy.
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vyk_field_array_bench {

constexpr size_t kAsciiDoubles = 1000000;
constexpr size_t kBinaryDoubles = 10000000;
constexpr size_t kBinaryBytes = kBinaryDoubles * sizeof(double);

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

// Binary: range(0) is 1 for a deflated array. Figures in bytes of doubles.
void BinaryWrite(benchmark::State& state)
{
    int64_t size = 0;
    for (auto _ : state) {
        Image image = WriteImage(true, kBinaryDoubles, state.range(0) != 0);
        size = image.size;
        VykFree(image.block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBinaryBytes));
    state.counters["ratio"] = static_cast<double>(kBinaryBytes) / static_cast<double>(size);
}
BENCHMARK(BinaryWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BinaryRead(benchmark::State& state)
{
    Image image = WriteImage(true, kBinaryDoubles, state.range(0) != 0);
    for (auto _ : state) {
        if (ReadImage(image) != static_cast<int32_t>(kBinaryDoubles))
            state.SkipWithError("array not read back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBinaryBytes));
    VykFree(image.block);
}
BENCHMARK(BinaryRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ZlibCompress2(benchmark::State& state)
{
    std::vector<uint8_t> out(compressBound(kBinaryBytes));
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        compress2(out.data(), &length, reinterpret_cast<const Bytef*>(Values().data()), kBinaryBytes, 1);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBinaryBytes));
}
BENCHMARK(ZlibCompress2)->Unit(benchmark::kMillisecond);

void ZlibUncompress(benchmark::State& state)
{
    std::vector<uint8_t> packed(compressBound(kBinaryBytes));
    uLongf packedLength = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(Values().data()), kBinaryBytes, 1);
    std::vector<double> out(kBinaryDoubles);
    for (auto _ : state) {
        uLongf length = kBinaryBytes;
        uncompress(reinterpret_cast<Bytef*>(out.data()), &length, packed.data(), packedLength);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBinaryBytes));
}
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);

void Memcpy(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = VykMalloc(kBinaryBytes);
        std::memcpy(block, Values().data(), kBinaryBytes);
        benchmark::DoNotOptimize(block);
        VykFree(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBinaryBytes));
}
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

} // namespace vyk_field_array_bench
