// Class identifiers: a VykClassId is a plain pointer to the record that holds
// everything the SDK keeps about one registered object class (name, parent,
// allocate callback, file names, name prefix). The class root page and the
// instance count are kept per manager (VykClassPages), so that managers used
// on different threads share nothing that objects write.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykPropertyHandle.h"

#include <cstdint>

class VykManager;
class VykObject;

// Allocates, constructs and returns a new object of one class.
using VykAllocateCallback = VykObject* (*)(VykManager* manager, const char* name, VykObject* source);

class VykPropertyInfo;
class VykPropertyPage;

// What one manager keeps of one class: the class root page that the
// manager's objects of the class are instanced from (invalid while it has no
// instance), their number, a filled class page kept aside between the
// last instance and the next first one, and the definitions of dynamic
// properties its instances share.
struct VykClassPages
{
    VykPropertyHandle mRootProperty;
    int32_t mInstanceCount = 0;
    VykPropertyPage* mParked = nullptr;
    // The own entries of the last instance page destroyed (at most
    // VykPropertyPage::kMostRoomNodes), -1 before the first: the room a
    // new instance's page gets beside it for its first entries.
    int8_t mRoomNodes = -1;
    // One reference each, given back with the pages (VykClassSharedDefinition).
    VykArray<VykPropertyInfo*> mSharedDefinitions;
};

// One heap record per registered class, made by VykClassId::Register and freed
// by VykClassId::Destroy. Read-only once registered, but for the pages of
// objects made without a manager.
struct VykClassInfo
{
    VykString mName;
    VykClassInfo* mParent = nullptr; // null only for the root class
    VykAllocateCallback mAllocate = nullptr; // null for an abstract class
    VykString mFileTypeName;
    VykString mTypeName;
    VykString mObjectNamePrefix;
    // The pages of objects made without a manager.
    VykClassPages mUnmanaged;
    // The index of the class in every manager's table of class pages.
    int32_t mSlot = -1;
    // The class page is kept aside when the last instance goes and handed to
    // the next first instance (set at registration for classes whose
    // DefineProperties gives every instance the same properties).
    bool mKeepsClassPage = false;
    // The number of classes above this one (0 for a root class), and the
    // records of the class and its ancestors by their depth, up to
    // kAncestorSlots of them: whether a class descends from another is
    // then one comparison.
    static constexpr int kAncestorSlots = 16;
    int32_t mDepth = 0;
    const VykClassInfo* mAncestors[kAncestorSlots] = {};
};

// Compared by identity; never owns its record. Every operation is safe on the
// null identifier and then answers empty, false, 0 or null.
class VykClassId
{
public:
    VykClassId() = default;
    explicit VykClassId(VykClassInfo* info) : mInfo(info) {}

    // Builds a new record (null texts give empty names, no prefix, invalid root
    // property, no instance) and stores it in out. parent may be null.
    static void Register(VykClassId& out, const char* name, VykClassId parent, VykAllocateCallback allocate,
                         const char* fileTypeName, const char* typeName);
    // Frees the record and makes this identifier null.
    void Destroy();

    bool IsValid() const { return mInfo != nullptr; }
    VykClassInfo* GetClassInfo() const { return mInfo; }

    const char* GetName() const;
    VykClassId GetParent() const;

    // Calls the allocate callback; null for the null identifier or an abstract class.
    VykObject* Create(VykManager* manager, const char* name, VykObject* source) const;
    bool SetAllocator(VykAllocateCallback allocate);

    // True when this class is other or descends from it; false when either is null.
    bool Is(VykClassId other) const { return Descends(mInfo, other.mInfo); }
    // The same test on class records: info is ancestor or descends from it.
    static bool Descends(const VykClassInfo* info, const VykClassInfo* ancestor)
    {
        if (!info || !ancestor)
            return false;
        const int depth = ancestor->mDepth;
        if (depth < VykClassInfo::kAncestorSlots)
            return depth <= info->mDepth && info->mAncestors[depth] == ancestor;
        return DescendsDeep(info, ancestor);
    }

    bool operator==(const VykClassId& other) const { return mInfo == other.mInfo; }
    bool operator!=(const VykClassId& other) const { return mInfo != other.mInfo; }

    // The file type name; with inherit, the nearest non-empty one up the parent chain.
    const char* GetFileTypeName(bool inherit = false) const;
    // The type (subtype) name, never inherited.
    const char* GetTypeName() const;
    bool SetFileTypeName(const char* name);
    bool SetTypeName(const char* name);

    void SetObjectNamePrefix(const char* prefix);
    // The prefix, or the nearest non-empty one up the parent chain.
    const char* GetObjectNamePrefix() const;

    // The class pages of the manager's objects of this class (those of
    // objects made without a manager for null); null for the null identifier.
    VykClassPages* GetPages(VykManager* manager) const;
    // The class root property of the manager's objects, for reading and
    // replacing; null for the null identifier. Without a manager argument,
    // the default manager's (VykManager::GetDefaultManager).
    VykPropertyHandle* GetRootProperty(VykManager* manager) const;
    VykPropertyHandle* GetRootProperty() const;

    // The number of the manager's instances (the default manager's without
    // an argument); the new count, 0 for the null identifier.
    int IncInstanceCount(VykManager* manager);
    int DecInstanceCount(VykManager* manager);
    int GetInstanceCount(VykManager* manager) const;
    int IncInstanceCount();
    int DecInstanceCount();
    int GetInstanceCount() const;

private:
    // Descends for an ancestor deeper than the slots hold: the parent chain walked.
    static bool DescendsDeep(const VykClassInfo* info, const VykClassInfo* ancestor);

    VykClassInfo* mInfo = nullptr;
};
