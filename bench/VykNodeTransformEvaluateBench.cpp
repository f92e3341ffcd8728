// Global transforms of node hierarchies read through the scene's evaluator,
// each figure beside its floor, both in thread CPU time in the same run.
// The floor is the plain T*R*S composition written out here: per node, the
// translation, the Euler XYZ rotation (three sines and cosines) and the
// scaling composed into a local matrix and multiplied below the parent's
// global matrix, kept per node as the evaluator keeps it. For animated nodes
// (T, R, S keyed in the base layer) the floor first evaluates the same key
// curves by hand. The scene is 10,000 (or 100,000) nodes, in chains of 100
// or flat under the root. A first evaluation starts from an evaluator
// without any record (a Reset, untimed); a repeat evaluation moves the
// evaluator to a new time over records it holds. Counters: sdkNsPerNode,
// floorNsPerNode and xFloor (their ratio). Last, the making and destroying
// of the curve nodes and curves such an animation is built from, the curves
// made one by one or in one pass per curve node.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace vyk_node_transform_evaluate_bench {

constexpr int kDepth = 100;
constexpr int kKeys = 12;
constexpr int64_t kSpan = 10 * VykTime::kTicksPerSecond;

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// The floor's matrix: rows 0 to 2 the axes, row 3 the translation (points
// are row vectors, as in VykAffineMatrix).
struct Affine {
    double m[4][3];
};

// Translation, Euler XYZ rotation in degrees (X applied first) and scaling,
// composed below the parent: global = local * parent in row-vector terms.
void ComposeBelow(const Affine& parent, const double* trs, Affine& global)
{
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    const double cx = std::cos(trs[3] * kRadians), sx = std::sin(trs[3] * kRadians);
    const double cy = std::cos(trs[4] * kRadians), sy = std::sin(trs[4] * kRadians);
    const double cz = std::cos(trs[5] * kRadians), sz = std::sin(trs[5] * kRadians);
    const double local[4][3] = {
        {cy * cz * trs[6], cy * sz * trs[6], -sy * trs[6]},
        {(sx * sy * cz - cx * sz) * trs[7], (sx * sy * sz + cx * cz) * trs[7], sx * cy * trs[7]},
        {(cx * sy * cz + sx * sz) * trs[8], (cx * sy * sz - sx * cz) * trs[8], cx * cy * trs[8]},
        {trs[0], trs[1], trs[2]},
    };
    const double(&p)[4][3] = parent.m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            global.m[r][c] = local[r][0] * p[0][c] + local[r][1] * p[1][c] + local[r][2] * p[2][c];
    }
    for (int c = 0; c < 3; ++c)
        global.m[3][c] += p[3][c];
}

struct Workload {
    Workload(int nodeCount, bool animated, bool chains)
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
        const int depth = chains ? kDepth : 1;
        for (int c = 0; c < nodeCount / depth; ++c) {
            VykNode* parent = scene->GetRootNode();
            for (int d = 0; d < depth; ++d) {
                VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "n");
                parent->AddChild(node);
                parents.push_back(d == 0 ? -1 : int(nodes.size()) - 1);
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
        globals.resize(nodes.size());
    }
    ~Workload() { manager->Destroy(); }

    // The floor: each node's T, R, S (static values or the key curves at the
    // time) composed below its parent's global matrix.
    double Floor(const VykTime& time)
    {
        const Affine identity = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}}};
        double sum = 0.0;
        size_t at = 0;
        for (size_t n = 0; n < nodes.size(); ++n) {
            double trs[9];
            for (double& value : trs) {
                value = curves.empty() ? values[at] : curves[at]->Evaluate(time, &hints[at]);
                ++at;
            }
            ComposeBelow(parents[n] < 0 ? identity : globals[size_t(parents[n])], trs, globals[n]);
            sum += globals[n].m[3][0];
        }
        return sum;
    }

    // The floor computes what the evaluator does for the nodes below the
    // root. Deeper down the evaluator composes the parent's scaling by the
    // nodes' inherit type (rotation and scaling kept apart, the default)
    // where the floor multiplies the matrices: there the two part by a few
    // percent down a chain of 100.
    bool FloorMatches(const VykTime& time)
    {
        Floor(time);
        for (size_t n = 0; n < nodes.size(); ++n) {
            if (parents[n] >= 0)
                continue;
            const VykAffineMatrix& sdk = evaluator->GetNodeGlobalTransform(nodes[n], time);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 3; ++c) {
                    if (std::fabs(sdk[r][c] - globals[n].m[r][c]) > 1e-9)
                        return false;
                }
            }
        }
        return true;
    }

    double Evaluate(VykAnimEvaluator* with, const VykTime& time)
    {
        double sum = 0.0;
        for (VykNode* node : nodes)
            sum += with->GetNodeGlobalTransform(node, time)[3][0];
        return sum;
    }

    VykManager* manager = nullptr;
    VykScene* scene = nullptr;
    VykAnimEvaluator* evaluator = nullptr;
    std::vector<VykNode*> nodes;
    // The index of each node's parent in nodes; -1 below the root.
    std::vector<int> parents;
    // Nine per node: T, R, S by axis; static values or key curves.
    std::vector<double> values;
    std::vector<KFCurve*> curves;
    std::vector<int> hints;
    std::vector<Affine> globals;
};

