// 3DS import figures: test1.3ds, a generated file of 100,000 faces (two
// meshes with texture coordinates, smoothing groups and a material) and one
// of 2,000 small objects with their keyframer nodes (both written once with
// the chunk toolkit's writer to the temporary folder), each
// imported into a reused scene, against the general importer of the second
// library on the same file (import with no post-processing, then release).
// Run under callgrind, the first import and clear (cold pools) go to dumps
// named "first-import" and "first-clear", each later one to dumps named
// "import" and "clear". OneQuadObjects reads files of 10,000 and 100,000
// one-quad objects with both importers in one run and prints the CPU time
// and the peak heap per object of each, and ours over the peer's.
#include "bench/VykBenchHeapCount.h"
#include "bench/VykBenchHeapPolicy.h"
#include "bench/VykBenchPeerImport.h"
#include "tests/formats/3ds/Vyk3dsReaderTestFiles.h"

#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#ifdef VYK_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace vyk_3ds_import_bench {

constexpr uint16_t kFacesPerMesh = 50000;
constexpr uint16_t kVerticesPerMesh = 25002;

// Named after the process, so that benchmark runs at the same time never
// read a file another one is writing; removed at exit.
std::string TempPath(const char* name)
{
    const char* folder = getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + std::to_string(VykPlatformProcessId()) + "-" +
           name;
}

struct WrittenFiles
{
    std::vector<std::string> paths;
    ~WrittenFiles()
    {
        for (const std::string& path : paths)
            std::remove(path.c_str());
    }
};

// The path, kept for removal at exit when written; empty otherwise.
std::string Written(const std::string& path, bool written)
{
    static WrittenFiles files;
    if (!written)
        return std::string();
    files.paths.push_back(path);
    return path;
}

// Written once per run.
const std::string& LargeFile()
{
    static const std::string path = [] {
        const std::string target = TempPath("vyk3ds-bench-100k.3ds");
        Vyk3dsTestFile file;
        file.Material("surface", "surface.png");
        for (const char* name : {"left", "right"}) {
            Tk3dsMesh* mesh = file.Mesh(name, kVerticesPerMesh, kFacesPerMesh, true, true);
            for (uint32_t f = 0; f < kFacesPerMesh; ++f)
                mesh->smoothGroups[f] = 1u << ((f / 1000) % 8);
            std::vector<uint16_t> faces(kFacesPerMesh);
            for (uint32_t f = 0; f < kFacesPerMesh; ++f)
                faces[f] = static_cast<uint16_t>(f);
            Vyk3dsTestFile::Groups(mesh, {{"surface", faces}});
            file.MeshNode(name);
        }
        return Written(target, file.Write(target));
    }();
    return path;
}

constexpr int kSmallObjects = 2000;

// 2,000 objects of 12 faces, each with its keyframer node (one key per
// track), a material shared by all; written once per run.
const std::string& ManyObjectsFile()
{
    static const std::string path = [] {
        const std::string target = TempPath("vyk3ds-bench-2000-objects.3ds");
        Vyk3dsTestFile file;
        file.Material("surface", "surface.png");
        for (int i = 0; i < kSmallObjects; ++i) {
            const std::string name = "obj" + std::to_string(i);
            Tk3dsMesh* mesh = file.Mesh(name.c_str(), 8, 12, true);
            Vyk3dsTestFile::Groups(mesh, {{"surface", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}});
            file.MeshNode(name.c_str());
        }
        return Written(target, file.Write(target));
    }();
    return path;
}

// That many objects of one quad (four points, two faces, texture
// coordinates, a material shared by all), each with its keyframer node (one
// key per track, the node placed at its index along x); written once per
// count.
const std::string& OneQuadObjectsFile(int objects)
{
    static std::map<int, std::string> paths;
    auto [it, added] = paths.try_emplace(objects);
    if (!added)
        return it->second;
    const std::string target = TempPath(("vyk3ds-bench-quads-" + std::to_string(objects) + ".3ds").c_str());
    Vyk3dsTestFile file;
    file.Material("surface");
    for (int i = 0; i < objects; ++i) {
        const std::string name = "q" + std::to_string(i);
        Tk3dsMesh* mesh = file.Mesh(name.c_str(), 4, 2, true);
        mesh->faces[0] = {0, 1, 2, 7};
        mesh->faces[1] = {0, 2, 3, 7};
        Vyk3dsTestFile::Groups(mesh, {{"surface", {0, 1}}});
        file.MeshNode(name.c_str())->position.values[0] = {float(i), 0.0f, 0.0f};
    }
    it->second = Written(target, file.Write(target));
    return it->second;
}

std::string FileOf(int which)
{
    if (which == 2)
        return ManyObjectsFile();
    return which == 0 ? std::string(VYK_BENCH_DATA_DIR) + "/3ds/test1.3ds" : LargeFile();
}

// Imports into one scene the benchmark reuses, emptied after each import
// (VykScene::Clear), so that no scene is made or destroyed per iteration.
// With the clearing timed the figure compares with the second importer's,
// which releases what it read; Import3ds leaves the clearing out.
// Under callgrind, the instructions since the last step go to a dump named
// step; nothing otherwise.
void StepDone([[maybe_unused]] const char* step)
{
#ifdef CALLGRIND_DUMP_STATS_AT
    CALLGRIND_DUMP_STATS_AT(step);
#endif
}

