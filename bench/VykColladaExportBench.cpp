// Export of one mesh node of 10,000 and of 100,000 triangles to a COLLADA
// document: normals and UVs by polygon vertex, one material. Reports the time
// per triangle (to compare the two sizes) and the bytes written per second.
// Then a document of 64 animated boxes read and written again: the export
// time against the import time of the same document. Then scenes of 10,000
// (and, named in the filter, 100,000) one-quad objects written by our writer
// and by the second exporter in turn: CPU time and peak heap of each, and
// ours over theirs.
#include "bench/VykBenchHeapCount.h"
#include "bench/VykBenchHeapPolicy.h"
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

#ifdef VYK_HAVE_ASSIMP
#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace vyk_collada_export_bench {

// A grid of columns × rows quads, each cut into two triangles.
void AddGrid(VykScene* scene, int columns, int rows)
{
    // The node, its mesh and one material come first, then the shared grid points, then the
    // triangles with their per-corner normals and UVs. Both counts must be at least 1, since the
    // UVs divide by them.
    VykNode* node = VykNode::Create(scene, "Grid");
    scene->GetRootNode()->AddChild(node);
    VykMesh* mesh = VykMesh::Create(scene, "GridMesh");
    node->SetNodeAttribute(mesh);
    node->AddMaterial(VykSurfacePhong::Create(scene, "Clay"));
    // Points are shared between neighbouring quads, so a grid has one more point than quads each
    // way: 100 columns by 50 rows give 101 * 51 = 5151 points. Point (r, c) sits at index r *
    // (columns + 1) + c, which the triangle indexes below rely on.
    mesh->InitControlPoints((columns + 1) * (rows + 1));
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c)
            mesh->SetControlPointAt(VykVector4(c * 0.1, r * 0.1, (c % 3) * 0.01, 1), r * (columns + 1) + c);
    }
    // The layer is made before the elements are filled, because they are attached through
    // GetLayer(0) at the end.
    mesh->CreateLayer();
    VykLayerElementNormal* normals = VykLayerElementNormal::Create(mesh, "");
    normals->SetMappingMode(eVykByPolygonVertex);
    VykLayerElementUV* uvs = VykLayerElementUV::Create(mesh, "");
    uvs->SetMappingMode(eVykByPolygonVertex);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The point of the quad with the lowest row and column. With 100 columns, row 1 and
            // column 2 give 103, and the triangles are 103, 104, 205 and 103, 205, 204: both run
            // the same way round and share the diagonal from 103 to 205.
            const int corner = r * (columns + 1) + c;
            const int triangles[2][3] = {{corner, corner + 1, corner + columns + 2},
                                         {corner, corner + columns + 2, corner + columns + 1}};
            for (const auto& triangle : triangles) {
                mesh->BeginPolygon();
                for (int point : triangle) {
                    mesh->AddPolygon(point);
                    // By-polygon-vertex mapping pairs entries with corners by position, so one
                    // normal and one UV are added for each corner, in the order of AddPolygon. The
                    // normal tilts in odd columns, so points on a column border carry two
                    // different normals.
                    normals->GetDirectArray().Add(VykVector4(0, 0.1 * (c % 2), 1, 0));
                    // The remainder is the point's column and the integer quotient its row, so the
                    // division has to happen before the cast to double. Point 205 in a grid of 100
                    // by 50 is column 3, row 2, which gives (0.03, 0.04).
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
    // The scene is built once, ahead of the loop, so the time covers just the writer and its file,
    // not the making of the mesh.
    const int triangles = static_cast<int>(state.range(0));
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "scene");
    const int columns = 100;
    // The column count is fixed and the rows follow from the argument: 10,000 triangles give 50
    // rows. The division rounds down, so the argument should be a multiple of 200, or the
    // per-triangle counter would divide by triangles that are not in the mesh.
    AddGrid(scene, columns, triangles / (2 * columns));
    // The process id keeps runs that overlap from writing to the same file.
    const std::string path = "/tmp/vykdaeexport-" + std::to_string(VykPlatformProcessId()) + ".dae";
    int64_t bytes = 0;
    for (auto _ : state) {
        VykStatus status;
        VykColladaWriter writer(manager, 0, &status);
        writer.FileCreate(path.c_str());
        if (!writer.Write(scene))
            state.SkipWithError(status.GetErrorString());
        // Closed before the size is taken, so that the bytes counted are those of the finished
        // file.
        writer.FileClose();
        bytes += static_cast<int64_t>(std::filesystem::file_size(path));
    }
    state.SetBytesProcessed(bytes);
    // A rate divides the value by the elapsed seconds and the invert flag turns that over, which
    // leaves seconds / (triangles * iterations * 1e-9). For 10,000 triangles, 100 iterations and 2
    // seconds that is 2 / 0.001 = 2000 ns per triangle.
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
    // Each box appends to all three strings, which are joined into their libraries at the end. The
    // parts refer to one another by ids built from the box's name, so an id changed in one place
    // has to change in the others.
    std::string geometries, nodes, animations;
    // Shared scratch space, also used by the channel lambda through its reference capture. Its
    // text must be appended before the next snprintf overwrites it.
    char buffer[256];
    for (int b = 0; b < boxes; ++b) {
        const std::string id = "Box" + std::to_string(b);
        geometries += "<geometry id=\"" + id + "-lib\"><mesh><source id=\"" + id +
                      "-pos\"><float_array id=\"" + id + "-pos-array\" count=\"24\">";
        // The bits of the corner number are its coordinates: bit 0 is X, bit 1 is Y, bit 2 is Z,
        // so corner 5 is "1 0 1". The triangle list below depends on this numbering; its first six
        // indexes, 0 2 1 1 2 3, are the face at Z = 0.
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
        // Boxes stand in rows of eight, 3 units apart in X and Z: box 13 is placed at 15 0 3.
        std::snprintf(buffer, sizeof buffer, "%d 0 %d", (b % 8) * 3, (b / 8) * 3);
        nodes += "<node id=\"" + id + "\" name=\"" + id + "\"><translate sid=\"translate\">" + buffer +
                 "</translate><rotate sid=\"rotateY\">0 1 0 0</rotate><instance_geometry url=\"#" + id +
                 "-lib\"/></node>";
        // Appends one complete animation for one target: the key sources, a sampler that ties them
        // together by semantic, and the channel that connects the sampler to the node.
        const auto channel = [&](const std::string& name, const std::string& target, bool bezier, double scale) {
            // Keys at seconds 0 to 20, both ends included, hence 21 for a 20-second animation.
            const int keys = 21;
            std::string times, values, tangentsIn, tangentsOut, interpolations;
            for (int k = 0; k < keys; ++k) {
                // The box number shifts the phase, so the boxes do not all carry the same curve.
                const double value = scale * std::sin(0.3 * k + b);
                std::snprintf(buffer, sizeof buffer, "%d ", k);
                times += buffer;
                std::snprintf(buffer, sizeof buffer, "%.4f ", value);
                values += buffer;
                // A tangent is a control point given as a time and value pair, about a third of
                // the one-second key interval away. For key 2 at scale 90 the incoming one is at
                // 1.667 and 9 below the value, the outgoing one at 2.333 and 9 above, so the slope
                // is the same on both sides of the key.
                std::snprintf(buffer, sizeof buffer, "%.4f %.4f ", k - 0.333, value - 0.1 * scale);
                tangentsIn += buffer;
                std::snprintf(buffer, sizeof buffer, "%.4f %.4f ", k + 0.333, value + 0.1 * scale);
                tangentsOut += buffer;
                interpolations += bezier ? "BEZIER " : "LINEAR ";
            }
            const std::string s = id + "-" + name;
            // Wraps number text in a source element. The array counts single floats while the
            // accessor counts keys, so a tangent source with stride 2 has 42 floats but 21
            // entries. The text passed in must hold exactly keys * stride numbers.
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
            // The tangent texts are built for linear channels too, but the sources and the inputs
            // that name them are written for Bezier channels alone.
            if (bezier) {
                animations += floats("-intan", tangentsIn, 2) + floats("-outtan", tangentsOut, 2);
                inputs += "<input semantic=\"IN_TANGENT\" source=\"#" + s + "-intan\"/><input semantic=\"OUT_TANGENT\" "
                          "source=\"#" + s + "-outtan\"/>";
            }
            // Interpolation kinds are words, so they go in a Name_array instead of a float_array.
            // The accessor gives no stride, which the COLLADA schema reads as 1.
            animations += "<source id=\"" + s + "-interp\"><Name_array id=\"" + s + "-interp-array\" count=\"" +
                          std::to_string(keys) + "\">" + interpolations +
                          "</Name_array><technique_common><accessor source=\"#" + s + "-interp-array\" count=\"" +
                          std::to_string(keys) + "\"><param name=\"INTERPOLATION\" type=\"name\"/></accessor>"
                          "</technique_common></source><sampler id=\"" + s + "-sampler\">" + inputs +
                          "<input semantic=\"INTERPOLATION\" source=\"#" + s + "-interp\"/></sampler><channel source=\"#" +
                          s + "-sampler\" target=\"" + id + "/" + target + "\"/></animation>";
        };
        // A target is the node id, a slash, the sid of a transform and the member to drive, as in
        // Box0/translate.X. The sids must match those written into the node above. The scale is 2
        // units for the translations and 90 degrees for the rotation.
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

// Owns the input and output files of one benchmark run: the input exists once the constructor
// returns, and both are deleted when the object leaves scope.
struct AnimatedBoxes
{
    AnimatedBoxes()
    {
        base = "/tmp/vykdaeboxes-" + std::to_string(VykPlatformProcessId());
        input = base + "-in.dae";
        output = base + "-out.dae";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a reader opens it.
        std::ofstream(input, std::ios::binary) << AnimatedBoxesDocument(64);
    }
    ~AnimatedBoxes()
    {
        std::remove(input.c_str());
        // The import benchmark writes no output file; std::remove then just returns an error code,
        // which is ignored.
        std::remove(output.c_str());
    }
    std::string base, input, output;
};

bool Import(VykManager* manager, VykScene* scene, const std::string& path)
{
    // A new reader for each call, so no reader state carries over between imports. The scene is
    // read only if the file opened.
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
        // Destroyed within the iteration so that scenes do not pile up in the manager; the
        // reported time therefore includes creating and destroying the scene.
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
    // Larger than a real measurement, so the first run always replaces it. The fastest of five
    // imports is kept, which drops runs slowed by other load or a cold file cache.
    double importSeconds = 1e9;
    for (int i = 0; i < 5; ++i) {
        // Created and destroyed outside the clocked span, so the figure is the import alone.
        VykScene* timed = VykScene::Create(manager, "timed");
        const auto start = std::chrono::steady_clock::now();
        Import(manager, timed, files.input);
        importSeconds =
            std::min(importSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        timed->Destroy();
    }
    // The scene to export comes from an import of its own, since the timed ones are already
    // destroyed.
    if (!Import(manager, scene, files.input))
        state.SkipWithError("the document was not read");
    // Again the fastest run, to match how the import was measured. The clock covers making the
    // writer, creating the file, writing and closing it.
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
    // Dividing the two best times makes the figure less dependent on the machine: an export of 10
    // ms beside an import of 2 ms gives 5.
    state.counters["export_per_import"] = exportSeconds / importSeconds;
    state.counters["output_bytes"] = static_cast<double>(std::filesystem::file_size(files.output));
    manager->Destroy();
}
BENCHMARK(ExportAnimatedBoxes)->Unit(benchmark::kMillisecond);

// ---- Scenes of many one-quad objects, against the second exporter.

// Each object is a node with a mesh of its own: one quad of four points.
void AddQuads(VykScene* scene, int objects)
{
    // Quads are half a unit wide and one unit apart in X, so they do not touch. The meshes hold
    // positions and one polygon, with no normals, UVs or material; PeerQuads has to describe the
    // same shapes and names for the comparison to hold.
    for (int i = 0; i < objects; ++i) {
        const std::string name = "Quad" + std::to_string(i);
        VykNode* node = VykNode::Create(scene, name.c_str());
        scene->GetRootNode()->AddChild(node);
        VykMesh* mesh = VykMesh::Create(scene, (name + "Mesh").c_str());
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(4);
        const double x = i;
        mesh->SetControlPointAt(VykVector4(x, 0, 0, 1), 0);
        mesh->SetControlPointAt(VykVector4(x + 0.5, 0, 0, 1), 1);
        mesh->SetControlPointAt(VykVector4(x + 0.5, 1, 0, 1), 2);
        mesh->SetControlPointAt(VykVector4(x, 1, 0, 1), 3);
        mesh->BeginPolygon();
        for (int point = 0; point < 4; ++point)
            mesh->AddPolygon(point);
        mesh->EndPolygon();
    }
}

// The path of the document an export of that many objects writes.
std::string QuadsPath(int objects, const char* who)
{
    // Count, writer and process id all go into the name, so the two exporters' documents and those
    // of different counts stay apart.
    return "/tmp/vykdaequads-" + std::to_string(objects) + "-" + who + "-" + std::to_string(VykPlatformProcessId()) +
           ".dae";
}

bool ExportScene(VykManager* manager, VykScene* scene, const std::string& path, VykStatus& status)
{
    // The status belongs to the caller, so its error text can still be read after the writer is
    // gone.
    VykColladaWriter writer(manager, 0, &status);
    const bool written = writer.FileCreate(path.c_str()) && writer.Write(scene);
    // Runs whether or not the writing succeeded; the result was saved beforehand.
    writer.FileClose();
    return written;
}

#ifdef VYK_HAVE_ASSIMP
// The same objects as the second exporter's scene: a mesh of one quad per
// child node, and the one material its scenes must hold.
aiScene* PeerQuads(int objects)
{
    // The scene's destructor frees the whole tree, so everything hung on it must come from new,
    // and the arrays from new[]. The caller releases it with a single delete.
    auto* scene = new aiScene();
    scene->mNumMaterials = 1;
    // Meshes start with material index 0, so they all refer to this one without setting it.
    scene->mMaterials = new aiMaterial*[1]{new aiMaterial()};
    scene->mNumMeshes = static_cast<unsigned>(objects);
    scene->mMeshes = new aiMesh*[objects];
    scene->mRootNode = new aiNode("scene");
    scene->mRootNode->mNumChildren = static_cast<unsigned>(objects);
    scene->mRootNode->mChildren = new aiNode*[objects];
    for (int i = 0; i < objects; ++i) {
        auto* mesh = new aiMesh();
        mesh->mName = ("Quad" + std::to_string(i) + "Mesh").c_str();
        // Assimp sorts faces by their number of corners; four corners count as a polygon, not a
        // triangle.
        mesh->mPrimitiveTypes = aiPrimitiveType_POLYGON;
        mesh->mNumVertices = 4;
        const float x = static_cast<float>(i);
        mesh->mVertices = new aiVector3D[4]{{x, 0, 0}, {x + 0.5f, 0, 0}, {x + 0.5f, 1, 0}, {x, 1, 0}};
        mesh->mNumFaces = 1;
        mesh->mFaces = new aiFace[1];
        mesh->mFaces[0].mNumIndices = 4;
        mesh->mFaces[0].mIndices = new unsigned[4]{0, 1, 2, 3};
        scene->mMeshes[i] = mesh;
        auto* node = new aiNode(("Quad" + std::to_string(i)).c_str());
        // The parent link is set by hand because the children array is filled directly, without
        // aiNode::addChildren.
        node->mParent = scene->mRootNode;
        node->mNumMeshes = 1;
        // Nodes refer to meshes by their index in the scene's mesh array, so mesh i must be stored
        // at slot i.
        node->mMeshes = new unsigned[1]{static_cast<unsigned>(i)};
        scene->mRootNode->mChildren[i] = node;
    }
    return scene;
}
#endif

// Argument: the object count. Each iteration writes the scene with our
// writer, then with the second exporter; the counters give the CPU time per
// object of each, the peak heap of one more export of each, and the ratios.
// 100,000 objects run only when the filter names the count.
void ManyObjectsExport(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    // Looks for the count as plain text in the filter. A filter of objects:10000 also matches the
    // name with objects:100000, but does not contain 100000, so the large run is still skipped.
    // The test comes before anything is created, so returning leaves nothing to release.
    if (objects > 10000 && benchmark::GetBenchmarkFilter().find(std::to_string(objects)) == std::string::npos) {
        state.SkipWithError("opt-in: name the count in --benchmark_filter");
        return;
    }
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "scene");
    AddQuads(scene, objects);
    const std::string ourPath = QuadsPath(objects, "ours");
    VykStatus status;
    // Used for both the timed loop and the later heap measurement, so both figures describe the
    // same work.
    const auto ourExport = [&] { return ExportScene(manager, scene, ourPath, status); };
#ifdef VYK_HAVE_ASSIMP
    aiScene* peerScene = PeerQuads(objects);
    const std::string peerPath = QuadsPath(objects, "peer");
    Assimp::Exporter exporter;
    const auto peerExport = [&] { return exporter.Export(peerScene, "collada", peerPath) == aiReturn_SUCCESS; };
#endif
    // std::clock gives the CPU time of the process. The benchmark's own time covers both exporters
    // together, so these two sums are what tells them apart.
    std::clock_t ours = 0;
    std::clock_t peer = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        if (!ourExport())
            state.SkipWithError(status.GetErrorString());
        ours += std::clock() - start;
#ifdef VYK_HAVE_ASSIMP
        start = std::clock();
        if (!peerExport())
            state.SkipWithError("peer export failed");
        peer += std::clock() - start;
#endif
    }
    // Turns clock ticks into microseconds per object. With 1,000,000 ticks a second, 10,000
    // objects and 2 iterations the factor is 0.00005, so 400,000 ticks become 20 us.
    const double perObject = 1e6 / CLOCKS_PER_SEC / (static_cast<double>(objects) * state.iterations());
    // One more export after the loop, so that measuring the heap adds nothing to the CPU sums. It
    // writes the document again, and the file size below is read before that file is removed.
    const double ourPeak = double(vyk_bench_heap_count::PeakBytesOf(ourExport)) / (1024.0 * 1024.0);
    state.counters["ours_us"] = ours * perObject;
    state.counters["ours_peakMB"] = ourPeak;
    state.counters["ours_MB"] = double(std::filesystem::file_size(ourPath)) / (1024.0 * 1024.0);
    std::remove(ourPath.c_str());
#ifdef VYK_HAVE_ASSIMP
    const double peerPeak = double(vyk_bench_heap_count::PeakBytesOf(peerExport)) / (1024.0 * 1024.0);
    state.counters["peer_us"] = peer * perObject;
    state.counters["peer_peakMB"] = peerPeak;
    // A ratio below 1 means our writer needed less. The tick sum can be 0 when the clock is
    // coarse, and the ratio is then reported as 0 instead of dividing by zero.
    state.counters["time_ratio"] = peer > 0 ? double(ours) / double(peer) : 0.0;
    state.counters["peak_ratio"] = peerPeak > 0 ? ourPeak / peerPeak : 0.0;
    std::remove(peerPath.c_str());
    delete peerScene;
#endif
    manager->Destroy();
}
// The fixed iteration count keeps the library from calling the function repeatedly to find a
// suitable one, which would rebuild the large scenes each time. The argument name puts
// objects:10000 into the benchmark's name.
BENCHMARK(ManyObjectsExport)->ArgName("objects")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace vyk_collada_export_bench

