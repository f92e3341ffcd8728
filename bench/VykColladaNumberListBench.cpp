// The COLLADA number lists on large arrays: the reader's block-at-a-time
// parsing (VykColladaNumberList) against std::from_chars and strtod/strtol on
// the same text, a float_array of decimals and a <p> of indices.
#include "vyksdk/formats/collada/VykColladaNumberList.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace vyk_collada_number_list_bench {

// The text builder, the value buffers and the expected count passed to Finish all take this one
// constant, so a change here keeps the three in step.
constexpr size_t kDoubles = 1000000;
// Three million indices are the corners of one million triangles.
constexpr size_t kInts = 3000000;

// Decimals as exporters write them: six places, signs mixed.
const std::string& DecimalText()
{
    // Built on the first call, which each benchmark makes ahead of its timed loop, and kept for
    // the rest of the run. The fixed seed gives all three double parsers the same text.
    static const std::string text = [] {
        std::mt19937 random(3);
        std::uniform_real_distribution<double> value(-100.0, 100.0);
        std::string made;
        char number[32];
        for (size_t i = 0; i < kDoubles; ++i) {
            // The separator goes before each number but the first, so the text has no blank at
            // either end. The longest piece, a blank and -100.000000, is 12 characters and fits
            // the buffer; snprintf's return value leaves out the terminator, so append takes just
            // the digits.
            const int length = std::snprintf(number, sizeof number, i ? " %.6f" : "%.6f", value(random));
            made.append(number, static_cast<size_t>(length));
        }
        return made;
    }();
    return text;
}

// Triangle corner indices into a mesh of points points: 10,000 (up to four
// digits) or 100,000 (mostly five).
const std::string& IndexText(int64_t points)
{
    // One slot for up to 10,000 points and one for more. A slot keeps the text of the first size
    // that filled it, so two sizes on the same side of the limit would share a text; a further
    // size needs a slot of its own.
    static std::string texts[2];
    std::string& text = texts[points > 10000];
    if (text.empty()) {
        std::mt19937 random(5);
        for (size_t i = 0; i < kInts; ++i) {
            if (i)
                text += ' ';
            // The remainder lies between 0 and points - 1: 10,000 points give 0 to 9999.
            text += std::to_string(random() % static_cast<uint32_t>(points));
        }
    }
    return text;
}

// std::from_chars does not pass over leading blanks as strtod and strtol do, so its loops call
// this before each number.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Checks the count left by the last iteration, since the parsers start their count again in each
// one. The byte rate counts the whole text per iteration, which makes parsers on the same text
// comparable.
template <class T>
void Finish(benchmark::State& state, const std::string& text, const std::vector<T>& values, size_t count, size_t expected)
{
    if (count != expected)
        state.SkipWithError("the text was not read whole");
    benchmark::DoNotOptimize(values.data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DoublesNumberList(benchmark::State& state)
{
    const std::string& text = DecimalText();
    std::vector<double> values(kDoubles);
    size_t count = 0;
    for (auto _ : state) {
        // A new list per iteration starts again at the beginning of the text; the buffer is
        // allocated outside the loop, so its cost is not timed.
        VykColladaNumberList list(text.c_str(), text.size());
        count = list.ReadDoubles(values.data(), values.size());
    }
    Finish(state, text, values, count, kDoubles);
}
BENCHMARK(BM_DoublesNumberList)->Unit(benchmark::kMillisecond);

void BM_DoublesFromChars(benchmark::State& state)
{
    const std::string& text = DecimalText();
    std::vector<double> values(kDoubles);
    size_t count = 0;
    for (auto _ : state) {
        const char* p = text.data();
        const char* const end = p + text.size();
        // Without this reset the second iteration would find the buffer already full and time an
        // empty loop.
        count = 0;
        while (count < values.size()) {
            while (p < end && IsBlank(*p))
                ++p;
            // At the end of the text the range is empty and from_chars returns invalid_argument,
            // so a text that is too short ends the loop here and shows up as a low count in
            // Finish.
            const auto [next, error] = std::from_chars(p, end, values[count]);
            if (error != std::errc())
                break;
            p = next;
            ++count;
        }
    }
    Finish(state, text, values, count, kDoubles);
}
BENCHMARK(BM_DoublesFromChars)->Unit(benchmark::kMillisecond);

void BM_DoublesStrtod(benchmark::State& state)
{
    const std::string& text = DecimalText();
    std::vector<double> values(kDoubles);
    size_t count = 0;
    for (auto _ : state) {
        // strtod takes no end pointer and stops at the terminator, hence c_str.
        const char* p = text.c_str();
        count = 0;
        while (count < values.size()) {
            char* next = nullptr;
            values[count] = std::strtod(p, &next);
            // strtod leaves next at p when it converts nothing, which is the sign that the text
            // has run out.
            if (next == p)
                break;
            p = next;
            ++count;
        }
    }
    Finish(state, text, values, count, kDoubles);
}
BENCHMARK(BM_DoublesStrtod)->Unit(benchmark::kMillisecond);

void BM_IndicesNumberList(benchmark::State& state)
{
    const std::string& text = IndexText(state.range(0));
    std::vector<int32_t> values(kInts);
    size_t count = 0;
    for (auto _ : state) {
        VykColladaNumberList list(text.c_str(), text.size());
        count = list.ReadInts(values.data(), values.size());
    }
    Finish(state, text, values, count, kInts);
}
// The two arguments fall into different slots of IndexText, so each gets a text of its own.
BENCHMARK(BM_IndicesNumberList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IndicesFromChars(benchmark::State& state)
{
    const std::string& text = IndexText(state.range(0));
    std::vector<int32_t> values(kInts);
    size_t count = 0;
    for (auto _ : state) {
        const char* p = text.data();
        const char* const end = p + text.size();
        count = 0;
        while (count < values.size()) {
            while (p < end && IsBlank(*p))
                ++p;
            const auto [next, error] = std::from_chars(p, end, values[count]);
            if (error != std::errc())
                break;
            p = next;
            ++count;
        }
    }
    Finish(state, text, values, count, kInts);
}
BENCHMARK(BM_IndicesFromChars)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IndicesStrtol(benchmark::State& state)
{
    const std::string& text = IndexText(state.range(0));
    std::vector<int32_t> values(kInts);
    size_t count = 0;
    for (auto _ : state) {
        const char* p = text.c_str();
        count = 0;
        while (count < values.size()) {
            char* next = nullptr;
            // strtol returns a long; the indices stay below 100,000, so the narrowing loses
            // nothing.
            values[count] = static_cast<int32_t>(std::strtol(p, &next, 10));
            if (next == p)
                break;
            p = next;
            ++count;
        }
    }
    Finish(state, text, values, count, kInts);
}
BENCHMARK(BM_IndicesStrtol)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace vyk_collada_number_list_bench
