// The fixed cost of a small import or export: every file under 20 KB in
// tests/data of a format the second importer reads as well (3DS, COLLADA,
// OBJ, DXF, BVH), imported through the importer into a new scene (its
// creation and destruction timed, as the second importer's allocation and
// release are), against the second importer's plain import of the same file;
// and the scene read from each file of a format both write (3DS, COLLADA,
// OBJ) exported through the exporter, against the second importer's
// exporter. Thread CPU time, the median of alternate rounds of the two;
// per file the two times and the ratio, then the median and worst ratio of
// each direction. Files go to $TMPDIR (else /tmp).
#include "bench/VykBenchPeerImport.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykScene.h"

#include <benchmark/benchmark.h>

#ifdef VYK_HAVE_ASSIMP
#include <assimp/cexport.h>
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace vyk_small_files_bench {

constexpr std::uintmax_t kLargestFile = 20 * 1024;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The second importer's exporter id of a format both write; null otherwise.
const char* PeerExportId(const std::string& extension)
{
    if (extension == "3ds")
        return "3ds";
    if (extension == "dae")
        return "collada";
    if (extension == "obj")
        return "obj";
    return nullptr;
}

bool BothRead(const std::string& extension)
{
    return PeerExportId(extension) || extension == "dxf" || extension == "bvh";
}

struct SmallFile
{
    std::string path;
    std::string name;      // relative to tests/data
    std::string extension; // lower case
};

std::vector<SmallFile> SmallFiles()
{
    std::vector<SmallFile> files;
    const std::filesystem::path root = VYK_BENCH_DATA_DIR;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
        if (!entry.is_regular_file() || entry.file_size() >= kLargestFile)
            continue;
        std::string extension = Lower(entry.path().extension().string());
        if (!extension.empty())
            extension.erase(0, 1);
        if (!BothRead(extension))
            continue;
        files.push_back({entry.path().string(), std::filesystem::relative(entry.path(), root).string(), extension});
    }
    std::sort(files.begin(), files.end(), [](const SmallFile& a, const SmallFile& b) { return a.name < b.name; });
    return files;
}

std::string OutputPath(const std::string& extension)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/vyk_small_files_" + std::to_string(getpid()) + "." +
           extension;
}

double Median(std::vector<double> times)
{
    if (times.empty())
        return 0.0;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// Medians of alternate rounds of sdk and peer (each returns false on failure
// and is timed alone; after is run untimed after each); rounds until about
// a quarter of a second of CPU time.
bool TimeBoth(const std::function<bool()>& sdk, const std::function<bool()>& peer,
              const std::function<void()>& after, double& sdkMedian, double& peerMedian)
{
    std::vector<double> sdkTimes;
    std::vector<double> peerTimes;
    double spent = 0.0;
    for (int round = 0; round < 2000 && (round < 20 || spent < 0.25); ++round) {
        double start = CpuSeconds();
        if (!sdk())
            return false;
        sdkTimes.push_back(CpuSeconds() - start);
        after();
        start = CpuSeconds();
        if (!peer())
            return false;
        peerTimes.push_back(CpuSeconds() - start);
        after();
        spent += sdkTimes.back() + peerTimes.back();
    }
    sdkMedian = Median(sdkTimes);
    peerMedian = Median(peerTimes);
    return true;
}

std::vector<double>& Ratios(bool exports)
{
    static std::vector<double> imports;
    static std::vector<double> writes;
    return exports ? writes : imports;
}

void Report(benchmark::State& state, bool exports, double sdk, double peer)
{
    state.counters["sdk_us"] = 1e6 * sdk;
    state.counters["peer_us"] = 1e6 * peer;
    state.counters["ratio"] = peer > 0.0 ? sdk / peer : 0.0;
    if (peer > 0.0)
        Ratios(exports).push_back(sdk / peer);
}

bool SdkImport(VykManager* manager, VykIOSettings* settings, const std::string& path, VykScene** kept)
{
    VykScene* scene = VykScene::Create(manager, "scene");
    VykImporter* importer = VykImporter::Create(manager, "");
    const bool read = importer->Initialize(path.c_str(), -1, settings) && importer->Import(scene, false);
    importer->Destroy();
    if (kept && read)
        *kept = scene;
    else
        scene->Destroy(true);
    return read;
}

bool SdkExport(VykManager* manager, VykIOSettings* settings, VykScene* scene, const std::string& path)
{
    VykExporter* exporter = VykExporter::Create(manager, "");
    const bool written = exporter->Initialize(path.c_str(), -1, settings) && exporter->Export(scene, false);
    exporter->Destroy();
    return written;
}

void Import(benchmark::State& state, const SmallFile& file)
{
#ifdef VYK_HAVE_ASSIMP
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    double sdk = 0.0;
    double peer = 0.0;
    for (auto _ : state) {
        if (!TimeBoth([&] { return SdkImport(manager, settings, file.path, nullptr); },
                      [&] { return vyk_bench_peer::PeerImport(file.path); }, [] {}, sdk, peer))
            state.SkipWithError("import failed");
    }
    manager->Destroy();
    Report(state, false, sdk, peer);
#else
    state.SkipWithError("second importer not installed");
    (void)file;
#endif
}

void Export(benchmark::State& state, const SmallFile& file)
{
#ifdef VYK_HAVE_ASSIMP
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykScene* scene = nullptr;
    const aiScene* peerScene = aiImportFile(file.path.c_str(), 0);
    const std::string out = OutputPath(file.extension);
    // An OBJ export writes its material library beside the file.
    const std::string library = out.substr(0, out.size() - file.extension.size()) + "mtl";
    const auto removeOutput = [&] {
        std::remove(out.c_str());
        std::remove(library.c_str());
    };
    double sdk = 0.0;
    double peer = 0.0;
    for (auto _ : state) {
        if (!peerScene || !SdkImport(manager, settings, file.path, &scene)) {
            state.SkipWithError("import failed");
            break;
        }
        if (!TimeBoth([&] { return SdkExport(manager, settings, scene, out); },
                      [&] { return aiExportScene(peerScene, PeerExportId(file.extension), out.c_str(), 0) ==
                                   aiReturn_SUCCESS; },
                      removeOutput, sdk, peer))
            state.SkipWithError("export failed");
    }
    aiReleaseImport(peerScene);
    manager->Destroy();
    Report(state, true, sdk, peer);
#else
    state.SkipWithError("second importer not installed");
    (void)file;
#endif
}

// The median and worst ratio of each direction, over the files timed above.
void Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    for (const bool exports : {false, true}) {
        const std::vector<double>& ratios = Ratios(exports);
        const std::string prefix = exports ? "export_" : "import_";
        state.counters[prefix + "files"] = static_cast<double>(ratios.size());
        state.counters[prefix + "median_ratio"] = Median(ratios);
        state.counters[prefix + "worst_ratio"] = ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end());
    }
}

int RegisterAll()
{
    static const std::vector<SmallFile> files = SmallFiles();
    for (const SmallFile& file : files)
        benchmark::RegisterBenchmark(("Import/" + file.name).c_str(), Import, file)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(1);
    for (const SmallFile& file : files) {
        if (PeerExportId(file.extension))
            benchmark::RegisterBenchmark(("Export/" + file.name).c_str(), Export, file)
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(1);
    }
    benchmark::RegisterBenchmark("Summary", Summary)->Iterations(1);
    return 0;
}

const int gRegistered = RegisterAll();

} // namespace vyk_small_files_bench
