/*
 * Tests log messages and the sinks that receive them: attributes and their encodings, placeholder
 * filling with translation, display names, and the console, file, callback and list sinks. A
 * message carries its text and identifier as attributes; the console and file sinks format that
 * text and write it behind a time stamp and a display name. The stamp comes from a replaceable
 * clock and the display name from a registry shared by the whole process, so fixtures set both up
 * and undo it afterwards. Handling a message does not release it: that is done by Destroy, by
 * MessageOwner or by the PostAndDestroy of a list.
 */
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykLocalization.h"
#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/foundation/VykMessage.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"

#include "tests/support/VykAddressSpaceLimit.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_log_test {

// Messages end through Destroy; this owner does it on every path.
struct MessageOwner
{
    explicit MessageOwner(VykMessage* m) : message(m) {}
    ~MessageOwner()
    {
        if (message)
            message->Destroy();
    }
    VykMessage* operator->() const { return message; }
    // Public so that a test can hand the raw pointer to a sink while the owner keeps the message.
    VykMessage* message;
};

// A message that reports its destruction.
class WatchedMessage : public VykMessage
{
public:
    // The flag must outlive the message, since the destructor writes to it. It turns true only
    // when the object is really deleted.
    explicit WatchedMessage(bool* destroyed) : VykMessage("VykLogMsg:Info"), mDestroyed(destroyed) {}
    ~WatchedMessage() override { *mDestroyed = true; }

private:
    bool* mDestroyed;
};

std::string Format(const VykLogMsg& message, int size, const VykLocalizationTable* table = nullptr,
                   bool* fitted = nullptr)
{
    // The '#' filling holds no NUL, so FormatText has to write the terminator that the conversion
    // to a string below relies on. The size must be at least 1.
    std::vector<char> buffer(static_cast<size_t>(size), '#');
    const bool result = message.FormatText(buffer.data(), size, table);
    if (fitted)
        *fitted = result;
    return std::string(buffer.data());
}

// The standard kinds are registered for the tests that print display names.
class LogKinds : public ::testing::Test
{
protected:
    void SetUp() override { VykLogMsg::RegisterStandardKinds(); }
    // Also runs after a test that has already unregistered these kinds itself, so a second removal
    // has to be harmless.
    void TearDown() override { VykLogMsg::UnregisterStandardKinds(); }
};

// Single-digit parts make zero padding visible: the stamp reads "2024-05-06 07:08:09".
bool FixedClock(VykCalendarTime& out)
{
    out = VykCalendarTime();
    out.year = 2024;
    out.month = 5;
    out.day = 6;
    out.hour = 7;
    out.minute = 8;
    out.second = 9;
    return true;
}

// Sinks stamp their lines with the fixed clock and the standard kinds exist.
class LogSink : public LogKinds
{
protected:
    void SetUp() override
    {
        // The override hides the base version, so the standard kinds are registered only through
        // this explicit call.
        LogKinds::SetUp();
        // Swapped before the first ASSERT, so TearDown has the real previous clock to restore even
        // if a later step fails.
        mPreviousClock = VykLogSink::SetClock(FixedClock);
        mStamp = VykPathUtils::GetTempFileName("", "vyklogtest");
        ASSERT_FALSE(mStamp.IsEmpty());
        mFolder = mStamp + ".d";
        ASSERT_TRUE(VykPathUtils::Create(mFolder));
    }
    void TearDown() override
    {
        VykPathUtils::Delete(mFolder);
        VykFileUtils::Delete(mStamp);
        VykLogSink::SetClock(mPreviousClock);
        LogKinds::TearDown();
    }

    VykString PathOf(const char* name) const { return VykPathUtils::Bind(mFolder, name); }

    static std::string ReadAll(const char* path)
    {
        std::string content;
        // Binary mode keeps "\r\n" as it was written, which the line-ending checks depend on.
        std::FILE* file = VykFileUtils::OpenFile(path, "rb");
        if (!file)
            return content;
        char chunk[4096];
        size_t read = 0;
        while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            content.append(chunk, read);
        std::fclose(file);
        return content;
    }

