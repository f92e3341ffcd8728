/*
 * Builds and tears down the integer arrays whose pointers the outer array holds; each is
 * placement-constructed in VykMalloc memory, so Clear has to destroy and free it by hand.
 */
#include "vyksdk/scene/geometry/VykMeshCornerLists.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <new>

bool VykMeshCornerLists::AddLists(int count)
{
    for (int i = 0; i < count; ++i) {
        void* memory = VykMalloc(sizeof(VykArray<int>));
        mLists.Add(new (memory) VykArray<int>());
    }
    return true;
}

VykArray<int>* VykMeshCornerLists::GetList(int i)
{
    if (i < 0 || i >= mLists.GetCount())
        return nullptr;
    return mLists.GetArray()[i];
}

const VykArray<int>* VykMeshCornerLists::GetList(int i) const
{
    if (i < 0 || i >= mLists.GetCount())
        return nullptr;
    return mLists.GetArray()[i];
}

void VykMeshCornerLists::Compact()
{
    for (VykArray<int>* list : mLists)
        list->Resize(list->GetCount());
    mLists.Resize(mLists.GetCount());
}

void VykMeshCornerLists::Clear()
{
    // The stored pointers dangle after this loop until the outer array is cleared.
    for (VykArray<int>* list : mLists) {
        list->~VykArray<int>();
        VykFree(list);
    }
    mLists.Clear();
}
