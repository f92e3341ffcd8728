// Imports the 2752-frame, 31-joint 01_01.bvh into a new scene, curve filters
// included, against the second importer's plain import of the same file.
#include "bench/VykBenchReaderImport.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/motion/VykBvhReader.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#ifdef VYK_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

#include <string>

namespace vyk_bvh_import_bench {

const std::string kPath = VYK_BENCH_DATA_DIR "/bvh/01_01.bvh";

void BvhImport(benchmark::State& state)
{
    VykBenchReaderImport<VykBvhReader>(state, kPath.c_str());
}
BENCHMARK(BvhImport)->Unit(benchmark::kMillisecond);

#ifdef VYK_HAVE_ASSIMP
void SecondImporter(benchmark::State& state)
{
    for (auto _ : state) {
        const aiScene* scene = aiImportFile(kPath.c_str(), 0);
        if (!scene)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(scene);
        aiReleaseImport(scene);
    }
}
BENCHMARK(SecondImporter)->Unit(benchmark::kMillisecond);
#endif

} // namespace vyk_bvh_import_bench
