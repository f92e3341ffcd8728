// Imports a generated C3D file (DEC reals) of 100 markers over 20,000 frames
// into a new scene, against a floor that reads the same file's points into
// one flat array of floats with fread and the DEC conversion. The import
// should stay within 4x of the floor.
#include "bench/VykBenchReaderImport.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/motion/VykC3dPlugins.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace vyk_c3d_import_bench {

constexpr int kMarkers = 100;
constexpr int kFrames = 20000;
// Header block, one parameter block, then the points.
constexpr long kDataOffset = 2 * 512;

// A real in the DEC layout: the halves swapped, the exponent two higher.
void DecReal(float value, uint8_t out[4])
{
    uint32_t v = 0;
    std::memcpy(&v, &value, 4);
    if ((v & 0x7FFFFFFF) == 0) {
        std::memset(out, 0, 4);
        return;
    }
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>((v >> 24) + 1);
    out[2] = static_cast<uint8_t>(v);
    out[3] = static_cast<uint8_t>(v >> 8);
}

// Written once per process; every twentieth point not measured.
const std::string& C3dPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/vyk_c3d_bench_" +
                           std::to_string(getpid()) + ".c3d";
        FILE* file = std::fopen(name.c_str(), "wb");
        if (!file)
            return std::string();
        std::vector<uint8_t> bytes(kDataOffset, 0);
        const auto word = [&](size_t at, int value) {
            bytes[at] = static_cast<uint8_t>(value);
            bytes[at + 1] = static_cast<uint8_t>(value >> 8);
        };
        word(0, 0x5002);
        word(2, kMarkers);
        word(6, 1);
        word(8, kFrames);
        DecReal(-1.0f, &bytes[12]);
        word(16, 3);
        word(18, 1);
        DecReal(120.0f, &bytes[20]);
        word(298, 12345);
        // The parameter section: its header and the POINT group.
        const uint8_t section[] = {1, 0x50, 1, 85, 5, 0xFF, 'P', 'O', 'I', 'N', 'T', 3, 0, 0};
        std::memcpy(&bytes[512], section, sizeof(section));
        std::vector<uint8_t> frame(static_cast<size_t>(kMarkers) * 16);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        for (int f = 0; f < kFrames; ++f) {
            for (int m = 0; m < kMarkers; ++m) {
                const bool measured = (f + m) % 20 != 0;
                const float values[4] = {m * 10.0f + f * 0.01f, 1000.0f - f * 0.02f, m * 0.5f + 0.125f,
                                         measured ? 0.0f : -1.0f};
                for (int c = 0; c < 4; ++c)
                    DecReal(values[c], &frame[static_cast<size_t>(m) * 16 + 4 * c]);
            }
            std::fwrite(frame.data(), 1, frame.size(), file);
        }
        std::fclose(file);
        return name;
    }();
    return path;
}

void C3dImport(benchmark::State& state)
{
    if (C3dPath().empty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    VykBenchReaderImport<VykC3dReader>(state, C3dPath().c_str());
}
BENCHMARK(C3dImport)->Unit(benchmark::kMillisecond);

// The floor: the data section read at once and every real converted from
// the DEC layout into one array of floats.
void C3dPointsFloor(benchmark::State& state)
{
    if (C3dPath().empty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::vector<uint8_t> bytes;
    std::vector<float> values;
    for (auto _ : state) {
        FILE* file = std::fopen(C3dPath().c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file) - kDataOffset;
        std::fseek(file, kDataOffset, SEEK_SET);
        bytes.resize(static_cast<size_t>(size));
        const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        values.resize(read / 4);
        for (size_t i = 0; i < values.size(); ++i) {
            const uint8_t* b = &bytes[4 * i];
            uint32_t v = 0;
            if (b[0] | b[1] | b[2] | b[3])
                v = (static_cast<uint32_t>(static_cast<uint8_t>(b[1] - 1)) << 24) | (static_cast<uint32_t>(b[0]) << 16) |
                    (static_cast<uint32_t>(b[3]) << 8) | b[2];
            std::memcpy(&values[i], &v, 4);
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(C3dPointsFloor)->Unit(benchmark::kMillisecond);

} // namespace vyk_c3d_import_bench
