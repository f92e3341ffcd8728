// The children of one property page's own properties by name: (parent id,
// case-folded name hash) -> id, so that a page holding many properties of its
// own finds one by name in constant time on average instead of scanning its
// children. The page keeps it current as it adds and removes properties; it
// is valid for the page's definition stamp it records.
//
// A hand-written open-addressing table (linear probing, at most half full,
// doubling as it fills; a key may hold several ids): one block and one probe
// run per look-up, where a node-based map allocated a node per property and
// chased it on every look-up, a quarter of the time of reading an object of
// 100,000 properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VykPageChildIndex
{
public:
    void Add(int32_t parentId, uint32_t nameHash, int32_t id);
    // Removes the one key of id; false when it is absent.
    bool Remove(int32_t parentId, uint32_t nameHash, int32_t id);
    // The smallest id keyed under parentId and nameHash that accept takes (a
    // hash names several children only when names collide or differ in
    // case); -1 when none.
    template <class Accept>
    int32_t FindFirst(int32_t parentId, uint32_t nameHash, Accept accept) const
    {
        if (mSlots.empty())
            return -1;
        const uint64_t key = Key(parentId, nameHash);
        int32_t first = -1;
        for (size_t i = Home(key);; i = (i + 1) & mMask) {
            const Slot& slot = mSlots[i];
            if (slot.id < 0)
                return first;
            if (slot.key == key && (first < 0 || slot.id < first) && accept(slot.id))
                first = slot.id;
        }
    }
    size_t GetCount() const { return mCount; }
    // Slots in the table: what it has grown to.
    size_t GetCapacity() const { return mSlots.size(); }
    // Makes room for count keys at once.
    void Reserve(size_t count);

    uint64_t GetStamp() const { return mStamp; }
    void SetStamp(uint64_t stamp) { mStamp = stamp; }

    static constexpr size_t kFirstSlots = 64;

private:
    // An id of -1 marks an empty slot.
    struct Slot
    {
        uint64_t key;
        int32_t id;
    };

    static uint64_t Key(int32_t parentId, uint32_t nameHash)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(parentId)) << 32) | nameHash;
    }
    size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mMask; }
    // Puts the slot into the first empty place of its probe run (room is there).
    void Place(const Slot& slot);
    // Rebuilds the table with the given number of slots (a power of two).
    void Rehash(size_t slots);

    std::vector<Slot> mSlots;
    size_t mMask = 0;
    size_t mCount = 0;
    uint64_t mStamp = 0;
};
