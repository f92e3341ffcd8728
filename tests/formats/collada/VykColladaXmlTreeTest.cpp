// The reader's element tree: the same nodes, names, texts and attribute
// values as libxml2's own tree for the same document, and the documents it
// refuses.
#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaXmlTree.h"

#include "tests/support/VykTestUtf16.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <random>
#include <string>

namespace vyk_collada_xml_tree_test {

// The options the reader parsed with before it built its own tree.
constexpr int kReferenceOptions = XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR |
                                  XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

// The element and every node below it as the reader sees it: type, name,
// text and the attribute values PeekAttribute gives, with the shape of the
// links checked on the way.
void Describe(xmlNodePtr node, std::string& out)
{
    out += std::to_string(node->type) + "|" + (node->name ? reinterpret_cast<const char*>(node->name) : "-");
    if (node->type != XML_ELEMENT_NODE) {
        out += "[" + std::string(node->content ? reinterpret_cast<const char*>(node->content) : "(null)") + "]";
        return;
    }
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
        const char* name = reinterpret_cast<const char*>(attribute->name);
        out += std::string(" ") + name + "=[" + VykColladaDom::PeekAttribute(node, name) + "]";
    }
    out += "{";
    for (xmlNodePtr child = node->children; child; child = child->next) {
        EXPECT_EQ(child->parent, node);
        EXPECT_EQ(child->prev ? child->prev->next : node->children, child);
        Describe(child, out);
        out += ";";
    }
    EXPECT_EQ(node->last ? node->last->next : nullptr, nullptr);
    out += "}";
}

std::string DescribeReference(const std::string& text)
{
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "t.dae", nullptr, kReferenceOptions);
    if (!document)
        return "refused";
    std::string out;
    Describe(xmlDocGetRootElement(document), out);
    xmlFreeDoc(document);
    return out;
}

std::string DescribeTree(const std::string& text, int maxDepth = 512)
{
    VykColladaXmlTree tree;
    // The tree may not keep pointers into the caller's bytes.
    std::string bytes = text;
    const bool parsed = tree.Parse(bytes.data(), bytes.size(), "t.dae", maxDepth);
    bytes.assign(bytes.size(), '#');
    if (!parsed) {
        EXPECT_EQ(tree.GetRoot(), nullptr);
        return "refused";
    }
    std::string out;
    Describe(tree.GetRoot(), out);
    return out;
}

TEST(ColladaXmlTree, HasTheShapeOfLibxml2sTree)
{
    std::string longText;
    for (int i = 0; i < 40000; ++i)
        longText += std::to_string(i % 97) + (i % 13 == 0 ? "\n" : " ");
    const std::string cases[] = {
        "<a x='1' y='&amp;&lt;&#65;&#38;' z=''>t1<!--c-->t2<![CDATA[d<]]>t3<?pi data?><?bare?><b/> <c>  </c>\n</a>",
        "<?xml version='1.0'?><!--prolog--><a>\n  <b>1</b>\n  <c> </c>\n  <d>x<e/> </d>\n</a><!--epilog--><?end?>",
        "<p:a xmlns:p='urn:p' xmlns='urn:d' p:k='v' k='w'><p:b p:q='1'/><c/></p:a>",
        // Prefixes bound to no namespace stay in the names.
        "<a xmlns:p='urn:p'><q:b q:k='1' p:k='2' k='3'/><p:c/><q:b/></a>",
        "<!DOCTYPE a [<!ATTLIST a d CDATA 'x' e CDATA #IMPLIED><!ELEMENT a ANY><!--in dtd-->]><a e='1'>&#x20;</a>",
        "<!DOCTYPE a SYSTEM 'absent.dtd'><a k='1'>x&undeclared;y<b>&#60;&gt;</b></a>",
        "<a>&#13;&#10;text\r\nwith\rbreaks\t<b>\t</b></a>",
        "<a><f>" + longText + "</f><g>" + longText + "<h/>" + longText + "</g></a>",
        "<a>\xC3\xA9t\xC3\xA9 &lt;ok&gt; <b k='\xE2\x82\xAC'/></a>",
        // Texts and values next to each other, split by line ends, references or other characters.
        "<a k='v' e='' t='a\tb' u='x&#38;y'>1 2 3\r\n4 5\r6<b x='1'>2</b>3<c>x&amp;y</c><d>\xC3\xA9t\xC3\xA9</d><e>t\xC3\xA9</e></a>",
        "<a><f>" + longText + "\r\n" + longText + "</f></a>",
        // Blank text between elements: dropped or kept by the element's
        // xml:space, its text, its content so far and the markup after it.
        "<a xml:space='preserve'><b/>  <c xml:space='default'/>\n<d> <e/></d></a>",
        "<a><b xml:space='preserve'/> <c/><d xml:space='preserve'>\t<e/> </d>\n\t<f xml:space='default'> <g/> </f></a>",
        "<a>x<b/> <c/>\n</a><!--e-->",
        "<a><b/>\n  <!--c-->\n  <?p?>\n  <![CDATA[z]]>  </a>",
        "<a> <b>  </b> <c/> \t\n <d/>\r\n <e/> </a>",
        "<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)*>]><a> <b/> <b> <c/> </b> </a>",
        // Blank runs longer than one 16-byte block, with a CR past the first block.
        "<a>" + std::string(40, ' ') + "<b/>" + std::string(33, '\n') + "<c>" + std::string(20, '\t') + "</c>" +
            std::string(17, ' ') + "</a>",
        "<a>" + std::string(16, ' ') + "\r" + std::string(20, ' ') + "<b/>" + std::string(17, ' ') + "\r\n<c/></a>",
        // Texts right before their element's end tag, with blanks in the
        // tag and prefixes bound or not.
        "<a xmlns:p='urn:p'><b>1 2</b ><p:c>3</p:c\n\t><q:d>4</q:d><e>5</e\r\n><f>6</f><g>7</g>tail</a>",
        "<a>1 2 3</a\n><!--after--><?pi?>",
        // Bytes libxml2 converts first.
        "<?xml version='1.0' encoding='ISO-8859-1'?><a k='caf\xE9'>caf\xE9<b>12 3</b></a>",
        "\xFF\xFE" + VykTestUtf16("<a k='v'>1 2 3<b x=''>4</b></a>"),
    };
    for (const std::string& text : cases) {
        const std::string expected = DescribeReference(text);
        ASSERT_NE(expected, "refused") << text.substr(0, 80);
        EXPECT_EQ(DescribeTree(text), expected) << text.substr(0, 80);
    }
    // Input ending inside a long blank run, bare or before a lone '<'.
    for (const std::string& text : {"<a><b/>" + std::string(20, ' '), "<a><b/>" + std::string(20, ' ') + "<"})
        EXPECT_EQ(DescribeTree(text), DescribeReference(text));
}

