// The ids of a node's property rows. Nearly every node of a process finds its
// rows at the same ids (those its class page recorded), so the tables are
// shared: a node points at one immutable table kept for the process, and
// holds a copy of its own only when its ids are found in no shared table.
#pragma once

#include <cstdint>

class VykNodePropertyIds
{
public:
    VykNodePropertyIds() = default;
    ~VykNodePropertyIds() { Release(); }
    VykNodePropertyIds(const VykNodePropertyIds&) = delete;
    VykNodePropertyIds& operator=(const VykNodePropertyIds&) = delete;

    // Takes the count ids: the shared table equal to them, else one of the
    // process's few shared tables made for them, else an own copy. False,
    // with every id read as -1, when no copy could be allocated.
    bool Assign(const int32_t* ids, int count);
    // The id of a row; -1 before Assign.
    int32_t operator[](int row) const { return mIds ? mIds[row] : -1; }
    // The table when it is shared (the same address for every node sharing
    // it), null for an own copy or before Assign.
    const int32_t* GetSharedTable() const { return mOwned ? nullptr : mIds; }

private:
    void Release();

    const int32_t* mIds = nullptr;
    bool mOwned = false;
};
