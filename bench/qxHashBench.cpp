// qxHashBytes over 64 MB beside the floor of any table-driven byte hash: a
// loop that adds one S-box entry per byte.
#include "components/qx/base/utility/qxHash.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace qx_hash_bench {

constexpr size_t kBytes = 64 * 1024 * 1024;

// Filled once from a fixed start value, so every run hashes the same bytes. The arithmetic wraps
// modulo 2^32, and the top eight bits are used because they vary far better than the low ones.
const std::vector<unsigned char>& Bytes()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> out(kBytes);
        uint32_t x = 0x12345678;
        for (unsigned char& b : out) {
            x = x * 1664525 + 1013904223;
            b = static_cast<unsigned char>(x >> 24);
        }
        return out;
    }();
    return bytes;
}

void QxHashBytes(benchmark::State& state)
{
    const auto& bytes = Bytes();
    for (auto _ : state) {
        // Set back to 0 in each pass, so that all iterations do the same work.
        uint32_t seed = 0;
        benchmark::DoNotOptimize(qxHashBytes(seed, bytes.data(), static_cast<int64_t>(bytes.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(QxHashBytes)->Unit(benchmark::kMillisecond);

void OneTableEntryPerByte(benchmark::State& state)
{
    const auto& bytes = Bytes();
    for (auto _ : state) {
        uint32_t sum = 0;
        // A byte indexes entries 0 to 255 only. Handing the sum to DoNotOptimize keeps the
        // compiler from dropping the loop.
        for (unsigned char b : bytes)
            sum += qxHashTables[b];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(OneTableEntryPerByte)->Unit(benchmark::kMillisecond);

} // namespace qx_hash_bench
