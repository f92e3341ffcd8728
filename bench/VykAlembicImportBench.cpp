// Alembic import figures. An animated mesh of 10,000 points over 1,000
// frames (written once by the test writer to the temporary folder) is
// imported, and its points are read at every frame through the imported
// vertex cache, against the reading layer's own reads of the same samples;
// and the import of a mesh of 1,000,000 faces is timed.
#include "tests/support/alembic/VykAbcTestWriter.h"

#include "components/alembic/abc/VykAbcFactory.h"
#include "components/alembic/archive/VykAlembicArchive.h"
#include "components/alembic/geom/VykAbcPolyMesh.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace vyk_alembic_import_bench {

using Writer = VykAbcTestWriter;

// Builds two grid meshes as archives on disk and times three ways of taking them in: points
// through an imported scene's vertex cache, the same points through vykabc, and a whole import.
// GridArchive makes the bytes; AnimatedPath and LargePath write them on their first call and
// return only the path after that. Both point benchmarks ask for FrameTime(f), which has to agree
// with the sampling GridArchive writes, and both count 120,000 bytes a frame, so their rates
// compare directly.
constexpr int kFrames = 1000;
// Seconds per frame, and also the time of the first sample: sample 0 lies at 1/24 s, not at 0.
constexpr double kFrame = 1.0 / 24.0;

std::string TempPath(const char* name)
{
    // The null test has to come before *folder; an unset and an empty TMPDIR both give /tmp.
    const char* folder = getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + name;
}

// A grid mesh "grid" of side × side points, with frames point samples.
std::string GridArchive(int side, int frames)
{
    Writer writer;
    const uint32_t sampling = writer.AddSampling(kFrame, {kFrame});
    Writer::Object top;
    Writer::Object& mesh =
        top.Add({"grid", "schema=AbcGeom_PolyMesh_v1;schemaObjTitle=AbcGeom_PolyMesh_v1:.geom", {}, {}});
    Writer::Property& geom = mesh.properties.Add(Writer::Compound(".geom"));
    std::vector<std::string> positions;
    for (int f = 0; f < frames; ++f) {
        std::vector<float> points;
        points.reserve(size_t(side) * size_t(side) * 3);
        for (int i = 0; i < side * side; ++i) {
            // Points run row by row: with side 100, i = 205 is x = 5, y = 2. The face indices
            // below rely on this order.
            const float x = static_cast<float>(i % side), y = static_cast<float>(i / side);
            points.insert(points.end(), {x, y, std::sin(0.1f * x + 0.05f * static_cast<float>(f))});
        }
        positions.push_back(Writer::Pack(points));
    }
    std::vector<int32_t> indices, counts;
    // Stopping one short of side in both directions leaves (side - 1) squared faces: 9,801 for
    // side 100.
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            // With side 100, x = 2 and y = 1, p is 102 and the face is 102, 103, 203, 202, once
            // around the square.
            const int32_t p = y * side + x;
            indices.insert(indices.end(), {p, p + 1, p + side + 1, p + side});
            counts.push_back(4);
        }
    // Only P takes the sampling and a block per frame; the face arrays hold a single sample, as
    // the topology is constant.
    geom.Add(Writer::Array("P", VykAbcPod::Float32, 3, std::move(positions), "geoScope=vtx", sampling));
    geom.Add(Writer::Array(".faceIndices", VykAbcPod::Int32, 1, {Writer::Pack(indices)}));
    geom.Add(Writer::Array(".faceCounts", VykAbcPod::Int32, 1, {Writer::Pack(counts)}));
    return writer.Write(top);
}

const std::string& AnimatedPath()
{
    static const std::string path = [] {
        const std::string file = TempPath("vyk_alembic_import_bench.abc");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a reader can open it.
        std::ofstream(file, std::ios::binary) << GridArchive(100, kFrames);
        return file;
    }();
    return path;
}

