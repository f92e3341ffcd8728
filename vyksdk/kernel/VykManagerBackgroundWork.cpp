#include "vyksdk/kernel/VykManager.h"

#include "vyksdk/kernel/VykObject.h"

void VykManager::AddBackgroundWork(VykObject* object)
{
    if (mBackgroundWork.Find(object) < 0)
        mBackgroundWork.Add(object);
}

void VykManager::RemoveBackgroundWork(VykObject* object)
{
    mBackgroundWork.RemoveIt(object);
}

void VykManager::EndBackgroundWork()
{
    // Each object leaves the list as its work ends; one that stays listed is
    // dropped all the same, so that the loop ends.
    while (const int count = mBackgroundWork.GetCount()) {
        VykObject* object = mBackgroundWork[count - 1];
        object->EndBackgroundWork();
        if (mBackgroundWork.GetCount() == count && mBackgroundWork[count - 1] == object)
            mBackgroundWork.RemoveLast();
    }
}
