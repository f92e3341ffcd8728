// A flat table from node pointers to entry indexes for poses and their
// validation: open addressing with linear probing in one block, so that
// building and probing a pose of a hundred thousand nodes allocates once and
// stays cache-friendly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VykPoseNodeTable
{
public:
    // Empties the table; its block is kept.
    void Clear();
    // Room for count keys without growing.
    void Reserve(int count);
    // Stores key -> value unless the key is there; true when stored.
    bool Insert(const void* key, int value);
    // The key's value; -1 when absent.
    int Find(const void* key) const;
    int GetCount() const { return mCount; }

private:
    struct Slot {
        const void* key;
        int value;
    };

    size_t Home(const void* key) const;
    void Rehash(size_t capacity);

    std::vector<Slot> mSlots;
    int mCount = 0;
    int mShift = 64;
};

inline void VykPoseNodeTable::Clear()
{
    for (Slot& slot : mSlots)
        slot = Slot{nullptr, -1};
    mCount = 0;
}

inline size_t VykPoseNodeTable::Home(const void* key) const
{
    // Fibonacci hashing: the high bits of the product spread aligned addresses.
    const uint64_t product = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(product >> mShift);
}

inline void VykPoseNodeTable::Rehash(size_t capacity)
{
    std::vector<Slot> old;
    old.swap(mSlots);
    mSlots.assign(capacity, Slot{nullptr, -1});
    mShift = 64;
    for (size_t c = capacity; c > 1; c >>= 1)
        --mShift;
    mCount = 0;
    for (const Slot& slot : old) {
        if (slot.key)
            Insert(slot.key, slot.value);
    }
}

inline void VykPoseNodeTable::Reserve(int count)
{
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(count > 0 ? count : 0))
        capacity <<= 1;
    if (capacity > mSlots.size())
        Rehash(capacity);
}

inline bool VykPoseNodeTable::Insert(const void* key, int value)
{
    if (!key)
        return false;
    if (2 * static_cast<size_t>(mCount + 1) > mSlots.size())
        Rehash(mSlots.empty() ? 16 : 2 * mSlots.size());
    const size_t mask = mSlots.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        Slot& slot = mSlots[i];
        if (slot.key == key)
            return false;
        if (!slot.key) {
            slot = Slot{key, value};
            ++mCount;
            return true;
        }
    }
}

inline int VykPoseNodeTable::Find(const void* key) const
{
    if (!key || mSlots.empty())
        return -1;
    const size_t mask = mSlots.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        const Slot& slot = mSlots[i];
        if (slot.key == key)
            return slot.value;
        if (!slot.key)
            return -1;
    }
}
