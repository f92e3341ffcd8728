// The importer's and exporter's own cost around a reader and writer that do
// nothing: Initialize plus a blocking Import or Export with the caller's
// settings, beside a floor that creates, drives and destroys the same plug-in
// directly; and a non-blocking Export beside a plain thread start and join.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace vyk_importer_bench {

// Holds no state: its methods succeed at once, apart from null checks, so what a benchmark
// measures is the work of the code that calls them.
class NopReader : public VykFileReader
{
public:
    using VykFileReader::VykFileReader;
    // Overriding one FileOpen hides the other overloads of the base. The using-declaration that
    // follows brings them back, and ImportFloor needs it for its call with two arguments.
    bool FileOpen(const char* name) override { return name != nullptr; }
    using VykFileReader::FileOpen;
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return true; }
    bool GetReadOptions(bool) override { return true; }
    bool Read(VykDocument* document) override { return document != nullptr; }
};

class NopWriter : public VykFileWriter
{
public:
    using VykFileWriter::VykFileWriter;
    bool FileCreate(const char* name) override { return name != nullptr; }
    using VykFileWriter::FileCreate;
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return true; }
    void GetWriteOptions() override {}
    bool Write(VykDocument* document) override { return document != nullptr; }
    bool PreprocessScene(VykScene&) override { return true; }
    bool PostprocessScene(VykScene&) override { return true; }
};

// Serves both as the registered creation callback and as a direct factory for ImportFloor, which
// deletes the result itself. The reader is given the importer's own status object.
VykFileReader* CreateNopReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return new NopReader(manager, readerId, &importer->GetStatus());
}

VykFileWriter* CreateNopWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return new NopWriter(manager, writerId, &exporter->GetStatus());
}

// The lists end with a null entry in place of a separate count.
const char* const kExtensions[] = {"nop", nullptr};
const char* const kDescriptions[] = {"Nothing (*.nop)", nullptr};

// Answers the registry's questions about the formats, for reader and writer alike; a request other
// than extensions or descriptions gets null. The casts drop const only because the return type is
// a plain void pointer.
void* NopInfo(int request, int)
{
    if (request == eExtensions)
        return const_cast<char**>(kExtensions);
    if (request == eDescriptions)
        return const_cast<char**>(kDescriptions);
    return nullptr;
}

// A manager with the do-nothing formats, a scene and the caller's settings.
struct Setup
{
    Setup()
    {
        manager = VykManager::Create();
        int count = 0;
        // The ids the benchmarks later pass to Initialize come from these two registrations;
        // before them both members are -1.
        manager->GetIOPluginRegistry()->RegisterReader(&CreateNopReader, &NopInfo, reader, count);
        manager->GetIOPluginRegistry()->RegisterWriter(&CreateNopWriter, &NopInfo, writer, count);
        scene = VykScene::Create(manager, "scene");
        settings = VykIOSettings::Create(manager, "IOSRoot");
    }
    // The scene, the settings and the importers or exporters of the benchmarks are all created on
    // this manager, and none is destroyed on its own. Setup must therefore outlive their use.
    ~Setup() { manager->Destroy(); }

    VykManager* manager = nullptr;
    VykScene* scene = nullptr;
    VykIOSettings* settings = nullptr;
    int reader = -1;
    int writer = -1;
};

void InitializeExport(benchmark::State& state)
{
    Setup setup;
    VykExporter* exporter = VykExporter::Create(setup.manager, "exporter");
    for (auto _ : state) {
        // One exporter serves all iterations, so the figure covers setting it up again, not
        // creating it.
        exporter->Initialize("scene.nop", setup.writer, setup.settings);
        benchmark::DoNotOptimize(exporter->Export(setup.scene));
    }
}

// The lower bound for InitializeExport: the same writer calls made by hand, without Initialize or
// Export. The difference between the two is the exporter's own cost.
void ExportFloor(benchmark::State& state)
{
    Setup setup;
    VykExporter* exporter = VykExporter::Create(setup.manager, "exporter");
    for (auto _ : state) {
        VykFileWriter* writer = CreateNopWriter(setup.manager, exporter, 0, setup.writer);
        writer->SetFileExportVersion(VykString());
        writer->FileCreate("scene.nop");
        writer->SetProgressHandler(&exporter->GetProgressTracker());
        benchmark::DoNotOptimize(writer->Write(setup.scene));
        // The writer was made here by a direct call, so this loop owns it; its creation and
        // deletion both count towards the floor.
        delete writer;
    }
}

