// Imports issue_2229.dxf and a generated polyface drawing of 200,000 faces,
// against a floor that reads the same file's pairs and numbers into flat
// arrays and nothing more (and, when present, the second importer);
// generated drawings of 100,000 and 400,000 triangular 3DFACEs, with and
// without welding, timed per face: welding keeps the time per face flat; and
// drawings of 10,000 to 100,000 layers with one face each, as our writer
// gives a scene of that many nodes, timed per layer: it stays flat too; and
// drawings of a few small blocks placed by 2,000 to 20,000 INSERTs, timed per
// insert, and one of 100,000 3DFACEs beside four INSERTs, timed per face.
#include "bench/VykBenchHeapPolicy.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/dxf/VykDxfReader.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#ifdef VYK_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

#include <charconv>
#include <ctime>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace vyk_dxf_import_bench {

// Blocks above glibc's highest mmap threshold (32 MB) are mapped afresh on
// every run, so without this only the large drawings (their file text and
// point lists pass 32 MB) would pay page faults in each iteration, while the
// small ones reuse heap they faulted in once: the per-face times would then
// compare page faults, not the import. Every block comes from the heap here.
// For the same reason the heap is kept between runs: the largest drawings
// leave more than glibc's highest trim threshold (64 MB) free at the top of
// the heap when an import ends, so glibc would hand it back to the system
// and fault it in again on the next run, which the small drawings never pay.
const bool kHeapOnly = [] {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    return true;
}();

const std::string kIssue = VYK_BENCH_DATA_DIR "/dxf/issue_2229.dxf";

// The drawings this run wrote, removed when it ends.
struct WrittenFiles
{
    std::vector<std::string> paths;
    ~WrittenFiles()
    {
        for (const std::string& path : paths)
            std::remove(path.c_str());
    }
};

// A new file in the temporary folder, recorded for removal; null when it
// cannot be created.
FILE* CreateTempFile(const std::string& stem, std::string& path)
{
    static WrittenFiles written;
    path = std::string(VykPathUtils::GetTempFolder().Buffer()) + stem + "_" + std::to_string(getpid()) + ".dxf";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file)
        written.paths.push_back(path);
    else
        path.clear();
    return file;
}

// A 401 x 251 grid of points as one polyface mesh of 200,000 triangles,
// written once per run into the temporary folder.
const std::string& GridPath()
{
    static const std::string path = [] {
        std::string name;
        FILE* file = CreateTempFile("vyk_dxf_bench_grid", name);
        if (!file)
            return name;
        constexpr int kColumns = 401;
        constexpr int kRows = 251;
        std::fprintf(file, "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\ngrid\n 66\n     1\n 70\n    64\n");
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                std::fprintf(file, "  0\nVERTEX\n  8\ngrid\n 10\n%d.5\n 20\n%d.25\n 30\n0.125\n 70\n   192\n", x, y);
        for (int y = 0; y + 1 < kRows; ++y)
            for (int x = 0; x + 1 < kColumns; ++x) {
                const int a = y * kColumns + x + 1;
                const int b = a + 1;
                const int c = a + kColumns + 1;
                const int d = a + kColumns;
                const int triangles[2][3] = {{a, b, c}, {a, c, d}};
                for (const int* t : triangles)
                    std::fprintf(file, "  0\nVERTEX\n  8\ngrid\n 62\n     %d\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   128\n"
                                       " 71\n%d\n 72\n%d\n 73\n%d\n",
                                 1 + (x + y) % 7, t[0], t[1], t[2]);
            }
        std::fprintf(file, "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n");
        std::fclose(file);
        return name;
    }();
    return path;
}

// The drawing of one count, written by write once per count into the
// temporary folder; empty when it cannot be created.
const std::string& WrittenOnce(std::map<int, std::string>& paths, const std::string& stem, int count,
                               void (*write)(FILE*, int))
{
    auto [it, added] = paths.try_emplace(count);
    if (!added)
        return it->second;
    FILE* file = CreateTempFile(stem + std::to_string(count), it->second);
    if (!file)
        return it->second;
    write(file, count);
    std::fclose(file);
    return it->second;
}

