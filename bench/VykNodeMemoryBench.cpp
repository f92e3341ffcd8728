// What a node costs: a scene of state.range(0) nodes, bare (range(1) 0) or
// made as an importer makes them (range(1) 1: under the scene's root,
// translated and rotated, each holding one shared mesh), timed per node, with the heap bytes each node
// holds once made (glibc's count of bytes in use, before and after) and the
// node's own size. The manager's destruction is not timed.
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "VykBenchHeapPolicy.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace vyk_node_memory_bench {

int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks) + int64_t(info.hblkhd);
}

// Bare nodes in the scene, or (withContent) placed as an importer places them.
void BuildNodes(VykScene* scene, VykMesh* mesh, int count, bool withContent)
{
    for (int i = 0; i < count; ++i) {
        VykNode* node = VykNode::Create(scene, "");
        if (!withContent)
            continue;
        scene->GetRootNode()->AddChild(node);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(i % 100 + 0.5, i / 100 + 0.25, 0.0));
        node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 0.0, double(i % 360)));
        node->AddNodeAttribute(mesh);
    }
}

void NodeSceneBuild(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool withContent = state.range(1) != 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        VykScene* scene = VykScene::Create(manager, "scene");
        VykMesh* mesh = VykMesh::Create(scene, "mesh");
        // One node ahead: the class pages exist, as they do during an import.
        BuildNodes(scene, mesh, 1, withContent);
        const int64_t before = HeapInUse();
        state.ResumeTiming();
        BuildNodes(scene, mesh, count, withContent);
        state.PauseTiming();
        bytes = HeapInUse() - before;
        manager->Destroy();
        state.ResumeTiming();
    }
    state.counters["heapBytesPerNode"] = double(bytes) / count;
    state.counters["sizeofNode"] = double(sizeof(VykNode));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(NodeSceneBuild)->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);

} // namespace vyk_node_memory_bench
