// 10,000 nodes in chains of 100, each with a null, camera or light attribute
// and five user properties, written and read as VYK 6 binary and as VYK 7
// binary in the same run. Reported: the four times, the ratios of VYK 6 to
// VYK 7, both file sizes and whether each read succeeded (a VYK 6 read
// counts only once the reader reads content). VYK_BENCH_NODES sets the node
// count (10,000 by default).
#include "bench/VykBenchNativeFiles.h"
#include "vyksdk/fileio/VykExporter.h"
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/VykImporter.h"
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

namespace vyk_native6_bench {

constexpr int kChainLength = 100;
// The registry's binary entries of the two writers.
constexpr int kVyk7Binary = 0;
constexpr int kVyk6Binary = 3;

void BuildScene(VykScene* scene, int nodes)
{
    VykNode* parent = scene->GetRootNode();
    for (int n = 0; n < nodes; ++n) {
        if (n % kChainLength == 0)
            parent = scene->GetRootNode();
        const std::string name = "node" + std::to_string(n);
        VykNode* node = VykNode::Create(scene, name.c_str());
        const std::string attributeName = "attr" + std::to_string(n);
        switch (n % 3) {
        case 0: node->SetNodeAttribute(VykNull::Create(scene, attributeName.c_str())); break;
        case 1: node->SetNodeAttribute(VykCamera::Create(scene, attributeName.c_str())); break;
        default: node->SetNodeAttribute(VykLight::Create(scene, attributeName.c_str())); break;
        }
        static const VykStandardDataType kTypes[] = {VykStandardDataType::Integer, VykStandardDataType::Number,
                                                     VykStandardDataType::Bool, VykStandardDataType::Vector,
                                                     VykStandardDataType::KString};
        for (int p = 0; p < 5; ++p) {
            VykProperty property = VykProperty::CreateOnObject(node, VykGetStandardDataType(kTypes[p]),
                                                               ("user" + std::to_string(p)).c_str(), "");
            property.ModifyFlag(eVykPropertyUserDefined, true);
            if (p == 4)
                property.Set(VykString(name.c_str()));
            else
                property.Set(static_cast<double>(n + p));
        }
        parent->AddChild(node);
        parent = node;
    }
}

void Native6AgainstNative7(benchmark::State& state)
{
    const char* override = std::getenv("VYK_BENCH_NODES");
    const int nodes = override ? std::atoi(override) : 10000;
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string path6 = folder + "/vyk_native6_bench_6.vyk";
    const std::string path7 = folder + "/vyk_native6_bench_7.vyk";
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        VykScene* scene = VykScene::Create(manager, "bench");
        BuildScene(scene, nodes);
        VykBenchNativeRun seven{0.0, 0.0, false, path7};
        VykBenchNativeRun six{0.0, 0.0, false, path6};
        seven.write = VykBenchTimedExport(manager, scene, path7, kVyk7Binary);
        six.write = VykBenchTimedExport(manager, scene, path6, kVyk6Binary);
        seven.read = VykBenchTimedImport(manager, path7, &seven.readOk);
        six.read = VykBenchTimedImport(manager, path6, &six.readOk);
        VykBenchCountAgainst7(state, "6", six, seven);
        manager->Destroy();
    }
    std::filesystem::remove(path6);
    std::filesystem::remove(path7);
}
BENCHMARK(Native6AgainstNative7)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace vyk_native6_bench
