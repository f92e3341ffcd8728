/*
 * Tests the lowest layer, which loads and stores scalars, strings, records and chunk headers.
 * These functions take no file argument but work on a current file, which the tests supply by
 * creating a Tk3dsTestFile over given bytes. Much of the checking concerns input that ends too
 * early: what the cut field and the ones after it hold, and that a read error is left pending.
 */
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"

#include <gtest/gtest.h>

namespace {

TEST(Tk3dsPrimitivesTest, ScalarsAreLittleEndian)
{
    Tk3dsTestFile file(Tk3dsBytes().Byte(0x7F).Word(0x1234).Dword(0xA1B2C3D4).Float(1.5f).Str());
    EXPECT_EQ(LoadByte3ds(), 0x7F);
    EXPECT_EQ(LoadWord3ds(), 0x1234);
    EXPECT_EQ(LoadDword3ds(), 0xA1B2C3D4u);
    EXPECT_EQ(LoadFloat3ds(), 1.5f);
    EXPECT_FALSE(ErrorPending3ds());

    // The newer test file becomes the current one, so the stores go to it although the first is
    // still in scope.
    Tk3dsTestFile out("", 2);
    StoreWord3ds(0x1234);
    StoreDword3ds(0xA1B2C3D4);
    StoreFloat3ds(1.5f);
    StoreDouble3ds(2.0);
    // The double 2.0 is 0x4000000000000000, which in little-endian order is seven zero bytes and
    // then 0x40.
    EXPECT_EQ(out.Contents(),
              Tk3dsBytes().Word(0x1234).Dword(0xA1B2C3D4).Float(1.5f).Raw(std::string(7, '\0') + "\x40").Str());
}

TEST(Tk3dsPrimitivesTest, AFileEndingInsideAFloatYieldsZeroAndAReadError)
{
    Tk3dsTestFile file(Tk3dsBytes().Word(0x3F80).Str());
    EXPECT_EQ(LoadFloat3ds(), 0.0f);
    EXPECT_EQ(LastError3ds(), kTk3dsErrReadingFile);
    EXPECT_STREQ(LastErrorText3ds(), "3DS-ERR_READING_FILE: Error occurred while reading file");
}

TEST(Tk3dsPrimitivesTest, RecordsStartFromTheirDefaults)
{
    {
        Tk3dsTestFile file(Tk3dsBytes().Word(7).Str());
        Tk3dsFace face;
        // The file ends after the first field, so corners B and C keep the defaults 1 and 2.
        LoadFace3ds(&face);
        EXPECT_EQ(face.vertexA, 7);
        EXPECT_EQ(face.vertexB, 1);
        EXPECT_EQ(face.vertexC, 2);
        EXPECT_EQ(face.flags, 0);
        EXPECT_EQ(LastError3ds(), kTk3dsErrReadingFile);
    }
    {
        Tk3dsTestFile file("");
        Tk3dsTrackHeader header;
        LoadTrackHeader3ds(&header);
        // Even an empty file gives a header that claims one key, so a caller has to look at the
        // error before trusting the count.
        EXPECT_EQ(header.keyCount, 1u);
        EXPECT_EQ(LastError3ds(), kTk3dsErrReadingFile);
    }
}

TEST(Tk3dsPrimitivesTest, KeyHeaderFloatsFollowTheirFlagBits)
{
    struct Case
    {
        uint16_t flags;
        uint32_t size;
    };
    // The size is 6 bytes for frame and flags plus 4 for each of the five low bits that is set:
    // 0x0005 has two, 6 + 8 = 14, and 0x001F has five, 6 + 20 = 26. Higher bits add nothing, so
    // 0x0022 gives 10 and 0xFFE0 stays at 6.
    const Case cases[] = {{0x0000, 6}, {0x0005, 14}, {0x001F, 26}, {0x0022, 10}, {0xFFE0, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(KeyHeaderSize3ds(c.flags), c.size) << c.flags;
        Tk3dsTestFile out("", 2);
        // All five values are non-zero whatever the flags say, so a 0 read back shows that the
        // value was not stored.
        const Tk3dsKeyHeader key = {10, c.flags, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
        StoreKeyHeader3ds(&key);
        const std::string bytes = out.Contents();
        ASSERT_EQ(bytes.size(), c.size) << c.flags;

        Tk3dsTestFile in(bytes);
        Tk3dsKeyHeader back;
        LoadKeyHeader3ds(&back);
        EXPECT_FALSE(ErrorPending3ds());
        EXPECT_EQ(back.frame, 10u);
        EXPECT_EQ(back.flags, c.flags);
        EXPECT_EQ(back.tension, c.flags & 1 ? 1.0f : 0.0f);
        EXPECT_EQ(back.continuity, c.flags & 2 ? 2.0f : 0.0f);
        EXPECT_EQ(back.bias, c.flags & 4 ? 3.0f : 0.0f);
        EXPECT_EQ(back.easeTo, c.flags & 8 ? 4.0f : 0.0f);
        EXPECT_EQ(back.easeFrom, c.flags & 16 ? 5.0f : 0.0f);
    }
    // Tension then bias, in bit order.
    Tk3dsTestFile out("", 2);
    // The continuity of 9.0 has its bit clear and must not appear in the bytes.
    const Tk3dsKeyHeader key = {1, 0x0005, 0.25f, 9.0f, 0.75f, 0, 0};
    StoreKeyHeader3ds(&key);
    EXPECT_EQ(out.Contents(), Tk3dsBytes().Dword(1).Word(5).Float(0.25f).Float(0.75f).Str());
}

// Calls check(length) with the current file holding the first length bytes,
// for every length up to the whole, through the file and held in memory.
template <typename Check>
void ForEachCut(const std::string& bytes, Check check)
{
    for (bool inMemory : {false, true}) {
        // The last length is the whole input, the one cut that has to load without an error.
        for (size_t length = 0; length <= bytes.size(); ++length) {
            SCOPED_TRACE(testing::Message() << length << " bytes, in memory " << inMemory);
            // The checks do not reset errors themselves; they rely on the new file to start a
            // round with none pending.
            Tk3dsTestFile file(bytes.substr(0, length));
            if (inMemory)
                file.HoldInMemory();
            check(length);
        }
    }
}

TEST(Tk3dsPrimitivesTest, HeadersCutShortKeepTheFieldsReadWholeAndZeroTheOneCut)
{
    const std::string track = Tk3dsBytes().Word(3).Dword(7).Dword(8).Dword(9).Str();
    ForEachCut(track, [&](size_t length) {
        Tk3dsTrackHeader header;
        LoadTrackHeader3ds(&header);
        EXPECT_EQ(header.flags, length >= 2 ? 3 : 0);
        EXPECT_EQ(header.reserved1, length >= 6 ? 7u : 0u);
        EXPECT_EQ(header.reserved2, length >= 10 ? 8u : 0u);
        // The fields end at bytes 2, 6, 10 and 14. Below 10 bytes an earlier field fails, the
        // count is not reached and keeps its default 1; from 10 to 13 its own read fails and
        // leaves 0; at 14 it is 9.
        EXPECT_EQ(header.keyCount, length >= 14 ? 9u : length >= 10 ? 0u : 1u);
        EXPECT_EQ(ErrorPending3ds(), length < track.size());
    });
    const std::string key = Tk3dsBytes().Dword(10).Word(0x0005).Float(0.25f).Float(0.75f).Str();
    ForEachCut(key, [&](size_t length) {
        Tk3dsKeyHeader header;
        LoadKeyHeader3ds(&header);
        EXPECT_EQ(header.frame, length >= 4 ? 10u : 0u);
        EXPECT_EQ(header.flags, length >= 6 ? 5 : 0);
        EXPECT_EQ(header.tension, length >= 10 ? 0.25f : 0.0f);
        // Flags 0x0005 leave continuity out, so bias follows tension directly and is complete at
        // byte 14.
        EXPECT_EQ(header.bias, length >= 14 ? 0.75f : 0.0f);
        EXPECT_EQ(header.continuity, 0.0f);
        EXPECT_EQ(ErrorPending3ds(), length < key.size());
    });
}

TEST(Tk3dsPrimitivesTest, StringsStopAtTheirLimitAndAlwaysEndWithNul)
{
    struct Case
    {
        std::string text;
        bool ok;
    };
    // The limit of 63 does not include the NUL: 63 characters pass, 64 fail.
    const Case cases[] = {{std::string(63, 'a'), true}, {std::string(64, 'a'), false}, {"", true}};
    // Through the file's reads and in place from memory, with one outcome.
    for (bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "through the file");
        for (const Case& c : cases) {
            Tk3dsTestFile file(c.text + std::string(1, '\0') + "tail");
            if (inMemory)
                file.HoldInMemory();
            char* result = nullptr;
            LoadNewString3ds(&result, 63);
            EXPECT_EQ(!ErrorPending3ds(), c.ok) << c.text.size();
            if (c.ok) {
                EXPECT_EQ(result, c.text);
                EXPECT_EQ(TellCurrentFile3ds(), c.text.size() + 1);
                Free3ds(result);
            } else {
                // A failed load hands back null, so there is nothing to free on this path.
                EXPECT_EQ(result, nullptr);
            }
        }
        // No NUL within the limit, and a file that ends before its NUL.
        struct Cut
        {
            const char* bytes;
            uint32_t limit;
            const char* text;
            uint32_t position;
        };
        // Here the limit does include the NUL. With limit 4, "abcd" is read to position 4 but
        // keeps three characters, the last place going to the NUL; "ab" ends before its limit and
        // keeps both.
        for (const Cut& cut : {Cut{"abcd", 4, "abc", 4}, Cut{"ab", 8, "ab", 2}}) {
            Tk3dsTestFile file(cut.bytes);
            if (inMemory)
                file.HoldInMemory();
            char buffer[8];
            LoadStringInto3ds(buffer, cut.limit);
            EXPECT_EQ(LastError3ds(), kTk3dsErrReadingFile);
            EXPECT_STREQ(buffer, cut.text);
            EXPECT_EQ(TellCurrentFile3ds(), cut.position);
        }
    }
}

TEST(Tk3dsPrimitivesTest, PaddedStringsFillTheirField)
{
    {
        Tk3dsTestFile file(std::string("abcde") + std::string(59, '\0') + "Z");
        char* result = nullptr;
        LoadNewPaddedString3ds(&result, 63);
        EXPECT_STREQ(result, "abcde");
        // The whole field of 63 + 1 bytes is consumed, not just the text, so the next read finds
        // the 'Z' behind the padding.
        EXPECT_EQ(TellCurrentFile3ds(), 64u);
        EXPECT_EQ(LoadByte3ds(), 'Z');
        Free3ds(result);
    }
    {
        Tk3dsTestFile out("", 2);
        StorePaddedString3ds("abcde", 64);
        EXPECT_EQ(out.Contents(), std::string("abcde") + std::string(59, '\0'));
    }
}

TEST(Tk3dsPrimitivesTest, PatchingASizeReturnsToTheEnd)
{
    Tk3dsTestFile out(std::string(200, 'x'), 2);
    // A chunk from 100 to 160 has size 60, written at 102 behind the two-byte tag. The position
    // then goes to the end that was passed in, 160, and not to the end of the file at 200.
    PatchChunkSize3ds(100, 160);
    EXPECT_EQ(TellCurrentFile3ds(), 160u);
    EXPECT_EQ(out.Contents().substr(102, 4), Tk3dsBytes().Dword(60).Str());
}

TEST(Tk3dsPrimitivesTest, ChunkHeaderAndByteRuns)
{
    Tk3dsTestFile file(Tk3dsBytes().Word(0x4D4D).Dword(26).Raw("xy").Str());
    Tk3dsChunk chunk;
    uint32_t size = 0;
    LoadChunkHeader3ds(&chunk, &size);
    EXPECT_EQ(chunk.tag, Tk3dsChunkTag::M3DMAGIC);
    EXPECT_EQ(size, 26u);
    // Filled with '?' beforehand, so the two zeros at the end must come from the load, which found
    // just two bytes left.
    char bytes[4] = {'?', '?', '?', '?'};
    LoadBytes3ds(4, bytes);
    EXPECT_EQ(std::string(bytes, 4), std::string("xy\0\0", 4));
    EXPECT_EQ(LastError3ds(), kTk3dsErrReadingFile);
}

TEST(Tk3dsPrimitivesTest, CountsAreCheckedAgainstWhatRemains)
{
    Tk3dsTestFile file(std::string(20, '\0'));
    EXPECT_TRUE(CheckRemaining3ds(1, 20));
    EXPECT_FALSE(ErrorPending3ds());
    EXPECT_FALSE(CheckRemaining3ds(1000, 12));
    EXPECT_EQ(LastError3ds(), kTk3dsErrReadingFile);
    ResetErrors3ds();
    // Multiplied by 12 this count no longer fits into 64 bits, and it must still be refused.
    EXPECT_FALSE(CheckRemaining3ds(UINT64_MAX, 12));
}

} // namespace
