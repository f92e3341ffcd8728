// Reading an animated mesh of 10,000 points over 1,000 frames (written once
// by the test writer to the temporary folder): opening the archive, and
// reading every frame through the mesh schema (positions, face indices and
// counts, with every face checked) against reading the same blocks of the
// same file with plain positional reads.
#include "tests/support/alembic/VykAbcTestWriter.h"

#include "components/alembic/abc/VykAbcFactory.h"
#include "components/alembic/geom/VykAbcPolyMesh.h"
#include "components/alembic/ogawa/VykOgawaArchive.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vyk_alembic_read_bench {

// Writes one waving grid to disk and compares the mesh schema's cost of reading it with that of
// bare file reads. ArchivePath creates the file on its first call, and FrameRanges walks the
// container once to find where the blocks lie. The schema benchmark and the positional one both
// open the file once per iteration and then go through kFrames frames, so their times cover the
// same span of work. FrameRanges finds blocks by child number, so it depends on the order in which
// ArchivePath adds the properties.
constexpr int kFrames = 1000;
constexpr int kSide = 100; // 10,000 points

const std::string& ArchivePath()
{
    // The static local runs the lambda once per process; benchmarks call this before their timed
    // loops so that the writing stays untimed.
    static const std::string path = [] {
        const char* folder = getenv("TMPDIR");
        std::string file = std::string(folder && *folder ? folder : "/tmp") + "/vyk_alembic_read_bench.abc";
        using Writer = VykAbcTestWriter;
        Writer writer;
        const uint32_t frames = writer.AddSampling(1.0 / 24.0, {1.0 / 24.0});
        Writer::Object top;
        Writer::Object& mesh =
            top.Add({"wave", "schema=AbcGeom_PolyMesh_v1;schemaObjTitle=AbcGeom_PolyMesh_v1:.geom", {}, {}});
        Writer::Property& geom = mesh.properties.Add(Writer::Compound(".geom"));
        std::vector<std::string> positions;
        for (int f = 0; f < kFrames; ++f) {
            std::vector<float> points;
            for (int i = 0; i < kSide * kSide; ++i) {
                const float x = static_cast<float>(i % kSide), y = static_cast<float>(i / kSide);
                // Only z depends on f, so the positions change from frame to frame while the grid
                // and its faces stay the same.
                points.insert(points.end(), {x, y, std::sin(0.1f * x + 0.05f * static_cast<float>(f))});
            }
            positions.push_back(Writer::Pack(points));
        }
        std::vector<int32_t> indices, counts;
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                // With x = 2 and y = 1, p is 102 and the face is 102, 103, 203, 202.
                const int32_t p = y * kSide + x;
                indices.insert(indices.end(), {p, p + 1, p + kSide + 1, p + kSide});
                counts.push_back(4);
            }
        // The order of these three calls matters: FrameRanges opens P, .faceIndices and
        // .faceCounts as children 0, 1 and 2 of the geometry group.
        geom.Add(Writer::Array("P", VykAbcPod::Float32, 3, std::move(positions), "geoScope=vtx", frames));
        geom.Add(Writer::Array(".faceIndices", VykAbcPod::Int32, 1, {Writer::Pack(indices)}));
        geom.Add(Writer::Array(".faceCounts", VykAbcPod::Int32, 1, {Writer::Pack(counts)}));
        std::ofstream(file, std::ios::binary) << writer.Write(top);
        return file;
    }();
    return path;
}

// The byte ranges one frame's read touches: its positions block and the
// shared face index and count blocks, located through the container layer.
struct Ranges {
    // Pairs of byte position in the file and size in bytes, one per stored positions block.
    std::vector<std::pair<uint64_t, uint64_t>> positions;
    std::pair<uint64_t, uint64_t> indices, counts;
};

const Ranges& FrameRanges()
{
    static const Ranges ranges = [] {
        Ranges out;
        auto archive = VykOgawaArchive::OpenFile(ArchivePath().c_str(), nullptr);
        VykOgawaGroup top, mesh, compound, geom, property;
        VykOgawaData data;
        // In the Ogawa layout the root's child 2 is the top object. An object's child 0 holds its
        // properties and its child objects start at 1, hence 1 for the mesh and 0 for its
        // compound.
        archive->OpenGroup(archive->Root(), 2, top, nullptr);
        archive->OpenGroup(top, 1, mesh, nullptr);
        archive->OpenGroup(mesh, 0, compound, nullptr);
        archive->OpenGroup(compound, 0, geom, nullptr);
        archive->OpenGroup(geom, 0, property, nullptr);
        // An array property stores two children per sample, the data and then its dimensions, so
        // the step of 2 visits the data blocks only.
        for (size_t i = 0; i < property.ChildCount(); i += 2) {
            archive->OpenData(property, i, data, nullptr);
            out.positions.emplace_back(data.Position(), data.Size());
        }
        // Reuses property for the two face arrays, so it has to follow the positions loop. They
        // have one sample each, found at child 0.
        for (auto [index, range] : {std::pair{size_t(1), &out.indices}, std::pair{size_t(2), &out.counts}}) {
            archive->OpenGroup(geom, index, property, nullptr);
            archive->OpenData(property, 0, data, nullptr);
            *range = {data.Position(), data.Size()};
        }
        return out;
    }();
    return ranges;
}

