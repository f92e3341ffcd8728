/*
 * Formats chunk headers and key headers as indented text on a caller's stream. Both printers
 * return quietly on a null argument and take their indent from one constant string, so no text is
 * allocated.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsDump.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"

#include <charconv>

namespace {

constexpr char kTk3dsIndent[] = "|  |  |  |  |  |  |  |  |  |  |  |  |  |  ";
constexpr int kTk3dsIndentLevels = 14;
static_assert(sizeof kTk3dsIndent - 1 == 3 * kTk3dsIndentLevels);

} // namespace

const char* IndentText3ds(int16_t level)
{
    const int clamped = level < 0 ? 0 : level > kTk3dsIndentLevels ? kTk3dsIndentLevels : level;
    // Skips groups at the front so that the wanted ones remain: level 2 starts at 3 * 12 = 36 and
    // leaves 6 of the 42 characters. Level 0 points at the terminator, an empty string.
    return kTk3dsIndent + 3 * (kTk3dsIndentLevels - clamped);
}

void PrintChunkHeader3ds(FILE* stream, const Tk3dsChunk* chunk, int16_t level)
{
    if (!stream || !chunk)
        return;
    const char* indent = IndentText3ds(level);
    std::fprintf(stream, "\n%sChunk %s (%04xH) \n%sLength is %d (%08xH) \n", indent, ChunkTagName3ds(chunk->tag),
                 static_cast<unsigned>(chunk->tag), indent, static_cast<int>(chunk->size), chunk->size);
}

void PrintKeyHeader3ds(FILE* stream, const Tk3dsKeyHeader* key, int16_t level)
{
    if (!stream || !key)
        return;
    std::fprintf(stream, "%sFrame %u", IndentText3ds(level), key->frame);
    const struct
    {
        const char* label;
        float value;
    } parts[] = {{"Tens", key->tension},
                 {"Cont", key->continuity},
                 {"Bias", key->bias},
                 {"Ease to", key->easeTo},
                 {"Ease from", key->easeFrom}};
    // The bit number is also the index into parts, so the table's order must follow the flags:
    // flags 5 print Tens and Bias.
    for (int bit = 0; bit < 5; ++bit) {
        if (!(key->flags & (1u << bit)))
            continue;
        // Two decimals with a point whatever the process locale.
        char number[64];
        // The last byte is left for the terminator, as to_chars writes none. The largest float
        // needs 39 digits, a sign and three more characters, which fits.
        const auto converted = std::to_chars(number, number + sizeof number - 1,
                                             static_cast<double>(parts[bit].value), std::chars_format::fixed, 2);
        *converted.ptr = '\0';
        std::fprintf(stream, ", %s %s", parts[bit].label, number);
    }
    std::fprintf(stream, "\n");
}
