/*
 * Builds, reads and frees the heap record behind a class identifier. Register fills in the names,
 * the parent link, a slot index and the ancestor table that makes descent tests quick; Destroy
 * undoes this in the reverse sense, pages first and memory last. Identifiers are bare pointers to
 * the record, so a setter called through one copy shows through all of them. Instance counts and
 * root properties go through GetPages, which picks the manager's pages or, for a null manager,
 * those in the record itself.
 */
#include "vyksdk/kernel/VykClassId.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <mutex>
#include <new>
#include <vector>

namespace vyk_class_id_detail {

// The indexes of the managers' tables of class pages: each record takes one
// when made and gives it back when freed, so the tables stay as long as the
// number of records alive.
struct Slots
{
    // Guards both the counter and the free list, since one process-wide instance serves every
    // manager.
    std::mutex mutex;
    int32_t next = 0;
    std::vector<int32_t> free;
};

Slots& GetSlots()
{
    // Never destroyed: a manager destroyed after main (from a global object or an
    // exit handler) gives its class slots back after static destructors ran.
    static Slots& slots = *new Slots();
    return slots;
}

int32_t TakeSlot()
{
    Slots& slots = GetSlots();
    std::lock_guard<std::mutex> lock(slots.mutex);
    // Returned indexes are used up before the counter grows: after 0, 1 and 2 are taken and 1 is
    // given back, the next call yields 1 and the one after it 3.
    if (slots.free.empty())
        return slots.next++;
    const int32_t slot = slots.free.back();
    slots.free.pop_back();
    return slot;
}

void GiveBackSlot(int32_t slot)
{
    Slots& slots = GetSlots();
    std::lock_guard<std::mutex> lock(slots.mutex);
    slots.free.push_back(slot);
}

} // namespace vyk_class_id_detail

void VykClassId::Register(VykClassId& out, const char* name, VykClassId parent, VykAllocateCallback allocate,
                          const char* fileTypeName, const char* typeName)
{
    void* block = VykMalloc(sizeof(VykClassInfo));
    VykClassInfo* info = nullptr;
    try {
        info = new (block) VykClassInfo();
        info->mName = name;
        info->mFileTypeName = fileTypeName;
        info->mTypeName = typeName;
    } catch (...) {
        // info is still null when the constructor itself threw, so the destructor runs only on a
        // finished record, while the raw block is freed either way.
        if (info)
            info->~VykClassInfo();
        VykFree(block);
        throw;
    }
    info->mParent = parent.mInfo;
    info->mAllocate = allocate;
    info->mSlot = vyk_class_id_detail::TakeSlot();
    // A parent at depth 2 gives this class depth 3: entries 0 to 2 are copied from the parent and
    // the class puts itself in entry 3. At depth 16 or more the table holds only the 16 topmost
    // ancestors and the class has no entry of its own.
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
    VykPropertyPage::DropParked(mInfo->mUnmanaged.mParked);
    // The pages must go before the slot is given back, because another class may take the same
    // index at once and would find them under it. Both steps read the record, so it is freed after
    // them. Other identifiers and child records that point to it are not reset.
    VykManager::ForgetClassPages(*mInfo);
    vyk_class_id_detail::GiveBackSlot(mInfo->mSlot);
    mInfo->~VykClassInfo();
    VykFree(mInfo);
    mInfo = nullptr;
}

const char* VykClassId::GetName() const
{
    // The text belongs to the record, so the pointer must not be used after Destroy.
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

VykClassPages* VykClassId::GetPages(VykManager* manager) const
{
    if (!mInfo)
        return nullptr;
    return manager ? &manager->GetClassPages(*mInfo) : &mInfo->mUnmanaged;
}

VykPropertyHandle* VykClassId::GetRootProperty(VykManager* manager) const
{
    VykClassPages* pages = GetPages(manager);
    return pages ? &pages->mRootProperty : nullptr;
}

VykPropertyHandle* VykClassId::GetRootProperty() const { return GetRootProperty(VykManager::GetDefaultManager()); }

int VykClassId::IncInstanceCount(VykManager* manager)
{
    VykClassPages* pages = GetPages(manager);
    return pages ? ++pages->mInstanceCount : 0;
}

// The count is not held at zero, so each call must match an earlier increment for the same
// manager.
int VykClassId::DecInstanceCount(VykManager* manager)
{
    VykClassPages* pages = GetPages(manager);
    return pages ? --pages->mInstanceCount : 0;
}

int VykClassId::GetInstanceCount(VykManager* manager) const
{
    const VykClassPages* pages = GetPages(manager);
    return pages ? pages->mInstanceCount : 0;
}

int VykClassId::IncInstanceCount() { return IncInstanceCount(VykManager::GetDefaultManager()); }
int VykClassId::DecInstanceCount() { return DecInstanceCount(VykManager::GetDefaultManager()); }
int VykClassId::GetInstanceCount() const { return GetInstanceCount(VykManager::GetDefaultManager()); }

bool VykClassId::SetAllocator(VykAllocateCallback allocate)
{
    if (!mInfo)
        return false;
    // The change reaches every identifier of this class, and a null callback makes Create return
    // null from then on.
    mInfo->mAllocate = allocate;
    return true;
}

bool VykClassId::DescendsDeep(const VykClassInfo* info, const VykClassInfo* ancestor)
{
    // The walk starts at info itself, so a class counts as descending from itself, as in the table
    // test.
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
    // Stops at the first non-empty name or at the root, so the result is empty when no class on
    // the chain has one. Without inherit the loop is skipped and the class's own name is returned,
    // empty or not.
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

// Setting an empty prefix makes the class take its parent's again, because GetObjectNamePrefix
// walks past empty ones.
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
