// The curve filters on curves of 10,000 and 100,000 keys: both constant key
// reducers, both key synchronisers, the unroll filter, the gimbal killer
// (keys close enough that it inserts none), resampling and time shift, each
// reported per key so that the two sizes compare; and the Bezier fit, whose
// refinement is not linear.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterGimbleKiller.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterKeySynchronizer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterBezierFitKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterKeySynchronizer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterResample.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterTimeShiftAndScale.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace vyk_curve_filters_bench {

// The length of one frame at 30 frames a second, in ticks; the key times below are multiples or
// halves of it.
constexpr int64_t kFrame = VykTime::kTicksPerSecond / 30;

// Keys a frame apart from time offset: runs of flat keys broken by a step
// every ninth key, so that the reducers remove a run between every two steps.
float Wobble(int i) { return (i / 9) % 2 ? 1.0f : 0.0f; }

// Appends the keys in rising time order, one frame apart, with values from the given function. The
// caller must release the curve with KFCurve::Destroy or hand it to a node, as GimbalKiller does.
KFCurve* Engine(int keys, int64_t offset, float (*value)(int))
{
    KFCurve* curve = KFCurve::Create();
    curve->ReserveKeys(keys);
    for (int i = 0; i < keys; ++i)
        curve->AppendKeyFast(VykTime(offset + i * kFrame), value(i));
    return curve;
}

// Holds the manager and scene for one benchmark run. The benchmarks on bare KFCurves create one as
// well, although they use neither member.
struct Scene
{
    Scene()
    {
        manager = VykManager::Create();
        scene = VykScene::Create(manager, "bench");
    }
    // The scene is not destroyed separately; the manager is the one object released here, so
    // curves must not be used after it.
    ~Scene() { manager->Destroy(); }
    // Fills the KFCurve inside the animation curve with the same times and values as Engine, so
    // the benchmarks that come in two kinds start from equal keys.
    VykAnimCurve* Curve(int keys, int64_t offset, float (*value)(int))
    {
        VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(scene), "");
        KFCurve* engine = curve->GetKFCurve();
        engine->ReserveKeys(keys);
        for (int i = 0; i < keys; ++i)
            engine->AppendKeyFast(VykTime(offset + i * kFrame), value(i));
        return curve;
    }
    VykManager* manager;
    VykScene* scene;
};

void Finish(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The rate flag multiplies the keys by the iterations and divides by the time; kInvert turns
    // keys per second into seconds per key. At 1 ms for 10,000 keys the rate is 10 million a
    // second, and the counter becomes 0.0000001 s, shown as 100n.
    state.counters["ns/key"] = benchmark::Counter(double(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void EngineReducer(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Scene scene; // the key pools
    for (auto _ : state) {
        state.PauseTiming();
        // The reducer removes keys, so each iteration needs a full curve again, built and
        // destroyed with the clock stopped. Wobble gives 0 for keys 0 to 8, 1 for keys 9 to 17 and
        // 0 again from key 18.
        KFCurve* curve = Engine(keys, 0, Wobble);
        state.ResumeTiming();
        KFCurveFilterConstantKeyReducer reducer;
        reducer.Apply(*curve);
        state.PauseTiming();
        KFCurve::Destroy(curve);
        state.ResumeTiming();
    }
    Finish(state);
}

void CurveReducer(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        // The same keys as in EngineReducer, so the two figures compare the two reducers on equal
        // input.
        VykAnimCurve* curve = scene.Curve(keys, 0, Wobble);
        state.ResumeTiming();
        VykAnimCurveFilterConstantKeyReducer reducer;
        reducer.Apply(curve, nullptr);
        state.PauseTiming();
        curve->Destroy();
        state.ResumeTiming();
    }
    Finish(state);
}

// Two curves whose keys interleave: every key of one becomes a key of the other.
void EngineSynchroniser(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Scene scene; // the key pools
    for (auto _ : state) {
        state.PauseTiming();
        // Half of the keys go to each curve, so the per-key figure counts the keys of both
        // together. The second curve starts half a frame later: the times run 0, 0.5, 1, 1.5
        // frames, alternating between the curves, and no two keys coincide.
        KFCurve* curves[2] = {Engine(keys / 2, 0, Wobble), Engine(keys / 2, kFrame / 2, Wobble)};
        state.ResumeTiming();
        KFCurveFilterKeySynchronizer synchronizer;
        synchronizer.Apply(curves, 2);
        state.PauseTiming();
        KFCurve::Destroy(curves[0]);
        KFCurve::Destroy(curves[1]);
        state.ResumeTiming();
    }
    Finish(state);
}

void CurveSynchroniser(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        // Interleaved as in EngineSynchroniser; new curves are needed each time because a
        // synchronised pair has no keys left to add.
        VykAnimCurve* curves[2] = {scene.Curve(keys / 2, 0, Wobble), scene.Curve(keys / 2, kFrame / 2, Wobble)};
        state.ResumeTiming();
        VykAnimCurveFilterKeySynchronizer synchronizer;
        synchronizer.Apply(curves, 2, nullptr);
        state.PauseTiming();
        curves[0]->Destroy();
        curves[1]->Destroy();
        state.ResumeTiming();
    }
    Finish(state);
}

// X turns by 350 degrees from key to key: every key is unrolled.
float Turning(int i) { return float((i * 350) % 360); }
float Zero(int) { return 0.0f; }
// Small steps: the gimbal killer inserts nothing.
float Creeping(int i) { return float(i % 100) * 0.05f; }

void Unroll(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        // Turning gives 0, 350, 340, 330 and so on down to 0 at key 36, then 350 again. The other
        // two curves stay at 0. Each curve has the full number of keys, so the per-key figure
        // covers one key time on all three.
        VykAnimCurve* curves[3] = {scene.Curve(keys, 0, Turning), scene.Curve(keys, 0, Zero),
                                   scene.Curve(keys, 0, Zero)};
        state.ResumeTiming();
        VykAnimCurveFilterUnroll unroll;
        unroll.Apply(curves, 3, nullptr);
        state.PauseTiming();
        for (VykAnimCurve* curve : curves)
            curve->Destroy();
        state.ResumeTiming();
    }
    Finish(state);
}

