/*
 * Builds, copies, edits and frees the reference-counted definition record of a property, and
 * implements the handle operations that read or change it. A handle operation first resolves
 * {page, id} to a definition through the page: reads take the one in use, edits ask for the one
 * that may be changed. Enum names live in one of two forms, a borrowed static table or an owned
 * list, and the first edit turns the table into a list. Edits move a per-definition count, and
 * changes to enum names or limits also move a process-wide generation, so cached conclusions can
 * be checked cheaply.
 */
#include "vyksdk/kernel/VykPropertyInfo.h"

#include "vyksdk/foundation/VykRecycledBlocks.h"
#include "vyksdk/kernel/VykConvertValue.h"
#include "vyksdk/kernel/VykPropertyHandle.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykStringList.h"
#include "vyksdk/kernel/VykType.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

namespace vyk_property_info_detail {

// Data types derive from one another only a few levels deep; the bound only
// keeps a damaged chain from looping.
constexpr int kMaxDataTypeDepth = 64;

// The largest value a limit may hold (a 4x4 matrix of doubles).
constexpr size_t kMaxLimitSize = 128;

// Null stands for an invalid handle as well as for an id the page does not know, so the operations
// below test this one result and need no check of their own.
VykPropertyInfo* DefinitionOf(const VykPropertyHandle& handle)
{
    if (!handle.IsValid())
        return nullptr;
    return handle.GetPage()->FindDefinition(handle.GetId());
}

// The definition an edit through handle changes (see VykPropertyPage::FindDefinitionToEdit).
VykPropertyInfo* DefinitionToEdit(const VykPropertyHandle& handle)
{
    if (!handle.IsValid())
        return nullptr;
    return handle.GetPage()->FindDefinitionToEdit(handle.GetId());
}

// The two enum types share all storage and differ in one rule: eVykEnum refuses a name it already
// holds, eVykEnumM accepts repeats.
bool IsEnumType(int type)
{
    return type == eVykEnum || type == eVykEnumM;
}

// Limit blocks are raw bytes freed without destruction, so only types whose
// values own no memory (and are never copied by reference) may have limits.
bool TypeAllowsLimits(int type)
{
    // The size bound matters as much as the list of types: StoreLimit converts into a stack buffer
    // of kMaxLimitSize bytes. A matrix of 16 doubles takes 16 * 8 = 128 bytes and just fits; a
    // type of size 0 is refused, since no block could be allocated for it.
    switch (type) {
    case eVykString:
    case eVykReference:
    case eVykBlob:
    case eVykDistance:
        return false;
    default:
        return VykGetValueSize(type) > 0 && VykGetValueSize(type) <= kMaxLimitSize;
    }
}

} // namespace vyk_property_info_detail

VykPropertyInfo* VykPropertyInfo::Create(VykPooledName name, int baseType, VykPropertyPage* dataTypePage)
{
    // The block comes from the recycler, not from plain new, so it has to go back through Release
    // with the same size. The count starts at 0: whoever keeps the definition must call AddRef.
    VykPropertyInfo* info = new (VykRecycledBlocks::Take(sizeof(VykPropertyInfo))) VykPropertyInfo();
    info->mName = VykNamePool::Hold(name);
    info->mBaseType = dataTypePage ? 0 : baseType;
    info->mDataTypePage = dataTypePage;
    return info;
}

VykPropertyInfo* VykPropertyInfo::CreateCopy(const VykPropertyInfo& other)
{
    return Create(other.mName, other.mBaseType, other.mDataTypePage);
}

