// Export of scenes of many small objects to a 3DS file: each object a node
// with a mesh of 64 quads and one of 8 materials, ten objects to a
// group node, so that the file holds a mesh object and a keyframer node per
// object and a dummy per group. Reported per object, at 500 and at 4,000
// objects: the work per object should not grow with the scene. Beside it the
// OBJ export of the same 5,391-object scene, the floor the 3DS export of that
// scene compares with. Export3dsGrowth gives the CPU time per object at
// 1,000 objects and at a larger count in one run, and the second over the
// first (100,000 only with VYK_BENCH_LARGE set).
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
#include <cstdlib>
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

// CPU microseconds per object of the quickest of runs exports of a scene of
// that many objects.
double CpuPerObject(VykManager* manager, int objects, int runs)
{
    VykScene* scene = BuildScene(manager, objects);
    const std::string path = TempPath(".3ds");
    double best = 0.0;
    for (int run = 0; run < runs; ++run) {
        VykStatus status;
        const std::clock_t start = std::clock();
        {
            Vyk3dsWriter writer(manager, 0, &status);
            writer.FileCreate(path.c_str());
            writer.Write(scene);
            writer.FileClose();
        }
        const double spent = double(std::clock() - start);
        best = run == 0 ? spent : std::min(best, spent);
    }
    std::remove(path.c_str());
    scene->Destroy(true);
    return best * 1e6 / CLOCKS_PER_SEC / objects;
}

// Argument: the larger object count.
void Export3dsGrowth(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    if (objects > 10000 && !getenv("VYK_BENCH_LARGE")) {
        state.SkipWithError("set VYK_BENCH_LARGE=1 to run this size");
        return;
    }
    VykManager* manager = VykManager::Create();
    double small = 0.0;
    double large = 0.0;
    for (auto _ : state) {
        small = CpuPerObject(manager, 1000, 10);
        large = CpuPerObject(manager, objects, 2);
    }
    manager->Destroy();
    state.counters["us_at_1000"] = small;
    state.counters["us_at_n"] = large;
    state.counters["growth"] = small > 0.0 ? large / small : 0.0;
}
BENCHMARK(Export3dsGrowth)->ArgName("objects")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void ExportObj(benchmark::State& state)
{
    ExportObjects<VykObjWriter>(state, ".obj");
}
BENCHMARK(ExportObj)->Arg(5391)->Unit(benchmark::kMillisecond);

} // namespace vyk_3ds_many_objects_export_bench