// A grid 500 squares wide of 3DFACE triangles (two per square, each corner
// shared by up to six faces).
void WriteFaceEntities(FILE* file, int faces)
{
    constexpr int kColumns = 500;
    const int rows = faces / (2 * kColumns);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            const int triangles[2][3][2] = {{{x, y}, {x + 1, y}, {x + 1, y + 1}}, {{x, y}, {x + 1, y + 1}, {x, y + 1}}};
            for (const auto& t : triangles) {
                std::fprintf(file, "  0\n3DFACE\n  8\nfaces\n 62\n     %d\n", 1 + (x + y) % 7);
                for (int k = 0; k < 4; ++k) {
                    const int* c = t[k < 3 ? k : 2];
                    std::fprintf(file, " %d\n%.3f\n %d\n%.3f\n %d\n%.3f\n", 10 + k, c[0] * 0.5 + 0.1, 20 + k,
                                 c[1] * 0.25 - 7.3, 30 + k, 0.001 * ((c[0] * 7 + c[1] * 3) % 11));
                }
            }
        }
}

void WriteFaces(FILE* file, int faces)
{
    std::fprintf(file, "  0\nSECTION\n  2\nENTITIES\n");
    WriteFaceEntities(file, faces);
    std::fprintf(file, "  0\nENDSEC\n  0\nEOF\n");
}

const std::string& FacesPath(int faces)
{
    static std::map<int, std::string> paths;
    return WrittenOnce(paths, "vyk_dxf_bench_faces_", faces, &WriteFaces);
}

