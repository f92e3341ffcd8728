// The flag record of a property page entry: which flag bits the page defines
// (mask) and their values. Bits outside the mask inherit from the page above.
#pragma once

#include <cstdint>

struct VykPropertyFlags
{
    // The 23 flag bits a new property defines (all cleared).
    static constexpr uint32_t kAllBits = 0x7fffff;

    uint32_t value = 0;
    uint32_t mask = 0;

    bool IsEmpty() const { return mask == 0; }
    bool Defines(uint32_t bits) const { return (mask & bits) != 0; }

    // Defines the bits, set or cleared.
    void Set(uint32_t bits, bool on)
    {
        mask |= bits;
        value = on ? (value | bits) : (value & ~bits);
    }

    // Gives the bits back to inheritance: neither defined nor set.
    void GiveBack(uint32_t bits)
    {
        mask &= ~bits;
        value &= ~bits;
    }

    void Reset()
    {
        value = 0;
        mask = 0;
    }

    // The effective word below a page whose effective word is inherited.
    uint32_t Apply(uint32_t inherited) const { return (inherited & ~mask) | value; }

    friend bool operator==(const VykPropertyFlags& a, const VykPropertyFlags& b)
    {
        return a.value == b.value && a.mask == b.mask;
    }
};
