// Diagnostic text dumps of chunk headers and key headers.
#pragma once

#include <cstdint>
#include <cstdio>

struct Tk3dsChunk;
struct Tk3dsKeyHeader;

// The last 3 * level characters of fourteen "|  " groups; the level is
// clamped to 0..14.
const char* IndentText3ds(int16_t level);
void PrintChunkHeader3ds(FILE* stream, const Tk3dsChunk* chunk, int16_t level);
void PrintKeyHeader3ds(FILE* stream, const Tk3dsKeyHeader* key, int16_t level);
