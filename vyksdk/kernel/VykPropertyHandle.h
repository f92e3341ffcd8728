// The raw property handle {page, id} behind VykProperty and VykDataType.
// {null, -1} is invalid; id 0 is the root of a page. Every operation tolerates
// an invalid handle or an unknown id: it returns the invalid handle, -1, false,
// 0 or the empty text and changes nothing.
#pragma once

#include <cstdint>

class VykConnectionEntries;
class VykConnectionPoint;
class VykCriteria;
class VykObject;
class VykPropertyPage;
class VykString;

class VykPropertyHandle
{
public:
    VykPropertyHandle() = default;
    VykPropertyHandle(VykPropertyPage* page, int id) : mPage(page), mId(id) {}

    bool IsValid() const { return mPage && mId != -1; }
    VykPropertyPage* GetPage() const { return mPage; }
    int GetId() const { return mId; }

    friend bool operator==(const VykPropertyHandle& a, const VykPropertyHandle& b)
    {
        return a.mPage == b.mPage && a.mId == b.mId;
    }
    // By page address (unsigned), then by id.
    friend bool operator<(const VykPropertyHandle& a, const VykPropertyHandle& b)
    {
        const uintptr_t pa = reinterpret_cast<uintptr_t>(a.mPage);
        const uintptr_t pb = reinterpret_cast<uintptr_t>(b.mPage);
        return pa != pb ? pa < pb : a.mId < b.mId;
    }
    friend bool operator>(const VykPropertyHandle& a, const VykPropertyHandle& b) { return b < a; }

    // Pages.
    // A new root page whose root has the empty name, base type 0 and no value.
    static VykPropertyHandle CreatePage();
    // A new empty page instanced from source's page; {new page, 0}. With
    // room (VykPropertyPage::RoomBytes(roomNodes) bytes, kept by the caller)
    // the page is placed there rather than in a block of its own, and its
    // first roomNodes entries after it.
    static VykPropertyHandle CreateInstancedPage(const VykPropertyHandle& source, void* room = nullptr,
                                                 int roomNodes = 0);
    // A new root page whose root has the name, the base type and its default value.
    static VykPropertyHandle CreateRootPage(const char* name, int baseType);
    // A new root page whose root is of the base data type, with its members as children.
    static VykPropertyHandle CreateDerivedRootPage(const char* name, const VykPropertyHandle& baseDataType);
    // Id 0: destroys the whole page; another id: removes the property's entry.
    // The handle becomes invalid; true when something was removed.
    bool Destroy();
    void SetOwner(VykObject* owner) const;
    VykObject* GetOwner() const;
    // Adds a child of this property of the data type, with the type's default
    // value and members, and the label when one is given; the new child, or
    // the invalid handle.
    VykPropertyHandle Add(const char* name, const VykPropertyHandle& dataType, const char* label = nullptr) const;

    // Navigation, in creation order; the invalid handle {null, -1} when there
    // is no such property (so also for the parent of a root).
    VykPropertyHandle GetParent() const;
    VykPropertyHandle GetChild() const;
    VykPropertyHandle GetSibling() const;
    VykPropertyHandle GetFirstDescendent() const;
    VykPropertyHandle GetNextDescendent(const VykPropertyHandle& after) const;
    bool IsChildOf(const VykPropertyHandle& parent) const;
    bool IsDescendentOf(const VykPropertyHandle& ancestor) const;

    // Lookup by name; the invalid handle {null, -1} when nothing matches.
    VykPropertyHandle Find(const char* name, bool caseSensitive) const;
    // The child named exactly as other is: Find (other's name, case-sensitive).
    VykPropertyHandle FindNamedAs(const VykPropertyHandle& other) const;
    VykPropertyHandle FindWithType(const char* name, const VykPropertyHandle& dataType, bool caseSensitive) const;
    VykPropertyHandle FindHierarchical(const char* path, const char* separators, bool caseSensitive) const;
    VykPropertyHandle FindHierarchicalWithType(const char* path, const char* separators,
                                               const VykPropertyHandle& dataType, bool caseSensitive) const;
    void BeginNameIndex() const;
    void EndNameIndex() const;

    // Instancing.
    // Only on {page, 0} of an instanced page: moves definitions, values and
    // flags to the instanced-from page.
    bool PushDefinitionsToParent() const;
    bool HasInstancedFromOwner() const;
    VykObject* GetInstancedFromOwner() const;
    bool HasInstancedPages() const;
    int GetInstancedPageCount() const;

