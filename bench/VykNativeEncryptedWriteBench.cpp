// The same scene written as VYK 7 binary and as encrypted VYK 7 in one run:
// 1,000 and 10,000 nodes, each with a mesh of one quad. Reported: the
// processor seconds of each write (summed over the iterations, the two
// writes alternating), the ratio of the encrypted write to the binary one and
// both file sizes. VYK_BENCH_KEEP_FOLDER names a folder that keeps the files
// written (binary-<n>.vyk, encrypted-<n>.vyk) for comparing two builds.
#include "bench/VykBenchHeapPolicy.h"
#include "bench/VykBenchNativeFiles.h"
#include "vyksdk/io/VykOptionPaths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vyk_native_encrypted_write_bench {

// The registry's entries of the VYK 7 writer.
constexpr int kVyk7Binary = 0;
constexpr int kVyk7Encrypted = 2;

void BuildScene(VykScene* scene, int objects)
{
    for (int i = 0; i < objects; ++i) {
        const std::string name = "quad" + std::to_string(i);
        VykNode* node = VykNode::Create(scene, name.c_str());
        VykMesh* mesh = VykMesh::Create(scene, name.c_str());
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(4);
        const double x = i % 100;
        const double y = i / 100;
        mesh->SetControlPointAt(VykVector4(x, y, 0, 1), 0);
        mesh->SetControlPointAt(VykVector4(x + 1, y, 0, 1), 1);
        mesh->SetControlPointAt(VykVector4(x + 1, y + 1, 0, 1), 2);
        mesh->SetControlPointAt(VykVector4(x, y + 1, 0, 1), 3);
        mesh->BeginPolygon();
        for (int point = 0; point < 4; ++point)
            mesh->AddPolygon(point);
        mesh->EndPolygon();
        scene->GetRootNode()->AddChild(node);
    }
}

// Where the file of kind for objects goes: the kept folder, else a
// temporary file removed at the end.
std::string FilePath(const char* kind, int objects)
{
    const std::string name = std::string(kind) + "-" + std::to_string(objects) + ".vyk";
    if (const char* keep = std::getenv("VYK_BENCH_KEEP_FOLDER"))
        return std::string(keep) + "/" + name;
    return VykBenchTempPath(("vyk_encrypted_write_bench_" + name).c_str());
}

void EncryptedAgainstBinaryWrite(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    settings->SetString(kVykExportVykPassword, "bench password");
    VykScene* scene = VykScene::Create(manager, "bench");
    BuildScene(scene, objects);
    const std::string binaryPath = FilePath("binary", objects);
    const std::string encryptedPath = FilePath("encrypted", objects);
    double binaryCpu = 0.0;
    double encryptedCpu = 0.0;
    for (auto _ : state) {
        double cpu = 0.0;
        VykBenchTimedExport(manager, scene, binaryPath, kVyk7Binary, &cpu);
        binaryCpu += cpu;
        VykBenchTimedExport(manager, scene, encryptedPath, kVyk7Encrypted, &cpu);
        encryptedCpu += cpu;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["binary_cpu_s"] = binaryCpu / runs;
    state.counters["encrypted_cpu_s"] = encryptedCpu / runs;
    state.counters["encrypted_over_binary"] = binaryCpu > 0.0 ? encryptedCpu / binaryCpu : 0.0;
    std::error_code ignored;
    state.counters["binary_bytes"] = static_cast<double>(std::filesystem::file_size(binaryPath, ignored));
    state.counters["encrypted_bytes"] = static_cast<double>(std::filesystem::file_size(encryptedPath, ignored));
    if (!std::getenv("VYK_BENCH_KEEP_FOLDER")) {
        std::filesystem::remove(binaryPath, ignored);
        std::filesystem::remove(encryptedPath, ignored);
    }
    manager->Destroy();
}
BENCHMARK(EncryptedAgainstBinaryWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace vyk_native_encrypted_write_bench