// The shared mark, the enum hint and the reference count are not carried over, so the copy starts
// unshared and unreferenced.
VykPropertyInfo* VykPropertyInfo::CreateFullCopy(const VykPropertyInfo& other)
{
    VykPropertyInfo* copy = CreateCopy(other);
    try {
        copy->mLabel = VykNamePool::Hold(other.mLabel);
        copy->mUserTag = other.mUserTag;
        copy->mUserData = other.mUserData;
        copy->mStaticEnumValues = other.mStaticEnumValues;
        copy->mStaticEnumCount = other.mStaticEnumCount;
        // A list and a static table never exist together. When other has a list, the table pointer
        // and count just copied are null and 0, so the copy's new list starts empty and the names
        // are not added twice.
        if (other.mEnumValues) {
            VykStringList& names = copy->GetOrCreateEnumValues();
            for (int i = 0; i < other.mEnumValues->GetCount(); ++i)
                names.Add(other.mEnumValues->GetStringAt(i));
        }
        // Blocks carry no size of their own; it follows from the resolved type. A type that
        // resolves to size 0 therefore copies no limits.
        const size_t size = VykGetValueSize(other.GetType());
        for (int slot = 0; slot < kLimitCount; ++slot) {
            if (other.mLimits[slot] && size > 0)
                std::memcpy(copy->GetOrCreateLimitBlock(slot, size), other.mLimits[slot], size);
        }
    } catch (...) {
        // The copy still has count 0, so this one Release takes it to -1, which is not above 0,
        // and frees it with whatever parts it had received.
        copy->Release();
        throw;
    }
    return copy;
}

VykPropertyInfo::~VykPropertyInfo()
{
    for (void*& limit : mLimits) {
        VykFree(limit);
        limit = nullptr;
    }
    if (mEnumValues) {
        // The list was built by placement new in VykMalloc memory, so its destructor and the
        // freeing of its memory are two separate steps.
        mEnumValues->~VykStringList();
        VykFree(mEnumValues);
        mEnumValues = nullptr;
    }
    VykNamePool::Release(mName);
    VykNamePool::Release(mLabel);
    mName.Clear();
    mLabel.Clear();
}

void VykPropertyInfo::Release()
{
    if (--mRefCount > 0)
        return;
    // The destructor is run by hand because the memory belongs to the recycler; the size given
    // back must match the one taken in Create.
    this->~VykPropertyInfo();
    VykRecycledBlocks::Give(this, sizeof(VykPropertyInfo));
}

// Walks from definition to the root definition of its data-type page until one has no such page.
// For example, a property typed by page A, whose root is typed by page B, whose root has base type
// 17, gives 17 on the third round. A missing root, a root that is this very definition, or a chain
// still unfinished after 64 rounds gives 0.
int VykPropertyInfo::GetType() const
{
    const VykPropertyInfo* info = this;
    for (int depth = 0; depth < vyk_property_info_detail::kMaxDataTypeDepth; ++depth) {
        if (!info->mDataTypePage)
            return info->mBaseType;
        const VykPropertyInfo* root = info->mDataTypePage->FindDefinition(0);
        if (!root || root == info)
            return 0;
        info = root;
    }
    return 0;
}

namespace vyk_property_info_detail {

// Relaxed order is enough for a plain counter, but it orders no other memory: seeing a new
// generation does not by itself make another thread's definition changes visible.
std::atomic<uint64_t> gSettledGeneration{0};

} // namespace vyk_property_info_detail

uint64_t VykPropertyInfo::GetSettledGeneration()
{
    return vyk_property_info_detail::gSettledGeneration.load(std::memory_order_relaxed);
}

void VykPropertyInfo::NoteUnsettlingChange()
{
    vyk_property_info_detail::gSettledGeneration.fetch_add(1, std::memory_order_relaxed);
}

VykStringList& VykPropertyInfo::GetOrCreateEnumValues()
{
    // The caller may change the list.
    NoteUnsettlingChange();
    // Both counters move before the caller has changed anything, and even if it then changes
    // nothing. Code that just reads should use GetEnumCount and GetEnumValueAt, which also leave a
    // static table in place.
    ++mEdits;
    if (mEnumValues)
        return *mEnumValues;
    // The list is filled before the definition takes it, so if a copy throws, the static table is
    // still in force and the names are unchanged.
    VykStringList* list = new (VykMalloc(sizeof(VykStringList))) VykStringList();
    try {
        for (int i = 0; i < mStaticEnumCount; ++i)
            list->Add(mStaticEnumValues[i]);
    } catch (...) {
        list->~VykStringList();
        VykFree(list);
        throw;
    }
    mEnumValues = list;
    // Dropping the table keeps the rule that one form at most is set; GetEnumCount and
    // GetEnumValueAt choose the form by testing the list pointer alone.
    mStaticEnumValues = nullptr;
    mStaticEnumCount = 0;
    return *mEnumValues;
}

