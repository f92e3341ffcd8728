// Opening and walking ASCII files as the ASCII fuzz target does: the slow
// input the fuzzer once reported, and generated files of growing size, some
// built to reach blocks again and again. The bytes per second must stay flat
// as the files grow.
#include "fuzz/VykFieldAsciiWalk.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vyk_field_ascii_walk_bench {

std::string ReadFixture(const char* name)
{
    const std::filesystem::path path = std::filesystem::path(VYK_BENCH_DATA_DIR) / "vykfield" / name;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Run(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        vyk_field_ascii_walk::OpenAndWalk(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void SlowWalkFixture(benchmark::State& state)
{
    static const std::string text = ReadFixture("ascii-slow-walk.bin");
    if (text.empty()) {
        state.SkipWithError("fixture not found");
        return;
    }
    Run(state, text);
}
BENCHMARK(SlowWalkFixture)->Unit(benchmark::kMicrosecond);

// n fields whose block starts with a ";" on the line of its "{": the
// nested level must end where its parent saw it end, not run on as if a
// comment had hidden its "}".
void CommentAfterBrace(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "F" + std::to_string(i) + ": {; *1 {\n\ta: 1\n} }\n";
    Run(state, text);
}
BENCHMARK(CommentAfterBrace)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond);

// A block holding n fields, each with an offset that names the block's own
// start again and an array value that names one array block again: refused.
void LeadingBackOffsets(benchmark::State& state)
{
    std::string text = "Root: {\n";
    const size_t banner = sizeof(vyk_field_ascii_walk::kBanner) - 1;
    const std::string self = std::to_string(banner + text.size()) + "@";
    text += "\tArr: *3 {\n\t\ta: 1,2,3\n\t} \n";
    const std::string array = std::to_string(banner + text.find("*3 {") + 4);
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "\tF" + std::to_string(i) + ": " + self + ", *3@" + array + "\n";
    text += "}\n";
    Run(state, text);
}
BENCHMARK(LeadingBackOffsets)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond);

// A well-formed file of n nodes, each a block three levels deep with an
// array and a few values at every level.
void WellFormed(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) {
        text += "Node: \"Model::n" + std::to_string(i) + "\", 1, 2.5 {\n";
        text += "\tProps: *4 {\n\t\ta: 1,2,3,4\n\t} {\n";
        text += "\t\tP: \"Lcl\", 0, 0, 0 {\n\t\t\tV: *3 {\n\t\t\t\ta: 0.5,1.5,2.5\n\t\t\t} \n\t\t}\n";
        text += "\t}\n}\n";
    }
    Run(state, text);
}
BENCHMARK(WellFormed)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond);

} // namespace vyk_field_ascii_walk_bench
