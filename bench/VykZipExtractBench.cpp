// Extracts a 100 MiB archive (100 entries of 1 MiB of text) with the zip
// reader's extraction, against a plain minizip loop writing the same files.
#include "vyksdk/formats/zip/VykZipExtraction.h"

#include <benchmark/benchmark.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace vyk_zip_extract_bench {

namespace fs = std::filesystem;

const std::string& ArchivePath()
{
    // Built on the first call and shared by both benchmarks, so each must call this before its
    // timed loop. An empty string means that the archive could not be created.
    static const std::string path = [] {
        const std::string name = "/tmp/vyk_zip_bench_" + std::to_string(getpid()) + ".zip";
        zipFile zip = zipOpen64(name.c_str(), APPEND_STATUS_CREATE);
        if (!zip)
            return std::string();
        std::string data(1 << 20, ' ');
        uint32_t state = 1;
        for (int entry = 0; entry < 100; ++entry) {
            for (char& c : data) {
                // The generator wraps modulo 2^32 and starts from a fixed value, so each run packs
                // the same text. Its state carries on from entry to entry, which makes the entries
                // differ. The character is picked from the upper bits because the low bits of such
                // a generator repeat after short periods.
                state = state * 1664525u + 1013904223u;
                c = static_cast<char>("0123456789 .,\nabcdef"[(state >> 16) % 20]);
            }
            zip_fileinfo info{};
            // Ten folders of ten files: entry 37 becomes part3/file37.txt, so extraction has to
            // create subfolders too.
            const std::string entryName = "part" + std::to_string(entry / 10) + "/file" + std::to_string(entry) + ".txt";
            zipOpenNewFileInZip(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1);
            zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
        return name;
    }();
    return path;
}

struct ArchiveRemover
{
    ~ArchiveRemover()
    {
        if (!ArchivePath().empty())
            std::remove(ArchivePath().c_str());
    }
} gRemover;

// Both benchmarks write here, so each must empty the folder before its next iteration.
std::string OutFolder()
{
    return "/tmp/vyk_zip_bench_out_" + std::to_string(getpid());
}

void ZipExtract(benchmark::State& state)
{
    const std::string archive = ArchivePath();
    for (auto _ : state) {
        VykZipExtraction extraction;
        extraction.folder = OutFolder();
        if (!extraction.Extract(archive.c_str(), nullptr) || extraction.files.size() != 100)
            state.SkipWithError("extraction failed");
        // Removal is left out of the timing, yet has to happen in every iteration so that the next
        // one creates its files afresh instead of overwriting them.
        state.PauseTiming();
        fs::remove_all(OutFolder());
        state.ResumeTiming();
    }
    // Counts uncompressed bytes, 104,857,600 an iteration, as the minizip loop does, so the two
    // rates compare directly.
    state.SetBytesProcessed(state.iterations() * (int64_t(100) << 20));
}
BENCHMARK(ZipExtract)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same entries through unzOpen / unzReadCurrentFile into fopen'd files.
void PlainMinizipFloor(benchmark::State& state)
{
    const std::string archive = ArchivePath();
    std::vector<char> buffer(8192);
    for (auto _ : state) {
        unzFile zip = unzOpen64(archive.c_str());
        const std::string root = OutFolder();
        fs::create_directories(root);
        // Stepping past the last entry returns a code other than UNZ_OK, which ends the loop.
        for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip)) {
            char name[256];
            unz_file_info64 info;
            unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
            const std::string path = root + "/" + name;
            // Entry names carry a folder part, and fopen does not create folders. The call does
            // nothing once the folder exists.
            fs::create_directories(fs::path(path).parent_path());
            FILE* out = std::fopen(path.c_str(), "wb");
            unzOpenCurrentFile(zip);
            // unzReadCurrentFile returns the bytes it delivered, 0 at the end of the entry and a
            // negative code on an error; the last two both end the copy.
            for (int n; (n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;)
                std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out);
            unzCloseCurrentFile(zip);
            std::fclose(out);
        }
        unzClose(zip);
        state.PauseTiming();
        fs::remove_all(root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t(100) << 20));
}
BENCHMARK(PlainMinizipFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace vyk_zip_extract_bench
