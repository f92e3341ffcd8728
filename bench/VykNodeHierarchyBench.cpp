// Adding children under deep parents, in a scene: a chain of the given depth
// is built once, then each pass moves a leaf (a node without children), or a
// subtree of three nodes, back and forth between the chain's last node and
// the one above it. The figure at depth 10 is the floor the deeper figures
// compare with. Beside them, the building of a whole chain one node at a time
// under the last one, the way readers build skeletons. Last, the walk over
// every child of a wide parent by index, the way writers and evaluators list
// a node's children.
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

namespace vyk_node_hierarchy_bench {

struct Chain
{
    Chain(VykManager* manager, int depth)
    {
        scene = VykScene::Create(manager, "scene");
        above = scene->GetRootNode();
        for (int d = 0; d < depth; ++d) {
            VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "joint");
            (last ? last : above)->AddChild(node);
            if (last)
                above = last;
            last = node;
        }
    }
    VykScene* scene = nullptr;
    VykNode* above = nullptr;
    VykNode* last = nullptr;
};

void MoveUnderDeepParent(benchmark::State& state, int subtreeSize)
{
    VykManager* manager = VykManager::Create();
    Chain chain(manager, static_cast<int>(state.range(0)));
    VykNode* moved = VykNode::Create(static_cast<VykObject*>(chain.scene), "moved");
    for (VykNode* tip = moved; subtreeSize > 1; --subtreeSize) {
        VykNode* child = VykNode::Create(static_cast<VykObject*>(chain.scene), "below");
        tip->AddChild(child);
        tip = child;
    }
    bool deepest = false;
    for (auto _ : state) {
        deepest = !deepest;
        if (!(deepest ? chain.last : chain.above)->AddChild(moved))
            state.SkipWithError("AddChild refused");
    }
    manager->Destroy();
}

void AddLeafChild(benchmark::State& state)
{
    MoveUnderDeepParent(state, 1);
}
BENCHMARK(AddLeafChild)->Arg(10)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void AddSubtreeChild(benchmark::State& state)
{
    MoveUnderDeepParent(state, 3);
}
BENCHMARK(AddSubtreeChild)->Arg(10)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BuildChain(benchmark::State& state)
{
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        Chain chain(manager, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(chain.last);
        state.PauseTiming();
        manager->Destroy();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildChain)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// One pass asks a parent with the given number of children for each of them
// by index; the figure per call is the time over items_per_second.
void GetEveryChild(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "scene");
    VykNode* parent = scene->GetRootNode();
    const int children = static_cast<int>(state.range(0));
    for (int i = 0; i < children; ++i)
        parent->AddChild(VykNode::Create(static_cast<VykObject*>(scene), "child"));
    for (auto _ : state) {
        const int count = parent->GetChildCount();
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(parent->GetChild(i));
    }
    state.SetItemsProcessed(state.iterations() * children);
    manager->Destroy();
}
BENCHMARK(GetEveryChild)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace vyk_node_hierarchy_bench
