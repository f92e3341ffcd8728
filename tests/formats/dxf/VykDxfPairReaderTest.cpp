// Finding a pair (0, word) by searching the text, without reading the pairs
// before it: the lines must read as that pair does when the pairs are read.
// Numbers of values: read as the C library reads the value's text.
#include "vyksdk/formats/dxf/VykDxfPairReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vyk_dxf_pair_reader_test {

TEST(VykDxfPairReaderTest, FindsACodeZeroPairByItsLinesAlone)
{
    struct Case
    {
        const char* name;
        std::string text;
        // Where the search starts and the code line it finds (-1: none).
        int64_t from;
        int64_t found;
    };
    const std::string head = "  0\nLINE\n  8\nINSERT\n"; // 20 bytes: a word of a code-8 pair
    const Case cases[] = {
        {"line feeds", head + "  0\nINSERT\n", 0, 20},
        {"carriage return and line feed", "  0\r\nLINE\r\n  0\r\nINSERT\r\n", 0, 11},
        {"lone carriage returns", "  0\rLINE\r  0\rINSERT\r", 0, 9},
        {"blanks around both lines", head + "\t 0 \n  INSERT  \n", 0, 20},
        {"a second word on the value line", head + "0\nINSERT block\n", 0, 20},
        {"a signed and padded zero", head + "-00\nINSERT\n", 0, 20},
        {"the word at the end of the data", head + "0\nINSERT", 0, 20},
        {"only inside a longer word", head + "0\nINSERTS\n0\nXINSERT\n", 0, -1},
        {"after a code that is not zero", head + " 10\nINSERT\n100\nINSERT\n", 0, -1},
        {"after a code line without a number", head + "x0\nINSERT\n", 0, -1},
        {"a code line that starts before the search", "  0\nINSERT\n", 2, -1},
        {"the first of several", head + "0\nINSERT\n0\nINSERT\n", 0, 20},
        {"the next one from a later line", head + "0\nINSERT\n0\nINSERT\n", 22, 29},
        {"the value line first in the text", "INSERT\n0\nINSERT\n", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VykDxfPairReader pairs(c.text);
        EXPECT_EQ(pairs.FindCodeZeroPair("INSERT", c.from, static_cast<int64_t>(c.text.size())), c.found);
        // What it finds is the pair that reading from there gives.
        if (c.found >= 0) {
            VykDxfPairReader reader(c.text);
            reader.Seek(c.found);
            reader.Next(); // fails only for the pair that ends the data
            EXPECT_TRUE(reader.Is(0, "INSERT"));
        }
    }
}

TEST(VykDxfPairReaderTest, TheSearchStopsAtItsEndAndOutsideTheData)
{
    const std::string text = "  0\nLINE\n  0\nINSERT\n";
    const VykDxfPairReader pairs(text);
    const int64_t size = static_cast<int64_t>(text.size());
    EXPECT_EQ(pairs.FindCodeZeroPair("INSERT", 0, size), 9);
    // The value must end by the end of the range.
    EXPECT_EQ(pairs.FindCodeZeroPair("INSERT", 0, 18), -1);
    EXPECT_EQ(pairs.FindCodeZeroPair("INSERT", 0, 19), 9);
    EXPECT_EQ(pairs.FindCodeZeroPair("INSERT", 0, size * 4), 9);
    EXPECT_EQ(pairs.FindCodeZeroPair("INSERT", -5, size), 9);
    EXPECT_EQ(pairs.FindCodeZeroPair("INSERT", size + 3, size), -1);
    EXPECT_EQ(pairs.FindCodeZeroPair("", 0, size), -1);
}

TEST(VykDxfPairReaderTest, ReadsNumbersAsTheCLibraryReadsTheValue)
{
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The value is the longest line's worth of digits when a line runs on.
    const std::string longLine(VykDxfPairReader::kMaxLine + 10, '7');
    const std::string values[] = {
        "12.375", "-0", "-0.0", "0.1", "+3.", ".5", "007.250", "-2.5E-2", "1e22", "0x1p3", "inf", "-nan",
        "9007199254740992", "9007199254740993", "12345678901234567890", "0.30000000000000004441",
        "123456.789012345678", "0.0000000000000000000001", "0.00000000000000000000001", "4.35", "1.5abc",
        "1.2.3", "-", ".", "abc", "2147483648", "-2147483649", longLine,
    };
    // Each value alone on its line, ending the data, and followed by a blank
    // and another word.
    for (const std::string& value : values) {
        for (const std::string& text : {"10\n" + value + "\n 20\n1\n", "10\n" + value, "10\n" + value + " 9\n"}) {
            SCOPED_TRACE(text.substr(0, 40));
            VykDxfPairReader pairs(text);
            pairs.Next();
            const std::string read(pairs.Value());
            ASSERT_EQ(read, value.substr(0, VykDxfPairReader::kMaxLine));

            double real = -1.0;
            char* end = nullptr;
            const double expected = std::strtod(read.c_str(), &end);
            EXPECT_EQ(pairs.ScanDouble(real), end != read.c_str());
            if (end == read.c_str())
                EXPECT_EQ(real, -1.0);
            else if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(real));
            else
                EXPECT_EQ(std::memcmp(&real, &expected, sizeof real), 0) << real << " " << expected;

            int32_t integer = -1;
            const long whole = std::strtol(read.c_str(), &end, 10);
            EXPECT_EQ(pairs.ScanInt(integer), end != read.c_str());
            EXPECT_EQ(integer, end == read.c_str() ? -1 : static_cast<int32_t>(std::clamp<long>(whole, INT32_MIN, INT32_MAX)));
        }
    }
}

} // namespace vyk_dxf_pair_reader_test
