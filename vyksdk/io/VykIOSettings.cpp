/*
 * Keeps import and export options as a tree of properties, read and written by "|"-separated paths
 * and labelled in several languages. Construct either instances the manager's shared tree or has
 * DefineProperties build an own one through the manager's fill calls, which can use the Add
 * methods here. Typed getters and setters go through FindProperty, whose path cache sits with the
 * object that holds the definitions. Label lists hang on the nodes as user data; they live in
 * blocks owned by a settings object, and a list of the shared tree is copied before it is handed
 * out for change.
 */
#include "vyksdk/io/VykIOSettings.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykOptionPathCache.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>
#include <new>

VYK_OBJECT_IMPLEMENT(VykIOSettings)

const char* const VykOptionLabels::kLanguages[VykOptionLabels::kLanguageCount] = {"ENU", "DEU", "FRA", "JPN",
                                                                                  "KOR", "CHS", "PTB"};

namespace vyk_io_settings_detail {

constexpr const char kRootName[] = "IOSRoot";
// The length without the terminator: 8 bytes of array give 7 characters.
constexpr size_t kRootNameLength = sizeof(kRootName) - 1;

constexpr const char* kMergeModeDescriptions[] = {
    "Adds content to the scene.",
    "Adds new content and updates only animation on matching objects in the scene.",
    "Updates only animation on matching objects in the scene.",
};

// Walks path from node one "|"-separated component at a time. Components are
// copied into a stack buffer (a heap text only for very long names), so a
// look-up allocates nothing in the common case.
VykPropertyHandle FindFrom(VykPropertyHandle node, const char* path)
{
    if (!path || !node.IsValid())
        return VykPropertyHandle();
    char buffer[256];
    for (;;) {
        const char* cut = std::strchr(path, '|');
        const size_t length = cut ? static_cast<size_t>(cut - path) : std::strlen(path);
        // An empty component ends the search with an invalid handle, so "|A", "A||B" and "A|" all
        // find nothing.
        if (length == 0)
            return VykPropertyHandle();
        // The last component is already null-terminated within path, so it needs no copy.
        if (!cut)
            return node.Find(path, true);
        VykString longName;
        const char* name = buffer;
        // Names of up to 255 characters fit with their terminator; a name of 256 goes to the heap
        // text.
        if (length < sizeof(buffer)) {
            std::memcpy(buffer, path, length);
            buffer[length] = '\0';
        } else {
            longName.Assign(path, length);
            name = longName;
        }
        node = node.Find(name, true);
        if (!node.IsValid())
            return node;
        path = cut + 1;
    }
}

// Counterpart of the VykMalloc and placement new in AttachLabelList, for lists outside any block.
// A list from a LabelBlock must not come here, as its memory is part of the block.
void FreeLabelList(VykOptionLabels* labels)
{
    if (!labels)
        return;
    labels->~VykOptionLabels();
    VykFree(labels);
}

// The base type a default or a typed write of the node is given in: the
// selection (int) for enumerations.
VykType ValueTypeOf(const VykDataType& dataType)
{
    const int type = dataType.GetType();
    return static_cast<VykType>(type == eVykEnum || type == eVykEnumM ? eVykInt : type);
}

// The default stands in only for a missing node. A node that exists but cannot give its value as T
// yields T{}: with a default of 7, a missing path gives 7 and an unreadable node gives 0.
template <typename T>
T GetTyped(const VykIOSettings& settings, const char* path, const T& defaultValue)
{
    const VykProperty node = settings.FindProperty(path);
    if (!node.IsValid())
        return defaultValue;
    T value{};
    if (!node.Get(value))
        return T{};
    return value;
}

// Writing the value the shared tree holds counts as stored (the layer would
// store nothing and answer false).
template <typename T>
bool SetTyped(VykIOSettings& settings, const char* path, const T& value)
{
    VykProperty node = settings.FindProperty(path);
    return node.IsValid() && node.Set(value, false);
}

} // namespace vyk_io_settings_detail

// Raw storage for 64 label lists, built one at a time as they are needed. The slots below used
// hold constructed lists, the others plain bytes. Blocks are chained and never moved, so the list
// pointers kept in node user data stay valid until Destruct.
struct VykIOSettings::LabelBlock
{
    static constexpr int kCount = 64;

    VykOptionLabels* At(int index) { return reinterpret_cast<VykOptionLabels*>(slots) + index; }

