// The number, word, matrix, url and semantic parsers of COLLADA texts.
#include "vyksdk/formats/collada/VykColladaText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vyk_collada_text_test {

// Pins down what the COLLADA text parsers return, store and consume, mostly through tables of a
// text and its expected outcome. A parser reports success by its result, writes the value through
// a reference and can tell where it stopped. The tests also fix what happens to the output on
// failure, which differs: numbers are overwritten with the parse result, while a null text or a
// missing word leaves the old value. The faster list readers have no table of their own values and
// are held against the general parsers instead.
TEST(ColladaText, ParsesDoublesByTheTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        double value;
        bool parsed;
        int stop; // cursor position after the parse
    };
    // The stop position matters on failure too: a lone sign is consumed and blanks are skipped,
    // but "." and "abc" leave the cursor at the start. In " -12.5e2 " the parse ends at 8, after
    // one blank and seven characters, and the trailing blank stays unread.
    const Case cases[] = {
        {" -12.5e2 ", -1250.0, true, 8},
        {".", 0.0, false, 0},
        {"-", 0.0, false, 1},
        {"+", 0.0, false, 1},
        {"12e", 12.0, true, 3},   // an exponent mark without digits is consumed
        {"12e+", 12.0, true, 4},
        {".5", 0.5, true, 2},
        {"5.", 5.0, true, 2},
        {"1e400", inf, false, 5},  // beyond the double range: infinity of its sign, false
        {"-1e400", -inf, false, 6},
        {"1e-400", 0.0, true, 6},  // below it: zero
        {"0.1", 0.1, true, 3},     // correctly rounded
        {"1.7976931348623157e308", 1.7976931348623157e308, true, 22},
        {"000000000000000000000000000001", 1.0, true, 30},
        {"   ", 0.0, false, 3},
        {"abc", 0.0, false, 0},
        {"3,5", 3.0, true, 1},     // the process locale plays no part
    };
    for (const Case& c : cases) {
        // A start value that no row expects, so a failed parse must be seen to write its 0 or
        // infinity.
        double value = -7.0;
        const char* cursor = nullptr;
        EXPECT_EQ(VykColladaText::ParseDouble(c.text, value, &cursor), c.parsed) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(cursor - c.text, c.stop) << c.text;
    }
    // Short numbers take an exact path; every number rounds as the standard conversion does.
    for (const char* text : {"0.7886752", "-0.5773503", "3.10816e-5", "1e22", "1e23", "123456789012345",
                             "9007199254740993", "0.000000000000000000001", "4.35e-22", "2.2250738585072014e-308",
                             "0.30000000000000004", "-17.25E+3", "1234567.1234567"}) {
        double expected = 0.0;
        // The minus is stepped over here and put back by negation below. Rounding to nearest is
        // symmetric about zero, so this gives the same bits as converting the signed text.
        const char* begin = text[0] == '-' ? text + 1 : text;
        std::from_chars(begin, text + std::strlen(text), expected);
        if (begin != text)
            expected = -expected;
        double value = 0.0;
        EXPECT_TRUE(VykColladaText::ParseDouble(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // Null is unlike an unreadable text: the value keeps what it had instead of becoming 0.
    double untouched = 3.0;
    EXPECT_FALSE(VykColladaText::ParseDouble(nullptr, untouched));
    EXPECT_EQ(untouched, 3.0);
    double negativeZero = 1.0;
    VykColladaText::ParseDouble("-1e-400", negativeZero);
    // Negative zero compares equal to zero, so only the sign bit can show that the sign survived
    // the underflow.
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(ColladaText, ParsesIntegersWithoutOverflow)
{
    struct Case
    {
        const char* text;
        int32_t value;
        bool parsed;
    };
    // A sign without digits and a word both fail and store 0 in place of the 5 set below. The
    // smallest value is written as a difference because 2147483648 does not fit an int, so
    // negating it would not give an int constant.
    const Case cases[] = {
        {"  42 7", 42, true},
        {"-17", -17, true},
        {"+", 0, false},
        {"x", 0, false},
        {"2147483647", 2147483647, true},
        {"2147483648", 2147483647, true},       // held at the edge, never wrapped
        {"99999999999999999999", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"-99999999999999999999", -2147483647 - 1, true},
    };
    for (const Case& c : cases) {
        int32_t value = 5;
        EXPECT_EQ(VykColladaText::ParseInt(c.text, value), c.parsed) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// The list readers take the common values straight and must agree with the
// general parsers on value, result and stop position for every text.
TEST(ColladaText, ListReadersAgreeWithTheGeneralParsers)
{
    // Every text goes through both the integer and the double readers, so "35.0226 89" also checks
    // that the two integer readers stop at the same place inside a decimal.
    const char* const texts[] = {
        "7 8", " 42", "  42", "\t3", "9999 1", "12345 6", "-4 5", "+4", "0007", "2147483648", "99999999999",
        "1-2", "x", "", " ", "35.0226 89", "-0.192109 1", "5.", ".5", "-.5", "-", "- 5", "+1.5", "1.2.3",
        "12e3", "1.5E-2", "1.5e", "123456789012345.5", "1234567.12345678", "0.000000000000001",
        "-0", "1e400", "\n-7.25", "12,5", "4x", "0.1234567890123456789",
    };
    for (const char* text : texts) {
        const char* general = text;
        const char* list = text;
        // Both outputs start alike, so a reader that leaves its slot alone where the other writes
        // it shows up as a difference.
        int32_t generalInt = -5;
        int32_t listInt = -5;
        EXPECT_EQ(VykColladaText::ParseNextListInt(list, listInt), VykColladaText::ParseNextInt(general, generalInt))
            << text;
        EXPECT_EQ(listInt, generalInt) << text;
        EXPECT_EQ(list, general) << text;

        // The integer readers have moved both cursors, so they go back to the start for the
        // doubles.
        general = text;
        list = text;
        double generalDouble = -5.0;
        double listDouble = -5.0;
        EXPECT_EQ(VykColladaText::ParseNextListDouble(list, listDouble),
                  VykColladaText::ParseNextDouble(general, generalDouble))
            << text;
        // Compared bit by bit, because ordinary equality would accept 0 where the text "-0" asks
        // for negative zero.
        EXPECT_EQ(std::memcmp(&listDouble, &generalDouble, sizeof(double)), 0) << text;
        EXPECT_EQ(list, general) << text;
    }
    const char* none = nullptr;
    int32_t untouched = 3;
    EXPECT_FALSE(VykColladaText::ParseNextListInt(none, untouched));
    EXPECT_EQ(untouched, 3);
}

TEST(ColladaText, ParsesWordsVectorsAndMatrices)
{
    VykString word("kept");
    // A text of blanks holds no word, and the string keeps its old content.
    EXPECT_FALSE(VykColladaText::ParseToken(" \t\n ", word));
    EXPECT_STREQ(word.Buffer(), "kept");
    const char* cursor = nullptr;
    // Leading blanks are skipped, and the cursor stops on the blank behind the word, not after it.
    EXPECT_TRUE(VykColladaText::ParseToken("  Z_UP rest", word, &cursor));
    EXPECT_STREQ(word.Buffer(), "Z_UP");
    EXPECT_STREQ(cursor, " rest");

    double three[3] = {9, 9, 9};
    EXPECT_FALSE(VykColladaText::ParseDouble3("1 2", three));
    EXPECT_EQ(three[0], 1.0);
    EXPECT_EQ(three[1], 2.0);
    EXPECT_EQ(three[2], 0.0);  // the failed slot holds the parse result
    double four[4] = {9, 9, 9, 9};
    EXPECT_FALSE(VykColladaText::ParseDouble4("1 x 3 4", four));
    EXPECT_EQ(four[2], 9.0);   // later slots untouched

    VykVector4 point(7, 7, 7, 7);
    // The fourth component is set to 1 only once all three coordinates are read, so the failed
    // parse leaves its 7.
    EXPECT_FALSE(VykColladaText::ParsePoint("1 2", point));
    EXPECT_EQ(point[3], 7.0);
    EXPECT_TRUE(VykColladaText::ParsePoint("1 2 3", point));
    EXPECT_EQ(point[3], 1.0);

    // The last column of the text (the translation) lands in row 3.
    VykAffineMatrix matrix;
    ASSERT_TRUE(VykColladaText::ParseMatrix("1 0 0 10  0 1 0 20  0 0 1 30  0 0 0 1", matrix));
    EXPECT_EQ(matrix[3][0], 10.0);
    EXPECT_EQ(matrix[3][1], 20.0);
    EXPECT_EQ(matrix[3][2], 30.0);
    // The bottom row of the text lands in the last column, the other half of the transposition.
    EXPECT_EQ(matrix[0][3], 0.0);
    EXPECT_FALSE(VykColladaText::ParseMatrix("1 2 3", matrix));
}

TEST(ColladaText, DecodesUrlsByTheTable)
{
    struct Case
    {
        const char* url;
        const char* decoded;
    };
    // One bad escape empties the whole result: "bad%g1" does not come back as "bad". In "%41%62c"
    // the codes 41 and 62 are A and b in hexadecimal, and the c after them is a plain character.
    const Case cases[] = {
        {"my%20file.png", "my file.png"},
        {"plain/path.png", "plain/path.png"},
        {"file:///srv/a.png", "file:///srv/a.png"},
        {"end%", ""},
        {"end%2", ""},
        {"bad%g1", ""},
        {"sign%+1", ""},     // two hexadecimal digits, nothing else
        {"blank% 1", ""},
        {"nul%00byte", ""},  // a zero byte would cut the name
        {"%41%62c", "Abc"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(VykColladaText::DecodeUrl(c.url).Buffer(), c.decoded) << c.url;
}

TEST(ColladaText, ClassifiesSemantics)
{
    struct Case
    {
        const char* semantic;
        VykLayerElementType type;
        int components;
    };
    // Names match by exact case, so "normal" is unknown. An unknown semantic reports 0 components.
    const Case cases[] = {
        {"NORMAL", eVykLayerElementNormal, 3},     {"COLOR", eVykLayerElementVertexColor, 3},
        {"UV", eVykLayerElementUV, 2},             {"TEXCOORD", eVykLayerElementUV, 2},
        {"TEXTANGENT", eVykLayerElementTangent, 3}, {"TEXBINORMAL", eVykLayerElementBinormal, 3},
        {"normal", eVykLayerElementUnknown, 0},    {"VERTEX", eVykLayerElementUnknown, 0},
    };
    for (const Case& c : cases) {
        const VykColladaSemantic semantic = VykColladaText::ClassifySemantic(c.semantic);
        EXPECT_EQ(semantic.type, c.type) << c.semantic;
        EXPECT_EQ(semantic.components, c.components) << c.semantic;
    }
}

} // namespace vyk_collada_text_test
