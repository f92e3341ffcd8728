// Shared by the native-file benchmarks: a timed export and import through the
// exporter and importer, and the counters comparing one version with VYK 7.
#pragma once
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
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>

// The node count of a run: VYK_BENCH_NODES, 10,000 without it.
inline int VykBenchNodeCount()
{
    const char* override = std::getenv("VYK_BENCH_NODES");
    return override ? std::atoi(override) : 10000;
}

// A file of the given name in the temporary folder, prefixed with the
// process id: runs at the same time never write each other's files.
inline std::string VykBenchTempPath(const char* name)
{
    return std::filesystem::temp_directory_path().string() + "/" + std::to_string(getpid()) + "_" + name;
}

// A byte figure of /proc/self/status ("VmRSS:" the resident set, "VmHWM:"
// its high-water mark); 0 when it cannot be read.
inline long long VykBenchStatusBytes(const char* key)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    long long kilobytes = 0;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, key, length) == 0) {
            kilobytes = std::atoll(line + length);
            break;
        }
    }
    std::fclose(file);
    return kilobytes * 1024;
}

// Starts a new high-water mark at the current resident set.
inline void VykBenchResetPeak()
{
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

// Processor seconds the process has used: on a loaded machine they tell
// the work apart from the waiting.
inline double VykBenchCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Seconds to write scene to path in the writer format given; cpu (when
// given) takes the processor seconds.
inline double VykBenchTimedExport(VykManager* manager, VykScene* scene, const std::string& path, int format,
                                  double* cpu = nullptr)
{
    const double cpuStart = VykBenchCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    VykExporter* exporter = VykExporter::Create(manager, "");
    exporter->Initialize(path.c_str(), format, manager->GetIOSettings());
    exporter->Export(scene, false);
    exporter->Destroy();
    if (cpu)
        *cpu = VykBenchCpuSeconds() - cpuStart;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds to read path into a new scene (destroyed untimed); read tells
// whether the import succeeded, meshes (when given) how many nodes of the
// read scene hold a mesh, cpu (when given) the processor seconds.
inline double VykBenchTimedImport(VykManager* manager, const std::string& path, bool* read, int* meshes = nullptr,
                                  double* cpu = nullptr)
{
    const double cpuStart = VykBenchCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    VykScene* scene = VykScene::Create(manager, "read");
    VykImporter* importer = VykImporter::Create(manager, "");
    *read = importer->Initialize(path.c_str(), -1, manager->GetIOSettings()) && importer->Import(scene, false);
    importer->Destroy();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cpu)
        *cpu = VykBenchCpuSeconds() - cpuStart;
    if (meshes) {
        *meshes = 0;
        for (int i = 0; i < scene->GetNodeCount(); ++i) {
            const VykNodeAttribute* attribute = scene->GetNode(i)->GetNodeAttribute();
            if (attribute && attribute->GetClassId().Is(VykMesh::ClassId))
                ++*meshes;
        }
    }
    scene->Destroy();
    return seconds;
}

// The times, ratios, file sizes and read results of version v against VYK 7:
// "write<v>_s", "write<v>_over_7", "read<v>_ok", "size<v>_bytes" and so on;
// with processor seconds measured, "write<v>_cpu_s" and their ratios too.
struct VykBenchNativeRun
{
    double write = 0.0;
    double read = 0.0;
    bool readOk = false;
    std::string path;
    double writeCpu = 0.0;
    double readCpu = 0.0;
};

inline void VykBenchCountAgainst7(benchmark::State& state, const std::string& v, const VykBenchNativeRun& other,
                                  const VykBenchNativeRun& seven)
{
    state.counters["write" + v + "_s"] = other.write;
    state.counters["write7_s"] = seven.write;
    state.counters["write" + v + "_over_7"] = seven.write > 0.0 ? other.write / seven.write : 0.0;
    state.counters["read" + v + "_s"] = other.read;
    state.counters["read7_s"] = seven.read;
    state.counters["read" + v + "_over_7"] = seven.read > 0.0 ? other.read / seven.read : 0.0;
    state.counters["read" + v + "_ok"] = other.readOk ? 1 : 0;
    state.counters["read7_ok"] = seven.readOk ? 1 : 0;
    state.counters["size" + v + "_bytes"] = static_cast<double>(std::filesystem::file_size(other.path));
    state.counters["size7_bytes"] = static_cast<double>(std::filesystem::file_size(seven.path));
    if (seven.writeCpu > 0.0 && seven.readCpu > 0.0) {
        state.counters["write" + v + "_cpu_s"] = other.writeCpu;
        state.counters["write7_cpu_s"] = seven.writeCpu;
        state.counters["write" + v + "_cpu_over_7"] = other.writeCpu / seven.writeCpu;
        state.counters["read" + v + "_cpu_s"] = other.readCpu;
        state.counters["read7_cpu_s"] = seven.readCpu;
        state.counters["read" + v + "_cpu_over_7"] = other.readCpu / seven.readCpu;
    }
}
