// The text output against libxml2's formatted save of the same elements
// built by the tree output: the bytes must agree, whatever the texts and
// attribute values hold and however deep the elements nest, and so must the
// depth of the nesting.
#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/formats/collada/VykColladaWriterTextOutput.h"
#include "vyksdk/formats/collada/VykColladaWriterTreeOutput.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <functional>
#include <string>
#include <vector>

namespace vyk_collada_writer_text_output_test {

// The elements written by write, saved by libxml2 at level in a document
// encoded in UTF-8, as the writer saves its tree.
std::string SavedTree(const std::function<void(VykColladaWriterOutput&)>& write, int level)
{
    VykColladaWriterTreeOutput out(nullptr);
    write(out);
    // The output does not free what it built here: the caller takes the first element and has to
    // release it with xmlFreeNode.
    xmlNodePtr element = out.First();
    if (!element)
        return {};
    xmlDocPtr document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    // libxml2 looks at the document's encoding when it escapes attribute values and, without one,
    // may write characters beyond ASCII as numeric references.
    document->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("utf-8"));
    // Sets the document pointer throughout the subtree but does not link the element in as a
    // child, so freeing the document will not free the element.
    xmlSetTreeDoc(element, document);
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlOutputBufferPtr output = xmlOutputBufferCreateBuffer(buffer, nullptr);
    xmlNodeDumpOutput(output, document, element, level, 1, "utf-8");
    // Closing flushes what is still pending into buffer, so it has to come before the content is
    // read; buffer itself survives and is freed on its own.
    xmlOutputBufferClose(output);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    // The element goes before its document, because libxml2 consults the owning document's
    // dictionary while freeing nodes.
    xmlFreeNode(element);
    xmlFreeDoc(document);
    return text;
}

std::string Written(const std::function<void(VykColladaWriterOutput&)>& write, int level)
{
    std::string text;
    // Starts at the same level SavedTree hands to libxml2, so that the indentation can match. text
    // is declared first and so outlives the output writing into it.
    VykColladaWriterTextOutput out(text, level);
    write(out);
    return text;
}

// A test runs write once for each output, so it must make the same calls every time and balance
// each Open with a Close.
struct Case
{
    const char* what;
    int level;
    std::function<void(VykColladaWriterOutput&)> write;
};

std::vector<Case> Cases()
{
    // Static because the lambdas using it run after this function has returned; an automatic
    // string captured by reference would dangle.
    static const std::string escapes = std::string("a\"b<c>d&e\nf\tg\rh \xC3\xA9 'q'");
    return {
        {"an empty element", 0, [](VykColladaWriterOutput& out) { out.Open("empty"); out.Close(); }},
        {"attributes only", 2,
         [](VykColladaWriterOutput& out) {
             out.Open("input");
             out.Attribute("semantic", "VERTEX");
             out.IntAttribute("offset", -12);
             out.Attribute("source", "");
             out.Close();
         }},
        {"escaped attribute values", 1,
         [&](VykColladaWriterOutput& out) {
             out.Open("node");
             out.Attribute("name", escapes.c_str());
             out.Close();
         }},
        {"escaped and plain texts", 3,
         [&](VykColladaWriterOutput& out) {
             out.Open("mesh");
             out.Open("name");
             out.Text(escapes, false);
             out.Close();
             out.Open("p");
             // true is passed only with texts that hold nothing to escape, here and in the nested
             // case below.
             out.Text("\n0 1 2\n3 -4.5e+300 NaN INF\n", true);
             out.Close();
             out.Open("vcount");
             // Six bytes with a NUL at index 3: the explicit length carries the tail " 3" into the
             // string, and both outputs must treat it alike.
             out.Text(std::string("1 2\0 3", 6), false);
             out.Close();
             out.Open("none");
             // An empty text must leave the element in the same form, self-closed or with an end
             // tag, in both outputs.
             out.Text("", false);
             out.Close();
             out.Close();
         }},
        {"nested elements with attributes", 2,
         [](VykColladaWriterOutput& out) {
             out.Open("geometry");
             out.Attribute("id", "g-lib");
             out.Open("mesh");
             out.Open("source");
             out.Attribute("id", "s");
             out.Open("float_array");
             out.Text("1 2", true);
             out.Close();
             out.Open("technique_common");
             out.Open("accessor");
             // The deepest point, five levels below geometry; the closes then climb back to mesh,
             // where vertices opens at source's level.
             out.Open("param");
             out.Close();
             out.Close();
             out.Close();
             out.Close();
             out.Open("vertices");
             out.Close();
             out.Close();
             out.Close();
         }},
        {"nesting past the deepest indentation", 5,
         [](VykColladaWriterOutput& out) {
             // The nodes take levels 5 to 44 and the two inner elements level 45, past the point
             // where libxml2 stops widening the indentation.
             for (int i = 0; i < 40; ++i) {
                 out.Open("node");
                 out.Attribute("level", std::to_string(i).c_str());
             }
             out.Open("leaf");
             out.Close();
             out.Open("text");
             out.Text("deep", false);
             out.Close();
             for (int i = 0; i < 40; ++i)
                 out.Close();
         }},
    };
}

TEST(ColladaWriterTextOutput, WritesWhatTheTreeSaves)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Written(c.write, c.level), SavedTree(c.write, c.level));
    }
}

TEST(ColladaWriterTextOutput, CountsTheNestingAsTheTreeDoes)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        VykColladaWriterTreeOutput tree(nullptr);
        c.write(tree);
        ASSERT_NE(tree.First(), nullptr);
        // The deepest level below the first element, as the writer's check counts it.
        int deepest = 0;
        // Ends at the smallest depth the tree does not exceed: 0 for a lone element, 5 for the
        // geometry case.
        while (VykColladaElementWriter::NestedDeeperThan(tree.First(), deepest))
            ++deepest;
        xmlFreeNode(tree.First());
        std::string text;
        VykColladaWriterTextOutput out(text, c.level);
        c.write(out);
        // Deepest counts the first element too, hence the one more, and leaves out the start
        // level: the geometry case starts at 2 and gives 6, not 8.
        EXPECT_EQ(out.Deepest(), static_cast<size_t>(deepest) + 1);
    }
}

} // namespace vyk_collada_writer_text_output_test
