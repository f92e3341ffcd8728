// Malformed inputs and misuse are refused with their error codes; hostile
// sizes and nesting never crash or over-allocate.
#include "components/iff/qxIffFile.h"
#include "components/iff/qxIffStream.h"
#include "tests/components/iff/qxIffTestBytes.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using iff_test::Bytes;

namespace {

// A stream of either width on the bytes of text, as a memory image.
std::string MemoryName(std::string& text)
{
    return "mem:" + std::to_string(reinterpret_cast<uintptr_t>(text.data())) + "," + std::to_string(text.size());
}

qxIffStream* OpenMemory(std::string& text, const char* mode = "r")
{
    return qxIffOpen(MemoryName(text).c_str(), mode);
}

// Reads the first header, enters groups and reads headers until something
// other than 0 comes back; returns that.
int ReadUntilFailure(qxIffStream* s)
{
    for (int guard = 0; guard < 100; ++guard) {
        uint32_t tag = 0;
        int32_t size = 0;
        const int r = qxIffReadChunkHeader(s, &tag, &size);
        if (r == 31) {
            uint32_t type = 0;
            const int g = qxIffReadGroupHeader(s, &tag, &type);
            if (g)
                return g;
            continue;
        }
        if (r != 0)
            return r;
        const int skipped = qxIffSkipChunk(s);
        if (skipped)
            return skipped;
    }
    return -1;
}

TEST(IffErrors, MalformedInputsAreRefusedWithTheirCodes)
{
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    const std::vector<Case> cases = {
        {"ordinary chunk at the top level", Bytes().header("DATA", 0, false).text, 12},
        {"property group at the top level", Bytes().header("PRO4", 4, false).tag("TEST").text, 12},
        {"property group inside a form", Bytes().header("FOR4", 16, false).tag("TEST").header("PRO4", 4, false).tag("PROP").text, 14},
        {"unsupported group variant", Bytes().header("FOR5", 4, false).tag("TEST").text, 34},
        {"fewer bytes left than a header", Bytes().header("FOR4", 8, false).tag("TEST").zeros(4).text, 5},
        {"chunk larger than its group", Bytes().header("FOR4", 16, false).tag("TEST").header("DATA", 9, false).zeros(4).text, 16},
        {"invalid negative size", Bytes().header("FOR4", 16, false).tag("TEST").header("DATA", 0x80000010u, false).zeros(4).text, 16},
        {"end marker contradicting the group size",
         Bytes().header("FOR4", 20, false).tag("TEST").header("GEND", 0, false).zeros(8).text, 19},
        {"open chunk without its end marker",
         Bytes().header("FOR4", 0x80000002u, false).tag("TEST").header("DATA", 0x80000002u, false).raw("abcd").text, 15},
        {"open size never fixed", Bytes().header("FOR4", 20, false).tag("TEST").header("DATA", 0x80000001u, false).zeros(8).text, 27},
        {"top-level size past the input", Bytes().header("FOR4", 0x7fffff00, false).tag("TEST").text, 16},
        {"group size below its type", Bytes().header("FOR4", 2, false).tag("TEST").text, 16},
        {"PATH chunk", Bytes().header("FOR4", 12, false).tag("TEST").header("PATH", 0, false).text, 10},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        qxIffStream* s = OpenMemory(c.bytes);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.code, ReadUntilFailure(s));
        EXPECT_EQ(c.code, qxIffGetError());
        qxIffClose(s);
    }
}

