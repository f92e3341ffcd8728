#include "vyksdk/kernel/VykPropertyHandle.h"

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykConvertValue.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <cstring>

namespace vyk_property_handle_detail {

// A new root page whose root has the definition and value given.
VykPropertyHandle CreateRootWith(VykPropertyInfo* definition, VykPropertyValue* value, bool instantiate)
{
    VykPropertyPage* page = VykPropertyPage::CreateRoot();
    const int id = page->AddProperty(-1, definition, value, nullptr, instantiate);
    return VykPropertyHandle(page, id);
}

// The connection point held by the handle's own page; null when the property
// has none there (a point only reached through the chain does not count).
VykConnectionPoint* LocalPoint(const VykPropertyHandle& handle)
{
    if (!handle.IsValid())
        return nullptr;
    const VykPageEntry* entry = handle.GetPage()->FindLocal(handle.GetId());
    return entry && entry->holder ? entry->holder->GetPoint() : nullptr;
}

// The nearest connection point along the chain.
VykConnectionPoint* NearestPoint(const VykPropertyHandle& handle)
{
    if (!handle.IsValid())
        return nullptr;
    VykConnectionHolder* holder = handle.GetPage()->FindHolder(handle.GetId());
    return holder ? holder->GetPoint() : nullptr;
}

// A value of one base type built in place on the stack (every base type
// fits), destroyed with the scope.
class ScratchValue
{
public:
    explicit ScratchValue(int type) : mType(type) { mBuilt = VykConstructValue(type, mStorage, sizeof(mStorage)); }
    ~ScratchValue()
    {
        if (mBuilt)
            VykDestructValue(mType, mStorage, sizeof(mStorage));
    }
    ScratchValue(const ScratchValue&) = delete;
    ScratchValue& operator=(const ScratchValue&) = delete;

    void* Get() { return mBuilt ? VykGetSlotValue(mType, mStorage, sizeof(mStorage)) : nullptr; }

private:
    alignas(16) unsigned char mStorage[128];
    int mType;
    bool mBuilt;
};

// Whether the held value, converted into valueType, equals *value, by a
// conversion into a scratch value.
bool ConvertedValueEquals(const VykPropertyValue& held, const void* value, int valueType)
{
    ScratchValue converted(valueType);
    void* target = converted.Get();
    return target && held.Get(target, valueType) && VykValuesEqual(target, value, valueType);
}

// Whether the held value, converted into valueType, equals *value. A value
// of the same type converts by copying, so it is compared as it stands; so
// does an enum read as the int it holds.
inline bool HeldValueEquals(const VykPropertyValue& held, const void* value, int valueType)
{
    const void* own = held.GetValue();
    const int heldType = held.GetType();
    if (own && (heldType == valueType || (valueType == eVykInt && (heldType == eVykEnum || heldType == eVykEnumM))))
        return VykValuesEqualInline(own, value, valueType);
    return ConvertedValueEquals(held, value, valueType);
}

// A found id on page, or the invalid handle when nothing was found (-1).
VykPropertyHandle Found(VykPropertyPage* page, int id)
{
    return id < 0 ? VykPropertyHandle() : VykPropertyHandle(page, id);
}

// One end of a new connection: the property's own entry, or, when only a
// page above holds the property, the parent id an own entry takes.
struct ConnectEnd
{
    VykPageEntry* own = nullptr;
    int32_t parentId = -1;
    bool known = false;
};

ConnectEnd FindConnectEnd(const VykPropertyHandle& handle)
{
    ConnectEnd end;
    if (!handle.IsValid())
        return end;
    end.own = handle.GetPage()->FindLocal(handle.GetId());
    if (end.own) {
        end.known = true;
    } else if (const VykPropertyPage* above = handle.GetPage()->GetInstancedFrom()) {
        if (const VykPageEntry* entry = above->FindEntry(handle.GetId())) {
            end.parentId = entry->parentId;
            end.known = true;
        }
    }
    return end;
}

// The point of a known end, its own entry and holder made when missing.
VykConnectionPoint* MakeEndPoint(const VykPropertyHandle& handle, ConnectEnd& end)
{
    if (!end.own)
        end.own = handle.GetPage()->AddLocalEntry(handle.GetId(), end.parentId);
    if (!end.own->holder) {
        // A new connection point changes the page's entry.
        handle.GetPage()->NoteWrite();
        end.own->holder = VykConnectionHolder::Create(handle.GetPage(), handle.GetId());
    }
    return end.own->holder->GetPoint();
}

VykPropertyHandle PropertyOf(const VykConnectionPoint* point)
{
    const VykConnectionHolder* holder = point ? point->GetOwner() : nullptr;
    if (!holder)
        return VykPropertyHandle();
    return VykPropertyHandle(holder->GetPage(), holder->GetId());
}

} // namespace vyk_property_handle_detail

