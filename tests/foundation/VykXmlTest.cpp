/*
 * Checks an XML layer built on libxml2: reading from files and memory, walking and searching the
 * tree, typed attribute access, and a writer. Reads that return a root element are wrapped in
 * Document, which frees the whole tree at the end of the scope, while reads that return the
 * document itself are freed by hand. LogCollector and the captured standard error show where
 * messages end up. The tests of the XmlFiles group work in a temporary folder, and those that
 * replace standard input or the current folder put them back.
 */
#include "vyksdk/foundation/VykXml.h"

#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/foundation/VykStatus.h"

#include "tests/support/VykTestTempFolder.h"
#include "tests/support/VykTestUtf16.h"

#include <gtest/gtest.h>

#include <libxml/globals.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vyk_xml_test {

namespace fs = std::filesystem;

const char* const kSecret = "XXE-SECRET-CONTENT";

std::string DataPath(const std::string& name)
{
    return std::string(VYK_TEST_DATA_DIR) + "/xml/" + name;
}

// Everything a document could show a reader: the text content of the root and
// the values of the root's attributes.
std::string VisibleText(xmlNodePtr root)
{
    std::string text;
    // libxml2 returns a newly allocated copy, which must be released with xmlFree. The root itself
    // is used without a check, so callers have to rule out a null root first.
    xmlChar* content = xmlNodeGetContent(root);
    if (content) {
        text += reinterpret_cast<const char*>(content);
        xmlFree(content);
    }
    for (xmlAttrPtr attribute = root->properties; attribute; attribute = attribute->next) {
        // The last argument of 1 asks for entity references to be replaced by their text, so that
        // content pulled in through an attribute would show up as well.
        xmlChar* value = xmlNodeListGetString(root->doc, attribute->children, 1);
        if (value) {
            text += reinterpret_cast<const char*>(value);
            xmlFree(value);
        }
    }
    return text;
}