TEST(IffErrors, MisuseIsRefusedWithItsCode)
{
    std::string image(64, '\0');
    qxIffStream* s = OpenMemory(image, "w");
    ASSERT_NE(nullptr, s);
    // Nothing may stand at the top level but groups, and whole-chunk reads need one.
    EXPECT_EQ(12, qxIffBeginChunk(s, qxIffTag("DATA"), 4));
    uint32_t tag = 0;
    int32_t size = 0;
    EXPECT_EQ(nullptr, qxIffReadChunk(s, &tag, &size));
    EXPECT_EQ(25, qxIffGetError());
    // A form type whose first byte is 0x80 or above.
    EXPECT_EQ(3, qxIffBeginGroup(s, qxIffTagFOR4, int32_t(0x80414141u)));
    ASSERT_EQ(0, qxIffBeginGroup(s, qxIffTagFOR4, int32_t(qxIffTag("TEST").value())));
    EXPECT_EQ(14, qxIffBeginChunk(s, qxIffTag("PRO4"), 4));
    // Nine bytes into a chunk of eight: refused whole.
    ASSERT_EQ(0, qxIffBeginChunk(s, qxIffTag("DATA"), 8));
    const int32_t before = qxIffTell(s);
    EXPECT_EQ(0, qxIffWriteChunkData(s, "123456789", 9));
    EXPECT_EQ(13, qxIffGetError());
    EXPECT_EQ(before, qxIffTell(s));
    EXPECT_EQ(8, qxIffWriteChunkData(s, "12345678", 8));
    EXPECT_EQ(0, qxIffEndChunk(s));
    // A buffered chunk cannot begin while a chunk is open.
    ASSERT_EQ(0, qxIffBeginChunk(s, qxIffTag("DATA"), 4));
    EXPECT_EQ(nullptr, qxIffBeginBufferedChunk(s, qxIffTag("MORE"), 4));
    EXPECT_EQ(29, qxIffGetError());
    qxIffAbandon(s);

    // A memory image stops writes at its end: a short count and error 13.
    std::string small(10, '\0');
    qxIffStream* m = OpenMemory(small, "w");
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(10, qxIffWrite(m, "0123456789abcdef", 16));
    EXPECT_EQ(13, qxIffGetError());
    EXPECT_EQ("0123456789", small);
    qxIffClose(m);
}

// Nested groups, innermost last, each holding the next.
std::string Nested(int depth, bool wide)
{
    std::string inner;
    for (int level = 0; level < depth; ++level) {
        Bytes b;
        b.header(wide ? "FOR8" : "FOR4", 4 + inner.size(), wide).tag("NEST").raw(inner);
        inner = b.text;
    }
    return inner;
}

TEST(IffErrors, DeepNestingFailsWithoutExhaustingTheStack)
{
    std::string bytes = Nested(1500, false);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        qxIffStream* s = OpenMemory(bytes);
        ASSERT_NE(nullptr, s);
        if (pass == 0) {
            qxIffFile4 file;
            file.setStream(s);
            qxIffGroupCallback none = [](qxIffFile*, qxIffTag*, qxIffTag*) { return 0; };
            file.setCallbacks(none, none, nullptr);
            EXPECT_EQ(33, file.walk());
            file.setStream(nullptr);
        } else {
            int result = 0;
            for (int level = 0; level < 1100 && result == 0; ++level)
                result = pass == 1 ? qxIffReadGroupHeader(s, nullptr, nullptr) : qxIffSkipGroup(s);
            if (pass == 1) {
                EXPECT_EQ(33, result);
            }
        }
        qxIffClose(s);
    }
}

TEST(IffErrors, WholeChunkReadsAllocateOnlyWhatIsThere)
{
    // A 64-bit chunk claiming 2^40 bytes inside a group claiming as much, on a
    // pipe where the input size is unknown: the read fails once the bytes end.
    VykTestTempFolder temp;
    Bytes b;
    b.header("FOR8", (1ull << 40) + 20, true).tag("TEST").header("HUGE", 1ull << 40, true).raw(std::string(100, 'x'));
    const std::string path = temp.WriteFile("huge.bin", b.text);
    const std::string name = "|cat " + path;
    qxIffStream64* s = qxIffOpen64(name.c_str(), "r");
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(0, qxIffReadGroupHeader64(s, nullptr, nullptr));
    uint32_t tag = 0;
    int64_t size = 0;
    void* data = qxIffReadChunkAlloc64(s, &tag, &size);
    EXPECT_EQ(nullptr, data);
    EXPECT_NE(0, qxIffGetError());
    qxIffClose64(s);

    // On a file the size is checked against the input at once.
    const std::string file = temp.WriteFile("huge2.bin", b.text);
    qxIffStream64* f = qxIffOpen64(file.c_str(), "r");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(16, qxIffReadGroupHeader64(f, nullptr, nullptr));
    qxIffClose64(f);
}

} // namespace