void GimbalKiller(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Scene scene; // the key pools
    for (auto _ : state) {
        state.PauseTiming();
        KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Rotation"), "R");
        // Creeping rises by 0.05 from key to key up to 4.95 at key 99 and drops back to 0 at key
        // 100. The curves go to the node, and below only the node is destroyed. As in Unroll, the
        // count is per curve.
        for (int c = 0; c < 3; ++c)
            node->Get(c)->SetCurve(Engine(keys, 0, c == 0 ? Creeping : Zero), true);
        state.ResumeTiming();
        KFCurveFilterGimbleKiller killer;
        killer.Apply(*node, true);
        state.PauseTiming();
        KFCurveNode::Destroy(node);
        state.ResumeTiming();
    }
    Finish(state);
}

// Keys two frames apart resampled every frame over the whole curve.
void Resample(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        VykAnimCurve* curve = scene.Curve(keys / 2, 0, Wobble);
        KFCurve* engine = curve->GetKFCurve();
        // Moves key i from frame i to frame 2i. While the loop runs, a moved key can share or pass
        // the time of the next one, as key 1 does at frame 2 until key 2 goes to 4; the order is
        // right again at the end. With 5,000 keys the last lies at frame 9998, so resampling
        // yields about as many keys as the benchmark's argument.
        for (int i = 0; i < engine->GetKeyCount(); ++i)
            engine->SetKeyTimeRaw(i, VykTime(2 * i * kFrame));
        state.ResumeTiming();
        VykAnimCurveFilterResample resample;
        resample.SetPeriod(VykTime(kFrame));
        resample.Apply(curve, nullptr);
        state.PauseTiming();
        curve->Destroy();
        state.ResumeTiming();
    }
    Finish(state);
}

void TimeShift(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Scene scene;
    // One curve serves all iterations: a shift changes the times but not the number of keys, so
    // each pass has the same work and no timer pauses are needed. The curve is left to the
    // manager.
    VykAnimCurve* curve = scene.Curve(keys, 0, Wobble);
    VykAnimCurveFilterTimeShiftAndScale shift;
    shift.SetShift(VykTime(kFrame));
    for (auto _ : state)
        shift.Apply(curve, nullptr);
    Finish(state);
}

// A sine sampled every frame, fitted within 0.01.
float Sine(int i) { return float(std::sin(i * 0.01)); }

void BezierFit(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        // One period of Sine is about 628 keys, so 10,000 keys hold roughly 16 waves. The fit
        // reduces the keys, so each iteration gets a new curve.
        VykAnimCurve* curve = scene.Curve(keys, 0, Sine);
        state.ResumeTiming();
        VykAnimCurveFilterBezierFitKeyReducer fit;
        fit.SetPrecision(0.01);
        fit.Apply(curve, nullptr);
        state.PauseTiming();
        curve->Destroy();
        state.ResumeTiming();
    }
    Finish(state);
}

// Both sizes are even, so the benchmarks that halve the count lose no key.
BENCHMARK(EngineReducer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CurveReducer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineSynchroniser)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CurveSynchroniser)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Unroll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(GimbalKiller)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Resample)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimeShift)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BezierFit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace vyk_curve_filters_bench
