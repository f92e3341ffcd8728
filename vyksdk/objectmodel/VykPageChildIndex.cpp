/*
 * Files ids in a multimap where the same triple may be added twice, so Remove erases one matching
 * entry and leaves any duplicate.
 */
#include "vyksdk/objectmodel/VykPageChildIndex.h"

void VykPageChildIndex::Add(int32_t parentId, uint32_t nameHash, int32_t id)
{
    mIds.emplace(Key(parentId, nameHash), id);
}

bool VykPageChildIndex::Remove(int32_t parentId, uint32_t nameHash, int32_t id)
{
    const auto range = mIds.equal_range(Key(parentId, nameHash));
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == id) {
            mIds.erase(it);
            return true;
        }
    }
    return false;
}
