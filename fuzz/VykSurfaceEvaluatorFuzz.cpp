// Evaluates arbitrary patch and NURBS configurations (types, orders, counts,
// closed flags, steps, knot vectors with their lengths, weights) into buffers
// sized from the counts the evaluator reports, with and without a mapping.
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/conversion/triangulation/VykSurfaceEvaluator.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // Each value is drawn from the bytes in turn, so adding or moving a draw changes what a stored
    // input means. Once the bytes run out, integers take the low end of their range and flags are
    // false: an empty input asks for a patch evaluator with both types -1 and no control points.
    FuzzedDataProvider data(bytes, size);
    const bool nurbs = data.ConsumeBool();
    VykSurfaceEvaluator* e = nurbs ? VykSurfaceEvaluator::CreateNurbsEvaluator(data.ConsumeIntegralInRange<int32_t>(-1, 7),
                                                                               data.ConsumeIntegralInRange<int32_t>(-1, 7))
                                   : VykSurfaceEvaluator::CreatePatchEvaluator(data.ConsumeIntegralInRange<int32_t>(-1, 6),
                                                                               data.ConsumeIntegralInRange<int32_t>(-1, 6));
    const uint32_t uCount = data.ConsumeIntegralInRange<uint32_t>(0, 9);
    const uint32_t vCount = data.ConsumeIntegralInRange<uint32_t>(0, 9);
    e->SetUClosed(data.ConsumeIntegralInRange<int32_t>(0, 2));
    e->SetVClosed(data.ConsumeIntegralInRange<int32_t>(0, 2));
    e->SetUStep(data.ConsumeIntegralInRange<uint32_t>(0, 6));
    e->SetVStep(data.ConsumeIntegralInRange<uint32_t>(0, 6));
    if (data.ConsumeBool())
        e->SetUCardinalBasis(data.ConsumeFloatingPoint<double>());
    // At most 9 * 9 = 81 points; a zero in either count leaves the grid and the weights empty.
    std::vector<VykVector4> grid(uCount * vCount);
    std::vector<double> weights(grid.size());
    for (size_t c = 0; c < grid.size(); ++c) {
        // One flag covers all three coordinates of a point. The small integers make coincident
        // points common.
        const bool raw = data.ConsumeBool();
        for (int k = 0; k < 3; ++k)
            grid[c][k] = raw ? data.ConsumeFloatingPoint<double>() : data.ConsumeIntegralInRange<int>(-3, 3);
        // The plain weights cycle through 1, 2 and 3, so c = 4 gives 2.
        weights[c] = data.ConsumeBool() ? data.ConsumeFloatingPoint<double>() : 1.0 + (c % 3);
    }
    std::vector<double> knots[2];
    for (std::vector<double>& k : knots) {
        k.resize(data.ConsumeIntegralInRange<size_t>(0, 20));
        double x = 0;
        for (double& knot : k) {
            // Knots are running sums: integer steps 0, 1, 0, 2 give 0, 1, 1, 3, ordered and with
            // repeats. A floating-point step may be negative and break that order.
            x += data.ConsumeBool() ? data.ConsumeIntegralInRange<int>(0, 2) : data.ConsumeFloatingPoint<double>();
            knot = x;
        }
    }
    // The extra element keeps the buffer non-empty when there are no control points.
    std::vector<double> scratch(3 * grid.size() + 1);
    e->SetControlPoints(grid.data(), uCount, vCount);
    if (nurbs) {
        e->SetData(1, knots[0].data());
        e->SetData(2, knots[1].data());
        e->SetData(0, weights.data());
        e->SetData(5, scratch.data());
        // The cast holds only because the same flag chose the NURBS factory. The knot pointers
        // carry no length, so the counts go in separately.
        static_cast<VykNurbsSurfaceEvaluator*>(e)->SetKnotCounts(static_cast<uint32_t>(knots[0].size()),
                                                                   static_cast<uint32_t>(knots[1].size()));
    }
    // Widened before multiplying, so that two large 32-bit counts cannot wrap to a small product
    // and undersize the buffers.
    const uint64_t n = uint64_t(e->GetUPointCount()) * e->GetVPointCount();
    // The upper bound limits memory and time per input, and keeps n within the int32_t cast below.
    if (n > 0 && n < 200000) {
        std::vector<VykVector4> points(n), normals(n);
        e->SetPointBuffer(points.data());
        e->SetNormalBuffer(normals.data());
        VykWeightedMapping mapping(static_cast<int32_t>(grid.size()), static_cast<int32_t>(n));
        e->Evaluate(data.ConsumeBool() ? &mapping : nullptr);
        // Same counts again: the tables are reused.
        e->Evaluate(nullptr);
    }
    VykSurfaceEvaluator::Destroy(e);
    return 0;
}