const std::string& LargePath()
{
    static const std::string path = [] {
        const std::string file = TempPath("vyk_alembic_import_bench_1m.abc");
        // 1,001 points a side give 1,000 by 1,000 faces, the count BM_ImportAMillionFaces checks.
        std::ofstream(file, std::ios::binary) << GridArchive(1001, 1);
        return file;
    }();
    return path;
}

VykTime FrameTime(int frame)
{
    VykTime time;
    // Frame 0 is at 1/24 s and frame 999 at 1000/24 s, about 41.67 s.
    time.SetSecondDouble(kFrame * (frame + 1));
    return time;
}

// Every frame's points through the cache the import bound to the mesh.
void BM_ReadPointsThroughTheImportedCache(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "scene");
    {
        // The archive object ends with this block, so the reads below go through what the import
        // left in the scene.
        VykAlembicArchive archive(true);
        if (!archive.Open(AnimatedPath().c_str(), 1) || !archive.ImportScene(scene))
            state.SkipWithError("the import failed");
    }
    // Relies on the grid being the root's first child and the vertex cache its first deformer; the
    // static_cast below does not check the type.
    VykMesh* mesh = scene->GetRootNode()->GetChild(0)->GetMesh();
    VykCache* cache = static_cast<VykVertexCacheDeformer*>(mesh->GetDeformer(0))->GetCache();
    cache->OpenFileForRead();
    // The channel name joins the object path and the property name that GridArchive wrote.
    const int channel = cache->GetChannelIndex("/grid[P]");
    int64_t bytes = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            float* buffer = nullptr;
            unsigned int count = 0;
            if (!cache->Read(&buffer, count, FrameTime(f), unsigned(channel)))
                state.SkipWithError("a frame did not read");
            benchmark::DoNotOptimize(buffer);
            // count is taken as floats: 10,000 points are 30,000 floats, or 120,000 bytes.
            bytes += int64_t(count) * 4;
        }
    }
    state.SetBytesProcessed(bytes);
    cache->CloseFile();
    manager->Destroy();
}
BENCHMARK(BM_ReadPointsThroughTheImportedCache)->Unit(benchmark::kMillisecond);

// The same samples read by the reading layer into one sample object.
void BM_ReadPointsThroughTheReadingLayer(benchmark::State& state)
{
    vykabc::IFactory factory;
    const vykabc::IArchive archive = factory.getArchive(AnimatedPath());
    const vykabc::IPolyMesh mesh(archive.getTop().getChild("grid"));
    const vykabc::IArrayProperty& positions = mesh.getSchema().getPositionsProperty();
    VykAbcSample sample;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            // Selecting by time, not by index, asks the same question as the cache benchmark does.
            if (!positions.get(sample, vykabc::ISampleSelector(FrameTime(f).GetSecondDouble())))
                state.SkipWithError("a frame did not read");
            benchmark::DoNotOptimize(sample.storage.data());
            bytes += int64_t(sample.elementCount) * 12;
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadPointsThroughTheReadingLayer)->Unit(benchmark::kMillisecond);

// Opening and importing a mesh of 1,000,000 quadrangles into a new scene.
void BM_ImportAMillionFaces(benchmark::State& state)
{
    // Fetched before the loop so that writing the file is not timed.
    const std::string& path = LargePath();
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        VykScene* scene = VykScene::Create(manager, "scene");
        state.ResumeTiming();
        {
            // The inner block puts the archive's destruction inside the timing too.
            VykAlembicArchive archive(true);
            if (!archive.Open(path.c_str(), 1) || !archive.ImportScene(scene))
                state.SkipWithError("the import failed");
        }
        state.PauseTiming();
        if (scene->GetRootNode()->GetChild(0)->GetMesh()->GetPolygonCount() != 1000000)
            state.SkipWithError("faces are missing");
        manager->Destroy();
        // The clock must run again before the iteration ends, as the library stops it itself after
        // the last one.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportAMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace vyk_alembic_import_bench