    // Connections: each end gets a connection point in the page of the handle used.
    bool ConnectSrc(const VykPropertyHandle& source, int type) const;
    bool ConnectDst(const VykPropertyHandle& destination, int type) const;
    bool DisconnectSrc(const VykPropertyHandle& source) const;
    bool DisconnectDst(const VykPropertyHandle& destination) const;
    bool IsConnectedSrc(const VykPropertyHandle& source) const;
    bool IsConnectedDst(const VykPropertyHandle& destination) const;
    int GetSrcCount() const;
    int GetSrcCount(const VykCriteria& criteria) const;
    int GetDstCount() const;
    int GetDstCount(const VykCriteria& criteria) const;
    // Whether more than limit destinations are accepted by criteria; makes no view.
    bool HasMoreDstThan(const VykCriteria& criteria, int limit) const;
    // The property of the source or destination at index; invalid out of range.
    VykPropertyHandle GetSrc(int index) const;
    VykPropertyHandle GetSrc(const VykCriteria& criteria, int index) const;
    VykPropertyHandle GetDst(int index) const;
    VykPropertyHandle GetDst(const VykCriteria& criteria, int index) const;
    // The source and destination entries of the property's own connection
    // point, in order, for walks that read each entry once; null when the
    // property has no point of its own.
    const VykConnectionEntries* GetSrcEntries() const;
    const VykConnectionEntries* GetDstEntries() const;
    // The property's own connection point; null when it has none.
    const VykConnectionPoint* GetConnectionPoint() const;
    // The object whose root this property is; null for any other property
    // and for a page without owner.
    VykObject* GetRootOwner() const { return mId == 0 && mPage ? GetOwner() : nullptr; }
    // The same for the property whose connection point point is; null for a
    // point that no property holds.
    static VykObject* RootOwnerOf(const VykConnectionPoint* point);
    void ClearConnectCache() const;
    void WipeConnections() const;

    // Definitions.
    const char* GetName() const;
    // The label when set and not empty, else the empty text.
    const char* GetLabel() const;
    // A null text removes the label.
    bool SetLabel(const char* label) const;
    int GetType() const;
    // GetType when other's is the same; -1 when they differ.
    int GetTypeSharedWith(const VykPropertyHandle& other) const;
    // {data-type page, 0}; {null, 0} for a plain base type; invalid for an invalid handle.
    VykPropertyHandle GetDataType() const;
    int32_t GetUserTag() const;
    bool SetUserTag(int32_t tag) const;
    void* GetUserData() const;
    bool SetUserData(void* data) const;
    // Enum names, for base types 17 (unique names) and -17 (names may repeat).
    int AddEnumValue(const char* text) const;
    // AddEnumValue of each of count names in order, the definition read once.
    void AddEnumValues(const char* const* texts, int count) const;
    // The same for a table in static storage (the array and its texts): a
    // definition without names reads them from the table until they change.
    void AddStaticEnumValues(const char* const* texts, int count) const;
    void InsertEnumValue(int index, const char* text) const;
    void SetEnumValue(int index, const char* text) const;
    // Index must lie in 0..count-1; others change nothing.
    void RemoveEnumValue(int index) const;
    int GetEnumCount() const;
    // Null when the type is not an enum type or index is outside the list.
    const char* GetEnumValue(int index) const;
    // Limits: slot 0 minimum, 2 maximum, 1 and 3 further limits.
    bool HasLimit(int slot) const;
    bool GetLimit(int slot, void* value, int valueType) const;
    bool SetLimit(int slot, const void* value, int valueType) const;
    // SetLimit of slots 0 and 2, the definition read once; true when both are set.
    bool SetLimitRange(const void* minimum, const void* maximum, int valueType) const;

    // Flags and inheritance.
    uint32_t GetFlags() const;
    bool ModifyFlag(uint32_t bits, bool on) const;
    // 0 when the bit counts as overridden, 1 when inherited.
    int GetFlagInheritType(uint32_t bit, bool checkReferences) const;
    bool SetFlagInheritType(uint32_t bits, int type) const;
    // 0 when the value counts as local, 1 when inherited.
    int GetValueInheritType(bool checkReferences) const;
    bool SetValueInheritType(int type) const;

    // Values, converted between base types.
    bool GetValue(void* value, int valueType) const;
    // The value of the topmost page of the chain that supplies one.
    bool GetDefaultValue(void* value, int valueType) const;
    bool SetValue(const void* value, int valueType, bool checkInherited) const;
    // SetValue of a text value the caller gives up: where the property holds
    // a text, the text's buffer moves into it instead of being copied, and
    // text is left holding what it held or the empty text.
    bool SetText(VykString& text, bool checkInherited) const;
    // True when this property holds no value of its own and inherits the very
    // value object that source reads, holding valueType and equal to itself:
    // setting what source reads as valueType (checking the inherited value)
    // then stores nothing.
    bool InheritsValueOf(const VykPropertyHandle& source, int valueType) const;

private:
    VykPropertyPage* mPage = nullptr;
    int32_t mId = -1;
};