    LabelBlock* next;
    int used;
    alignas(VykOptionLabels) unsigned char slots[kCount * sizeof(VykOptionLabels)];
};

VykIOSettings::VykIOSettings(VykManager* manager, const char* name)
    : VykObject(manager, name)
    , mPathCache(std::make_unique<VykOptionPathCache>())
{
    mImportMotion.settings = this;
    mExportMotion.settings = this;
    mExportMotion.isExport = 1;
}

VykIOSettings::~VykIOSettings() = default;

void VykIOSettings::Construct(const VykObject*)
{
    // Every settings object of a manager reads one shared tree (see
    // VykSharedOptionTree), its own changes staying its own: its page reads
    // the prototype's and copies a definition before changing it. Without a
    // registry (or while the prototype itself is made) the object builds its
    // own tree, once the base is done: label lists, items and labels live in
    // the definitions, which the base would move up to the class page for
    // every later object to share. The base closes its name index
    // afterwards, while paths are looked up all the time: the tree is read
    // through an index kept for the object's life.
    VykManager* manager = GetManager();
    VykFormatRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    VykIOSettings* shared = registry ? registry->GetSharedOptionTree().Use(manager, registry->GetGeneration()) : nullptr;
    // While this is set, DefineProperties stops after the base part, so a call made from within
    // the base's Construct does not fill the tree too early.
    mTreeDeferred = true;
    VykObject::Construct(shared);
    mTreeDeferred = false;
    const VykPropertyHandle root = GetRootProperty().GetHandle();
    root.BeginNameIndex();
    // An instanced page copies a definition before changing it, which keeps this object's changes
    // out of the shared tree. Without a shared tree the options are defined here, now that the
    // flag is down again.
    if (shared)
        root.GetPage()->SetCopiesDefinitionsOnWrite(true);
    else
        DefineProperties(false);
    SetObjectFlags(eVykObjectSystem, true);
    SetObjectFlags(eVykObjectSavable, false);
    mUILanguageIndex = 0;
}

// Marks the root as a hidden group and lets the manager add import groups, export groups, reader
// options and writer options, in that order. Without a manager only the base properties and the
// root flags are set.
void VykIOSettings::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    if (mTreeDeferred)
        return;
    VykProperty root = GetRootProperty();
    root.ModifyFlag(eVykIOSGroup | eVykIOSHidden, true);
    VykManager* manager = GetManager();
    if (!manager)
        return;
    manager->FillIOSettings(this, true);
    manager->FillIOSettings(this, false);
    manager->FillReaderIOSettings(this);
    manager->FillWriterIOSettings(this);
}

void VykIOSettings::Destruct(bool recursive)
{
    mImportMotion.ReleaseScene();
    mExportMotion.ReleaseScene();
    // Every list of the tree is in the blocks: the properties go with the page
    // right after, so their user data is left as it is.
    while (LabelBlock* block = mLabelBlocks) {
        mLabelBlocks = block->next;
        // Lists given back through ReturnLabelList are still constructed and still counted in
        // used, so this loop destroys them as well, each one once. The free list holds mere
        // pointers into the blocks and is emptied afterwards.
        for (int i = 0; i < block->used; ++i)
            block->At(i)->~VykOptionLabels();
        VykFree(block);
    }
    mFreeLabelLists.Clear();
    VykObject::Destruct(recursive);
}

// ---- Tree access

VykProperty VykIOSettings::FindProperty(const char* path) const
{
    using namespace vyk_io_settings_detail;
    if (!path)
        return VykProperty();
    const VykPropertyHandle root = GetRootProperty().GetHandle();
    // The root's name is optional at the start of a path: "IOSRoot" alone gives the root, and
    // "IOSRoot|A|B" is looked up as "A|B". A name that merely begins the same way, such as
    // "IOSRootX", is left whole.
    if (std::strncmp(path, kRootName, kRootNameLength) == 0) {
        if (path[kRootNameLength] == '\0')
            return VykProperty(root);
        if (path[kRootNameLength] == '|' && path[kRootNameLength + 1] != '\0')
            path += kRootNameLength + 1;
    }
    if (!root.IsValid())
        return VykProperty();
    // A page that defines nothing itself finds what the page it reads finds:
    // the ids are kept with the settings object whose page holds the
    // definitions (the shared tree for a fresh object), for every reader.
    const VykPropertyPage* deciding = root.GetPage();
    // Follows the instancing chain up to the first page with definitions of its own, or to the end
    // of the chain.
    while (!deciding->HoldsOwnDefinitions() && deciding->GetInstancedFrom())
        deciding = deciding->GetInstancedFrom();
    VykObject* keeper = deciding->GetOwner();
    // The keeper's cache is used only if the keeper is a settings object, which the cast relies
    // on. Otherwise this object's own cache serves, keyed to its own page.
    if (keeper && keeper->GetClassId().Is(ClassId))
        return VykProperty(static_cast<VykIOSettings*>(keeper)->mPathCache->Find(root, deciding, path, &FindFrom));
    return VykProperty(mPathCache->Find(root, root.GetPage(), path, &FindFrom));
}

