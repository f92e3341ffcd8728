// The children of one property page's own properties by name: (parent id,
// case-folded name hash) -> id, so that a page holding many properties of its
// own finds one by name in constant time on average instead of scanning its
// children. The page keeps it current as it adds and removes properties; it
// is valid for the page's definition stamp it records.
#pragma once

#include <cstdint>
#include <unordered_map>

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
        int32_t first = -1;
        const auto range = mIds.equal_range(Key(parentId, nameHash));
        for (auto it = range.first; it != range.second; ++it) {
            if ((first < 0 || it->second < first) && accept(it->second))
                first = it->second;
        }
        return first;
    }
    size_t GetCount() const { return mIds.size(); }
    void Reserve(size_t count) { mIds.reserve(count); }

    uint64_t GetStamp() const { return mStamp; }
    void SetStamp(uint64_t stamp) { mStamp = stamp; }

private:
    static uint64_t Key(int32_t parentId, uint32_t nameHash)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(parentId)) << 32) | nameHash;
    }

    std::unordered_multimap<uint64_t, int32_t> mIds;
    uint64_t mStamp = 0;
};
