// The binary VYK 7 write of one large mesh against its floor, in one run.
// The mesh is a grid of quads (1,000 x 1,000 by default: a million quads)
// with a normal per control point and a UV set by polygon vertex (index to
// direct), so the file holds several large arrays. The floor compresses each
// of those arrays alone on one thread, with the same library and level as the
// writer, and writes the bytes to a file. Reported: processor and wall
// seconds of both, and their ratios; the wall ratio tells how much of the
// write the compression workers take off the calling thread.
// VYK_BENCH_QUADS sets the grid's side (1,000 by default); VYK_BENCH_KEEP names
// a path where the written file is kept (to compare two builds' files; the
// file stores its own path and creation time, so keep both the same).
#include "bench/VykBenchNativeFiles.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vyk_native7_write_bench {

int GridSide()
{
    const char* override = std::getenv("VYK_BENCH_QUADS");
    return override ? std::max(2, std::atoi(override)) : 1000;
}

// The writer's level, as the export options give it.
constexpr int kLevel = 1;

// The bytes of every large array the file holds, as the writer lays them out.
struct FloorArrays
{
    std::vector<double> points;
    std::vector<int32_t> polygonVertexIndex;
    std::vector<double> normals;
    std::vector<double> normalsW;
    std::vector<double> uv;
    std::vector<int32_t> uvIndex;
};

VykMesh* BuildMesh(VykScene* scene, int side, FloorArrays& floor)
{
    const int columns = side + 1;
    VykMesh* mesh = VykMesh::Create(scene, "grid");
    mesh->InitControlPoints(columns * columns);
    mesh->InitNormals();
    VykLayerElementArrayTemplate<VykVector4>* normals = nullptr;
    mesh->GetNormals(&normals);
    VykVector4* points = mesh->GetControlPoints();
    for (int r = 0; r < columns; ++r) {
        for (int c = 0; c < columns; ++c) {
            // A gentle wave, so the values are not all alike.
            const double z = 0.25 * ((r * 7 + c * 13) % 101) / 101.0;
            const int i = r * columns + c;
            points[i] = VykVector4(c * 0.01, r * 0.01, z, 0);
            normals->SetAt(i, VykVector4(0.001 * (c % 97), 0.001 * (r % 89), 1.0, 0));
            floor.points.insert(floor.points.end(), {c * 0.01, r * 0.01, z});
            floor.normals.insert(floor.normals.end(), {0.001 * (c % 97), 0.001 * (r % 89), 1.0});
            floor.normalsW.push_back(0);
        }
    }
    VykLayerElementUV* uvs = mesh->CreateElementUV("map");
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    for (int r = 0; r < columns; ++r) {
        for (int c = 0; c < columns; ++c) {
            uvs->GetDirectArray().Add(VykVector2(c / double(side), r / double(side)));
            floor.uv.insert(floor.uv.end(), {c / double(side), r / double(side)});
        }
    }
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const int corners[4] = {r * columns + c, r * columns + c + 1, (r + 1) * columns + c + 1,
                                    (r + 1) * columns + c};
            mesh->BeginPolygon();
            for (int k = 0; k < 4; ++k) {
                mesh->AddPolygon(corners[k]);
                uvs->GetIndexArray().Add(corners[k]);
                floor.polygonVertexIndex.push_back(k == 3 ? ~corners[k] : corners[k]);
                floor.uvIndex.push_back(corners[k]);
            }
            mesh->EndPolygon();
        }
    }
    return mesh;
}

// Compresses each array on this thread and writes the streams to path; the
// bytes written, 0 on failure.
size_t WriteFloor(const FloorArrays& floor, const std::string& path)
{
    const std::pair<const void*, size_t> arrays[] = {
        {floor.points.data(), floor.points.size() * sizeof(double)},
        {floor.polygonVertexIndex.data(), floor.polygonVertexIndex.size() * sizeof(int32_t)},
        {floor.normals.data(), floor.normals.size() * sizeof(double)},
        {floor.normalsW.data(), floor.normalsW.size() * sizeof(double)},
        {floor.uv.data(), floor.uv.size() * sizeof(double)},
        {floor.uvIndex.data(), floor.uvIndex.size() * sizeof(int32_t)},
    };
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLevel);
    FILE* file = std::fopen(path.c_str(), "wb");
    size_t total = 0;
    bool ok = compressor && file;
    // One output block for every array, left as the heap gives it.
    size_t largest = 0;
    for (const auto& array : arrays)
        largest = std::max(largest, compressor ? libdeflate_zlib_compress_bound(compressor, array.second) : 0);
    const std::unique_ptr<uint8_t[]> stream(new uint8_t[largest + 1]);
    for (const auto& [data, bytes] : arrays) {
        if (!ok)
            break;
        const size_t length = libdeflate_zlib_compress(compressor, data, bytes, stream.get(), largest);
        ok = length > 0 && std::fwrite(stream.get(), 1, length, file) == length;
        total += length;
    }
    if (file)
        ok = std::fclose(file) == 0 && ok;
    libdeflate_free_compressor(compressor);
    return ok ? total : 0;
}

void Native7Write(benchmark::State& state)
{
    const int side = GridSide();
    // A kept file is written where it is kept: the path is stored in the file.
    const char* keep = std::getenv("VYK_BENCH_KEEP");
    const std::string sdkPath = keep ? std::string(keep) : VykBenchTempPath("vyk_native7_write_bench.vyk");
    const std::string floorPath = VykBenchTempPath("vyk_native7_write_bench_floor.bin");
    VykManager* manager = VykManager::Create();
    manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
    VykScene* scene = VykScene::Create(manager, "source");
    FloorArrays floor;
    VykMesh* mesh = BuildMesh(scene, side, floor);
    VykNode* node = VykNode::Create(scene, "grid");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    // Sums over the iterations, each alternating the two sides.
    double sdkCpu = 0.0, sdkWall = 0.0, floorCpu = 0.0, floorWall = 0.0;
    size_t floorBytes = 0;
    int runs = 0;
    for (auto _ : state) {
        double cpu = 0.0;
        sdkWall += VykBenchTimedExport(manager, scene, sdkPath, 0, &cpu);
        sdkCpu += cpu;
        const double cpuStart = VykBenchCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        floorBytes = WriteFloor(floor, floorPath);
        floorWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        floorCpu += VykBenchCpuSeconds() - cpuStart;
        ++runs;
        if (floorBytes == 0) {
            state.SkipWithError("the floor could not be written");
            break;
        }
    }
    if (runs > 0 && floorBytes > 0) {
        state.counters["sdk_cpu_s"] = sdkCpu / runs;
        state.counters["sdk_wall_s"] = sdkWall / runs;
        state.counters["floor_cpu_s"] = floorCpu / runs;
        state.counters["floor_wall_s"] = floorWall / runs;
        state.counters["cpu_over_floor"] = sdkCpu / floorCpu;
        state.counters["wall_over_floor"] = sdkWall / floorWall;
        state.counters["sdk_MB"] = std::filesystem::file_size(sdkPath) / 1e6;
        state.counters["floor_MB"] = floorBytes / 1e6;
    }
    manager->Destroy();
    if (!keep)
        std::filesystem::remove(sdkPath);
    std::filesystem::remove(floorPath);
}

} // namespace vyk_native7_write_bench

BENCHMARK(vyk_native7_write_bench::Native7Write)->Unit(benchmark::kMillisecond)->Iterations(5);
