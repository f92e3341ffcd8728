/*
 * Checks the ASCII form of field files from both ends: the exact text written, and what is read
 * back. WriteText runs a callback against an in-memory writer and returns the closed file as a
 * string. TextReader opens such a string, or a hand-written one, through the whole VykFieldIO,
 * while LevelReader parses a single level through VykFieldList. The tests compare texts, send
 * values through both directions, or feed in broken text and expect an error status or an empty
 * result. Where the version mode matters, writer and reader get the same one, as the writer's line
 * width and raw data limit depend on it.
 */
#include "vyksdk/iocore/field/VykAsciiRecord.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykAlloc.h"

#include "fuzz/VykFieldAsciiWalk.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vyk_ascii_record_test {

// Goes in front of the hand-written texts and equals the first line that WriteText produces in
// version-7 mode.
constexpr char kBanner[] = "; VYK 7.7.0 project file\n";

// An ASCII file written in memory (version 7.7 in version-7 mode, else 6.1);
// its text comes back.
std::string WriteText(const std::function<void(VykFieldIO&)>& fill, VykStatus* statusOut = nullptr,
                      bool version7 = true)
{
    // Declared before io, which reports errors through its address, so that it outlives the
    // writer.
    VykStatus status;
    VykFieldIO io(version7, &status);
    io.SetVersion7Mode(version7);
    VykHeaderInfo info;
    info.fileVersion = version7 ? 7700 : 6100;
    EXPECT_TRUE(io.CreateMemory(nullptr, 0, nullptr, false, false, &info)) << status.GetErrorString();
    fill(io);
    // Copied before Close, so the caller sees the errors raised by fill and not one that closing
    // might add.
    if (statusOut)
        *statusOut = status;
    // Close hands over a memory block that has to be released with VykFree, which happens only
    // after its bytes are copied. A null block is paired with length 0 and gives an empty string.
    void* block = nullptr;
    int64_t size = 0;
    io.Close(&block, &size);
    std::string text(static_cast<const char*>(block), block ? static_cast<size_t>(size) : 0);
    VykFree(block);
    return text;
}

// The text after the header extension block.
std::string Body(const std::string& text)
{
    // The braces of nested blocks are indented, so the first "}" alone at the start of a line
    // closes the header extension. Adding 3 skips the two line ends and the brace. If there is no
    // such line, the whole text comes back.
    const size_t extension = text.find("VYKHeaderExtension");
    const size_t end = text.find("\n}\n", extension);
    return end == std::string::npos ? text : text.substr(end + 3);
}

// A reader over a copy of a text, opened with its section.
class TextReader
{
public:
    // Works on its own copy of the text. The terminator is appended before data.data() is passed
    // on, because push_back may move the buffer, and it is not counted in the size given to
    // OpenMemory.
    explicit TextReader(const std::string& text, bool version7 = true)
        : data(text.begin(), text.end()), io(version7, &status)
    {
        io.SetVersion7Mode(version7);
        data.push_back('\0');
        opened = io.OpenMemory(data.data(), text.size());
    }

    // Members are destroyed in reverse order, so the buffer and the status must stay declared
    // before io, which uses both.
    std::vector<char> data;
    VykStatus status;
    VykFieldIO io;
    bool opened = false;
};

// A level list over a text in memory.
class LevelReader
{
public:
    // start is the offset of the level's first byte, 0 for a whole text or the byte after a "{".
    // With nested set, the level has to end at a "}". The list holds the address of file, so file
    // must be declared before it; nothing is parsed until the test calls ParseBlock.
    LevelReader(const std::string& text, int64_t start, bool nested)
        : data(text.begin(), text.end()), list(&file, start, false, false, 0)
    {
        data.push_back('\0');
        file.OpenMemory(data.data(), text.size());
        list.SetAsciiNested(nested);
    }

    std::vector<char> data;
    VykChainedFile file;
    VykFieldList list;
};

std::vector<std::string> Tokens(VykFieldList& list, const char* name, int32_t instance = 0)
{
    // A missing field or instance gives an empty vector, just as a field without values does.
    // Tests that need a field to be absent therefore ask FindGroup instead.
    std::vector<std::string> tokens;
    VykFieldGroup* group = list.FindGroup(name);
    VykFieldInstance* found = group ? group->GetInstance(instance) : nullptr;
    for (int32_t i = 0; found && i < found->GetValueCount(); ++i)
        tokens.push_back(found->GetString(i, false));
    return tokens;
}