// A LAYER table of that many layers and one triangular 3DFACE on each, the
// layers listed in no order by name (as our writer lists a scene's nodes).
void WriteLayers(FILE* file, int layers)
{
    std::fprintf(file, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n   %d\n", layers);
    // Layer i is named after a number that jumps about (7919 is a prime that
    // divides none of the counts, so every number comes once).
    auto number = [layers](int i) { return static_cast<int>(int64_t(i) * 7919 % layers); };
    for (int i = 0; i < layers; ++i)
        std::fprintf(file, "  0\nLAYER\n  2\nnode%d\n 70\n   0\n 62\n   %d\n  6\nCONTINUOUS\n", number(i),
                     1 + i % 250);
    std::fprintf(file, "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    for (int i = 0; i < layers; ++i)
        std::fprintf(file,
                     "  0\n3DFACE\n  8\nnode%d\n 10\n%d.0\n 20\n0.0\n 30\n0.0\n 11\n%d.5\n 21\n0.0\n 31\n0.0\n"
                     " 12\n%d.0\n 22\n1.0\n 32\n0.0\n 13\n%d.0\n 23\n1.0\n 33\n0.0\n",
                     number(i), i, i, i, i);
    std::fprintf(file, "  0\nENDSEC\n  0\nEOF\n");
}

const std::string& LayersPath(int layers)
{
    static std::map<int, std::string> paths;
    return WrittenOnce(paths, "vyk_dxf_bench_layers_", layers, &WriteLayers);
}

constexpr int kBenchBlocks = 4;

// A BLOCKS section of four blocks of eight 3DFACE triangles each.
void WriteBlocks(FILE* file)
{
    constexpr int kFaces = 8;
    std::fprintf(file, "  0\nSECTION\n  2\nBLOCKS\n");
    for (int b = 0; b < kBenchBlocks; ++b) {
        std::fprintf(file, "  0\nBLOCK\n  8\n0\n  2\npart%d\n 70\n     0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n", b);
        for (int f = 0; f < kFaces; ++f)
            std::fprintf(file,
                         "  0\n3DFACE\n  8\n0\n 62\n     %d\n 10\n%d.0\n 20\n0.0\n 30\n0.0\n 11\n%d.0\n 21\n0.0\n"
                         " 31\n0.0\n 12\n%d.0\n 22\n1.0\n 32\n0.5\n 13\n%d.0\n 23\n1.0\n 33\n0.5\n",
                         1 + (b + f) % 7, f, f + 1, f + 1, f + 1);
        std::fprintf(file, "  0\nENDBLK\n  8\n0\n");
    }
    std::fprintf(file, "  0\nENDSEC\n");
}

// That many INSERTs placing the blocks in turn, each moved, scaled and turned.
void WriteInsertEntities(FILE* file, int inserts)
{
    for (int i = 0; i < inserts; ++i)
        std::fprintf(file,
                     "  0\nINSERT\n  8\nplaced\n  2\npart%d\n 10\n%d.5\n 20\n%d.25\n 30\n0.0\n 41\n1.5\n 42\n1.5\n"
                     " 43\n1.0\n 50\n%d.0\n",
                     i % kBenchBlocks, i % 100 * 10, i / 100 * 3, i * 15 % 360);
}

// The blocks, and an ENTITIES section of that many INSERTs.
void WriteInserts(FILE* file, int inserts)
{
    WriteBlocks(file);
    std::fprintf(file, "  0\nSECTION\n  2\nENTITIES\n");
    WriteInsertEntities(file, inserts);
    std::fprintf(file, "  0\nENDSEC\n  0\nEOF\n");
}

const std::string& InsertsPath(int inserts)
{
    static std::map<int, std::string> paths;
    return WrittenOnce(paths, "vyk_dxf_bench_inserts_", inserts, &WriteInserts);
}

// The blocks, and an ENTITIES section of that many 3DFACEs followed by one
// INSERT of each block: nearly all the work lies outside the expansions.
void WriteFacesAndInserts(FILE* file, int faces)
{
    WriteBlocks(file);
    std::fprintf(file, "  0\nSECTION\n  2\nENTITIES\n");
    WriteFaceEntities(file, faces);
    WriteInsertEntities(file, kBenchBlocks);
    std::fprintf(file, "  0\nENDSEC\n  0\nEOF\n");
}

const std::string& FacesAndInsertsPath(int faces)
{
    static std::map<int, std::string> paths;
    return WrittenOnce(paths, "vyk_dxf_bench_faces_inserts_", faces, &WriteFacesAndInserts);
}

// Reads the drawing into the scene with the settings' options.
void ReadInto(benchmark::State& state, VykIOSettings* settings, const std::string& path, VykScene* scene)
{
    VykStatus status;
    VykDxfReader reader(settings->GetManager(), 1, &status);
    reader.SetSettings(settings);
    if (!(reader.FileOpen(path.c_str()) && reader.Read(scene)))
        state.SkipWithError("import failed");
    reader.FileClose();
}

void Import(benchmark::State& state, const std::string& path, bool weld = true)
{
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykFillDxfImportOptions(settings);
    settings->SetBool("Import|AdvOptGrp|Dxf|WeldVertices", weld);
    for (auto _ : state) {
        VykScene* scene = VykScene::Create(manager, "scene");
        ReadInto(state, settings, path, scene);
        benchmark::DoNotOptimize(scene);
        state.PauseTiming();
        scene->Destroy(true);
        state.ResumeTiming();
    }
    manager->Destroy();
}

// The floor: the file read whole, cut into code and value lines, codes and
// the numbers of numeric codes converted into flat arrays.
void Floor(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        std::string bytes;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            std::fseek(file, 0, SEEK_END);
            bytes.resize(static_cast<size_t>(std::ftell(file)));
            std::fseek(file, 0, SEEK_SET);
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
            std::fclose(file);
        }
        std::vector<int> codes;
        std::vector<int> ints;
        std::vector<double> reals;
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        auto line = [&](const char*& begin, const char*& stop) {
            while (p < end && (*p == ' ' || *p == '\t'))
                ++p;
            begin = p;
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
            stop = p;
            while (p < end && (*p == '\n' || *p == '\r'))
                ++p;
        };
        while (p < end) {
            const char* b = nullptr;
            const char* e = nullptr;
            line(b, e);
            int code = 0;
            std::from_chars(b, e, code);
            codes.push_back(code);
            line(b, e);
            if (code >= 10 && code < 60) {
                double v = 0.0;
                std::from_chars(b, e, v);
                reals.push_back(v);
            } else if ((code >= 60 && code < 100) || (code >= 170 && code < 180)) {
                int v = 0;
                std::from_chars(b, e, v);
                ints.push_back(v);
            }
        }
        benchmark::DoNotOptimize(codes.data());
        benchmark::DoNotOptimize(ints.data());
        benchmark::DoNotOptimize(reals.data());
    }
}

void IssueImport(benchmark::State& state) { Import(state, kIssue); }
BENCHMARK(IssueImport)->Unit(benchmark::kMillisecond);
void IssueFloor(benchmark::State& state) { Floor(state, kIssue); }
BENCHMARK(IssueFloor)->Unit(benchmark::kMillisecond);