bool VykPropertyInfo::UseStaticEnumValues(const char* const* texts, int count)
{
    if (mEnumValues || mStaticEnumValues || !texts || count <= 0)
        return false;
    // Nulls are refused because the table's texts later go straight to strcmp, and repeats because
    // a single-choice enum would have skipped them when adding. Comparing each pair is quadratic,
    // but a definition that already has names returned above, so re-running it costs nothing here.
    for (int i = 0; i < count; ++i) {
        if (!texts[i])
            return false;
        for (int j = 0; j < i; ++j) {
            if (std::strcmp(texts[i], texts[j]) == 0)
                return false;
        }
    }
    mStaticEnumValues = texts;
    mStaticEnumCount = count;
    NoteUnsettlingChange();
    ++mEdits;
    return true;
}

int VykPropertyInfo::GetEnumCount() const
{
    return mEnumValues ? mEnumValues->GetCount() : mStaticEnumCount;
}

const char* VykPropertyInfo::GetEnumValueAt(int index) const
{
    if (mEnumValues)
        return mEnumValues->GetStringAt(index);
    return index >= 0 && index < mStaticEnumCount ? mStaticEnumValues[index] : nullptr;
}

bool VykPropertyInfo::StartsWithEnumValues(const char* const* texts, int count)
{
    // With count at most GetEnumCount, each index compared below lies inside the names, so strcmp
    // is not handed a null from GetEnumValueAt.
    if (count <= 0 || count > GetEnumCount())
        return false;
    // The very table the names were taken from.
    if (texts != mStaticEnumValues) {
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(GetEnumValueAt(i), texts[i] ? texts[i] : "") != 0)
                return false;
        }
    }
    // Where finding the names one after the other leaves the hint.
    mEnumHint = count;
    return true;
}

// Tries the name at the hint, then the first name, then searches them all. With names A, B, C and
// hint 0, asking for A, B, C moves the hint to 1, 2, 3; the next object's A finds nothing at 3,
// matches the first name and sets the hint to 1. The hint only saves time: the text is compared
// each time, so a hint left stale by an insertion or removal cannot give a false match.
bool VykPropertyInfo::HasEnumValue(const char* text)
{
    if (GetEnumCount() == 0)
        return false;
    const char* sought = text ? text : "";
    // The hint may equal the number of names, after the last one was found; GetEnumValueAt then
    // gives null and the search goes on.
    const char* next = GetEnumValueAt(mEnumHint);
    if (next && std::strcmp(next, sought) == 0) {
        ++mEnumHint;
        return true;
    }
    // A later instance adds the names again from the first one.
    const char* first = mEnumHint != 0 ? GetEnumValueAt(0) : nullptr;
    if (first && std::strcmp(first, sought) == 0) {
        mEnumHint = 1;
        return true;
    }
    // Not found near the hint, so the full search decides. It leaves the hint after the match, or
    // untouched when there is none.
    int index = -1;
    if (mEnumValues) {
        index = mEnumValues->Find(sought);
    } else {
        for (int i = 0; i < mStaticEnumCount && index < 0; ++i)
            index = std::strcmp(mStaticEnumValues[i], sought) == 0 ? i : -1;
    }
    if (index < 0)
        return false;
    mEnumHint = index + 1;
    return true;
}

void* VykPropertyInfo::GetLimitBlock(int slot) const
{
    if (slot < 0 || slot >= kLimitCount)
        return nullptr;
    return mLimits[slot];
}

