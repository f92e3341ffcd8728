// The object base class as far as the property layer needs it: identity,
// names, flags, the root page with its class page, the notification slots and
// user data. Creation through the manager, ownership of sources, documents,
// cloning and swapping are added with the manager.
#include "vyksdk/objectmodel/VykObject.h"

#include "vyksdk/objectmodel/VykEvent.h"

#include <climits>
#include <new>

namespace vyk_object_detail {

// Process-wide, never reset: ids stay unique across managers.
uint64_t gNextUniqueId = 0;
bool gFastDestroy = false;

} // namespace vyk_object_detail

VykClassId VykObject::ClassId;

void VykSetFastDestroy(bool fastDestroy) { vyk_object_detail::gFastDestroy = fastDestroy; }
bool VykIsFastDestroy() { return vyk_object_detail::gFastDestroy; }

// The post-increment gives the first object of the process id 0, so 0 is a valid id and cannot
// stand for "no object".
VykObject::VykObject(VykManager* manager, const char* name)
    : mName(name), mManager(manager), mUniqueId(vyk_object_detail::gNextUniqueId++)
{
}

VykObject::~VykObject() = default;

VykObject* VykObject::Allocate(VykManager* manager, const char* name, VykObject* source)
{
    void* block = VykMalloc(sizeof(VykObject));
    VykObject* object = new (block) VykObject(manager, name);
    // Construct is a separate step after the constructor because it relies on virtual calls
    // (GetClassId, DefineProperties), which inside a base constructor would not reach a derived
    // class. The constructed flag follows once the root page and its properties exist.
    object->Construct(source);
    object->SetObjectFlags(eVykObjectConstructed, true);
    return object;
}

void VykObject::Destroy(bool recursive)
{
    // Must come before the destructor: Destruct needs the dynamic class for GetClassId, to lower
    // the right instance count. The block came from VykMalloc in Allocate, hence VykFree; the
    // object must not be touched after this call.
    Destruct(recursive);
    this->~VykObject();
    VykFree(this);
}

// ---- Virtual interface

VykClassId VykObject::GetClassId() const { return ClassId; }

VykObject& VykObject::Copy(const VykObject& other)
{
    // Requires exactly the same class; a derived or base class object is ignored without any
    // error, and the caller gets the unchanged object back. On a match the name record and
    // property tree are taken over, while unique id, flags, user data and listeners stay this
    // object's own.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    mName = other.mName;
    VykCopyPropertyTree(mRootProperty, other.mRootProperty);
    return *this;
}

VykObject* VykObject::Clone(int, VykObject*, VykCloneSet*) const
{
    // Cloning creates through the manager, which does not exist yet.
    return nullptr;
}

bool VykObject::IsSelected() const { return GetObjectFlags(eVykObjectSelected); }
void VykObject::SetSelected(bool selected) { SetObjectFlags(eVykObjectSelected, selected); }
bool VykObject::WriteSwapData(VykIOStream*) { return false; }
bool VykObject::ReadSwapData(VykIOStream*) { return false; }

const char* VykObject::Localize(const char* text, const char* defaultText) const
{
    // No translation happens at this level: the default text wins when given, otherwise the text
    // comes back as it is.
    return defaultText ? defaultText : text;
}

VykString VykObject::GetUrl() const
{
    const VykProperty url = FindProperty("Url", true);
    // An object without a "Url" property gives an empty string, the same answer as one whose URL
    // is empty; SetUrl tells the two apart by returning false, since it never creates the
    // property.
    return url.IsValid() ? url.GetString() : VykString();
}

bool VykObject::SetUrl(const char* url)
{
    VykProperty property = FindProperty("Url", true);
    if (!property.IsValid())
        return false;
    property.Set(url);
    return true;
}

void VykObject::Compact() {}

