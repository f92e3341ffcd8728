// Evaluation of legacy curve-node trees at 1,000,000 sorted times: a
// translation node with two layer nodes beside a plain loop that evaluates
// the same nine key curves and adds them, and a rotation node interpolated
// through quaternions (mode 3) beside the same node channel by channel (mode 0).
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/document/VykStaticInit.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace kf_curve_node_evaluate_bench {

constexpr int kKeys = 200;
constexpr int kTimes = 1000000;

// Cubic keys with automatic tangents at irregular times on every curve of the node.
void KeyNode(KFCurveNode* node, std::mt19937& random)
{
    // The generator comes in by reference and carries on from node to node, so each node gets its
    // own key times.
    std::uniform_int_distribution<int64_t> gap(VykTime::kTicksPerSecond / 60, VykTime::kTicksPerSecond / 5);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    int64_t t = 0;
    std::vector<int64_t> times;
    // The times are drawn once per node, so its curves have their keys at the same places. The gap
    // is added after the push, which puts the first key at 0.
    for (int i = 0; i < kKeys; ++i, t += gap(random))
        times.push_back(t);
    for (int c = 0; c < node->GetCount(); ++c) {
        KFCurve* curve = node->Get(c)->GetCurve();
        // Values end up between -100 and 100.
        for (int64_t time : times)
            curve->AppendKeyFast(time, value(random) * 10.0f);
    }
}

struct Workload {
    Workload()
    {
        // Static set-up comes first, ahead of the lookups of data types by name below.
        VykRunStaticInit();
        KFCurve::InitModule();
        std::mt19937 random(11);
        translation = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Translation"), "T");
        translation->CreateLeafCurves();
        translation->EnsureLayer(1);
        translation->EnsureLayer(2);
        // Walks from the base node through its layers and lists their curves in that order: 0 to 2
        // are the base channels, 3 to 5 the first layer, 6 to 8 the second. PlainNineCurveLoop
        // relies on this order to add the right channels together.
        for (KFCurveNode* node = translation; node; node = node->GetNextLayer()) {
            KeyNode(node, random);
            for (int c = 0; c < 3; ++c)
                curves.push_back(node->Get(c)->GetCurve());
        }
        rotation = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Rotation"), "R");
        rotation->CreateLeafCurves();
        KeyNode(rotation, random);
        // The range comes from the first curve of the base node. The layers and the rotation node
        // drew their own gaps, so their last keys fall at other times, and samples may run past
        // them.
        const int64_t last = curves[0]->GetKeyTime(kKeys - 1).Get();
        // Dividing before multiplying rounds the step down to whole ticks, so the samples ascend
        // from 0 and stay below the last key of that curve.
        for (int i = 0; i < kTimes; ++i)
            times.push_back(last / kTimes * i);
    }
    KFCurveNode* translation;
    KFCurveNode* rotation;
    std::vector<KFCurve*> curves;
    std::vector<int64_t> times;
};

Workload& GetWorkload()
{
    static Workload workload;
    return workload;
}

void LayeredTranslationNode(benchmark::State& state)
{
    Workload& w = GetWorkload();
    for (auto _ : state) {
        // One hint serves the whole node here, layers included, whereas the plain loop keeps one
        // per curve.
        int hint = 0;
        double sum = 0.0;
        double values[3];
        for (int64_t t : w.times) {
            w.translation->Evaluate(values, VykTime(t), &hint);
            // Adding up the three channels gives the loop a result that depends on every
            // evaluation; DoNotOptimize then keeps the compiler from dropping the work.
            sum += values[0] + values[1] + values[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTimes);
}

// The yardstick: the nine curves evaluated and added by hand.
void PlainNineCurveLoop(benchmark::State& state)
{
    Workload& w = GetWorkload();
    for (auto _ : state) {
        // Each curve has a hint of its own, since key positions differ between layers; all nine go
        // back to 0 when the times start again.
        int hints[9] = {};
        double sum = 0.0;
        double values[3];
        for (int64_t t : w.times) {
            for (int c = 0; c < 3; ++c) {
                // Channel c is the sum of curves c, 3 + c and 6 + c, for instance 1, 4 and 7 for
                // the second channel. The floats are widened before adding, so the sum is formed
                // in double.
                values[c] = double(w.curves[c]->Evaluate(VykTime(t), &hints[c])) +
                            double(w.curves[3 + c]->Evaluate(VykTime(t), &hints[3 + c])) +
                            double(w.curves[6 + c]->Evaluate(VykTime(t), &hints[6 + c]));
            }
            sum += values[0] + values[1] + values[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTimes);
}

void RotationNode(benchmark::State& state)
{
    Workload& w = GetWorkload();
    // The mode stays on the shared node after a run, so each run sets its own before timing and
    // does not depend on which one came before.
    w.rotation->SetQuaternionInterpolation(uint16_t(state.range(0)));
    for (auto _ : state) {
        int hint = 0;
        double sum = 0.0;
        double values[3];
        for (int64_t t : w.times) {
            w.rotation->Evaluate(values, VykTime(t), &hint);
            sum += values[0] + values[1] + values[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTimes);
}

BENCHMARK(LayeredTranslationNode)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainNineCurveLoop)->Unit(benchmark::kMillisecond);
// The argument is the interpolation mode passed to the node, so the two runs differ in nothing
// else.
BENCHMARK(RotationNode)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace kf_curve_node_evaluate_bench
