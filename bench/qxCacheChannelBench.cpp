// Channel caches of 1,000 frames of 10,000-point "FloatVectorArray" samples,
// one file and one file per frame, against fwrite/fread of the same bytes in
// the same run: writing, reading every frame in order, and reading one frame
// at random (the cache having read the file once before).
#include "components/iff/qxIffSearch.h"
#include "components/qx/qxcache/qxCache.h"
#include "components/qx/qxcache/qxCacheDataType.h"
#include "components/qx/qxcache/qxCacheFileIffIO.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace qx_cache_channel_bench {

constexpr int kFrames = 1000;
constexpr int kPoints = 10000;
constexpr int kTicks = 250;
// Three floats of four bytes per point: 120,000 bytes a frame and 120,000,000 for the 1,000
// frames.
constexpr int64_t kFrameBytes = int64_t(kPoints) * 12;

// The folders this run made, removed when it ends: each holds hundreds of
// megabytes of frames.
struct qxBenchFolders
{
    std::vector<std::string> made;
    // The error_code overload reports failures without throwing, so one folder that cannot be
    // removed neither ends the program from a destructor nor keeps the others from being tried.
    ~qxBenchFolders()
    {
        std::error_code ignored;
        for (const std::string& folder : made)
            std::filesystem::remove_all(folder, ignored);
    }
};

// Returns the path with its trailing slash, which StdioName relies on when it appends a file name
// directly.
std::string Folder(const char* name)
{
    static qxBenchFolders folders;
    const std::string folder =
        qxIffTempDirectory() + "/" + name + "-" + std::to_string(VykPlatformProcessId()) + "/";
    // create_directories returns true only if it made the folder. A folder asked for again by a
    // later benchmark is therefore listed once, and one that was there before the run is not
    // removed.
    if (std::filesystem::create_directories(folder))
        folders.made.push_back(folder);
    return folder;
}

// One frame of 30,000 floats, rising from 0 to 29.999. Every frame of every file is written from
// this same array, so preparing data costs nothing inside the timed loops.
const std::vector<float>& Points()
{
    static const std::vector<float> points = [] {
        std::vector<float> values(size_t(kPoints) * 3);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float(i) * 0.001f;
        return values;
    }();
    return points;
}

qxString Text(const std::string& text)
{
    return qxString(text.c_str(), qxString::kUtf8);
}

// Writes the cache; its folder is kept for the read benchmarks.
void WriteCache(const std::string& folder, int32_t type)
{
    qxCache* cache = qxCache::Create();
    cache->SetDirectory(Text(folder));
    cache->SetBaseName(qxString(u"bench"));
    cache->SetCacheType(type);
    cache->SetFormat(qxString(u"mcx"));
    cache->SetFileIO(new qxCacheFileIffIO(qxCacheFileIO::kWrite, qxString(u"mcx")));
    // Only the single-file cache is opened here, with its header written ahead of the first frame.
    // For one file per frame this function opens nothing itself and leaves the files to the frame
    // calls below.
    if (type == qxCacheTypeOneFile) {
        cache->GetFileIO()->Open(cache->GetDataFileName());
        cache->GetFileIO()->WriteHeader(qxString(u"0.1"), 0, 1);
    }
    int32_t index = 0;
    cache->AddChannel(qxString(u"pts"), qxString(u"Points"), qxCacheFloatVectorArray, index);
    for (int f = 0; f < kFrames; ++f) {
        cache->BeginFrame(f * kTicks);
        // Samples are addressed by time and not by frame number: frame 3 is written at 750, the
        // last one at 249,750. The readers must use the same multiples. The count is in points,
        // not floats.
        cache->WriteChannel(0, f * kTicks, Points().data(), kPoints);
        cache->EndFrame();
    }
    // The single file is still open after the last frame; in the other mode a file may or may not
    // be, hence the test.
    if (cache->GetFileIO()->IsOpen())
        cache->GetFileIO()->Close();
    // OpenCache learns the cache type and format from this description, so a cache cannot be read
    // back before it is written.
    cache->WriteDescription();
    cache->Release();
}

// The caller owns the returned cache and must call Release on it. The description has to be read
// first, because the format given to the file reader and the choice to open a single data file
// both come from it.
qxCache* OpenCache(const std::string& folder)
{
    qxCache* cache = qxCache::Create();
    cache->ReadDescription(qxString(u"bench"), Text(folder));
    cache->SetFileIO(new qxCacheFileIffIO(qxCacheFileIO::kRead, cache->GetFormat()));
    if (cache->GetCacheType() == qxCacheTypeOneFile)
        cache->GetFileIO()->Open(cache->GetDataFileName());
    return cache;
}

// Gives raw.bin for the single file, whatever the frame, and raw7.bin for frame 7 otherwise. The
// names differ from the cache's base name, so both kinds of file can share a folder.
std::string StdioName(const std::string& folder, int32_t type, int frame)
{
    return folder + (type == qxCacheTypeOneFile ? std::string("raw.bin") : "raw" + std::to_string(frame) + ".bin");
}

