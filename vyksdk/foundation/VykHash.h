// The hash functions of the SDK's in-memory tables: one mixing step for
// numbers and addresses, its combination for keys of several words, and one
// for texts. The values are for tables in memory only: nothing stores them,
// and they may change between versions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// 2^64 divided by the golden ratio: multiplying by it spreads a key's bits
// towards the high ones.
inline constexpr uint64_t kVykHashMultiplier = 0x9E3779B97F4A7C15ull;

// Every bit of value spread over the result, the low bits included (which
// pick a power-of-two table's slot): one multiplication, then the high half
// folded into the low one, so that aligned addresses and keys that differ
// only in their high bits land apart.
constexpr uint64_t VykHashMix(uint64_t value)
{
    const uint64_t product = value * kVykHashMultiplier;
    return product ^ (product >> 32);
}

// The hash of a key made of seed's words and then value.
constexpr uint64_t VykHashCombine(uint64_t seed, uint64_t value)
{
    return VykHashMix(seed ^ (value + kVykHashMultiplier + (seed << 6) + (seed >> 2)));
}

// A hash of the NUL-terminated text taken eight bytes at a time; *length
// receives the text's length.
inline uint32_t VykHashText(const char* text, size_t* length)
{
    const size_t size = std::strlen(text);
    *length = size;
    uint64_t hash = kVykHashMultiplier ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, text + i, size - i);
    hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 29;
    // Texts that differ only in their last characters would otherwise share
    // most low bits, which pick a slot, and crowd a table's probes.
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
    return static_cast<uint32_t>(hash);
}

// A hash of the text with ASCII letters folded to lower case, so that texts
// equal but for letter case hash alike (FNV-1a): the NUL-terminated text, or
// length bytes of it.
inline uint32_t VykHashFoldedByte(uint32_t hash, unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<unsigned char>(c - 'A' + 'a');
    return (hash ^ c) * 16777619u;
}
inline uint32_t VykHashFoldedText(const char* text)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        hash = VykHashFoldedByte(hash, *p);
    return hash;
}
inline uint32_t VykHashFoldedText(const char* text, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = VykHashFoldedByte(hash, static_cast<unsigned char>(text[i]));
    return hash;
}

// The hash of a number or an address key, for VykHashTable.
template <class Key>
struct VykHasher
{
    static_assert(std::is_integral_v<Key> || std::is_pointer_v<Key> || std::is_enum_v<Key>,
                  "give VykHashTable a hasher for this key type");
    uint64_t operator()(Key key) const
    {
        if constexpr (std::is_pointer_v<Key>)
            return VykHashMix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)));
        else
            return VykHashMix(static_cast<uint64_t>(key));
    }
};
