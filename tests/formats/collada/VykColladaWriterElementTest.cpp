// The element writers: number and matrix texts, array layouts, sources,
// inputs and effect values, compared as the texts they hold.
#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/formats/collada/VykColladaText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vyk_collada_element_writer_test {

using W = VykColladaElementWriter;

// Each test gets a new fixture object, so mRoot starts as a bare "root" element. The writers take
// it as the parent, and the tests free none of the elements they get back.
class ColladaElementWriterTest : public ::testing::Test
{
protected:
    // xmlFreeNode takes the whole subtree with it, so an element pointer from a test must not be
    // used after this.
    void TearDown() override { xmlFreeNode(mRoot); }

    static std::string Text(xmlNodePtr element)
    {
        // libxml2 hands back an allocated copy, or null. The text is copied into the string before
        // xmlFree gives it up, and null is read as an empty text.
        xmlChar* content = xmlNodeGetContent(element);
        std::string text = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        return text;
    }
    static std::string Attribute(xmlNodePtr element, const char* name)
    {
        return VykColladaDom::GetAttribute(element, name).Buffer();
    }
    // The element's serialised form without indentation.
    static std::string Dump(xmlNodePtr element)
    {
        // Level 0 and format 0 keep libxml2 from adding white space of its own, so each newline in
        // an expected text comes from the writer. The content belongs to the buffer and has to be
        // copied before the buffer is freed.
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, nullptr, element, 0, 0);
        std::string text = reinterpret_cast<const char*>(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
        return text;
    }

    xmlNodePtr mRoot = W::NewElement("root");
};

TEST_F(ColladaElementWriterTest, LaysOutArrayTexts)
{
    // Seventeen values are one more than a row of sixteen. The text opens with two newlines, then
    // 0 to 15 with no space after 15, then a newline and 16.
    std::vector<double> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.push_back(i);
    xmlNodePtr doubles = W::WriteDoubleArray(mRoot, "d", seventeen);
    std::string expected = "\n\n";
    for (int i = 0; i < 16; ++i)
        expected += std::to_string(i) + (i < 15 ? " " : "");
    expected += "\n16";
    EXPECT_EQ(Text(doubles), expected);
    EXPECT_EQ(Attribute(doubles, "count"), "17");

    // Without values only one of the two opening newlines is left; the second comes with the first
    // row.
    xmlNodePtr empty = W::WriteDoubleArray(mRoot, "e", {});
    EXPECT_EQ(Text(empty), "\n");
    EXPECT_EQ(Attribute(empty, "count"), "0");

    // The leading space and two names of 30 with their separator take 62 characters. A third name
    // would make 93, and it goes on a new line, where the newline replaces the space.
    const std::string name(30, 'n');
    xmlNodePtr names = W::WriteNameArray(mRoot, "n", {name, name, name});
    EXPECT_EQ(Text(names), "\n " + name + " " + name + "\n" + name);
    EXPECT_STREQ(reinterpret_cast<const char*>(names->name), "Name_array");

    // The fourth component, 9, is dropped, and the count is of numbers, so one point gives 3.
    xmlNodePtr points = W::WriteVector3Array(mRoot, "p", {VykVector4(1, -2, 0.5, 9)});
    EXPECT_EQ(Text(points), "\n1 -2 0.5\n");
    EXPECT_EQ(Attribute(points, "count"), "3");
    // Number texts are saved as they are held.
    EXPECT_EQ(Dump(points), "<float_array id=\"p\" count=\"3\">\n1 -2 0.5\n</float_array>");
    // These are the XML Schema spellings, not the "nan" and "-inf" that printf gives.
    EXPECT_EQ(Dump(W::WriteDoubleArray(mRoot, "x", {std::nan(""), -HUGE_VAL, 0.25})),
              "<float_array id=\"x\" count=\"3\">\n\nNaN -INF 0.25</float_array>");

    xmlNodePtr other = W::WriteArray(mRoot, "short", "1 2", "s", 2);
    EXPECT_EQ(Dump(other), "<array type=\"short\" id=\"s\" count=\"2\">1 2</array>");
}

