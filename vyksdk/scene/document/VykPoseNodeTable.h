// A table from node pointers to entry indexes for poses and their
// validation, on the foundation's hash table: building and probing a pose of
// a hundred thousand nodes allocates once per growth and stays cache-friendly.
#pragma once

#include "vyksdk/foundation/VykHashTable.h"

class VykPoseNodeTable
{
public:
    // Empties the table; its block is kept.
    void Clear() { mTable.Clear(); }
    // Room for count keys without growing.
    void Reserve(int count) { mTable.Reserve(count > 0 ? static_cast<size_t>(count) : 0); }
    // Stores key -> value unless the key is there or null; true when stored.
    bool Insert(const void* key, int value) { return key && mTable.Insert(key, value).second; }
    // The key's value; -1 when absent.
    int Find(const void* key) const
    {
        const int* value = mTable.Find(key);
        return value ? *value : -1;
    }
    int GetCount() const { return static_cast<int>(mTable.GetCount()); }

private:
    VykHashTable<const void*, int> mTable;
};