// Random documents of texts, blanks, comments, sections, instructions and
// nested elements, some damaged: the tree is libxml2's or both refuse.
TEST(ColladaXmlTree, RandomDocumentsHaveTheShapeOfLibxml2sTree)
{
    std::mt19937 random(68);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const pieces[] = {"0",    "17",   " ",    "\n",   "\t",  "-0.5", "1e-3", ".",    "ab", "\r\n",
                                  "\r",   "]",    "]]>",  "&amp;", "&#32;", "\xC3\xA9", "\x7F", "\x01", ">",  "\"'",
                                  "    ", "\n  ", "9 8 7 6 5 4 3 2 1 0 11 12 13 14 15 16 17 18 19 20"};
    auto text = [&]() {
        std::string out;
        for (int n = 1 + pick(6); n > 0; --n)
            out += pieces[pick(static_cast<int>(std::size(pieces)))];
        return out;
    };
    auto element = [&](auto& self, int depth) -> std::string {
        const std::string name = std::string(1, static_cast<char>('a' + pick(3)));
        std::string out = "<" + name;
        if (pick(4) == 0)
            out += pick(2) ? " xml:space='preserve'" : " xml:space='default'";
        if (pick(3) == 0)
            out += " k='" + std::to_string(pick(100)) + "'";
        out += pick(4) == 0 ? " " : "";
        if (pick(6) == 0)
            return out + "/>";
        out += ">";
        for (int n = pick(5); n > 0; --n) {
            switch (pick(depth < 4 ? 7 : 5)) {
            case 0:
            case 1: out += text(); break;
            case 2: out += "<!--" + std::to_string(pick(9)) + "-->"; break;
            case 3: out += pick(2) ? "<![CDATA[1 2]]>" : "<?pi 3?>"; break;
            case 4: out += pick(2) ? "  " : "\n"; break;
            default: out += self(self, depth + 1); break;
            }
        }
        return out + "</" + name + ">";
    };
    for (int round = 0; round < 3000; ++round) {
        std::string document = element(element, 0);
        // Damage: a byte changed or the end cut off.
        if (round % 5 == 4) {
            const size_t at = random() % document.size();
            if (pick(2))
                document[at] = "<>&/ 0]"[pick(7)];
            else
                document.resize(at);
        }
        EXPECT_EQ(DescribeTree(document, 6), DescribeReference(document)) << document;
    }
}

