// The word-at-a-time list reader against the value-at-a-time list parsers:
// the same values, results and stop positions for every text, common or
// hostile, whole or cut.
#include "vyksdk/formats/collada/VykColladaNumberList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk_collada_number_list_test {

struct Step
{
    bool read;
    double value;
    int32_t integer;
    ptrdiff_t stop;
};

// Reads the text to its end both ways, each value from where the last one
// stopped, as the readers of value and index lists do; the first difference
// fails the test with the text.
void ExpectSameReading(const std::string& text)
{
    // A block of exactly the text and its NUL, so that a sanitizer sees any read past them.
    const std::unique_ptr<char[]> block(new char[text.size() + 1]);
    std::memcpy(block.get(), text.c_str(), text.size() + 1);
    const char* begin = block.get();
    for (const bool integers : {false, true}) {
        VykColladaNumberList list(begin, text.size());
        const char* cursor = begin;
        for (size_t i = 0; i <= text.size(); ++i) {
            Step expected{false, -7.0, -7, 0};
            Step got{false, -7.0, -7, 0};
            if (integers) {
                expected.read = VykColladaText::ParseNextListInt(cursor, expected.integer);
                got.read = list.NextInt(got.integer);
            } else {
                expected.read = VykColladaText::ParseNextListDouble(cursor, expected.value);
                got.read = list.NextDouble(got.value);
            }
            expected.stop = cursor - begin;
            got.stop = list.GetCursor() - begin;
            ASSERT_EQ(got.read, expected.read) << (integers ? "int " : "double ") << i << " in \"" << text << "\"";
            ASSERT_EQ(std::memcmp(&got.value, &expected.value, sizeof(double)), 0)
                << got.value << " " << expected.value << " at " << i << " in \"" << text << "\"";
            ASSERT_EQ(got.integer, expected.integer) << i << " in \"" << text << "\"";
            ASSERT_EQ(got.stop, expected.stop) << i << " in \"" << text << "\"";
            // A value past the double range is read on as its infinity.
            if (!expected.read && !std::isinf(expected.value))
                break;
        }
    }
}

// Reads the text in runs of at most room values both ways, the runs as the
// readers of sources and index lists take them (with the wide blocks
// and without), and NextInt or NextDouble value by value; the same values,
// counts and stop positions.
void ExpectSameRunsOnce(const std::string& text, size_t room)
{
    const std::unique_ptr<char[]> block(new char[text.size() + 1]);
    std::memcpy(block.get(), text.c_str(), text.size() + 1);
    const char* begin = block.get();
    for (const bool integers : {false, true}) {
        VykColladaNumberList runs(begin, text.size());
        VykColladaNumberList single(begin, text.size());
        std::vector<int32_t> gotInts(room, -7);
        std::vector<double> gotDoubles(room, -7.0);
        const size_t got = integers ? runs.ReadInts(gotInts.data(), room) : runs.ReadDoubles(gotDoubles.data(), room);
        size_t expected = 0;
        for (; expected < room; ++expected) {
            const VykColladaNumberList before = single;
            int32_t integer = -7;
            double value = -7.0;
            if (!(integers ? single.NextInt(integer) : single.NextDouble(value))) {
                single = before;
                break;
            }
            ASSERT_LT(expected, got) << "room " << room << " in \"" << text << "\"";
            if (integers)
                ASSERT_EQ(gotInts[expected], integer) << expected << " in \"" << text << "\"";
            else
                ASSERT_EQ(std::memcmp(&gotDoubles[expected], &value, sizeof(double)), 0)
                    << gotDoubles[expected] << " " << value << " at " << expected << " in \"" << text << "\"";
        }
        ASSERT_EQ(got, expected) << (integers ? "ints" : "doubles") << " room " << room << " in \"" << text << "\"";
        ASSERT_EQ(runs.GetCursor() - begin, single.GetCursor() - begin) << "room " << room << " in \"" << text << "\"";
    }
}

