// Chunk files through qxIffFile8 against fwrite/fread of the same bytes in
// the same run: 256 MB in 1 MB chunks inside groups, and one million chunks
// of 16 bytes. Each benchmark writes a file and reads it back; the bytes per
// second of each pair are compared.
#include "components/iff/qxIffFile.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qx_iff_chunk_bench {

constexpr int64_t kLargeChunk = 1 << 20;
constexpr int kLargeChunks = 256;
// The 256 large chunks are spread over 256 / 16 = 16 groups.
constexpr int kChunksPerGroup = 16;
constexpr int kSmallChunks = 1000000;
constexpr int kSmallSize = 16;

// A scratch file of this process in the temporary directory.
std::string Path(const char* name)
{
    return qxIffTempDirectory() + "/" + name + "-" + std::to_string(VykPlatformProcessId());
}

// Keeps the low byte of i * 131 + 7, giving 7, 138, 13 and so on. As 131 is odd, all 256 byte
// values occur before the pattern repeats.
const std::vector<char>& Payload()
{
    static const std::vector<char> payload = [] {
        std::vector<char> bytes(kLargeChunk);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 131 + 7);
        return bytes;
    }();
    return payload;
}

void IffLargeChunks(benchmark::State& state)
{
    const std::string path = Path("iff-large");
    const std::vector<char>& payload = Payload();
    // Each iteration writes the whole file, closes it, then opens it again for reading, so one
    // pass times both directions.
    for (auto _ : state) {
        qxIffFile8 out;
        out.openPlain(path.c_str(), "w");
        for (int g = 0; g < kLargeChunks / kChunksPerGroup; ++g) {
            out.beginGroup(qxIffTagFOR8, qxIffTag("BULK"));
            for (int c = 0; c < kChunksPerGroup; ++c)
                out.writeChunk(qxIffTag("DATA"), int32_t(kLargeChunk), payload.data());
            out.endGroup();
        }
        out.close();
        qxIffFile8 in;
        in.openPlain(path.c_str(), "r");
        qxIffTag tag;
        qxIffTag type;
        int64_t read = 0;
        // A result of 0 means a group was entered; anything else ends the file. Inside a group,
        // readChunk returns null after the last chunk, and leaveGroup must follow before the next
        // group header can be read.
        while (in.readGroupHeader(&tag, &type) == 0) {
            int32_t size = 0;
            while (const void* data = in.readChunk(&tag, &size)) {
                benchmark::DoNotOptimize(data);
                // Adds up the sizes the reader reports. All groups together must give 268,435,456
                // bytes, so a lost chunk or group shows up as a short read.
                read += size;
            }
            in.leaveGroup();
        }
        if (read != kLargeChunk * kLargeChunks)
            state.SkipWithError("short read");
        in.close();
    }
    // Doubled because each payload byte is written once and read once. Headers are not counted
    // here or in the stdio version.
    state.SetBytesProcessed(state.iterations() * 2 * kLargeChunk * kLargeChunks);
    std::remove(path.c_str());
}

void StdioLargeChunks(benchmark::State& state)
{
    const std::string path = Path("stdio-large");
    const std::vector<char>& payload = Payload();
    // fread copies every chunk into this one buffer, which is allocated before the timing starts.
    std::vector<char> buffer(kLargeChunk);
    char header[16] = {};
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        for (int g = 0; g < kLargeChunks / kChunksPerGroup; ++g) {
            std::fwrite(header, 1, 20, out);
            for (int c = 0; c < kChunksPerGroup; ++c) {
                std::fwrite(header, 1, 16, out);
                std::fwrite(payload.data(), 1, payload.size(), out);
            }
        }
        std::fclose(out);
        FILE* in = std::fopen(path.c_str(), "rb");
        int64_t read = 0;
        for (int g = 0; g < kLargeChunks / kChunksPerGroup; ++g) {
            std::fread(header, 1, 20, in);
            for (int c = 0; c < kChunksPerGroup; ++c) {
                std::fread(header, 1, 16, in);
                // Only payload bytes are added, so the total can be checked against the same
                // figure as in IffLargeChunks.
                read += int64_t(std::fread(buffer.data(), 1, buffer.size(), in));
                benchmark::DoNotOptimize(buffer.data());
            }
        }
        if (read != kLargeChunk * kLargeChunks)
            state.SkipWithError("short read");
        std::fclose(in);
    }
    state.SetBytesProcessed(state.iterations() * 2 * kLargeChunk * kLargeChunks);
    std::remove(path.c_str());
}

void IffSmallChunks(benchmark::State& state)
{
    const std::string path = Path("iff-small");
    // Fifteen characters and the terminating zero fill the 16 bytes exactly.
    const char data[kSmallSize] = "0123456789abcde";
    for (auto _ : state) {
        qxIffFile8 out;
        out.openPlain(path.c_str(), "w");
        // All one million chunks go into a single group, so the cost per chunk dominates. This is
        // also why the reading side enters one group with an if where IffLargeChunks loops.
        out.beginGroup(qxIffTagFOR8, qxIffTag("MANY"));
        for (int c = 0; c < kSmallChunks; ++c)
            out.writeChunk(qxIffTag("SMAL"), kSmallSize, data);
        out.endGroup();
        out.close();
        qxIffFile8 in;
        in.openPlain(path.c_str(), "r");
        qxIffTag tag;
        qxIffTag type;
        int count = 0;
        if (in.readGroupHeader(&tag, &type) == 0) {
            int32_t size = 0;
            while (const void* read = in.readChunk(&tag, &size)) {
                benchmark::DoNotOptimize(read);
                ++count;
            }
        }
        if (count != kSmallChunks)
            state.SkipWithError("short read");
        in.close();
    }
    // Items and not bytes: with 16-byte payloads the handling of each chunk is what matters. Every
    // chunk counts twice, once written and once read.
    state.SetItemsProcessed(state.iterations() * 2 * kSmallChunks);
    std::remove(path.c_str());
}

void StdioSmallChunks(benchmark::State& state)
{
    const std::string path = Path("stdio-small");
    const char data[kSmallSize] = "0123456789abcde";
    char header[16] = {};
    char buffer[kSmallSize];
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(header, 1, 20, out);
        for (int c = 0; c < kSmallChunks; ++c) {
            std::fwrite(header, 1, 16, out);
            std::fwrite(data, 1, kSmallSize, out);
        }
        std::fclose(out);
        FILE* in = std::fopen(path.c_str(), "rb");
        std::fread(header, 1, 20, in);
        int count = 0;
        for (int c = 0; c < kSmallChunks; ++c) {
            std::fread(header, 1, 16, in);
            // Adds 1 only if all 16 bytes arrived, so a file cut short leaves the count below one
            // million and is reported.
            count += std::fread(buffer, 1, kSmallSize, in) == size_t(kSmallSize);
            benchmark::DoNotOptimize(buffer);
        }
        if (count != kSmallChunks)
            state.SkipWithError("short read");
        std::fclose(in);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kSmallChunks);
    std::remove(path.c_str());
}

// Real time is measured so that waiting on the disk counts for both sides of a pair. Each
// benchmark runs for at least two seconds, as a single pass already takes long and few would be
// averaged otherwise.
BENCHMARK(IffLargeChunks)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(StdioLargeChunks)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(IffSmallChunks)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(StdioSmallChunks)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace qx_iff_chunk_bench