// Searches below the given node rather than the root: the path is relative, no root name is
// stripped, and the result is not cached.
VykProperty VykIOSettings::FindChild(const VykProperty& node, const char* path)
{
    return VykProperty(vyk_io_settings_detail::FindFrom(node.GetHandle(), path));
}

// Refuses an empty name and one containing "|", since FindFrom splits at that character and could
// never reach such a node. The found flag is passed on to NewLabelList, which treats a node that
// was already there differently.
VykProperty VykIOSettings::MakeNode(const VykProperty& parent, const char* name, const VykDataType& dataType,
                                    const char* label, bool& found)
{
    found = false;
    if (!name || !name[0] || std::strchr(name, '|'))
        return VykProperty();
    return VykProperty::CreateChild(parent, dataType, name, label, true, &found);
}

// Writes all three state bits either way, so calling it again on an existing node also removes old
// states. With shown false and the other two true, the hidden bit is set while the not-saved and
// disabled bits are cleared.
void VykIOSettings::SetUIFlags(const VykProperty& node, uint32_t setBits, bool shown, bool saved, bool enabled)
{
    const uint32_t set = setBits | (shown ? 0u : eVykIOSHidden) | (saved ? 0u : eVykIOSNotSaved) |
                         (enabled ? 0u : eVykIOSDisabled);
    const uint32_t cleared = (eVykIOSHidden | eVykIOSNotSaved | eVykIOSDisabled) & ~set;
    // Works on a copy of the handle, because the parameter is const and ModifyFlag is not; the
    // node behind it is the same.
    VykProperty target = node;
    if (set)
        target.ModifyFlag(set, true);
    target.ModifyFlag(cleared, false);
}

// Sets the group flag alone and leaves the hidden, not-saved and disabled bits as they are, unlike
// AddGroup.
VykProperty VykIOSettings::AddTopGroup(const char* name, const VykDataType& dataType, const char* label)
{
    bool found = false;
    VykProperty node = MakeNode(GetRootProperty(), name, dataType, label, found);
    if (!node.IsValid())
        return node;
    node.ModifyFlag(eVykIOSGroup, true);
    NewLabelList(node, found, label, name);
    return node;
}

VykProperty VykIOSettings::AddGroup(const VykProperty& parent, const char* name, const VykDataType& dataType,
                                    const char* label, bool shown, bool saved, bool enabled)
{
    bool found = false;
    VykProperty node = MakeNode(parent, name, dataType, label, found);
    if (!node.IsValid())
        return node;
    SetUIFlags(node, eVykIOSGroup, shown, saved, enabled);
    NewLabelList(node, found, label, name);
    return node;
}

VykProperty VykIOSettings::AddOption(const VykProperty& parent, const char* name, const VykDataType& dataType,
                                     const char* label, const void* defaultValue, bool shown, bool saved,
                                     bool enabled)
{
    return AddRangedOption(parent, name, dataType, label, defaultValue, nullptr, nullptr, shown, saved, enabled);
}

// A null default, minimum or maximum means that the step is skipped, so an existing node keeps
// what it had. The state flags are written in any case.
VykProperty VykIOSettings::AddRangedOption(const VykProperty& parent, const char* name,
                                           const VykDataType& dataType, const char* label,
                                           const void* defaultValue, const double* minimum,
                                           const double* maximum, bool shown, bool saved, bool enabled)
{
    bool found = false;
    VykProperty node = MakeNode(parent, name, dataType, label, found);
    if (!node.IsValid())
        return node;
    // The pointer is read as the type ValueTypeOf names: for an enumeration it must point to an
    // int with the item's index, not to a text.
    if (defaultValue)
        node.Set(defaultValue, vyk_io_settings_detail::ValueTypeOf(dataType), true);
    if (minimum)
        node.SetMinLimit(*minimum);
    if (maximum)
        node.SetMaxLimit(*maximum);
    SetUIFlags(node, 0, shown, saved, enabled);
    NewLabelList(node, found, label, name);
    return node;
}

