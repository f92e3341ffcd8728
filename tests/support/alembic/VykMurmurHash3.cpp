/*
 * Hashes a buffer to 16 bytes using two 64-bit states that start from the same seed. Whole 16-byte
 * blocks are folded in first, then the remaining 0 to 15 bytes, then the length, and a final mix
 * makes both halves depend on each other.
 */
#include "tests/support/alembic/VykMurmurHash3.h"

#include <cstring>

namespace vyk_murmur_hash3_detail {

// r must be from 1 to 63, since a shift by 64 is undefined.
inline uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint64_t Mix(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// Assembles the value from bytes, lowest first, so the result depends on neither alignment nor the
// host's byte order.
inline uint64_t Load(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace vyk_murmur_hash3_detail

std::array<unsigned char, 16> VykMurmurHash3x64(const void* data, size_t size, uint32_t seed)
{
    using namespace vyk_murmur_hash3_detail;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const size_t blocks = size / 16;
    uint64_t h1 = seed;
    uint64_t h2 = seed;
    const uint64_t c1 = 0x87c37b91114253d5ULL;
    const uint64_t c2 = 0x4cf5ad432745937fULL;
    for (size_t i = 0; i < blocks; ++i) {
        uint64_t k1 = Load(bytes + 16 * i);
        uint64_t k2 = Load(bytes + 16 * i + 8);
        k1 *= c1;
        k1 = Rotl(k1, 31);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729;
        k2 *= c2;
        k2 = Rotl(k2, 33);
        k2 *= c1;
        h2 ^= k2;
        h2 = Rotl(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5;
    }
    const unsigned char* tail = bytes + 16 * blocks;
    const size_t rest = size & 15;
    uint64_t k1 = 0;
    uint64_t k2 = 0;
    // Tail bytes 8 and up go to k2. With rest = 11, bytes 10, 9 and 8 are shifted by 16, 8 and 0.
    for (size_t i = rest; i > 8; --i)
        k2 ^= uint64_t(tail[i - 1]) << (8 * (i - 9));
    if (rest > 8) {
        k2 *= c2;
        k2 = Rotl(k2, 33);
        k2 *= c1;
        h2 ^= k2;
    }
    // The first eight tail bytes, or fewer, go to k1.
    for (size_t i = rest < 8 ? rest : 8; i > 0; --i)
        k1 ^= uint64_t(tail[i - 1]) << (8 * (i - 1));
    if (rest > 0) {
        k1 *= c1;
        k1 = Rotl(k1, 31);
        k1 *= c2;
        h1 ^= k1;
    }
    h1 ^= size;
    h2 ^= size;
    h1 += h2;
    h2 += h1;
    h1 = Mix(h1);
    h2 = Mix(h2);
    h1 += h2;
    h2 += h1;
    std::array<unsigned char, 16> key;
    for (int i = 0; i < 8; ++i) {
        key[i] = static_cast<unsigned char>(h1 >> (8 * i));
        key[8 + i] = static_cast<unsigned char>(h2 >> (8 * i));
    }
    return key;
}
