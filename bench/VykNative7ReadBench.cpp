// The VYK 7 binary read of one large mesh against its floor, in one run. The
// mesh is a grid of 1,000 x 1,000 quads (VYK_BENCH_QUADS_SIDE sets the side),
// alone or with normals by control point and UVs by polygon vertex through
// an index, written once. Timed, in processor seconds: the SDK's import of
// the file, and the floor: the file read into memory and each compressed
// array in it inflated with the same library into a fresh block of its
// final size (with the SDK's page policy for large arrays), every page
// touched; and the same floor with each block freed before the next is made
// (its pages reused). Reported: the best of three runs of each, the ratios,
// the arrays found and their bytes, the file's size and whether every read
// succeeded.
#include "bench/VykBenchNativeFiles.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformMemory.h"
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykCompression.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vyk_native7_read_bench {

// The registry's VYK 7 binary writer entry.
constexpr int kVyk7Binary = 0;

int QuadsSide()
{
    const char* override = std::getenv("VYK_BENCH_QUADS_SIDE");
    return override ? std::atoi(override) : 1000;
}

void BuildGrid(VykScene* scene, int side, bool layers)
{
    const int columns = side + 1;
    VykMesh* mesh = VykMesh::Create(scene, "grid");
    mesh->InitControlPoints(columns * columns);
    VykVector4* points = mesh->GetControlPoints();
    for (int r = 0; r < columns; ++r)
        for (int c = 0; c < columns; ++c)
            points[r * columns + c] = VykVector4(c * 0.01, r * 0.01, 0.001 * ((r * 7 + c * 3) % 101), 0);
    std::vector<int32_t> sizes(static_cast<size_t>(side) * side, 4);
    int32_t* corners = mesh->AppendPolygons(sizes.data(), static_cast<int>(sizes.size()));
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            int32_t* quad = corners + (static_cast<size_t>(r) * side + c) * 4;
            quad[0] = r * columns + c;
            quad[1] = r * columns + c + 1;
            quad[2] = (r + 1) * columns + c + 1;
            quad[3] = (r + 1) * columns + c;
        }
    }
    VykNode* node = VykNode::Create(scene, "gridNode");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    if (!layers)
        return;
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(eVykByControlPoint);
    normals->SetReferenceMode(eVykDirect);
    VykVector4* normal = normals->GetDirectArray().LockForOverwrite(columns * columns);
    for (int p = 0; p < columns * columns; ++p)
        normal[p] = VykVector4(0.0, 0.001 * (p % 17), 1.0, 0.0);
    normals->GetDirectArray().Release(&normal);
    VykLayerElementUV* uvs = mesh->CreateElementUV("map1");
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    VykVector2* uv = uvs->GetDirectArray().LockForOverwrite(columns * columns);
    for (int r = 0; r < columns; ++r)
        for (int c = 0; c < columns; ++c)
            uv[r * columns + c] = VykVector2(c / double(side), r / double(side));
    uvs->GetDirectArray().Release(&uv);
    const int cornerCount = mesh->GetPolygonVertexCount();
    int* index = uvs->GetIndexArray().LockForOverwrite(cornerCount);
    std::memcpy(index, corners, sizeof(int32_t) * static_cast<size_t>(cornerCount));
    uvs->GetIndexArray().Release(&index);
}

// A compressed array of the file: where its stream lies and its size inflated.
struct StoredArray
{
    size_t offset;
    size_t length;
    size_t bytes;
};

// The whole file in a block of its size, not zeroed first (as a reader
// fills its buffer); empty when it cannot be read.
std::unique_ptr<uint8_t[]> ReadWhole(const std::string& path, size_t* size)
{
    *size = 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    const size_t length = std::filesystem::file_size(path);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
    if (std::fread(bytes.get(), 1, length, file) == length)
        *size = length;
    std::fclose(file);
    return bytes;
}

