// The geometry converter's triangulation at scale: a grid of quads with
// normals and UVs per corner and a material per polygon, through Triangulate
// on the current path (replacing the source) and the legacy path, against a
// plain loop that builds the same triangle mesh directly.
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace vyk_geometry_converter_bench {

// side x side quads over (side + 1)^2 points, on a node of the scene.
VykMesh* MakeGrid(VykScene* scene, int side)
{
    // The mesh is created on the scene, so destroying the scene disposes of it and callers hold
    // only a borrowed pointer.
    VykMesh* mesh = VykMesh::Create(static_cast<VykObject*>(scene), "grid");
    // A side of n quads needs n + 1 points, so side 1000 gives 1,001 per row and 1,002,001 in all.
    const int row = side + 1;
    mesh->InitControlPoints(row * row);
    VykVector4* points = mesh->GetControlPoints();
    // The height cycles through 0 to 0.04, which keeps the quads from being flat: the first one
    // has heights 0, 0.02, 0 and 0.03 round its corners, so its two diagonals give different
    // surfaces.
    for (int j = 0; j < row; ++j)
        for (int i = 0; i < row; ++i)
            points[j * row + i] = VykVector4(i, j, 0.01 * ((i * 7 + j * 3) % 5), 1.0);
    mesh->InitMaterialIndices(eVykByPolygon);
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            // Materials 0, 1 and 2 alternate so that quads sharing a side never share a material.
            mesh->BeginPolygon((i + j) % 3);
            // Corners go round the quad rather than row by row. With side 2 the first quad is 0,
            // 1, 4, 3; swapping the last two would make it cross itself.
            mesh->AddPolygon(j * row + i);
            mesh->AddPolygon(j * row + i + 1);
            mesh->AddPolygon((j + 1) * row + i + 1);
            mesh->AddPolygon((j + 1) * row + i);
            mesh->EndPolygon();
        }
    }
    // Read only after the last EndPolygon, since it sizes every per-corner array below: 4 * side *
    // side, or 4,000,000 for side 1000.
    const int corners = mesh->GetPolygonVertexCount();
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    normals->GetDirectArray().Resize(corners);
    VykLayerElementUV* uvs = mesh->CreateElementUV("map");
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    uvs->GetDirectArray().Resize(corners);
    uvs->GetIndexArray().Resize(corners);
    // The raw pointers are taken after all the Resize calls, so that no array changes size while
    // one of them is in use.
    VykVector4* n = normals->GetDirectArray().GetLocked(eVykArrayAccessWrite);
    VykVector2* uv = uvs->GetDirectArray().GetLocked(eVykArrayAccessWrite);
    int* uvIndex = uvs->GetIndexArray().GetLocked(eVykArrayAccessWrite);
    for (int c = 0; c < corners; ++c) {
        n[c] = VykVector4(0.0, 0.01 * (c % 7), 1.0, 0.0);
        // The pair counts like a two-digit number in base 1000: corner 1,234,567 gets (0.567,
        // 0.234). It repeats after 1,000,000 corners, so a grid of side 1000 holds each pair four
        // times.
        uv[c] = VykVector2(0.001 * (c % 1000), 0.001 * (c / 1000 % 1000));
        // The index is the identity, yet it still makes the converter handle an indexed element
        // beside the direct normals.
        uvIndex[c] = c;
    }
    normals->GetDirectArray().Release(&n);
    uvs->GetDirectArray().Release(&uv);
    uvs->GetIndexArray().Release(&uvIndex);
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "node");
    node->AddNodeAttribute(mesh);
    return mesh;
}

