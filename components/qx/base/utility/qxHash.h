// Table-driven hashes of the cache library. The tables are the four S-boxes
// S1 to S4 of the CAST-128 cipher (RFC 2144), used as fixed mixing tables.
#pragma once

#include <cstddef>
#include <cstdint>

// S1, S2, S3 and S4 one after the other (1024 values).
extern const uint32_t qxHashTables[1024];

// Mixes length bytes into seed (nothing for length <= 0) and returns it. The
// bytes are taken in blocks of 15; a shorter last block takes the last places
// of a block.
uint32_t qxHashBytes(uint32_t& seed, const void* bytes, int64_t length);
// qxHashBytes with seed 0.
uint32_t qxHashText(const char* bytes, int64_t length);
uint32_t qxHashRange(const void* begin, const void* end);
// The units' bytes in memory order (little-endian), seed 0.
uint32_t qxHashWideText(const char16_t* units, int64_t count);
// NUL-terminated bytes in blocks of four.
uint32_t qxHashCString(const char* text);
// int32 values in blocks of 16, each table entry mixed with its value.
uint32_t qxHashInts(const int32_t* values, int64_t count);

// A buffer of up to sixteen 8-byte items hashed in one go.
struct qxHasher {
    int32_t count = 0;
    unsigned char buffer[128] = {};
    uint32_t hash = 0;

    void Init();
    // Hashes the count x 8 buffered bytes into the hash and empties the buffer.
    void Flush();
    // Flushes what is buffered and returns the hash.
    uint32_t Finish();
};
