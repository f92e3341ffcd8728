// The triangulation kernel at scale: a triangulated grid built on the half-edge
// mesh, the polygon triangulator on large polygons, and quads one by one as the
// geometry converter triangulates them. Counters report time per face, per
// corner and per quad.
#include "vyksdk/conversion/triangulation/VykHalfEdgeMesh.h"
#include "vyksdk/conversion/triangulation/VykPolygonTriangulator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace vyk_tessellation_bench {

constexpr double kPi = 3.141592653589793;

// AddVertex for every grid corner, then two AddTriangle (with twin matching) per cell.
void HalfEdgeGrid(benchmark::State& state)
{
    const int64_t faces = state.range(0);
    const int side = static_cast<int>(std::sqrt(static_cast<double>(faces / 2)));
    for (auto _ : state) {
        VykHalfEdgeMeshHandle handle;
        VykHalfEdgeMesh::Create(handle);
        VykHalfEdgeMesh& mesh = *handle.mesh;
        std::vector<VykHalfEdgeVertex*> v(static_cast<size_t>(side + 1) * (side + 1));
        for (int j = 0; j <= side; ++j) {
            for (int i = 0; i <= side; ++i)
                v[j * (side + 1) + i] = mesh.AddVertex(i, j, 0);
        }
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                VykHalfEdgeVertex* a = v[j * (side + 1) + i];
                VykHalfEdgeVertex* b = v[j * (side + 1) + i + 1];
                VykHalfEdgeVertex* c = v[(j + 1) * (side + 1) + i + 1];
                VykHalfEdgeVertex* d = v[(j + 1) * (side + 1) + i];
                mesh.AddTriangle(a, b, c);
                mesh.AddTriangle(a, c, d);
            }
        }
        benchmark::DoNotOptimize(mesh.GetFaceCount());
        VykHalfEdgeMesh::Destroy(handle);
    }
    state.counters["faces"] = 2.0 * side * side;
    state.counters["time_per_face"] =
        benchmark::Counter(2.0 * side * side, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(HalfEdgeGrid)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A polygon star-shaped about the origin with n corners at random radii.
std::vector<VykGeoPoint2> StarPolygon(int n)
{
    std::mt19937 random(n);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<VykGeoPoint2> points;
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * kPi * (i + 0.9 * unit(random)) / n;
        const double r = 0.5 + unit(random);
        points.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return points;
}

void TriangulatePolygon(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<VykGeoPoint2> points = StarPolygon(n);
    std::vector<int32_t> loop(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i)
        loop[i] = i;
    loop[n] = 0;
    std::vector<int32_t> triangles;
    for (auto _ : state) {
        VykPolygonTriangulator triangulator;
        if (!triangulator.Triangulate(points, n, loop, {n + 1}, true, triangles))
            state.SkipWithError("triangulation failed");
    }
    state.counters["time_per_corner"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(TriangulatePolygon)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One triangulator per quad, as the converter makes them.
void TriangulateQuads(benchmark::State& state)
{
    const int64_t quads = state.range(0);
    const std::vector<VykGeoPoint2> square = {{0, 0}, {1, 0}, {1.2, 1}, {0, 0.9}};
    const std::vector<int32_t> loop = {0, 1, 2, 3, 0};
    const std::vector<int32_t> sizes = {5};
    std::vector<int32_t> triangles;
    for (auto _ : state) {
        for (int64_t q = 0; q < quads; ++q) {
            VykPolygonTriangulator triangulator;
            triangulator.Triangulate(square, 4, loop, sizes, true, triangles);
            benchmark::DoNotOptimize(triangles.data());
        }
    }
    state.counters["time_per_quad"] =
        benchmark::Counter(static_cast<double>(quads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(TriangulateQuads)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace vyk_tessellation_bench