// Shared body of the two grid benchmarks, which differ only in the legacy flag. The manager lives
// through all iterations, while the scene, the grid and the converter are made anew for each.
void TriangulateGrid(benchmark::State& state, bool legacy)
{
    const int side = static_cast<int>(state.range(0));
    VykManager* manager = VykManager::Create();
    for (auto _ : state) {
        // Building the grid stays out of the figure. It is rebuilt each time so that no iteration
        // starts from a mesh an earlier call has already triangulated.
        state.PauseTiming();
        VykScene* scene = VykScene::Create(manager, "scene");
        VykMesh* mesh = MakeGrid(scene, side);
        VykGeometryConverter converter(manager);
        state.ResumeTiming();
        benchmark::DoNotOptimize(converter.Triangulate(mesh, true, legacy));
        state.PauseTiming();
        scene->Destroy(true);
        // The timer has to be running again when the loop body ends, because the next iteration
        // begins by pausing it.
        state.ResumeTiming();
    }
    manager->Destroy();
    // Widened before multiplying, as an int product would overflow from side 46,341 on.
    state.counters["quads"] = double(side) * side;
}

void TriangulateCurrent(benchmark::State& state)
{
    TriangulateGrid(state, false);
}
void TriangulateLegacy(benchmark::State& state)
{
    TriangulateGrid(state, true);
}
// The count is fixed because the library otherwise picks it from the timed part alone, and each
// iteration also pays for an untimed grid of a million quads.
BENCHMARK(TriangulateCurrent)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(TriangulateLegacy)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Times one triangulation of mesh, held by a node of scene; the scene is
// destroyed untimed. Called with the timing paused.
void TimeTriangulation(benchmark::State& state, VykManager* manager, VykScene* scene, VykMesh* mesh)
{
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "node");
    node->AddNodeAttribute(mesh);
    VykGeometryConverter converter(manager);
    // Answers the caller's PauseTiming; the function returns with the timer running, as the
    // caller's loop needs for its next pause.
    state.ResumeTiming();
    benchmark::DoNotOptimize(converter.Triangulate(mesh, true, false));
    state.PauseTiming();
    scene->Destroy(true);
    state.ResumeTiming();
}