// Long plain texts with one other byte or piece at any place, across the
// widths the plain bytes are found in: the tree is libxml2's.
TEST(ColladaXmlTree, LongTextsWithAnOddByteAnywhereHaveTheShapeOfLibxml2sTree)
{
    std::mt19937 random(69);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const odd[] = {"&amp;", "]", "]]>", "\r", "\r\n", "\x01", "\x7F", "\xC3\xA9", "\t", "\n", "<b/>", "~", " "};
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        const size_t length = 1 + static_cast<size_t>(pick(300));
        while (text.size() < length)
            text += std::to_string(pick(1000)) + (pick(8) == 0 ? "\n" : " ");
        if (round % 8 != 0)
            text.insert(static_cast<size_t>(pick(static_cast<int>(text.size()) + 1)), odd[pick(static_cast<int>(std::size(odd)))]);
        const std::string document = "<a><f>" + text + "</f>" + (pick(2) ? "<g/>" : "") + "</a>";
        EXPECT_EQ(DescribeTree(document), DescribeReference(document)) << document;
    }
}

// Sections side by side join into one node, in room that grows with the
// text: many short sections take time and memory in proportion to their
// count, and a text or element after them starts a node of its own.
TEST(ColladaXmlTree, JoinsManyAdjacentSectionsInLinearRoom)
{
    std::string document = "<a>";
    for (int i = 0; i < 40000; ++i)
        document += "<![CDATA[" + std::to_string(i % 10) + " ]]>";
    document += "tail<![CDATA[x]]><b/><![CDATA[y]]></a>";
    EXPECT_EQ(DescribeTree(document), DescribeReference(document));
}

TEST(ColladaXmlTree, ReleasedSubtreesLeaveTheRestAsItWasAndTheirMemory)
{
    // Elements of every kind of record: attributes standing in the bytes and
    // copied, texts standing in the bytes, gathered and long enough for a
    // block of their own, CDATA sections and comments.
    auto element = [](int i) {
        const std::string n = std::to_string(i);
        std::string text = "<n id='n" + n + "' k='a&amp;" + n + "'><t>" + n + " 1 2</t><u>x&lt;" + n + "</u>";
        if (i % 97 == 0)
            text += "<long>" + std::string(70000, static_cast<char>('a' + i % 26)) + "</long>";
        return text + "<![CDATA[c" + n + "]]><!--" + n + "--><m><n id='inner" + n + "'/></m></n>";
    };
    struct Case
    {
        const char* what;
        int count;
        // Released: every <n> child of the root (true), or first the <m> of
        // each and then the <n> (false, children before their parent).
        bool whole;
        // Every keptEvery-th <n> stays (0: none), between released ones.
        int keptEvery;
    };
    const Case cases[] = {{"few", 3, true, 0},
                          {"many", 4000, true, 0},
                          {"children first", 4000, false, 0},
                          {"some kept", 4000, true, 3}};
    for (const Case& c : cases) {
        std::string document = "<r><a k='first'>kept text</a>";
        std::string kept = document;
        for (int i = 0; i < c.count; ++i) {
            document += element(i);
            if (c.keptEvery > 0 && i % c.keptEvery == 0)
                kept += element(i);
        }
        const std::string tail = "<b k='last'>tail &amp; text<n id='b'/></b></r>";
        document += tail;
        kept += tail;

        VykColladaXmlTree tree;
        ASSERT_TRUE(tree.Parse(document.data(), document.size(), "t.dae", 16)) << c.what;
        const size_t before = tree.GetHeldBytes();
        xmlNodePtr root = tree.GetRoot();
        int i = 0;
        for (xmlNodePtr child = root->children->next, next; child != root->last; child = next, ++i) {
            next = child->next;
            if (c.keptEvery > 0 && i % c.keptEvery == 0)
                continue;
            if (!c.whole)
                tree.Release(VykColladaDom::FindChild(child, "m"));
            tree.Release(child);
        }
        std::string out;
        Describe(tree.GetRoot(), out);
        EXPECT_EQ(out, DescribeReference(kept)) << c.what;
        if (c.count > 1000 && c.keptEvery == 0) {
            EXPECT_LT(tree.GetHeldBytes(), before / 20) << c.what;
        }
    }
}

// Whether the element or one below it is an array or an <instance_node>,
// found by walking the subtree.
bool WalkFindsArrayOrNodeInstance(xmlNodePtr element)
{
    const std::string name = reinterpret_cast<const char*>(element->name);
    if (name == "instance_node" || (name.size() > 6 && name.compare(name.size() - 6, 6, "_array") == 0))
        return true;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && WalkFindsArrayOrNodeInstance(child))
            return true;
    }
    return false;
}

void ExpectNotedAsWalkFinds(const VykColladaXmlTree& tree, xmlNodePtr element, const char* what)
{
    EXPECT_EQ(tree.HoldsArrayOrNodeInstance(element), WalkFindsArrayOrNodeInstance(element))
        << what << ": " << element->name;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            ExpectNotedAsWalkFinds(tree, child, what);
    }
}

