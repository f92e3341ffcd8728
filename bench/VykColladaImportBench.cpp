// COLLADA import figures: duck.dae and sphere.dae read into a new scene
// (made and destroyed in the loop) by the COLLADA reader, against the second
// importer's plain import and release of the same file in the same run. The
// ImportIntoReusedScene figures read into one scene emptied between imports
// outside the timing: the reader's share of the import alone. The
// node-heavy figures read a generated document of 2,000 or 20,000 nodes,
// each with a translate and a rotate, all instancing one shared mesh; beside
// their times they report the peak of the heap bytes in use during one more
// import of the same file (every malloc of the program is counted, so both
// importers are measured alike).
#include "bench/VykBenchHeapCount.h"
#include "bench/VykBenchHeapPolicy.h"
#include "vyksdk/formats/collada/VykColladaReader.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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

// A document of count nodes under the visual scene, each with a translate
// and a rotate and instancing the one box mesh, its numbers written with
// decimal points as exporters write them; written once per count to the
// temporary folder.
std::string NodeHeavyFile(int count)
{
    const char* folder = getenv("TMPDIR");
    const std::string path = std::string(folder && *folder ? folder : "/tmp") + "/vykcollada-bench-" +
                             std::to_string(count) + "-nodes.dae";
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
        "  <asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
        "  <library_geometries>\n"
        "    <geometry id=\"box\" name=\"box\"><mesh>\n"
        "      <source id=\"box-positions\">\n"
        "        <float_array id=\"box-positions-array\" count=\"24\">"
        "0.5 0.5 0.5 0.5 0.5 -0.5 0.5 -0.5 0.5 0.5 -0.5 -0.5 -0.5 0.5 0.5 -0.5 0.5 -0.5 -0.5 -0.5 0.5 -0.5 -0.5 "
        "-0.5</float_array>\n"
        "        <technique_common><accessor source=\"#box-positions-array\" count=\"8\" stride=\"3\">"
        "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
        "</accessor></technique_common>\n"
        "      </source>\n"
        "      <vertices id=\"box-vertices\"><input semantic=\"POSITION\" source=\"#box-positions\"/></vertices>\n"
        "      <triangles count=\"12\"><input semantic=\"VERTEX\" source=\"#box-vertices\" offset=\"0\"/>"
        "<p>4 2 0 2 7 3 6 5 7 1 7 5 0 3 1 4 1 5 4 6 2 2 6 7 6 4 5 1 3 7 0 2 3 4 0 1</p></triangles>\n"
        "    </mesh></geometry>\n"
        "  </library_geometries>\n"
        "  <library_visual_scenes><visual_scene id=\"scene\" name=\"scene\">\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "    <node id=\"n" + n + "\" name=\"n" + n + "\" type=\"NODE\">";
        text += "<translate sid=\"location\">" + std::to_string(i % 100) + ".5 " + std::to_string(i / 100) +
                ".25 0</translate>";
        text += "<rotate sid=\"rotationZ\">0 0 1 " + std::to_string(i % 360) + "</rotate>";
        text += "<instance_geometry url=\"#box\" name=\"n" + n + "\"/></node>\n";
    }
    text += "  </visual_scene></library_visual_scenes>\n"
            "  <scene><instance_visual_scene url=\"#scene\"/></scene>\n"
            "</COLLADA>\n";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written ? path : std::string();
}

const std::string& NodeHeavyPath(int count)
{
    static const std::string small = NodeHeavyFile(2000);
    static const std::string large = NodeHeavyFile(20000);
    return count == 2000 ? small : large;
}

bool ReadNodeHeavy(VykManager* manager, const std::string& path)
{
    VykScene* scene = VykScene::Create(manager, "bench");
    VykColladaReader reader(manager, 0);
    const bool read = reader.FileOpen(path.c_str()) && reader.Read(scene);
    scene->Destroy();
    return read;
}

// A new scene read and destroyed per iteration, as the peer makes and
// releases its own; each figure starts after one import ahead of it.
void NodeHeavyReader(benchmark::State& state)
{
    const std::string& path = NodeHeavyPath(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    VykManager* manager = VykManager::Create();
    vyk_bench_heap_count::TimeReadsWithPeak(state, [&] { return ReadNodeHeavy(manager, path); },
                                            "the COLLADA reader refused the file");
    manager->Destroy();
}
BENCHMARK(NodeHeavyReader)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

#ifdef VYK_HAVE_ASSIMP
void NodeHeavyPeer(benchmark::State& state)
{
    const std::string& path = NodeHeavyPath(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    const auto readOnce = [&] {
        const aiScene* scene = aiImportFile(path.c_str(), 0);
        const bool read = scene != nullptr;
        aiReleaseImport(scene);
        return read;
    };
    vyk_bench_heap_count::TimeReadsWithPeak(state, readOnce, "the second importer refused the file");
}
BENCHMARK(NodeHeavyPeer)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
#endif

} // namespace vyk_collada_import_bench