// The size counts only when the block is first allocated; an existing block is returned as it is.
// Each caller must therefore pass the size of the property's resolved type. As with the enum list,
// merely asking counts as an edit, so reads go through GetLimitBlock.
void* VykPropertyInfo::GetOrCreateLimitBlock(int slot, size_t size)
{
    if (slot < 0 || slot >= kLimitCount)
        return nullptr;
    // The caller may change the block.
    NoteUnsettlingChange();
    ++mEdits;
    if (!mLimits[slot] && size > 0)
        mLimits[slot] = VykCalloc(1, size);
    return mLimits[slot];
}

// ---- The definition operations of VykPropertyHandle

const char* VykPropertyHandle::GetName() const
{
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    return definition ? definition->GetName().GetText() : "";
}

VykPropertyHandle VykPropertyHandle::FindNamedAs(const VykPropertyHandle& other) const
{
    if (!IsValid())
        return VykPropertyHandle();
    // The other property's pooled name stands for its text.
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(other);
    const VykPooledName name = definition ? definition->GetName() : VykPooledName();
    const int id = mPage->Find(mId, name.GetText(), nullptr, true, name);
    return id < 0 ? VykPropertyHandle() : VykPropertyHandle(mPage, id);
}

const char* VykPropertyHandle::GetLabel() const
{
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    return definition ? definition->GetLabel().GetText() : "";
}

// Label, user tag and user data move the definition's edit count but not the settled generation,
// which follows enum names and limits.
bool VykPropertyHandle::SetLabel(const char* label) const
{
    VykPropertyInfo* definition = vyk_property_info_detail::DefinitionToEdit(*this);
    if (!definition)
        return false;
    definition->SetLabel(VykNamePool::InternOrNull(label));
    return true;
}

int VykPropertyHandle::GetType() const
{
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    return definition ? definition->GetType() : 0;
}

// Two properties without definitions both give null here, so they count as sharing type 0, and a
// missing definition compares equal to one whose type resolves to 0.
int VykPropertyHandle::GetTypeSharedWith(const VykPropertyHandle& other) const
{
    const VykPropertyInfo* mine = vyk_property_info_detail::DefinitionOf(*this);
    const VykPropertyInfo* theirs = vyk_property_info_detail::DefinitionOf(other);
    const int type = mine ? mine->GetType() : 0;
    // One definition read through both pages has one type.
    if (theirs == mine)
        return type;
    return (theirs ? theirs->GetType() : 0) == type ? type : -1;
}

VykPropertyHandle VykPropertyHandle::GetDataType() const
{
    if (!IsValid())
        return VykPropertyHandle();
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    // The page is null for a plain base type, giving {null, 0}. IsValid is false for it, as for
    // {null, -1}, but the two compare unequal, so a caller can tell a base type from an invalid
    // handle.
    return VykPropertyHandle(definition ? definition->GetDataTypePage() : nullptr, 0);
}

int32_t VykPropertyHandle::GetUserTag() const
{
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    return definition ? definition->GetUserTag() : 0;
}

bool VykPropertyHandle::SetUserTag(int32_t tag) const
{
    VykPropertyInfo* definition = vyk_property_info_detail::DefinitionToEdit(*this);
    if (!definition)
        return false;
    definition->SetUserTag(tag);
    return true;
}

void* VykPropertyHandle::GetUserData() const
{
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    return definition ? definition->GetUserData() : nullptr;
}

bool VykPropertyHandle::SetUserData(void* data) const
{
    VykPropertyInfo* definition = vyk_property_info_detail::DefinitionToEdit(*this);
    if (!definition)
        return false;
    definition->SetUserData(data);
    return true;
}