void VykObject::Construct(const VykObject* source)
{
    VykClassId classId = GetClassId();
    // Null for an unregistered class; otherwise it points to the slot that all objects of the
    // class share, so a page stored through it below serves later objects too.
    VykPropertyHandle* classRoot = classId.GetRootProperty();
    classId.IncInstanceCount();

    bool forceSet = false;
    // Three ways to a root page: instanced from the source's page when the source is of this class
    // or one derived from it, a page of its own when the class is unregistered, or instanced from
    // the class page. A source of an unrelated class is ignored and falls through to the other
    // two.
    if (source && classId.Is(source->GetClassId())) {
        mRootProperty = VykProperty(VykPropertyHandle::CreateInstancedPage(source->mRootProperty.GetHandle()));
        mObjectFlags = source->mObjectFlags;
    } else if (!classRoot) {
        // An unregistered class has no class page: the object keeps its own.
        mRootProperty = VykProperty(VykPropertyHandle::CreateRootPage(classId.GetName(), eVykUndefined));
        forceSet = true;
    } else {
        // The slot is empty for the first object of a class, and again after Destruct has removed
        // the page with the last one. That object creates the class page and defines its
        // properties with forceSet.
        if (!classRoot->IsValid()) {
            *classRoot = VykPropertyHandle::CreateRootPage(classId.GetName(), eVykUndefined);
            forceSet = true;
        }
        mRootProperty = VykProperty(VykPropertyHandle::CreateInstancedPage(*classRoot));
    }

    const VykPropertyHandle& root = mRootProperty.GetHandle();
    // The owner is set before DefineProperties runs, so the page already leads back to this object
    // while properties are being added. The name index brackets just that step, and the two calls
    // must stay paired.
    root.SetOwner(this);
    root.BeginNameIndex();
    DefineProperties(forceSet);
    root.EndNameIndex();
    // The first object's definitions move up to the class page, from which later objects are
    // instanced. An unregistered class has no such parent, so its definitions stay on the object's
    // own page.
    if (forceSet && classRoot)
        root.PushDefinitionsToParent();
}

void VykObject::DefineProperties(bool) {}

void VykObject::Destruct(bool)
{
    VykPropertyHandle root = mRootProperty.GetHandle();
    if (!VykIsFastDestroy()) {
        // Both loops run from the end because each disconnect shortens the list; counting up would
        // skip entries.
        for (int i = root.GetSrcCount() - 1; i >= 0; --i)
            root.DisconnectSrc(root.GetSrc(i));
        for (int i = root.GetDstCount() - 1; i >= 0; --i)
            root.DisconnectDst(root.GetDst(i));
    }

    // Frees the array of pairs alone; the values stay the property of whoever stored them.
    VykFree(mUserData);
    mUserData = nullptr;
    mUserDataCount = 0;

    // The object's page goes before the class page it may be instanced from, which is destroyed
    // further down if this was the last instance.
    root.Destroy();
    mRootProperty = VykProperty();

    VykClassId classId = GetClassId();
    // Balances IncInstanceCount in Construct. When the count reaches zero the class page is
    // destroyed and its slot set to an invalid handle, which is what makes the next Construct
    // build a new page instead of using the destroyed one.
    if (classId.IsValid() && classId.DecInstanceCount() == 0) {
        VykPropertyHandle* classRoot = classId.GetRootProperty();
        classRoot->Destroy();
        *classRoot = VykPropertyHandle();
    }
}

void VykObject::ClearSwapData() {}
VykSwapStore* VykObject::GetSwapStore() const { return nullptr; }
bool VykObject::IsSwappable() const { return false; }

void VykObject::SetDocument(VykDocument*)
{
    // Documents join objects through ConnectNotify once they exist.
}

const char* VykObject::GetTypeName() const { return GetRuntimeClassId().GetTypeName(); }
VykStringList VykObject::GetTypeFlags() const { return VykStringList(); }

bool VykObject::ConnectNotify(const VykConnectEvent&) { return true; }

bool VykObject::PropertyNotify(VykPropertyNotifyType type, VykProperty& property)
{
    // Requests and reads pass without an event, so listeners hear of completed writes alone.
    if (type != VykPropertyNotifyType::Set)
        return true;
    VykObjectPropertyChanged event(property);
    mListeners.Emit(event);
    return true;
}

// ---- Flags and identity

void VykObject::SetObjectFlags(uint32_t bits, bool value)
{
    mObjectFlags = value ? (mObjectFlags | bits) : (mObjectFlags & ~bits);
}

