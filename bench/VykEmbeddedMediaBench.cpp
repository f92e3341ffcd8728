// A scene with one 64 MB video written with its file embedded and read back
// with the file extracted beside the document, against copying that file
// twice with plain C++ file streams in the same iteration. Wall time: both
// sides are file traffic. Counters: mean seconds of each side, the median of
// the per-iteration ratios (the machine may be shared), and the throughput of
// the embedded export and import in MB/s of video.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vyk_embedded_media_bench {

namespace fs = std::filesystem;
constexpr size_t kVideoBytes = 64u << 20;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The plain floor: source to first copy, first copy to second copy, 1 MiB
// at a time.
void CopyWithStreams(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    std::vector<char> buffer(1u << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.write(buffer.data(), in.gcount());
    }
}

void BM_EmbeddedVideoExportImport(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("vyk-embed-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string video = (folder / "video.bin").string();
    {
        std::vector<char> bytes(kVideoBytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        std::ofstream(video, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    settings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", true);
    const std::string document = (folder / "scene.vyk").string();
    double sdkTotal = 0.0;
    double copyTotal = 0.0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double copyStart = Now();
        CopyWithStreams(video, (folder / "copy1.bin").string());
        CopyWithStreams((folder / "copy1.bin").string(), (folder / "copy2.bin").string());
        const double copyTime = Now() - copyStart;

        VykScene* scene = VykScene::Create(manager, "scene");
        VykVideo::Create(scene, "clip")->SetFileName(video.c_str());
        VykScene* read = VykScene::Create(manager, "read");
        const double sdkStart = Now();
        VykExporter* exporter = VykExporter::Create(manager, "");
        exporter->Initialize(document.c_str(), 0, settings);
        const bool written = exporter->Export(scene, false);
        exporter->Destroy();
        VykImporter* importer = VykImporter::Create(manager, "");
        importer->Initialize(document.c_str(), -1, settings);
        const bool imported = importer->Import(read, false);
        importer->Destroy();
        const double sdkTime = Now() - sdkStart;

        const std::string extracted = (folder / "scene.vym" / "video.bin").string();
        if (!written || !imported || fs::file_size(extracted) != kVideoBytes) {
            state.SkipWithError("the embedded video did not come back");
            break;
        }
        state.SetIterationTime(sdkTime);
        sdkTotal += sdkTime;
        copyTotal += copyTime;
        ratios.push_back(sdkTime / copyTime);
        scene->Destroy();
        read->Destroy();
        fs::remove_all(folder / "scene.vym");
        fs::remove(document);
        fs::remove(folder / "copy1.bin");
        fs::remove(folder / "copy2.bin");
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        state.counters["sdk_s"] = sdkTotal / iterations;
        state.counters["copy_twice_s"] = copyTotal / iterations;
        std::sort(ratios.begin(), ratios.end());
        state.counters["median_ratio"] = ratios[ratios.size() / 2];
        state.counters["sdk_MBps"] = 2.0 * 64.0 * iterations / sdkTotal;
    }
    manager->Destroy();
    fs::remove_all(folder);
}

BENCHMARK(BM_EmbeddedVideoExportImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace vyk_embedded_media_bench