namespace vyk_property_info_detail {

// The definition of an enum property about to be edited, and its type; null
// for other properties.
VykPropertyInfo* EnumDefinitionOf(const VykPropertyHandle& handle, int& type)
{
    VykPropertyInfo* definition = DefinitionToEdit(handle);
    type = definition ? definition->GetType() : 0;
    return IsEnumType(type) ? definition : nullptr;
}

// Appends text to the names unless a single-choice enum holds it already.
int AppendEnumName(VykPropertyInfo& definition, int type, const char* text)
{
    // The duplicate test comes before the list is fetched, so a refused name leaves a static table
    // uncopied and both counters still.
    if (type == eVykEnum && definition.HasEnumValue(text))
        return -1;
    return definition.GetOrCreateEnumValues().Add(text);
}

} // namespace vyk_property_info_detail

int VykPropertyHandle::AddEnumValue(const char* text) const
{
    int type = 0;
    VykPropertyInfo* definition = vyk_property_info_detail::EnumDefinitionOf(*this, type);
    return definition ? vyk_property_info_detail::AppendEnumName(*definition, type, text) : -1;
}

void VykPropertyHandle::AddEnumValues(const char* const* texts, int count) const
{
    int type = 0;
    VykPropertyInfo* definition = vyk_property_info_detail::EnumDefinitionOf(*this, type);
    // A later instance names the list its definition starts with: nothing to add.
    if (!definition || (type == eVykEnum && definition->StartsWithEnumValues(texts, count)))
        return;
    // The list is fetched inside the loop, so a count of 0 or less creates no list and records no
    // edit.
    if (type != eVykEnum) {
        for (int i = 0; i < count; ++i)
            definition->GetOrCreateEnumValues().Add(texts[i]);
        return;
    }
    // A single-choice enum skips the names it holds. The names seen so far are
    // kept in a set for the whole list, since a list read from a file can be
    // long and searching the names for each would take quadratic time.
    std::unordered_set<std::string> held;
    for (int i = 0; i < definition->GetEnumCount(); ++i)
        held.emplace(definition->GetEnumValueAt(i));
    // Adding B, C, C to names A, B stores one C: B is in the set from the start, and the first C
    // enters it before the second is tried. A null counts as the empty name. If nothing is new,
    // the list is never fetched and no edit is recorded.
    for (int i = 0; i < count; ++i) {
        const char* text = texts[i] ? texts[i] : "";
        if (held.emplace(text).second)
            definition->GetOrCreateEnumValues().Add(text);
    }
}

void VykPropertyHandle::AddStaticEnumValues(const char* const* texts, int count) const
{
    int type = 0;
    VykPropertyInfo* definition = vyk_property_info_detail::EnumDefinitionOf(*this, type);
    // A definition without names takes the table as it is: appending each
    // name would give the same list, no name being there to skip.
    if (definition && definition->UseStaticEnumValues(texts, count))
        return;
    // Reached when names exist already, or the table holds a null or a repeat; the names are then
    // added one by one under the rules of the property's type.
    AddEnumValues(texts, count);
}

void VykPropertyHandle::InsertEnumValue(int index, const char* text) const
{
    int type = 0;
    VykPropertyInfo* definition = vyk_property_info_detail::EnumDefinitionOf(*this, type);
    if (!definition || index < 0)
        return;
    // Fetching the list first turns a static table into an owned copy, so the insertion never
    // writes to the caller's table.
    VykStringList& names = definition->GetOrCreateEnumValues();
    if (type == eVykEnum && names.Find(text) >= 0)
        return;
    names.InsertAt(index, text);
}

void VykPropertyHandle::SetEnumValue(int index, const char* text) const
{
    int type = 0;
    VykPropertyInfo* definition = vyk_property_info_detail::EnumDefinitionOf(*this, type);
    if (!definition)
        return;
    VykStringList& names = definition->GetOrCreateEnumValues();
    // The search covers the whole list, the entry at index included, so setting a single-choice
    // name to the text it already has ends here.
    if (type == eVykEnum && names.Find(text) >= 0)
        return;
    names.SetStringAt(index, text);
}

