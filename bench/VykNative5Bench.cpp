// 10,000 nodes in chains of 100, each with a null, camera or light
// attribute, written and read as VYK 5 binary and as VYK 7 binary in the
// same run. Reported: the four times, the ratios of VYK 5 to VYK 7, both
// file sizes and whether each read succeeded. VYK_BENCH_NODES sets the node
// count (10,000 by default).
#include "bench/VykBenchNativeFiles.h"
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
        VykBenchNativeRun seven{0.0, 0.0, false, path7};
        VykBenchNativeRun five{0.0, 0.0, false, path5};
        seven.write = VykBenchTimedExport(manager, scene, path7, kVyk7Binary);
        five.write = Export5(manager, scene, path5);
        seven.read = VykBenchTimedImport(manager, path7, &seven.readOk);
        five.read = VykBenchTimedImport(manager, path5, &five.readOk);
        VykBenchCountAgainst7(state, "5", five, seven);
        manager->Destroy();
    }
    std::filesystem::remove(path5);
    std::filesystem::remove(path7);
}
BENCHMARK(Native5AgainstNative7)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace vyk_native5_bench