void GridImport(benchmark::State& state) { Import(state, GridPath()); }
BENCHMARK(GridImport)->Unit(benchmark::kMillisecond)->Iterations(5);
void GridFloor(benchmark::State& state) { Floor(state, GridPath()); }
BENCHMARK(GridFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

// Imports a generated drawing of count units (faces, layers), the time per
// unit in the counter of that name.
void ImportPerUnit(benchmark::State& state, const std::string& path, int count, const char* unit, bool weld)
{
    if (path.empty()) {
        state.SkipWithError("drawing not written");
        return;
    }
    Import(state, path, weld);
    state.counters[unit] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
}

// Arguments: the face count and whether corners are welded; "face" is the
// time per face.
void FacesImport(benchmark::State& state)
{
    const int faces = static_cast<int>(state.range(0));
    ImportPerUnit(state, FacesPath(faces), faces, "face", state.range(1) != 0);
}
BENCHMARK(FacesImport)
    ->ArgNames({"faces", "weld"})
    ->ArgsProduct({{100000, 400000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The layer counts the layer benchmarks run.
void LayerCounts(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("layers")->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

// Argument: the layer count; "layer" is the time per layer.
void LayersImport(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    ImportPerUnit(state, LayersPath(layers), layers, "layer", true);
}
BENCHMARK(LayersImport)->Apply(LayerCounts);

// Argument: the INSERT count; "insert" is the time per insert.
void InsertsImport(benchmark::State& state)
{
    const int inserts = static_cast<int>(state.range(0));
    ImportPerUnit(state, InsertsPath(inserts), inserts, "insert", true);
}
BENCHMARK(InsertsImport)->ArgName("inserts")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Argument: the 3DFACE count beside the four INSERTs; "face" is the time per face.
void FacesAndInsertsImport(benchmark::State& state)
{
    const int faces = static_cast<int>(state.range(0));
    ImportPerUnit(state, FacesAndInsertsPath(faces), faces, "face", true);
}
BENCHMARK(FacesAndInsertsImport)->ArgName("faces")->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef VYK_HAVE_ASSIMP
void PeerImport(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        const aiScene* scene = aiImportFile(path.c_str(), 0);
        if (!scene)
            state.SkipWithError("peer import failed");
        aiReleaseImport(scene);
    }
}
void IssuePeer(benchmark::State& state) { PeerImport(state, kIssue); }
BENCHMARK(IssuePeer)->Unit(benchmark::kMillisecond);
void GridPeer(benchmark::State& state) { PeerImport(state, GridPath()); }
BENCHMARK(GridPeer)->Unit(benchmark::kMillisecond)->Iterations(3);
void FacesPeer(benchmark::State& state) { PeerImport(state, FacesPath(static_cast<int>(state.range(0)))); }
BENCHMARK(FacesPeer)->ArgName("faces")->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Argument: the layer count. Each iteration imports the drawing with both
// importers in turn (ours without the scene's destruction, the peer's with
// its release, as above); the counters give the CPU time of each per layer
// and ours over the peer's.
void LayersAgainstPeer(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    const std::string& path = LayersPath(layers);
    if (path.empty()) {
        state.SkipWithError("drawing not written");
        return;
    }
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykFillDxfImportOptions(settings);
    std::clock_t ours = 0;
    std::clock_t peer = 0;
    for (auto _ : state) {
        VykScene* scene = VykScene::Create(manager, "scene");
        std::clock_t start = std::clock();
        ReadInto(state, settings, path, scene);
        ours += std::clock() - start;
        scene->Destroy(true);
        start = std::clock();
        const aiScene* peerScene = aiImportFile(path.c_str(), 0);
        if (!peerScene)
            state.SkipWithError("peer import failed");
        aiReleaseImport(peerScene);
        peer += std::clock() - start;
    }
    manager->Destroy();
    const double perLayer = 1e6 / CLOCKS_PER_SEC / (static_cast<double>(layers) * state.iterations());
    state.counters["ours_us"] = ours * perLayer;
    state.counters["peer_us"] = peer * perLayer;
    state.counters["ratio"] = peer > 0 ? static_cast<double>(ours) / static_cast<double>(peer) : 0.0;
}
BENCHMARK(LayersAgainstPeer)->Apply(LayerCounts);
#endif

} // namespace vyk_dxf_import_bench
