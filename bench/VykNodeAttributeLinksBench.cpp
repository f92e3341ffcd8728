// How an attribute finds its nodes and a node its attributes, per call: an
// attribute held by state.range(0) nodes of one scene (a shared mesh), asked
// for its first node and for its node count, and a node holding one
// attribute, asked for its default attribute. Building the scene is not timed.
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

namespace vyk_node_attribute_links_bench {

// A scene whose nodes all hold one mesh; the manager is destroyed with it.
struct SharedMesh
{
    explicit SharedMesh(int nodes)
    {
        manager = VykManager::Create();
        VykScene* scene = VykScene::Create(manager, "scene");
        mesh = VykMesh::Create(scene, "mesh");
        for (int i = 0; i < nodes; ++i) {
            VykNode* node = VykNode::Create(scene, "");
            scene->GetRootNode()->AddChild(node);
            node->AddNodeAttribute(mesh);
            if (!last)
                first = node;
            last = node;
        }
    }
    ~SharedMesh() { manager->Destroy(); }

    VykManager* manager = nullptr;
    VykMesh* mesh = nullptr;
    VykNode* first = nullptr;
    VykNode* last = nullptr;
};

void AttributeFirstNode(benchmark::State& state)
{
    SharedMesh scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.mesh->GetNode(0));
    if (scene.mesh->GetNode(0) != scene.first)
        state.SkipWithError("the first node is not the first one attached");
}
BENCHMARK(AttributeFirstNode)->Arg(1)->Arg(20000);

void AttributeNodeCount(benchmark::State& state)
{
    SharedMesh scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.mesh->GetNodeCount());
    if (scene.mesh->GetNodeCount() != state.range(0))
        state.SkipWithError("the node count is not the number of nodes attached");
}
BENCHMARK(AttributeNodeCount)->Arg(1)->Arg(20000);

void NodeDefaultAttribute(benchmark::State& state)
{
    SharedMesh scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.last->GetNodeAttribute());
    if (scene.last->GetNodeAttribute() != scene.mesh)
        state.SkipWithError("the node's default attribute is not its mesh");
}
BENCHMARK(NodeDefaultAttribute)->Arg(1);

} // namespace vyk_node_attribute_links_bench
