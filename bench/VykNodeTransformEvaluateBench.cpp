// Global transforms of node hierarchies (chains of 100 nodes) read through
// the scene's evaluator, each figure beside its floor: the same T·R·S
// composed by hand down the chains with the SDK's own matrix math, timed in
// the same iteration, so that the ratio (the "xFloor" counter) is measured
// in one run. Static nodes (their T, R, S set as property values) and nodes
// whose translation, rotation and scaling are keyed in the base layer (the
// floor then evaluates the same key curves by hand). The first evaluation
// starts from an evaluator without any record (a Reset, untimed); a repeat
// evaluation moves the evaluator to a new time over records it holds. Last,
// the making and destroying of the curve nodes and curves such an animation
// is built from, the curves made one by one or in one pass per curve node.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace vyk_node_transform_evaluate_bench {

constexpr int kDepth = 100;
constexpr int kKeys = 12;
constexpr int64_t kSpan = 10 * VykTime::kTicksPerSecond;

struct Workload {
    Workload(int nodeCount, bool animated)
    {
        manager = VykManager::Create();
        scene = VykScene::Create(manager, "scene");
        evaluator = scene->GetAnimationEvaluator();
        VykAnimLayer* base = nullptr;
        if (animated) {
            VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
            stack->SetLocalTimeSpan(VykTimeSpan(VykTime(0), VykTime(kSpan)));
            base = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
            scene->SetCurrentAnimationStack(stack);
        }
        std::mt19937 random(11);
        std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
        std::uniform_real_distribution<float> angle(-30.0f, 30.0f);
        std::uniform_real_distribution<float> scale(0.98f, 1.02f);
        const VykNodeProperty rows[3] = {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation,
                                         VykNodeProperty::LclScaling};
        const auto draw = [&](int k) {
            return k == 0 ? offset(random) : k == 1 ? angle(random) : scale(random);
        };
        for (int c = 0; c < nodeCount / kDepth; ++c) {
            VykNode* parent = scene->GetRootNode();
            for (int d = 0; d < kDepth; ++d) {
                VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "n");
                parent->AddChild(node);
                nodes.push_back(node);
                for (int k = 0; k < 3; ++k) {
                    if (!animated) {
                        const double v[3] = {draw(k), draw(k), draw(k)};
                        node->GetNodeProperties()[rows[k]].Set(VykDouble3(v[0], v[1], v[2]));
                        values.insert(values.end(), v, v + 3);
                        continue;
                    }
                    VykAnimCurveNode* curveNode = base->CreateCurveNode(node->GetNodeProperties()[rows[k]]);
                    for (int j = 0; j < 3; ++j) {
                        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), j);
                        for (int i = 0; i < kKeys; ++i)
                            curve->SetKeyValue(curve->AddDefaultKey(VykTime(kSpan * i / (kKeys - 1))), draw(k));
                        curves.push_back(curve->GetKFCurve());
                    }
                }
                parent = node;
            }
        }
        hints.assign(curves.size(), 0);
    }
    ~Workload() { manager->Destroy(); }

    // The hand floor: each node's T, R, S (static values or the key curves
    // at the time) composed below its parent's global matrix.
    double Floor(const VykTime& time)
    {
        double sum = 0.0;
        size_t at = 0;
        for (size_t n = 0; n < nodes.size(); ++n) {
            if (n % kDepth == 0)
                global = VykAffineMatrix();
            double v[9];
            for (double& value : v) {
                value = curves.empty() ? values[at] : curves[at]->Evaluate(time, &hints[at]);
                ++at;
            }
            global = global * VykAffineMatrix(VykVector4(v[0], v[1], v[2], 1.0), VykVector4(v[3], v[4], v[5], 0.0),
                                              VykVector4(v[6], v[7], v[8], 0.0));
            sum += global[3][0];
        }
        return sum;
    }

    double Evaluate(const VykTime& time)
    {
        double sum = 0.0;
        for (VykNode* node : nodes)
            sum += evaluator->GetNodeGlobalTransform(node, time)[3][0];
        return sum;
    }

    VykManager* manager = nullptr;
    VykScene* scene = nullptr;
    VykAnimEvaluator* evaluator = nullptr;
    std::vector<VykNode*> nodes;
    // Nine per node: T, R, S by axis; static values or key curves.
    std::vector<double> values;
    std::vector<KFCurve*> curves;
    std::vector<int> hints;
    VykAffineMatrix global;
};

// One workload at a time, kept while the benchmarks ask for the same one.
Workload& GetWorkload(int nodeCount, bool animated)
{
    static std::pair<int, bool> key{0, false};
    static std::unique_ptr<Workload> workload;
    if (!workload || key != std::make_pair(nodeCount, animated)) {
        workload.reset();
        workload = std::make_unique<Workload>(nodeCount, animated);
        key = {nodeCount, animated};
    }
    return *workload;
}

// A new time on every pass, walking through the keyed span.
VykTime PassTime(int64_t pass) { return VykTime((pass * 7919 * VykTime::kTicksPerSecond / 1000) % kSpan); }

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Arguments: node count, animated (1) or static (0), first evaluation (1)
// or repeat (0). Each iteration times the evaluator's pass and the floor's
// pass at the same time; the iteration's time is the evaluator's.
void GlobalTransforms(benchmark::State& state)
{
    const int nodeCount = static_cast<int>(state.range(0));
    const bool first = state.range(2) == 1;
    Workload& w = GetWorkload(nodeCount, state.range(1) == 1);
    w.Evaluate(PassTime(0));
    int64_t pass = 0;
    double evaluated = 0.0;
    double floor = 0.0;
    for (auto _ : state) {
        const VykTime time = PassTime(++pass);
        if (first)
            w.evaluator->Reset();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(w.Evaluate(time));
        const double seconds = Seconds(start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(w.Floor(time));
        floor += Seconds(start);
        evaluated += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * nodeCount);
    state.counters["floorNsPerNode"] = 1e9 * floor / double(state.iterations() * nodeCount);
    state.counters["xFloor"] = floor > 0.0 ? evaluated / floor : 0.0;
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
                VykProperty property = node->GetNodeProperties()[row];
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

BENCHMARK(GlobalTransforms)
    ->ArgNames({"nodes", "animated", "first"})
    ->Args({100000, 0, 1})
    ->Args({100000, 0, 0})
    ->Args({10000, 0, 1})
    ->Args({10000, 0, 0})
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 0})
    ->Args({1000, 1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CurveNodesCreateAndDestroy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CurveNodesBuildAndClear)->Unit(benchmark::kMillisecond);

} // namespace vyk_node_transform_evaluate_bench
