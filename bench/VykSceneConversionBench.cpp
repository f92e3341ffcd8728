// Scene conversions at scale: scenes of 10,000 and 100,000 nodes in chains of
// 100, translation, rotation and scaling keyed, a mesh on every tenth node
// and one bind pose holding every node. Each iteration converts the scene's
// unit (centimetres and metres in turn) or its axis system, classically or
// deeply (Y up and Z up in turn); the figure to read is the time per node
// (items per second).
//
// The classic conversions also run through a "Vyk_Root" wrapper.
//
// Two figures per conversion: the steady state, converting one scene back
// and forth, and the first conversion of a freshly built scene (the usual
// case after loading a file), which also pays for the scene's look-ups being
// built for the first time. Building and tearing down are not timed.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace vyk_scene_conversion_bench {

constexpr int kChainLength = 100;
constexpr int kKeys = 4;

struct Workload {
    explicit Workload(int count)
    {
        manager = VykManager::Create();
        scene = VykScene::Create(manager, "scene");
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
        VykAnimLayer* base = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        scene->SetCurrentAnimationStack(stack);
        VykPose* pose = VykPose::Create(manager, "bind");
        pose->SetIsBindPose(true);
        scene->AddPose(pose);
        // Chains built from the bottom up and attached to the root last, so
        // that building stays linear.
        std::vector<VykNode*> nodes(count);
        for (int i = 0; i < count; ++i) {
            nodes[i] = VykNode::Create(scene, "n");
            if (i % 10 == 0)
                nodes[i]->SetNodeAttribute(VykMesh::Create(scene, "mesh"));
            const VykNodeProperty rows[3] = {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation,
                                             VykNodeProperty::LclScaling};
            for (int k = 0; k < 3; ++k) {
                VykAnimCurveNode* curveNode = base->CreateCurveNode(nodes[i]->GetNodeProperties()[rows[k]]);
                for (int j = 0; j < 3; ++j) {
                    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), j);
                    for (int key = 0; key < kKeys; ++key)
                        curve->SetKeyValue(curve->AddDefaultKey(VykTime(key * VykTime::kTicksPerSecond)),
                                           k == 2 ? 1.0f : float(key + j));
                }
            }
        }
        for (int i = count - 1; i >= 0; --i) {
            if (i % kChainLength != 0)
                nodes[i - 1]->AddChild(nodes[i]);
        }
        for (int i = 0; i < count; i += kChainLength)
            scene->GetRootNode()->AddChild(nodes[i]);
        for (VykNode* node : nodes)
            pose->Add(node, node->EvaluateGlobalTransform(), false, true);
    }
    // The fast way: the object-by-object teardown of a million objects
    // would dwarf the measured work.
    ~Workload()
    {
        scene->FastDestroy();
        manager->Destroy();
    }

    VykManager* manager;
    VykScene* scene;
};

// A "Vyk_Root" wrapper holding every chain, for the conversions through it:
// only the wrapper's transform changes, while clusters, poses and cameras
// below it still follow.
VykNode* WrapTopLevel(VykScene* scene)
{
    VykNode* root = scene->GetRootNode();
    VykNode* wrapper = VykNode::Create(scene, "Vyk_Root");
    while (root->GetChildCount(false) > 0)
        wrapper->AddChild(root->GetChild(root->GetChildCount(false) - 1));
    root->AddChild(wrapper);
    return wrapper;
}

// The steady state: convert(scene, wrapper, forward) converts one way or
// back. There and back once untimed first, so that every timed iteration
// finds the scene's look-ups built.
template <typename Convert>
void SteadyConversion(benchmark::State& state, bool wrapped, Convert convert)
{
    Workload workload(static_cast<int>(state.range(0)));
    VykNode* wrapper = wrapped ? WrapTopLevel(workload.scene) : nullptr;
    convert(workload.scene, wrapper, true);
    convert(workload.scene, wrapper, false);
    bool forward = true;
    for (auto _ : state) {
        convert(workload.scene, wrapper, forward);
        forward = !forward;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

const VykSystemUnit& UnitTo(bool forward) { return forward ? VykSystemUnit::m : VykSystemUnit::cm; }
VykAxisSystem AxesTo(bool forward) { return VykAxisSystem(forward ? 0 : 3); }

void ConvertScene(benchmark::State& state)
{
    SteadyConversion(state, false,
                     [](VykScene* scene, VykNode*, bool forward) { UnitTo(forward).ConvertScene(scene); });
}
BENCHMARK(ConvertScene)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ConvertSceneAxes(benchmark::State& state)
{
    SteadyConversion(state, false,
                     [](VykScene* scene, VykNode*, bool forward) { AxesTo(forward).ConvertSceneAxes(scene); });
}
BENCHMARK(ConvertSceneAxes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ConvertSceneAxesDeep(benchmark::State& state)
{
    SteadyConversion(state, false,
                     [](VykScene* scene, VykNode*, bool forward) { AxesTo(forward).ConvertSceneAxesDeep(scene); });
}
BENCHMARK(ConvertSceneAxesDeep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ConvertSceneWithRoot(benchmark::State& state)
{
    SteadyConversion(state, true, [](VykScene* scene, VykNode* wrapper, bool forward) {
        UnitTo(forward).ConvertSceneWithRoot(scene, wrapper);
    });
}
BENCHMARK(ConvertSceneWithRoot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ConvertSceneAxesWithRoot(benchmark::State& state)
{
    SteadyConversion(state, true, [](VykScene* scene, VykNode* wrapper, bool forward) {
        AxesTo(forward).ConvertSceneAxesWithRoot(scene, wrapper);
    });
}
BENCHMARK(ConvertSceneAxesWithRoot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Converts one freshly built scene per iteration; the build and teardown
// are left out of the time.
template <typename Convert>
void FirstConversion(benchmark::State& state, Convert convert)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto workload = std::make_unique<Workload>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        convert(workload->scene);
        state.PauseTiming();
        workload.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FirstConvertScene(benchmark::State& state)
{
    FirstConversion(state, [](VykScene* scene) { VykSystemUnit::m.ConvertScene(scene); });
}
BENCHMARK(FirstConvertScene)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

void FirstConvertSceneAxes(benchmark::State& state)
{
    FirstConversion(state, [](VykScene* scene) { VykAxisSystem(0).ConvertSceneAxes(scene); });
}
BENCHMARK(FirstConvertSceneAxes)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

void FirstConvertSceneAxesDeep(benchmark::State& state)
{
    FirstConversion(state, [](VykScene* scene) { VykAxisSystem(0).ConvertSceneAxesDeep(scene); });
}
BENCHMARK(FirstConvertSceneAxesDeep)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace vyk_scene_conversion_bench