// False means that the path was not found; it says nothing about whether the bits changed.
bool VykIOSettings::SetFlag(const char* path, uint32_t bits, bool value)
{
    VykProperty node = FindProperty(path);
    if (!node.IsValid())
        return false;
    node.ModifyFlag(bits, value);
    return true;
}

void VykIOSettings::SetShown(const VykProperty& node, bool recursive, bool shown)
{
    if (!node.IsValid())
        return;
    VykProperty target = node;
    target.ModifyFlag(eVykIOSHidden, !shown);
    if (!recursive)
        return;
    // Descendants in id order: a walk by siblings costs a scan of the page per step.
    for (VykProperty below = node.GetFirstDescendent(); below.IsValid(); below = node.GetNextDescendent(below))
        below.ModifyFlag(eVykIOSHidden, !shown);
}

// ---- Typed values

bool VykIOSettings::GetBool(const char* path, bool defaultValue) const
{
    return vyk_io_settings_detail::GetTyped(*this, path, defaultValue);
}

bool VykIOSettings::SetBool(const char* path, bool value)
{
    return vyk_io_settings_detail::SetTyped(*this, path, value);
}

int VykIOSettings::GetInt(const char* path, int defaultValue) const
{
    return vyk_io_settings_detail::GetTyped<int32_t>(*this, path, defaultValue);
}

bool VykIOSettings::SetInt(const char* path, int value)
{
    return vyk_io_settings_detail::SetTyped<int32_t>(*this, path, value);
}

double VykIOSettings::GetDouble(const char* path, double defaultValue) const
{
    return vyk_io_settings_detail::GetTyped(*this, path, defaultValue);
}

bool VykIOSettings::SetDouble(const char* path, double value)
{
    return vyk_io_settings_detail::SetTyped(*this, path, value);
}

VykTime VykIOSettings::GetTime(const char* path, VykTime defaultValue) const
{
    return vyk_io_settings_detail::GetTyped(*this, path, defaultValue);
}

bool VykIOSettings::SetTime(const char* path, VykTime value)
{
    return vyk_io_settings_detail::SetTyped(*this, path, value);
}

VykString VykIOSettings::GetString(const char* path, const char* defaultValue) const
{
    return vyk_io_settings_detail::GetTyped(*this, path, VykString(defaultValue));
}

// The outcome is dropped, so a path that does not exist goes unnoticed here, while the other typed
// setters return false for it.
void VykIOSettings::SetString(const char* path, const char* value)
{
    vyk_io_settings_detail::SetTyped(*this, path, VykString(value));
}

// An enumeration's value is the index of its selected item, so the integer accessors serve for it.
int VykIOSettings::GetEnum(const char* path, int defaultValue) const
{
    return GetInt(path, defaultValue);
}

bool VykIOSettings::SetEnum(const char* path, int index)
{
    return SetInt(path, index);
}

// The default is given for a missing node and for a negative selection. A selection that cannot be
// read counts as item 0, and an item without a text gives an empty string instead of the default.
VykString VykIOSettings::GetEnumText(const char* path, const char* defaultValue) const
{
    const VykProperty node = FindProperty(path);
    if (!node.IsValid())
        return VykString(defaultValue);
    int32_t index = 0;
    if (!node.Get(index))
        index = 0;
    if (index < 0)
        return VykString(defaultValue);
    const char* text = node.GetEnumValue(index);
    return VykString(text ? text : "");
}

// ---- Enumeration items

int VykIOSettings::FindEnumItemIn(const VykProperty& node, const char* text, bool ignoreCase)
{
    if (!node.IsValid() || !text)
        return -1;
    const int count = node.GetEnumCount();
    for (int i = 0; i < count; ++i) {
        const char* item = node.GetEnumValue(i);
        if (!item)
            continue;
        if (ignoreCase ? VykCompareNoCase(item, text) == 0 : std::strcmp(item, text) == 0)
            return i;
    }
    return -1;
}