// ---- Pages

VykPropertyHandle VykPropertyHandle::CreatePage()
{
    VykPropertyInfo* definition = VykPropertyInfo::Create(VykNamePool::Intern(""), 0, nullptr);
    VykPropertyValue* value = VykPropertyValue::Create(nullptr, 0);
    return vyk_property_handle_detail::CreateRootWith(definition, value, false);
}

VykPropertyHandle VykPropertyHandle::CreateInstancedPage(const VykPropertyHandle& source, void* room, int roomNodes)
{
    if (!source.IsValid())
        return VykPropertyHandle();
    return VykPropertyHandle(VykPropertyPage::CreateInstanced(source.mPage, room, roomNodes), 0);
}

VykPropertyHandle VykPropertyHandle::CreateRootPage(const char* name, int baseType)
{
    VykPropertyInfo* definition = VykPropertyInfo::Create(VykNamePool::Intern(name), baseType, nullptr);
    VykPropertyValue* value = VykPropertyValue::Create(nullptr, baseType);
    return vyk_property_handle_detail::CreateRootWith(definition, value, false);
}

VykPropertyHandle VykPropertyHandle::CreateDerivedRootPage(const char* name, const VykPropertyHandle& baseDataType)
{
    if (!baseDataType.IsValid() || !baseDataType.mPage->FindDefinition(baseDataType.mId))
        return VykPropertyHandle();
    VykPropertyInfo* definition = VykPropertyInfo::Create(VykNamePool::Intern(name), 0, baseDataType.mPage);
    VykPropertyValue* value = VykPropertyValue::Create(nullptr, definition->GetType());
    return vyk_property_handle_detail::CreateRootWith(definition, value, true);
}

bool VykPropertyHandle::Destroy()
{
    if (!IsValid())
        return false;
    bool removed = true;
    if (mId == 0)
        VykPropertyPage::Destroy(mPage);
    else
        removed = mPage->RemoveProperty(mId);
    mPage = nullptr;
    mId = -1;
    return removed;
}

void VykPropertyHandle::SetOwner(VykObject* owner) const
{
    if (mPage)
        mPage->SetOwner(owner);
}

VykObject* VykPropertyHandle::GetOwner() const
{
    return mPage ? mPage->GetOwner() : nullptr;
}

VykPropertyHandle VykPropertyHandle::Add(const char* name, const VykPropertyHandle& dataType, const char* label) const
{
    if (!IsValid() || !mPage->FindEntry(mId))
        return VykPropertyHandle();
    VykPropertyPage* typePage = dataType.IsValid() ? dataType.mPage : nullptr;
    VykPropertyInfo* definition = VykPropertyInfo::Create(VykNamePool::Intern(name), 0, typePage);
    // The new definition is this page's own: the label goes straight into it.
    if (label)
        definition->SetLabel(VykNamePool::InternOrNull(label));
    VykPropertyValue* value = VykPropertyValue::Create(nullptr, definition->GetType());
    const int id = mPage->AddProperty(mId, definition, value, nullptr, true);
    if (id < 0) {
        definition->Release();
        value->Release();
        return VykPropertyHandle();
    }
    return VykPropertyHandle(mPage, id);
}

// ---- Navigation

VykPropertyHandle VykPropertyHandle::GetParent() const
{
    if (!IsValid())
        return VykPropertyHandle();
    return vyk_property_handle_detail::Found(mPage, mPage->GetParentId(mId));
}

VykPropertyHandle VykPropertyHandle::GetChild() const
{
    if (!IsValid())
        return VykPropertyHandle();
    return vyk_property_handle_detail::Found(mPage, mPage->GetFirstChild(mId));
}

VykPropertyHandle VykPropertyHandle::GetSibling() const
{
    if (!IsValid())
        return VykPropertyHandle();
    return vyk_property_handle_detail::Found(mPage, mPage->GetNextSibling(mId));
}

VykPropertyHandle VykPropertyHandle::GetFirstDescendent() const
{
    if (!IsValid())
        return VykPropertyHandle();
    return vyk_property_handle_detail::Found(mPage, mPage->GetFirstDescendent(mId));
}

