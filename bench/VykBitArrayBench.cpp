// The bit array as the geometry converter uses it: marks set over element
// indexes, tests of marks, and a walk of the marked indexes from the lowest up.
#include "vyksdk/conversion/triangulation/VykBitArray.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vyk_bit_array_bench {

// count indexes below count, every fourth one on average, in no order.
std::vector<uint32_t> Marks(uint32_t count)
{
    std::mt19937 random(7);
    std::vector<uint32_t> marks;
    for (uint32_t i = 0; i < count / 4; ++i)
        marks.push_back(random() % count);
    return marks;
}

void BM_BitArrayMarkTestWalk(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    const std::vector<uint32_t> marks = Marks(count);
    for (auto _ : state) {
        VykBitArray bits;
        for (uint32_t mark : marks)
            bits.SetBit(mark);
        uint32_t tested = 0;
        for (uint32_t i = 0; i < count; ++i)
            tested += bits.IsBitSet(i);
        int64_t walked = 0;
        for (int32_t bit = bits.FindFirstSet(); bit >= 0; bit = bits.FindNextSet(static_cast<uint32_t>(bit)))
            walked += bit;
        benchmark::DoNotOptimize(tested);
        benchmark::DoNotOptimize(walked);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BitArrayMarkTestWalk)->Arg(1000)->Arg(100000);

// The same with a std::vector<bool> sized up front, as the yardstick.
void BM_VectorBoolMarkTestWalk(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    const std::vector<uint32_t> marks = Marks(count);
    for (auto _ : state) {
        std::vector<bool> bits(count);
        for (uint32_t mark : marks)
            bits[mark] = true;
        uint32_t tested = 0;
        for (uint32_t i = 0; i < count; ++i)
            tested += bits[i];
        int64_t walked = 0;
        for (uint32_t i = 0; i < count; ++i)
            walked += bits[i] ? i : 0;
        benchmark::DoNotOptimize(tested);
        benchmark::DoNotOptimize(walked);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorBoolMarkTestWalk)->Arg(1000)->Arg(100000);

} // namespace vyk_bit_array_bench