void WriteStdio(const std::string& folder, int32_t type)
{
    std::FILE* out = nullptr;
    for (int f = 0; f < kFrames; ++f) {
        // With one file the handle stays set after the first frame, so later frames append to it.
        // With one file per frame it is cleared after each write, which makes the next frame open
        // its own.
        if (!out)
            out = std::fopen(StdioName(folder, type, f).c_str(), "wb");
        std::fwrite(Points().data(), 1, size_t(kFrameBytes), out);
        if (type != qxCacheTypeOneFile) {
            std::fclose(out);
            out = nullptr;
        }
    }
    if (out)
        std::fclose(out);
}

void CacheWrite(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    const std::string folder = Folder(type == 1 ? "cache-one" : "cache-frames");
    // Each iteration writes the whole cache again into the same folder, including the channel
    // setup and the description, and all of that is timed.
    for (auto _ : state)
        WriteCache(folder, type);
    state.SetBytesProcessed(state.iterations() * kFrames * kFrameBytes);
}

void StdioWrite(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    const std::string folder = Folder(type == 1 ? "cache-one" : "cache-frames");
    for (auto _ : state)
        WriteStdio(folder, type);
    state.SetBytesProcessed(state.iterations() * kFrames * kFrameBytes);
}

void CacheRead(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    const std::string folder = Folder(type == 1 ? "cache-one" : "cache-frames");
    // Writes the input before the timed loop, so the benchmark does not depend on CacheWrite
    // having run.
    WriteCache(folder, type);
    std::vector<float> values(size_t(kPoints) * 3);
    for (auto _ : state) {
        // A new cache per iteration puts reading the description and opening the file into the
        // measured time, and nothing this object learned carries over to the next pass.
        qxCache* cache = OpenCache(folder);
        for (int f = 0; f < kFrames; ++f) {
            int32_t found = 0;
            if (!cache->ReadSample(0, f * kTicks, kPoints, values.data(), found))
                state.SkipWithError("read failed");
        }
        cache->Release();
    }
    state.SetBytesProcessed(state.iterations() * kFrames * kFrameBytes);
}

void StdioRead(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    const std::string folder = Folder(type == 1 ? "cache-one" : "cache-frames");
    WriteStdio(folder, type);
    std::vector<float> values(size_t(kPoints) * 3);
    for (auto _ : state) {
        std::FILE* in = nullptr;
        for (int f = 0; f < kFrames; ++f) {
            // A single file is opened once, and each fread goes on where the last one ended, so
            // frames in order need no seek.
            if (!in)
                in = std::fopen(StdioName(folder, type, f).c_str(), "rb");
            if (std::fread(values.data(), 1, size_t(kFrameBytes), in) != size_t(kFrameBytes))
                state.SkipWithError("read failed");
            if (type != qxCacheTypeOneFile) {
                std::fclose(in);
                in = nullptr;
            }
        }
        if (in)
            std::fclose(in);
    }
    state.SetBytesProcessed(state.iterations() * kFrames * kFrameBytes);
}

void CacheRandomFrame(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    const std::string folder = Folder(type == 1 ? "cache-one" : "cache-frames");
    WriteCache(folder, type);
    qxCache* cache = OpenCache(folder);
    std::vector<float> values(size_t(kPoints) * 3);
    int32_t found = 0;
    // Reads every frame once outside the timing, so the loop below measures single reads from a
    // cache object that has already been through the whole file.
    for (int f = 0; f < kFrames; ++f)
        cache->ReadSample(0, f * kTicks, kPoints, values.data(), found);
    // The same fixed seed as in StdioRandomFrame, so both ask for the same sequence of frames.
    std::mt19937 random(7);
    for (auto _ : state) {
        const int f = int(random() % kFrames);
        if (!cache->ReadSample(0, f * kTicks, kPoints, values.data(), found))
            state.SkipWithError("read failed");
    }
    cache->Release();
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

void StdioRandomFrame(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    const std::string folder = Folder(type == 1 ? "cache-one" : "cache-frames");
    WriteStdio(folder, type);
    std::vector<float> values(size_t(kPoints) * 3);
    // Null in the mode with one file per frame, where each timed read then includes opening and
    // closing its file. The single file is opened once, outside the timing.
    std::FILE* one = type == qxCacheTypeOneFile ? std::fopen(StdioName(folder, type, 0).c_str(), "rb") : nullptr;
    std::mt19937 random(7);
    for (auto _ : state) {
        const int f = int(random() % kFrames);
        std::FILE* in = one ? one : std::fopen(StdioName(folder, type, f).c_str(), "rb");
        // Frames lie end to end without headers, so frame f starts at f * 120,000; the last one
        // starts at 119,880,000.
        if (one)
            std::fseek(in, long(f * kFrameBytes), SEEK_SET);
        if (std::fread(values.data(), 1, size_t(kFrameBytes), in) != size_t(kFrameBytes))
            state.SkipWithError("read failed");
        if (!one)
            std::fclose(in);
    }
    if (one)
        std::fclose(one);
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// Argument: 1 one file, 2 one file per frame.
BENCHMARK(CacheWrite)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(StdioWrite)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(CacheRead)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(StdioRead)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// One iteration reads one frame here instead of a thousand, hence microseconds. Real time is used
// so that waiting on the disk counts, which processor time would leave out.
BENCHMARK(CacheRandomFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(StdioRandomFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

} // namespace qx_cache_channel_bench
