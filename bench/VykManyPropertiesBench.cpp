// One object holding many properties: creating them one by one through
// VykProperty::CreateOnObject (each a look-up by name, then an addition), and
// reading such an object back from a VYK 7 binary file. Reported per run: the
// time per property ("ns_per_property"); the look-up by name must keep it flat
// from 10,000 to 100,000 properties.
#include "bench/VykBenchNativeFiles.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykProperty.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace vyk_many_properties_bench {

// The registry's binary entry of the VYK 7 writer.
constexpr int kVyk7Binary = 0;

// Adds count user properties "u0".."u<count-1>" to object, each after a
// look-up of its name (as a reader does), with a value of its own.
void AddProperties(VykObject* object, int count)
{
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    char name[24];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "u%d", i);
        VykProperty property = VykProperty::CreateOnObject(object, number, name, "", true);
        property.ModifyFlag(eVykPropertyUserDefined, true);
        property.Set(static_cast<double>(i));
    }
}

void CountPerProperty(benchmark::State& state, double seconds, int properties)
{
    state.counters["properties"] = properties;
    state.counters["ns_per_property"] = seconds * 1e9 / properties;
}

void CreateOnObject(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "bench");
    double seconds = 0.0;
    for (auto _ : state) {
        VykNode* node = VykNode::Create(scene, "many");
        const auto start = std::chrono::steady_clock::now();
        AddProperties(node, count);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        node->Destroy();
    }
    CountPerProperty(state, seconds / static_cast<double>(state.iterations()), count);
    manager->Destroy();
}

void ReadVyk7(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string path = VykBenchTempPath("vyk_many_properties.vyk");
    VykManager* manager = VykManager::Create();
    manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
    VykScene* scene = VykScene::Create(manager, "bench");
    VykNode* node = VykNode::Create(scene, "many");
    scene->GetRootNode()->AddChild(node);
    AddProperties(node, count);
    VykBenchTimedExport(manager, scene, path, kVyk7Binary);
    double seconds = 0.0;
    bool allRead = true;
    for (auto _ : state) {
        bool read = false;
        const double elapsed = VykBenchTimedImport(manager, path, &read);
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        allRead = allRead && read;
    }
    CountPerProperty(state, seconds / static_cast<double>(state.iterations()), count);
    state.counters["read_ok"] = allRead ? 1 : 0;
    manager->Destroy();
    std::remove(path.c_str());
}

BENCHMARK(CreateOnObject)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadVyk7)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace vyk_many_properties_bench
