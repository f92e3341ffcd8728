/*
 * Checks the text side of the 3DS toolkit: chunk tag names, indentation strings, and printed dumps
 * of chunk and key headers. The dump tests pass a printing lambda to Printed, which runs it on an
 * in-memory stream and returns the text for an exact comparison. The name and indentation tests
 * call the lookups directly.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDump.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

std::string Printed(const std::function<void(FILE*)>& print)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    print(stream);
    // The close flushes the stream and settles text and size, so both are read only after it. The
    // buffer then belongs to the caller, hence the free.
    std::fclose(stream);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(Tk3dsChunkNamesTest, TagsHaveTheirNames)
{
    struct Case
    {
        uint32_t value;
        const char* name;
    };
    const Case cases[] = {{0x4D4D, "M3DMAGIC"},     {0x4D4E, "UNKNOWN_CHUNK"}, {0x0000, "NULL_CHUNK"},
                          {0xFFFF, "DUMMY"},        {0xCA50, "C_DXFNAME_SRC "}, {0xCAA0, "C_SMOOTH_ANG "},
                          {0xB030, "NODE_ID"},      {0x10000, "UNKNOWN_CHUNK"}};
    for (const Case& c : cases)
        EXPECT_STREQ(ChunkTagName3ds(static_cast<Tk3dsChunkTag>(c.value)), c.name) << c.value;

    int named = 0;
    int trailingBlank = 0;
    // Walks the whole 16-bit tag range, so adding, dropping or respelling a name shifts one of the
    // two totals.
    for (uint32_t value = 0; value <= 0xFFFF; ++value) {
        const char* name = ChunkTagName3ds(static_cast<Tk3dsChunkTag>(value));
        if (std::strcmp(name, "UNKNOWN_CHUNK") == 0)
            continue;
        ++named;
        trailingBlank += name[std::strlen(name) - 1] == ' ';
    }
    EXPECT_EQ(named, 589);
    EXPECT_EQ(trailingBlank, 6);
}

TEST(Tk3dsChunkNamesTest, IndentationIsClampedToFourteenGroups)
{
    EXPECT_STREQ(IndentText3ds(0), "");
    EXPECT_STREQ(IndentText3ds(1), "|  ");
    // Fourteen groups of three characters make 42.
    EXPECT_EQ(std::strlen(IndentText3ds(14)), 42u);
    EXPECT_STREQ(IndentText3ds(20), IndentText3ds(14));
    EXPECT_STREQ(IndentText3ds(-3), "");
}

TEST(Tk3dsChunkNamesTest, DumpsFollowTheirFormats)
{
    Tk3dsChunk chunk;
    chunk.tag = Tk3dsChunkTag::MDATA;
    chunk.size = 3000;
    EXPECT_EQ(Printed([&](FILE* f) { PrintChunkHeader3ds(f, &chunk, 1); }),
              "\n|  Chunk MDATA (3d3dH) \n|  Length is 3000 (00000bb8H) \n");

    // Flag 0x0002 selects Cont alone; the 9.0 values must not show up in the text.
    const Tk3dsKeyHeader key = {10, 0x0002, 9.0f, 0.5f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(Printed([&](FILE* f) { PrintKeyHeader3ds(f, &key, 0); }), "Frame 10, Cont 0.50\n");
    const Tk3dsKeyHeader all = {3, 0x001F, 1.0f, 2.0f, -3.0f, 0.25f, 0.125f};
    EXPECT_EQ(Printed([&](FILE* f) { PrintKeyHeader3ds(f, &all, 2); }),
              "|  |  Frame 3, Tens 1.00, Cont 2.00, Bias -3.00, Ease to 0.25, Ease from 0.12\n");
}

} // namespace
