// Costs of VykString assignment and appending: in-place rewrites of equal
// length, reallocating assignments, and appends that reallocate every time.
#include "vyksdk/foundation/VykString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace vyk_string_bench {

// Both names are 14 characters long, so swapping one for the other never changes the length.
const char* const kNames[2] = {"Transform_0001", "Transform_0002"};
// Lengths 4 and 20, so each swap changes the length.
const char* const kMixed[2] = {"Mesh", "Transform_0002_Shape"};

void AssignSameLength(benchmark::State& state)
{
    VykString s(kNames[0]);
    size_t i = 0;
    for (auto _ : state) {
        // The index goes 1, 0, 1, so each assignment brings text that differs from what s holds.
        s = kNames[++i & 1];
        benchmark::DoNotOptimize(s.Buffer());
    }
}
BENCHMARK(AssignSameLength);

void AssignOtherLength(benchmark::State& state)
{
    VykString s(kMixed[0]);
    size_t i = 0;
    for (auto _ : state) {
        s = kMixed[++i & 1];
        benchmark::DoNotOptimize(s.Buffer());
    }
}
BENCHMARK(AssignOtherLength);

void CopyAssign(benchmark::State& state)
{
    const VykString source(std::string(static_cast<size_t>(state.range(0)), 'x').c_str());
    for (auto _ : state) {
        // A fresh target per iteration keeps every assignment going into an empty string; its
        // construction and destruction are timed too.
        VykString copy;
        copy = source;
        benchmark::DoNotOptimize(copy.Buffer());
    }
}
BENCHMARK(CopyAssign)->Arg(8)->Arg(256);

void AppendPieces(benchmark::State& state)
{
    const int pieces = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Starting empty bounds the growth: 16 pieces end at 80 characters, 256 at 1280.
        VykString s;
        for (int i = 0; i < pieces; ++i)
            s += "part|";
        benchmark::DoNotOptimize(s.Buffer());
    }
    // Counts appends, so the rates of the two sizes compare directly.
    state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(AppendPieces)->Arg(16)->Arg(256);

void ConcatenateNameParts(benchmark::State& state)
{
    const VykString space("Model");
    for (auto _ : state) {
        // Evaluated left to right from a VykString, so each + takes the previous result.
        VykString name = space + "::" + kNames[0] + 7;
        benchmark::DoNotOptimize(name.Buffer());
    }
}
BENCHMARK(ConcatenateNameParts);

void ReplaceAllPercent(benchmark::State& state)
{
    const VykString source("100% of 50% is 50%, and 10% more");
    for (auto _ : state) {
        // Copied anew, since a second pass over the same string would double its four signs again.
        VykString s(source);
        s.ReplaceAll("%", "%%");
        benchmark::DoNotOptimize(s.Buffer());
    }
}
BENCHMARK(ReplaceAllPercent);

} // namespace vyk_string_bench