void ExpectSameRuns(const std::string& text, size_t room)
{
    for (const bool wide : {true, false}) {
        VykColladaNumberList::SetWideBlocks(wide);
        ExpectSameRunsOnce(text, room);
        VykColladaNumberList::SetWideBlocks(true);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(ColladaNumberList, ReadsRunsAsValueByValue)
{
    // Index lists and value lists as files write them, with every kind of
    // break in the run: long numbers, signs, other blanks, stray bytes, the
    // block and word limits near the end.
    const std::string indices = "89 0 23 243 1 26 90 2 28 6 3 29 91 4 30 243 1 26 89 0 23 5 5 31 92 6 33 244 7 35 ";
    const std::string decimals = "35.0226 89.3874 23.3732 -0.192109 -0.934569 0.299458 0 0.05 1 0.05 ";
    // Runs no block reads, which are read value by value until blocks read again.
    const std::string exponents = "1.5e-3 2.25E+2 -3e1 4.125e0 5e-5 -6.5E2 7.75e-1 8e3 -9.5e-2 1.25e1 ";
    const std::string wideIndices = "12345 23456 34567 45678 56789 67890 78901 89012 90123 10234 ";
    const char* const breaks[] = {
        "", "12345 ", "123456789 ", "1234567890123 ", "0007 ", "-3 ", "+4 ", "4-5 ", "1\t2\n3\r4 ", "  \n  ",
        "x ", "1.5 ", "1e3 ", "2147483648 ", "99999 9999 ", "                  7 ", "\xb0 ", "-0 ", "5. ", ".5 ",
        "1..2 ", "1.2.3 ", "- ", "-. ", "--1 ", "12345678.1234567 ", "1e400 ", "-1e400 ", "0.12345678 ",
    };
    for (const char* brk : breaks) {
        for (const std::string& list : {indices, decimals, exponents, wideIndices}) {
            for (size_t at = 0; at < 40; at += 3) {
                const std::string text = list + list.substr(0, at) + brk + list + list.substr(at) + decimals +
                                         indices + exponents + wideIndices + indices + decimals;
                for (const size_t room : {size_t{0}, size_t{1}, size_t{5}, size_t{17}, size_t{1000}}) {
                    ExpectSameRuns(text, room);
                    ExpectSameRuns(text.substr(0, text.size() - at), room);
                }
            }
        }
    }
}

TEST(ColladaNumberList, ReadsIndicesOfUpToFiveDigitsAtEveryPlaceOfABlock)
{
    // Indices of meshes over 10,000 points, with a longer number now and
    // then, starting at every byte of a 64-byte block.
    const std::string list = "10000 99999 12345 7 00042 54321 123456 98765 43210 5 11111 22222 9999999 33333 "
                             "65536 1 44444 55555 66666 000000 77777 88888 99 90909 80808 70707 ";
    for (int shift = 0; shift < 64; ++shift) {
        const std::string text = std::string(static_cast<size_t>(shift), ' ') + list + list + list;
        for (const size_t room : {size_t{3}, size_t{1000}})
            ExpectSameRuns(text, room);
    }
}

TEST(ColladaNumberList, ReadsListsAsTheValueParsers)
{
    // Each text also stands at the start of a long list, where whole words are read.
    const std::string filler = " 0.148778 -0.987688 -0.048341 0.126558 -0.987688 -0.09195 89 0 23 243 1 26";
    const char* const texts[] = {
        "35.0226 89.3874 23.3732", "-0.192109 -0.934569 0.299458", "0 0.05 0.05 0.05 0.1 0.05 1 0.05",
        "5. .5 -.5 - . -", "1.5.3 1-2 1..2", "12e3 1.5E-2 1.5e 3.10816e-5 1e400 -1e400 1e-400", "+4 +.5 ++1",
        "0007 00000000000000000001 -0", "123456789012345 1234567890123456 12345678.1234567 1234567.12345678",
        "99999999.9999999 0.000000000000001 .123456789012345", "2147483647 2147483648 99999999999 -2147483648",
        "9999 12345 1234567 12345678 123456789", "inf -inf nan NaN Infinity INF", "1\t2\n3\r4\v5\f6  7   8",
        "4x 12,5 3;4 0x10 1_000", "\xff\x80 1 \xb0 2 \xc3\xa9", "12345678901234567890123456789012345678901234567890",
        "-0.000000 0.00000000 00.000000000000", "", " ", "7",
    };
    for (const char* text : texts) {
        ExpectSameReading(text);
        ExpectSameReading(text + filler);
        ExpectSameReading(filler + " " + text + filler);
        // Cut anywhere: the end of the text may fall inside a number.
        const std::string whole = filler + " " + text;
        for (size_t cut = filler.size(); cut < whole.size(); ++cut)
            ExpectSameReading(whole.substr(0, cut));
    }
}

// Numbers below n and runs of n digits for the randomized texts.
struct RandomText
{
    explicit RandomText(unsigned seed) : random(seed) {}
    int Pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    std::string Digits(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('0' + Pick(10));
        return s;
    }
    std::mt19937 random;
};

TEST(ColladaNumberList, ReadsRandomTextsAsTheValueParsers)
{
    RandomText random(2026);
    auto pick = [&](int n) { return random.Pick(n); };
    auto digits = [&](int n) { return random.Digits(n); };
    const char* const separators[] = {" ", " ", " ", " ", "  ", "\t", "\n", " \n ", ""};
    const char* const words[] = {"inf", "nan", "-", ".", "+", "e", "E5", "x", ",", "-.", "\xb0", "\x80"};
    for (int t = 0; t < 20000; ++t) {
        std::string text;
        const int tokens = pick(24);
        for (int k = 0; k < tokens; ++k) {
            const int kind = pick(16);
            std::string token;
            if (kind < 9) {
                // Plain decimals, most of them short.
                if (pick(3) == 0)
                    token += pick(6) == 0 ? "+" : "-";
                token += digits(pick(4) == 0 ? pick(20) : pick(4));
                if (pick(4) != 0)
                    token += "." + digits(pick(4) == 0 ? pick(20) : pick(9));
            } else if (kind < 11) {
                token = digits(1 + pick(3)) + "." + digits(pick(8)) + (pick(2) ? "e" : "E") +
                        (pick(3) == 0 ? "-" : (pick(2) ? "+" : "")) + digits(pick(4));
            } else if (kind < 13) {
                token = digits(1 + pick(12));
            } else if (kind < 15) {
                token = words[pick(static_cast<int>(std::size(words)))];
            } else {
                for (int b = pick(4); b >= 0; --b)
                    token += static_cast<char>(1 + pick(255));
            }
            text += token;
            text += separators[pick(static_cast<int>(std::size(separators)))];
        }
        ExpectSameReading(text);
        ExpectSameRuns(text, pick(4) == 0 ? static_cast<size_t>(pick(30)) : 1000);
        if (!text.empty())
            ExpectSameReading(text.substr(0, static_cast<size_t>(pick(static_cast<int>(text.size())))));
        if (HasFatalFailure())
            return;
    }
}

TEST(ColladaNumberList, ReadsRandomRunsAsValueByValue)
{
    // Long runs of short indices, or of plain decimals, between single
    // blanks or now and then other white space, broken by a long or odd
    // number, a sign or a stray byte.
    RandomText random(67);
    auto pick = [&](int n) { return random.Pick(n); };
    auto digits = [&](int n) { return random.Digits(n); };
    const char* const breaks[] = {"  ", "\n", "-", "+", "x", ".", "\xb0", "123456", "9999999999", "00001",
                                  "1e5", "E", "..", "-.", "5.", ".5", "123456789.5", "1.123456789",
                                  "12345678", "-0.1234567", "1234567.8", "-0", "-"};
    const char* const spaces[] = {"\n", "\t", "\r\n", "\v", "\f", " \n  "};
    for (int t = 0; t < 6000; ++t) {
        const bool decimals = t % 2 == 1;
        std::string text;
        const int tokens = pick(120);
        for (int k = 0; k < tokens; ++k) {
            if (pick(30) == 0)
                text += breaks[pick(static_cast<int>(std::size(breaks)))];
            if (decimals) {
                if (pick(3) == 0)
                    text += '-';
                text += digits(1 + pick(pick(6) == 0 ? 9 : 3));
                if (pick(5) != 0)
                    text += "." + digits(1 + pick(pick(6) == 0 ? 10 : 7));
            } else {
                text += digits(1 + pick(pick(8) == 0 ? 6 : 4));
            }
            text += pick(10) == 0 ? spaces[pick(static_cast<int>(std::size(spaces)))] : " ";
        }
        ExpectSameRuns(text, pick(3) == 0 ? static_cast<size_t>(pick(100)) : 1000);
        ExpectSameRuns(text.substr(0, static_cast<size_t>(pick(static_cast<int>(text.size()) + 1))), 1000);
        if (HasFatalFailure())
            return;
    }
}

} // namespace vyk_collada_number_list_test