TEST(VykAsciiRecord, WritesTheDocumentedTextForEveryKindOfValue)
{
    // Covers base64 with padding: 00 01 02 form a full group and give "AAEC", and the ff left over
    // gives "/w==".
    const uint8_t raw[] = {0x00, 0x01, 0x02, 0xff};
    const int32_t ints[] = {1, 2, 3};
    const std::string text = WriteText([&](VykFieldIO& io) {
        io.WriteIntField("Count", -7);
        io.WriteUInt32Field("Mask", 4294967295u);
        io.WriteInt64Field("Big", std::numeric_limits<int64_t>::min());
        io.WriteUInt64Field("Huge", std::numeric_limits<uint64_t>::max());
        io.WriteInt8Field("Small", -3);
        io.WriteUInt16Field("Short", 65535);
        io.WriteBoolField("On", true);
        io.WriteFloatField("F", 2.5f);
        io.WriteDoubleField("D", 1e20);
        io.WriteCharField("C", '"');
        // Quote, line feed and carriage return become &quot;, &lf; and &cr;. Braces, the percent
        // sign and the ampersand stay as they are inside the quotes.
        io.WriteStringField("Name with space", "a\"b\nc\r{}%&");
        io.WriteComment("note 100%");
        io.BeginWriteField("Node");
        io.WriteString("n1");
        io.WriteDouble(0.1);
        io.WriteDouble(2.0);
        // Values written before the block stay on the field's own line, ahead of the "{", which
        // gives Node: "n1",0.1,2 {.
        io.BeginWriteBlock();
        io.BeginWriteField("Ints");
        io.WriteIntArray(3, ints, 1, 0);
        io.EndWriteField();
        // An empty comment inside a block leaves a line holding only the level's tab, without a
        // semicolon.
        io.WriteComment("");
        io.WriteRawField("Raw", raw, 4);
        io.EndWriteBlockAndField();
        // The separator depends on the value that follows it: a string gets a comma and a space, a
        // number only a comma.
        io.BeginWriteField("Pair");
        io.WriteString("a");
        io.WriteString("b");
        io.WriteFloat(3.0f);
        io.WriteFloat(0.0f);
        io.EndWriteField();
    });
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this header.
    EXPECT_EQ(text.rfind("; VYK 7.7.0 project file\n; ----------------------------------------------------\n\n"
                         "VYKHeaderExtension:  {\n\tVYKHeaderVersion: 1004\n\tVYKVersion: 7700\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(Body(text), "Count: -7\n"
                          "Mask: 4294967295\n"
                          "Big: -9223372036854775808\n"
                          "Huge: 18446744073709551615\n"
                          "Small: -3\n"
                          "Short: 65535\n"
                          "On: 1\n"
                          "F: 2.5\n"
                          "D: 1e+20\n"
                          "C: &quot;\n"
                          "\"Name with space\": \"a&quot;b&lf;c&cr;{}%&\"\n"
                          ";note 100%\n"
                          "Node: \"n1\",0.1,2 {\n"
                          "\tInts: *3 {\n"
                          "\t\ta: 1,2,3\n"
                          "\t} \n"
                          "\t\n"
                          "\tRaw: \"AAEC/w==\"\n"
                          "}\n"
                          "Pair: \"a\", \"b\",3,0\n");

    TextReader reader(text);
    ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
    VykFieldIO& io = reader.io;
    EXPECT_EQ(io.ReadIntField("Count"), -7);
    EXPECT_EQ(io.ReadUInt32Field("Mask"), 4294967295u);
    EXPECT_EQ(io.ReadInt64Field("Big"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(io.ReadUInt64Field("Huge"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(io.ReadInt8Field("Small"), -3);
    EXPECT_EQ(io.ReadUInt16Field("Short"), 65535);
    EXPECT_TRUE(io.ReadBoolField("On"));
    EXPECT_EQ(io.ReadFloatField("F"), 2.5f);
    EXPECT_EQ(io.ReadDoubleField("D"), 1e20);
    EXPECT_EQ(io.ReadCharField("C"), '"');
    EXPECT_STREQ(io.ReadStringField("Name with space"), "a\"b\nc\r{}%&");
    ASSERT_TRUE(io.BeginReadField("Node"));
    // Each Read call takes the next value of the open field, so the calls must follow the order of
    // writing. The block is entered only after the three values in front of it.
    EXPECT_STREQ(io.ReadString(), "n1");
    EXPECT_EQ(io.ReadDouble(), 0.1);
    EXPECT_EQ(io.ReadDouble(), 2.0);
    ASSERT_TRUE(io.BeginReadBlock());
    ASSERT_TRUE(io.BeginReadField("Ints"));
    int32_t count = 0;
    const int32_t* read = io.ReadIntArray(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32_t>(read, read + count), std::vector<int32_t>({1, 2, 3}));
    int32_t size = 0;
    const void* bytes = io.ReadRawField("Raw", &size);
    ASSERT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(bytes, raw, 4), 0);
    EXPECT_TRUE(io.EndReadBlock());
    ASSERT_TRUE(io.BeginReadField("Pair"));
    EXPECT_STREQ(io.ReadString(), "a");
    EXPECT_STREQ(io.ReadString(), "b");
    EXPECT_EQ(io.ReadFloat(), 3.0f);
    EXPECT_EQ(io.ReadFloat(), 0.0f);
    EXPECT_EQ(reader.status.GetCode(), 0) << reader.status.GetErrorString();
}

TEST(VykAsciiRecord, QuotesNamesOnlyWhereTheReaderNeedsIt)
{
    struct Case {
        const char* name;
        // A quote at either end of a name is taken as its outer quote and completed to a pair, so
        // an opening quote alone is enough to give "open". A quote further inside becomes &quot;.
        // An empty name stays empty, without quotes.
        const char* written;
    };
    // The literals are split before "e" because that letter is a hexadecimal digit and would
    // otherwise be read as part of the escape \x9f.
    const Case cases[] = {
        {"Plain9", "Plain9"},       {"with space", "\"with space\""}, {"a:b", "\"a:b\""},
        {"a@b", "\"a@b\""},         {"a;b", "\"a;b\""},               {"a,b", "\"a,b\""},
        {"tab\there", "\"tab\there\""}, {"\"quoted both\"", "\"quoted both\""}, {"\"open", "\"open\""},
        {"close\"", "\"close\""},   {"", ""},
        // Braces, quotes and bytes from 0x80 would confuse the level reader.
        {"a}b", "\"a}b\""}, {"a{b", "\"a{b\""}, {"x\"y", "\"x&quot;y\""},
        {"Gr\xc3\xb6\xc3\x9f" "e", "\"Gr\xc3\xb6\xc3\x9f" "e\""}, {"\"in\"side\"", "\"in&quot;side\""},
        {"line\nend", "\"line&lf;end\""}, {"\"", "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(VykAsciiRecordWriter::QuoteFieldName(c.name).Buffer(), c.written);
    }
}

TEST(VykAsciiRecord, EveryFieldNameReadsBackWithItsValueAndTheFieldsAfterIt)
{
    const std::vector<std::string> names = {
        "Plain",   "a}b",  "a{b", "x\"y", "Gr\xc3\xb6\xc3\x9f" "e", "with space", "a:b",
        "line\nend", "cr\rhere", "}",   "{",   "&amp;",                     "caf\xc3\xa9 {\"x\"}",
    };
    // The value tells both the name and the level: for a{b, at index 2, it is 3 at the top and 102
    // inside Nested. A read that lands on the wrong field or level therefore shows.
    const std::string text = WriteText([&](VykFieldIO& io) {
        for (size_t i = 0; i < names.size(); ++i) {
            io.WriteIntField(names[i].c_str(), static_cast<int32_t>(i + 1));
            // The same name on a nested level.
            io.BeginWriteField("Nested");
            io.BeginWriteBlock();
            io.WriteIntField(names[i].c_str(), static_cast<int32_t>(100 + i));
            io.EndWriteBlockAndField();
        }
        // This field follows every name and block, so it is found only if the reader got past all
        // of them correctly.
        io.WriteIntField("Last", 99);
    });
    TextReader reader(text);
    ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
    VykFieldIO& io = reader.io;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // The default of -1 is never written, so it can only mean that the field was not found.
        EXPECT_EQ(io.ReadIntField(names[i].c_str(), -1), static_cast<int32_t>(i + 1));
        // Every block is called Nested, so the instance index picks the one written together with
        // this name.
        ASSERT_TRUE(io.BeginReadFieldInstance("Nested", static_cast<int32_t>(i)));
        ASSERT_TRUE(io.BeginReadBlock());
        EXPECT_EQ(io.ReadIntField(names[i].c_str(), -1), static_cast<int32_t>(100 + i));
        io.EndReadBlock();
    }
    EXPECT_EQ(io.ReadIntField("Last", -1), 99);

    // Files written before such names were quoted hold bytes from 0x80 bare.
    TextReader older(std::string(kBanner) + "Gr\xc3\xb6\xc3\x9f" "e: 7\nNext: 8\n");
    ASSERT_TRUE(older.opened) << older.status.GetErrorString();
    EXPECT_EQ(older.io.ReadIntField("Gr\xc3\xb6\xc3\x9f" "e", -1), 7);
    EXPECT_EQ(older.io.ReadIntField("Next", -1), 8);
}

TEST(VykAsciiRecord, EveryLineOfACommentStaysAComment)
{
    const std::string text = WriteText([](VykFieldIO& io) {
        io.BeginWriteField("Block");
        io.BeginWriteBlock();
        // With a semicolon on the first line only, the "}" would close Block early and Injected
        // would become a field. The text ends in a line feed, so one more line follows that holds
        // just the semicolon.
        io.WriteComment("note\n}\nInjected: 1\n");
        io.WriteIntField("Inside", 2);
        io.EndWriteBlockAndField();
        io.WriteIntField("After", 3);
    });
    EXPECT_NE(Body(text).find("\t;note\n\t;}\n\t;Injected: 1\n\t;\n"), std::string::npos) << text;
    TextReader reader(text);
    ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
    VykFieldIO& io = reader.io;
    // After lies outside Block and is found at the top level only if the brace in the comment
    // closed nothing.
    EXPECT_EQ(io.ReadIntField("After", -1), 3);
    EXPECT_EQ(io.GetFieldInstanceCount("Injected"), 0);
    ASSERT_TRUE(io.BeginReadField("Block"));
    ASSERT_TRUE(io.BeginReadBlock());
    EXPECT_EQ(io.ReadIntField("Inside", -1), 2);
    EXPECT_EQ(io.GetFieldInstanceCount("Injected"), 0);
}

TEST(VykAsciiRecord, StringsAndCharactersSurviveWhateverTheyHold)
{
    // The eight characters put in at 6140 take the place of eight x's, so the length stays 9000.
    // On writing, the line grows further, as the quote and the line feed become entities.
    std::string longLine(9000, 'x');
    // Braces and quotes far past the first few thousand bytes of the line.
    longLine.replace(6140, 8, "}{\"\n}}{{");
    const std::vector<std::string> strings = {
        "",          "plain",     "{ braces } inside", "\"quoted\"", "two\nlines\r\n", "&lf; stays text?",
        "%d %s 100%", "@:;, all", "caf\xc3\xa9",       longLine,
    };
    // Holds the characters that have a meaning in the format, such as separators, braces and the
    // semicolon, and a single byte from above 0x80 that is not valid UTF-8 by itself.
    const char chars[] = {'a', '"', '\n', '\r', ',', ':', '@', ' ', '{', '}', ';', '&', '\t', '\xe9'};
    const std::string text = WriteText([&](VykFieldIO& io) {
        for (const std::string& s : strings)
            io.WriteStringField("S", s.c_str());
        for (char c : chars)
            io.WriteCharField("C", c);
        io.BeginWriteField("Block");
        io.BeginWriteBlock();
        // The same text within a block: while looking for the block's end, the outer level must
        // pass over the braces inside the quoted string. Reading After below shows that it does.
        io.WriteStringField("Inner", longLine.c_str());
        io.EndWriteBlockAndField();
        io.WriteIntField("After", 5);
    });
    TextReader reader(text);
    ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
    VykFieldIO& io = reader.io;
    for (size_t i = 0; i < strings.size(); ++i) {
        ASSERT_TRUE(io.BeginReadFieldInstance("S", static_cast<int32_t>(i)));
        // An ampersand is not escaped on writing, so a text that already spells an entity is
        // decoded when read: the four characters "&lf;" come back as one line feed.
        const std::string expected = strings[i] == "&lf; stays text?" ? "\n stays text?" : strings[i];
        EXPECT_EQ(io.ReadString(), expected) << i;
    }
    for (size_t i = 0; i < sizeof chars; ++i) {
        ASSERT_TRUE(io.BeginReadFieldInstance("C", static_cast<int32_t>(i)));
        EXPECT_EQ(io.ReadChar(), chars[i]) << i;
    }
    ASSERT_TRUE(io.BeginReadField("Block"));
    ASSERT_TRUE(io.BeginReadBlock());
    EXPECT_EQ(io.ReadStringField("Inner"), longLine);
    io.EndReadBlock();
    EXPECT_EQ(io.ReadIntField("After"), 5);
}

TEST(VykAsciiRecord, ScalarTextFollowsTheValueFormats)
{
    struct Case {
        std::function<void(VykFieldIO&)> write;
        const char* line;
    };
    // Doubles are written with up to fifteen significant digits, so -1/3 ends after fifteen
    // threes. A float of 1e-7 comes out as 0, while 100 keeps the zeros before its point. A comma
    // written as a character is put in quotes, since bare it would separate values.
    const Case cases[] = {
        {[](VykFieldIO& io) { io.WriteDouble(0.1); }, "V: 0.1\n"},
        {[](VykFieldIO& io) { io.WriteDouble(1e20); }, "V: 1e+20\n"},
        {[](VykFieldIO& io) { io.WriteDouble(-1.0 / 3.0); }, "V: -0.333333333333333\n"},
        {[](VykFieldIO& io) { io.WriteDouble(1.5); io.WriteDouble(2); }, "V: 1.5,2\n"},
        {[](VykFieldIO& io) { io.WriteFloat(2.5f); }, "V: 2.5\n"},
        {[](VykFieldIO& io) { io.WriteFloat(3.0f); }, "V: 3\n"},
        {[](VykFieldIO& io) { io.WriteFloat(100.0f); }, "V: 100\n"},
        {[](VykFieldIO& io) { io.WriteFloat(-0.125f); }, "V: -0.125\n"},
        {[](VykFieldIO& io) { io.WriteFloat(1e-7f); }, "V: 0\n"},
        {[](VykFieldIO& io) { io.WriteInt16(-300); io.WriteUInt8(200); }, "V: -300,200\n"},
        {[](VykFieldIO& io) { io.WriteUInt16(65535); io.WriteInt8(-128); }, "V: 65535,-128\n"},
        {[](VykFieldIO& io) { io.WriteChar('x'); io.WriteChar('\n'); io.WriteChar(','); }, "V: x,&lf;,\",\"\n"},
        {[](VykFieldIO& io) { io.WriteString(""); io.WriteString("q\""); }, "V: \"\", \"q&quot;\"\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string text = WriteText([&](VykFieldIO& io) {
            // The field is opened and closed here, so each case writes values only and can put
            // several on one line.
            io.BeginWriteField("V");
            cases[i].write(io);
            io.EndWriteField();
        });
        EXPECT_EQ(Body(text), cases[i].line);
    }
}

TEST(VykAsciiRecord, WrapsLongValueListsAtTheLineWidthAndReadsThemBack)
{
    struct Case {
        bool version7;
        // With n values the column is 4 + 5 + 6 * (n - 1). Nineteen values give 117 and twenty
        // give 123, the first past 120; forty-two give 255 and forty-three give 261, the first
        // past 256.
        size_t firstLineValues;
    };
    // Column 4 plus "0.125" then ",0.125" per value: the line breaks once it passes 120 or 256.
    const Case cases[] = {{false, 20}, {true, 43}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version7);
        const std::string text = WriteText(
            [](VykFieldIO& io) {
                io.BeginWriteField("Top");
                io.BeginWriteBlock();
                io.BeginWriteField("V");
                for (int i = 0; i < 100; ++i)
                    io.WriteDouble(0.125);
                io.EndWriteField();
                io.EndWriteBlockAndField();
            },
            nullptr, c.version7);
        const std::string body = Body(text);
        // At depth 1 the field line starts with a tab and the indent is 1 * 1 + 4.
        const size_t first = body.find("\tV: ");
        ASSERT_NE(first, std::string::npos);
        const size_t lineEnd = body.find('\n', first);
        const std::string line = body.substr(first, lineEnd - first);
        // One more value than commas, because the break comes before a separator: the next line
        // opens with the comma, after five spaces of indent.
        EXPECT_EQ(static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1, c.firstLineValues);
        EXPECT_EQ(body.compare(lineEnd, 7, "\n     ,"), 0) << body;

        TextReader reader(text, c.version7);
        ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
        ASSERT_TRUE(reader.io.BeginReadField("Top") && reader.io.BeginReadBlock());
        ASSERT_TRUE(reader.io.BeginReadField("V"));
        // The count runs over all the wrapped lines. 0.125 is exact in binary and in its text, so
        // the values can be compared without a tolerance.
        EXPECT_EQ(reader.io.GetValueCount(), 100);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(reader.io.ReadDouble(), 0.125) << i;
    }
}

TEST(VykAsciiRecord, ArraysWriteTheirBlockAndReadBackInEveryElementType)
{
    const int32_t none[1] = {};
    // Written as two tuples of two values with a stride of 12 bytes, so each -1 is stepped over
    // and 1,2,4,5 remain. The count in the text is that of the elements, *4, not of the tuples.
    // The other arrays pass a stride of 0 for values that lie side by side.
    const int32_t tuples[] = {1, 2, -1, 4, 5, -1};
    // Each element takes eight characters with its comma, which makes the place of the line break
    // easy to work out. The last one differs, so a wrong end of the array is noticed.
    std::vector<int32_t> many(1000, 1000000);
    many[999] = 7;
    const int8_t bytes[] = {-128, 0, 127};
    const uint8_t ubytes[] = {0, 255};
    const bool bools[] = {true, false, true};
    const int16_t shorts[] = {-32768, 32767};
    const uint16_t ushorts[] = {0, 65535};
    const uint32_t uints[] = {0, 4294967295u};
    const int64_t longs[] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    const uint64_t ulongs[] = {std::numeric_limits<uint64_t>::max(), 1};
    const float floats[] = {1.5f, -3.25e-5f, 1e30f};
    const double doubles[] = {0.1, -1e300, 1e-300};
    const std::string text = WriteText([&](VykFieldIO& io) {
        io.BeginWriteField("Top");
        io.BeginWriteBlock();
        io.BeginWriteField("Empty");
        io.WriteIntArray(0, none, 1, 0);
        io.EndWriteField();
        io.BeginWriteField("Strided");
        io.WriteString("lead");
        io.WriteIntArray(2, tuples, 2, 12);
        io.EndWriteField();
        io.BeginWriteField("Many");
        io.WriteIntArray(1000, many.data(), 1, 0);
        io.EndWriteField();
        io.EndWriteBlockAndField();
        io.BeginWriteField("Types");
        io.WriteCharArray(3, bytes, 1, 0);
        io.WriteUInt8Array(2, ubytes, 1, 0);
        io.WriteBoolArray(3, bools, 1, 0);
        io.WriteInt16Array(2, shorts, 1, 0);
        io.WriteUInt16Array(2, ushorts, 1, 0);
        io.WriteUInt32Array(2, uints, 1, 0);
        io.WriteInt64Array(2, longs, 1, 0);
        io.WriteUInt64Array(2, ulongs, 1, 0);
        io.WriteFloatArray(3, floats, 1, 0);
        io.WriteDoubleArray(3, doubles, 1, 0);
        io.EndWriteField();
    });
    const std::string body = Body(text);
    // An empty array still gets its count, its block and an "a: " line without values, which lets
    // the reader tell it from a string.
    EXPECT_EQ(body.substr(0, body.find("\tMany")), "Top:  {\n"
                                                   "\tEmpty: *0 {\n\t\ta: \n\t} \n"
                                                   "\tStrided: \"lead\",*4 {\n\t\ta: 1,2,4,5\n\t} \n");
    // The element line of "Many" breaks after the tuple that passes 2048
    // characters, counted from the field line's column (5 + "*1000 {\n" + "a: ").
    const size_t many0 = body.find("\t\ta: ", body.find("\tMany"));
    const size_t break0 = body.find('\n', many0);
    // The difference already includes the five characters of the tabs and "a: ", and 11 more make
    // the 16 the writer had counted before the first element. With eight characters per element,
    // 254 elements reach 2048 exactly and the 255th passes it at 2056, within the bounds checked
    // here.
    EXPECT_GT(break0 - many0 + 11, 2048u);
    EXPECT_LT(break0 - many0 + 11, 2048u + 10);
    // Array lines break after the comma, while the value lists of a field break before it. The
    // next line goes on at once with a digit, without an indent.
    EXPECT_EQ(body[break0 - 1], ',');
    EXPECT_EQ(body[break0 + 1], '1');

    TextReader reader(text);
    ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
    VykFieldIO& io = reader.io;
    // Starts at -1 so that a count of 0 must have been set by the call.
    int32_t count = -1;
    ASSERT_TRUE(io.BeginReadField("Top") && io.BeginReadBlock());
    ASSERT_TRUE(io.BeginReadField("Empty"));
    EXPECT_EQ(io.GetNextValueType(), 'a');
    // An empty array is reported by its count of 0. The pointer is not null, so null cannot be
    // used as the sign for it.
    EXPECT_NE(io.ReadIntArray(&count), nullptr);
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(io.BeginReadField("Strided"));
    EXPECT_STREQ(io.ReadString(), "lead");
    const int32_t* strided = io.ReadIntArray(&count);
    EXPECT_EQ(std::vector<int32_t>(strided, strided + count), std::vector<int32_t>({1, 2, 4, 5}));
    ASSERT_TRUE(io.BeginReadField("Many"));
    const int32_t* read = io.ReadIntArray(&count);
    EXPECT_EQ(std::vector<int32_t>(read, read + count), many);
    io.EndReadBlock();

    // All ten arrays are values of one field, and each call below takes the next, so the order
    // must match that of the writes.
    ASSERT_TRUE(io.BeginReadField("Types"));
    // Elements are compared exactly, so the text has to carry enough digits for values such as
    // 1e30f and 0.1 to come back unchanged.
    auto check = [&](auto* values, const auto& expected) {
        ASSERT_EQ(count, static_cast<int32_t>(std::size(expected)));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(values[i], expected[i]) << i;
    };
    check(io.ReadCharArray(&count), std::vector<char>({-128, 0, 127}));
    check(io.ReadUInt8Array(&count), ubytes);
    check(io.ReadBoolArray(&count), bools);
    check(io.ReadInt16Array(&count), shorts);
    check(io.ReadUInt16Array(&count), ushorts);
    check(io.ReadUInt32Array(&count), uints);
    check(io.ReadInt64Array(&count), longs);
    check(io.ReadUInt64Array(&count), ulongs);
    check(io.ReadFloatArray(&count), floats);
    check(io.ReadDoubleArray(&count), doubles);
}

// A count beyond what the block's text could hold is refused before the
// elements are allocated.
TEST(VykAsciiRecord, ArrayBlocksThatDisagreeWithTheirCountReadAsEmpty)
{
    struct Case {
        const char* field;
        int32_t count;
    };
    // Good shows that the form itself is accepted. Each later field breaks one rule: a count below
    // or above the number of elements, a negative or very large count, a second field in the
    // block, or no block at all.
    const std::string text = std::string(kBanner) + "Good: *2 {\n\ta: 1,2\n} \n"
                                                    "TooMany: *2 {\n\ta: 1,2,3\n} \n"
                                                    "TooFew: *4 {\n\ta: 1,2,3\n} \n"
                                                    "Negative: *-1 {\n\ta: 1\n} \n"
                                                    "Huge: *2147483647 {\n\ta: 1\n} \n"
                                                    "Large: *200000000 {\n\ta: 1\n} \n"
                                                    "TwoFields: *2 {\n\ta: 1\n\tb: 2\n} \n"
                                                    "NoBlock: *2\n";
    const Case cases[] = {{"Good", 2},     {"TooMany", 0},   {"TooFew", 0}, {"Negative", 0},
                          {"Huge", 0},     {"Large", 0},     {"TwoFields", 0}, {"NoBlock", 0}};
    TextReader reader(text);
    // The file opens in spite of these blocks. A disagreement shows only when the array is read,
    // and the fields after it can still be reached.
    ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(reader.io.BeginReadField(c.field));
        int32_t count = -1;
        // A refused array looks to the caller like an empty one: a usable pointer and a count of
        // 0.
        EXPECT_NE(reader.io.ReadDoubleArray(&count), nullptr);
        EXPECT_EQ(count, c.count);
    }
}

TEST(VykAsciiRecord, RawDataIsBase64WithinTheSizeLimitOfTheFileMode)
{
    struct Case {
        bool version7;
        int32_t length;
        bool accepted;
    };
    // Both limits are whole groups of three: 762 bytes are 254 groups and 1016 characters, 2688
    // bytes are 896 groups and 3584 characters. One byte more starts another group of four
    // characters.
    const Case cases[] = {{false, 762, true}, {false, 763, false}, {true, 2688, true}, {true, 2689, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> bytes(static_cast<size_t>(c.length));
        // As 7 is odd, the pattern runs through all 256 byte values before it repeats, so both
        // lengths cover every byte.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        VykStatus status;
        const std::string text = WriteText(
            [&](VykFieldIO& io) { io.WriteRawField("Raw", bytes.data(), c.length); }, &status, c.version7);
        if (!c.accepted) {
            EXPECT_EQ(status.GetCode(), 1);
            EXPECT_STREQ(status.GetErrorString(), "Raw data size too large for current file mode");
            continue;
        }
        EXPECT_EQ(status.GetCode(), 0);
        TextReader reader(text, c.version7);
        ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
        int32_t size = 0;
        const void* read = reader.io.ReadRawField("Raw", &size);
        ASSERT_EQ(size, c.length);
        EXPECT_EQ(std::memcmp(read, bytes.data(), bytes.size()), 0);
    }
}

TEST(VykAsciiRecord, EncoderErrorsStopTheFile)
{
    struct Case {
        std::function<void(VykFieldIO&)> write;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {[](VykFieldIO& io) { io.BeginWriteField("A"); io.BeginWriteField("B"); }, 1,
         "Begin Field error: last field not closed"},
        {[](VykFieldIO& io) { io.WriteString("x"); }, 3, "Write field error : Field not opened"},
        {[](VykFieldIO& io) { io.BeginWriteField("A"); io.WriteString(nullptr); }, 3,
         "Write field error : NULL value"},
        {[](VykFieldIO& io) { io.BeginWriteBlock(); }, 3, "Write field error : Field not opened"},
        {[](VykFieldIO& io) { io.EndWriteBlock(); }, 3, "Write field error : No block open"},
        {[](VykFieldIO& io) { const int32_t v = 1; io.BeginWriteField("A"); io.WriteIntArray(-1, &v, 1, 0); }, 3,
         "Write Array Count : negative count"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        VykStatus status;
        const std::string text = WriteText(
            [&](VykFieldIO& io) {
                cases[i].write(io);
                // In the cases that leave no field open this call is correct by itself, so its
                // absence from the text shows that the first error stops the writer.
                io.WriteIntField("Later", 1);
            },
            &status);
        // The first error stays. In the NULL value case A is still open, so the later call would
        // otherwise replace it with "last field not closed" and code 1.
        EXPECT_EQ(status.GetCode(), cases[i].code);
        EXPECT_STREQ(status.GetErrorString(), cases[i].message);
        EXPECT_EQ(text.find("Later"), std::string::npos);
    }
}

TEST(VykAsciiRecord, TokenizerSplitsNamesValuesAndOffsets)
{
    struct Case {
        const char* text;
        // The index returned is that of the delimiter. Where the text ends first it is the length,
        // and the delimiter is reported as a space.
        int32_t stop;
        const char* token;
        char delimiter;
        // Tells "" from no text at all. Both give an empty token, but only the quoted one counts
        // as a value.
        bool emptyQuoted;
    };
    // A space ends an unquoted token only if no colon turns it into a name: "My Name: 1" runs on
    // to the colon at 7, "word other" stops at 4. Text between a closing quote and the delimiter
    // is dropped, as the z in the seventh row.
    const Case cases[] = {
        {"Name: 5", 4, "Name", ':', false},
        {"\"a b\": x", 5, "a b", ':', false},
        {"My Name: 1", 7, "My Name", ':', false},
        {"12,13", 2, "12", ',', false},
        {"word other", 4, "word", ' ', false},
        {"\"\",", 2, "", ',', true},
        {"\"x,y\"z,", 6, "x,y", ',', false},
        {"123@", 3, "123", '@', false},
        {" x", 0, "", ' ', false},
        {"ab\xc3\xa9", 4, "ab\xc3\xa9", ' ', false},
        {"Gr\xc3\xb6\xc3\x9f" "e: 1", 7, "Gr\xc3\xb6\xc3\x9f" "e", ':', false},
        {"tail", 4, "tail", ' ', false},
        {"\"open", 5, "open", ' ', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t start = -1;
        int32_t end = -1;
        char delimiter = 0;
        bool emptyQuoted = false;
        const int32_t length = static_cast<int32_t>(std::strlen(c.text));
        EXPECT_EQ(VykAsciiNextToken(c.text, length, &start, &end, &delimiter, &emptyQuoted), c.stop);
        // The token runs from start up to, but not including, end, with the quotes outside that
        // range.
        EXPECT_EQ(std::string(c.text + start, static_cast<size_t>(end - start)), c.token);
        EXPECT_EQ(delimiter, c.delimiter);
        EXPECT_EQ(emptyQuoted, c.emptyQuoted);
    }
}

TEST(VykAsciiRecord, EntitiesAreReplacedInTableOrder)
{
    // &amp; is no known entity and stays, as does &quot without its semicolon. Replaced text is
    // not looked at again: "&lf;lf;" gives a line feed followed by "lf;".
    const std::pair<const char*, const char*> cases[] = {
        {"&quot;&lf;&cr;", "\"\n\r"}, {"a&amp;b", "a&amp;b"}, {"&&quot;", "&\""},
        {"&quot", "&quot"},           {"&lf;lf;", "\nlf;"},   {"none", "none"},
    };
    for (const auto& [input, expected] : cases) {
        std::string text = input;
        // Decoding works in place and returns the new length. An entity shrinks to one character,
        // so the result always fits and the string only has to be cut.
        text.resize(VykAsciiDecodeEntities(text.data(), text.size()));
        EXPECT_EQ(text, expected) << input;
    }
}

TEST(VykAsciiRecord, LevelReaderSkipsCommentsAndNestedBlocksAndStopsAtTheClosingBrace)
{
    // With CRLF, the carriage return must not end up in a value, so both line ends have to give
    // the same tokens.
    for (const char* lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CRLF" : "LF");
        // Each line tests one rule. A semicolon starts a comment only at the start of a line, so
        // in A it is a value. In B the empty quotes count, but the gap between two commas does
        // not. The quoted brace after D closes nothing, and the "}" before F ends the level.
        const std::vector<std::string> lines = {
            "; comment", "\t\t; indented comment", "Lead", "A: 1, ; ,2", "B: \"\" ,, 3", "C: x {", "\tD: \"}\" {",
            "\t\tE: 1", "\t}", "}", "E: 4", "} F: 5", "G: 6"};
        std::string text;
        for (const std::string& line : lines)
            text += line + lineEnd;
        LevelReader reader(text, 0, false);
        ASSERT_TRUE(reader.list.ParseBlock());
        VykFieldList& list = reader.list;
        // Text without a name and colon is kept as a value of the field with the empty name.
        EXPECT_EQ(Tokens(list, ""), std::vector<std::string>({"Lead"}));
        EXPECT_EQ(Tokens(list, "A"), std::vector<std::string>({"1", ";", "2"}));
        EXPECT_EQ(Tokens(list, "B"), std::vector<std::string>({"", "3"}));
        EXPECT_EQ(Tokens(list, "C"), std::vector<std::string>({"x"}));
        // E also occurs two levels down with the value 1. Finding only the 4 shows that the
        // content of C was skipped and not mixed in.
        EXPECT_EQ(Tokens(list, "E"), std::vector<std::string>({"4"}));
        EXPECT_EQ(list.FindGroup("F"), nullptr);
        EXPECT_EQ(list.FindGroup("G"), nullptr);
        EXPECT_EQ(list.FindGroup("D"), nullptr);
        // The block offset is that of the byte after the "{".
        const int64_t offset = list.FindGroup("C")->GetInstance(0)->GetBlockOffset();
        ASSERT_GT(offset, 0);
        EXPECT_EQ(text[static_cast<size_t>(offset - 1)], '{');
        EXPECT_EQ(text.compare(static_cast<size_t>(offset), std::strlen(lineEnd) + 4,
                               std::string(lineEnd) + "\tD: "),
                  0);

        // The child level starts at the stored offset and ends at its own brace, so it holds D
        // alone: the inner E is one level deeper and the outer E comes after the end.
        VykFieldList* child = list.OpenChildList(offset);
        ASSERT_TRUE(child->ParseBlock());
        EXPECT_EQ(Tokens(*child, "D"), std::vector<std::string>({"}"}));
        EXPECT_EQ(child->GetFieldCount(), 1);
        list.CloseChildList();
    }
}

TEST(VykAsciiRecord, MalformedTextIsRefusedAsAnInvalidFile)
{
    const std::string good = WriteText([](VykFieldIO& io) {
        io.BeginWriteField("Node");
        io.BeginWriteBlock();
        io.WriteStringField("Name", "a long enough string");
        io.EndWriteBlockAndField();
        io.WriteIntField("Tail", 1);
    });
    // These two places cut the valid file inside a quoted string and inside an open block.
    const size_t inString = good.find("long");
    const size_t inBlock = good.find("\tName");
    struct Case {
        const char* what;
        std::string text;
    };
    // The last line has to be complete: without its line end, the 1 of Tail could be the start of
    // a longer number, so that text is refused too.
    const Case cases[] = {
        {"unterminated quote", std::string(kBanner) + "A: \"open\nB: 1\n"},
        {"unterminated quote at the end", std::string(kBanner) + "A: \"open"},
        {"unterminated brace", std::string(kBanner) + "A: 1 {\n\tB: 2\n"},
        {"offset beyond the file", std::string(kBanner) + "A: 99999@\n"},
        {"zero offset", std::string(kBanner) + "A: 0@\n"},
        {"offset that is no number", std::string(kBanner) + "A: x@\n"},
        {"offset past the int64 range", std::string(kBanner) + "A: 99999999999999999999@\n"},
        {"truncated in a string", good.substr(0, inString)},
        {"truncated in a block", good.substr(0, inBlock)},
        {"truncated in a top-level field name", good.substr(0, good.find("Tail") + 2)},
        {"truncated before its last value ends", good.substr(0, good.size() - 1)},
        {"truncated in the comment before a field", good + "; Next sec"},
        {"ending in a comment line", good + "; Next section\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening parses the whole top level and skips over its blocks, so a quote or brace left
        // open is found here, before any field is read.
        TextReader reader(c.text);
        EXPECT_FALSE(reader.opened);
        EXPECT_EQ(reader.status.GetCode(), 7) << reader.status.GetErrorString();
    }
    // Text that ends with the "}" closing a block, with or without its line
    // end or space after it, is whole.
    const std::string block = std::string(kBanner) + "A: 1 {\n\tB: 2\n}";
    for (const char* end : {"", "\n", "\n\n\t \n"}) {
        TextReader reader(block + end);
        EXPECT_TRUE(reader.opened) << reader.status.GetErrorString();
    }
}

// prefix + text + suffix, where "#K##" in text stands for the offset of the
// byte after the K-th "{" of text (from 0), written with four digits.
std::string WithOffsets(const std::string& prefix, const std::string& text, const std::string& suffix)
{
    std::string full = prefix + text + suffix;
    for (size_t at = full.find('#'); at != std::string::npos; at = full.find('#', at)) {
        // Starts on the last character of the prefix, so the search begins at the first character
        // of text and braces in the prefix are not counted. The loop takes K + 1 steps, one for K
        // = 0. The prefix must not be empty.
        size_t brace = prefix.size() - 1;
        for (int k = 0; k <= full[at + 1] - '0'; ++k)
            brace = full.find('{', brace + 1);
        char digits[8];
        // Offsets count from the start of the whole file. The banner has 25 characters, so in "R:
        // {" right behind it the brace is at 28 and the mark becomes 0029. Mark and digits are
        // both four characters long, so replacing one moves nothing behind it.
        std::snprintf(digits, sizeof digits, "%04zu", brace + 1);
        full.replace(at, 4, digits);
    }
    return full;
}

TEST(VykAsciiRecord, OnlyTheReadersOwnMarkOfTheNextBraceNamesABlock)
{
    struct Case {
        const char* what;
        const char* text;
    };
    // Offset 12 in the first row lies within the banner. The other rows name real block starts,
    // but not that of the block that follows the value at that point.
    const Case cases[] = {
        {"a place that is no block start", "A: 0012@\nB: 1 {\n\tC: 2\n}\n"},
        {"the next block, before its own field", "A: #0##@\nB: 1 {\n\tC: 2\n}\n"},
        {"the level's own block again", "R: {\n\tA: #0##@\n}\n"},
        {"a block before the field", "B: 1 {\n\tC: 2\n}\nA: #0##@\n"},
        {"an array's block a second time", "A: *1 {\n\ta: 5\n} #0##@\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At the top level, and inside a block.
        for (const char* wrap : {"", "Top: {\n"}) {
            const std::string text = WithOffsets(std::string(kBanner) + wrap, c.text, *wrap ? "}\n" : "");
            TextReader reader(text);
            bool entered = reader.opened;
            // At the top level the bad offset is refused on opening. Inside a block it is met only
            // when that level is parsed, so Top and then R are entered where they exist, and one
            // of these steps must fail.
            for (const char* name : {"Top", "R"}) {
                if (entered && reader.io.BeginReadField(name))
                    entered = reader.io.BeginReadBlock();
            }
            EXPECT_FALSE(entered) << text;
            EXPECT_EQ(reader.status.GetCode(), 7) << reader.status.GetErrorString();
        }
    }

    // A nested level must end at its "}".
    LevelReader level(std::string("A: {\n\tB: 1\n"), 4, true);
    // Offset 4 is the byte after the brace in "A: {". The text ends without the closing brace, so
    // parsing must fail even though B itself is complete.
    EXPECT_FALSE(level.list.ParseBlock());
}

TEST(VykAsciiRecord, OnlyAnUnquotedCountFollowedByItsBlockIsAnArray)
{
    const std::string text = std::string(kBanner) +
                             "A: \"*3@30\", *2, *3 {\n\ta: 7,8,9\n} , \"*x\"\n"
                             "B: *2 *2 {\n\ta: 1,2\n} \n";
    TextReader reader(text);
    ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
    VykFieldIO& io = reader.io;
    ASSERT_TRUE(io.BeginReadField("A"));
    EXPECT_EQ(io.GetValueCount(), 4);
    // The quoted *3@30 and *x are strings, and so is *2, which is followed by a comma and not by
    // its block. Only *3 with its block is an array.
    const char types[] = {'S', 'S', 'a', 'S'};
    for (char type : types) {
        EXPECT_EQ(io.GetNextValueType(), type);
        int32_t count = -1;
        // Asked for an array, a string value gives a count of 0 and stays the next value, so
        // ReadString is needed to move on. A real array is used up by this call.
        const int32_t* values = io.ReadIntArray(&count);
        if (type == 'a') {
            ASSERT_EQ(count, 3);
            EXPECT_EQ(values[2], 9);
        } else {
            EXPECT_EQ(count, 0);
        }
        if (type == 'S')
            io.ReadString();
    }
    io.EndReadField();
    // The quoted texts are strings.
    ASSERT_TRUE(io.BeginReadFieldInstance("A", 0));
    EXPECT_STREQ(io.ReadString(), "*3@30");
    io.EndReadField();
    // Of two counts before one block, the block is the second's.
    ASSERT_TRUE(io.BeginReadField("B"));
    EXPECT_EQ(io.GetNextValueType(), 'S');
    EXPECT_STREQ(io.ReadString(), "*2");
    int32_t count = -1;
    const int32_t* values = io.ReadIntArray(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[1], 2);
}

TEST(VykAsciiRecord, ANestedLevelEndsWhereItsParentSawItEnd)
{
    // After the "{" the line goes on: a ";" there is text, not a comment,
    // for the parent and the nested level alike.
    const std::string text = std::string(kBanner) + "A: {; }\nB: 1\nC: { x: 2 }\nD: 3\n";
    TextReader reader(text);
    ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
    VykFieldIO& io = reader.io;
    EXPECT_EQ(io.ReadIntField("B", -1), 1);
    EXPECT_EQ(io.ReadIntField("D", -1), 3);
    ASSERT_TRUE(io.BeginReadField("A"));
    ASSERT_TRUE(io.BeginReadBlock()) << reader.status.GetErrorString();
    // The semicolon is the block's one field. Taken as a comment it would hide the "}" on its
    // line, and B would end up inside A.
    EXPECT_EQ(io.GetFieldCount(), 1);
    EXPECT_EQ(io.GetFieldInstanceCount("B"), 0);
    io.EndReadBlock();
    ASSERT_TRUE(io.BeginReadField("C"));
    ASSERT_TRUE(io.BeginReadBlock());
    EXPECT_EQ(io.ReadIntField("x", -1), 2);
    EXPECT_EQ(io.GetFieldInstanceCount("D"), 0);
}

TEST(VykAsciiRecord, BlocksNestedDeeperThanAnyWriterNestsAreRefused)
{
    // 199 levels are the most that can be entered. With 200 the last BeginReadBlock fails, so the
    // loop ends at 199, Leaf is out of reach and its default of -1 comes back.
    for (int levels : {199, 200}) {
        SCOPED_TRACE(levels);
        std::string text = kBanner;
        for (int i = 0; i < levels; ++i)
            text += "N: {\n";
        text += "Leaf: 1\n";
        for (int i = 0; i < levels; ++i)
            text += "}\n";
        TextReader reader(text);
        // Both texts open, because the limit applies to entering a level and not to skipping over
        // nested blocks.
        ASSERT_TRUE(reader.opened) << reader.status.GetErrorString();
        int entered = 0;
        // With 199 levels the loop ends because the innermost one has no N, which is no error and
        // leaves the status at 0. With 200 it ends on the refused block and the status is 7.
        while (reader.io.BeginReadField("N") && reader.io.BeginReadBlock())
            ++entered;
        EXPECT_EQ(entered, std::min(levels, 199));
        EXPECT_EQ(reader.io.ReadIntField("Leaf", -1), levels < 200 ? 1 : -1);
        EXPECT_EQ(reader.status.GetCode(), levels < 200 ? 0 : 7);
    }
}

TEST(VykAsciiRecord, TheFuzzersSlowInputOpensAndIsWalkedWhole)
{
    const std::string input = VykTestTempFolder::ReadFile(VYK_TEST_DATA_DIR "/vykfield/ascii-slow-walk.bin");
    // Makes sure that the walk runs on the intended input and not on an empty or shortened one.
    ASSERT_EQ(input.size(), 1342u);
    // No result is compared afterwards: apart from checks made by the walk itself, the test passes
    // once this call returns.
    vyk_field_ascii_walk::OpenAndWalk(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

} // namespace vyk_ascii_record_test