VykPropertyHandle VykPropertyHandle::GetNextDescendent(const VykPropertyHandle& after) const
{
    if (!IsValid() || after.mPage != mPage || after.mId < 0)
        return VykPropertyHandle();
    return vyk_property_handle_detail::Found(mPage, mPage->GetNextDescendent(mId, after.mId));
}

bool VykPropertyHandle::IsChildOf(const VykPropertyHandle& parent) const
{
    if (!IsValid() || parent.mPage != mPage || !mPage->FindEntry(mId))
        return false;
    return parent.mId >= 0 && mPage->GetParentId(mId) == parent.mId;
}

bool VykPropertyHandle::IsDescendentOf(const VykPropertyHandle& ancestor) const
{
    if (!IsValid() || ancestor.mPage != mPage || !mPage->FindEntry(mId))
        return false;
    return mPage->IsDescendentOf(mId, ancestor.mId);
}

// ---- Lookup by name

VykPropertyHandle VykPropertyHandle::Find(const char* name, bool caseSensitive) const
{
    if (!IsValid())
        return VykPropertyHandle();
    return vyk_property_handle_detail::Found(mPage, mPage->Find(mId, name, nullptr, caseSensitive));
}

VykPropertyHandle VykPropertyHandle::FindWithType(const char* name, const VykPropertyHandle& dataType,
                                                  bool caseSensitive) const
{
    if (!IsValid())
        return VykPropertyHandle();
    return vyk_property_handle_detail::Found(mPage, mPage->Find(mId, name, dataType.mPage, caseSensitive));
}

VykPropertyHandle VykPropertyHandle::FindHierarchical(const char* path, const char* separators,
                                                      bool caseSensitive) const
{
    if (!IsValid())
        return VykPropertyHandle();
    return vyk_property_handle_detail::Found(mPage,
                                             mPage->FindHierarchical(mId, path, separators, nullptr, caseSensitive));
}

VykPropertyHandle VykPropertyHandle::FindHierarchicalWithType(const char* path, const char* separators,
                                                              const VykPropertyHandle& dataType,
                                                              bool caseSensitive) const
{
    if (!IsValid())
        return VykPropertyHandle();
    return vyk_property_handle_detail::Found(
        mPage, mPage->FindHierarchical(mId, path, separators, dataType.mPage, caseSensitive));
}

void VykPropertyHandle::BeginNameIndex() const
{
    if (IsValid())
        mPage->BeginNameIndex();
}

void VykPropertyHandle::EndNameIndex() const
{
    if (IsValid())
        mPage->EndNameIndex();
}

// ---- Instancing

bool VykPropertyHandle::PushDefinitionsToParent() const
{
    if (!mPage || mId != 0)
        return false;
    return mPage->PushDefinitionsToParent();
}

bool VykPropertyHandle::HasInstancedFromOwner() const
{
    return GetInstancedFromOwner() != nullptr;
}

VykObject* VykPropertyHandle::GetInstancedFromOwner() const
{
    if (!IsValid() || !mPage->GetInstancedFrom())
        return nullptr;
    return mPage->GetInstancedFrom()->GetOwner();
}

bool VykPropertyHandle::HasInstancedPages() const
{
    return GetInstancedPageCount() > 0;
}

int VykPropertyHandle::GetInstancedPageCount() const
{
    return IsValid() ? mPage->GetInstancedPageCount() : 0;
}

// ---- Connections

bool VykPropertyHandle::ConnectSrc(const VykPropertyHandle& source, int type) const
{
    using namespace vyk_property_handle_detail;
    // Each end is looked up once; an end without its own point gets one only
    // when both ends are known properties.
    ConnectEnd end = FindConnectEnd(*this);
    ConnectEnd sourceEnd = FindConnectEnd(source);
    if (!end.known || !sourceEnd.known)
        return false;
    VykConnectionPoint* point = MakeEndPoint(*this, end);
    VykConnectionPoint* sourcePoint = source == *this ? point : MakeEndPoint(source, sourceEnd);
    return point->ConnectSrc(sourcePoint, type);
}

bool VykPropertyHandle::ConnectDst(const VykPropertyHandle& destination, int type) const
{
    return destination.ConnectSrc(*this, type);
}

bool VykPropertyHandle::DisconnectSrc(const VykPropertyHandle& source) const
{
    using namespace vyk_property_handle_detail;
    VykConnectionPoint* point = LocalPoint(*this);
    VykConnectionPoint* sourcePoint = LocalPoint(source);
    return point && sourcePoint && point->DisconnectSrc(sourcePoint);
}

bool VykPropertyHandle::DisconnectDst(const VykPropertyHandle& destination) const
{
    return destination.DisconnectSrc(*this);
}

