// Animation through the VYK 6 takes against the VYK 7 animation objects, and
// the VYK 6 writer's scene passes by scene size.
// Native6TakesAgainstNative7: 10,000 nodes (VYK_BENCH_NODES) whose "Lcl
// Translation", "Lcl Rotation" and "Lcl Scaling" each hold a curve of 100
// keys in one take, written and read as VYK 6 binary and as VYK 7 binary in
// the same run: the four times, the ratios of VYK 6 to VYK 7 (wall and thread
// CPU), the file sizes and whether each read succeeded.
// Native6ScenePasses/N: the pre-pass and post-pass of a "VYK201000" write over
// N nodes, each with a null and one keyed curve: microseconds per node (wall
// and thread CPU).
#include "bench/VykBenchNativeFiles.h"
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNull.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

namespace vyk_native6_takes_bench {

constexpr int kVyk7Binary = 0;
constexpr int kVyk6Binary = 3;

// CPU seconds of this thread: on a loaded machine steadier than the clock.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// nodes below the root in one take; each of T, R and S keyed keys times on
// its X channel.
void BuildAnimatedScene(VykScene* scene, int nodes, int keys)
{
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "Take 001");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "BaseLayer");
    stack->AddMember(layer);
    for (int n = 0; n < nodes; ++n) {
        const std::string name = "node" + std::to_string(n);
        VykNode* node = VykNode::Create(scene, name.c_str());
        node->SetNodeAttribute(VykNull::Create(scene, ("null" + std::to_string(n)).c_str()));
        scene->GetRootNode()->AddChild(node);
        for (const char* property : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"}) {
            VykAnimCurveNode* curveNode = node->FindProperty(property).GetCurveNodeOfLayer(layer, true);
            VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
            KFCurve* engine = curve->GetKFCurve();
            for (int k = 0; k < keys; ++k) {
                KFCurveKeyRecord key;
                key.SetValue(static_cast<float>(n + k));
                key.SetFlags(0x4);
                engine->AddKey(VykTime(static_cast<int64_t>(k) * (VykTime::kTicksPerSecond / 30)), key);
            }
        }
    }
}

void Native6TakesAgainstNative7(benchmark::State& state)
{
    const int nodes = VykBenchNodeCount();
    const std::string path6 = VykBenchTempPath("vyk_native6_takes_bench_6.vyk");
    const std::string path7 = VykBenchTempPath("vyk_native6_takes_bench_7.vyk");
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        VykScene* scene = VykScene::Create(manager, "bench");
        BuildAnimatedScene(scene, nodes, 100);
        VykBenchNativeRun seven{0.0, 0.0, false, path7};
        VykBenchNativeRun six{0.0, 0.0, false, path6};
        double cpu[4] = {};
        double start = ThreadCpuSeconds();
        seven.write = VykBenchTimedExport(manager, scene, path7, kVyk7Binary);
        cpu[0] = ThreadCpuSeconds() - start;
        start = ThreadCpuSeconds();
        six.write = VykBenchTimedExport(manager, scene, path6, kVyk6Binary);
        cpu[1] = ThreadCpuSeconds() - start;
        scene->Destroy();
        start = ThreadCpuSeconds();
        seven.read = VykBenchTimedImport(manager, path7, &seven.readOk);
        cpu[2] = ThreadCpuSeconds() - start;
        start = ThreadCpuSeconds();
        six.read = VykBenchTimedImport(manager, path6, &six.readOk);
        cpu[3] = ThreadCpuSeconds() - start;
        VykBenchCountAgainst7(state, "6", six, seven);
        state.counters["write6_cpu_over_7"] = cpu[0] > 0.0 ? cpu[1] / cpu[0] : 0.0;
        state.counters["read6_cpu_over_7"] = cpu[2] > 0.0 ? cpu[3] / cpu[2] : 0.0;
        manager->Destroy();
    }
    std::filesystem::remove(path6);
    std::filesystem::remove(path7);
}
BENCHMARK(Native6TakesAgainstNative7)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void Native6ScenePasses(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        VykScene* scene = VykScene::Create(manager, "bench");
        BuildAnimatedScene(scene, nodes, 1);
        VykStatus status;
        VykFileWriter* writer = VykNativeWriter6::Construct(manager, nullptr, 1, 0, &status);
        writer->SetFileExportVersion("VYK201000");
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        writer->PreprocessScene(*scene);
        writer->PostprocessScene(*scene);
        const double cpu = ThreadCpuSeconds() - cpuStart;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["us_per_node"] = seconds * 1e6 / nodes;
        state.counters["cpu_us_per_node"] = cpu * 1e6 / nodes;
        delete writer;
        manager->Destroy();
    }
}
BENCHMARK(Native6ScenePasses)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace vyk_native6_takes_bench
