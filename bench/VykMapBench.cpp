// Insert and find on VykMap, with std::map beside it as the yardstick.
#include "vyksdk/foundation/VykMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <vector>

namespace vyk_map_bench {

// Times insertion and look-up in two maps over the same shuffled integers from 0 to count - 1.
// Each benchmark prepares its keys before its timed loop. The insert runs then fill a new map in
// each iteration, while the find runs fill one map beforehand and only read it.
std::vector<int> ShuffledKeys(int count)
{
    std::vector<int> keys(static_cast<size_t>(count));
    std::iota(keys.begin(), keys.end(), 0);
    // The fixed seed makes the order repeatable, so both maps meet the keys of a given size in the
    // same sequence.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

void VykMapInsert(benchmark::State& state)
{
    const std::vector<int> keys = ShuffledKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The map lives inside the timed loop, so its destruction is part of the measured time.
        VykMap<int, int> map;
        for (int key : keys)
            map.Insert(key, key);
        benchmark::DoNotOptimize(map.GetRoot());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdMapInsert(benchmark::State& state)
{
    const std::vector<int> keys = ShuffledKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::map<int, int> map;
        for (int key : keys)
            map.emplace(key, key);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void VykMapFind(benchmark::State& state)
{
    const std::vector<int> keys = ShuffledKeys(static_cast<int>(state.range(0)));
    VykMap<int, int> map;
    for (int key : keys)
        map.Insert(key, key);
    for (auto _ : state) {
        // Each key was inserted above, so the result of Find is used without a check. For 65,536
        // keys the sum is 2,147,450,880, just within a signed 32-bit range.
        long sum = 0;
        for (int key : keys)
            sum += map.Find(key)->value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdMapFind(benchmark::State& state)
{
    const std::vector<int> keys = ShuffledKeys(static_cast<int>(state.range(0)));
    std::map<int, int> map;
    for (int key : keys)
        map.emplace(key, key);
    for (auto _ : state) {
        long sum = 0;
        for (int key : keys)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Gives the sizes 16, 256, 4,096 and 65,536.
BENCHMARK(VykMapInsert)->RangeMultiplier(16)->Range(16, 65536);
BENCHMARK(StdMapInsert)->RangeMultiplier(16)->Range(16, 65536);
BENCHMARK(VykMapFind)->RangeMultiplier(16)->Range(16, 65536);
BENCHMARK(StdMapFind)->RangeMultiplier(16)->Range(16, 65536);

} // namespace vyk_map_bench
