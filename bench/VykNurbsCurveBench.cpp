// VykNurbsCurvePointAt at 1,000,000 parameters of an open cubic beside a de
// Boor loop evaluating the same points.
#include "vyksdk/scene/geometry/VykNurbsCurve.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace vyk_nurbs_curve_bench {

// Two benchmarks build the same rational cubic and sum one point per parameter over its whole knot
// range, so their times compare directly. PointAt hands each parameter to the library call, while
// DeBoorLoop finds the knot span and blends the four control points itself. Items are points
// evaluated, and building the curve stays outside the timed loops.
constexpr int kPoints = 64;
constexpr int kDegree = 3;
constexpr int kSamples = 1000000;

struct Curve {
    Curve()
    {
        for (int i = 0; i < kPoints; ++i)
            points.emplace_back(i, (i * 7) % 5, (i * 3) % 4, 1.0 + 0.25 * (i % 3));
        // The knot vector needs points + degree + 1 = 68 entries: four zeros, the interior knots 1
        // to 60, then four times 61.
        for (int i = 0; i <= kDegree; ++i)
            knots.push_back(0.0);
        for (int i = 1; i < kPoints - kDegree; ++i)
            knots.push_back(i);
        for (int i = 0; i <= kDegree; ++i)
            knots.push_back(kPoints - kDegree);
        last = kPoints - kDegree;
    }
    std::vector<VykVector4> points;
    std::vector<double> knots;
    double last = 0.0;
};

static void PointAt(benchmark::State& state)
{
    Curve curve;
    VykVector4 sum;
    for (auto _ : state) {
        for (int s = 0; s < kSamples; ++s) {
            VykVector4 out;
            VykNurbsCurvePointAt(kPoints, kPoints, eVykCurveOpen, kDegree, curve.last * s / kSamples,
                                 curve.knots.data(), int(curve.knots.size()), curve.points.data(), out);
            sum += out;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

static void DeBoorLoop(benchmark::State& state)
{
    Curve curve;
    const double* knots = curve.knots.data();
    VykVector4 sum;
    for (auto _ : state) {
        for (int s = 0; s < kSamples; ++s) {
            // s stays below kSamples, so u never reaches 61 and always lies in a non-empty
            // half-open span.
            const double u = curve.last * s / kSamples;
            int low = kDegree, high = kPoints + 1, span = (low + high) / 2;
            // Bisection by knot index: u = 10.5 tries 34, 18, 10, 14 and 12, then stops at 13,
            // where the knots are 10 and 11.
            while (!(knots[span] <= u && u < knots[span + 1]) && high - low > 1) {
                if (u < knots[span])
                    high = span;
                else
                    low = span;
                span = (low + high) / 2;
            }
            VykVector4 d[kDegree + 1];
            for (int j = 0; j <= kDegree; ++j) {
                const VykVector4& q = curve.points[size_t(j + span - kDegree)];
                // Points carry plain coordinates with a weight, so they are multiplied by it
                // before blending and divided again at the end.
                d[j] = VykVector4(q[0] * q[3], q[1] * q[3], q[2] * q[3], q[3]);
            }
            for (int r = 1; r <= kDegree; ++r) {
                // j runs downwards because d[j - 1] must still hold the previous round's value.
                for (int j = kDegree; j >= r; --j) {
                    const double a = knots[j + span - kDegree];
                    const double alpha = (u - a) / (knots[j + 1 + span - r] - a);
                    d[j] = d[j - 1] * (1.0 - alpha) + d[j] * alpha;
                }
            }
            const VykVector4& h = d[kDegree];
            sum += VykVector4(h[0] / h[3], h[1] / h[3], h[2] / h[3], 1.0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

BENCHMARK(PointAt)->Unit(benchmark::kMillisecond);
BENCHMARK(DeBoorLoop)->Unit(benchmark::kMillisecond);

} // namespace vyk_nurbs_curve_bench