void ImportIntoReusedScene(benchmark::State& state, bool timeClearing)
{
    const std::string path = FileOf(static_cast<int>(state.range(0)));
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykFill3dsImportOptions(settings);
    VykScene* scene = VykScene::Create(manager, "bench");
    StepDone("setup");
    bool first = true;
    for (auto _ : state) {
        VykStatus status;
        Vyk3dsReader reader(manager, 3, &status);
        reader.SetSettings(settings);
        reader.FileOpen(path.c_str());
        if (!reader.Read(scene)) {
            state.SkipWithError(status.GetErrorString());
            break;
        }
        StepDone(first ? "first-import" : "import");
        if (!timeClearing)
            state.PauseTiming();
        scene->Clear();
        if (!timeClearing)
            state.ResumeTiming();
        StepDone(first ? "first-clear" : "clear");
        first = false;
    }
    manager->Destroy();
}

void Import3ds(benchmark::State& state)
{
    ImportIntoReusedScene(state, false);
}

void Import3dsAndClear(benchmark::State& state)
{
    ImportIntoReusedScene(state, true);
}

#ifdef VYK_HAVE_ASSIMP
void ImportAssimp(benchmark::State& state)
{
    const std::string path = FileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const aiScene* scene = aiImportFile(path.c_str(), 0);
        if (!scene) {
            state.SkipWithError("the second importer refused the file");
            break;
        }
        benchmark::DoNotOptimize(scene->mNumMeshes);
        aiReleaseImport(scene);
    }
}
BENCHMARK(ImportAssimp)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
#endif

// Imports the file into a new scene; false when the reader refuses it. The
// scene is left to the caller.
bool ImportInto(VykManager* manager, VykIOSettings* settings, const std::string& path, VykScene* scene)
{
    VykStatus status;
    Vyk3dsReader reader(manager, 3, &status);
    reader.SetSettings(settings);
    reader.FileOpen(path.c_str());
    return reader.Read(scene);
}

// Argument: the object count. Each iteration imports the file with both
// importers in turn (ours into a new scene whose destruction is not timed,
// the peer's with its release); then one more import of each gives its peak
// heap, ours with the scene still held. Counters per object: CPU
// microseconds and peak heap bytes of each, and ours over the peer's. The
// peer's time grows with the square of the object count (minutes at
// 100,000), so that case runs only with VYK_BENCH_LARGE set.
void OneQuadObjects(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    if (objects > 10000 && !getenv("VYK_BENCH_LARGE")) {
        state.SkipWithError("set VYK_BENCH_LARGE=1 to run this size");
        return;
    }
    const std::string& path = OneQuadObjectsFile(objects);
    if (path.empty()) {
        state.SkipWithError("file not written");
        return;
    }
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykFill3dsImportOptions(settings);
    const auto oursOnce = [&](std::clock_t* spent) {
        VykScene* scene = VykScene::Create(manager, "scene");
        const std::clock_t start = std::clock();
        const bool read = ImportInto(manager, settings, path, scene);
        if (spent)
            *spent += std::clock() - start;
        scene->Destroy(true);
        return read;
    };
    std::clock_t ours = 0;
    std::clock_t peer = 0;
    for (auto _ : state) {
        if (!oursOnce(&ours)) {
            state.SkipWithError("import failed");
            break;
        }
#ifdef VYK_HAVE_ASSIMP
        const std::clock_t start = std::clock();
        if (!vyk_bench_peer::PeerImport(path)) {
            state.SkipWithError("the peer refused the file");
            break;
        }
        peer += std::clock() - start;
#endif
    }
    VykScene* scene = VykScene::Create(manager, "scene");
    const int64_t oursPeak =
        vyk_bench_heap_count::PeakBytesOf([&] { ImportInto(manager, settings, path, scene); });
    scene->Destroy(true);
    manager->Destroy();
    const double perObjectUs = 1e6 / CLOCKS_PER_SEC / (double(objects) * double(state.iterations()));
    state.counters["ours_us"] = double(ours) * perObjectUs;
    state.counters["ours_heapB"] = double(oursPeak) / objects;
#ifdef VYK_HAVE_ASSIMP
    const int64_t peerPeak = vyk_bench_heap_count::PeakBytesOf([&] { vyk_bench_peer::PeerImport(path); });
    state.counters["peer_us"] = double(peer) * perObjectUs;
    state.counters["peer_heapB"] = double(peerPeak) / objects;
    state.counters["time_ratio"] = peer > 0 ? double(ours) / double(peer) : 0.0;
    state.counters["heap_ratio"] = peerPeak > 0 ? double(oursPeak) / double(peerPeak) : 0.0;
#else
    state.SetLabel("no peer importer: our figures only");
#endif
}
BENCHMARK(OneQuadObjects)
    ->ArgName("objects")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(Import3ds)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Import3dsAndClear)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace vyk_3ds_import_bench