// One workload at a time, kept while the benchmarks ask for the same one.
Workload& GetWorkload(int nodeCount, bool animated, bool chains)
{
    static std::tuple<int, bool, bool> key{0, false, false};
    static std::unique_ptr<Workload> workload;
    if (!workload || key != std::make_tuple(nodeCount, animated, chains)) {
        workload.reset();
        workload = std::make_unique<Workload>(nodeCount, animated, chains);
        key = {nodeCount, animated, chains};
    }
    return *workload;
}

// A new time on every pass, walking through the keyed span.
VykTime PassTime(int64_t pass) { return VykTime((pass * 7919 * VykTime::kTicksPerSecond / 1000) % kSpan); }

// Arguments: node count, animated (1) or static (0), first evaluation after
// a Reset (1), on a new evaluator (2) or repeat (0), chains of 100 (1) or
// flat (0). Each iteration times the
// evaluator's pass and the floor's pass at the same time, in thread CPU
// time; the iteration's time is the evaluator's.
void GlobalTransforms(benchmark::State& state)
{
    const int nodeCount = static_cast<int>(state.range(0));
    const bool first = state.range(2) == 1;
    const bool fresh = state.range(2) == 2;
    Workload& w = GetWorkload(nodeCount, state.range(1) == 1, state.range(3) == 1);
    if (!w.FloorMatches(PassTime(0))) {
        state.SkipWithError("the floor's matrices differ from the evaluator's");
        return;
    }
    int64_t pass = 0;
    double evaluated = 0.0;
    double floor = 0.0;
    for (auto _ : state) {
        const VykTime time = PassTime(++pass);
        if (first)
            w.evaluator->Reset();
        VykAnimEvaluator* evaluator =
            fresh ? VykAnimEvalClassic::Create(static_cast<VykObject*>(w.scene), "pass") : w.evaluator;
        double start = ThreadCpuSeconds();
        benchmark::DoNotOptimize(w.Evaluate(evaluator, time));
        const double seconds = ThreadCpuSeconds() - start;
        if (fresh)
            evaluator->Destroy();
        start = ThreadCpuSeconds();
        benchmark::DoNotOptimize(w.Floor(time));
        floor += ThreadCpuSeconds() - start;
        evaluated += seconds;
        state.SetIterationTime(seconds);
    }
    const double perNode = 1e9 / double(state.iterations() * nodeCount);
    state.SetItemsProcessed(state.iterations() * nodeCount);
    state.counters["sdkNsPerNode"] = evaluated * perNode;
    state.counters["floorNsPerNode"] = floor * perNode;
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
    ->ArgNames({"nodes", "animated", "first", "chains"})
    ->Args({10000, 0, 1, 1})
    ->Args({10000, 0, 1, 0})
    ->Args({10000, 0, 2, 1})
    ->Args({10000, 0, 0, 1})
    ->Args({10000, 1, 1, 1})
    ->Args({10000, 1, 1, 0})
    ->Args({10000, 1, 2, 1})
    ->Args({10000, 1, 0, 1})
    ->Args({100000, 0, 1, 1})
    ->Args({100000, 1, 1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CurveNodesCreateAndDestroy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CurveNodesBuildAndClear)->Unit(benchmark::kMillisecond);

} // namespace vyk_node_transform_evaluate_bench