bool VykIOSettings::HasEnumItem(const VykProperty& node, const char* text)
{
    return FindEnumItemIn(node, text, true) >= 0;
}

// Compares case too, unlike HasEnumItem, SelectEnumItem and RemoveEnumItem: with the items
// "Binary" and "Ascii", the text "ascii" gives -1 here, while SelectEnumItem selects index 1.
int VykIOSettings::FindEnumItem(const char* path, const char* text) const
{
    return FindEnumItemIn(FindProperty(path), text, false);
}

// A path or text that is not found leaves the selection as it was; an invalid node needs no check
// of its own, because the search answers -1 for it.
void VykIOSettings::SelectEnumItem(const char* path, const char* text)
{
    VykProperty node = FindProperty(path);
    const int index = FindEnumItemIn(node, text, true);
    if (index >= 0)
        node.Set(static_cast<int32_t>(index), true);
}

void VykIOSettings::RemoveEnumItem(const char* path, const char* text)
{
    VykProperty node = FindProperty(path);
    if (!node.IsValid())
        return;
    int32_t selected = -1;
    node.Get(selected);
    const int index = FindEnumItemIn(node, text, true);
    if (index < 0)
        return;
    node.RemoveEnumValue(index);
    if (index == selected)
        node.Set(static_cast<int32_t>(0), true);
}

void VykIOSettings::ClearEnumItems(const char* path)
{
    VykProperty node = FindProperty(path);
    if (!node.IsValid())
        return;
    // The items behind a removed one move down, so removing index 0 as often as there were items
    // empties the list: three items take three removals.
    for (int count = node.GetEnumCount(); count > 0; --count)
        node.RemoveEnumValue(0);
    node.Set(static_cast<int32_t>(0), true);
}

// ---- Labels

VykOptionLabels* VykIOSettings::ReadLabelList(const VykProperty& node)
{
    return node.IsValid() ? static_cast<VykOptionLabels*>(node.GetUserData()) : nullptr;
}

// Gives a list that may be changed. A list from the owner's blocks is returned directly, as is one
// on a node without a settings owner, and a node without a list gives null.
VykOptionLabels* VykIOSettings::GetLabelList(const VykProperty& node)
{
    VykOptionLabels* labels = ReadLabelList(node);
    VykIOSettings* owner = labels ? OwnerOf(node) : nullptr;
    if (!owner || owner->OwnsLabelList(labels))
        return labels;
    // The shared tree's list: the caller may change it, so the object takes
    // a copy of its own first.
    VykOptionLabels* own = owner->TakeLabelList();
    for (int i = 0; i < VykOptionLabels::kLanguageCount; ++i)
        own->texts[i] = labels->texts[i];
    // From here on the node points to the copy, so the next call finds an owned list and copies
    // nothing.
    VykProperty target = node;
    target.SetUserData(own);
    return own;
}

// A language without a text falls back to entry 0, and a node without a list falls back to the
// property's own label.
VykString VykIOSettings::GetLabel(const VykProperty& node) const
{
    const VykOptionLabels* labels = ReadLabelList(node);
    if (!labels)
        return node.GetLabel(true);
    const VykString& text = labels->texts[mUILanguageIndex];
    return text.IsEmpty() ? labels->texts[0] : text;
}

// Writes both places GetLabel can read from, the list's first entry and the property's label.
// Texts of other languages stay, so GetLabel keeps returning those while such a language is
// selected.
void VykIOSettings::SetLabel(const VykProperty& node, const char* text)
{
    if (VykOptionLabels* labels = GetLabelList(node))
        labels->texts[0] = text;
    VykProperty target = node;
    target.SetLabel(text);
}

// Accepts 0 to kLanguageCount - 1 and otherwise keeps the current language. GetLabel indexes the
// texts without a check and depends on this range.
bool VykIOSettings::SetUILanguageIndex(int index)
{
    if (index < 0 || index >= VykOptionLabels::kLanguageCount)
        return false;
    mUILanguageIndex = index;
    return true;
}

// Modes 0 to 2 have a description; any other number gives an empty text, never null.
const char* VykIOSettings::GetMergeModeDescription(int mode)
{
    using vyk_io_settings_detail::kMergeModeDescriptions;
    constexpr int count = static_cast<int>(sizeof(kMergeModeDescriptions) / sizeof(kMergeModeDescriptions[0]));
    return mode >= 0 && mode < count ? kMergeModeDescriptions[mode] : "";
}

