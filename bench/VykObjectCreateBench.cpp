// Object creation and destruction through the manager, beside plain loops
// that allocate blocks of an object's size as the yardstick: bare objects,
// property-rich objects (null attributes, nodes, cameras, global settings,
// scenes), objects made in a scene and cleared with it, nodes and scenes
// beside 100,000 nodes, and the teardown of a manager holding many nodes,
// loose or in a scene, and the destruction of single objects among many.
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <benchmark/benchmark.h>

#include <type_traits>
#include <vector>

namespace vyk_object_create_bench {

constexpr int kBatch = 1000;
constexpr int kSceneBatch = 50;
constexpr int kRunnerCount = 1000000;
constexpr int kFullManagerNodes = 100000;

template <typename T>
constexpr int BatchOf()
{
    return std::is_same_v<T, VykScene> ? kSceneBatch : kBatch;
}

// Per object; the manager is replaced (untimed) after every batch, so that it
// stays small, and destroyed with its objects.
template <typename T>
void Create(benchmark::State& state)
{
    constexpr int batch = BatchOf<T>();
    VykManager* manager = VykManager::Create();
    int made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(T::Create(manager, ""));
        if (++made == batch) {
            state.PauseTiming();
            manager->Destroy();
            manager = VykManager::Create();
            made = 0;
            state.ResumeTiming();
        }
    }
    manager->Destroy();
    state.SetItemsProcessed(state.iterations());
}

// One object created and destroyed at once; with keepOne a live instance
// beside it keeps the class page; nodes more live nodes fill the manager.
template <typename T>
void RunCreateAndDestroy(benchmark::State& state, bool keepOne, int nodes = 0)
{
    VykManager* manager = VykManager::Create();
    if (keepOne)
        T::Create(manager, "kept");
    for (int i = 0; i < nodes; ++i)
        VykNode::Create(manager, "");
    for (auto _ : state) {
        VykObject* object = T::Create(manager, "");
        benchmark::DoNotOptimize(object);
        object->Destroy();
    }
    manager->Destroy();
    state.SetItemsProcessed(state.iterations());
}

// In a manager that holds nothing else of the class: each object builds and
// drops its class page.
template <typename T>
void CreateAndDestroy(benchmark::State& state)
{
    RunCreateAndDestroy<T>(state, false);
}

// Beside one live instance: each object inherits its definitions.
template <typename T>
void CreateAndDestroyBesideOne(benchmark::State& state)
{
    RunCreateAndDestroy<T>(state, true);
}

// Beside one live instance in a manager holding 100,000 nodes: costs what it
// costs in a small manager when no step walks the objects already there.
template <typename T>
void CreateAndDestroyInFullManager(benchmark::State& state)
{
    RunCreateAndDestroy<T>(state, true, kFullManagerNodes);
}

