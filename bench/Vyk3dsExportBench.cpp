// Export of a 100,000-face scene to a 3DS file: two grid meshes of 50,000
// triangles each, with UVs per control point, normals (smoothing groups) and
// one textured material, written through the 3DS writer.
#include "vyksdk/formats/3ds/Vyk3dsWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace vyk_3ds_export_bench {

// 250 by 100 cells are 25,000 quads, or 50,000 triangles, per grid.
constexpr int kColumns = 250;
constexpr int kRows = 100;

VykNode* AddGrid(VykScene* scene, VykSurfacePhong* material, const char* name, double offset)
{
    VykNode* node = VykNode::Create(scene, name);
    scene->GetRootNode()->AddChild(node);
    VykMesh* mesh = VykMesh::Create(scene, name);
    node->SetNodeAttribute(mesh);
    node->AddMaterial(material);
    // A grid has one more point than cells each way: 251 * 101 = 25,351.
    const int points = (kColumns + 1) * (kRows + 1);
    mesh->InitControlPoints(points);
    VykLayerElementUV* uvs = mesh->CreateElementUV("map");
    // With this mapping, entry n of the direct array belongs to control point n. The loop below
    // must therefore add UVs and normals in the order of the point index, row by row.
    uvs->SetMappingMode(eVykByControlPoint);
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(eVykByControlPoint);
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            // Odd columns are raised by 0.25, so the surface is folded rather than flat, while the
            // normals all stay along z.
            mesh->SetControlPointAt(VykVector4(c, r, offset + (c % 2) * 0.25, 1), r * (kColumns + 1) + c);
            uvs->GetDirectArray().Add(VykVector2(double(c) / kColumns, double(r) / kRows));
            normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
        }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // Lower left point of the cell; a row holds kColumns + 1 points. For r = 1 and c = 2
            // it is 253, and the quad is 253, 254, 505, 504, counter-clockwise seen from +z, the
            // side the normals face.
            const int corner = r * (kColumns + 1) + c;
            mesh->BeginPolygon();
            for (int point : {corner, corner + 1, corner + kColumns + 2, corner + kColumns + 1})
                mesh->AddPolygon(point);
        }
    return node;
}

void ExportHundredThousandFaces(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "scene");
    // One material serves both grids.
    auto* material = VykSurfacePhong::Create(manager, "Grid");
    auto* texture = VykFileTexture::Create(scene, "grid");
    texture->SetFileName("/nonexistent/grid.png");
    // The connection to the diffuse colour is what makes the material a textured one.
    material->DiffuseColor.ConnectSrcObject(texture);
    // The offsets along z keep the two grids ten units apart.
    AddGrid(scene, material, "GridA", 0.0);
    AddGrid(scene, material, "GridB", 10.0);
    const std::string path = "/tmp/vyk3dsexport-" + std::to_string(VykPlatformProcessId()) + ".3ds";
    for (auto _ : state) {
        VykStatus status;
        // Status and writer are new on each pass, while the scene was built once before the loop,
        // so its construction is not timed.
        Vyk3dsWriter writer(manager, 0, &status);
        writer.FileCreate(path.c_str());
        if (!writer.Write(scene))
            state.SkipWithError(status.GetErrorString());
    }
    // Written out by hand as 2 grids * 250 * 100 quads * 2 triangles; it has to change together
    // with kColumns and kRows.
    state.counters["faces"] = 100000;
    std::remove(path.c_str());
    manager->Destroy();
}
BENCHMARK(ExportHundredThousandFaces)->Unit(benchmark::kMillisecond);

} // namespace vyk_3ds_export_bench