// One polygon of petals round a centre it passes once per petal (a control
// point of its own each time, at the same place): the centre is an end of
// two sides of every petal, so its triangulation holds a vertex of as many
// edges as the polygon has petals.
void TriangulatePetals(benchmark::State& state)
{
    const int petals = static_cast<int>(state.range(0));
    // Outer points per petal. It must be at least 2, since the angle below divides by arc - 1.
    const int arc = 2;
    VykManager* manager = VykManager::Create();
    for (auto _ : state) {
        state.PauseTiming();
        VykScene* scene = VykScene::Create(manager, "scene");
        VykMesh* mesh = VykMesh::Create(static_cast<VykObject*>(scene), "petals");
        // One centre point plus the arc for each petal: 33,000 petals give 99,000 points, exactly
        // the number the loop below writes through at.
        mesh->InitControlPoints(petals * (arc + 1));
        VykVector4* points = mesh->GetControlPoints();
        mesh->BeginPolygon();
        int at = 0;
        for (int p = 0; p < petals; ++p) {
            points[at] = VykVector4(0.0, 0.0, 0.0, 1.0);
            mesh->AddPolygon(at++);
            for (int a = 0; a < arc; ++a) {
                // A petal covers its slice from 5% to 95%, so neighbours never share a side. With
                // 4 petals, petal 0 ends at 85.5 degrees and petal 1 runs from 94.5 to 175.5.
                const double angle = 6.283185307179586 * (p + 0.05 + 0.9 * a / (arc - 1)) / petals;
                points[at] = VykVector4(std::cos(angle), std::sin(angle), 0.0, 1.0);
                mesh->AddPolygon(at++);
            }
        }
        mesh->EndPolygon();
        // The scene, and the mesh with it, is gone when this returns, so each iteration has to
        // build both again.
        TimeTriangulation(state, manager, scene, mesh);
    }
    manager->Destroy();
    state.counters["corners"] = double(petals) * (arc + 1);
}
BENCHMARK(TriangulatePetals)->Arg(33000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One star polygon of many corners with a normal per corner: each triangle
// corner finds its source corner for the normal.
void TriangulateStarWithNormals(benchmark::State& state)
{
    const int corners = static_cast<int>(state.range(0));
    VykManager* manager = VykManager::Create();
    for (auto _ : state) {
        state.PauseTiming();
        VykScene* scene = VykScene::Create(manager, "scene");
        VykMesh* mesh = VykMesh::Create(static_cast<VykObject*>(scene), "star");
        mesh->InitControlPoints(corners);
        VykVector4* points = mesh->GetControlPoints();
        mesh->BeginPolygon();
        for (int i = 0; i < corners; ++i) {
            // Odd corners lie on the outer circle and even ones at half the radius, so with many
            // corners every second one is reflex. The count should be even, or the last and first
            // corners would both be inner ones.
            const double angle = 6.283185307179586 * i / corners, radius = i % 2 ? 1.0 : 0.5;
            points[i] = VykVector4(radius * std::cos(angle), radius * std::sin(angle), 0.0, 1.0);
            mesh->AddPolygon(i);
        }
        mesh->EndPolygon();
        VykLayerElementNormal* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(eVykByPolygonVertex);
        // Each corner has a control point of its own here, so the corner count sizes both the
        // points and the normals.
        normals->GetDirectArray().Resize(corners);
        TimeTriangulation(state, manager, scene, mesh);
    }
    manager->Destroy();
    state.counters["corners"] = double(corners);
}
BENCHMARK(TriangulateStarWithNormals)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same triangle mesh built by a plain loop: each quad cut into (0, 1, 2)
// and (0, 2, 3), its normals, UV indexes and material copied along.
void PlainLoop(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    VykManager* manager = VykManager::Create();
    for (auto _ : state) {
        state.PauseTiming();
        VykScene* scene = VykScene::Create(manager, "scene");
        VykMesh* source = MakeGrid(scene, side);
        state.ResumeTiming();

        // Creating the output mesh and its elements is timed too, since the converter also has to
        // make its result within the measured call.
        VykMesh* out = VykMesh::Create(static_cast<VykObject*>(scene), "");
        const int points = source->GetControlPointsCount();
        out->InitControlPoints(points);
        std::memcpy(static_cast<void*>(out->GetControlPoints()), source->GetControlPoints(), sizeof(VykVector4) * points);
        const int quads = source->GetPolygonCount();
        // The grid holds nothing but quads, so corner k of quad q is simply pv[4 * q + k], with no
        // lookup of where a polygon starts.
        const int* pv = source->GetPolygonVertices();
        static const int kCut[6] = {0, 1, 2, 0, 2, 3};
        out->InitMaterialIndices(eVykByPolygon);
        // Passes the final counts up front: two triangles and six corners per quad.
        out->ClearPolygons(2 * quads, 6 * quads);
        out->GetElementMaterial()->GetIndexArray().Resize(2 * quads);
        VykLayerElementNormal* normals = out->CreateElementNormal();
        normals->SetMappingMode(eVykByPolygonVertex);
        normals->GetDirectArray().Resize(6 * quads);
        VykLayerElementUV* uvs = out->CreateElementUV("map");
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        // The UV values are taken over whole and keep their positions, so only the indexes need
        // recutting: six per quad that still point into the four values of that quad.
        uvs->GetDirectArray() = source->GetElementUV()->GetDirectArray();
        uvs->GetIndexArray().Resize(6 * quads);

        int* material = source->GetElementMaterial()->GetIndexArray().GetLocked(eVykArrayAccessRead);
        VykVector4* sourceNormals = source->GetElementNormal()->GetDirectArray().GetLocked(eVykArrayAccessRead);
        int* sourceUVs = source->GetElementUV()->GetIndexArray().GetLocked(eVykArrayAccessRead);
        // The first pass makes the polygons only. For quad 2, second triangle, middle corner,
        // kCut[4] is 2 and the vertex comes from pv[10].
        for (int q = 0; q < quads; ++q) {
            for (int t = 0; t < 2; ++t) {
                out->BeginPolygon(material[q], -1, -1, false);
                for (int m = 0; m < 3; ++m)
                    out->AddPolygon(pv[4 * q + kCut[3 * t + m]]);
                out->EndPolygon();
            }
        }
        // The output arrays are locked only once all polygons exist, so no pointer into them is
        // held while the mesh is still growing.
        int* outMaterial = out->GetElementMaterial()->GetIndexArray().GetLocked(eVykArrayAccessWrite);
        VykVector4* outNormals = normals->GetDirectArray().GetLocked(eVykArrayAccessWrite);
        int* outUVs = uvs->GetIndexArray().GetLocked(eVykArrayAccessWrite);
        for (int q = 0; q < quads; ++q) {
            outMaterial[2 * q] = outMaterial[2 * q + 1] = material[q];
            for (int c = 0; c < 6; ++c) {
                // The same cut table maps corners to corners: output corner 10 is quad 1, c = 4,
                // and takes source corner 4 + 2 = 6.
                outNormals[6 * q + c] = sourceNormals[4 * q + kCut[c]];
                outUVs[6 * q + c] = sourceUVs[4 * q + kCut[c]];
            }
        }
        out->GetElementMaterial()->GetIndexArray().Release(&outMaterial);
        normals->GetDirectArray().Release(&outNormals);
        uvs->GetIndexArray().Release(&outUVs);
        source->GetElementMaterial()->GetIndexArray().Release(&material);
        source->GetElementNormal()->GetDirectArray().Release(&sourceNormals);
        source->GetElementUV()->GetIndexArray().Release(&sourceUVs);
        benchmark::DoNotOptimize(out);

        state.PauseTiming();
        scene->Destroy(true);
        state.ResumeTiming();
    }
    manager->Destroy();
    state.counters["quads"] = double(side) * side;
}
BENCHMARK(PlainLoop)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A cubic NURBS of side x side control points with uniform clamped knots,
// tessellated at step 4.
void TessellateNurbs(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    VykManager* manager = VykManager::Create();
    VykNurbs* nurbs = VykNurbs::Create(manager, "nurbs");
    nurbs->SetOrder(4, 4);
    nurbs->InitControlPoints(side, eVykNurbsOpen, side, eVykNurbsOpen);
    nurbs->SetStep(4, 4);
    // Each direction needs side + 4 knots, the point count plus the order. Side 5 gives 0 0 0 0 1
    // 2 2 2 2; the fourfold ends clamp the surface to its border points. Side must be at least 4.
    for (double* knots : {nurbs->GetUKnotVector(), nurbs->GetVKnotVector()}) {
        for (int i = 0; i < side + 4; ++i)
            knots[i] = i < 4 ? 0.0 : (i >= side ? double(side - 3) : double(i - 3));
    }
    // The fourth component cycles through 1.00, 1.01 and 1.02, so the surface is truly rational
    // and not a plain polynomial one.
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            nurbs->SetControlPointAt(VykVector4(i, j, 0.1 * ((i * 5 + j) % 7), 1.0 + 0.01 * (i % 3)), j * side + i);
    VykGeometryConverter converter(manager);
    int64_t points = 0;
    for (auto _ : state) {
        VykMesh* mesh = converter.TessellateNurbs(nurbs);
        // A failed tessellation shows up as 0 points in the counter, which reports the last
        // iteration.
        points = mesh ? mesh->GetControlPointsCount() : 0;
        // Each result is destroyed untimed, so meshes do not pile up on the manager; the surface
        // itself is reused throughout.
        state.PauseTiming();
        if (mesh)
            mesh->Destroy();
        state.ResumeTiming();
    }
    manager->Destroy();
    state.counters["points"] = double(points);
}
BENCHMARK(TessellateNurbs)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace vyk_geometry_converter_bench