void InitializeImport(benchmark::State& state)
{
    Setup setup;
    VykImporter* importer = VykImporter::Create(setup.manager, "importer");
    for (auto _ : state) {
        importer->Initialize("scene.nop", setup.reader, setup.settings);
        benchmark::DoNotOptimize(importer->Import(setup.scene));
    }
}

void ImportFloor(benchmark::State& state)
{
    Setup setup;
    VykImporter* importer = VykImporter::Create(setup.manager, "importer");
    for (auto _ : state) {
        VykFileReader* reader = CreateNopReader(setup.manager, importer, 0, setup.reader);
        // Goes to a base class overload, as NopReader overrides only the one that takes a name
        // alone.
        reader->FileOpen("scene.nop", 2);
        reader->SetProgressHandler(&importer->GetProgressTracker());
        benchmark::DoNotOptimize(reader->Read(setup.scene));
        delete reader;
    }
}

void NonBlockingExport(benchmark::State& state)
{
    Setup setup;
    VykExporter* exporter = VykExporter::Create(setup.manager, "exporter");
    for (auto _ : state) {
        exporter->Initialize("scene.nop", setup.writer, setup.settings);
        exporter->Export(setup.scene, true);
        bool result = false;
        // The poll ends when IsExporting returns false, and result then carries the outcome.
        // Yielding gives the worker a chance to run when cores are scarce.
        while (exporter->IsExporting(result))
            std::this_thread::yield();
        benchmark::DoNotOptimize(result);
    }
}

// The same, the worker joined by the next Initialize instead of a poll loop.
void NonBlockingExportJoined(benchmark::State& state)
{
    Setup setup;
    VykExporter* exporter = VykExporter::Create(setup.manager, "exporter");
    for (auto _ : state) {
        exporter->Initialize("scene.nop", setup.writer, setup.settings);
        benchmark::DoNotOptimize(exporter->Export(setup.scene, true));
    }
    // No further Initialize follows the last iteration, so Reset ends that export before Setup
    // destroys the manager.
    exporter->Reset();
}

void ThreadStartJoin(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state) {
        bool result = false;
        // The lambda writes result by reference, so the join has to come before result is read and
        // before it goes out of scope.
        std::thread worker([&] { result = setup.scene != nullptr; });
        worker.join();
        benchmark::DoNotOptimize(result);
    }
}

// Both measured alternately in one loop, so that they see the same load: the
// medians of a non-blocking export (started and polled to its end) and of a
// plain thread start and join, and their ratio.
void NonBlockingBesideThread(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Setup setup;
    VykExporter* exporter = VykExporter::Create(setup.manager, "exporter");
    std::vector<double> exports;
    std::vector<double> threads;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        exporter->Initialize("scene.nop", setup.writer, setup.settings);
        exporter->Export(setup.scene, true);
        bool result = false;
        while (exporter->IsExporting(result))
            std::this_thread::yield();
        // Wall time in microseconds, from before Initialize until the poll has seen the end of the
        // export.
        exports.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());

        start = Clock::now();
        std::thread worker([&] { result = setup.scene != nullptr; });
        worker.join();
        threads.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        benchmark::DoNotOptimize(result);
    }
    // Partial sorting is enough to find the middle: for 2,000 samples it takes index 1000, the
    // upper of the two middle values. It reorders the vector and needs at least one sample.
    auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    const double exportMedian = median(exports);
    const double threadMedian = median(threads);
    state.counters["export_us"] = exportMedian;
    state.counters["thread_us"] = threadMedian;
    // A ratio of 1 means a non-blocking export costs no more than a bare thread; 2 means twice as
    // much.
    state.counters["ratio"] = exportMedian / threadMedian;
}

BENCHMARK(InitializeExport);
BENCHMARK(ExportFloor);
BENCHMARK(InitializeImport);
BENCHMARK(ImportFloor);
// Real time is used here and below because much of the work happens on another thread, which the
// CPU time of the main thread would leave out.
BENCHMARK(NonBlockingExport)->UseRealTime();
BENCHMARK(NonBlockingExportJoined)->UseRealTime();
BENCHMARK(ThreadStartJoin)->UseRealTime();
// A fixed count gives both medians the same 2,000 samples. The time the library reports covers
// both halves of the loop, so the counters are what to read.
BENCHMARK(NonBlockingBesideThread)->Iterations(2000)->UseRealTime();

} // namespace vyk_importer_bench