    static void WriteAll(const char* path, const char* text)
    {
        std::FILE* file = VykFileUtils::OpenFile(path, "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    }

    // The clock that was in use before SetUp; TearDown gives it back so that later tests do not
    // run on the fixed time.
    VykLogClock mPreviousClock = nullptr;
    VykString mStamp;
    VykString mFolder;
};

// A console sink whose "VYKLOG" tables come from a chosen folder.
class ConsoleWithTables : public VykConsoleLogSink
{
public:
    // Changes only the folder; the file prefix stays the one the base class uses.
    explicit ConsoleWithTables(const char* folder) { mLocalization.SetFolder(folder); }
};

// Gives a file sink the same tables as the console sink, to show that it leaves them unused.
class FileWithTables : public VykFileLogSink
{
public:
    explicit FileWithTables(const char* folder) { mLocalization.SetFolder(folder); }
};

struct Recorder
{
    std::vector<std::string> classes;
    // Static so that it fits a plain function pointer. The user pointer must be a live Recorder,
    // as the cast is unchecked.
    static void Record(VykMessage* message, void* user)
    {
        static_cast<Recorder*>(user)->classes.emplace_back(message->GetClassName().Buffer());
    }
};

// A sink that takes itself off its list when it first handles a message.
class SelfRemovingSink : public VykLogSink
{
public:
    explicit SelfRemovingSink(VykLogSinkList& list) : mList(list) {}
    void Handle(VykMessage*) override
    {
        ++handled;
        // Runs while the list is going through its sinks, which is the case the list has to
        // withstand.
        mList.Remove(this);
    }
    int handled = 0;

private:
    VykLogSinkList& mList;
};

// Captures stderr around a single call and leaves the message to the caller. gtest allows one
// capture at a time, so calls must not be nested.
std::string ConsoleOutput(VykLogSink& sink, VykMessage* message)
{
    testing::internal::CaptureStderr();
    sink.Handle(message);
    return testing::internal::GetCapturedStderr();
}

} // namespace vyk_log_test

using vyk_log_test::MessageOwner;
using vyk_log_test::LogKinds;
using vyk_log_test::LogSink;

TEST(LogMessage, KeepsTheFirstValueOfAnAttribute)
{
    MessageOwner m(VykMessage::Create("Custom"));
    // The second "count" is ignored and "3" stays. A null value is stored as an empty text, so the
    // attribute exists.
    m->SetAttribute("count", "3")->SetAttribute("count", "4")->SetAttribute("other", nullptr);
    VykString value("unchanged");
    EXPECT_TRUE(m->GetAttribute("count", value));
    EXPECT_EQ(value, "3");
    EXPECT_TRUE(m->GetAttribute("other", value));
    EXPECT_EQ(value, "");
    // Create stores the class name as an ordinary attribute under this name.
    EXPECT_TRUE(m->GetAttribute("VykMessageClass", value));
    EXPECT_EQ(value, "Custom");

    value = "unchanged";
    int number = 11;
    // A missing name makes the getters return false and leave the output as it was.
    EXPECT_FALSE(m->GetAttribute("missing", value));
    EXPECT_FALSE(m->GetAttributeInt("missing", number));
    EXPECT_EQ(value, "unchanged");
    EXPECT_EQ(number, 11);

    // The plain constructor stores no class attribute. GetTypeName does not need one.
    VykMessage* bare = new VykMessage();
    EXPECT_FALSE(bare->HasAttribute("VykMessageClass"));
    EXPECT_STREQ(bare->GetTypeName(), "VykMessage");
    bare->Destroy();
}

TEST(LogMessage, ConvertsTextAttributesToNumbersAndBooleans)
{
    struct Case
    {
        const char* text;
        int asInt;
        double asDouble;
        bool asBool;
    };
    // Conversion reads as far as the text makes sense: "2.5e1" is 2 as an integer, which stops at
    // the point, and 25 as a double. Too large a number is clamped to 2147483647, text without
    // digits gives 0, and only the exact "true" is true.
    const Case cases[] = {
        {"42", 42, 42.0, false},       {"  -7x", -7, -7.0, false},  {"2.5e1", 2, 25.0, false},
        {"true", 0, 0.0, true},        {"TRUE", 0, 0.0, false},     {"", 0, 0.0, false},
        {"99999999999", 2147483647, 99999999999.0, false},          {"+3.25", 3, 3.25, false},
    };
    for (const Case& c : cases) {
        MessageOwner m(VykMessage::Create("Custom"));
        m->SetAttribute("v", c.text);
        // Start values that no row expects, so a getter that returns true without writing is
        // noticed.
        int i = -1;
        double d = -1.0;
        bool b = !c.asBool;
        ASSERT_TRUE(m->GetAttributeInt("v", i));
        ASSERT_TRUE(m->GetAttributeDouble("v", d));
        ASSERT_TRUE(m->GetAttributeBool("v", b));
        EXPECT_EQ(i, c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(d, c.asDouble) << c.text;
        EXPECT_EQ(b, c.asBool) << c.text;
    }
}

TEST(LogMessage, EncodesValuesAsBase64OfTheirBytes)
{
    struct Case
    {
        VykString encoded;
        const char* expected;
    };
    const unsigned char raw[] = {0x00, 0xFF, 0x10};
    // "ab" is encoded as the bytes 61 62 00, which gives "YWIA"; the empty text is the single byte
    // 00, hence "AA==". The integer 1 is the four bytes 01 00 00 00, so the expected texts assume
    // a little-endian machine.
    const Case cases[] = {
        {VykMessage::EncodeValue("ab"), "YWIA"},  // the NUL is part of a text
        {VykMessage::EncodeValue(""), "AA=="},
        {VykMessage::EncodeValue(1), "AQAAAA=="},
        {VykMessage::EncodeValue(1.0), "AAAAAAAA8D8="},
        {VykMessage::EncodeValue(static_cast<uint8_t>('a')), "YQ=="},
        {VykMessage::EncodeValue(raw, 3), "AP8Q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.encoded, c.expected);

    VykString text;
    int i = 0;
    double d = 0.0;
    uint8_t byte = 0;
    intptr_t pointerSized = 0;
    EXPECT_TRUE(VykMessage::DecodeValue("YWIA", text));
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(VykMessage::DecodeValue("YWJj", text));  // no NUL: stops at the end of the bytes
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(VykMessage::DecodeValue(VykMessage::EncodeValue(-5), i));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(VykMessage::DecodeValue(VykMessage::EncodeValue(0.125), d));
    EXPECT_EQ(d, 0.125);
    EXPECT_TRUE(VykMessage::DecodeValue("YQ==", byte));
    EXPECT_EQ(byte, 'a');
    const intptr_t address = reinterpret_cast<intptr_t>(&text);
    // Encoded as raw bytes of the platform's pointer width, which the decoder for intptr_t expects
    // exactly.
    EXPECT_TRUE(VykMessage::DecodeValue(VykMessage::EncodeValue(&address, sizeof(address)), pointerSized));
    EXPECT_EQ(pointerSized, address);

    // Malformed texts and values of the wrong size are refused.
    EXPECT_FALSE(VykMessage::DecodeValue("YW!j", text));
    EXPECT_FALSE(VykMessage::DecodeValue("YWJ", text));
    EXPECT_FALSE(VykMessage::DecodeValue("YQ==", i));
    // Starts as a non-null pointer, so the check below proves that a failed decode resets it.
    void* block = &block;
    EXPECT_EQ(VykMessage::DecodeValue("YW!j", block), -1);
    EXPECT_EQ(block, nullptr);
}

TEST(LogMessage, KeepsRawBytesWithEmbeddedNuls)
{
    MessageOwner m(VykMessage::Create("Custom"));
    const char data[] = {'a', '\0', 'b', '\0', 'c'};
    // The array is built from single characters, so sizeof is 5 and no terminator is counted.
    m->SetAttributeBytes("blob", data, sizeof(data));
    void* block = nullptr;
    int size = 0;
    ASSERT_TRUE(m->GetAttributeBytes("blob", block, size));
    ASSERT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(block, data, sizeof(data)), 0);
    // The block is handed over to the caller, who frees it with VykFree.
    VykFree(block);
    VykString text;
    // Read as text, the same value ends at its first NUL.
    EXPECT_TRUE(m->GetAttribute("blob", text));
    EXPECT_EQ(text, "a");
}

TEST(LogMessage, RefusesAValueItCannotHoldInsteadOfStoringItEmpty)
{
    // Readable address space above the largest value whose encoding fits a
    // text; its pages are never touched, so it costs no memory.
    const size_t hugeSize = 1700000000;
    void* huge = mmap(nullptr, hugeSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Skipped rather than failed, since a refused mapping says nothing about messages.
    if (huge == MAP_FAILED)
        GTEST_SKIP() << "no room to map " << hugeSize << " bytes of address space";
    struct Case
    {
        const char* what;
        const void* data;
        int size;
        bool stored;
    };
    const char four[] = "abc";
    // Null data is refused only together with a size. With size 0 it is a valid empty value and is
    // stored.
    const Case cases[] = {
        {"too large to encode", huge, static_cast<int>(hugeSize), false},
        {"negative size", four, -1, false},
        {"null data with a size", nullptr, 4, false},
        {"empty value", nullptr, 0, true},
        {"four bytes", four, 4, true},
    };
    {
        // The refusal allocates nothing of the value's size.
        VykAddressSpaceCap cap;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            MessageOwner m(VykMessage::Create("Custom"));
            m->SetAttributeBytes("v", c.data, c.size);
            void* block = nullptr;
            int size = -1;
            EXPECT_EQ(m->GetAttributeBytes("v", block, size), c.stored);
            if (c.stored) {
                EXPECT_EQ(size, c.size);
            }
            // Also reached for refused values, where the block is still null.
            VykFree(block);
            // A refused value leaves the name free for the next one.
            m->SetAttribute("v", "next");
            VykString text;
            EXPECT_TRUE(m->GetAttribute("v", text));
            // The first value of a name wins, so "next" is found exactly when the value before it
            // was refused.
            EXPECT_EQ(text == "next", !c.stored);
        }
    }
    // Comes after the block that holds the cap, so the mapping is there for every row.
    munmap(huge, hugeSize);
}

TEST(LogMessage, IsOfItsKindAndOfEveryPieceOfIt)
{
    struct Case
    {
        const char* kind;
        bool expected;
    };
    // A kind matches as a whole or by a complete piece between colons, with case respected. "Inf"
    // is only part of a piece, and "VykLogMsg:" is neither a piece nor the whole.
    const Case cases[] = {
        {"VykLogMsg:Info", true}, {"VykLogMsg", true}, {"Info", true}, {"Inf", false},
        {"info", false},          {"", false},         {nullptr, false}, {"VykLogMsg:", false},
    };
    MessageOwner m(VykCreateLogMsgInfo("x", nullptr));
    for (const Case& c : cases)
        EXPECT_EQ(m->IsA(c.kind), c.expected) << (c.kind ? c.kind : "(null)");
}

TEST(LogMessage, FillsPlaceholdersAndClipsToTheBuffer)
{
    struct Case
    {
        const char* text;
        int size;
        const char* expected;
        bool fitted;
    };
    // Attributes present: count = 3, v = 12345, empty = "".
    const Case cases[] = {
        {"Found {count} items", 64, "Found 3 items", true},
        {"Found {number} items", 64, "Found {number} items", true},
        {"\\{b}c", 64, "{b}c", true},
        {"a\\b\\", 64, "a\\b\\", true},
        {"50% {done", 64, "50% {done", true},
        {"{count}{v}{}{empty}.", 64, "312345{}.", true},
        {"{{count}", 64, "{{count}", true},
        {"abcdef", 4, "abc", false},
        {"abcdef", 6, "abcde", false},
        {"abcdef", 7, "abcdef", true},
        {"x{v}", 4, "x12", false},
        {"abc{empty}", 4, "abc", true},
        {"abcdef", 1, "", false},
    };
    for (const Case& c : cases) {
        VykLogMsg* message = VykCreateLogMsgWarning(c.text, nullptr);
        message->SetAttribute("count", "3")->SetAttribute("v", "12345")->SetAttribute("empty", "");
        // Starts as the opposite of the expected result, so the value has to come from FormatText.
        bool fitted = !c.fitted;
        EXPECT_EQ(vyk_log_test::Format(*message, c.size, nullptr, &fitted), c.expected) << c.text << " / " << c.size;
        EXPECT_EQ(fitted, c.fitted) << c.text << " / " << c.size;
        message->Destroy();
    }
}

TEST(LogMessage, DoesNotFormatWithoutBufferOrText)
{
    // Created by kind alone, this message has no text attribute at all. An empty text is refused
    // in the same way.
    VykLogMsg* noText = VykCreateLogMsg("VykLogMsg:Info");
    VykLogMsg* emptyText = VykCreateLogMsgInfo("", nullptr);
    VykLogMsg* good = VykCreateLogMsgInfo("text", nullptr);
    char buffer[8] = "#######";
    EXPECT_FALSE(noText->FormatText(buffer, sizeof(buffer)));
    EXPECT_FALSE(emptyText->FormatText(buffer, sizeof(buffer)));
    EXPECT_FALSE(good->FormatText(buffer, 0));
    EXPECT_FALSE(good->FormatText(buffer, -3));
    EXPECT_FALSE(good->FormatText(nullptr, 8));
    // A refused call writes nothing to the buffer, not even a terminator.
    EXPECT_STREQ(buffer, "#######");
    noText->Destroy();
    emptyText->Destroy();
    good->Destroy();
}

TEST(LogMessage, TranslatesByIdentifierThenByTextThenNotAtAll)
{
    VykLocalizationTable table = VykLocalizationTable::Create("de");
    table.Add("E12", "Error {x}", "Fehler {x}");
    table.Add("", "Disk full", "Platte voll");
    table.Add("", "seven", "sieben");
    struct Case
    {
        const char* text;
        const char* id;
        const char* expected;
    };
    // "E12" finds "Fehler {x}", which is filled afterwards to "Fehler 7". "E99" is unknown, so the
    // text itself is tried. "Unknown {y}" has no entry and stays, but the value put in for {y} is
    // looked up too, and "seven" becomes "sieben".
    const Case cases[] = {
        {"Error {x}", "E12", "Fehler 7"},
        {"Disk full", "E99", "Platte voll"},
        {"Disk full", nullptr, "Platte voll"},
        {"Unknown {y}", "E99", "Unknown sieben"},
    };
    for (const Case& c : cases) {
        VykLogMsg* message = VykCreateLogMsgError(c.text, c.id);
        message->SetAttribute("x", "7")->SetAttribute("y", "seven");
        EXPECT_EQ(vyk_log_test::Format(*message, 64, &table), c.expected) << c.text;
        const VykLocalizationTable none;
        // A null table has the same effect as passing no table.
        EXPECT_EQ(vyk_log_test::Format(*message, 64, &none), vyk_log_test::Format(*message, 64)) << c.text;
        message->Destroy();
    }
    table.Destroy();
}

TEST(LogMessage, FactoriesSetKindTextAndIdentifier)
{
    VykStatus status;
    // The text is formatted here, so the factory for a status receives "bad header 3".
    status.SetCodeMessage(7, "bad header %d", 3);
    struct Case
    {
        VykLogMsg* message;
        const char* kind;
        const char* text;
        const char* id;
    };
    // All messages exist before the loop starts, and the loop destroys them. Its checks are
    // EXPECT, so a failing row does not leave the rest undestroyed.
    const Case cases[] = {
        {VykCreateLogMsgDebug("d", "D1"), "VykLogMsg:Debug", "d", "D1"},
        {VykCreateLogMsgInfo("i", nullptr), "VykLogMsg:Info", "i", ""},
        {VykCreateLogMsgWarning("w", "W"), "VykLogMsg:Warning", "w", "W"},
        {VykCreateLogMsgFatal("f", "F"), "VykLogMsg:Fatal", "f", "F"},
        {VykCreateLogMsgError("e", "E"), "VykLogMsg:Error", "e", "E"},
        {VykCreateLogMsgErrorStatus(status, "S"), "VykLogMsg:Error", "bad header 3", "S"},
        {VykCreateLogMsgProgress("p", 0.5, "P"), "VykLogMsg:Progress", "p", "P"},
        {VykCreateLogMsgBeginOp("b", "B", 0.1, 0.0), "VykLogMsg:BeginOp", "b", "B"},
        {VykCreateLogMsgEndOp("n", "N"), "VykLogMsg:EndOp", "n", "N"},
        {VykCreateLogMsgJournal("j", "J"), "VykLogMsg:Journal", "j", "J"},
        {VykCreateLogMsgInvalidImages("v", "V"), "VykLogMsg:InvalidImages", "v", "V"},
        {VykCreateLogMsgOOPRendererCrash("c", "C"), "VykLogMsg:VykOOPRendererCrash", "c", "C"},
        {VykCreateLogMsgInsufficientDisk("k", "K"), "VykLogMsg:InsufficientDisk", "k", "K"},
        {VykCreateLogMsgInsufficientMemory("m", "M"), "VykLogMsg:InsufficientMemory", "m", "M"},
        {VykCreateLogMsgPluginError("g", 12, "G"), "VykLogMsg:PluginError", "g", "G"},
    };
    for (const Case& c : cases) {
        VykString text;
        VykString id;
        EXPECT_EQ(c.message->GetClassName(), c.kind);
        // The C++ type is the same for all kinds; only the class name attribute tells them apart.
        EXPECT_STREQ(c.message->GetTypeName(), "VykLogMsg");
        EXPECT_TRUE(c.message->GetAttribute("VykLogMsgRawMessage", text));
        EXPECT_TRUE(c.message->GetAttribute("VykLogMsgID", id));
        EXPECT_EQ(text, c.text) << c.kind;
        // A null identifier is stored as an empty one, so a message from these factories has the
        // attribute even without an id.
        EXPECT_EQ(id, c.id) << c.kind;
        c.message->Destroy();
    }
    VykLogMsg* bare = VykCreateLogMsg("VykLogMsg:Info");
    EXPECT_FALSE(bare->HasAttribute("VykLogMsgRawMessage"));
    EXPECT_FALSE(bare->HasAttribute("VykLogMsgID"));
    bare->Destroy();
}

TEST_F(LogKinds, GivesTheDisplayNameOfRegisteredKindsAndLogOtherwise)
{
    struct Case
    {
        const char* kind;
        const char* displayName;
    };
    // PluginError has a factory but no display name among the standard kinds, so it prints as
    // "LOG", just like the unknown "Other".
    const Case cases[] = {
        {"VykLogMsg", "LOG"},           {"VykLogMsg:Debug", "DEBUG"},     {"VykLogMsg:Info", "INFO"},
        {"VykLogMsg:Warning", "WARNING"}, {"VykLogMsg:Fatal", "FATAL"},   {"VykLogMsg:Error", "ERROR"},
        {"VykLogMsg:Progress", "PROGRESS"}, {"VykLogMsg:BeginOp", "BEGIN-OP"}, {"VykLogMsg:EndOp", "END-OP"},
        {"VykLogMsg:Journal", "JOURNAL"}, {"VykLogMsg:PluginError", "LOG"}, {"Other", "LOG"},
    };
    for (const Case& c : cases) {
        VykLogMsg* message = VykCreateLogMsg(c.kind);
        EXPECT_STREQ(message->GetDisplayName(), c.displayName) << c.kind;
        message->Destroy();
    }
}

TEST_F(LogKinds, RegisteringAgainReplacesAndUnregisteringForgets)
{
    // Registering a known kind again overwrites its name. TearDown removes this one with the
    // standard kinds, while "Custom" is removed by name below.
    VykLogMsg::RegisterKind("VykLogMsg:Warning", "CAUTION");
    VykLogMsg::RegisterKind("VykLogMsg:Custom", "CUSTOM");
    EXPECT_STREQ(VykLogMsg::FindKind("VykLogMsg:Warning"), "CAUTION");
    EXPECT_STREQ(VykLogMsg::FindKind("VykLogMsg:Custom"), "CUSTOM");
    VykLogMsg::UnregisterKind("VykLogMsg:Custom");
    // Removing a kind that was never registered has no effect.
    VykLogMsg::UnregisterKind("VykLogMsg:NeverThere");
    EXPECT_EQ(VykLogMsg::FindKind("VykLogMsg:Custom"), nullptr);
    VykLogMsg::UnregisterStandardKinds();
    EXPECT_EQ(VykLogMsg::FindKind("VykLogMsg:Warning"), nullptr);
    VykLogMsg* message = VykCreateLogMsgWarning("w", nullptr);
    // The name is looked up when it is asked for, so a valid kind prints as "LOG" once its
    // registration is gone.
    EXPECT_STREQ(message->GetDisplayName(), "LOG");
    message->Destroy();
}

TEST_F(LogSink, ConsoleWritesOneStampedLinePerLogMessage)
{
    struct Case
    {
        VykMessage* message;
        const char* expected;
    };
    // Rows that expect "" show that the console writes not even a stamp when there is no text or
    // the message is not a log message. The second row has an id, yet its own text is printed.
    const Case cases[] = {
        {VykCreateLogMsgInfo("Scene loaded", nullptr), "2024-05-06 07:08:09: INFO: Scene loaded\n"},
        {VykCreateLogMsgError("{object}.{property}: no copy", "E1")
             ->SetAttribute("object", "Cube")
             ->SetAttribute("property", "Visibility"),
         "2024-05-06 07:08:09: ERROR: Cube.Visibility: no copy\n"},
        {VykCreateLogMsgPluginError("plug-in", 3, nullptr), "2024-05-06 07:08:09: LOG: plug-in\n"},
        {VykCreateLogMsg("VykLogMsg:Info"), ""},
        {VykCreateLogMsgInfo("", nullptr), ""},
        {VykMessage::Create("VykMessage")->SetAttribute("VykLogMsgRawMessage", "not a log"), ""},
        // Names a log kind but is no log message: nothing to format, nothing written.
        {VykMessage::Create("VykLogMsg:Info")->SetAttribute("VykLogMsgRawMessage", "plain"), ""},
    };
    VykConsoleLogSink sink;
    for (const Case& c : cases) {
        EXPECT_EQ(vyk_log_test::ConsoleOutput(sink, c.message), c.expected);
        c.message->Destroy();
    }
    EXPECT_EQ(vyk_log_test::ConsoleOutput(sink, nullptr), "");
}

TEST_F(LogSink, ConsoleTranslatesThroughTheLogTablesOfItsFolder)
{
    // The name matches the prefix of the sink's tables and "en", the language used when none is
    // chosen.
    WriteAll(PathOf("VYKLOG-en.xlf"),
             "<xliff version=\"1.2\"><file source-language=\"en\" target-language=\"en\"><body>"
             "<trans-unit id=\"Loaded\"><source>Scene loaded</source><target>Scene {name} is ready</target>"
             "</trans-unit></body></file></xliff>");
    vyk_log_test::ConsoleWithTables sink(mFolder);
    // The original text has no {name}; "Box" can appear only if the translation is chosen first
    // and filled afterwards.
    MessageOwner m(VykCreateLogMsgInfo("Scene loaded", "Loaded")->SetAttribute("name", "Box"));
    EXPECT_EQ(vyk_log_test::ConsoleOutput(sink, m.message), "2024-05-06 07:08:09: INFO: Scene Box is ready\n");

    // The file sink never translates.
    vyk_log_test::FileWithTables file(mFolder);
    ASSERT_TRUE(file.Open(PathOf("plain.log"), true));
    file.Handle(m.message);
    file.Close();
    EXPECT_EQ(ReadAll(PathOf("plain.log")), "2024-05-06 07:08:09: INFO: Scene loaded\r\n");
}

TEST_F(LogSink, FileWritesCrLfLinesAndTurnsEscapedBreaksIntoLines)
{
    const VykString path = PathOf("run.log");
    VykFileLogSink sink;
    ASSERT_TRUE(sink.Open(path, true));
    EXPECT_EQ(sink.GetFileName(), path);
    // The first text holds a backslash and an "n", which become a break. A bare line feed gains
    // its "\r", and an existing "\r\n" is not doubled. The stamp is written once per message, so
    // second lines have none.
    const char* texts[] = {"first\\nsecond", "real\nbreak", "kept\r\nonce", "a \\{x} brace"};
    for (const char* text : texts) {
        MessageOwner m(VykCreateLogMsgWarning(text, nullptr));
        sink.Handle(m.message);
    }
    // Unlike the console, the file sink still writes a line for a log message without text: the
    // stamp, "DEBUG: " and the line end.
    MessageOwner noText(VykCreateLogMsg("VykLogMsg:Debug"));
    sink.Handle(noText.message);
    // Has the text attribute but is no log message, so it leaves no trace in the file.
    MessageOwner notLog(VykMessage::Create("Other")->SetAttribute("VykLogMsgRawMessage", "x"));
    sink.Handle(notLog.message);
    sink.Handle(nullptr);
    // Closed before reading, so that output still held in a buffer is in the file.
    sink.Close();
    EXPECT_FALSE(sink.IsOpen());
    EXPECT_EQ(ReadAll(path), "2024-05-06 07:08:09: WARNING: first\r\nsecond\r\n"
                             "2024-05-06 07:08:09: WARNING: real\r\nbreak\r\n"
                             "2024-05-06 07:08:09: WARNING: kept\r\nonce\r\n"
                             "2024-05-06 07:08:09: WARNING: a {x} brace\r\n"
                             "2024-05-06 07:08:09: DEBUG: \r\n");
}

TEST_F(LogSink, FileTruncatesOrAppends)
{
    const VykString path = PathOf("keep.log");
    WriteAll(path, "old\r\n");
    MessageOwner m(VykCreateLogMsgInfo("new", nullptr));
    struct Case
    {
        bool truncate;
        const char* expected;
    };
    const Case cases[] = {
        {false, "old\r\n2024-05-06 07:08:09: INFO: new\r\n"},
        {true, "2024-05-06 07:08:09: INFO: new\r\n"},
    };
    for (const Case& c : cases) {
        // Restores the old content for each row, as the row before has changed the file.
        WriteAll(path, "old\r\n");
        VykFileLogSink sink;
        ASSERT_TRUE(sink.Open(path, c.truncate));
        sink.Handle(m.message);
        // Reopening closes the first file; destruction closes the second.
        ASSERT_TRUE(sink.Open(PathOf("other.log"), true));
        EXPECT_EQ(ReadAll(path), c.expected);
    }
}

TEST_F(LogSink, FileOpensABackslashSeparatedPath)
{
    ASSERT_TRUE(VykPathUtils::Create(PathOf("logs")));
    VykString path = PathOf("logs/run.log");
    // Replaces every separator of the path. Reading back through the slash form proves that the
    // line went into the folder and not into a file with backslashes in its name.
    path.ReplaceChar('/', '\\');
    VykFileLogSink sink;
    ASSERT_TRUE(sink.Open(path, true));
    MessageOwner m(VykCreateLogMsgInfo("kept", nullptr));
    sink.Handle(m.message);
    sink.Close();
    EXPECT_EQ(ReadAll(PathOf("logs/run.log")), "2024-05-06 07:08:09: INFO: kept\r\n");
}

TEST_F(LogSink, FileThatCannotBeOpenedLeavesTheSinkInert)
{
    VykFileLogSink sink;
    // Open does not create missing folders, and truncating makes no difference to that.
    EXPECT_FALSE(sink.Open(PathOf("missing/folder/x.log"), true));
    EXPECT_FALSE(sink.Open("", true));
    EXPECT_FALSE(sink.IsOpen());
    MessageOwner m(VykCreateLogMsgInfo("lost", nullptr));
    // Handling and closing without an open file do nothing.
    sink.Handle(m.message);
    sink.Close();
}

TEST_F(LogSink, LongTextsAreCutWithoutSplittingACharacter)
{
    const VykString path = PathOf("long.log");
    const std::string ascii(2000, 'a');
    std::string accented;
    // Each turn adds one two-byte UTF-8 character, 1200 bytes in all, which is longer than the
    // sink writes.
    for (int i = 0; i < 600; ++i)
        accented += "\xC3\xA9";
    VykFileLogSink sink;
    ASSERT_TRUE(sink.Open(path, true));
    MessageOwner first(VykCreateLogMsgInfo(ascii.c_str(), nullptr));
    MessageOwner second(VykCreateLogMsgInfo(accented.c_str(), nullptr));
    sink.Handle(first.message);
    sink.Handle(second.message);
    sink.Close();
    const std::string stamp = "2024-05-06 07:08:09: INFO: ";
    // The text is limited to 1023 bytes, not counting the stamp. For the accented text that limit
    // would fall inside the 512th character, so the cut moves back to 1022 bytes, which are 511
    // whole characters.
    EXPECT_EQ(ReadAll(path), stamp + std::string(1023, 'a') + "\r\n" + stamp + accented.substr(0, 1022) + "\r\n");
}

TEST_F(LogSink, CallbackSeesEveryMessageWhateverItsClass)
{
    vyk_log_test::Recorder recorder;
    VykCallbackLogSink sink;
    MessageOwner log(VykCreateLogMsgInfo("x", nullptr));
    MessageOwner plain(VykMessage::Create("VykMessage"));
    // Ignored without a callback and not kept for later: the recorder ends up with two entries,
    // not three.
    sink.Handle(log.message);  // no callback yet
    sink.SetCallback(vyk_log_test::Recorder::Record, &recorder);
    sink.Handle(log.message);
    sink.Handle(plain.message);
    EXPECT_EQ(recorder.classes, (std::vector<std::string>{"VykLogMsg:Info", "VykMessage"}));
}

TEST_F(LogSink, ListPostsToEverySinkInOrderAndDestroysTheMessage)
{
    vyk_log_test::Recorder recorder;
    VykCallbackLogSink callback;
    callback.SetCallback(vyk_log_test::Recorder::Record, &recorder);
    // On the heap so that the list can be deleted while the sinks are still in use.
    VykLogSinkList* list = new VykLogSinkList();
    vyk_log_test::SelfRemovingSink leaving(*list);

    bool destroyed = false;
    list->PostAndDestroy(new vyk_log_test::WatchedMessage(&destroyed));
    EXPECT_TRUE(destroyed);  // even with no sink

    // Add returns the index of the new place. The same sink may be added again and takes a second
    // place; null is refused with -1.
    EXPECT_EQ(list->Add(&callback), 0);
    EXPECT_EQ(list->Add(&callback), 1);
    EXPECT_EQ(list->Add(&leaving), 2);
    EXPECT_EQ(list->Add(nullptr), -1);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->Get(2), &leaving);
    EXPECT_EQ(list->Get(3), nullptr);
    EXPECT_EQ(list->Get(-1), nullptr);

    // A sink added twice hears each message twice; the last sink takes itself
    // off the list while the message is posted.
    destroyed = false;
    list->PostAndDestroy(new vyk_log_test::WatchedMessage(&destroyed));
    EXPECT_TRUE(destroyed);
    // Handled once and then off the list, which leaves the two places of the callback.
    EXPECT_EQ(leaving.handled, 1);
    EXPECT_EQ(recorder.classes.size(), 2u);
    EXPECT_EQ(list->GetCount(), 2);

    // Takes off one place, not every place of the sink, so the count goes from 2 to 1. Removing a
    // sink that has already left changes nothing.
    list->Remove(&callback);
    list->Remove(&leaving);
    EXPECT_EQ(list->GetCount(), 1);
    MessageOwner kept(VykCreateLogMsgInfo("kept", nullptr));
    // Post leaves the message alive, so its owner can still use and destroy it. Two records plus
    // one make three.
    list->Post(kept.message);
    list->Post(nullptr);
    EXPECT_EQ(recorder.classes.size(), 3u);
    delete list;  // the sinks stay
    // The list does not own its sinks, so the callback still works after the list is gone. The
    // other sink refers to the list and must not handle a message any more.
    callback.Handle(kept.message);
    EXPECT_EQ(recorder.classes.size(), 4u);
}
