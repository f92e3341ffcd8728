// A scene of many nodes, each with a mesh of 1,000 control points (a 40 x 25
// grid of quads), exported and imported through the VYK 7 writer and reader
// in binary and in ASCII. Reported: the four times, both file sizes, the
// scene's in-memory size (resident growth while it is built) and the peak
// resident growth during the binary import; beside each time its processor
// seconds, which on a loaded machine tell the work apart from the waiting:
// those of the process (every thread) and those of the calling thread alone,
// which binary files share with worker threads.
// VYK_BENCH_NODES sets the node count (10,000 by default).
#include "bench/VykBenchNativeFiles.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <string>

namespace vyk_mesh_scene_bench {

// The processor seconds of the calling thread.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Processor seconds of one export or import: the process's and the calling thread's.
struct Cpu
{
    double process = 0.0;
    double thread = 0.0;
};

void BuildScene(VykScene* scene, int nodes)
{
    constexpr int kColumns = 40;
    constexpr int kRows = 25;
    for (int n = 0; n < nodes; ++n) {
        VykMesh* mesh = VykMesh::Create(scene, "mesh");
        mesh->InitControlPoints(kColumns * kRows);
        VykVector4* points = mesh->GetControlPoints();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                points[r * kColumns + c] = VykVector4(c, r, 0.001 * n, 0);
        for (int r = 0; r + 1 < kRows; ++r) {
            for (int c = 0; c + 1 < kColumns; ++c) {
                mesh->BeginPolygon();
                mesh->AddPolygon(r * kColumns + c);
                mesh->AddPolygon(r * kColumns + c + 1);
                mesh->AddPolygon((r + 1) * kColumns + c + 1);
                mesh->AddPolygon((r + 1) * kColumns + c);
                mesh->EndPolygon();
            }
        }
        VykNode* node = VykNode::Create(scene, ("node" + std::to_string(n)).c_str());
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
    }
}

double Export(VykManager* manager, VykScene* scene, const std::string& path, int format, Cpu* cpu)
{
    const double cpuStart = VykBenchCpuSeconds();
    const double threadStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    VykExporter* exporter = VykExporter::Create(manager, "");
    exporter->Initialize(path.c_str(), format, manager->GetIOSettings());
    exporter->Export(scene, false);
    exporter->Destroy();
    cpu->process = VykBenchCpuSeconds() - cpuStart;
    cpu->thread = ThreadCpuSeconds() - threadStart;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Import(VykManager* manager, const std::string& path, int* polygons, Cpu* cpu)
{
    const double cpuStart = VykBenchCpuSeconds();
    const double threadStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    VykScene* scene = VykScene::Create(manager, "read");
    VykImporter* importer = VykImporter::Create(manager, "");
    importer->Initialize(path.c_str(), -1, manager->GetIOSettings());
    importer->Import(scene, false);
    importer->Destroy();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu->process = VykBenchCpuSeconds() - cpuStart;
    cpu->thread = ThreadCpuSeconds() - threadStart;
    VykNode* first = scene->GetRootNode()->GetChildCount() > 0 ? scene->GetRootNode()->GetChild(0) : nullptr;
    VykNodeAttribute* attribute = first ? first->GetNodeAttribute() : nullptr;
    *polygons = attribute && attribute->GetClassId().Is(VykMesh::ClassId)
                    ? static_cast<VykMesh*>(attribute)->GetPolygonCount()
                    : -1;
    scene->Destroy();
    return seconds;
}

void MeshSceneExportImport(benchmark::State& state)
{
    const int nodes = VykBenchNodeCount();
    const std::string binary = VykBenchTempPath("vyk_mesh_scene_bench.vyk");
    const std::string ascii = VykBenchTempPath("vyk_mesh_scene_bench_ascii.vyk");
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        const long long before = VykBenchStatusBytes("VmRSS:");
        VykScene* scene = VykScene::Create(manager, "source");
        BuildScene(scene, nodes);
        const long long sceneBytes = VykBenchStatusBytes("VmRSS:") - before;
        // Processor seconds of export and import, binary and ASCII.
        Cpu cpu[4];
        const double exportBinary = Export(manager, scene, binary, 0, &cpu[0]);
        const double exportAscii = Export(manager, scene, ascii, 1, &cpu[1]);
        scene->Destroy();
        // The freed scene goes back to the system, so the import's growth is its own.
        malloc_trim(0);
        int polygons = 0;
        const long long resident = VykBenchStatusBytes("VmRSS:");
        VykBenchResetPeak();
        const double importBinary = Import(manager, binary, &polygons, &cpu[2]);
        const long long peak = VykBenchStatusBytes("VmHWM:") - resident;
        // The ASCII import, too, starts from a trimmed heap: neither import
        // reuses the pages the other one freed.
        malloc_trim(0);
        const double importAscii = Import(manager, ascii, &polygons, &cpu[3]);
        state.counters["export_binary_s"] = exportBinary;
        state.counters["export_ascii_s"] = exportAscii;
        state.counters["import_binary_s"] = importBinary;
        state.counters["import_ascii_s"] = importAscii;
        state.counters["binary_MB"] = std::filesystem::file_size(binary) / 1e6;
        state.counters["ascii_MB"] = std::filesystem::file_size(ascii) / 1e6;
        state.counters["scene_MB"] = sceneBytes / 1e6;
        state.counters["binary_import_peak_MB"] = peak / 1e6;
        state.counters["peak_over_scene"] = sceneBytes > 0 ? static_cast<double>(peak) / sceneBytes : 0.0;
        state.counters["binary_speedup"] = (exportAscii + importAscii) / (exportBinary + importBinary);
        state.counters["export_speedup"] = exportAscii / exportBinary;
        state.counters["import_speedup"] = importAscii / importBinary;
        const char* const phases[4] = {"export_binary", "export_ascii", "import_binary", "import_ascii"};
        for (int i = 0; i < 4; ++i) {
            state.counters[std::string(phases[i]) + "_cpu_s"] = cpu[i].process;
            state.counters[std::string(phases[i]) + "_thread_cpu_s"] = cpu[i].thread;
        }
        const auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
        state.counters["export_cpu_speedup"] = ratio(cpu[1].process, cpu[0].process);
        state.counters["import_cpu_speedup"] = ratio(cpu[3].process, cpu[2].process);
        state.counters["export_thread_cpu_speedup"] = ratio(cpu[1].thread, cpu[0].thread);
        state.counters["import_thread_cpu_speedup"] = ratio(cpu[3].thread, cpu[2].thread);
        state.counters["polygons_read"] = polygons;
        manager->Destroy();
    }
    std::filesystem::remove(binary);
    std::filesystem::remove(ascii);
}
BENCHMARK(MeshSceneExportImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace vyk_mesh_scene_bench
