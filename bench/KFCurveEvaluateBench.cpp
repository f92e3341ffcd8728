// Evaluation of a 1,000-key cubic curve (default attributes, irregular key
// times) at 1,000,000 sorted times with its search hint, beside a plain loop
// that evaluates the same Bezier segments from arrays of times, values and
// precomputed slopes, and the same curve with random tangent weights.
#include "vyksdk/scene/animation/KFCurve.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace kfcurve_evaluate_bench {

constexpr int kKeys = 1000;
constexpr int kTimes = 1000000;

// Both curves are made once here, and the vectors are filled from the finished plain curve, so
// keyTimes, values, left and right share one index with the curve's keys.
struct Workload {
    Workload()
    {
        KFCurve::InitModule();
        curve = KFCurve::Create();
        std::mt19937 random(7);
        // Gaps run from 1/60 to 1/5 of a second and are never zero, so key times strictly increase
        // and PlainBezierLoop can divide by the length of a segment.
        std::uniform_int_distribution<int64_t> gap(VykTime::kTicksPerSecond / 60, VykTime::kTicksPerSecond / 5);
        std::uniform_real_distribution<float> value(-10.0f, 10.0f);
        int64_t t = 0;
        for (int i = 0; i < kKeys; ++i) {
            curve->AppendKeyFast(t, value(random));
            t += gap(random);
        }
        const int64_t first = curve->GetKeyTime(0).Get();
        const int64_t last = curve->GetKeyTime(kKeys - 1).Get();
        // The step is divided first and so rounded down: a span of 2,500,000 ticks would give a
        // step of 2 and a last sample at 1,999,998. Samples therefore ascend from the first key
        // and stay before the last one.
        for (int i = 0; i < kTimes; ++i)
            times.push_back(first + (last - first) / kTimes * i);
        // Slopes are read back once every key is in place, so the plain loop works from those of
        // the finished curve.
        for (int i = 0; i < kKeys; ++i) {
            keyTimes.push_back(curve->GetKeyTime(i).Get());
            values.push_back(curve->GetKeyValue(i));
            left.push_back(curve->GetLeftDerivative(i));
            right.push_back(curve->GetRightDerivative(i));
        }
        weighted = KFCurve::Create();
        weighted->CopyFrom(*curve);
        std::uniform_real_distribution<float> weight(0.0001f, 0.99f);
        // Segment i lies between keys i and i + 1, so it takes the right weight of its start and
        // the left weight of its end. The loop stops one key early to keep i + 1 in range.
        for (int i = 0; i + 1 < kKeys; ++i) {
            weighted->SetRightWeight(i, weight(random));
            weighted->SetLeftWeight(i + 1, weight(random));
        }
    }
    KFCurve* curve;
    KFCurve* weighted;
    std::vector<int64_t> times;
    std::vector<int64_t> keyTimes;
    std::vector<float> values, left, right;
};

Workload& GetWorkload()
{
    static Workload workload;
    return workload;
}

// The curve of the workload that curveOf names, evaluated at sorted times.
void EvaluateSorted(benchmark::State& state, KFCurve* Workload::*curveOf)
{
    // The first call builds the static workload, so it is made ahead of the timed loop.
    Workload& w = GetWorkload();
    KFCurve* curve = w.*curveOf;
    for (auto _ : state) {
        // The hint starts again at 0 on each pass because the times start again too.
        int hint = 0;
        float sum = 0.0f;
        for (int64_t t : w.times)
            sum += curve->Evaluate(t, &hint);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTimes);
}

// The yardstick: the same segments from plain arrays.
void PlainBezierLoop(benchmark::State& state)
{
    Workload& w = GetWorkload();
    for (auto _ : state) {
        int k = 0;
        float sum = 0.0f;
        for (int64_t t : w.times) {
            // Moves on to the segment that holds t; a time equal to a key belongs to the segment
            // starting there. With keys at 0, 10 and 25, t = 10 gives k = 1. The bound stops k at
            // kKeys - 2, so k + 1 stays a valid key.
            while (k + 2 < kKeys && w.keyTimes[k + 1] <= t)
                ++k;
            // The tick difference is taken in integers and divided in double before it is
            // narrowed, and the result is in seconds, the unit the slopes are multiplied by.
            const float dt = float(double(w.keyTimes[k + 1] - w.keyTimes[k]) / VykTime::kTicksPerSecond);
            const float u = float(double(t - w.keyTimes[k]) / double(w.keyTimes[k + 1] - w.keyTimes[k]));
            const float p0 = w.values[k], p3 = w.values[k + 1];
            // The inner control points lie a third of the segment along each end slope: p0 = 1,
            // slope 6 and dt = 0.5 give p1 = 2.
            const float p1 = p0 + w.right[k] * dt / 3.0f, p2 = p3 - w.left[k + 1] * dt / 3.0f;
            // De Casteljau's scheme: three blends, then two, then one, all at the same u.
            const float a = p0 + (p1 - p0) * u, b = p1 + (p2 - p1) * u, c = p2 + (p3 - p2) * u;
            const float ab = a + (b - a) * u, bc = b + (c - b) * u;
            sum += ab + (bc - ab) * u;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTimes);
}

BENCHMARK_CAPTURE(EvaluateSorted, KFCurveEvaluateSorted, &Workload::curve)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EvaluateSorted, KFCurveEvaluateWeightedSorted, &Workload::weighted)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainBezierLoop)->Unit(benchmark::kMillisecond);

} // namespace kfcurve_evaluate_bench
