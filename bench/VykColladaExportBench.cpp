// Export of one mesh node of 10,000 and of 100,000 triangles to a COLLADA
// document: normals and UVs by polygon vertex, one material. Reports the time
// per triangle (to compare the two sizes) and the bytes written per second.
// Then a document of 64 animated boxes read and written again: the export
// time against the import time of the same document.
#include "vyksdk/formats/collada/VykColladaReader.h"
#include "vyksdk/formats/collada/VykColladaWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// ---- A document of 64 animated boxes, read and written again.

// Each box has its own cube geometry and a 20-second animation: a straight
// translation in X and Z keyed every second, and a Bezier rotation about Y.
std::string AnimatedBoxesDocument(int boxes)
{
    std::string geometries, nodes, animations;
    char buffer[256];
    for (int b = 0; b < boxes; ++b) {
        const std::string id = "Box" + std::to_string(b);
        geometries += "<geometry id=\"" + id + "-lib\"><mesh><source id=\"" + id +
                      "-pos\"><float_array id=\"" + id + "-pos-array\" count=\"24\">";
        for (int corner = 0; corner < 8; ++corner) {
            std::snprintf(buffer, sizeof buffer, "%d %d %d ", corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
            geometries += buffer;
        }
        geometries += "</float_array><technique_common><accessor source=\"#" + id +
                      "-pos-array\" count=\"8\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" "
                      "type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
                      "<vertices id=\"" + id + "-vtx\"><input semantic=\"POSITION\" source=\"#" + id +
                      "-pos\"/></vertices><triangles count=\"12\"><input semantic=\"VERTEX\" source=\"#" + id +
                      "-vtx\" offset=\"0\"/><p>0 2 1 1 2 3 4 5 6 5 7 6 0 1 4 1 5 4 2 6 3 3 6 7 0 4 2 2 4 6 1 3 5 3 7 "
                      "5</p></triangles></mesh></geometry>";
        std::snprintf(buffer, sizeof buffer, "%d 0 %d", (b % 8) * 3, (b / 8) * 3);
        nodes += "<node id=\"" + id + "\" name=\"" + id + "\"><translate sid=\"translate\">" + buffer +
                 "</translate><rotate sid=\"rotateY\">0 1 0 0</rotate><instance_geometry url=\"#" + id +
                 "-lib\"/></node>";
        const auto channel = [&](const std::string& name, const std::string& target, bool bezier, double scale) {
            const int keys = 21;
            std::string times, values, tangentsIn, tangentsOut, interpolations;
            for (int k = 0; k < keys; ++k) {
                const double value = scale * std::sin(0.3 * k + b);
                std::snprintf(buffer, sizeof buffer, "%d ", k);
                times += buffer;
                std::snprintf(buffer, sizeof buffer, "%.4f ", value);
                values += buffer;
                std::snprintf(buffer, sizeof buffer, "%.4f %.4f ", k - 0.333, value - 0.1 * scale);
                tangentsIn += buffer;
                std::snprintf(buffer, sizeof buffer, "%.4f %.4f ", k + 0.333, value + 0.1 * scale);
                tangentsOut += buffer;
                interpolations += bezier ? "BEZIER " : "LINEAR ";
            }
            const std::string s = id + "-" + name;
            const auto floats = [&](const std::string& suffix, const std::string& text, int stride) {
                const int count = keys * stride;
                std::string params;
                for (int p = 0; p < stride; ++p)
                    params += "<param name=\"" + std::string(p ? "Y" : "X") + "\" type=\"float\"/>";
                return "<source id=\"" + s + suffix + "\"><float_array id=\"" + s + suffix + "-array\" count=\"" +
                       std::to_string(count) + "\">" + text + "</float_array><technique_common><accessor source=\"#" +
                       s + suffix + "-array\" count=\"" + std::to_string(keys) + "\" stride=\"" +
                       std::to_string(stride) + "\">" + params + "</accessor></technique_common></source>";
            };
            animations += "<animation id=\"" + s + "\">" + floats("-input", times, 1) + floats("-output", values, 1);
            std::string inputs = "<input semantic=\"INPUT\" source=\"#" + s + "-input\"/><input semantic=\"OUTPUT\" "
                                 "source=\"#" + s + "-output\"/>";
            if (bezier) {
                animations += floats("-intan", tangentsIn, 2) + floats("-outtan", tangentsOut, 2);
                inputs += "<input semantic=\"IN_TANGENT\" source=\"#" + s + "-intan\"/><input semantic=\"OUT_TANGENT\" "
                          "source=\"#" + s + "-outtan\"/>";
            }
            animations += "<source id=\"" + s + "-interp\"><Name_array id=\"" + s + "-interp-array\" count=\"" +
                          std::to_string(keys) + "\">" + interpolations +
                          "</Name_array><technique_common><accessor source=\"#" + s + "-interp-array\" count=\"" +
                          std::to_string(keys) + "\"><param name=\"INTERPOLATION\" type=\"name\"/></accessor>"
                          "</technique_common></source><sampler id=\"" + s + "-sampler\">" + inputs +
                          "<input semantic=\"INTERPOLATION\" source=\"#" + s + "-interp\"/></sampler><channel source=\"#" +
                          s + "-sampler\" target=\"" + id + "/" + target + "\"/></animation>";
        };
        channel("tx", "translate.X", false, 2.0);
        channel("tz", "translate.Z", false, 2.0);
        channel("ry", "rotateY.ANGLE", true, 90.0);
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset><library_animations>" +
           animations + "</library_animations><library_geometries>" + geometries +
           "</library_geometries><library_visual_scenes><visual_scene id=\"Scene\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#Scene\"/></scene></COLLADA>";
}

struct AnimatedBoxes
{
    AnimatedBoxes()
    {
        base = "/tmp/vykdaeboxes-" + std::to_string(VykPlatformProcessId());
        input = base + "-in.dae";
        output = base + "-out.dae";
        std::ofstream(input, std::ios::binary) << AnimatedBoxesDocument(64);
    }
    ~AnimatedBoxes()
    {
        std::remove(input.c_str());
        std::remove(output.c_str());
    }
    std::string base, input, output;
};

bool Import(VykManager* manager, VykScene* scene, const std::string& path)
{
    VykColladaReader reader(manager, 0);
    return reader.FileOpen(path.c_str()) && reader.Read(scene);
}

// The import of the document, for the export figure below to be read against.
void ImportAnimatedBoxes(benchmark::State& state)
{
    AnimatedBoxes files;
    VykManager* manager = VykManager::Create();
    for (auto _ : state) {
        VykScene* scene = VykScene::Create(manager, "boxes");
        if (!Import(manager, scene, files.input))
            state.SkipWithError("the document was not read");
        scene->Destroy();
    }
    state.counters["input_bytes"] = static_cast<double>(std::filesystem::file_size(files.input));
    manager->Destroy();
}
BENCHMARK(ImportAnimatedBoxes)->Unit(benchmark::kMillisecond);

// The export of the scene read, with the time of one import of the same
// document measured beside it: export_per_import must stay below 20.
void ExportAnimatedBoxes(benchmark::State& state)
{
    AnimatedBoxes files;
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "boxes");
    double importSeconds = 1e9;
    for (int i = 0; i < 5; ++i) {
        VykScene* timed = VykScene::Create(manager, "timed");
        const auto start = std::chrono::steady_clock::now();
        Import(manager, timed, files.input);
        importSeconds =
            std::min(importSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        timed->Destroy();
    }
    if (!Import(manager, scene, files.input))
        state.SkipWithError("the document was not read");
    double exportSeconds = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        VykStatus status;
        VykColladaWriter writer(manager, 0, &status);
        writer.FileCreate(files.output.c_str());
        if (!writer.Write(scene))
            state.SkipWithError(status.GetErrorString());
        writer.FileClose();
        exportSeconds =
            std::min(exportSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["import_ms"] = importSeconds * 1e3;
    state.counters["export_ms"] = exportSeconds * 1e3;
    state.counters["export_per_import"] = exportSeconds / importSeconds;
    state.counters["output_bytes"] = static_cast<double>(std::filesystem::file_size(files.output));
    manager->Destroy();
}
BENCHMARK(ExportAnimatedBoxes)->Unit(benchmark::kMillisecond);

} // namespace vyk_collada_export_bench

