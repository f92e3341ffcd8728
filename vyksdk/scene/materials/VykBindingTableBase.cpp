/*
 * Keeps an ordered array of entries in raw storage that the table allocates and grows itself, and
 * offers typed views on one side of an entry. Entries come in through AddNewEntry or Copy and are
 * found by position or by a linear text search. A view holds an entry pointer and a side flag; it
 * compares the side's stored kind with its own EntryType, and GetText and SetText work while the
 * two match. Growth moves the entries, so a pointer or view taken earlier may dangle after
 * AddNewEntry.
 */
#include "vyksdk/scene/materials/VykBindingTableBase.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykBindingTableBase)

VykBindingTableEntry::VykBindingTableEntry()
    : mSourceType(kVykUnknownEntry), mDestinationType(kVykUnknownEntry)
{
}

void VykBindingTableEntry::SetEntryType(const char* type, bool isSource)
{
    (isSource ? mSourceType : mDestinationType) = type ? type : "";
}

const char* VykBindingTableEntry::GetEntryType(bool isSource) const
{
    return (isSource ? mSourceType : mDestinationType).Buffer();
}

VykBindingTableBase::VykBindingTableBase(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykBindingTableBase::~VykBindingTableBase()
{
    // The entries were built with placement new, so their destructors have to run by hand before
    // the raw block is freed.
    ClearEntries();
    VykFree(mEntries);
}

void VykBindingTableBase::ClearEntries()
{
    for (size_t i = 0; i < mCount; ++i)
        mEntries[i].~VykBindingTableEntry();
    // The block and mCapacity stay, so the storage can be filled again without a new allocation.
    mCount = 0;
}

void VykBindingTableBase::Reserve(size_t capacity)
{
    if (capacity <= mCapacity)
        return;
    auto* block = static_cast<VykBindingTableEntry*>(VykMalloc(capacity * sizeof(VykBindingTableEntry)));
    for (size_t i = 0; i < mCount; ++i) {
        // Copy construction followed by destruction, since a byte copy would bypass VykString's
        // own copying. The addresses of existing entries change here.
        new (&block[i]) VykBindingTableEntry(mEntries[i]);
        mEntries[i].~VykBindingTableEntry();
    }
    VykFree(mEntries);
    mEntries = block;
    mCapacity = capacity;
}

VykBindingTableEntry& VykBindingTableBase::AddNewEntry()
{
    // Capacity grows by half, with mCount + 1 as the floor because half of 0 or 1 rounds down to
    // 0. From empty it runs 1, 2, 3, 4, 6, 9, 13.
    if (mCount + 1 > mCapacity)
        Reserve(std::max(mCount + 1, mCapacity + mCapacity / 2));
    new (&mEntries[mCount]) VykBindingTableEntry();
    return mEntries[mCount++];
}

VykBindingTableEntry& VykBindingTableBase::GetEntry(size_t index)
{
    if (index < mCount)
        return mEntries[index];
    // Reset on each out-of-range call, so what a caller wrote through an earlier such reference
    // does not show up in the next one. These calls share one object.
    mOutOfRange = VykBindingTableEntry();
    return mOutOfRange;
}

const VykBindingTableEntry& VykBindingTableBase::GetEntry(size_t index) const
{
    return const_cast<VykBindingTableBase*>(this)->GetEntry(index);
}

VykBindingTableEntry* VykBindingTableBase::GetEntryForSource(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < mCount; ++i)
        if (std::strcmp(mEntries[i].GetSource(), name) == 0)
            return &mEntries[i];
    return nullptr;
}

VykBindingTableEntry* VykBindingTableBase::GetEntryForDestination(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < mCount; ++i)
        if (std::strcmp(mEntries[i].GetDestination(), name) == 0)
            return &mEntries[i];
    return nullptr;
}

const VykBindingTableEntry* VykBindingTableBase::GetEntryForDestination(const char* name) const
{
    return const_cast<VykBindingTableBase*>(this)->GetEntryForDestination(name);
}

