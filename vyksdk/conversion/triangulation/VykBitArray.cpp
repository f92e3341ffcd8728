#include "vyksdk/conversion/triangulation/VykBitArray.h"

#include <algorithm>

VykBitArray::VykBitArray(uint32_t bitCount)
{
    if (bitCount != 0)
        Grow(bitCount / 8 + 1);
}

void VykBitArray::Grow(uint32_t n)
{
    // Computed in 64 bits: n + n mod 4 can pass 2^32 for n near the top.
    uint64_t size = static_cast<uint64_t>(n) + n % 4;
    if (size < 4)
        size = 4;
    if (size > UINT32_MAX)
        size = UINT32_MAX;
    // The vector's capacity grows by doubling, so marking indexes in
    // ascending order stays linear; its size is the rule's byte count.
    mBytes.resize(static_cast<size_t>(size), 0);
}

void VykBitArray::Touch(uint32_t bit)
{
    if (bit / 8 >= mBytes.size())
        Grow(bit / 8 + 1);
}

void VykBitArray::SetBit(uint32_t bit)
{
    Touch(bit);
    mBytes[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

void VykBitArray::ClearBit(uint32_t bit)
{
    Touch(bit);
    mBytes[bit / 8] &= static_cast<uint8_t>(~(1u << (bit % 8)));
}

bool VykBitArray::IsBitSet(uint32_t bit) const
{
    if (bit / 8 >= mBytes.size())
        return false;
    return (mBytes[bit / 8] >> (bit % 8)) & 1u;
}

void VykBitArray::Fill(bool value)
{
    std::fill(mBytes.begin(), mBytes.end(), value ? 0xFF : 0x00);
}

// Results are int32: a set bit above INT32_MAX cannot be reported and ends the
// search as "none", so a caller's walk never sees a negative index other than -1.
int32_t VykBitArray::SearchUp(uint64_t start) const
{
    const uint64_t end = static_cast<uint64_t>(mBytes.size()) * 8;
    for (uint64_t bit = start; bit < end && bit <= INT32_MAX; ++bit) {
        if ((mBytes[bit / 8] >> (bit % 8)) & 1u)
            return static_cast<int32_t>(bit);
    }
    return -1;
}

int32_t VykBitArray::SearchDown(uint64_t start) const
{
    for (uint64_t bit = start + 1; bit-- > 0;) {
        if (bit <= INT32_MAX && ((mBytes[bit / 8] >> (bit % 8)) & 1u))
            return static_cast<int32_t>(bit);
    }
    return -1;
}

int32_t VykBitArray::FindFirstSet() const
{
    if (mBytes.empty())
        return -1;
    return SearchUp(0);
}

int32_t VykBitArray::FindLastSet() const
{
    if (mBytes.empty())
        return -1;
    return SearchDown(static_cast<uint64_t>(mBytes.size()) * 8 - 1);
}

int32_t VykBitArray::FindNextSet(uint32_t after) const
{
    if (mBytes.empty() || after == UINT32_MAX)
        return -1;
    if (static_cast<uint64_t>(after) + 1 >= static_cast<uint64_t>(mBytes.size()) * 8)
        return -1;
    return SearchUp(static_cast<uint64_t>(after) + 1);
}

int32_t VykBitArray::FindPreviousSet(uint32_t before) const
{
    if (mBytes.empty() || before == 0 || before == UINT32_MAX)
        return -1;
    uint64_t start = static_cast<uint64_t>(before) - 1;
    const uint64_t last = static_cast<uint64_t>(mBytes.size()) * 8 - 1;
    if (start > last)
        start = last;
    return SearchDown(start);
}
