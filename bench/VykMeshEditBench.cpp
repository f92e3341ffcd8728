// GenerateNormals on a grid of about 1,000,000 triangles (by control point
// beside a plain loop doing the same cross products and normalisation, and
// per corner with smoothing by edge), and RemoveDegeneratePolygons on the
// same grid with 10,000 degenerate triangles, normals and UVs per corner,
// beside one pass copying the kept corners.
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace vyk_mesh_edit_bench {

// Times two mesh operations, each beside a hand-written loop over the same data that serves as a
// yardstick. Each benchmark builds its own Grid before the timed loop, clean for the normals and
// with repeated points for the removal. The removal pair also gets normals and UVs from
// AddCornerData, so that there is corner data to compact along with the polygons.
constexpr int kSide = 707; // 707 x 707 quads, two triangles each: 999,698 triangles
// Triangles 0, 100, 200 and so on up to 999,600 are made degenerate, 9,997 in all.
constexpr int kDegenerateEvery = 100;

// Holds a manager and the mesh created from it. The destructor destroys the manager alone, so
// pointers taken from the mesh are to be used only while the Grid lives.
struct Grid {
    explicit Grid(bool degenerate)
    {
        manager = VykManager::Create();
        mesh = VykMesh::Create(manager, "grid");
        // There is one more point than quads along a side: 708 per row, 501,264 in all.
        const int row = kSide + 1;
        mesh->InitControlPoints(row * row);
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x)
                mesh->GetControlPoints()[y * row + x] = VykVector4(x, y, std::sin(0.01 * x) * std::cos(0.02 * y), 1.0);
        int triangle = 0;
        // Counts triangles across the whole grid, not per row. Multiples of 100 are even, so a
        // collapsed triangle is the first of its quad: the one at p = 0 becomes (0, 0, 709)
        // instead of (0, 1, 709).
        auto add = [&](int a, int b, int c) {
            if (degenerate && triangle % kDegenerateEvery == 0)
                b = a; // a repeated point
            ++triangle;
            mesh->BeginPolygon();
            mesh->AddPolygon(a);
            mesh->AddPolygon(b);
            mesh->AddPolygon(c);
        };
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // The two triangles share the diagonal from p to p + row + 1 and wind the same
                // way, so their normals agree in side. For p = 0 they are (0, 1, 709) and (0, 709,
                // 708).
                const int p = y * row + x;
                add(p, p + 1, p + row + 1);
                add(p, p + row + 1, p + row);
            }
        }
    }
    ~Grid() { manager->Destroy(); }
    VykManager* manager = nullptr;
    VykMesh* mesh = nullptr;
};