VykObject& VykBindingTableBase::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const VykBindingTableBase& table = static_cast<const VykBindingTableBase&>(other);
    ClearEntries();
    // mCount is 0 here, so Reserve has no entries to move. It is given the other table's capacity,
    // not its count, so spare room carries over.
    Reserve(table.mCapacity);
    for (size_t i = 0; i < table.mCount; ++i) {
        new (&mEntries[i]) VykBindingTableEntry(table.mEntries[i]);
        // The entry's copy constructor brings mUserData along with the texts, so it has to be
        // reset afterwards.
        mEntries[i].SetUserData(0);
    }
    mCount = table.mCount;
    return *this;
}

VykEntryView::VykEntryView(VykBindingTableEntry* entry, bool isSource, bool create)
    : mEntry(entry), mIsSource(isSource)
{
    // The kind is named directly because a virtual EntryType call in this constructor would not
    // reach a subclass. Subclasses therefore pass create as false and call CreateIfAsked from
    // their own constructors, where EntryType gives their kind.
    if (create && entry)
        entry->SetEntryType(kVykUnknownEntry, isSource);
}

bool VykEntryView::IsValid() const
{
    return mEntry && std::strcmp(mEntry->GetEntryType(mIsSource), EntryType()) == 0;
}

bool VykEntryView::Create()
{
    if (!mEntry)
        return false;
    // Changes the kind alone; the text already on the side stays and becomes readable under the
    // new kind.
    mEntry->SetEntryType(EntryType(), mIsSource);
    return true;
}

const char* VykEntryView::GetSideText() const
{
    if (!mEntry)
        return "";
    return mIsSource ? mEntry->GetSource() : mEntry->GetDestination();
}

const char* VykEntryView::GetText() const
{
    return IsValid() ? GetSideText() : "";
}

void VykEntryView::SetText(const char* text)
{
    if (!IsValid())
        return;
    if (mIsSource)
        mEntry->SetSource(text);
    else
        mEntry->SetDestination(text);
}

void VykEntryView::CreateIfAsked(bool create)
{
    if (create && !IsValid())
        Create();
}

VykConstantEntry::VykConstantEntry(VykBindingTableEntry* entry, bool isSource, bool create)
    : VykEntryView(entry, isSource, false)
{
    CreateIfAsked(create);
}

VykOperatorEntry::VykOperatorEntry(VykBindingTableEntry* entry, bool isSource, bool create)
    : VykEntryView(entry, isSource, false)
{
    CreateIfAsked(create);
}

VykPropertyEntry::VykPropertyEntry(VykBindingTableEntry* entry, bool isSource, bool create)
    : VykEntryView(entry, isSource, false)
{
    CreateIfAsked(create);
}

VykSemanticEntry::VykSemanticEntry(VykBindingTableEntry* entry, bool isSource, bool create)
    : VykEntryView(entry, isSource, false)
{
    CreateIfAsked(create);
}

void VykSemanticEntry::SetSemantic(const char* semantic)
{
    if (!mEntry)
        return;
    if (mIsSource)
        mEntry->SetSource(semantic);
    else
        mEntry->SetDestination(semantic);
}

VykString VykSemanticEntry::GetSemantic(bool keepIndex) const
{
    const char* text = GetSideText();
    const size_t length = std::strlen(text);
    if (keepIndex)
        return VykString(text);
    size_t i = length;
    // For "COLOR10" the length is 7 and the loop stops at i = 5, which gives "COLOR". For "T1" it
    // stops at 1 and for "12" at 0, so both are returned whole.
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9')
        --i;
    // i is one past the last non-digit; it must stand at index 1 or later.
    if (i >= 2 && i < length)
        return VykString(text, i);
    return VykString(text);
}

int VykSemanticEntry::GetSemanticIndex() const
{
    const VykString semantic = GetSemantic(false);
    const char* text = GetSideText();
    // The cut semantic is a prefix of the text, so it is found at offset 0 and rest is what
    // follows it: "COLOR10" leaves "10". When nothing was cut, rest is empty and atoi gives 0.
    const char* found = std::strstr(text, semantic.Buffer());
    if (!found)
        return std::atoi(text);
    VykString rest(text, static_cast<size_t>(found - text));
    rest += found + semantic.GetLen();
    return std::atoi(rest.Buffer());
}
