// Two scenes written and read as VYK 6 binary and as VYK 7 binary in the same
// run: 10,000 nodes in chains of 100, each with a null, camera or light
// attribute and five user properties; and 10,000 nodes each with a mesh of
// 1,000 control points (normals and UVs by polygon vertex), a material and a
// file texture, with the scene's size and each read's peak memory and page
// faults. Reported:
// the four times and their processor seconds, the ratios of VYK 6 to VYK 7, both file sizes and whether
// each read succeeded. VYK_BENCH_NODES sets the node count (10,000 by default).
#include "bench/VykBenchNativeFiles.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <sys/resource.h>
#include <string>

namespace vyk_native6_bench {

constexpr int kChainLength = 100;
// The registry's binary entries of the two writers.
constexpr int kVyk7Binary = 0;
constexpr int kVyk6Binary = 3;

void BuildScene(VykScene* scene, int nodes)
{
    VykNode* parent = scene->GetRootNode();
    for (int n = 0; n < nodes; ++n) {
        if (n % kChainLength == 0)
            parent = scene->GetRootNode();
        const std::string name = "node" + std::to_string(n);
        VykNode* node = VykNode::Create(scene, name.c_str());
        const std::string attributeName = "attr" + std::to_string(n);
        switch (n % 3) {
        case 0: node->SetNodeAttribute(VykNull::Create(scene, attributeName.c_str())); break;
        case 1: node->SetNodeAttribute(VykCamera::Create(scene, attributeName.c_str())); break;
        default: node->SetNodeAttribute(VykLight::Create(scene, attributeName.c_str())); break;
        }
        static const VykStandardDataType kTypes[] = {VykStandardDataType::Integer, VykStandardDataType::Number,
                                                     VykStandardDataType::Bool, VykStandardDataType::Vector,
                                                     VykStandardDataType::KString};
        for (int p = 0; p < 5; ++p) {
            VykProperty property = VykProperty::CreateOnObject(node, VykGetStandardDataType(kTypes[p]),
                                                               ("user" + std::to_string(p)).c_str(), "");
            property.ModifyFlag(eVykPropertyUserDefined, true);
            if (p == 4)
                property.Set(VykString(name.c_str()));
            else
                property.Set(static_cast<double>(n + p));
        }
        parent->AddChild(node);
        parent = node;
    }
}

void Native6AgainstNative7(benchmark::State& state)
{
    const int nodes = VykBenchNodeCount();
    const std::string path6 = VykBenchTempPath("vyk_native6_bench_6.vyk");
    const std::string path7 = VykBenchTempPath("vyk_native6_bench_7.vyk");
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        VykScene* scene = VykScene::Create(manager, "bench");
        BuildScene(scene, nodes);
        VykBenchNativeRun seven{0.0, 0.0, false, path7};
        VykBenchNativeRun six{0.0, 0.0, false, path6};
        // Processor seconds too: on a busy machine they vary less than the times.
        seven.write = VykBenchTimedExport(manager, scene, path7, kVyk7Binary, &seven.writeCpu);
        six.write = VykBenchTimedExport(manager, scene, path6, kVyk6Binary, &six.writeCpu);
        seven.read = VykBenchTimedImport(manager, path7, &seven.readOk, nullptr, &seven.readCpu);
        six.read = VykBenchTimedImport(manager, path6, &six.readOk, nullptr, &six.readCpu);
        VykBenchCountAgainst7(state, "6", six, seven);
        manager->Destroy();
    }
    std::filesystem::remove(path6);
    std::filesystem::remove(path7);
}
BENCHMARK(Native6AgainstNative7)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace vyk_native6_bench