// An ordinary object's life in a scene: made in it with its name, then
// destroyed with the scene's other members by Clear. Items are objects.
template <typename T>
void CreateInSceneAndClear(benchmark::State& state)
{
    constexpr int kMembers = 100;
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "scene");
    for (auto _ : state) {
        for (int i = 0; i < kMembers; ++i)
            benchmark::DoNotOptimize(T::Create(scene, "Member"));
        scene->Clear();
    }
    manager->Destroy();
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// Destroying a manager that holds state.range(0) nodes; items are nodes.
void ManagerTeardown(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        for (int i = 0; i < count; ++i)
            VykNode::Create(manager, "");
        state.ResumeTiming();
        manager->Destroy();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Destroying a manager whose scene holds state.range(0) nodes in groups of
// 100 under its root node (the scene takes its members along); items are nodes.
void SceneTeardown(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        VykScene* scene = VykScene::Create(manager, "scene");
        VykNode* group = nullptr;
        for (int i = 0; i < count; ++i) {
            VykNode* node = VykNode::Create(scene, "");
            if (i % 100 == 0) {
                scene->GetRootNode()->AddChild(node);
                group = node;
            } else {
                group->AddChild(node);
            }
        }
        state.ResumeTiming();
        manager->Destroy();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Building a scene of state.range(0) nodes created in it, in groups of
// state.range(1) under its root node (all under the root for 0): the cost per
// node must not grow with the scene; the manager's destruction is not timed.
// Items are nodes.
void SceneBuild(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int groupSize = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        VykScene* scene = VykScene::Create(manager, "scene");
        state.ResumeTiming();
        VykNode* group = nullptr;
        for (int i = 0; i < count; ++i) {
            VykNode* node = VykNode::Create(scene, "");
            if (groupSize == 0 || i % groupSize == 0) {
                scene->GetRootNode()->AddChild(node);
                group = node;
            } else {
                group->AddChild(node);
            }
        }
        state.PauseTiming();
        manager->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Destroying one by one the tenth of state.range(0) scene members that are
// plain objects, made among the nodes (as a reader's merged duplicates are):
// the cost per object destroyed must not grow with the scene. Items are the
// objects destroyed.
void DestroyAmongMany(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<VykObject*> doomed;
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        VykScene* scene = VykScene::Create(manager, "scene");
        doomed.clear();
        for (int i = 0; i < count; ++i) {
            if (i % 10 == 5)
                doomed.push_back(VykObject::Create(scene, ""));
            else
                scene->GetRootNode()->AddChild(VykNode::Create(scene, ""));
        }
        state.ResumeTiming();
        for (VykObject* object : doomed)
            object->Destroy();
        state.PauseTiming();
        manager->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(doomed.size()));
}

// What the runner's "VykObjectCreate:1000000" times: a million bare objects
// created in one manager and kept; the manager's destruction is not timed.
void ObjectCreateMillion(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        state.ResumeTiming();
        for (int i = 0; i < kRunnerCount; ++i)
            benchmark::DoNotOptimize(VykObject::Create(manager, ""));
        state.PauseTiming();
        manager->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRunnerCount);
}

// Its yardstick: a million blocks of an object's size, kept like the manager
// keeps its objects; freeing them is not timed.
void AllocateMillionBlocks(benchmark::State& state)
{
    std::vector<void*> blocks(kRunnerCount);
    for (auto _ : state) {
        for (int i = 0; i < kRunnerCount; ++i)
            blocks[i] = VykMalloc(sizeof(VykObject));
        benchmark::DoNotOptimize(blocks.data());
        state.PauseTiming();
        for (void* block : blocks)
            VykFree(block);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRunnerCount);
}

// One block of an object's size allocated and freed at once.
void AllocateAndFreeBlock(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = VykMalloc(sizeof(VykObject));
        benchmark::DoNotOptimize(block);
        VykFree(block);
    }
    state.SetItemsProcessed(state.iterations());
}

#define VYK_CREATE_BENCHES(Class)                                                                            \
    BENCHMARK_TEMPLATE(Create, Class)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true); \
    BENCHMARK_TEMPLATE(CreateAndDestroy, Class)                                                              \
        ->Unit(benchmark::kMicrosecond)                                                                      \
        ->Repetitions(5)                                                                                     \
        ->ReportAggregatesOnly(true);                                                                        \
    BENCHMARK_TEMPLATE(CreateAndDestroyBesideOne, Class)                                                     \
        ->Unit(benchmark::kMicrosecond)                                                                      \
        ->Repetitions(5)                                                                                     \
        ->ReportAggregatesOnly(true);

VYK_CREATE_BENCHES(VykObject)
VYK_CREATE_BENCHES(VykNull)
VYK_CREATE_BENCHES(VykNode)
VYK_CREATE_BENCHES(VykCamera)
VYK_CREATE_BENCHES(VykGlobalSettings)
VYK_CREATE_BENCHES(VykScene)

BENCHMARK_TEMPLATE(CreateInSceneAndClear, VykObject)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(CreateInSceneAndClear, VykNode)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_TEMPLATE(CreateAndDestroyInFullManager, VykNode)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(CreateAndDestroyInFullManager, VykScene)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(ManagerTeardown)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(SceneTeardown)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(SceneBuild)
    ->Args({10000, 100})
    ->Args({100000, 100})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(DestroyAmongMany)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(ObjectCreateMillion)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(AllocateMillionBlocks)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(AllocateAndFreeBlock)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace vyk_object_create_bench
