// Export of one mesh node of 10,000 and of 100,000 triangles to a COLLADA
// document: normals and UVs by polygon vertex, one material. Reports the time
// per triangle (to compare the two sizes) and the bytes written per second.
#include "vyksdk/fileio/collada/VykColladaWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/geometry/VykLayer.h"
#include "vyksdk/geometry/VykLayerElement.h"
#include "vyksdk/geometry/VykMesh.h"
#include "vyksdk/materials/VykSurfacePhong.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vyk_collada_export_bench {

// A grid of columns × rows quads, each cut into two triangles.
void AddGrid(VykScene* scene, int columns, int rows)
{
    VykNode* node = VykNode::Create(scene, "Grid");
    scene->GetRootNode()->AddChild(node);
    VykMesh* mesh = VykMesh::Create(scene, "GridMesh");
    node->SetNodeAttribute(mesh);
    node->AddMaterial(VykSurfacePhong::Create(scene, "Clay"));
    mesh->InitControlPoints((columns + 1) * (rows + 1));
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c)
            mesh->SetControlPointAt(VykVector4(c * 0.1, r * 0.1, (c % 3) * 0.01, 1), r * (columns + 1) + c);
    }
    mesh->CreateLayer();
    VykLayerElementNormal* normals = VykLayerElementNormal::Create(mesh, "");
    normals->SetMappingMode(eVykByPolygonVertex);
    VykLayerElementUV* uvs = VykLayerElementUV::Create(mesh, "");
    uvs->SetMappingMode(eVykByPolygonVertex);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int corner = r * (columns + 1) + c;
            const int triangles[2][3] = {{corner, corner + 1, corner + columns + 2},
                                         {corner, corner + columns + 2, corner + columns + 1}};
            for (const auto& triangle : triangles) {
                mesh->BeginPolygon();
                for (int point : triangle) {
                    mesh->AddPolygon(point);
                    normals->GetDirectArray().Add(VykVector4(0, 0.1 * (c % 2), 1, 0));
                    uvs->GetDirectArray().Add(VykVector2(double(point % (columns + 1)) / columns,
                                                         double(point / (columns + 1)) / rows));
                }
            }
        }
    }
    mesh->GetLayer(0)->SetNormals(normals);
    mesh->GetLayer(0)->SetUVs(uvs);
}

void ExportTriangles(benchmark::State& state)
{
    const int triangles = static_cast<int>(state.range(0));
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "scene");
    const int columns = 100;
    AddGrid(scene, columns, triangles / (2 * columns));
    const std::string path = "/tmp/vykdaeexport-" + std::to_string(VykPlatformProcessId()) + ".dae";
    int64_t bytes = 0;
    for (auto _ : state) {
        VykStatus status;
        VykColladaWriter writer(manager, 0, &status);
        writer.FileCreate(path.c_str());
        if (!writer.Write(scene))
            state.SkipWithError(status.GetErrorString());
        writer.FileClose();
        bytes += static_cast<int64_t>(std::filesystem::file_size(path));
    }
    state.SetBytesProcessed(bytes);
    state.counters["ns_per_triangle"] = benchmark::Counter(
        static_cast<double>(triangles) * static_cast<double>(state.iterations()) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::remove(path.c_str());
    manager->Destroy();
}
BENCHMARK(ExportTriangles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace vyk_collada_export_bench
