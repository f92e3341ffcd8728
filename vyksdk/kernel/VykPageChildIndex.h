// The children of one property page's own properties by name: (parent id,
// case-folded name hash) -> id, so that a page holding many properties of its
// own finds one by name in constant time on average instead of scanning its
// children. The page keeps it current as it adds and removes properties; it
// is valid for the page's definition stamp it records.
//
// On the foundation's hash table (a key may hold several ids): one block and
// one probe run per look-up, where a node-based map allocated a node per
// property and chased it on every look-up, a quarter of the time of reading
// an object of 100,000 properties.
#pragma once

#include "vyksdk/foundation/VykHashTable.h"

#include <cstddef>
#include <cstdint>

class VykPageChildIndex
{
public:
    void Add(int32_t parentId, uint32_t nameHash, int32_t id) { mTable.InsertDuplicate(Key(parentId, nameHash), id); }
    // Removes the one key of id; false when it is absent.
    bool Remove(int32_t parentId, uint32_t nameHash, int32_t id)
    {
        return mTable.EraseIf(Key(parentId, nameHash), [id](int32_t held) { return held == id; });
    }
    // The smallest id keyed under parentId and nameHash that accept takes (a
    // hash names several children only when names collide or differ in
    // case); -1 when none.
    template <class Accept>
    int32_t FindFirst(int32_t parentId, uint32_t nameHash, Accept accept) const
    {
        int32_t first = -1;
        mTable.ForEachEqual(Key(parentId, nameHash), [&](int32_t id) {
            if ((first < 0 || id < first) && accept(id))
                first = id;
        });
        return first;
    }
    size_t GetCount() const { return mTable.GetCount(); }
    // Slots in the table: what it has grown to.
    size_t GetCapacity() const { return mTable.GetCapacity(); }
    // Makes room for count keys at once.
    void Reserve(size_t count) { mTable.Reserve(count); }

    uint64_t GetStamp() const { return mStamp; }
    void SetStamp(uint64_t stamp) { mStamp = stamp; }

    static constexpr size_t kFirstSlots = 64;

private:
    static uint64_t Key(int32_t parentId, uint32_t nameHash)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(parentId)) << 32) | nameHash;
    }

    VykHashTable<uint64_t, int32_t> mTable{kFirstSlots};
    uint64_t mStamp = 0;
};
