// Global transforms of a 1,000-node hierarchy (10 chains of 100 nodes) whose
// translation, rotation and scaling are keyed in the base layer: each pass
// reads every node's global matrix at a new time through the scene's
// evaluator. Beside it, a plain loop that evaluates the same key curves and
// composes T·R·S down the chains. Last, the making and destroying of the
// curve nodes and curves such an animation is built from, the curves made
// one by one or in one pass per curve node.
#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/animation/VykAnimEvaluator.h"
#include "vyksdk/animation/VykAnimLayer.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/document/VykScene.h"
#include "vyksdk/objectmodel/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace vyk_node_transform_evaluate_bench {

constexpr int kChains = 10;
constexpr int kDepth = 100;
constexpr int kKeys = 12;
constexpr int64_t kSpan = 10 * VykTime::kTicksPerSecond;

struct Workload {
    Workload()
    {
        manager = VykManager::Create();
        scene = VykScene::Create(manager, "scene");
        evaluator = scene->GetAnimationEvaluator();
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
        stack->SetLocalTimeSpan(VykTimeSpan(VykTime(0), VykTime(kSpan)));
        VykAnimLayer* base = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        scene->SetCurrentAnimationStack(stack);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
        std::uniform_real_distribution<float> angle(-30.0f, 30.0f);
        std::uniform_real_distribution<float> scale(0.98f, 1.02f);
        for (int c = 0; c < kChains; ++c) {
            VykNode* parent = scene->GetRootNode();
            for (int d = 0; d < kDepth; ++d) {
                VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "n");
                parent->AddChild(node);
                nodes.push_back(node);
                const VykNodeProperty rows[3] = {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation,
                                                 VykNodeProperty::LclScaling};
                for (int k = 0; k < 3; ++k) {
                    VykAnimCurveNode* curveNode = base->CreateCurveNode(node->GetNodeProperties()[rows[k]]);
                    for (int j = 0; j < 3; ++j) {
                        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), j);
                        for (int i = 0; i < kKeys; ++i) {
                            const float v = k == 0 ? offset(random) : k == 1 ? angle(random) : scale(random);
                            curve->SetKeyValue(curve->AddDefaultKey(VykTime(kSpan * i / (kKeys - 1))), v);
                        }
                        curves.push_back(curve->GetKFCurve());
                    }
                }
                parent = node;
            }
        }
    }
    ~Workload() { manager->Destroy(); }

    VykManager* manager = nullptr;
    VykScene* scene = nullptr;
    VykAnimEvaluator* evaluator = nullptr;
    std::vector<VykNode*> nodes;
    // Nine per node: T, R, S by axis.
    std::vector<KFCurve*> curves;
};

Workload& GetWorkload()
{
    static Workload workload;
    return workload;
}

// A new time on every pass, walking through the keyed span.
VykTime PassTime(int64_t pass) { return VykTime((pass * 7919 * VykTime::kTicksPerSecond / 1000) % kSpan); }

void NodeGlobalTransforms(benchmark::State& state)
{
    Workload& w = GetWorkload();
    int64_t pass = 0;
    for (auto _ : state) {
        const VykTime time = PassTime(++pass);
        double sum = 0.0;
        for (VykNode* node : w.nodes)
            sum += w.evaluator->GetNodeGlobalTransform(node, time)[3][0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kChains * kDepth);
}

// The yardstick: the same curves evaluated and composed by hand.
void PlainChainLoop(benchmark::State& state)
{
    Workload& w = GetWorkload();
    std::vector<int> hints(w.curves.size(), 0);
    int64_t pass = 0;
    for (auto _ : state) {
        const VykTime time = PassTime(++pass);
        double sum = 0.0;
        size_t curve = 0;
        for (int c = 0; c < kChains; ++c) {
            VykAffineMatrix global;
            for (int d = 0; d < kDepth; ++d) {
                double v[9];
                for (double& value : v) {
                    value = w.curves[curve]->Evaluate(time, &hints[curve]);
                    ++curve;
                }
                global = global * VykAffineMatrix(VykVector4(v[0], v[1], v[2], 1.0), VykVector4(v[3], v[4], v[5], 0.0),
                                                  VykVector4(v[6], v[7], v[8], 0.0));
                sum += global[3][0];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kChains * kDepth);
}

// Curve nodes and curves made and destroyed the way a reader does it: for
// each of 100 nodes, the curve node of T, R and S in a new layer found (none
// yet) and created, and a curve made on each of its three channels; then the
// stack goes, taking its layer and curve nodes along, and the curves after it.
// Argument 1 makes each node's three curves in one pass.
void CurveNodesCreateAndDestroy(benchmark::State& state)
{
    const bool onePass = state.range(0) == 1;
    constexpr int kNodes = 100;
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "scene");
    std::vector<VykNode*> nodes;
    for (int n = 0; n < kNodes; ++n) {
        VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "n");
        scene->GetRootNode()->AddChild(node);
        nodes.push_back(node);
    }
    const VykNodeProperty rows[3] = {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation,
                                     VykNodeProperty::LclScaling};
    std::vector<VykAnimCurve*> curves;
    for (auto _ : state) {
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        for (VykNode* node : nodes) {
            for (VykNodeProperty row : rows) {
                VykProperty& property = node->GetNodeProperties()[row];
                VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(layer, true);
                if (onePass) {
                    VykAnimCurve* made[3] = {};
                    curves.insert(curves.end(), made, made + curveNode->CreateChannelCurves(made, 3));
                    continue;
                }
                for (int j = 0; j < 3; ++j)
                    curves.push_back(curveNode->CreateCurve(property.GetName(), j));
            }
        }
        stack->Destroy(true);
        for (VykAnimCurve* curve : curves)
            curve->Destroy();
        curves.clear();
    }
    state.SetItemsProcessed(state.iterations() * kNodes * 3);
    manager->Destroy();
}

// The same animation built the way a reader builds a take (stack and layer
// in the scene, three curves per curve node in one pass) on 100 new nodes,
// and taken down with everything else by the scene's Clear.
void CurveNodesBuildAndClear(benchmark::State& state)
{
    constexpr int kNodes = 100;
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "scene");
    const VykNodeProperty rows[3] = {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation,
                                     VykNodeProperty::LclScaling};
    for (auto _ : state) {
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "base");
        stack->GetRootProperty().ConnectSrcObject(layer);
        for (int n = 0; n < kNodes; ++n) {
            VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "n");
            scene->GetRootNode()->AddChild(node);
            for (VykNodeProperty row : rows) {
                VykAnimCurve* made[3] = {};
                layer->CreateCurveNode(node->GetNodeProperties()[row])->CreateChannelCurves(made, 3);
            }
        }
        scene->Clear();
    }
    state.SetItemsProcessed(state.iterations() * kNodes * 3);
    manager->Destroy();
}

BENCHMARK(NodeGlobalTransforms)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainChainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(CurveNodesCreateAndDestroy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CurveNodesBuildAndClear)->Unit(benchmark::kMillisecond);

} // namespace vyk_node_transform_evaluate_bench
