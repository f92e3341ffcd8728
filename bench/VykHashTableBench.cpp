// The foundation's hash table against std::unordered_map on the SDK's common
// key: an object's address, inserted once and then looked up (the heap
// policy keeps the large blocks of both from being mapped afresh each run).
#include "bench/VykBenchHeapPolicy.h"
#include "vyksdk/foundation/VykHashTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace vyk_hash_table_bench {

// Addresses of count separately allocated objects, as a scene's nodes are.
struct Objects
{
    explicit Objects(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            owned.push_back(std::make_unique<char[]>(48));
    }
    std::vector<std::unique_ptr<char[]>> owned;
};

void BM_HashTableInsertFind(benchmark::State& state)
{
    const Objects objects(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        VykHashTable<const void*, int> table;
        int value = 0;
        for (const auto& object : objects.owned)
            table.Insert(object.get(), value++);
        int64_t sum = 0;
        for (const auto& object : objects.owned)
            sum += *table.Find(object.get());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashTableInsertFind)->Arg(100)->Arg(100000);

void BM_UnorderedMapInsertFind(benchmark::State& state)
{
    const Objects objects(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<const void*, int> table;
        int value = 0;
        for (const auto& object : objects.owned)
            table.emplace(object.get(), value++);
        int64_t sum = 0;
        for (const auto& object : objects.owned)
            sum += table.find(object.get())->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedMapInsertFind)->Arg(100)->Arg(100000);

} // namespace vyk_hash_table_bench