// A parsed document freed at the end of the scope.
class Document
{
public:
    // Takes ownership of the whole document through its root. A null root from a refused read is
    // accepted, since freeing null does nothing. Copying is ruled out because two owners would
    // free the same tree twice.
    explicit Document(xmlNodePtr root) : mRoot(root) {}
    ~Document() { VykXmlFreeDocumentOf(mRoot); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    xmlNodePtr Root() const { return mRoot; }

private:
    xmlNodePtr mRoot;
};

// Visitor for VykXmlWalk; userData must point to a vector of strings. The name is stored before
// the decision, so a node called skip is listed itself and only its children are left out.
bool RecordName(xmlNodePtr node, void* userData)
{
    auto* names = static_cast<std::vector<std::string>*>(userData);
    names->push_back(reinterpret_cast<const char*>(node->name));
    return !VykXmlIsNamed(node, "skip");
}

using XmlFiles = VykTempFolderTest;

// Standard input replaced by a pipe holding text for the object's life.
class StandardInputHolding
{
public:
    // Keeps a duplicate of descriptor 0 so that the destructor can restore it. The text is written
    // before anyone reads, so it has to be small enough for the pipe's buffer, or the write would
    // block.
    explicit StandardInputHolding(const std::string& text) : mSaved(dup(0))
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        if (write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "pipe write";
        // The writing end is closed so that a reader of standard input gets the text and then the
        // end of the file instead of waiting for more.
        close(ends[1]);
        dup2(ends[0], 0);
        close(ends[0]);
    }
    ~StandardInputHolding()
    {
        dup2(mSaved, 0);
        close(mSaved);
    }

private:
    int mSaved;
};

// The texts of the log messages posted to a list.
class LogCollector
{
public:
    LogCollector()
    {
        // The callback is a plain function without captures, so the collector travels as the user
        // pointer. The object must therefore stay at its address while messages can arrive. Each
        // entry joins the class name and the text, for example VykLogMsg:Error, a colon and blank,
        // then the path and line.
        mSink.SetCallback(
            [](VykMessage* message, void* user) {
                VykString text;
                message->GetAttribute("VykLogMsgRawMessage", text);
                static_cast<LogCollector*>(user)->mTexts.push_back(std::string(message->GetClassName().Buffer()) + ": "
                                                                   + text.Buffer());
            },
            this);
        mList.Add(&mSink);
    }
    VykLogSinkList* List() { return &mList; }
    const std::vector<std::string>& Texts() const { return mTexts; }

private:
    VykCallbackLogSink mSink;
    // Declared after the sink it points to, and so destroyed before it.
    VykLogSinkList mList;
    std::vector<std::string> mTexts;
};

TEST(XmlRead, NeverLoadsExternalEntitiesOrDtdsWhateverTheOptions)
{
    // These options ask libxml2 to replace entities by their content, to load the external DTD and
    // to take default attributes from it. The reads under test have to ignore all three.
    const int unsafe = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR;
    const struct {
        const char* name;
        bool parses; // without its external part the document may be refused
    } cases[] = {{"xxe-entity.xml", true}, {"xxe-external-dtd.xml", true}, {"xxe-parameter.xml", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = DataPath(c.name);
        // The fixture is a real attack: libxml2 left to itself discloses the file.
        xmlDocPtr raw = xmlReadFile(path.c_str(), nullptr, unsafe | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        // Without this proof the later checks would mean little: a fixture with a wrong path would
        // also show no secret.
        ASSERT_NE(raw, nullptr);
        EXPECT_NE(VisibleText(xmlDocGetRootElement(raw)).find(kSecret), std::string::npos);
        xmlFreeDoc(raw);

        const int options = unsafe | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
        testing::internal::CaptureStderr();
        const Document plain(VykXmlReadFile(path.c_str(), options));
        xmlParserCtxtPtr context = xmlNewParserCtxt();
        const Document withContext(VykXmlReadFile(path.c_str(), options, context));
        // The context is freed while the document is still in use, so the document must not depend
        // on it.
        xmlFreeParserCtxt(context);
        testing::internal::GetCapturedStderr();
        for (const Document* doc : {&plain, &withContext}) {
            EXPECT_EQ(doc->Root() != nullptr, c.parses);
            if (doc->Root()) {
                EXPECT_EQ(VisibleText(doc->Root()).find(kSecret), std::string::npos);
            }
        }
    }

    // Text in memory naming the file by its absolute path is held to the same rule.
    const std::string text = "<!DOCTYPE doc [<!ENTITY leak SYSTEM \"file://" + DataPath("xxe-secret.txt")
        + "\">]><doc>&leak;</doc>";
    const Document memory(VykXmlReadMemory(text.c_str(), unsafe));
    ASSERT_NE(memory.Root(), nullptr);
    EXPECT_EQ(VisibleText(memory.Root()).find(kSecret), std::string::npos);

    // The three options are cleared and network access is forbidden, while an unrelated option
    // such as XML_PARSE_NOBLANKS passes through.
    const int safe = VykXmlSafeParseOptions(unsafe | XML_PARSE_NOBLANKS);
    EXPECT_EQ(safe & unsafe, 0);
    EXPECT_NE(safe & XML_PARSE_NONET, 0);
    EXPECT_NE(safe & XML_PARSE_NOBLANKS, 0);
}

TEST(XmlRead, FailuresGiveNullAndOnlyAFileFailureIsReported)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(VykXmlReadFile(DataPath("missing.xml").c_str(), XML_PARSE_NOERROR | XML_PARSE_NOWARNING), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    // This line appears although the options silence libxml2, because it comes from the layer
    // itself. The failed reads from memory further down must print nothing.
    EXPECT_NE(said.find("Error: Cannot read file " + DataPath("missing.xml") + "\n"), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(VykXmlReadMemory("<a><b></a>", XML_PARSE_NOERROR | XML_PARSE_NOWARNING), nullptr);
    EXPECT_EQ(VykXmlReadMemory(nullptr, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    VykXmlFreeDocumentOf(nullptr);
    VykXmlFreeDocument(nullptr);
}

// The document as libxml2 saves it, or "refused".
std::string Dumped(xmlDocPtr document)
{
    if (!document)
        return "refused";
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpMemory(document, &text, &length);
    std::string dumped(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    xmlFree(text);
    // The document is used up here, so a parse call can be passed straight in and its result must
    // not be used or freed afterwards.
    xmlFreeDoc(document);
    return dumped;
}

TEST(XmlRead, InPlaceReadsGiveTheDocumentsOfACopiedRead)
{
    const struct {
        const char* what;
        std::string text;
        // The answer expected from VykXmlIsReadAsUtf8. False is also right for documents that
        // parse well or hold only ASCII, such as the US-ASCII row, and for a UTF-8 declaration
        // hidden behind 2000 blanks. True says nothing about validity: the text "<a" counts as
        // UTF-8 and is still no document.
        bool readAsUtf8;
    } cases[] = {
        {"no declaration", "<a k='v'>t\xC3\xA9</a>", true},
        {"UTF-8 mark", "\xEF\xBB\xBF<a>t</a>", true},
        {"declaration without encoding", "<?xml version='1.0'?><a>t</a>", true},
        {"UTF-8 declared", "<?xml version='1.0' encoding='UTF-8'?><a>\xC3\xA9</a>", true},
        {"utf8 declared with blanks", "<?xml version=\"1.0\" encoding = \"utf8\" ?><a/>", true},
        {"mark and declaration", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><a/>", true},
        {"encoding word outside the declaration", "<?xml version='1.0'?><a encoding='latin1'>x</a>", true},
        {"instruction that is no declaration", "<?xml-model encoding='latin1'?><a/>", true},
        {"latin-1 declared", "<?xml version='1.0' encoding='ISO-8859-1'?><a k='caf\xE9'>caf\xE9</a>", false},
        {"ASCII declared", "<?xml version='1.0' encoding='US-ASCII'?><a>t</a>", false},
        {"UTF-16 declared over UTF-8 bytes", "<?xml version='1.0' encoding='UTF-16'?><a/>", false},
        {"second encoding", "<?xml version='1.0' encoding='UTF-8' encoding='ISO-8859-1'?><a/>", false},
        {"unquoted encoding", "<?xml version='1.0' encoding=UTF-8?><a/>", false},
        {"unclosed declaration", "<?xml version='1.0' encoding='ISO-8859-1", false},
        {"declaration padded past what is looked through",
         "<?xml version='1.0'" + std::string(2000, ' ') + "encoding='UTF-8'?><a>t</a>", false},
        {"UTF-16LE mark", "\xFF\xFE" + VykTestUtf16("<a k='v'>t</a>"), false},
        {"UTF-16BE signature", VykTestUtf16("<?xml version='1.0'?><a>t</a>", true), false},
        {"short", "<a", true},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VykXmlIsReadAsUtf8(c.text.data(), c.text.size()), c.readAsUtf8);
        // The same document and the same messages.
        LogCollector copiedLog;
        LogCollector inPlaceLog;
        // Both parses get the same name, t.xml, because the name can appear in messages and the
        // two logs are compared as text.
        const std::string copied = Dumped(VykXmlParseBytes(c.text.data(), c.text.size(), "t.xml", 0, copiedLog.List()));
        // Parsing in place needs a zero byte after the last byte, which std::string guarantees at
        // data()[size()].
        EXPECT_EQ(Dumped(VykXmlParseBytesInPlace(c.text.data(), c.text.size(), "t.xml", 0, inPlaceLog.List())), copied);
        EXPECT_EQ(inPlaceLog.Texts(), copiedLog.Texts());
    }
    // Without the NUL after the bytes the parse takes a copy.
    const char unterminated[] = {'<', 'a', '/', '>', '<'};
    // The length of 4 covers "<a/>" and the fifth byte is another "<" instead of a zero. A parse
    // that ran on over the given length would meet that character and refuse the document.
    EXPECT_NE(Dumped(VykXmlParseBytesInPlace(unterminated, 4, nullptr, 0)), "refused");
    EXPECT_EQ(VykXmlParseBytesInPlace(nullptr, 0, nullptr, 0), nullptr);
}

TEST_F(XmlFiles, ReadsOnlyTheBytesOfRegularFilesAsTheyStand)
{
    const std::string plain = MakeFile("plain.xml", "<doc><item>plain</item></doc>");
    fs::create_directory(PathOf("folder"));
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        bool parses;
    } cases[] = {
        {"plain file", plain, true},
        {"gzip file, never decompressed", DataPath("compressed.xml.gz"), false},
        {"xz file, never decompressed", DataPath("compressed.xml.xz"), false},
        {"\"-\" is a file name, not standard input", "-", false},
        {"folder", PathOf("folder"), false},
        {"FIFO, refused without waiting for a writer", PathOf("fifo"), false},
    };
    // Standard input holds a document: a read that took it would parse.
    const StandardInputHolding input("<stdin/>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The read runs on a thread of its own, so that opening a FIFO, which can wait for a
        // writer without end, doesn't hang the test. The lambda uses the loop variable by
        // reference, which holds because get() below waits for the thread.
        auto read = std::async(std::launch::async, [&] {
            xmlDocPtr document = VykXmlReadDocumentFile(c.path.c_str(), XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            const bool parsed = document != nullptr;
            VykXmlFreeDocument(document);
            return parsed;
        });
        // After 30 seconds the read counts as blocked. Opening the FIFO for writing wakes a
        // waiting reader, and closing it again gives that reader the end of the file. Without this
        // step the get() below would wait for good. O_NONBLOCK makes the open fail at once when
        // nobody is reading.
        if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits";
            // Let a read blocked on the FIFO go on and end.
            const int writer = open(PathOf("fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        EXPECT_EQ(read.get(), c.parses);
    }
}

TEST_F(XmlFiles, RefusesFilesLargerThanTheBound)
{
    const std::string big = PathOf("big.xml");
    {
        std::ofstream out(big, std::ios::binary);
        out << "<a/>";
    }
    // One byte over the bound is the smallest size that must be refused. The stream above is
    // closed by its scope first, so its bytes are on file before the size changes. The cast comes
    // before the addition, which keeps the sum in the wide type.
    fs::resize_file(big, static_cast<uintmax_t>(kVykXmlMaxFileSize) + 1); // sparse: costs no disk
    EXPECT_EQ(VykXmlReadDocumentFile(big.c_str(), XML_PARSE_NOERROR), nullptr);
}

TEST_F(XmlFiles, LibxmlMessagesGoToTheLogNeverToStandardError)
{
    const std::string broken = MakeFile("broken.xml", "<a><b></a>");
    LogCollector log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(VykXmlReadFile(broken.c_str(), 0, nullptr, log.List()), nullptr);
    EXPECT_EQ(VykXmlReadMemory("<a><b></a>", 0), nullptr);
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    EXPECT_EQ(VykXmlReadMemory("<a>&undeclared;</a>", 0, context, log.List()), nullptr);
    xmlFreeParserCtxt(context);
    const std::string said = testing::internal::GetCapturedStderr();
    // Four documents' worth of trouble is not on show here: only the failed file read prints its
    // own line, and the reads from memory, with or without a log or a context, add nothing.
    EXPECT_EQ(said, "Error: Cannot read file " + broken + "\n");
    // One broken document can give several messages, so only a lower bound is fixed. It also
    // guards front() and back(), which must not be called on an empty list. The file is read first
    // and the undeclared entity last, which decides which message is at which end.
    ASSERT_GE(log.Texts().size(), 2u);
    EXPECT_EQ(log.Texts().front().rfind("VykLogMsg:Error: " + broken + ":1: ", 0), 0u) << log.Texts().front();
    EXPECT_NE(log.Texts().back().find("undeclared"), std::string::npos) << log.Texts().back();

    // Options that silence libxml2 keep the log quiet too.
    LogCollector quiet;
    EXPECT_EQ(VykXmlReadMemory("<a><b></a>", XML_PARSE_NOERROR | XML_PARSE_NOWARNING, nullptr, quiet.List()),
              nullptr);
    EXPECT_TRUE(quiet.Texts().empty());
}

TEST(XmlTree, WalkVisitsInDocumentOrderAndSkipsRefusedChildren)
{
    const Document doc(VykXmlReadMemory("<a><skip><hidden/></skip><b><c/>t</b></a><!-- after -->", 0));
    ASSERT_NE(doc.Root(), nullptr);
    std::vector<std::string> names;
    VykXmlWalk(doc.Root(), RecordName, &names);
    // The hidden element is missing because RecordName refused the children of skip. The comment
    // after the root is missing because the walk stays below its start node. The name text is what
    // libxml2 gives to text nodes.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "skip", "b", "c", "text"}));

    // A walk from an inner node stays inside it.
    names.clear();
    VykXmlWalk(VykXmlFindChild(doc.Root(), "b"), RecordName, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "text"}));

    VykXmlWalk(nullptr, RecordName, &names);
    VykXmlWalk(doc.Root(), nullptr, nullptr);
}

TEST(XmlTree, WalkStepsOverEntityReferencesAndEnds)
{
    // Entities are not substituted, so the reference stays a node whose children
    // belong to the declaration in the DTD.
    const Document doc(VykXmlReadMemory("<!DOCTYPE a [<!ENTITY e '<x/>'>]><a>&e;<b/></a>", 0));
    ASSERT_NE(doc.Root(), nullptr);
    std::vector<std::string> names;
    VykXmlWalk(doc.Root(), RecordName, &names);
    // The x element of the declaration must not be listed. A walk that went down into it would be
    // in the DTD and could not climb back from there to reach b.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "e", "b"}));
}

TEST(XmlTree, FindsElementsByNameIgnoringCase)
{
    const Document doc(VykXmlReadMemory("<Root>some text<!--text--><item id='1'/><ITEM id='2'/><Body/></Root>", 0));
    ASSERT_NE(doc.Root(), nullptr);
    struct Case {
        // The names text and comment are those libxml2 gives to nodes that aren't elements. The
        // document has one of each, so the null results show that only elements are matched. Of
        // the two items the first in document order wins, whatever the case of its name.
        const char* name;
        const char* id; // null: no element found
    } cases[] = {{"ITEM", "1"}, {"item", "1"}, {"text", nullptr}, {"comment", nullptr}, {"missing", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xmlNodePtr found = VykXmlFindChild(doc.Root(), c.name);
        if (!c.id) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(VykXmlGetAttributeString(found, "id"), c.id);
    }
    EXPECT_EQ(VykXmlFindSelfOrChild(doc.Root(), "root"), doc.Root());
    EXPECT_TRUE(VykXmlIsNamed(VykXmlFindSelfOrChild(doc.Root(), "BODY"), "body"));
    EXPECT_EQ(VykXmlFindChild(nullptr, "item"), nullptr);
    EXPECT_FALSE(VykXmlIsNamed(nullptr, "x"));
}

TEST(XmlAttributes, TypedReadsConvertOrFallBackToTheDefault)
{
    const Document doc(VykXmlReadMemory(
        "<e s='text' empty='' f1='2.5e1' f2='letters' f3=' -1.5mm' f4='+2' f5='1e50' f6='1e-60' f7='0x10'"
        " i1='42' i2=' -7x' i3='2.9' i4='abc' i5='99999999999' i6='-99999999999'"
        " b1='YES' b2='Enabled' b3='on' b4='TRUE' b5='no' b6='Off' b7='DISABLED' b8='false' b9='1' b10='0'"
        " b11='yes ' b12=''/>",
        0));
    xmlNodePtr e = doc.Root();
    ASSERT_NE(e, nullptr);

    EXPECT_EQ(VykXmlGetAttributeString(e, "s"), "text");
    EXPECT_EQ(VykXmlGetAttributeString(e, "empty", "dflt"), "");
    EXPECT_EQ(VykXmlGetAttributeString(e, "absent", "dflt"), "dflt");
    EXPECT_TRUE(VykXmlGetAttributeString(e, "absent").IsEmpty());

    const struct {
        const char* name;
        // Leading blanks are skipped and text after the number is ignored, so " -1.5mm" gives
        // -1.5. 1e50 is above the float range and becomes infinity, 1e-60 is below it and becomes
        // 0. The default of -3 appears only when no number can be read: for letters, an empty
        // value or a missing attribute.
        float expected;
    } floats[] = {{"f1", 25.0f}, {"f2", -3.0f},  {"f3", -1.5f}, {"f4", 2.0f},    {"f5", INFINITY},
                  {"f6", 0.0f},  {"f7", 16.0f},  {"empty", -3.0f}, {"absent", -3.0f}};
    for (const auto& c : floats)
        EXPECT_EQ(VykXmlGetAttributeFloat(e, c.name, -3.0f), c.expected) << c.name;

    const struct {
        const char* name;
        // Reading stops at the first character that can't belong to an integer, so 2.9 gives 2,
        // and values beyond the range of int are clamped to its ends.
        int expected;
    } ints[] = {{"i1", 42}, {"i2", -7}, {"i3", 2}, {"i4", -1}, {"i5", INT_MAX}, {"i6", INT_MIN}, {"absent", -1}};
    for (const auto& c : ints)
        EXPECT_EQ(VykXmlGetAttributeInt(e, c.name, -1), c.expected) << c.name;

    // -1: the default comes back, whichever it is.
    const struct {
        const char* name;
        int expected;
    } bools[] = {{"b1", 1},   {"b2", 1},   {"b3", 1},   {"b4", 1},   {"b5", 0},   {"b6", 0},      {"b7", 0},
                 {"b8", 0},   {"b9", -1},  {"b10", -1}, {"b11", -1}, {"b12", -1}, {"absent", -1}};
    for (const auto& c : bools) {
        // Each name is read with both defaults. With a single one, an unrecognised value such as
        // 1, 0 or "yes " with its trailing blank could match by luck.
        for (const bool fallback : {false, true}) {
            const bool expected = c.expected < 0 ? fallback : c.expected == 1;
            EXPECT_EQ(VykXmlGetAttributeBool(e, c.name, fallback), expected) << c.name;
        }
    }
}

TEST(XmlAttributes, SetAndTestAttributes)
{
    const Document doc(VykXmlReadMemory("<e a='1'/>", 0));
    xmlNodePtr e = doc.Root();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(VykXmlHasAttribute(e, "a"));
    EXPECT_FALSE(VykXmlHasAttribute(e, "b"));
    // The value is passed as plain text. The ampersand needs no escaping by the caller, and
    // reading it back gives the same characters.
    EXPECT_TRUE(VykXmlSetAttribute(e, "b", "x & y"));
    EXPECT_TRUE(VykXmlSetAttribute(e, "a", "2"));
    EXPECT_EQ(VykXmlGetAttributeString(e, "b"), "x & y");
    EXPECT_EQ(VykXmlGetAttributeInt(e, "a", 0), 2);
    EXPECT_FALSE(VykXmlSetAttribute(nullptr, "a", "1"));
    EXPECT_FALSE(VykXmlSetAttribute(e, nullptr, "1"));
    EXPECT_FALSE(VykXmlHasAttribute(nullptr, "a"));
}

TEST_F(XmlFiles, WriterBuildsSavesAndReadsBackADocument)
{
    const std::string path = PathOf("out.xml");
    // This is a global setting of libxml2 that affects later saves in the whole process, so an
    // indented save has to leave it as it was.
    const int indentBefore = xmlIndentTreeOutput;
    {
        VykXmlWriter writer;
        EXPECT_TRUE(writer.IsValid());
        EXPECT_TRUE(writer.BeginElement("xliff"));
        EXPECT_TRUE(writer.AddAttribute("version", "1.2"));
        EXPECT_TRUE(writer.BeginElement("body"));
        EXPECT_TRUE(writer.AddElement("source", "a < b & c > d \xC3\xA9"));
        EXPECT_TRUE(writer.AddElement("empty", nullptr));
        // Closes body: AddElement opens and closes its own element, so source and empty need no
        // end. The note element below therefore becomes a sibling of body.
        EXPECT_TRUE(writer.EndElement());
        EXPECT_TRUE(writer.BeginElement("note"));
        EXPECT_TRUE(writer.AddText("one"));
        EXPECT_TRUE(writer.AddText(" & two"));
        EXPECT_TRUE(writer.EndElement());
        EXPECT_TRUE(writer.EndElement());
        EXPECT_TRUE(writer.Save(path.c_str()));
    }
    EXPECT_EQ(xmlIndentTreeOutput, indentBefore);

    std::ifstream in(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("encoding=\"utf-8\""), std::string::npos);
    EXPECT_NE(saved.find("&lt; b &amp; c"), std::string::npos);
    EXPECT_NE(saved.find("\n  <body>"), std::string::npos); // indented

    const Document doc(VykXmlReadFile(path.c_str(), 0));
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_TRUE(VykXmlIsNamed(doc.Root(), "xliff"));
    EXPECT_EQ(VykXmlGetAttributeString(doc.Root(), "version"), "1.2");
    // The indentation added by the save comes back as blank text nodes between the elements. The
    // search passes over them.
    xmlNodePtr source = VykXmlFindChild(VykXmlFindChild(doc.Root(), "body"), "source");
    ASSERT_NE(source, nullptr);
    xmlChar* text = xmlNodeGetContent(source);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "a < b & c > d \xC3\xA9");
    xmlFree(text);
    text = xmlNodeGetContent(VykXmlFindChild(doc.Root(), "note"));
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "one & two");
    xmlFree(text);
}

TEST_F(XmlFiles, WriterSavesThroughTheFileLayer)
{
    VykXmlWriter writer;
    ASSERT_TRUE(writer.AddElement("root", "r"));
    // "-" names a file in the current folder, never standard output.
    const fs::path before = fs::current_path();
    // The save uses a relative name, so the current folder is moved into the temporary one for the
    // length of the call. It goes back before the checks, because it belongs to the whole process.
    // libxml2's own file saving takes "-" as standard output, hence the capture.
    fs::current_path(mTemp.Path());
    testing::internal::CaptureStdout();
    const bool saved = writer.Save("-");
    const std::string printed = testing::internal::GetCapturedStdout();
    fs::current_path(before);
    EXPECT_TRUE(saved);
    EXPECT_EQ(printed, "");
    EXPECT_NE(ReadAll(PathOf("-")).find("<root>r</root>"), std::string::npos);

    fs::create_directory(PathOf("sub"));
    std::string name = PathOf("sub/out.xml");
    // Turns each slash into a backslash, the leading one included. The writer must take them as
    // separators, so that the file is found under the path with slashes.
    for (char& c : name) {
        if (c == '/')
            c = '\\';
    }
    EXPECT_TRUE(writer.Save(name.c_str()));
    EXPECT_NE(ReadAll(PathOf("sub/out.xml")).find("<root>r</root>"), std::string::npos);
    VykStatus status;
    EXPECT_FALSE(writer.Save(PathOf("missing/out.xml").c_str(), &status));
    EXPECT_EQ(std::string(status.GetErrorString()),
              "File not created: " + PathOf("missing/out.xml") + ": No such file or directory");
    EXPECT_FALSE(writer.Save(PathOf("sub").c_str(), &status));
    EXPECT_EQ(std::string(status.GetErrorString()), "File not created: " + PathOf("sub") + ": Is a directory");
}

TEST_F(XmlFiles, ElementsWithoutAnOpenElementHangBelowTheFirstOne)
{
    const std::string path = PathOf("flat.xml");
    VykXmlWriter writer;
    EXPECT_TRUE(writer.AddElement("root", "r"));
    EXPECT_TRUE(writer.AddElement("child", "c"));
    xmlNodePtr spare = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("spare"));
    EXPECT_TRUE(writer.SetRootElement(spare)); // a root exists: nothing changes
    // The writer already has a root, so it accepts the call but doesn't take the node over. The
    // test still owns the node and frees it before the save, which would read freed memory if the
    // writer had kept it.
    xmlFreeNode(spare);
    ASSERT_TRUE(writer.Save(path.c_str()));

    const Document doc(VykXmlReadFile(path.c_str(), 0));
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_TRUE(VykXmlIsNamed(doc.Root(), "root"));
    EXPECT_NE(VykXmlFindChild(doc.Root(), "child"), nullptr);
}

TEST_F(XmlFiles, TheFirstFailureMakesTheWriterInvalidForGood)
{
    using Step = bool (*)(VykXmlWriter&);
    const struct {
        const char* name;
        // A step returns the result of its last call, which must be false. In the second row the
        // first two calls succeed and the extra EndElement ends the chain. The lambdas capture
        // nothing and so convert to plain function pointers.
        Step failing;
    } cases[] = {
        {"attribute without an open element", [](VykXmlWriter& w) { return w.AddAttribute("a", "1"); }},
        {"more ends than begins",
         [](VykXmlWriter& w) { return w.BeginElement("r") && w.EndElement() && w.EndElement(); }},
        {"text without an open element", [](VykXmlWriter& w) { return w.AddText("t"); }},
        {"null root", [](VykXmlWriter& w) { return w.SetRootElement(nullptr); }},
        {"element without a name", [](VykXmlWriter& w) { return w.BeginElement(nullptr); }},
        {"element with an empty name", [](VykXmlWriter& w) { return w.AddElement("", "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("bad.xml");
        VykXmlWriter writer;
        EXPECT_FALSE(c.failing(writer));
        EXPECT_FALSE(writer.IsValid());
        // These two calls would work on a fresh writer. They fail because the earlier failure
        // sticks, and Save then leaves no file behind.
        EXPECT_FALSE(writer.BeginElement("late"));
        EXPECT_FALSE(writer.AddElement("late", "x"));
        EXPECT_FALSE(writer.IsValid());
        EXPECT_FALSE(writer.Save(path.c_str()));
        EXPECT_FALSE(fs::exists(path));
    }

    VykXmlWriter empty;
    EXPECT_FALSE(empty.Save(PathOf("empty.xml").c_str())); // no root
    // A failed save is not a building error: the writer stays valid, and a root could still be
    // added and saved afterwards.
    EXPECT_TRUE(empty.IsValid());
    VykXmlWriter unsaved;
    ASSERT_TRUE(unsaved.AddElement("r", nullptr));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unsaved.Save(PathOf("missing/folder.xml").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace vyk_xml_test
