// The 3DS chunk toolkit on a generated file of 8 meshes of 60,000 faces,
// against plain file reads and writes of the same bytes in the same run:
// loading plus reading every mesh record against one fread plus a plain
// conversion loop; putting every mesh record plus writing against one fwrite.
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tk3ds_bench {

constexpr int kMeshes = 8;
// Counts must fit 16 bits, at most 65,535, because the file stores them as words, which
// PlainReadAndConvert reads back with WordAt.
constexpr uint16_t kFaces = 60000;
constexpr uint16_t kPoints = 32000;

std::string Path(const char* name)
{
    // The process number keeps benchmark runs at the same time from sharing a file.
    return "/tmp/" + std::string(name) + "-" + std::to_string(VykPlatformProcessId()) + ".bin";
}

// The caller's arrays of one mesh, made once.
struct SourceMesh
{
    std::vector<Tk3dsPoint> points;
    std::vector<Tk3dsTexPoint> uv;
    std::vector<Tk3dsFace> faces;
};

const SourceMesh& Source()
{
    static const SourceMesh mesh = [] {
        SourceMesh made;
        for (uint32_t i = 0; i < kPoints; ++i) {
            made.points.push_back({float(i), float(i % 7), float(i) * 0.5f});
            made.uv.push_back({float(i) / kPoints, 0.5f});
        }
        // Corner numbers wrap at kPoints so that they stay valid: face 31,999 gets corners 31,999,
        // 0 and 1, and face 32,000 starts again at 0.
        for (uint32_t i = 0; i < kFaces; ++i)
            made.faces.push_back({uint16_t(i % kPoints), uint16_t((i + 1) % kPoints), uint16_t((i + 2) % kPoints), 7});
        return made;
    }();
    return mesh;
}

// A mesh-file database of the 8 meshes: the caller's arrays put as mesh records.
Tk3dsDatabase* BuildDatabase()
{
    const SourceMesh& source = Source();
    Tk3dsDatabase* db = nullptr;
    InitDatabase3ds(&db);
    NewDatabase3ds(db, kTk3dsMeshFile);
    Tk3dsMesh mesh = {};
    Tk3dsMesh* record = &mesh;
    // Set-up comes before the counts and pointers are filled in, so it cannot overwrite them.
    SetupMesh3ds(&record, 0, 0, 0);
    mesh.vertexCount = mesh.texVertexCount = kPoints;
    mesh.faceCount = kFaces;
    // The record only lends the caller's arrays.
    mesh.vertices = const_cast<Tk3dsPoint*>(source.points.data());
    mesh.texVertices = const_cast<Tk3dsTexPoint*>(source.uv.data());
    // The vectors of Source keep ownership of the arrays, so this record must not be passed to
    // FreeMesh3ds.
    mesh.faces = const_cast<Tk3dsFace*>(source.faces.data());
    // One record serves all eight meshes; only the name changes between puts, from mesh0 to mesh7.
    for (int m = 0; m < kMeshes; ++m) {
        std::snprintf(mesh.name, sizeof mesh.name, "mesh%d", m);
        PutMesh3ds(db, &mesh);
    }
    // The caller owns the database and gives it back with ReleaseDatabase3ds.
    return db;
}

void WriteDatabaseTo(Tk3dsDatabase* db, const std::string& path)
{
    Tk3dsFile* file = OpenFile3ds(path.c_str(), "wb");
    WriteDatabase3ds(file, db);
    CloseFile3ds(file);
}

const std::string& SampleFile()
{
    // The file is made on the first call and its path kept, so later benchmarks read the same
    // bytes.
    static const std::string path = [] {
        const std::string name = Path("tk3ds-sample");
        Tk3dsDatabase* db = BuildDatabase();
        WriteDatabaseTo(db, name);
        ReleaseDatabase3ds(&db);
        return name;
    }();
    return path;
}

// Returns an empty vector when the file cannot be opened or is read short, so callers see either
// the whole file or nothing.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fseek(file, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
        std::fclose(file);
    }
    return bytes;
}

void LoadAndReadMeshes(benchmark::State& state)
{
    // Asking for the path here keeps the making of the file out of the timing.
    const std::string& path = SampleFile();
    for (auto _ : state) {
        // Clears errors left from earlier work, so the check at the end of the pass speaks for
        // this pass alone.
        ResetErrors3ds();
        Tk3dsFile* file = OpenFile3ds(path.c_str(), "rb");
        Tk3dsDatabase* db = nullptr;
        InitDatabase3ds(&db);
        LoadDatabase3ds(file, db);
        uint64_t sum = 0;
        // Starts null and is handed to each read in turn, so one record is reused from mesh to
        // mesh and freed once after the loop.
        Tk3dsMesh* mesh = nullptr;
        const uint32_t meshes = GetMeshCount3ds(db);
        for (uint32_t i = 0; i < meshes; ++i) {
            GetMeshByIndex3ds(db, i, &mesh);
            sum += mesh->vertexCount + mesh->faceCount + mesh->texVertexCount;
        }
        FreeMesh3ds(&mesh);
        benchmark::DoNotOptimize(sum);
        if (ErrorPending3ds())
            state.SkipWithError(LastErrorText3ds());
        ReleaseDatabase3ds(&db);
        CloseFile3ds(file);
    }
    // This extra read of the file comes after the timed loop and does not count.
    state.counters["file_bytes"] = double(ReadFile(path).size());
}

