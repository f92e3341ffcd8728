// Imports spider.obj (19 groups with materials and textures) and a generated
// OBJ of one million quads (a 1001 x 1001 grid with UVs and normals in one
// group), against the second importer's plain import of the same files; and
// the export of the imported grid.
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
#endif

} // namespace vyk_obj_import_bench
