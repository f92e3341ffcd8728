// Pivot conversion of static hierarchies: chains of 100 nodes, each with
// pivots, offsets and pre-rotations, converted to plain nodes from the scene's
// root. The time for 10,000 nodes is to stay within 12 times that for 1,000.
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

namespace vyk_pivot_conversion_bench {

// Each iteration builds a fresh scene of node chains untimed, times a single conversion call on
// the root, then destroys the manager untimed. The rebuild is needed because the conversion
// changes the nodes it is given. Items are nodes, so the per-item rates of the two sizes can be
// compared directly.
constexpr int kChainLength = 100;

void BuildChains(VykScene* scene, int chains)
{
    for (int c = 0; c < chains; ++c) {
        // Every chain restarts at the root, so more chains widen the scene while its depth stays
        // at 100 nodes.
        VykNode* parent = scene->GetRootNode();
        for (int i = 0; i < kChainLength; ++i) {
            VykNode* node = VykNode::Create(scene, "");
            parent->AddChild(node);
            VykNodeProperties& p = node->GetNodeProperties();
            // Translation and rotation vary with the position in the chain, so neighbouring nodes
            // differ: Y runs 0, 0.5, 1 and repeats.
            p[VykNodeProperty::LclTranslation].Set(VykDouble3(1, 0.5 * (i % 3), 0));
            p[VykNodeProperty::LclRotation].Set(VykDouble3(5, i % 7, -3));
            node->SetRotationPivot(0, VykVector4(0.5, 1, -1, 0));
            node->SetScalingPivot(0, VykVector4(1, 0, 0.25, 0));
            node->SetRotationOffset(0, VykVector4(0.1, 0, 0, 0));
            node->SetPreRotation(0, VykVector4(0, 0, 15, 0));
            node->SetRotationActive(true);
            parent = node;
        }
    }
}

void ResetPivotSetAndConvertAnimation(benchmark::State& state)
{
    const int chains = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        VykScene* scene = VykScene::Create(manager, "scene");
        BuildChains(scene, chains);
        state.ResumeTiming();
        scene->GetRootNode()->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
        state.PauseTiming();
        manager->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * chains * kChainLength);
}

// 10 chains make 1,000 nodes and 100 chains make 10,000. Fixed iteration counts also bound the
// untimed building.
BENCHMARK(ResetPivotSetAndConvertAnimation)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ResetPivotSetAndConvertAnimation)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace vyk_pivot_conversion_bench
