// 3DS import figures: test1.3ds, a generated file of 100,000 faces (two
// meshes with texture coordinates, smoothing groups and a material) and one
// of 2,000 small objects with their keyframer nodes (both written once with
// the chunk toolkit's writer to the temporary folder), each
// imported into a reused scene, against the general importer of the second
// library on the same file (import with no post-processing, then release).
// Run under callgrind, the first import and clear (cold pools) go to dumps
// named "first-import" and "first-clear", each later one to dumps named
// "import" and "clear".
#include "bench/VykBenchHeapPolicy.h"
#include "tests/formats/3ds/Vyk3dsReaderTestFiles.h"

#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/io/VykFormatOptions.h"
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

BENCHMARK(Import3ds)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Import3dsAndClear)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace vyk_3ds_import_bench