namespace vyk_native6_mesh_bench {

constexpr int kColumns = 40;
constexpr int kRows = 25;

// Minor page faults of the process so far.
long VykMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One node per mesh of 1,000 control points (a 40 x 25 grid of quads) with
// normals and UVs by polygon vertex, a Phong material and a file texture on
// its diffuse colour.
void BuildMeshScene(VykScene* scene, int nodes)
{
    for (int n = 0; n < nodes; ++n) {
        const std::string suffix = std::to_string(n);
        VykMesh* mesh = VykMesh::Create(scene, ("mesh" + suffix).c_str());
        mesh->InitControlPoints(kColumns * kRows);
        VykVector4* points = mesh->GetControlPoints();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                points[r * kColumns + c] = VykVector4(c, r, 0.001 * n, 0);
        VykLayerElementNormal* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(eVykByPolygonVertex);
        normals->SetReferenceMode(eVykDirect);
        VykLayerElementUV* uvs = mesh->CreateElementUV("map1");
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                uvs->GetDirectArray().Add(VykVector2(c / (kColumns - 1.0), r / (kRows - 1.0)));
        for (int r = 0; r + 1 < kRows; ++r) {
            for (int c = 0; c + 1 < kColumns; ++c) {
                mesh->BeginPolygon();
                for (const int corner : {r * kColumns + c, r * kColumns + c + 1, (r + 1) * kColumns + c + 1,
                                         (r + 1) * kColumns + c}) {
                    mesh->AddPolygon(corner);
                    normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
                    uvs->GetIndexArray().Add(corner);
                }
                mesh->EndPolygon();
            }
        }
        VykNode* node = VykNode::Create(scene, ("node" + suffix).c_str());
        node->SetNodeAttribute(mesh);
        VykSurfacePhong* material = VykSurfacePhong::Create(scene, ("material" + suffix).c_str());
        VykFileTexture* texture = VykFileTexture::Create(scene, ("texture" + suffix).c_str());
        texture->SetFileName(("textures/texture" + suffix + ".png").c_str());
        material->DiffuseColor.ConnectSrcObject(texture);
        node->AddMaterial(material);
        scene->GetRootNode()->AddChild(node);
    }
}

// VYK 6 binary against VYK 7 binary for the mesh scene: the four times, the
// ratios, both file sizes, the scene's size (resident growth while it is
// built), the peak resident growth of each read and its ratio to the
// scene's size, and the meshes each read gave back.
void Native6MeshSceneAgainstNative7(benchmark::State& state)
{
    const int nodes = VykBenchNodeCount();
    const std::string path6 = VykBenchTempPath("vyk_native6_mesh_bench_6.vyk");
    const std::string path7 = VykBenchTempPath("vyk_native6_mesh_bench_7.vyk");
    for (auto _ : state) {
        VykManager* manager = VykManager::Create();
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        const long long before = VykBenchStatusBytes("VmRSS:");
        VykScene* scene = VykScene::Create(manager, "bench");
        BuildMeshScene(scene, nodes);
        const long long sceneBytes = VykBenchStatusBytes("VmRSS:") - before;
        VykBenchNativeRun seven{0.0, 0.0, false, path7};
        VykBenchNativeRun six{0.0, 0.0, false, path6};
        seven.write = VykBenchTimedExport(manager, scene, path7, vyk_native6_bench::kVyk7Binary, &seven.writeCpu);
        six.write = VykBenchTimedExport(manager, scene, path6, vyk_native6_bench::kVyk6Binary, &six.writeCpu);
        scene->Destroy();
        // Each read starts from a trimmed heap, so its growth is its own.
        // The reads run three times in the order 7, 6, 6, 7, so that neither
        // format gains from going first or second; each time is the least of
        // its format's six reads (other work on a shared machine only ever
        // adds to a read), the peak the largest, the page faults the mean.
        constexpr int kRounds = 3;
        long long peaks[2] = {0, 0};
        int meshes[2] = {0, 0};
        VykBenchNativeRun* runs[2] = {&seven, &six};
        bool first[2] = {true, true};
        double faults[2] = {0.0, 0.0};
        for (int round = 0; round < kRounds; ++round) {
            for (const int i : {0, 1, 1, 0}) {
                malloc_trim(0);
                const long long resident = VykBenchStatusBytes("VmRSS:");
                VykBenchResetPeak();
                bool readOk = false;
                double cpu = 0.0;
                const long faultsBefore = VykMinorFaults();
                const double wall = VykBenchTimedImport(manager, runs[i]->path, &readOk, &meshes[i], &cpu);
                runs[i]->read = first[i] ? wall : std::min(runs[i]->read, wall);
                runs[i]->readCpu = first[i] ? cpu : std::min(runs[i]->readCpu, cpu);
                // Each read must succeed.
                runs[i]->readOk = (first[i] || runs[i]->readOk) && readOk;
                first[i] = false;
                peaks[i] = std::max(peaks[i], VykBenchStatusBytes("VmHWM:") - resident);
                faults[i] += (VykMinorFaults() - faultsBefore) / (2.0 * kRounds);
            }
        }
        VykBenchCountAgainst7(state, "6", six, seven);
        state.counters["scene_MB"] = sceneBytes / 1e6;
        state.counters["read7_peak_MB"] = peaks[0] / 1e6;
        state.counters["read6_peak_MB"] = peaks[1] / 1e6;
        state.counters["read6_peak_over_scene"] = sceneBytes > 0 ? static_cast<double>(peaks[1]) / sceneBytes : 0.0;
        // Pages first touched: what a read's scratch memory costs beyond the scene.
        state.counters["read7_page_faults"] = faults[0];
        state.counters["read6_page_faults"] = faults[1];
        state.counters["meshes_read7"] = meshes[0];
        state.counters["meshes_read6"] = meshes[1];
        manager->Destroy();
    }
    std::filesystem::remove(path6);
    std::filesystem::remove(path7);
}
BENCHMARK(Native6MeshSceneAgainstNative7)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace vyk_native6_mesh_bench
