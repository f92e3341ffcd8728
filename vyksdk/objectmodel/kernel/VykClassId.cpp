/*
 * Builds and frees the record behind a class identifier and answers queries through it. Register
 * links each record to its parent's by plain pointer, so a parent must be registered before its
 * children and its record must outlive theirs. An identifier without a record answers with empty
 * text, null or false.
 */
#include "vyksdk/objectmodel/kernel/VykClassId.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/objectmodel/kernel/VykPropertyPage.h"

#include <new>

void VykClassId::Register(VykClassId& out, const char* name, VykClassId parent, VykAllocateCallback allocate,
                          const char* fileTypeName, const char* typeName)
{
    void* block = VykMalloc(sizeof(VykClassInfo));
    VykClassInfo* info = nullptr;
    // If setting a text throws, info is already set and the finished record is destroyed before
    // its block is freed; if the constructor itself throws, info is still null and only the block
    // goes.
    try {
        info = new (block) VykClassInfo();
        info->mName = name;
        info->mFileTypeName = fileTypeName;
        info->mTypeName = typeName;
    } catch (...) {
        if (info)
            info->~VykClassInfo();
        VykFree(block);
        throw;
    }
    info->mParent = parent.mInfo;
    info->mAllocate = allocate;
    // The parent's slots are copied and the class then adds itself at its own depth: at depth 2 it
    // takes slots 0 and 1 from the parent and writes slot 2, as far as kAncestorSlots allows.
    if (const VykClassInfo* above = parent.mInfo) {
        info->mDepth = above->mDepth + 1;
        for (int i = 0; i < VykClassInfo::kAncestorSlots && i < above->mDepth + 1; ++i)
            info->mAncestors[i] = above->mAncestors[i];
    }
    if (info->mDepth < VykClassInfo::kAncestorSlots)
        info->mAncestors[info->mDepth] = info;
    out.mInfo = info;
}

void VykClassId::Destroy()
{
    if (!mInfo)
        return;
    // A class page kept aside for the class's next instance goes with it.
    VykPropertyPage::DropParked(mInfo);
    mInfo->~VykClassInfo();
    VykFree(mInfo);
    mInfo = nullptr;
}

const char* VykClassId::GetName() const
{
    return mInfo ? mInfo->mName.Buffer() : "";
}

VykClassId VykClassId::GetParent() const
{
    return VykClassId(mInfo ? mInfo->mParent : nullptr);
}

VykObject* VykClassId::Create(VykManager* manager, const char* name, VykObject* source) const
{
    if (!mInfo || !mInfo->mAllocate)
        return nullptr;
    return mInfo->mAllocate(manager, name, source);
}

bool VykClassId::SetAllocator(VykAllocateCallback allocate)
{
    if (!mInfo)
        return false;
    mInfo->mAllocate = allocate;
    return true;
}

// Follows the parent links, so it does not depend on the limited ancestor slots; a class counts as
// its own descendant.
bool VykClassId::DescendsDeep(const VykClassInfo* info, const VykClassInfo* ancestor)
{
    for (; info; info = info->mParent) {
        if (info == ancestor)
            return true;
    }
    return false;
}

const char* VykClassId::GetFileTypeName(bool inherit) const
{
    if (!mInfo)
        return "";
    const VykClassInfo* info = mInfo;
    // Stops at the nearest class with a file type name, or at the root, whose text is returned
    // even when empty.
    while (inherit && info->mFileTypeName.IsEmpty() && info->mParent)
        info = info->mParent;
    return info->mFileTypeName.Buffer();
}

const char* VykClassId::GetTypeName() const
{
    return mInfo ? mInfo->mTypeName.Buffer() : "";
}

bool VykClassId::SetFileTypeName(const char* name)
{
    if (!mInfo)
        return false;
    mInfo->mFileTypeName = name;
    return true;
}

bool VykClassId::SetTypeName(const char* name)
{
    if (!mInfo)
        return false;
    mInfo->mTypeName = name;
    return true;
}

void VykClassId::SetObjectNamePrefix(const char* prefix)
{
    if (mInfo)
        mInfo->mObjectNamePrefix = prefix;
}

const char* VykClassId::GetObjectNamePrefix() const
{
    if (!mInfo)
        return "";
    const VykClassInfo* info = mInfo;
    while (info->mObjectNamePrefix.IsEmpty() && info->mParent)
        info = info->mParent;
    return info->mObjectNamePrefix.Buffer();
}
