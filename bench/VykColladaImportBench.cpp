// COLLADA import figures: duck.dae and sphere.dae read into a new scene
// (made and destroyed in the loop) by the COLLADA reader, against the second
// importer's plain import and release of the same file in the same run. The
// ImportIntoReusedScene figures read into one scene emptied between imports
// outside the timing: the reader's share of the import alone.
#include "bench/VykBenchHeapPolicy.h"
#include "vyksdk/fileio/collada/VykColladaReader.h"
#include "vyksdk/objectmodel/document/VykScene.h"
#include "vyksdk/objectmodel/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <string>

#ifdef VYK_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

namespace vyk_collada_import_bench {

std::string Fixture(const char* name)
{
    return std::string(VYK_BENCH_DATA_DIR) + "/collada/" + name;
}

void ImportWithReader(benchmark::State& state, const char* name)
{
    const std::string path = Fixture(name);
    VykManager* manager = VykManager::Create();
    for (auto _ : state) {
        VykScene* scene = VykScene::Create(manager, "bench");
        VykColladaReader reader(manager, 0);
        const bool read = reader.FileOpen(path.c_str()) && reader.Read(scene);
        if (!read)
            state.SkipWithError("the COLLADA reader refused the file");
        benchmark::DoNotOptimize(scene);
        scene->Destroy();
    }
    manager->Destroy();
}

void ImportIntoReusedScene(benchmark::State& state, const char* name)
{
    const std::string path = Fixture(name);
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "bench");
    for (auto _ : state) {
        VykColladaReader reader(manager, 0);
        if (!reader.FileOpen(path.c_str()) || !reader.Read(scene)) {
            state.SkipWithError("the COLLADA reader refused the file");
            break;
        }
        state.PauseTiming();
        scene->Clear();
        state.ResumeTiming();
    }
    manager->Destroy();
}

void BM_ColladaReaderDuck(benchmark::State& state)
{
    ImportWithReader(state, "duck.dae");
}
BENCHMARK(BM_ColladaReaderDuck)->Unit(benchmark::kMillisecond);

void BM_ColladaReaderSphere(benchmark::State& state)
{
    ImportWithReader(state, "sphere.dae");
}
BENCHMARK(BM_ColladaReaderSphere)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(ImportIntoReusedScene, Duck, "duck.dae")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImportIntoReusedScene, Sphere, "sphere.dae")->Unit(benchmark::kMillisecond);

#ifdef VYK_HAVE_ASSIMP
void ImportWithPeer(benchmark::State& state, const char* name)
{
    const std::string path = Fixture(name);
    for (auto _ : state) {
        const aiScene* scene = aiImportFile(path.c_str(), 0);
        if (!scene)
            state.SkipWithError("the second importer refused the file");
        benchmark::DoNotOptimize(scene);
        aiReleaseImport(scene);
    }
}

void BM_PeerImporterDuck(benchmark::State& state)
{
    ImportWithPeer(state, "duck.dae");
}
BENCHMARK(BM_PeerImporterDuck)->Unit(benchmark::kMillisecond);

void BM_PeerImporterSphere(benchmark::State& state)
{
    ImportWithPeer(state, "sphere.dae");
}
BENCHMARK(BM_PeerImporterSphere)->Unit(benchmark::kMillisecond);
#endif

} // namespace vyk_collada_import_bench