// The other end is looked up only when this end lists anything.
bool VykPropertyHandle::IsConnectedSrc(const VykPropertyHandle& source) const
{
    using namespace vyk_property_handle_detail;
    VykConnectionPoint* point = LocalPoint(*this);
    if (!point || point->GetSrcCount() == 0)
        return false;
    VykConnectionPoint* sourcePoint = LocalPoint(source);
    return sourcePoint && point->IsConnectedSrc(sourcePoint);
}

bool VykPropertyHandle::IsConnectedDst(const VykPropertyHandle& destination) const
{
    using namespace vyk_property_handle_detail;
    VykConnectionPoint* point = LocalPoint(*this);
    if (!point || point->GetDstCount() == 0)
        return false;
    VykConnectionPoint* destinationPoint = LocalPoint(destination);
    return destinationPoint && point->IsConnectedDst(destinationPoint);
}

int VykPropertyHandle::GetSrcCount() const
{
    VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return point ? point->GetSrcCount() : 0;
}

int VykPropertyHandle::GetSrcCount(const VykCriteria& criteria) const
{
    VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return point ? point->GetMatchingCount(true, criteria) : 0;
}

int VykPropertyHandle::GetDstCount() const
{
    VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return point ? point->GetDstCount() : 0;
}

int VykPropertyHandle::GetDstCount(const VykCriteria& criteria) const
{
    VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return point ? point->GetMatchingCount(false, criteria) : 0;
}

bool VykPropertyHandle::HasMoreDstThan(const VykCriteria& criteria, int limit) const
{
    const VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return point && point->MatchesMoreThan(false, criteria, limit);
}

VykPropertyHandle VykPropertyHandle::GetSrc(int index) const
{
    VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return vyk_property_handle_detail::PropertyOf(point ? point->GetSrc(index) : nullptr);
}

VykPropertyHandle VykPropertyHandle::GetSrc(const VykCriteria& criteria, int index) const
{
    VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return vyk_property_handle_detail::PropertyOf(point ? point->GetMatching(true, criteria, index) : nullptr);
}

VykPropertyHandle VykPropertyHandle::GetDst(int index) const
{
    VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return vyk_property_handle_detail::PropertyOf(point ? point->GetDst(index) : nullptr);
}

const VykConnectionEntries* VykPropertyHandle::GetSrcEntries() const
{
    const VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return point ? &point->GetConnections().mSources : nullptr;
}

const VykConnectionEntries* VykPropertyHandle::GetDstEntries() const
{
    const VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return point ? &point->GetConnections().mDestinations : nullptr;
}

const VykConnectionPoint* VykPropertyHandle::GetConnectionPoint() const
{
    return vyk_property_handle_detail::LocalPoint(*this);
}

VykObject* VykPropertyHandle::RootOwnerOf(const VykConnectionPoint* point)
{
    // The holder keeps its page's owner: no page is read.
    const VykConnectionHolder* holder = point ? point->GetOwner() : nullptr;
    return holder && holder->GetId() == 0 && holder->GetPage() ? holder->GetObject() : nullptr;
}

VykPropertyHandle VykPropertyHandle::GetDst(const VykCriteria& criteria, int index) const
{
    VykConnectionPoint* point = vyk_property_handle_detail::LocalPoint(*this);
    return vyk_property_handle_detail::PropertyOf(point ? point->GetMatching(false, criteria, index) : nullptr);
}

void VykPropertyHandle::ClearConnectCache() const
{
    if (VykConnectionPoint* point = vyk_property_handle_detail::NearestPoint(*this))
        point->DestroyOwnedChildren();
}

void VykPropertyHandle::WipeConnections() const
{
    if (VykConnectionPoint* point = vyk_property_handle_detail::NearestPoint(*this))
        point->WipeConnections();
}

// ---- Values

bool VykPropertyHandle::GetValue(void* value, int valueType) const
{
    if (!IsValid() || !value)
        return false;
    const VykPropertyValue* held = mPage->FindValue(mId);
    return held && held->Get(value, valueType);
}

bool VykPropertyHandle::GetDefaultValue(void* value, int valueType) const
{
    if (!IsValid() || !value)
        return false;
    const VykPropertyValue* top = nullptr;
    for (const VykPropertyPage* page = mPage; page; page = page->GetInstancedFrom()) {
        const VykPageEntry* entry = page->FindLocal(mId);
        if (entry && entry->value)
            top = entry->value;
    }
    return top && top->Get(value, valueType);
}

