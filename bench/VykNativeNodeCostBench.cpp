// What a bare node costs through the native format, in one run: a scene of
// VYK_BENCH_NODES (10,000 by default) named nodes under the root, with no
// attribute, written as VYK 7 binary and read back. Reported per node: the
// export's and the import's processor time, the heap the imported scene keeps
// (above that of an import of an empty scene), and beside them the floor: a
// lean record of a name, a parent index and a translation, rotation and
// scaling, made in one array, with its time and bytes and the ratios to it.
// Each time is the least of the rounds (other work on a shared machine only
// ever adds to a run).
#include "bench/VykBenchNativeFiles.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vyk_native_node_cost_bench {

// The registry's VYK 7 binary writer entry.
constexpr int kVyk7Binary = 0;
constexpr int kRounds = 3;

int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks) + int64_t(info.hblkhd);
}

// The least a node can be: its name, its parent's index and its transform.
struct LeanNode
{
    std::string name;
    int32_t parent = -1;
    double translation[3] = {0.0, 0.0, 0.0};
    double rotation[3] = {0.0, 0.0, 0.0};
    double scaling[3] = {1.0, 1.0, 1.0};
};

std::string NodeName(int n) { return "node" + std::to_string(n); }

void BuildScene(VykScene* scene, int nodes)
{
    for (int n = 0; n < nodes; ++n)
        scene->GetRootNode()->AddChild(VykNode::Create(scene, NodeName(n).c_str()));
}

// Writes a scene of nodes bare nodes to path.
void WriteScene(const std::string& path, int nodes, double* cpu)
{
    VykManager* manager = VykManager::Create();
    manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
    VykScene* scene = VykScene::Create(manager, "bench");
    BuildScene(scene, nodes);
    VykBenchTimedExport(manager, scene, path, kVyk7Binary, cpu);
    manager->Destroy();
}

// Reads path into a scene kept until the manager goes; returns the heap
// bytes it keeps and sets cpu to the processor seconds of the import.
int64_t ReadScene(const std::string& path, double* cpu, bool* read, int* nodes)
{
    VykManager* manager = VykManager::Create();
    manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
    // A first import: every class page and lazily made table exists.
    VykScene* warm = VykScene::Create(manager, "warm");
    VykImporter* warmImporter = VykImporter::Create(manager, "");
    if (warmImporter->Initialize(path.c_str(), -1, manager->GetIOSettings()))
        warmImporter->Import(warm, false);
    warmImporter->Destroy();
    warm->Destroy();
    malloc_trim(0);
    const int64_t before = HeapInUse();
    const double start = VykBenchCpuSeconds();
    VykScene* scene = VykScene::Create(manager, "read");
    VykImporter* importer = VykImporter::Create(manager, "");
    *read = importer->Initialize(path.c_str(), -1, manager->GetIOSettings()) && importer->Import(scene, false);
    importer->Destroy();
    *cpu = VykBenchCpuSeconds() - start;
    const int64_t kept = HeapInUse() - before;
    *nodes = scene->GetNodeCount();
    manager->Destroy();
    return kept;
}

// Makes the lean records of nodes nodes; returns the heap bytes they keep.
int64_t LeanFloor(int nodes, double* cpu)
{
    const int64_t before = HeapInUse();
    const double start = VykBenchCpuSeconds();
    std::vector<LeanNode> records;
    records.reserve(size_t(nodes));
    for (int n = 0; n < nodes; ++n) {
        records.push_back(LeanNode{NodeName(n), 0});
        benchmark::DoNotOptimize(records.back());
    }
    *cpu = VykBenchCpuSeconds() - start;
    return HeapInUse() - before + int64_t(sizeof(records));
}

void NativeNodeCost(benchmark::State& state)
{
    const int nodes = VykBenchNodeCount();
    const std::string path = VykBenchTempPath("vyk_native_node_cost.vyk");
    const std::string emptyPath = VykBenchTempPath("vyk_native_node_cost_empty.vyk");
    double exportCpu = 0.0, importCpu = 0.0, floorCpu = 0.0;
    int64_t keptBytes = 0, floorBytes = 0;
    bool allRead = true;
    int readNodes = 0;
    for (auto _ : state) {
        double unused = 0.0;
        WriteScene(emptyPath, 0, &unused);
        for (int round = 0; round < kRounds; ++round) {
            double cpu = 0.0;
            WriteScene(path, nodes, &cpu);
            exportCpu = round == 0 ? cpu : std::min(exportCpu, cpu);
            bool read = false;
            int emptyNodes = 0;
            const int64_t emptyKept = ReadScene(emptyPath, &cpu, &read, &emptyNodes);
            allRead = allRead && read;
            const int64_t kept = ReadScene(path, &cpu, &read, &readNodes) - emptyKept;
            allRead = allRead && read;
            importCpu = round == 0 ? cpu : std::min(importCpu, cpu);
            keptBytes = round == 0 ? kept : std::min(keptBytes, kept);
            const int64_t lean = LeanFloor(nodes, &cpu);
            floorCpu = round == 0 ? cpu : std::min(floorCpu, cpu);
            floorBytes = lean;
        }
    }
    const double perNode = 1.0 / nodes;
    state.counters["import_us_per_node"] = importCpu * 1e6 * perNode;
    state.counters["export_us_per_node"] = exportCpu * 1e6 * perNode;
    state.counters["heap_B_per_node"] = double(keptBytes) * perNode;
    state.counters["floor_us_per_node"] = floorCpu * 1e6 * perNode;
    state.counters["floor_B_per_node"] = double(floorBytes) * perNode;
    state.counters["import_over_floor"] = floorCpu > 0.0 ? importCpu / floorCpu : 0.0;
    state.counters["export_over_floor"] = floorCpu > 0.0 ? exportCpu / floorCpu : 0.0;
    state.counters["heap_over_floor"] = floorBytes > 0 ? double(keptBytes) / double(floorBytes) : 0.0;
    state.counters["read_ok"] = allRead && readNodes == nodes + 1 ? 1 : 0;
    std::filesystem::remove(path);
    std::filesystem::remove(emptyPath);
}
BENCHMARK(NativeNodeCost)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace vyk_native_node_cost_bench
