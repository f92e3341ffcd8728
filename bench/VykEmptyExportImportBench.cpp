// The runner's EmptyExportImport iteration, timed as the runner times it
// (option tree, exporter and scene with the export, importer and scene with
// the import; not the file's removal), split into its four parts, beside the
// floor of plain C++ writing, reading back and removing a file of the same
// bytes, measured in the same run with the same clock, and the ratio of the
// two medians; and the 10th against the 1,000th iteration of one manager, in
// which the settings objects and scenes of every iteration pile up.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <time.h>
#include <vector>

namespace vyk_empty_export_import_bench {

// The machine may be shared: the thread's CPU time (user and system, so the
// file calls and page faults count) measures the iteration instead of the
// wall clock.
struct Clock
{
    using time_point = double;
    static double now()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
    }
};

constexpr const char* kFileName = "test.vyk";

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return to - from;
}

// Seconds spent in each part of one iteration.
struct Split
{
    double optionTree = 0.0;
    double scenes = 0.0;
    double exportPart = 0.0;
    double importPart = 0.0;
    double Total() const { return optionTree + scenes + exportPart + importPart; }
};

// One iteration as the runner's; the file stays for the caller to remove.
Split RunIteration(VykManager* manager)
{
    const Clock::time_point start = Clock::now();
    manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
    const Clock::time_point treeMade = Clock::now();

    VykExporter* exporter = VykExporter::Create(manager, "");
    exporter->Initialize(kFileName, -1, manager->GetIOSettings());
    const Clock::time_point exporterReady = Clock::now();
    VykScene* scene = VykScene::Create(manager, "myScene");
    const Clock::time_point sceneMade = Clock::now();
    exporter->Export(scene, false);
    exporter->Destroy();
    const Clock::time_point exported = Clock::now();

    VykImporter* importer = VykImporter::Create(manager, "");
    importer->Initialize(kFileName, -1, manager->GetIOSettings());
    const Clock::time_point importerReady = Clock::now();
    VykScene* imported = VykScene::Create(manager, "myScene2");
    const Clock::time_point targetMade = Clock::now();
    importer->Import(imported, false);
    importer->Destroy();
    const Clock::time_point end = Clock::now();

    Split split;
    split.optionTree = Seconds(start, treeMade);
    split.scenes = Seconds(exporterReady, sceneMade) + Seconds(importerReady, targetMade);
    split.exportPart = Seconds(treeMade, exporterReady) + Seconds(sceneMade, exported);
    split.importPart = Seconds(exported, importerReady) + Seconds(targetMade, end);
    return split;
}

std::string IterationBytes();
double FloorMedianSeconds(const std::string& bytes, int rounds);

void EmptyExportImport(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    Split sum;
    std::vector<double> times;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const Split split = RunIteration(manager);
        times.push_back(Seconds(start, Clock::now()));
        state.SetIterationTime(times.back());
        sum.optionTree += split.optionTree;
        sum.scenes += split.scenes;
        sum.exportPart += split.exportPart;
        sum.importPart += split.importPart;
        std::remove(kFileName);
    }
    manager->Destroy();
    const double n = static_cast<double>(state.iterations());
    state.counters["optionTree_us"] = 1e6 * sum.optionTree / n;
    state.counters["scenes_us"] = 1e6 * sum.scenes / n;
    state.counters["export_us"] = 1e6 * sum.exportPart / n;
    state.counters["import_us"] = 1e6 * sum.importPart / n;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    const double median = times[times.size() / 2];
    state.counters["median_us"] = 1e6 * median;
    // The floor with the same clock, right after, under the same load.
    const double floor = FloorMedianSeconds(IterationBytes(), 1000);
    state.counters["floor_us"] = 1e6 * floor;
    state.counters["ratio"] = floor > 0.0 ? median / floor : 0.0;
    state.SetLabel("floor: the same bytes written, read back and removed with the C library");
}
BENCHMARK(EmptyExportImport)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The file of one iteration, as bytes.
std::string IterationBytes()
{
    VykManager* manager = VykManager::Create();
    RunIteration(manager);
    manager->Destroy();
    std::string bytes;
    if (FILE* file = std::fopen(kFileName, "rb")) {
        char block[4096];
        for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
            bytes.append(block, got);
        std::fclose(file);
    }
    std::remove(kFileName);
    return bytes;
}

// The floor: the same bytes written, read back and removed with the C library.
void PlainFileTrip(const std::string& bytes, std::vector<char>& back)
{
    FILE* out = std::fopen(kFileName, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    FILE* in = std::fopen(kFileName, "rb");
    benchmark::DoNotOptimize(std::fread(back.data(), 1, back.size(), in));
    std::fclose(in);
    std::remove(kFileName);
}

// The median of rounds floor trips, in seconds of the iteration's clock.
double FloorMedianSeconds(const std::string& bytes, int rounds)
{
    std::vector<char> back(bytes.size() + 1);
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        PlainFileTrip(bytes, back);
        times.push_back(Seconds(start, Clock::now()));
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

void PlainFileFloor(benchmark::State& state)
{
    const std::string bytes = IterationBytes();
    std::vector<char> back(bytes.size() + 1);
    for (auto _ : state)
        PlainFileTrip(bytes, back);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(PlainFileFloor)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// 1,000 iterations of one manager: the median of iterations 6 to 15 against
// that of iterations 991 to 1,000.
void IterationGrowth(benchmark::State& state)
{
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        std::vector<double> times;
        for (int i = 0; i < 1000; ++i) {
            times.push_back(RunIteration(manager).Total());
            std::remove(kFileName);
        }
        manager->Destroy();
        const auto median = [](std::vector<double> window) {
            std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
            return window[window.size() / 2];
        };
        const double tenth = median({times.begin() + 5, times.begin() + 15});
        const double last = median({times.end() - 10, times.end()});
        state.counters["iter10_us"] = 1e6 * tenth;
        state.counters["iter1000_us"] = 1e6 * last;
        state.counters["ratio"] = last / tenth;
    }
}
BENCHMARK(IterationGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace vyk_empty_export_import_bench
