// The 128-bit MurmurHash3 (x64 variant) that archive writers store as each
// sample's key, so tests can write real keys and check stored ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 16 key bytes for size bytes at data, as writers store them (the two
// 64-bit halves, each little-endian).
std::array<unsigned char, 16> VykMurmurHash3x64(const void* data, size_t size, uint32_t seed = 0);
