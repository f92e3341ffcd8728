// The definition of a property, shared by reference count among every page
// that reads it: name, label, base type or data type, user tag and data, enum
// value names and limits. Changing it through one object's property changes it
// for every object that reads the same definition, unless the object's page
// copies definitions on write (VykPropertyPage::SetCopiesDefinitionsOnWrite).
#pragma once

#include "vyksdk/kernel/VykNamePool.h"

#include <cstdint>

class VykPropertyPage;
class VykStringList;

class VykPropertyInfo
{
public:
    static constexpr int kLimitCount = 4;

    // A new definition with reference count 0, holding its name (see
    // VykNamePool::Hold). With a data-type page the own base type is kept
    // at 0: the type is read from that page's root.
    static VykPropertyInfo* Create(VykPooledName name, int baseType, VykPropertyPage* dataTypePage);
    // A copy keeping only the name and the type (data-type page, else base
    // type); label, tag, user data, enum names and limits are not copied.
    static VykPropertyInfo* CreateCopy(const VykPropertyInfo& other);
    // A copy of every part: name, type, label, tag, user data (the pointer),
    // enum names (a static table stays shared) and limits.
    static VykPropertyInfo* CreateFullCopy(const VykPropertyInfo& other);

    void AddRef() { ++mRefCount; }
    // Frees the definition (limit blocks, enum list, then the record) when the
    // last reference goes.
    void Release();
    int GetRefCount() const { return mRefCount; }

    // Marks a definition that the same property of many objects holds (see
    // VykSharedPropertyDefinition): an edit through one of them changes a
    // copy of its own (VykPropertyPage::FindDefinitionToEdit). Copies made of
    // it are not shared.
    void MarkShared() { mShared = true; }
    bool IsShared() const { return mShared; }

    // The base type: the data-type page root's (followed down the chain of
    // data types) when there is a data-type page, else the own code.
    int GetType() const;

    VykPooledName GetName() const { return mName; }
    VykPooledName GetLabel() const { return mLabel; }
    // The definition holds its label as it holds its name.
    void SetLabel(VykPooledName label)
    {
        const VykPooledName held = VykNamePool::Hold(label);
        VykNamePool::Release(mLabel);
        mLabel = held;
        ++mEdits;
    }
    int GetOwnBaseType() const { return mBaseType; }
    VykPropertyPage* GetDataTypePage() const { return mDataTypePage; }
    int32_t GetUserTag() const { return mUserTag; }
    void SetUserTag(int32_t tag)
    {
        mUserTag = tag;
        ++mEdits;
    }
    void* GetUserData() const { return mUserData; }
    void SetUserData(void* data)
    {
        mUserData = data;
        ++mEdits;
    }
    // Moves with every change, or chance of one, to the label, user tag and
    // data, enum names and limits: while it stands still they are as they were.
    uint32_t GetEditCount() const { return mEdits; }

    // The enum value names; null until first needed, and while the names are
    // a static table's (GetEnumCount and GetEnumValueAt read both).
    VykStringList* GetEnumValues() const { return mEnumValues; }
    // The enum list, created on first use: empty, or holding a copy of the
    // static table's names.
    VykStringList& GetOrCreateEnumValues();
    // Takes the count texts of a table that outlives the definition (static
    // storage, every text too) as the enum names, without copying them; the
    // names are copied into a list only when they change. False, with nothing
    // done, when the definition has names already or the table holds a null
    // or repeats a name.
    bool UseStaticEnumValues(const char* const* texts, int count);
    // Whether the names are still those of the table texts of count names.
    bool HoldsStaticEnumValues(const char* const* texts, int count) const
    {
        return !mEnumValues && mStaticEnumValues == texts && mStaticEnumCount == count;
    }
    int GetEnumCount() const;
    // The name at index; null outside the names.
    const char* GetEnumValueAt(int index) const;
    // Whether the enum list holds text. Definitions re-run by every object
    // add their names in list order, so the name after the last one found is
    // tried first.
    bool HasEnumValue(const char* text);
    // Whether the enum list's first count names are texts, in that order.
    bool StartsWithEnumValues(const char* const* texts, int count);

    // Raw limit value of slot 0..3 (0 minimum, 2 maximum); null when unset or
    // for a slot outside 0..3.
    void* GetLimitBlock(int slot) const;
    // The slot's block, allocated zeroed for the given size on first use; null
    // for a slot outside 0..3 or a size of 0.
    void* GetOrCreateLimitBlock(int slot, size_t size);

    // A process-wide count that moves whenever a definition's enum names or
    // limits may change, or the flag records of a root page do: while it
    // stands still, a definition pass found storing nothing on a class page
    // would store nothing again.
    static uint64_t GetSettledGeneration();
    static void NoteUnsettlingChange();

private:
    VykPropertyInfo() = default;
    ~VykPropertyInfo();

    int32_t mRefCount = 0;
    bool mShared = false;
    VykPooledName mName;
    VykPooledName mLabel;
    int32_t mBaseType = 0;
    VykPropertyPage* mDataTypePage = nullptr;
    int32_t mUserTag = 0;
    void* mLimits[kLimitCount] = {};
    void* mUserData = nullptr;
    VykStringList* mEnumValues = nullptr;
    int32_t mEnumHint = 0;
    int32_t mStaticEnumCount = 0;
    uint32_t mEdits = 0;
    const char* const* mStaticEnumValues = nullptr;
};
