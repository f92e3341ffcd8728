// 10,000 nodes in chains of 100, each with a mesh of 1,000 control points
// (a 40 by 25 grid of quads) with normals and UVs by polygon vertex, a
// material and a texture, written and read as VYK 5 binary and as VYK 7
// binary in the same run. Reported: the four times and their processor
// seconds, the ratios of VYK 5 to VYK 7, both file sizes and whether each
// read succeeded. VYK_BENCH_NODES sets the node count (10,000 by default).
// Run under callgrind, each step's instructions go to a dump of their own,
// named after the step ("write7", "write5", "read7", "read5"; a read's
// include destroying the scene it read, the same work for both formats).
#include "bench/VykBenchNativeFiles.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vyk_native5_bench {

constexpr int kChainLength = 100;
constexpr int kVyk7Binary = 0;

constexpr int kGridU = 40;
constexpr int kGridV = 25;

// A grid of kGridU by kGridV control points in quads, with normals by
// polygon vertex and UVs by polygon vertex (indexed to one UV per point),
// the texture on the diffuse channel for the whole mesh.
VykMesh* GridMesh(VykScene* scene, VykTexture* texture, int seed)
{
    VykMesh* mesh = VykMesh::Create(scene, "");
    mesh->InitControlPoints(kGridU * kGridV);
    VykVector4* points = mesh->GetControlPoints();
    for (int v = 0; v < kGridV; ++v)
        for (int u = 0; u < kGridU; ++u)
            points[v * kGridU + u] = VykVector4(u, v, (u * v + seed) % 7, 1.0);
    const int quads = (kGridU - 1) * (kGridV - 1);
    mesh->ClearPolygons(quads, quads * 4);
    for (int v = 0; v + 1 < kGridV; ++v) {
        for (int u = 0; u + 1 < kGridU; ++u) {
            mesh->BeginPolygon();
            for (int corner : {v * kGridU + u, v * kGridU + u + 1, (v + 1) * kGridU + u + 1, (v + 1) * kGridU + u})
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
    }
    VykLayer* layer = mesh->GetLayer(0);
    auto* normals = static_cast<VykLayerElementNormal*>(layer->CreateLayerElementOfType(eVykLayerElementNormal));
    normals->SetMappingMode(eVykByPolygonVertex);
    normals->SetReferenceMode(eVykDirect);
    const int corners = mesh->GetPolygonVertexCount();
    normals->GetDirectArray().Resize(corners);
    VykVector4* normal = normals->GetDirectArray().GetLocked(eVykArrayAccessWrite);
    for (int c = 0; normal && c < corners; ++c)
        normal[c] = VykVector4(0.0, 0.0, 1.0, 0.0);
    normals->GetDirectArray().Release(&normal);
    auto* uvs = static_cast<VykLayerElementUV*>(layer->CreateLayerElementOfType(14, true));
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    uvs->GetDirectArray().Resize(kGridU * kGridV);
    VykVector2* uv = uvs->GetDirectArray().GetLocked(eVykArrayAccessWrite);
    for (int i = 0; uv && i < kGridU * kGridV; ++i)
        uv[i] = VykVector2(static_cast<double>(i % kGridU) / kGridU, static_cast<double>(i / kGridU) / kGridV);
    uvs->GetDirectArray().Release(&uv);
    uvs->GetIndexArray().Resize(corners);
    int* index = uvs->GetIndexArray().GetLocked(eVykArrayAccessWrite);
    for (int c = 0; index && c < corners; ++c)
        index[c] = mesh->GetPolygonVertices()[c];
    uvs->GetIndexArray().Release(&index);
    auto* textures = static_cast<VykLayerElementTexture*>(layer->CreateLayerElementOfType(14));
    textures->SetMappingMode(eVykAllSame);
    textures->SetReferenceMode(eVykIndexToDirect);
    textures->GetDirectArray().Add(texture);
    textures->GetIndexArray().Add(0);
    return mesh;
}

void BuildScene(VykScene* scene, int nodes)
{
    VykSurfacePhong* material = VykSurfacePhong::Create(scene, "paint");
    VykFileTexture* texture = VykFileTexture::Create(scene, "grain");
    texture->SetFileName("grain.png");
    VykNode* parent = scene->GetRootNode();
    for (int n = 0; n < nodes; ++n) {
        if (n % kChainLength == 0)
            parent = scene->GetRootNode();
        const std::string name = "node" + std::to_string(n);
        VykNode* node = VykNode::Create(scene, name.c_str());
        node->SetNodeAttribute(GridMesh(scene, texture, n));
        node->AddMaterial(material);
        node->FindProperty("Lcl Translation").Set(VykDouble3(n, 1.0, 2.0));
        parent->AddChild(node);
        parent = node;
    }
}

// Under callgrind, the instructions since the last step go to a dump named
// step; nothing otherwise.
void StepDone([[maybe_unused]] const char* step)
{
#ifdef CALLGRIND_DUMP_STATS_AT
    CALLGRIND_DUMP_STATS_AT(step);
#endif
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Export5(VykManager* manager, VykScene* scene, const std::string& path, double* cpu)
{
    const double cpuStart = VykBenchCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    VykExporter* exporter = VykExporter::Create(manager, "");
    exporter->Initialize(path.c_str(), kVyk7Binary, manager->GetIOSettings());
    {
        VykStatus status;
        VykNativeWriter5 writer(manager, exporter, 0, &status);
        if (writer.FileCreate(path.c_str()))
            writer.Write(scene);
        writer.FileClose();
    }
    exporter->Destroy();
    *cpu = VykBenchCpuSeconds() - cpuStart;
    return Seconds(start);
}

void Native5AgainstNative7(benchmark::State& state)
{
    const int nodes = VykBenchNodeCount();
    const std::string path5 = VykBenchTempPath("vyk_native5_bench_5.vyk");
    const std::string path7 = VykBenchTempPath("vyk_native5_bench_7.vyk");
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        VykScene* scene = VykScene::Create(manager, "bench");
        BuildScene(scene, nodes);
        VykBenchNativeRun seven{0.0, 0.0, false, path7};
        VykBenchNativeRun five{0.0, 0.0, false, path5};
        StepDone("build");
        seven.write = VykBenchTimedExport(manager, scene, path7, kVyk7Binary, &seven.writeCpu);
        StepDone("write7");
        five.write = Export5(manager, scene, path5, &five.writeCpu);
        StepDone("write5");
        // The written scene goes before the reads, which need room of their own.
        scene->Destroy();
        StepDone("destroy");
        seven.read = VykBenchTimedImport(manager, path7, &seven.readOk, nullptr, &seven.readCpu);
        StepDone("read7");
        five.read = VykBenchTimedImport(manager, path5, &five.readOk, nullptr, &five.readCpu);
        StepDone("read5");
        VykBenchCountAgainst7(state, "5", five, seven);
        manager->Destroy();
    }
    std::filesystem::remove(path5);
    std::filesystem::remove(path7);
}
BENCHMARK(Native5AgainstNative7)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace vyk_native5_bench