bool VykPropertyHandle::InheritsValueOf(const VykPropertyHandle& source, int valueType) const
{
    if (!IsValid() || !source.IsValid())
        return false;
    const VykPageEntry* local = mPage->FindLocal(mId);
    if (local && local->value)
        return false;
    const VykPropertyPage* from = mPage->GetInstancedFrom();
    const VykPropertyValue* inherited = from ? from->FindValue(mId) : nullptr;
    // Enum values are read and set as the ints they hold.
    const int heldType = inherited ? inherited->GetType() : 0;
    const bool readsAs = heldType == valueType || (valueType == eVykInt && (heldType == eVykEnum || heldType == eVykEnumM));
    if (!readsAs)
        return false;
    // Read from the page this one is instanced from, source sees the same value.
    if ((source.mPage != from || source.mId != mId) && inherited != source.mPage->FindValue(source.mId))
        return false;
    const void* own = inherited->GetValue();
    return own && VykValuesEqual(own, own, valueType);
}

namespace vyk_property_handle_detail {

// Stores value (of valueType) into holder. A text the caller gives up
// (taken, the very value) moves into a text holder instead of being copied.
bool Store(VykPropertyValue& holder, const void* value, int valueType, VykString* taken)
{
    if (taken && holder.GetType() == eVykString) {
        if (void* held = holder.GetValue()) {
            static_cast<VykString*>(held)->Swap(*taken);
            return true;
        }
    }
    return holder.Set(value, valueType);
}

// VykPropertyHandle::SetValue, with the text the caller gives up when taken
// is not null.
bool SetValueOf(const VykPropertyHandle& handle, const void* value, int valueType, bool checkInherited,
                VykString* taken)
{
    if (!handle.IsValid() || !value)
        return false;
    VykPropertyPage* page = handle.GetPage();
    const int id = handle.GetId();
    // On the common paths each page of the chain is searched once: this page
    // for its own entry, the pages above for the value they supply (and the
    // parent id a new own entry takes).
    VykPageEntry* local = page->FindLocal(id);
    VykPropertyPage* from = page->GetInstancedFrom();
    if (local && local->value) {
        // The page's own value: returning to what the pages above supply
        // drops the local copy.
        if (checkInherited) {
            const VykPropertyValue* above = from ? from->FindValue(id) : nullptr;
            if (above && HeldValueEquals(*above, value, valueType))
                return page->InheritValue(id);
        }
        page->NoteWrite();
        return Store(*local->value, value, valueType, taken);
    }
    // The value is inherited, or there is none at all (then nothing holds
    // the property or no page supplies a value: either way nothing is set).
    int parentId = -1;
    const VykPropertyValue* inherited = from ? from->FindValueAndParent(id, &parentId) : nullptr;
    if (!inherited)
        return false;
    if (checkInherited && HeldValueEquals(*inherited, value, valueType))
        return false;
    // A value that replaces the whole held one (same type, or an int into an
    // enum) is written into a fresh local holder instead of over a copy of
    // the inherited value. Any other value, or one the type refuses, is set
    // over the local copy of the inherited one, as conversions may keep parts.
    const int heldType = inherited->GetType();
    const bool replacesWhole = heldType != eVykReference &&
                               (heldType == valueType ||
                                (valueType == eVykInt && (heldType == eVykEnum || heldType == eVykEnumM)));
    // A value the held type takes as its bytes (an int into an enum too) is
    // made with its value at once: the copy cannot fail.
    const bool copiedAtOnce = replacesWhole && (VykTypeCopiesAsBytes(heldType) || heldType == eVykBool);
    VykPropertyValue* own =
        replacesWhole ? VykPropertyValue::Create(copiedAtOnce ? value : nullptr, heldType) : nullptr;
    if (own && (copiedAtOnce || Store(*own, value, valueType, taken))) {
        VykPageEntry* entry = local ? local : page->AddLocalEntry(id, parentId);
        page->NoteWrite();
        own->AddRef();
        entry->value = own;
        return true;
    }
    VykPropertyValue::Destroy(own);
    VykPropertyValue* made = page->MakeValueLocal(id);
    return made && Store(*made, value, valueType, taken);
}

} // namespace vyk_property_handle_detail

bool VykPropertyHandle::SetValue(const void* value, int valueType, bool checkInherited) const
{
    return vyk_property_handle_detail::SetValueOf(*this, value, valueType, checkInherited, nullptr);
}

bool VykPropertyHandle::SetText(VykString& text, bool checkInherited) const
{
    return vyk_property_handle_detail::SetValueOf(*this, &text, eVykString, checkInherited, &text);
}
