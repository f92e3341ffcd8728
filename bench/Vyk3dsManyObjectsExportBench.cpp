// Export of scenes of many small objects to a 3DS file: each object a node
// with a mesh of 64 quads and one of 8 materials, ten objects to a
// group node, so that the file holds a mesh object and a keyframer node per
// object and a dummy per group. Reported per object, at 500 and at 4,000
// objects: the work per object should not grow with the scene. Beside it the
// OBJ export of the same 5,391-object scene, the floor the 3DS export of that
// scene compares with. Export3dsGrowth exports scenes of 1,000, 10,000 and
// 100,000 objects in one run and reports the CPU time per object of each
// (measured alike at every size) and the growth from 1,000 to 100,000 objects.
#include "vyksdk/formats/3ds/Vyk3dsWriter.h"
#include "vyksdk/formats/obj/VykObjWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace vyk_3ds_many_objects_export_bench {

constexpr int kMaterials = 8;
constexpr int kGroupSize = 10;
constexpr int kCells = 8;

// A grid of kCells x kCells quads on a bump, one object's worth of geometry.
void AddPart(VykScene* scene, VykNode* parent, VykSurfacePhong* material, int index)
{
    const std::string name = "Part" + std::to_string(index);
    VykNode* node = VykNode::Create(scene, name.c_str());
    parent->AddChild(node);
    VykMesh* mesh = VykMesh::Create(scene, name.c_str());
    node->SetNodeAttribute(mesh);
    node->AddMaterial(material);
    node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(index % 100, index / 100, 0));
    constexpr int kSide = kCells + 1;
    mesh->InitControlPoints(kSide * kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            mesh->SetControlPointAt(VykVector4(c, r, ((r * c) % 7) * 0.01, 1), r * kSide + c);
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c) {
            mesh->BeginPolygon();
            for (int point : {r * kSide + c, r * kSide + c + 1, (r + 1) * kSide + c + 1, (r + 1) * kSide + c})
                mesh->AddPolygon(point);
            mesh->EndPolygon();
        }
}

VykScene* BuildScene(VykManager* manager, int objects)
{
    VykScene* scene = VykScene::Create(manager, "scene");
    std::vector<VykSurfacePhong*> materials;
    for (int m = 0; m < kMaterials; ++m)
        materials.push_back(VykSurfacePhong::Create(scene, ("Paint" + std::to_string(m)).c_str()));
    VykNode* group = nullptr;
    for (int i = 0; i < objects; ++i) {
        if (i % kGroupSize == 0) {
            group = VykNode::Create(scene, ("Group" + std::to_string(i / kGroupSize)).c_str());
            scene->GetRootNode()->AddChild(group);
        }
        AddPart(scene, group, materials[i % kMaterials], i);
    }
    return scene;
}

std::string TempPath(const char* extension)
{
    return "/tmp/vyk3dsmany-" + std::to_string(VykPlatformProcessId()) + extension;
}

template <typename Writer>
void ExportObjects(benchmark::State& state, const char* extension)
{
    const int objects = static_cast<int>(state.range(0));
    VykManager* manager = VykManager::Create();
    VykScene* scene = BuildScene(manager, objects);
    const std::string path = TempPath(extension);
    for (auto _ : state) {
        VykStatus status;
        Writer writer(manager, 0, &status);
        writer.FileCreate(path.c_str());
        if (!writer.Write(scene))
            state.SkipWithError(status.GetErrorString());
        writer.FileClose();
    }
    state.counters["per_object"] =
        benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::remove(path.c_str());
    std::remove(TempPath(".mtl").c_str());
    manager->Destroy();
}

void Export3ds(benchmark::State& state)
{
    ExportObjects<Vyk3dsWriter>(state, ".3ds");
}
BENCHMARK(Export3ds)->Arg(500)->Arg(4000)->Arg(5391)->Unit(benchmark::kMillisecond);

void ExportObj(benchmark::State& state)
{
    ExportObjects<VykObjWriter>(state, ".obj");
}

// Exports the scene to the path once; the CPU seconds it took, or -1 when
// the export failed.
double TimedExport(VykManager* manager, VykScene* scene, const std::string& path)
{
    const std::clock_t start = std::clock();
    VykStatus status;
    Vyk3dsWriter writer(manager, 0, &status);
    writer.FileCreate(path.c_str());
    const bool written = writer.Write(scene);
    writer.FileClose();
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    return written ? seconds : -1.0;
}

// Exports timed at each scene size, after one untimed export: every size is
// measured alike, warm, the same number of times (the first export of a
// scene pays for the heap and the file's pages the later ones reuse).
constexpr int kTimedExports = 3;

// The least CPU time per object of the timed exports of a scene of this
// many objects (the least, since a busy machine only adds time).
double CpuSecondsPerObject(VykManager* manager, int objects)
{
    VykScene* scene = BuildScene(manager, objects);
    const std::string path = TempPath(".3ds");
    double best = TimedExport(manager, scene, path) < 0.0 ? -1.0 : 0.0;
    for (int e = 0; e < kTimedExports && best >= 0.0; ++e) {
        const double seconds = TimedExport(manager, scene, path);
        best = seconds < 0.0 ? -1.0 : e == 0 ? seconds : std::min(best, seconds);
    }
    std::remove(path.c_str());
    scene->FastDestroy();
    return best / objects;
}

void Export3dsGrowth(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    double perObject[3] = {};
    for (auto _ : state) {
        perObject[0] = CpuSecondsPerObject(manager, 1000);
        perObject[1] = CpuSecondsPerObject(manager, 10000);
        perObject[2] = CpuSecondsPerObject(manager, 100000);
    }
    manager->Destroy();
    if (perObject[0] <= 0.0 || perObject[1] <= 0.0 || perObject[2] <= 0.0) {
        state.SkipWithError("the 3DS export failed");
        return;
    }
    state.counters["cpu_us_per_object_1k"] = perObject[0] * 1e6;
    state.counters["cpu_us_per_object_10k"] = perObject[1] * 1e6;
    state.counters["cpu_us_per_object_100k"] = perObject[2] * 1e6;
    state.counters["growth_100k_over_1k"] = perObject[2] / perObject[0];
}
BENCHMARK(Export3dsGrowth)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK(ExportObj)->Arg(5391)->Unit(benchmark::kMillisecond);

} // namespace vyk_3ds_many_objects_export_bench