void BM_OpenArchive(benchmark::State& state)
{
    const std::string& path = ArchivePath();
    for (auto _ : state) {
        vykabc::IFactory factory;
        vykabc::IArchive archive = factory.getArchive(path);
        vykabc::IPolyMesh mesh(archive.getTop().getChild("wave"));
        // Using a value from the schema keeps the opening work from being optimised away.
        benchmark::DoNotOptimize(mesh.getSchema().getNumSamples());
    }
}
BENCHMARK(BM_OpenArchive)->Unit(benchmark::kMicrosecond);

// state.range(0): 1 reads every frame into one sample (which keeps the
// faces, since they never change), 0 into a new sample each time (which
// reads and checks them again).
void BM_ReadEveryFrameThroughTheMeshSchema(benchmark::State& state)
{
    const std::string& path = ArchivePath();
    int64_t bytes = 0;
    for (auto _ : state) {
        vykabc::IFactory factory;
        vykabc::IArchive archive = factory.getArchive(path);
        vykabc::IPolyMesh mesh(archive.getTop().getChild("wave"));
        const vykabc::IPolyMeshSchema& schema = mesh.getSchema();
        // Made anew in each iteration, so even the keeping case reads the faces once per pass over
        // the frames.
        vykabc::IPolyMeshSchema::Sample kept;
        for (int f = 0; f < kFrames; ++f) {
            // Constructed in both cases, so the two differ only in which sample is filled.
            vykabc::IPolyMeshSchema::Sample fresh;
            vykabc::IPolyMeshSchema::Sample& sample = state.range(0) ? kept : fresh;
            if (!schema.get(sample, vykabc::ISampleSelector(vykabc::index_t(f))))
                state.SkipWithError("a frame did not read");
            // Counts what the sample holds: 120,000 + 156,816 + 39,204 = 316,020 bytes a frame.
            // With kept faces these bytes still count on every frame, so compare times rather than
            // rates between the two cases.
            bytes += static_cast<int64_t>(sample.getNumPositions() * 12 + sample.getNumFaceIndices() * 4 +
                                          sample.getNumFaces() * 4);
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadEveryFrameThroughTheMeshSchema)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick: the same bytes fetched with no decoding and no face checks.
void BM_ReadTheSameRangesWithPositionalReads(benchmark::State& state)
{
    // Located before the loop, so walking the container is not timed.
    const Ranges& ranges = FrameRanges();
    // Kept across frames and iterations, so resize allocates only when a block is larger than
    // those before it.
    std::vector<char> positions, indices, counts;
    int64_t bytes = 0;
    for (auto _ : state) {
        int64_t size = 0;
        FILE* file = VykPlatformOpenRegularFile(ArchivePath().c_str(), &size);
        for (int f = 0; f < kFrames; ++f) {
            // A frame beyond the stored positions blocks falls back to block 0, which keeps the
            // index in range.
            const auto& p = ranges.positions[static_cast<size_t>(f) < ranges.positions.size() ? f : 0];
            positions.resize(p.second);
            indices.resize(ranges.indices.second);
            counts.resize(ranges.counts.second);
            VykPlatformReadFileAt(file, static_cast<int64_t>(p.first), positions.data(), p.second);
            // The faces are read again on every frame, which matches the fresh-sample case of the
            // schema benchmark.
            VykPlatformReadFileAt(file, static_cast<int64_t>(ranges.indices.first), indices.data(), indices.size());
            VykPlatformReadFileAt(file, static_cast<int64_t>(ranges.counts.first), counts.data(), counts.size());
            benchmark::DoNotOptimize(positions.data());
            bytes += static_cast<int64_t>(positions.size() + indices.size() + counts.size());
        }
        fclose(file);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadTheSameRangesWithPositionalReads)->Unit(benchmark::kMillisecond);

} // namespace vyk_alembic_read_bench
