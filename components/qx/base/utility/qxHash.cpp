/*
 * Computes 32-bit hashes by looking bytes or indexes up in four 256-entry tables and folding the
 * entries into a running value with xor and wrapping addition and subtraction. The text, range and
 * wide-text functions feed qxHashBytes() with seed 0, while qxHasher passes its stored hash as the
 * seed so that flushes chain. The C-string and integer hashes use their own block layouts. Results
 * depend on the exact order of operations, so regrouping a term changes existing hash values.
 */
#include "components/qx/base/utility/qxHash.h"

namespace qx_hash_detail {

const uint32_t* const S1 = qxHashTables;
const uint32_t* const S2 = qxHashTables + 256;
const uint32_t* const S3 = qxHashTables + 512;
const uint32_t* const S4 = qxHashTables + 768;

constexpr int64_t kByteBlock = 15;
constexpr int64_t kIntBlock = 16;

// One block of 15 terms; t[k][j] is table k (0 for S1) at position j, or 0
// for a position missing at the front of a short last block.
inline void Mix(uint32_t& h, const uint32_t (&t)[4][15])
{
    h ^= (t[1][0] ^ t[2][1]) + t[3][2];
    h ^= t[0][6] ^ (t[1][3] + t[3][5] - t[2][4]);
    h ^= ((t[2][7] + t[3][8]) ^ t[0][9]) - t[1][10];
    h ^= ((t[3][11] ^ t[0][12]) - t[1][13]) + t[2][14];
}

// This is Mix() with the lookups done in place. The two must keep the same tables, positions and
// grouping.
inline void MixFullBlock(uint32_t& h, const unsigned char* c)
{
    h ^= (S2[c[0]] ^ S3[c[1]]) + S4[c[2]];
    h ^= S1[c[6]] ^ (S2[c[3]] + S4[c[5]] - S3[c[4]]);
    h ^= ((S3[c[7]] + S4[c[8]]) ^ S1[c[9]]) - S2[c[10]];
    h ^= ((S4[c[11]] ^ S1[c[12]]) - S2[c[13]]) + S3[c[14]];
}

} // namespace qx_hash_detail

using namespace qx_hash_detail;

uint32_t qxHashBytes(uint32_t& seed, const void* bytes, int64_t length)
{
    if (length <= 0 || !bytes)
        return seed;
    const auto* c = static_cast<const unsigned char*>(bytes);
    uint32_t h = seed;
    const int64_t full = length / kByteBlock;
    // Because the hash is carried from block to block, splitting the data at a multiple of 15 and
    // passing the seed on gives the same value as one call. Other splits do not in general.
    for (int64_t b = 0; b < full; ++b, c += kByteBlock)
        MixFullBlock(h, c);
    const int64_t rest = length - full * kByteBlock;
    if (rest > 0) {
        // For 17 bytes, one full block leaves 2, so missing is 13 and the last bytes take places
        // 13 and 14. Missing places add 0 rather than the table entry for byte 0.
        const int64_t missing = kByteBlock - rest;
        uint32_t t[4][15] = {};
        for (int64_t j = missing; j < kByteBlock; ++j) {
            const unsigned char byte = c[j - missing];
            t[0][j] = S1[byte];
            t[1][j] = S2[byte];
            t[2][j] = S3[byte];
            t[3][j] = S4[byte];
        }
        Mix(h, t);
    }
    seed = h;
    return h;
}

uint32_t qxHashText(const char* bytes, int64_t length)
{
    uint32_t seed = 0;
    return qxHashBytes(seed, bytes, length);
}

uint32_t qxHashRange(const void* begin, const void* end)
{
    uint32_t seed = 0;
    const auto* first = static_cast<const unsigned char*>(begin);
    const auto* last = static_cast<const unsigned char*>(end);
    return (first && last > first) ? qxHashBytes(seed, first, last - first) : 0;
}

uint32_t qxHashWideText(const char16_t* units, int64_t count)
{
    uint32_t seed = 0;
    return qxHashBytes(seed, units, count > 0 ? count * 2 : 0);
}

uint32_t qxHashCString(const char* text)
{
    uint32_t h = 0;
    if (!text)
        return h;
    const auto* c = reinterpret_cast<const unsigned char*>(text);
    while (*c) {
        // Each read is guarded by a test for the NUL, so a group may end early. "abcde" gives
        // ((S1[a] + S2[b]) - S3[c]) ^ S4[d], then S1[e] alone.
        uint32_t b = S1[*c++];
        if (*c) {
            b += S2[*c++];
            if (*c) {
                b -= S3[*c++];
                if (*c)
                    b ^= S4[*c++];
            }
        }
        h ^= b;
    }
    return h;
}

uint32_t qxHashInts(const int32_t* values, int64_t count)
{
    uint32_t h = 0;
    if (!values || count <= 0)
        return h;
    // Blocks of 16 values w0..w15: the first step takes w0..w3, the other
    // three run as for bytes over w4..w15. Table entries are chosen by the
    // value's index in the whole array and mixed with the value.
    for (int64_t start = 0; start < count; start += kIntBlock) {
        const int64_t available = count - start < kIntBlock ? count - start : kIntBlock;
        const int64_t missing = kIntBlock - available;
        // For 20 values the second block has available 4, missing 12 and first 4, so places 12 to
        // 15 read indexes 16 to 19. With fewer than 16 values first is negative, but j starts at
        // missing, so index starts at 0.
        const int64_t first = start + available - kIntBlock; // index of w0
        uint32_t t[4][16] = {};
        for (int64_t j = missing; j < kIntBlock; ++j) {
            const int64_t index = first + j;
            const auto w = static_cast<uint32_t>(values[index]);
            const auto i = static_cast<uint32_t>(index) & 0xFF;
            t[0][j] = S1[i] ^ w;
            t[1][j] = S2[i] ^ w;
            t[2][j] = S3[i] ^ w;
            t[3][j] = S4[i] ^ w;
        }
        h ^= (t[0][0] ^ t[1][1]) + t[3][3] - t[2][2];
        h ^= t[0][7] ^ (t[1][4] + t[3][6] - t[2][5]);
        h ^= ((t[2][8] + t[3][9]) ^ t[0][10]) - t[1][11];
        h ^= ((t[3][12] ^ t[0][13]) - t[1][14]) + t[2][15];
    }
    return h;
}

void qxHasher::Init()
{
    count = 0;
    hash = 0;
}

void qxHasher::Flush()
{
    // The clamp keeps the read within the 128-byte buffer whatever count holds.
    const int32_t items = count < 0 ? 0 : (count > 16 ? 16 : count);
    qxHashBytes(hash, buffer, int64_t(items) * 8);
    count = 0;
}

uint32_t qxHasher::Finish()
{
    // Calling this again without new items returns the same hash, and later items continue from it
    // until Init() is called.
    if (count != 0)
        Flush();
    return hash;
}
