// Object creation through VykObject::Create in one manager, beside plain
// loops that allocate blocks of the same size as the yardstick.
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykObject.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace vyk_object_create_bench {

constexpr int kBatch = 1000;
constexpr int kRunnerCount = 1000000;

// Per object, in batches so that the manager stays small; the manager's
// creation and destruction are not timed.
void ObjectCreate(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        state.ResumeTiming();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(VykObject::Create(manager, ""));
        state.PauseTiming();
        manager->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The yardstick of the runner's "VykObjectCreate:1000000": a million blocks of
// an object's size, kept like the manager keeps its objects; freeing them is
// not timed.
void AllocateMillionBlocks(benchmark::State& state)
{
    std::vector<void*> blocks(kRunnerCount);
    for (auto _ : state) {
        for (int i = 0; i < kRunnerCount; ++i)
            blocks[i] = VykMalloc(sizeof(VykObject));
        benchmark::DoNotOptimize(blocks.data());
        state.PauseTiming();
        for (void* block : blocks)
            VykFree(block);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRunnerCount);
}

// One block of an object's size allocated and freed at once.
void AllocateAndFreeBlock(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = VykMalloc(sizeof(VykObject));
        benchmark::DoNotOptimize(block);
        VykFree(block);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ObjectCreate)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(AllocateMillionBlocks)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(AllocateAndFreeBlock)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace vyk_object_create_bench