void VykPropertyHandle::RemoveEnumValue(int index) const
{
    VykPropertyInfo* definition = vyk_property_info_detail::DefinitionToEdit(*this);
    if (!definition || !vyk_property_info_detail::IsEnumType(definition->GetType()))
        return;
    definition->GetOrCreateEnumValues().RemoveAt(index);
}

int VykPropertyHandle::GetEnumCount() const
{
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    return definition ? definition->GetEnumCount() : 0;
}

// An unknown property gives the empty text, whereas null means a type that is not an enum, no
// names, or an index outside them; callers have to allow for both.
const char* VykPropertyHandle::GetEnumValue(int index) const
{
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    if (!definition)
        return "";
    if (!vyk_property_info_detail::IsEnumType(definition->GetType()) || definition->GetEnumCount() == 0)
        return nullptr;
    return definition->GetEnumValueAt(index);
}

bool VykPropertyHandle::HasLimit(int slot) const
{
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    return definition && definition->GetLimitBlock(slot);
}

bool VykPropertyHandle::GetLimit(int slot, void* value, int valueType) const
{
    const VykPropertyInfo* definition = vyk_property_info_detail::DefinitionOf(*this);
    const void* block = definition ? definition->GetLimitBlock(slot) : nullptr;
    if (!block || !value)
        return false;
    // The block is stored in the property's own type, so the conversion runs from that type to
    // valueType, and value must have room for a valueType.
    return VykConvertValue(value, valueType, block, definition->GetType());
}

namespace vyk_property_info_detail {

// Stores value, converted to the property's type, in a limit slot of definition.
bool StoreLimit(VykPropertyInfo& definition, int type, int slot, const void* value, int valueType)
{
    if (!value || slot < 0 || slot >= VykPropertyInfo::kLimitCount)
        return false;
    if (!TypeAllowsLimits(type))
        return false;
    void* block = definition.GetLimitBlock(slot);
    // A double into a double slot that exists: what the conversion gives, at once.
    if (block && type == eVykDouble && valueType == eVykDouble) {
        // The block is fetched again through GetOrCreateLimitBlock, although its address is known,
        // because that call moves the edit count and the generation.
        std::memcpy(definition.GetOrCreateLimitBlock(slot, sizeof(double)), value, sizeof(double));
        return true;
    }
    // Convert first, so a failed conversion leaves the slot as it was.
    alignas(16) unsigned char converted[kMaxLimitSize] = {};
    const size_t size = VykGetValueSize(type);
    // The buffer starts from the current limit, so bytes the conversion does not write keep their
    // old value when the whole block is copied back.
    if (block)
        std::memcpy(converted, block, size);
    if (!VykConvertValue(converted, type, value, valueType))
        return false;
    // An unset slot gets its block only now, after the conversion succeeded; otherwise HasLimit
    // would report a limit that was never set. The type check above ensures a size over 0, so the
    // slot has a block here.
    block = definition.GetOrCreateLimitBlock(slot, size);
    std::memcpy(block, converted, size);
    return true;
}

} // namespace vyk_property_info_detail

bool VykPropertyHandle::SetLimit(int slot, const void* value, int valueType) const
{
    VykPropertyInfo* definition = vyk_property_info_detail::DefinitionToEdit(*this);
    if (!definition)
        return false;
    return vyk_property_info_detail::StoreLimit(*definition, definition->GetType(), slot, value, valueType);
}

// Both slots are tried whatever the first gives: a null minimum with a good maximum sets slot 2
// and still returns false. A false result therefore does not mean the limits are unchanged.
bool VykPropertyHandle::SetLimitRange(const void* minimum, const void* maximum, int valueType) const
{
    VykPropertyInfo* definition = vyk_property_info_detail::DefinitionToEdit(*this);
    if (!definition)
        return false;
    const int type = definition->GetType();
    const bool minimumSet = vyk_property_info_detail::StoreLimit(*definition, type, 0, minimum, valueType);
    const bool maximumSet = vyk_property_info_detail::StoreLimit(*definition, type, 2, maximum, valueType);
    return minimumSet && maximumSet;
}
