// Imports spider.obj (19 groups with materials and textures) and a generated
// OBJ of one million quads (a 1001 x 1001 grid with UVs and normals in one
// group), against the second importer's plain import of the same files; and
// the export of the imported grid; and generated OBJs of 10,000 and 100,000
// groups of one quad each, timed against the second importer with the peak
// heap of one more import of each beside the times.
#include "bench/VykBenchHeapCount.h"
#include "bench/VykBenchHeapPolicy.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/obj/VykObjReader.h"
#include "vyksdk/formats/obj/VykObjWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#ifdef VYK_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace vyk_obj_import_bench {

const std::string kSpider = VYK_BENCH_DATA_DIR "/obj/spider.obj";

bool gGridWritten = false;

// The grid file, written once per run into the temporary folder. The name
// is never destroyed: the remover below, constructed before it, runs after
// function-local statics are gone.
const std::string& GridPath()
{
    static const std::string& path = *new std::string([] {
        gGridWritten = true;
        const std::string name = "/tmp/vyk_obj_bench_grid_" + std::to_string(getpid()) + ".obj";
        FILE* file = std::fopen(name.c_str(), "wb");
        if (!file)
            return std::string();
        constexpr int kSide = 1001;
        std::fprintf(file, "g grid\n");
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                std::fprintf(file, "v %d.5 %d.25 0.125\n", x, y);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                std::fprintf(file, "vt %.6f %.6f\n", x / 1000.0, y / 1000.0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                std::fprintf(file, "vn 0 0 1\n");
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                const int a = y * kSide + x + 1;
                const int b = a + 1;
                const int c = a + kSide + 1;
                const int d = a + kSide;
                std::fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, d, d, d);
            }
        std::fclose(file);
        return name;
    }());
    return path;
}

struct GridRemover
{
    ~GridRemover()
    {
        // Only a run that wrote the grid removes it.
        if (gGridWritten && !GridPath().empty())
            std::remove(GridPath().c_str());
    }
} gRemover;

// An OBJ of that many groups, each one quad of its own four vertices with a
// normal and UVs, written once per count into the temporary folder; empty
// when it cannot be written. The names are never destroyed, as the grid's.
std::map<int, std::string>& GroupsPaths()
{
    static std::map<int, std::string>& paths = *new std::map<int, std::string>();
    return paths;
}

const std::string& GroupsPath(int groups)
{
    auto [it, added] = GroupsPaths().try_emplace(groups);
    if (!added)
        return it->second;
    const std::string name =
        "/tmp/vyk_obj_bench_groups_" + std::to_string(groups) + "_" + std::to_string(getpid()) + ".obj";
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file)
        return it->second;
    std::fprintf(file, "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n");
    for (int g = 0; g < groups; ++g) {
        std::fprintf(file, "g part%d\nv %d.0 0.0 0.0\nv %d.5 0.0 0.0\nv %d.5 1.0 0.0\nv %d.0 1.0 0.0\n", g, g, g,
                     g, g);
        const int v = 4 * g + 1;
        std::fprintf(file, "f %d/1/1 %d/2/1 %d/3/1 %d/4/1\n", v, v + 1, v + 2, v + 3);
    }
    std::fclose(file);
    it->second = name;
    return it->second;
}

struct GroupsRemover
{
    ~GroupsRemover()
    {
        for (const auto& [groups, path] : GroupsPaths())
            if (!path.empty())
                std::remove(path.c_str());
    }
} gGroupsRemover;

// Imports path into a new scene and destroys it; false when the reader refuses it.
bool ImportOnce(VykManager* manager, VykIOSettings* settings, const std::string& path)
{
    VykScene* scene = VykScene::Create(manager, "scene");
    VykStatus status;
    VykObjReader reader(manager, 0, &status);
    reader.SetSettings(settings);
    const bool read = reader.FileOpen(path.c_str()) && reader.Read(scene);
    reader.FileClose();
    scene->Destroy(true);
    return read;
}

void Import(benchmark::State& state, const std::string& path)
{
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    for (auto _ : state) {
        VykScene* scene = VykScene::Create(manager, "scene");
        VykStatus status;
        VykObjReader reader(manager, 0, &status);
        reader.SetSettings(settings);
        if (!(reader.FileOpen(path.c_str()) && reader.Read(scene)))
            state.SkipWithError("import failed");
        reader.FileClose();
        benchmark::DoNotOptimize(scene);
        state.PauseTiming();
        scene->Destroy(true);
        state.ResumeTiming();
    }
    manager->Destroy();
}

void SpiderImport(benchmark::State& state) { Import(state, kSpider); }
BENCHMARK(SpiderImport)->Unit(benchmark::kMillisecond);

void GridImport(benchmark::State& state) { Import(state, GridPath()); }
BENCHMARK(GridImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void GridExport(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykScene* scene = VykScene::Create(manager, "scene");
    VykStatus status;
    {
        VykObjReader reader(manager, 0, &status);
        reader.SetSettings(settings);
        if (!(reader.FileOpen(GridPath().c_str()) && reader.Read(scene)))
            state.SkipWithError("import failed");
    }
    settings->SetBool("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false);
    const std::string out = "/tmp/vyk_obj_bench_out_" + std::to_string(getpid()) + ".obj";
    for (auto _ : state) {
        VykObjWriter writer(manager, 0, &status);
        writer.SetSettings(settings);
        if (!(writer.FileCreate(out.c_str()) && writer.Write(scene)))
            state.SkipWithError("export failed");
        writer.FileClose();
    }
    std::remove(out.c_str());
    manager->Destroy();
}
BENCHMARK(GridExport)->Unit(benchmark::kMillisecond)->Iterations(2);

// Argument: the group count. A new scene is read and destroyed per
// iteration, as the second importer makes and releases its own; the peak
// heap is that of one more import.
void GroupsImport(benchmark::State& state)
{
    const std::string& path = GroupsPath(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("file not written");
        return;
    }
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    vyk_bench_heap_count::TimeReadsWithPeak(state, [&] { return ImportOnce(manager, settings, path); },
                                            "import failed");
    manager->Destroy();
}
BENCHMARK(GroupsImport)->ArgName("groups")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef VYK_HAVE_ASSIMP
void SecondImporter(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        const aiScene* scene = aiImportFile(path.c_str(), 0);
        if (!scene)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(scene);
        aiReleaseImport(scene);
    }
}
void SecondImporterSpider(benchmark::State& state) { SecondImporter(state, kSpider); }
BENCHMARK(SecondImporterSpider)->Unit(benchmark::kMillisecond);
void SecondImporterGrid(benchmark::State& state) { SecondImporter(state, GridPath()); }
BENCHMARK(SecondImporterGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

void SecondImporterGroups(benchmark::State& state)
{
    const std::string& path = GroupsPath(static_cast<int>(state.range(0)));
    const auto readOnce = [&] {
        const aiScene* scene = aiImportFile(path.c_str(), 0);
        const bool read = scene != nullptr;
        aiReleaseImport(scene);
        return read;
    };
    vyk_bench_heap_count::TimeReadsWithPeak(state, readOnce, "import failed");
}
BENCHMARK(SecondImporterGroups)->ArgName("groups")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

} // namespace vyk_obj_import_bench