// Hands out a list with empty texts, preferring the one returned last. Otherwise it builds one in
// the next slot of the newest block; with nothing returned, the 65th list opens a second block.
// The settings object keeps ownership in both cases.
VykOptionLabels* VykIOSettings::TakeLabelList()
{
    const int free = mFreeLabelLists.GetCount();
    if (free > 0) {
        VykOptionLabels* labels = mFreeLabelLists[free - 1];
        mFreeLabelLists.RemoveLast();
        return labels;
    }
    if (!mLabelBlocks || mLabelBlocks->used == LabelBlock::kCount) {
        LabelBlock* block = static_cast<LabelBlock*>(VykMalloc(sizeof(LabelBlock)));
        block->next = mLabelBlocks;
        block->used = 0;
        mLabelBlocks = block;
    }
    return new (mLabelBlocks->At(mLabelBlocks->used++)) VykOptionLabels();
}

// Clears the texts but does not destroy the list, so TakeLabelList can hand it out again without
// constructing it. The caller has to take the pointer off the node, or two nodes could end up
// sharing one list.
void VykIOSettings::ReturnLabelList(VykOptionLabels* labels)
{
    for (VykString& text : labels->texts)
        text.Clear();
    mFreeLabelLists.Add(labels);
}

// Tells by address whether a list lies in one of this object's blocks, from the first slot up to
// but not including the end. The comparison uses integers because C++ leaves the order of pointers
// into different allocations unspecified.
bool VykIOSettings::OwnsLabelList(const VykOptionLabels* labels) const
{
    const auto address = reinterpret_cast<uintptr_t>(labels);
    for (LabelBlock* block = mLabelBlocks; block; block = block->next) {
        if (address >= reinterpret_cast<uintptr_t>(block->At(0)) &&
            address < reinterpret_cast<uintptr_t>(block->At(LabelBlock::kCount)))
            return true;
    }
    return false;
}

// Null when the node has no owner or the owner is not a settings object; the label methods then
// treat the list as a separate allocation.
VykIOSettings* VykIOSettings::OwnerOf(const VykProperty& node)
{
    VykObject* owner = node.GetOwner();
    return owner && owner->GetClassId().Is(ClassId) ? static_cast<VykIOSettings*>(owner) : nullptr;
}

// Replaces whatever list the node had with a new one that holds only the node's own label; texts
// in other languages are lost. Without a settings owner the list gets its own VykMalloc block,
// which DetachLabelList frees.
void VykIOSettings::AttachLabelList(const VykProperty& node)
{
    if (!node.IsValid())
        return;
    DetachLabelList(node);
    VykIOSettings* owner = OwnerOf(node);
    VykOptionLabels* labels =
        owner ? owner->TakeLabelList() : new (VykMalloc(sizeof(VykOptionLabels))) VykOptionLabels();
    VykProperty target = node;
    target.SetUserData(labels);
    labels->texts[0] = node.GetLabel(true);
}

void VykIOSettings::NewLabelList(const VykProperty& node, bool found, const char* label, const char* name)
{
    // A node that already existed may carry a list, so AttachLabelList removes that first and
    // takes the text from the node, not from the label argument.
    if (found) {
        AttachLabelList(node);
        return;
    }
    VykOptionLabels* labels = TakeLabelList();
    VykProperty target = node;
    target.SetUserData(labels);
    // A null or empty label is replaced by the option's name, so the first text is not left blank.
    labels->texts[0] = label && label[0] ? label : name;
}

void VykIOSettings::DetachLabelList(const VykProperty& node)
{
    VykOptionLabels* labels = ReadLabelList(node);
    if (!labels)
        return;
    // A list of the shared tree stays with the tree.
    if (VykIOSettings* owner = OwnerOf(node)) {
        if (owner->OwnsLabelList(labels))
            owner->ReturnLabelList(labels);
    } else {
        vyk_io_settings_detail::FreeLabelList(labels);
    }
    VykProperty target = node;
    target.SetUserData(nullptr);
}

// Covers the node itself and all its descendants. An invalid node is turned away first, because
// the walk starts from it.
void VykIOSettings::DetachLabelLists(const VykProperty& node)
{
    if (!node.IsValid())
        return;
    DetachLabelList(node);
    for (VykProperty below = node.GetFirstDescendent(); below.IsValid(); below = node.GetNextDescendent(below))
        DetachLabelList(below);
}
