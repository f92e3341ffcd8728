// 10,000 nodes in chains of 100, each with a null, camera or light
// attribute, written and read as VYK 5 binary and as VYK 7 binary in the
// same run. Reported: the four times, the ratios of VYK 5 to VYK 7, both
// file sizes and whether each read succeeded. VYK_BENCH_NODES sets the node
// count (10,000 by default).
#include "vyksdk/fileio/VykExporter.h"
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/VykImporter.h"
#include "vyksdk/fileio/vyk5/VykNativeWriter5.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/nodes/VykCamera.h"
#include "vyksdk/nodes/VykLight.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/nodes/VykNull.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vyk_native5_bench {

constexpr int kChainLength = 100;
constexpr int kVyk7Binary = 0;

void BuildScene(VykScene* scene, int nodes)
{
    VykNode* parent = scene->GetRootNode();
    for (int n = 0; n < nodes; ++n) {
        if (n % kChainLength == 0)
            parent = scene->GetRootNode();
        const std::string name = "node" + std::to_string(n);
        VykNode* node = VykNode::Create(scene, name.c_str());
        switch (n % 3) {
        case 0: node->SetNodeAttribute(VykNull::Create(scene, "")); break;
        case 1: node->SetNodeAttribute(VykCamera::Create(scene, "")); break;
        default: node->SetNodeAttribute(VykLight::Create(scene, "")); break;
        }
        node->FindProperty("Lcl Translation").Set(VykDouble3(n, 1.0, 2.0));
        parent->AddChild(node);
        parent = node;
    }
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Export7(VykManager* manager, VykScene* scene, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    VykExporter* exporter = VykExporter::Create(manager, "");
    exporter->Initialize(path.c_str(), kVyk7Binary, manager->GetIOSettings());
    exporter->Export(scene, false);
    exporter->Destroy();
    return Seconds(start);
}

double Export5(VykManager* manager, VykScene* scene, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    VykExporter* exporter = VykExporter::Create(manager, "");
    exporter->Initialize(path.c_str(), kVyk7Binary, manager->GetIOSettings());
    {
        VykStatus status;
        VykNativeWriter5 writer(manager, exporter, 0, &status);
        if (writer.FileCreate(path.c_str()))
            writer.Write(scene);
        writer.FileClose();
    }
    exporter->Destroy();
    return Seconds(start);
}

double Import(VykManager* manager, const std::string& path, bool* read)
{
    const auto start = std::chrono::steady_clock::now();
    VykScene* scene = VykScene::Create(manager, "read");
    VykImporter* importer = VykImporter::Create(manager, "");
    *read = importer->Initialize(path.c_str(), -1, manager->GetIOSettings()) && importer->Import(scene, false);
    importer->Destroy();
    const double seconds = Seconds(start);
    scene->Destroy();
    return seconds;
}

void Native5AgainstNative7(benchmark::State& state)
{
    const char* override = std::getenv("VYK_BENCH_NODES");
    const int nodes = override ? std::atoi(override) : 10000;
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string path5 = folder + "/vyk_native5_bench_5.vyk";
    const std::string path7 = folder + "/vyk_native5_bench_7.vyk";
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        VykScene* scene = VykScene::Create(manager, "bench");
        BuildScene(scene, nodes);
        const double write7 = Export7(manager, scene, path7);
        const double write5 = Export5(manager, scene, path5);
        bool read7ok = false;
        bool read5ok = false;
        const double read7 = Import(manager, path7, &read7ok);
        const double read5 = Import(manager, path5, &read5ok);
        state.counters["write5_s"] = write5;
        state.counters["write7_s"] = write7;
        state.counters["write5_over_7"] = write7 > 0.0 ? write5 / write7 : 0.0;
        state.counters["read5_s"] = read5;
        state.counters["read7_s"] = read7;
        state.counters["read5_over_7"] = read7 > 0.0 ? read5 / read7 : 0.0;
        state.counters["read5_ok"] = read5ok ? 1 : 0;
        state.counters["read7_ok"] = read7ok ? 1 : 0;
        state.counters["size5_bytes"] = static_cast<double>(std::filesystem::file_size(path5));
        state.counters["size7_bytes"] = static_cast<double>(std::filesystem::file_size(path7));
        manager->Destroy();
    }
    std::filesystem::remove(path5);
    std::filesystem::remove(path7);
}
BENCHMARK(Native5AgainstNative7)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace vyk_native5_bench
