// UTF-8 to UTF-16 and back over 16 MB of mixed text (ASCII, Latin, CJK and
// characters above U+FFFF), beside the run time's mbstowcs and wcstombs under
// C.UTF-8 on the same text.
#include "components/qx/base/utility/qxEncoding.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

namespace qx_encoding_bench {

constexpr size_t kTextBytes = 16 * 1024 * 1024;

// Built once and shared by all four benchmarks. The text ends with the first piece that reaches 16
// MB; the longest piece has 14 bytes, so it runs over by at most 13, and the reserve covers that
// without regrowth.
const std::string& MixedText()
{
    static const std::string text = [] {
        const char* pieces[] = {"cache channel ", "caf\xC3\xA9 ", "\xE6\x97\xA5\xE6\x9C\xAC ", "pts_042 ",
                                "\xF0\x9D\x84\x9E ", "\xC3\xBC\xC3\xB6 ", "frame 250 "};
        std::string out;
        out.reserve(kTextBytes + 64);
        // Since i * 7 is a multiple of 7, the index comes down to (i / 3) % 7: each piece appears
        // three times in a row before the next one follows.
        for (size_t i = 0; out.size() < kTextBytes; ++i)
            out += pieces[(i * 7 + i / 3) % 7];
        return out;
    }();
    return text;
}

// The calling thread's locale is C.UTF-8 for the run time's conversions.
struct Utf8Locale {
    // uselocale changes the calling thread only and returns the locale it replaces, kept for the
    // destructor. If C.UTF-8 is not available, newlocale returns null and the thread's locale
    // stays as it was.
    Utf8Locale()
    {
        locale = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (locale)
            previous = uselocale(locale);
    }
    ~Utf8Locale()
    {
        if (locale) {
            // The thread must leave the locale before it is freed, as freeing one still in use is
            // undefined.
            uselocale(previous);
            freelocale(locale);
        }
    }
    locale_t locale = nullptr;
    locale_t previous = nullptr;
};

void QxUtf8ToWide(benchmark::State& state)
{
    const std::string& text = MixedText();
    // No UTF-8 sequence gives more UTF-16 units than it has bytes (four bytes make two units at
    // most), so the byte count plus one is enough.
    std::u16string wide(text.size() + 1, u'\0');
    for (auto _ : state) {
        const int32_t units = qxUtf8ToWide(text.c_str(), static_cast<int32_t>(text.size()), wide.data(),
                                           static_cast<int32_t>(wide.size()));
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(QxUtf8ToWide)->Unit(benchmark::kMillisecond);

void RuntimeMbstowcs(benchmark::State& state)
{
    // Has to live until the function ends, since mbstowcs decodes by the thread's current locale.
    const Utf8Locale locale;
    const std::string& text = MixedText();
    std::vector<wchar_t> wide(text.size() + 1);
    for (auto _ : state) {
        const size_t units = std::mbstowcs(wide.data(), text.c_str(), wide.size());
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(RuntimeMbstowcs)->Unit(benchmark::kMillisecond);

void QxWideToUtf8(benchmark::State& state)
{
    const std::string& text = MixedText();
    std::u16string wide(text.size() + 1, u'\0');
    const int32_t units = qxUtf8ToWide(text.c_str(), static_cast<int32_t>(text.size()), wide.data(),
                                       static_cast<int32_t>(wide.size()));
    // A single unit takes at most three bytes in UTF-8, and a surrogate pair takes four for two
    // units, so three per unit is always enough.
    std::string back(static_cast<size_t>(units) * 3, '\0');
    for (auto _ : state) {
        const int32_t bytes = qxWideToUtf8(wide.c_str(), units, back.data(), static_cast<int32_t>(back.size()));
        benchmark::DoNotOptimize(bytes);
    }
    // Counts the UTF-8 side, as the opposite direction does, so the rates of both directions can
    // be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(QxWideToUtf8)->Unit(benchmark::kMillisecond);

void RuntimeWcstombs(benchmark::State& state)
{
    const Utf8Locale locale;
    const std::string& text = MixedText();
    std::vector<wchar_t> wide(text.size() + 1);
    // Prepares the wide text outside the timing; it needs the locale set above as much as the
    // timed call does.
    std::mbstowcs(wide.data(), text.c_str(), wide.size());
    std::string back(text.size() + 1, '\0');
    for (auto _ : state) {
        const size_t bytes = std::wcstombs(back.data(), wide.data(), back.size());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(RuntimeWcstombs)->Unit(benchmark::kMillisecond);

} // namespace qx_encoding_bench
