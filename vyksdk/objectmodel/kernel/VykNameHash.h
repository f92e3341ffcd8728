// The hash of name texts that the name pool and the name collector share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A hash of the NUL-terminated text taken eight bytes at a time; *length
// receives the text's length.
inline uint32_t VykHashNameText(const char* text, size_t* length)
{
    const size_t size = std::strlen(text);
    *length = size;
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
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
    // Names that differ only in their last digits would otherwise share
    // most low bits, which pick the slot, and crowd a table's probes.
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
    return static_cast<uint32_t>(hash);
}
