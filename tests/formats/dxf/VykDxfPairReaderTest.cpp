// Finding a pair (0, word) by searching the text, without reading the pairs
// before it: the lines must read as that pair does when the pairs are read.
#include "vyksdk/formats/dxf/VykDxfPairReader.h"

#include <gtest/gtest.h>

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

} // namespace vyk_dxf_pair_reader_test
