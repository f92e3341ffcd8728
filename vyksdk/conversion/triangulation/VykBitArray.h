// A growable set of small non-negative integers held in a bit string. Setting
// or clearing a bit beyond the end grows the array; testing beyond it answers
// false. Bit i lives in byte i / 8 at bit i mod 8, least significant first.
// A thin layer over a std::vector of bytes that keeps the growth rule below.
#pragma once

#include <cstdint>
#include <vector>

class VykBitArray
{
public:
    // An empty array; a non-zero bitCount reserves bitCount / 8 + 1 bytes.
    explicit VykBitArray(uint32_t bitCount = 0);
    virtual ~VykBitArray() = default;
    VykBitArray(const VykBitArray&) = delete;
    VykBitArray& operator=(const VykBitArray&) = delete;

    // Resizes the block to n + n mod 4 bytes, at least 4; new bytes are zero.
    // Raises std::bad_alloc (array unchanged) when the heap is exhausted.
    void Grow(uint32_t n);

    void SetBit(uint32_t bit);
    void ClearBit(uint32_t bit);
    bool IsBitSet(uint32_t bit) const;
    // Every byte of the block becomes 0xFF or 0x00.
    void Fill(bool value);

    // The searches return a bit index, or -1 when no bit qualifies.
    int32_t FindFirstSet() const;
    int32_t FindLastSet() const;
    int32_t FindNextSet(uint32_t after) const;
    int32_t FindPreviousSet(uint32_t before) const;

    uint32_t GetByteCount() const { return static_cast<uint32_t>(mBytes.size()); }
    // Null when the array has no bytes.
    const uint8_t* GetBytes() const { return mBytes.empty() ? nullptr : mBytes.data(); }

private:
    void Touch(uint32_t bit);
    // Highest set bit at or below start, or -1.
    int32_t SearchDown(uint64_t start) const;
    // Lowest set bit at or above start, or -1.
    int32_t SearchUp(uint64_t start) const;

    std::vector<uint8_t> mBytes;
};