VykClassId VykObject::GetRuntimeClassId() const
{
    // Falls back to the static class until a runtime class has been set, so IsRuntime also works
    // for objects without one.
    return mRuntimeClassId.IsValid() ? mRuntimeClassId : GetClassId();
}

bool VykObject::IsRuntime(const VykClassId& classId) const { return GetRuntimeClassId().Is(classId); }
bool VykObject::IsRuntimePlug() const { return mRuntimeClassId.IsValid() && mRuntimeClassId != GetClassId(); }

bool VykObject::IsSameClassAs(const VykObject* other) const
{
    // An object does not count as the same class as itself; null gives false as well.
    return other && other != this && other->GetClassId() == GetClassId();
}

VykProperty VykObject::GetClassRootProperty() const
{
    const VykPropertyHandle* classRoot = GetClassId().GetRootProperty();
    return classRoot ? VykProperty(*classRoot) : VykProperty();
}

void VykObject::SetClassRootProperty(const VykProperty& property)
{
    // Writes into the slot shared by the class, so it affects objects constructed later, not the
    // pages of existing ones. Does nothing for an unregistered class.
    if (VykPropertyHandle* classRoot = GetClassId().GetRootProperty())
        *classRoot = property.GetHandle();
}

// ---- Names

void VykObject::SetName(const char* name) { mName.SetCurrentName(name); }
const char* VykObject::GetName() const { return mName.GetCurrentName(); }
VykString VykObject::GetNameString() const { return VykString(mName.GetCurrentName()); }
void VykObject::SetInitialName(const char* name) { mName.SetName(name); }
const char* VykObject::GetInitialName() const { return mName.GetInitialName(); }
void VykObject::SetNamespace(const VykString& nameSpace) { mName.SetNamespace(nameSpace); }
const char* VykObject::GetNamespace() const { return mName.GetNamespace(); }

// ---- Properties

VykProperty VykObject::FindProperty(const char* name, bool caseSensitive) const
{
    return mRootProperty.Find(name, caseSensitive);
}

VykProperty VykObject::FindPropertyHierarchical(const char* path, bool caseSensitive) const
{
    return mRootProperty.FindHierarchical(path, "|", caseSensitive);
}

int VykObject::GetPropertyCount() const
{
    int count = 0;
    for (VykProperty p = mRootProperty.GetFirstDescendent(); p.IsValid(); p = mRootProperty.GetNextDescendent(p))
        ++count;
    return count;
}

void VykObject::CopyPropertyValues(const VykObject* other)
{
    // Unlike Copy, this neither compares classes nor touches the name.
    if (other)
        VykCopyPropertyTree(mRootProperty, other->mRootProperty);
}

// ---- Reference sources

bool VykObject::HasReferenceSource() const { return mRootProperty.GetHandle().HasInstancedFromOwner(); }
VykObject* VykObject::GetReferenceSource() const { return mRootProperty.GetHandle().GetInstancedFromOwner(); }

// ---- User data

void VykObject::SetUserData(const void* key, void* value)
{
    // A known key has its value replaced in place, so keys stay unique. Storing null keeps the
    // pair, and GetUserData then answers as it does for an unknown key.
    for (int32_t i = 0; i < mUserDataCount; ++i) {
        if (mUserData[i].key == key) {
            mUserData[i].value = value;
            return;
        }
    }
    // At the largest count a new key is dropped silently, since the increment below would overflow
    // the signed counter.
    if (mUserDataCount == INT32_MAX)
        return;
    // Grows by exactly one pair per new key: with 2 pairs stored, room for 3 is requested. The sum
    // is done in 64 bits and the product is checked.
    const size_t bytes = static_cast<size_t>(VykMultiplyChecked(static_cast<uint64_t>(mUserDataCount) + 1,
                                                                sizeof(UserDataPair)));
    mUserData = static_cast<UserDataPair*>(VykRealloc(mUserData, bytes));
    mUserData[mUserDataCount++] = UserDataPair{key, value};
}

void* VykObject::GetUserData(const void* key) const
{
    for (int32_t i = 0; i < mUserDataCount; ++i) {
        if (mUserData[i].key == key)
            return mUserData[i].value;
    }
    return nullptr;
}
