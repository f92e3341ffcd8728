// The progress tracker's lock on its users' path: Advance from the worker
// alone, and from several threads at once while one polls.
#include "vyksdk/io/VykProgressTracker.h"

#include <benchmark/benchmark.h>

namespace vyk_progress_tracker_bench {

VykProgressTracker& SharedTracker()
{
    static VykProgressTracker* tracker = [] {
        auto* made = new VykProgressTracker();
        made->SetTotal(1e30f);
        return made;
    }();
    return *tracker;
}

void BM_TrackerAdvanceAlone(benchmark::State& state)
{
    VykProgressTracker tracker;
    tracker.SetTotal(1e30f);
    for (auto _ : state)
        tracker.Advance(1.0f, nullptr);
    benchmark::DoNotOptimize(tracker.GetPercent());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackerAdvanceAlone);

// Thread 0 polls the percentage as a caller's interface would; the others advance.
void BM_TrackerAdvanceShared(benchmark::State& state)
{
    VykProgressTracker& tracker = SharedTracker();
    for (auto _ : state) {
        if (state.thread_index() == 0)
            benchmark::DoNotOptimize(tracker.GetPercent());
        else
            tracker.Advance(1.0f, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackerAdvanceShared)->Threads(2)->Threads(4)->UseRealTime();

} // namespace vyk_progress_tracker_bench