TEST_F(ColladaElementWriterTest, WritesMatricesInputsAndValues)
{
    // The translation sits in row 3 of the matrix but is written as the 4th, 8th and 12th numbers,
    // so the text is the transpose of the matrix in memory.
    VykAffineMatrix moved;
    moved[3][0] = 1.0;
    moved[3][1] = 2.0;
    moved[3][2] = 3.0;
    EXPECT_EQ(W::FormatMatrixValue(moved), "1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1");
    EXPECT_EQ(W::FormatMatrix(moved), W::FormatMatrixValue(moved) + "\n");

    // An offset or set of -1 and an empty source leave their attributes out. Zero is a real value
    // and is written, as set="0" shows below.
    EXPECT_EQ(Dump(W::WriteInput(mRoot, "VERTEX", "", -1, -1)), "<input semantic=\"VERTEX\"/>");
    EXPECT_EQ(Dump(W::WriteInput(mRoot, "TEXCOORD", "m-UV0", 2, 0)),
              "<input semantic=\"TEXCOORD\" offset=\"2\" set=\"0\" source=\"#m-UV0\"/>");
    EXPECT_EQ(Dump(W::WriteColorValue(mRoot, "emission", 0.5, 0.25, 0.0)),
              "<emission><color sid=\"emission\">0.5  0.25 0 1</color></emission>");
    EXPECT_EQ(Dump(W::WriteFloatValue(mRoot, "shininess", 20.0)),
              "<shininess><float sid=\"shininess\">20</float></shininess>");
    // The array's id is the source's id plus "-array", and the accessor must refer to that same
    // id. Its single param has a type but no name.
    EXPECT_EQ(Dump(W::WriteSource(mRoot, "w", {}, {0.5}, true)),
              "<source id=\"w\"><float_array id=\"w-array\" count=\"1\">\n\n0.5</float_array><technique_common>"
              "<accessor source=\"#w-array\" count=\"1\"><param type=\"float\"/></accessor></technique_common></source>");
}

TEST_F(ColladaElementWriterTest, NumbersIgnoreTheProcessLocaleAndTextsAreEscapedOnSave)
{
    // A locale with a decimal comma, where the system has one.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null and changes nothing when a locale is not installed, so the French one
    // is tried next. With neither, the checks still run, under the locale already in effect.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(W::FormatDouble(-0.0000001), "-1e-07");
    EXPECT_EQ(W::FormatDouble(2.5), "2.5");
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are EXPECTs, which do not leave the test, so this line is reached even when they fail.
    std::setlocale(LC_NUMERIC, saved.c_str());
    (void)comma;
    EXPECT_EQ(Dump(W::AddChild(mRoot, "title", "A & <B>")), "<title>A &amp; &lt;B&gt;</title>");
}

TEST(ColladaNumberText, WritesTheShortestTextThatReadsBackTheSameValue)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Tiny and huge values keep their digits; none becomes 0.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {2.5e-6, "2.5e-06"},
        {6.789e-5, "6.789e-05"},
        {4e-7, "4e-07"},
        {0.00012, "0.00012"},
        {0.01, "0.01"},
        {1e30, "1e+30"},
        {-123.456789, "-123.456789"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    // Texts are compared because 0.0 and -0.0 are equal as numbers. Shortest means as many digits
    // as the value needs: 0.1 + 0.2 takes 17, since "0.3" reads back as a neighbouring double,
    // while one digit is enough for the smallest denormal.
    for (const Case& c : cases)
        EXPECT_EQ(VykColladaElementWriter::FormatDouble(c.value), c.text) << c.value;
    EXPECT_EQ(VykColladaElementWriter::FormatDouble(std::nan("")), "NaN");
    EXPECT_EQ(VykColladaElementWriter::FormatDouble(-std::numeric_limits<double>::infinity()), "-INF");

    // Values at every scale read back exactly through the reader's own parser.
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 100000; ++i) {
        // ldexp multiplies by a power of two, so the sizes run from below 1e-90 up to about 2e90,
        // with both signs.
        const double value = std::ldexp(unit(random), exponent(random));
        const std::string text = VykColladaElementWriter::FormatDouble(value);
        const char* cursor = text.c_str();
        double read = 0.0;
        // ASSERT ends the test at the first bad value instead of reporting up to 100000 of them.
        // The comparison below is exact, without a tolerance.
        ASSERT_TRUE(VykColladaText::ParseNextListDouble(cursor, read)) << text;
        ASSERT_EQ(read, value) << text;
    }
}

} // namespace vyk_collada_element_writer_test