float FloatAt(const uint8_t* at)
{
    // The bytes are put together lowest first, whatever the byte order of the machine, and memcpy
    // moves the bits into a float without breaking aliasing rules: 00 00 80 3F becomes 0x3F800000,
    // which is 1.0.
    uint32_t bits = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint16_t WordAt(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

// One read of the file, then the arrays converted in a plain loop, found by
// walking the chunk headers.
void PlainReadAndConvert(benchmark::State& state)
{
    const std::string& path = SampleFile();
    for (auto _ : state) {
        // The read is inside the timed loop because the toolkit's load also reads the file on
        // every pass.
        const std::vector<uint8_t> bytes = ReadFile(path);
        std::vector<Tk3dsPoint> points;
        std::vector<Tk3dsTexPoint> uv;
        std::vector<Tk3dsFace> faces;
        size_t at = 0;
        // A chunk header takes six bytes, a two-byte tag and a four-byte size, so the walk ends
        // when fewer are left.
        while (at + 6 <= bytes.size()) {
            const uint16_t tag = WordAt(&bytes[at]);
            // The size counts the header too, which is why adding it to at lands on the next
            // chunk.
            const uint32_t size = uint32_t(WordAt(&bytes[at + 2])) | uint32_t(WordAt(&bytes[at + 4])) << 16;
            const uint8_t* data = &bytes[at + 6];
            // These three chunks hold a 16-bit count followed by the elements: 12 bytes per point
            // (0x4110), 8 per texture point (0x4140) and 8 per face (0x4120).
            if (tag == 0x4110 || tag == 0x4140 || tag == 0x4120) {
                const uint16_t count = WordAt(data);
                data += 2;
                if (tag == 0x4110) {
                    // The vectors live for the whole pass, so after the first mesh a resize to the
                    // same count needs no new memory.
                    points.resize(count);
                    for (uint32_t i = 0; i < count; ++i, data += 12)
                        points[i] = {FloatAt(data), FloatAt(data + 4), FloatAt(data + 8)};
                } else if (tag == 0x4140) {
                    uv.resize(count);
                    for (uint32_t i = 0; i < count; ++i, data += 8)
                        uv[i] = {FloatAt(data), FloatAt(data + 4)};
                } else {
                    faces.resize(count);
                    for (uint32_t i = 0; i < count; ++i, data += 8)
                        faces[i] = {WordAt(data), WordAt(data + 2), WordAt(data + 4), WordAt(data + 6)};
                }
                benchmark::DoNotOptimize(points.data());
                benchmark::DoNotOptimize(uv.data());
                benchmark::DoNotOptimize(faces.data());
            }
            // Containers are entered, everything else skipped.
            const bool container = tag == 0x4D4D || tag == 0x3D3D || tag == 0x4100;
            // An object chunk (0x4000) has a zero-terminated name between its header and its
            // children, so that is stepped over as well: "mesh0" moves at by 6 + 5 + 1 = 12. The
            // data pointer still marks the start of the name, since only the array branch moves
            // it.
            at += tag == 0x4000 ? 6 + std::strlen(reinterpret_cast<const char*>(data)) + 1 : container ? 6 : size;
        }
    }
}

void PutAndWrite(benchmark::State& state)
{
    const std::string path = Path("tk3ds-put");
    // Builds the caller's arrays now, so that the first pass does not pay for them.
    Source();
    for (auto _ : state) {
        ResetErrors3ds();
        // Building and releasing the database are part of the measured time, along with the write.
        Tk3dsDatabase* db = BuildDatabase();
        WriteDatabaseTo(db, path);
        if (ErrorPending3ds())
            state.SkipWithError(LastErrorText3ds());
        ReleaseDatabase3ds(&db);
    }
    std::remove(path.c_str());
}

void PlainWrite(benchmark::State& state)
{
    // Takes the toolkit's own output as its data, so this loop writes the bytes of the same meshes
    // that PutAndWrite produces.
    const std::vector<uint8_t> bytes = ReadFile(SampleFile());
    const std::string path = Path("tk3ds-plain");
    for (auto _ : state) {
        // Opening and closing are timed as they are in WriteDatabaseTo; fclose also hands over
        // what is still buffered.
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::remove(path.c_str());
}

BENCHMARK(LoadAndReadMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainReadAndConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(PutAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond);

} // namespace tk3ds_bench
