// One list of corners (polygon-vertex indexes) per control point, as
// VykMesh::GetControlPointCorners fills it.
#pragma once

#include "vyksdk/foundation/VykArray.h"

class VykMeshCornerLists
{
public:
    VykMeshCornerLists() = default;
    VykMeshCornerLists(const VykMeshCornerLists&) = delete;
    VykMeshCornerLists& operator=(const VykMeshCornerLists&) = delete;
    ~VykMeshCornerLists() { Clear(); }

    int GetCount() const { return mLists.GetCount(); }
    // Appends that many empty lists; always true.
    bool AddLists(int count);
    // Null out of range.
    VykArray<int>* GetList(int i);
    const VykArray<int>* GetList(int i) const;
    // Trims the outer array and every list to their counts.
    void Compact();
    // Releases every list and the outer array.
    void Clear();

private:
    VykArray<VykArray<int>*> mLists;
};
