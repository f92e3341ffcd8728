/*
 * Holds functions and user data in two parallel arrays, so that one index from AddCallback serves
 * both; GetCallback and ReplaceCallback check an index against both counts before they use it.
 */
#include "vyksdk/iocore/base/VykCallback.h"

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykCallback)

VykCallback::VykCallback(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykCallback::~VykCallback() = default;

VykObject& VykCallback::Copy(const VykObject& other)
{
    VykObject::Copy(other);
    // A copy from itself is skipped, so no array is assigned to itself.
    if (const auto* source = dynamic_cast<const VykCallback*>(&other); source && source != this) {
        mFunctions = source->mFunctions;
        mUserData = source->mUserData;
        mClassId = source->mClassId;
    }
    return *this;
}

int VykCallback::AddCallback(VykCallbackFunction function, void* userData)
{
    if (!function || mFunctions.Find(function) >= 0)
        return -1;
    const int index = mFunctions.Add(function);
    // The two indexes must agree, because later lookups read both arrays with one index.
    if (mUserData.Add(userData) != index)
        return -1;
    return index;
}

bool VykCallback::GetCallback(int index, VykCallbackFunction& function, void*& userData) const
{
    if (index < 0 || index >= mFunctions.GetCount() || index >= mUserData.GetCount())
        return false;
    function = mFunctions[index];
    userData = mUserData[index];
    return true;
}

void VykCallback::ReplaceCallback(int index, VykCallbackFunction function, void* userData)
{
    if (index < 0 || index >= mFunctions.GetCount() || index >= mUserData.GetCount())
        return;
    // Unlike AddCallback, this accepts a null function or one already in the table.
    mFunctions[index] = function;
    mUserData[index] = userData;
}