// Every compressed array value of a little-endian binary file: an array
// code, its element count, encoding 1 and byte length, then a zlib stream
// that inflates to exactly count elements. Found once, untimed.
std::vector<StoredArray> FindCompressedArrays(const std::string& path)
{
    std::vector<StoredArray> arrays;
    size_t size = 0;
    const std::unique_ptr<uint8_t[]> whole = ReadWhole(path, &size);
    const uint8_t* file = whole.get();
    for (size_t p = 0; p + 1 + kVykArrayHeaderSize + 2 < size; ++p) {
        const uint32_t size = VykArrayElementSize(static_cast<char>(file[p]));
        if (size == 0 || file[p + 5] != 1)
            continue;
        const uint8_t* header = file + p + 1;
        const uint32_t elements = VykLoadU32(header, false);
        const uint32_t length = VykLoadU32(header + 8, false);
        const size_t data = p + 1 + kVykArrayHeaderSize;
        if (elements == 0 || length < 2 || length > size - data || file[data] != 0x78 ||
            ((file[data] << 8) | file[data + 1]) % 31 != 0)
            continue;
        const size_t bytes = static_cast<size_t>(elements) * size;
        std::vector<uint8_t> out(bytes);
        uint64_t produced = 0;
        VykCompressor compressor;
        if (compressor.InflateInto(out.data(), bytes, file + data, static_cast<int32_t>(length), &produced) !=
                static_cast<int32_t>(length) ||
            produced != bytes)
            continue;
        arrays.push_back(StoredArray{data, length, bytes});
        p = data + length - 1;
    }
    return arrays;
}

// Processor seconds of the floor: the file read, each array inflated into a
// fresh block of its size (with the SDK's page policy for large arrays) and
// every page of it touched. With keep, the blocks stay until the clock stops,
// as the read's arrays stay in its scene; without, each is freed before the
// next is made, which then finds its pages already in: a lower bound that
// no read keeping its arrays reaches.
double FloorSeconds(const std::string& path, const std::vector<StoredArray>& arrays, bool keep, bool* ok)
{
    std::vector<void*> blocks;
    blocks.reserve(arrays.size());
    const double start = VykBenchCpuSeconds();
    size_t size = 0;
    const std::unique_ptr<uint8_t[]> file = ReadWhole(path, &size);
    *ok = size > 0;
    uint64_t touched = 0;
    for (const StoredArray& array : arrays) {
        auto* block = static_cast<uint8_t*>(VykMalloc(array.bytes));
        VykPlatformAdviseLargeBlock(block, array.bytes);
        uint64_t produced = 0;
        VykCompressor compressor;
        compressor.InflateInto(block, array.bytes, file.get() + array.offset, static_cast<int32_t>(array.length),
                               &produced);
        *ok = *ok && produced == array.bytes;
        for (size_t b = 0; b < array.bytes; b += 4096)
            touched += block[b];
        benchmark::DoNotOptimize(touched);
        if (keep)
            blocks.push_back(block);
        else
            VykFree(block);
    }
    const double seconds = VykBenchCpuSeconds() - start;
    for (void* block : blocks)
        VykFree(block);
    return seconds;
}

void Native7MeshReadAgainstFloor(benchmark::State& state)
{
    const int side = QuadsSide();
    const std::string path = VykBenchTempPath("vyk_native7_read_bench.vyk");
    VykManager* manager = VykManager::Create();
    manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
    {
        VykScene* scene = VykScene::Create(manager, "bench");
        BuildGrid(scene, side, state.range(0) != 0);
        VykBenchTimedExport(manager, scene, path, kVyk7Binary);
        scene->Destroy();
    }
    const std::vector<StoredArray> arrays = FindCompressedArrays(path);
    // The best of the iterations: on a busy machine the least disturbed.
    double read = 1e30;
    double floor = 1e30;
    double reused = 1e30;
    bool allOk = true;
    for (auto _ : state) {
        bool floorOk = false;
        bool reusedOk = false;
        floor = std::min(floor, FloorSeconds(path, arrays, true, &floorOk));
        reused = std::min(reused, FloorSeconds(path, arrays, false, &reusedOk));
        double seconds = 0.0;
        bool readOk = false;
        int meshes = 0;
        VykBenchTimedImport(manager, path, &readOk, &meshes, &seconds);
        read = std::min(read, seconds);
        allOk = allOk && floorOk && reusedOk && readOk && meshes == 1;
    }
    state.counters["read_cpu_s"] = read;
    state.counters["floor_cpu_s"] = floor;
    state.counters["read_over_floor"] = read / floor;
    state.counters["reused_floor_cpu_s"] = reused;
    state.counters["read_over_reused_floor"] = read / reused;
    state.counters["ok"] = allOk ? 1 : 0;
    state.counters["arrays"] = static_cast<double>(arrays.size());
    double inflated = 0.0;
    for (const StoredArray& array : arrays)
        inflated += static_cast<double>(array.bytes);
    state.counters["inflated_bytes"] = inflated;
    state.counters["size_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    manager->Destroy();
    std::filesystem::remove(path);
}
// Argument 0: control points and polygons only; 1: with normals and UVs.
BENCHMARK(Native7MeshReadAgainstFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace vyk_native7_read_bench
