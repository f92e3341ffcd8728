// RenameScene in mode 3 and the name collector over scenes of 10,000, 30,000
// and 100,000 nodes of which 10% repeat an earlier name, beside a plain loop
// that puts the same names into a hash set. The heap policy is fixed so that
// the large scenes do not map their blocks afresh on some runs and not others.
#include "bench/VykBenchHeapPolicy.h"
#include "vyksdk/io/VykConversionRenamer.h"
#include "vyksdk/io/VykNameCollector.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace vyk_scene_names_bench {

// Node i is named "node<i>", except every tenth, which repeats an earlier name.
std::vector<std::string> SceneNames(int count)
{
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        names.push_back("node" + std::to_string(i % 10 == 9 ? i / 2 : i));
    return names;
}

// Groups of 100 nodes under the root, so the hierarchy has some depth.
struct SceneFixture
{
    explicit SceneFixture(int count) : names(SceneNames(count))
    {
        manager = VykManager::Create();
        scene = VykScene::Create(manager, "scene");
        VykNode* group = nullptr;
        for (int i = 0; i < count; ++i) {
            VykNode* node = VykNode::Create(scene, names[static_cast<size_t>(i)].c_str());
            if (i % 100 == 0) {
                scene->GetRootNode()->AddChild(node);
                group = node;
            } else {
                group->AddChild(node);
            }
            nodes.push_back(node);
        }
    }
    ~SceneFixture() { manager->Destroy(); }

    void RestoreNames()
    {
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i]->SetName(names[i].c_str());
            nodes[i]->SetNamespace(VykString());
        }
    }

    std::vector<std::string> names;
    std::vector<VykNode*> nodes;
    VykManager* manager = nullptr;
    VykScene* scene = nullptr;
};

void RenameSceneMode3(benchmark::State& state)
{
    SceneFixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        fixture.RestoreNames();
        state.ResumeTiming();
        VykSceneRenamer(fixture.scene).RenameScene(3);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void CollectDuplicateNames(benchmark::State& state)
{
    SceneFixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VykNameCollector collector;
        benchmark::DoNotOptimize(collector.Run(fixture.scene->GetRootNode()).GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void HashSetOfNames(benchmark::State& state)
{
    const std::vector<std::string> names = SceneNames(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unordered_set<std::string> set;
        int repeated = 0;
        for (const std::string& name : names)
            repeated += set.insert(name).second ? 0 : 1;
        benchmark::DoNotOptimize(repeated);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(RenameSceneMode3)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CollectDuplicateNames)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(HashSetOfNames)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace vyk_scene_names_bench