TEST(ColladaXmlTree, NotesArraysAndNodeInstancesAsAWalkFindsThem)
{
    const std::string longText(70000, '7');
    const std::string cases[] = {
        "<r/>",
        "<float_array/>",
        // Names that only look alike, and a prefix bound to no namespace.
        "<r><_array/><instance_nodes/><instance_node_/><arrays/><p:x_array/></r>",
        // A subtree with an array as its last element, then siblings without.
        "<r><a><b><c><Name_array id='x'>a b</Name_array></c></b></a><d><e>1 2</e></d><f/></r>",
        // Texts taken after start tags, ends written over, blanks passed over.
        "<r>\n  <a>1 2 3</a>\n  <b><int_array>4 5</int_array></b>\n  <c><d>6</d>text</c>\n</r>",
        // Records across blocks: texts long enough for blocks of their own.
        "<r><a><t>" + longText + "</t><instance_node url='#n'/></a><b><t>" + longText + "</t></b>" +
            "<c><t>" + longText + "</t><g><bool_array/></g></c><d/></r>",
        // Attributes, comments, CDATA and references between the elements.
        "<r k='v'><a k='&amp;'><!--c--><![CDATA[x]]><b/></a><s><instance_node/>&#38;</s><e k='1'/></r>",
    };
    for (const std::string& text : cases) {
        VykColladaXmlTree tree;
        ASSERT_TRUE(tree.Parse(text.data(), text.size(), "t.dae", 16)) << text.substr(0, 80);
        ExpectNotedAsWalkFinds(tree, tree.GetRoot(), text.substr(0, 80).c_str());
    }
}

TEST(ColladaXmlTree, RefusesWhatTheReaderMayNotRead)
{
    auto nested = [](int depth, const char* innermost) {
        std::string text;
        for (int i = 0; i <= depth; ++i)
            text += "<n>";
        text += innermost;
        for (int i = 0; i <= depth; ++i)
            text += "</n>";
        return text;
    };
    struct Case
    {
        const char* what;
        std::string text;
        bool parsed;
    };
    const Case cases[] = {
        {"not well formed", "<a><b></a>", false},
        {"text before another end tag", "<a><b>1</c></a>", false},
        {"text before a longer end tag", "<a><b>1</bc></a>", false},
        {"text before an end tag without prefix", "<p:a xmlns:p='urn:p'><p:b>1</b></p:a>", false},
        {"text before an end tag cut short", "<a><b>1</b</a>", false},
        {"text before an end tag at the end", "<a><b>1</b", false},
        {"truncated", "<a><b>12 3", false},
        {"no root", "<?xml version='1.0'?>", false},
        {"general entity", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", false},
        {"parameter entity", "<!DOCTYPE a [<!ENTITY % p 'x'>]><a/>", false},
        {"unparsed entity", "<!DOCTYPE a [<!NOTATION n SYSTEM 'n'><!ENTITY u SYSTEM 'u' NDATA n>]><a/>", false},
        {"entity in an attribute", "<!DOCTYPE a [<!ENTITY e 'x'>]><a k='&e;'/>", false},
        // The root is level 0: elements, texts and comments may go 4 levels below it.
        {"deepest element", nested(4, ""), true},
        {"deepest text", nested(3, "text"), true},
        {"element too deep", nested(4, "<x/>"), false},
        {"text too deep", nested(4, "text"), false},
        {"comment too deep", nested(4, "<!--c-->"), false},
        // Blank text is kept where it is an element's only content.
        {"blank content too deep", nested(4, "  "), false},
        {"blank text between elements", nested(3, "<x/>  <y/>"), true},
    };
    for (const Case& c : cases) {
        VykColladaXmlTree tree;
        EXPECT_EQ(tree.Parse(c.text.data(), c.text.size(), "t.dae", 4), c.parsed) << c.what;
        EXPECT_EQ(tree.GetRoot() != nullptr, c.parsed) << c.what;
    }
    // A tree parsed again holds only the new document.
    VykColladaXmlTree tree;
    ASSERT_TRUE(tree.Parse("<a><b/></a>", 11, nullptr, 4));
    ASSERT_FALSE(tree.Parse("<a>", 3, nullptr, 4));
    EXPECT_EQ(tree.GetRoot(), nullptr);
    ASSERT_TRUE(tree.Parse("<c k='v'/>", 10, nullptr, 4));
    EXPECT_STREQ(VykColladaDom::PeekAttribute(tree.GetRoot(), "k"), "v");
}

} // namespace vyk_collada_xml_tree_test
