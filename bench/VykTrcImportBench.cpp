// Imports a generated TRC file of 100 markers over 20,000 frames into a new
// scene, against a floor that reads the same file into one flat array of
// numbers with the foundation's scanner. The import should stay within 4x
// of the floor.
#include "bench/VykBenchReaderImport.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/motion/VykTrcPlugins.h"
#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace vyk_trc_import_bench {

constexpr int kMarkers = 100;
constexpr int kFrames = 20000;

// Written once per process; every twentieth point occluded.
const std::string& TrcPath()
{
    // The static local runs this lambda on the first call only, so both benchmarks of a process
    // read one file. The process id in the name keeps parallel runs apart. An empty string means
    // the file could not be created, and callers must test for it before opening the path.
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/vyk_trc_bench_" +
                           std::to_string(getpid()) + ".trc";
        FILE* file = std::fopen(name.c_str(), "wb");
        if (!file)
            return std::string();
        std::fprintf(file, "PathFileType\t4\t(X/Y/Z)\tbench.trc\t\n"
                           "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\t"
                           "OrigDataStartFrame\tOrigNumFrames\t\n"
                           "120.00\t120.00\t%d\t%d\tmm\t120.00\t1\t%d\t\nFrame#\tTime\t",
                     kFrames, kMarkers, kFrames);
        for (int m = 0; m < kMarkers; ++m)
            std::fprintf(file, "M%03d\t\t\t", m);
        std::fprintf(file, "\n\t\t");
        for (int m = 1; m <= kMarkers; ++m)
            std::fprintf(file, "X%d\tY%d\tZ%d\t", m, m, m);
        std::fprintf(file, "\n\n");
        // Frame numbers start at 1 and times at 0, so f = 120 writes frame 121 at 1.000.
        for (int f = 0; f < kFrames; ++f) {
            std::fprintf(file, "%d\t%.3f", f + 1, f / 120.0);
            for (int m = 0; m < kMarkers; ++m) {
                // The gaps shift by one marker each frame: frame 0 leaves out markers 0, 20, 40,
                // 60 and 80, frame 1 leaves out 19, 39, 59, 79 and 99. Three bare tabs keep the
                // later columns in place.
                if ((f + m) % 20 == 0)
                    std::fprintf(file, "\t\t\t");
                else
                    std::fprintf(file, "\t%.5f\t%.5f\t%.5f", m * 10.0 + f * 0.01, 1000.0 - f * 0.02, m * 0.5 + 0.125);
            }
            std::fprintf(file, " \n");
        }
        std::fclose(file);
        return name;
    }();
    return path;
}

void TrcImport(benchmark::State& state)
{
    // The first call generates the file, so this test also keeps that work out of the import's own
    // measurement.
    if (TrcPath().empty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    VykBenchReaderImport<VykTrcReader>(state, TrcPath().c_str());
}
BENCHMARK(TrcImport)->Unit(benchmark::kMillisecond);

// The floor: the whole file read at once and every number after the header
// lines scanned into one array.
void TrcNumbersFloor(benchmark::State& state)
{
    if (TrcPath().empty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::vector<char> bytes;
    std::vector<double> numbers;
    for (auto _ : state) {
        FILE* file = std::fopen(TrcPath().c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        // The extra byte holds the terminator written below, on which both strchr and the number
        // loop stop.
        bytes.resize(static_cast<size_t>(size) + 1);
        const size_t read = std::fread(bytes.data(), 1, static_cast<size_t>(size), file);
        std::fclose(file);
        bytes[read] = '\0';
        numbers.clear();
        // An upper bound of 302 numbers a row, 6,040,000 in all. With five markers occluded a row
        // holds 287, so the pushes below need no regrowth.
        numbers.reserve(static_cast<size_t>(kFrames) * (2 + 3 * kMarkers));
        const char* at = bytes.data();
        for (int line = 0; line < 5 && at; ++line) {
            at = std::strchr(at, '\n');
            at = at ? at + 1 : nullptr;
        }
        while (at && *at) {
            double value = 0.0;
            if (const char* end = VykScanDouble(at, value)) {
                numbers.push_back(value);
                at = end;
            } else {
                // Tabs, line ends and other text that does not scan are passed one character at a
                // time; without this step the loop would never end.
                ++at;
            }
        }
        benchmark::DoNotOptimize(numbers.data());
    }
}
BENCHMARK(TrcNumbersFloor)->Unit(benchmark::kMillisecond);

} // namespace vyk_trc_import_bench