static void GenerateNormalsByPoint(benchmark::State& state)
{
    Grid grid(false);
    for (auto _ : state) {
        // The second argument is the one that differs from the per-corner benchmark below.
        grid.mesh->GenerateNormals(true, true, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * grid.mesh->GetPolygonCount());
}

static void PlainNormalsByPoint(benchmark::State& state)
{
    Grid grid(false);
    const int points = grid.mesh->GetControlPointsCount();
    const VykVector4* p = grid.mesh->GetControlPoints();
    const int* corners = grid.mesh->GetPolygonVertices();
    const int triangles = grid.mesh->GetPolygonCount();
    std::vector<VykVector4> sums(static_cast<size_t>(points));
    std::vector<int> counts(static_cast<size_t>(points));
    std::vector<VykVector4> normals(static_cast<size_t>(points));
    for (auto _ : state) {
        // The buffers are reused between iterations, so the totals must be cleared or they would
        // keep growing. The clearing is part of the measured time.
        std::fill(sums.begin(), sums.end(), VykVector4(0.0, 0.0, 0.0, 0.0));
        std::fill(counts.begin(), counts.end(), 0);
        for (int t = 0; t < triangles; ++t) {
            const int* c = corners + 3 * t;
            for (int k = 0; k < 3; ++k) {
                // The previous and next corners wrap around the triangle: for k = 0 they are c[2]
                // and c[1], for k = 2 they are c[1] and c[0].
                const int v = c[k], u = c[(k + 2) % 3], n = c[(k + 1) % 3];
                // The cross product is added without being normalised, so larger triangles weigh
                // more in the sum.
                sums[size_t(v)] += (p[n] - p[v]).CrossProduct(p[u] - p[v]);
                ++counts[size_t(v)];
            }
        }
        for (int i = 0; i < points; ++i) {
            // Each grid point belongs to at least one triangle, so the count is never zero here.
            VykVector4 normal = sums[size_t(i)] / double(counts[size_t(i)]);
            normal.Normalize();
            normals[size_t(i)] = normal;
        }
        benchmark::DoNotOptimize(normals.data());
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}

static void GenerateNormalsByCornerSmoothedByEdge(benchmark::State& state)
{
    Grid grid(false);
    // The edges have to exist first, because their count sizes the smoothing array below.
    grid.mesh->BuildEdges();
    VykLayerElementSmoothing* smoothing = grid.mesh->CreateElementSmoothing();
    smoothing->SetMappingMode(eVykByEdge);
    smoothing->GetDirectArray().SetCount(grid.mesh->GetMeshEdgeCount());
    // Sets every second edge to 1, starting with edge 0.
    for (int e = 0; e < grid.mesh->GetMeshEdgeCount(); e += 2)
        smoothing->GetDirectArray().SetAt(e, 1);
    for (auto _ : state) {
        grid.mesh->GenerateNormals(true, false, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * grid.mesh->GetPolygonCount());
}

// Normals per corner (Direct) and UVs per corner (IndexToDirect).
void AddCornerData(VykMesh* mesh)
{
    const int corners = mesh->GetPolygonVertexCount();
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    normals->GetDirectArray().SetCount(corners);
    VykLayerElementUV* uvs = mesh->CreateElementUV("map", 14);
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    // The direct array has a single UV, so 0 is the only valid index for the corners.
    uvs->GetDirectArray().Add(VykVector2(0.5, 0.5));
    uvs->GetIndexArray().SetCount(corners);
}

static void RemoveDegeneratePolygons(benchmark::State& state)
{
    Grid source(true);
    AddCornerData(source.mesh);
    VykMesh* work = VykMesh::Create(source.manager, "work");
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The removal changes the mesh in place, so each iteration needs a new copy of the
        // degenerate grid. Without it, later iterations would work on an already reduced mesh. The
        // pause keeps the copy out of the time.
        work->Copy(*source.mesh);
        state.ResumeTiming();
        removed = work->RemoveDegeneratePolygons();
        benchmark::ClobberMemory();
    }
    state.counters["removed"] = removed;
    // Counts the triangles of the untouched source, so the rate covers those examined and not just
    // those kept.
    state.SetItemsProcessed(state.iterations() * source.mesh->GetPolygonCount());
}

static void PlainCopyOfKeptCorners(benchmark::State& state)
{
    Grid source(true);
    AddCornerData(source.mesh);
    const int triangles = source.mesh->GetPolygonCount();
    const int* corners = source.mesh->GetPolygonVertices();
    VykLayer* layer = source.mesh->GetLayer(0);
    // The arrays are locked once before the loop, so locking is not timed, and released after it
    // while the Grid still lives.
    VykVector4* normals = layer->GetNormals()->GetDirectArray().GetLocked(eVykArrayAccessRead);
    int* uvIndexes = layer->GetUVs(14)->GetIndexArray().GetLocked(eVykArrayAccessRead);
    // Sized for the case where nothing is dropped, so the writes need no bounds check or growth.
    std::vector<int> keptCorners(size_t(3 * triangles)), keptUVs(size_t(3 * triangles));
    std::vector<VykVector4> keptNormals(size_t(3 * triangles));
    std::vector<VykMeshPolygon> keptPolygons(static_cast<size_t>(triangles));
    for (auto _ : state) {
        size_t corner = 0;
        size_t polygon = 0;
        for (int t = 0; t < triangles; ++t) {
            const int* c = corners + 3 * t;
            // A triangle is skipped as soon as two of its three corners name the same control
            // point.
            if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2])
                continue;
            // The entry starts with the position of its first corner in the compacted arrays.
            // Triangles 0 and 100 are dropped, so triangle 101 becomes polygon 99 with first
            // corner 297, while its source corners start at 303.
            keptPolygons[polygon++] = {int(corner), 3, -1};
            for (int k = 0; k < 3; ++k, ++corner) {
                keptCorners[corner] = c[k];
                keptNormals[corner] = normals[3 * t + k];
                keptUVs[corner] = uvIndexes[3 * t + k];
            }
        }
        benchmark::DoNotOptimize(keptCorners.data());
        benchmark::DoNotOptimize(keptNormals.data());
        benchmark::DoNotOptimize(keptUVs.data());
        benchmark::DoNotOptimize(keptPolygons.data());
    }
    layer->GetNormals()->GetDirectArray().Release(&normals);
    layer->GetUVs(14)->GetIndexArray().Release(&uvIndexes);
    state.SetItemsProcessed(state.iterations() * triangles);
}

BENCHMARK(GenerateNormalsByPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainNormalsByPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(GenerateNormalsByCornerSmoothedByEdge)->Unit(benchmark::kMillisecond);
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// the untimed copies could make the run much longer.
BENCHMARK(RemoveDegeneratePolygons)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PlainCopyOfKeptCorners)->Unit(benchmark::kMillisecond);

} // namespace vyk_mesh_edit_bench
