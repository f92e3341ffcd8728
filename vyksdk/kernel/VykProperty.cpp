/*
 * Reads, writes, creates, connects and copies properties through a handle that names a page and an
 * id on that page, id 0 being the root that stands for a whole object. Typed reads and writes
 * funnel into Get and Set, which ask the owner before touching the page and, after a write, tell
 * it. The connection forms funnel into ConnectWithNotify and DisconnectWithNotify, which put both
 * owners through the same phases. Tree copies build on those value copies and take shorter routes
 * when both pages read one set of definitions. Owner code can run inside many of these calls, so
 * loops that notify read counts or stamps again instead of trusting earlier ones.
 */
#include "vyksdk/kernel/VykProperty.h"

#include "vyksdk/kernel/VykConvertValue.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vyk_property_detail {

// Base codes whose values own memory or are not scalars: no limits for them.
bool TypeSupportsLimits(int type)
{
    // The last test is a range over the enum's numeric order, so a base code added or moved
    // between eVykString and eVykDateTime loses its limits without any change here.
    return type != eVykDouble4 && type != eVykDouble4x4 && !(type >= eVykString && type <= eVykDateTime);
}

// Value-initialised before the read, and the result of Get is dropped: an invalid property or a
// refused get request therefore yields T{}, such as 0 for an int or false for a bool.
template <typename T>
T ReadTyped(const VykProperty& property)
{
    T value{};
    property.Get(value);
    return value;
}

// Reads source as T and stores it into destination with the set protocol.
// Where destination inherits the very value source holds, the set would find
// it equal to the inherited value and store nothing: only the requests are told.
template <typename T>
bool CopyTyped(VykProperty& destination, const VykProperty& source)
{
    // The code for T goes with the value's address into the untyped handle calls, so it has to
    // describe exactly the type that value is declared with.
    constexpr int32_t typeCode = VykPropertyTypeCode<T>();
    T value{};
    if (source.NotifyGetRequest()) {
        // Tested before any value is read. The answer to the set request is not needed, as there
        // is nothing to store, and false reports that nothing was stored, as it does from Set.
        if (destination.GetHandle().InheritsValueOf(source.GetHandle(), typeCode)) {
            destination.NotifySetRequest();
            return false;
        }
        // Read through the handle and not through source.Get, because the get request has already
        // been sent above and Get would send it to the owner a second time.
        source.GetHandle().GetValue(&value, typeCode);
    }
    // Passing true for checkInherited keeps a value equal to the inherited one from being stored
    // as an override on the destination's page.
    return destination.Set(value, true);
}

// Both values are held as T, so type must be a code whose values are laid out as T. CompareValue
// sees to this by passing eVykInt for enums, which are read as int32_t.
template <typename T>
bool CompareTyped(const VykProperty& a, const VykProperty& b, int type)
{
    const T first = ReadTyped<T>(a);
    const T second = ReadTyped<T>(b);
    return VykValuesEqual(&first, &second, type);
}

// Calls fn.template operator()<T>() with the C++ type read for a base code;
// enum codes read as int. False for codes without a typed getter.
template <typename Fn>
bool DispatchOnType(int type, Fn&& fn)
{
    // The result is fn's own, so a false can mean either that fn returned false or that the code
    // has no case here and fn was not called. Callers that must tell the two apart need a variable
    // of their own, as ClassDefaultsReadAsThemselves keeps.
    switch (type) {
    case eVykChar: return fn.template operator()<int8_t>();
    case eVykUChar: return fn.template operator()<uint8_t>();
    case eVykShort: return fn.template operator()<int16_t>();
    case eVykUShort: return fn.template operator()<uint16_t>();
    case eVykUInt: return fn.template operator()<uint32_t>();
    case eVykLongLong: return fn.template operator()<int64_t>();
    case eVykULongLong: return fn.template operator()<uint64_t>();
    case eVykHalfFloat: return fn.template operator()<VykHalfFloat>();
    case eVykBool: return fn.template operator()<bool>();
    case eVykInt:
    case eVykEnum:
    case eVykEnumM: return fn.template operator()<int32_t>();
    case eVykFloat: return fn.template operator()<float>();
    case eVykDouble: return fn.template operator()<double>();
    case eVykDouble2: return fn.template operator()<VykDouble2>();
    case eVykDouble3: return fn.template operator()<VykDouble3>();
    case eVykDouble4: return fn.template operator()<VykDouble4>();
    case eVykDouble4x4: return fn.template operator()<VykDouble4x4>();
    case eVykString: return fn.template operator()<VykString>();
    case eVykTime: return fn.template operator()<VykTime>();
    case eVykBlob: return fn.template operator()<VykBlob>();
    case eVykDistance: return fn.template operator()<VykDistance>();
    case eVykDateTime: return fn.template operator()<VykDateTime>();
    default: return false;
    }
}

// Used alone by the plain object forms and joined with the caller's criteria by the ByCriteria
// forms, so that both kinds count and index the same objects.
VykCriteria ObjectCriteria()
{
    return VykCriteria::ObjectType(VykObject::ClassId);
}

// Id 0 is the page root, the property through which an object is connected. Any other id is a
// property on the page, even though GetOwner returns the same object for it.
bool IsObjectRoot(const VykProperty& property)
{
    return property.IsValid() && property.GetHandle().GetId() == 0;
}

} // namespace vyk_property_detail

// ---- Identity

VykObject* VykProperty::GetOwner() const
{
    return mHandle.GetOwner();
}

// ---- Creation and destruction

VykProperty VykProperty::Create(const VykProperty& parent, const char* name, const VykDataType& dataType,
                                const char* label)
{
    if (!parent.IsValid() || !name)
        return VykProperty();
    return VykProperty(parent.mHandle.Add(name, dataType.GetHandle(), label));
}

// An existing child, matched case-sensitively, is returned whatever its data type; dataType and
// label are used only when a new one is added. outFound is cleared before the argument checks, so
// a caller reads false after a failed call too.
VykProperty VykProperty::CreateChild(const VykProperty& parent, const VykDataType& dataType, const char* name,
                                     const char* label, bool checkExisting, bool* outFound)
{
    if (outFound)
        *outFound = false;
    if (!parent.IsValid() || !name)
        return VykProperty();
    if (checkExisting) {
        VykProperty existing(parent.mHandle.Find(name, true));
        if (existing.IsValid()) {
            if (outFound)
                *outFound = true;
            return existing;
        }
    }
    return Create(parent, name, dataType, label);
}

// The null check has to come before GetRootProperty is called on the object, and it clears
// outFound itself because CreateChild is not reached on that path.
VykProperty VykProperty::CreateOnObject(VykObject* object, const VykDataType& dataType, const char* name,
                                        const char* label, bool checkExisting, bool* outFound)
{
    if (!object) {
        if (outFound)
            *outFound = false;
        return VykProperty();
    }
    return CreateChild(object->GetRootProperty(), dataType, name, label, checkExisting, outFound);
}

// Copies the definition of source: data type, label, limits, flags and enum names. The value is
// left to the caller, which is why CopyChildTree follows this with CopyValue. With checkExisting,
// a child already there is returned as it stands and none of source's attributes are applied to
// it.
VykProperty VykProperty::CreateFrom(const VykProperty& parent, const VykProperty& source, bool checkExisting)
{
    if (!parent.IsValid() || !source.IsValid())
        return VykProperty();
    const char* name = source.mHandle.GetName();
    if (checkExisting) {
        VykProperty existing(parent.mHandle.FindNamedAs(source.mHandle));
        if (existing.IsValid())
            return existing;
    }
    VykProperty created(parent.mHandle.Add(name, source.mHandle.GetDataType()));
    if (!created.IsValid())
        return created;
    const char* label = source.mHandle.GetLabel();
    if (label && *label)
        created.SetLabel(label);
    // The new property is asked, not source, since it is the one that must take the limits. Has is
    // tested before Get because GetMinLimit and GetMaxLimit start from 0.0, which would otherwise
    // be set as a real limit.
    if (created.SupportsLimits()) {
        if (source.HasMinLimit())
            created.SetMinLimit(source.GetMinLimit());
        if (source.HasMaxLimit())
            created.SetMaxLimit(source.GetMaxLimit());
    }
    // Flags outside this list stay as Add left them. A new flag that should travel with a copied
    // definition must be added here.
    static constexpr uint32_t kCopiedBits[] = {
        eVykPropertyDefined,  eVykPropertyAnimatable,   eVykPropertyAnimated, eVykPropertyFromFile,
        eVykPropertyUserDefined, eVykPropertyNotSavable, eVykPropertyHidden,
    };
    const uint32_t sourceFlags = source.GetFlags();
    // Bits that are clear in source are written as well, so that the new property ends up matching
    // source and keeps no set bit of its own from Add.
    for (uint32_t bit : kCopiedBits)
        created.ModifyFlag(bit, (sourceFlags & bit) != 0);
    // The max with 0 guards the cast: a count of -1 turned into size_t would ask for an enormous
    // vector, whereas now it gives an empty one.
    std::vector<const char*> names(static_cast<size_t>(std::max(source.GetEnumCount(), 0)));
    // The pointers are borrowed from source, so they are collected and handed over before anything
    // else can change its enum names.
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = source.GetEnumValue(static_cast<int>(i));
    created.AddEnumValues(names.data(), static_cast<int>(names.size()));
    return created;
}

VykProperty VykProperty::CreateFromOnObject(VykObject* object, const VykProperty& source, bool checkExisting)
{
    if (!object)
        return VykProperty();
    return CreateFrom(object->GetRootProperty(), source, checkExisting);
}

// Finds or creates the property, then gives it its default. Called twice with forceSet false, the
// second call finds the property and leaves the current value alone, so a value changed in between
// survives. With forceSet true the default is written each time.
VykProperty VykProperty::DefineOnObject(VykObject* object, const VykDataType& dataType, const char* name,
                                        const void* defaultValue, VykType defaultType, bool forceSet,
                                        bool* outCreated)
{
    bool found = false;
    VykProperty property = CreateOnObject(object, dataType, name, nullptr, true, &found);
    if (outCreated)
        *outCreated = property.IsValid() && !found;
    // Without a default value the property is returned here, before the defined flag is set below.
    if (!property.IsValid() || !defaultValue)
        return property;
    // The result of Set is not used: an owner refusing the write, or a default equal to the
    // inherited value, does not make the definition fail.
    if (forceSet || !found)
        property.Set(defaultValue, defaultType, true);
    property.ModifyFlag(eVykPropertyDefined, true);
    return property;
}

// Wraps the text in a local VykString so that it can pass through the untyped form as eVykString.
// The address handed on is never null, so a null defaultText does not take the "no default" exit
// there.
VykProperty VykProperty::DefineOnObject(VykObject* object, const VykDataType& dataType, const char* name,
                                        const char* defaultText, bool forceSet)
{
    const VykString value(defaultText);
    return DefineOnObject(object, dataType, name, &value, eVykString, forceSet);
}

bool VykProperty::Destroy()
{
    // A page root is the object's (or class's) whole page: it goes with its
    // owner, never through a property handle.
    if (!IsValid() || mHandle.GetId() == 0)
        return false;
    // Connections go one by one through DisconnectSrc and DisconnectDst, and before the handle is
    // destroyed, so that both owners still see valid properties in their notices. The count is
    // read again each time because a notice may remove others: with i at 3 and the count down to
    // 2, i becomes 1. A refused disconnection is passed over, as i still falls.
    for (int i = GetSrcCount() - 1; i >= 0; --i) {
        const int count = GetSrcCount();
        if (i >= count)
            i = count - 1;
        if (i >= 0)
            DisconnectSrc(GetSrc(i));
    }
    for (int i = GetDstCount() - 1; i >= 0; --i) {
        const int count = GetDstCount();
        if (i >= count)
            i = count - 1;
        if (i >= 0)
            DisconnectDst(GetDst(i));
    }
    const bool removed = mHandle.Destroy();
    // Leaves this object invalid whether or not the removal succeeded. Other VykProperty copies of
    // the same handle are not reset.
    mHandle = VykPropertyHandle();
    return removed;
}

// Works from the leaves up, so a property goes only after an attempt on its children. On a page
// root the children are destroyed but the result is false, since Destroy refuses id 0.
bool VykProperty::DestroyRecursively()
{
    if (!IsValid())
        return false;
    DestroyChildren();
    return Destroy();
}

bool VykProperty::DestroyChildren()
{
    // Asks for the first child again each time and not for the sibling of the last one, because
    // the handle of a destroyed child is reset and leads nowhere.
    for (VykProperty child = GetChild(); child.IsValid(); child = GetChild()) {
        // Each call removes one entry along the chain; stop should nothing go.
        if (!child.DestroyRecursively())
            break;
    }
    return false;
}

// ---- Navigation and lookup

VykProperty VykProperty::GetParent() const { return VykProperty(mHandle.GetParent()); }
VykProperty VykProperty::GetChild() const { return VykProperty(mHandle.GetChild()); }
VykProperty VykProperty::GetSibling() const { return VykProperty(mHandle.GetSibling()); }
VykProperty VykProperty::GetFirstDescendent() const { return VykProperty(mHandle.GetFirstDescendent()); }

VykProperty VykProperty::GetNextDescendent(const VykProperty& descendent) const
{
    return VykProperty(mHandle.GetNextDescendent(descendent.mHandle));
}

VykProperty VykProperty::Find(const char* name, bool caseSensitive) const
{
    if (!name)
        return VykProperty();
    return VykProperty(mHandle.Find(name, caseSensitive));
}

VykProperty VykProperty::Find(const char* name, const VykDataType& dataType, bool caseSensitive) const
{
    if (!name)
        return VykProperty();
    return VykProperty(mHandle.FindWithType(name, dataType.GetHandle(), caseSensitive));
}

VykProperty VykProperty::FindHierarchical(const char* path, const char* separators, bool caseSensitive) const
{
    if (!path)
        return VykProperty();
    return VykProperty(mHandle.FindHierarchical(path, separators, caseSensitive));
}

// ---- Names and definition attributes

const char* VykProperty::GetName() const
{
    if (!IsValid())
        return "";
    // A root goes by its object's name, which is what lets FindSrc and FindDst find connected
    // objects by name. A root whose page has no owner falls through to the name held by the page.
    if (mHandle.GetId() == 0) {
        if (VykObject* owner = GetOwner())
            return owner->GetName();
    }
    return mHandle.GetName();
}

VykString VykProperty::GetNameString() const
{
    return VykString(GetName());
}

// Builds the path from the top by recursion, leaving out the page root: a property Width under
// Size under the root gives "Size|Width". The object's name is therefore not part of the path,
// which lets HasDefaultValue look the same path up on another object.
VykString VykProperty::GetHierarchicalName() const
{
    if (!IsValid())
        return VykString();
    const VykProperty parent = GetParent();
    // Ends the recursion for a child of the root, and also for the root itself, which has no
    // parent and so yields its own name.
    if (!parent.IsValid() || parent.mHandle.GetId() == 0)
        return GetNameString();
    VykString name = parent.GetHierarchicalName();
    name += "|";
    name += GetName();
    return name;
}

VykString VykProperty::GetLabel(bool returnNameIfEmpty) const
{
    const char* label = mHandle.GetLabel();
    if ((!label || !*label) && returnNameIfEmpty)
        return GetNameString();
    return VykString(label);
}

bool VykProperty::SetLabel(const char* label) { return mHandle.SetLabel(label); }

VykDataType VykProperty::GetPropertyDataType() const
{
    const VykPropertyHandle dataType = mHandle.GetDataType();
    // A definition with only a base type gives {null, 0}: report the invalid type.
    if (!dataType.GetPage())
        return VykDataType();
    return VykDataType(dataType);
}

VykType VykProperty::GetPropertyType() const { return static_cast<VykType>(mHandle.GetType()); }
bool VykProperty::SetUserTag(int32_t tag) { return mHandle.SetUserTag(tag); }
int32_t VykProperty::GetUserTag() const { return mHandle.GetUserTag(); }
bool VykProperty::SetUserData(void* data) { return mHandle.SetUserData(data); }
void* VykProperty::GetUserData() const { return mHandle.GetUserData(); }

// ---- Values

bool VykProperty::Notify(VykPropertyNotifyType type) const
{
    // With no owner, or one not yet flagged as constructed, the answer is yes without a call, so
    // properties can be defined and set during construction before the object is ready to be told.
    VykObject* owner = GetOwner();
    if (!owner || !owner->GetObjectFlags(eVykObjectConstructed))
        return true;
    // An owner hearing only writes accepts every request unasked.
    if (type != VykPropertyNotifyType::Set && owner->HearsOnlyPropertyWrites())
        return true;
    // PropertyNotify takes the property by non-const reference, so it gets a copy; whatever the
    // owner does to that handle leaves the caller's own unchanged.
    VykProperty self(*this);
    return owner->PropertyNotify(type, self);
}

bool VykProperty::NotifySetRequest() const { return Notify(VykPropertyNotifyType::SetRequest); }
bool VykProperty::NotifySet() const { return Notify(VykPropertyNotifyType::Set); }
bool VykProperty::NotifyGetRequest() const { return Notify(VykPropertyNotifyType::GetRequest); }

// The set protocol: the owner is asked, the value is stored, the owner is told. The Set notice
// goes out only when SetValue reports a store, so a value found equal to the inherited one under
// checkInherited ends the call without it.
bool VykProperty::Set(const void* value, VykType type, bool checkInherited)
{
    if (!IsValid() || !value)
        return false;
    if (!NotifySetRequest())
        return false;
    if (!mHandle.SetValue(value, type, checkInherited))
        return false;
    // By now the value is on the page. A false from the owner here becomes the result but does not
    // take the value back, so false from Set does not prove that nothing changed.
    return NotifySet();
}

// Follows the same ask, store, tell order as the untyped form, but leaves it to SetText to turn
// the text into the property's own type. After that call value may have been emptied and must not
// be read.
bool VykProperty::Set(const char* text, bool checkInherited)
{
    // The text made here is given up to the property: a text value takes it
    // without a copy.
    VykString value(text);
    if (!IsValid() || !NotifySetRequest())
        return false;
    if (!mHandle.SetText(value, checkInherited))
        return false;
    return NotifySet();
}

// Returns before out is written when the property is invalid or the owner refuses. ReadTyped
// relies on this to hand back its initial T{}.
bool VykProperty::Get(void* out, VykType type) const
{
    if (!IsValid() || !out)
        return false;
    if (!NotifyGetRequest())
        return false;
    return mHandle.GetValue(out, type);
}

bool VykProperty::SetInt(int32_t value) { return Set(&value, eVykInt, true); }

// A result of zero, false or empty from these typed getters may also mean that the read failed.
// Use Get where the difference matters, since it returns whether a value was read.
int8_t VykProperty::GetChar() const { return vyk_property_detail::ReadTyped<int8_t>(*this); }
uint8_t VykProperty::GetUChar() const { return vyk_property_detail::ReadTyped<uint8_t>(*this); }
int16_t VykProperty::GetShort() const { return vyk_property_detail::ReadTyped<int16_t>(*this); }
uint16_t VykProperty::GetUShort() const { return vyk_property_detail::ReadTyped<uint16_t>(*this); }
uint32_t VykProperty::GetUInt() const { return vyk_property_detail::ReadTyped<uint32_t>(*this); }
int64_t VykProperty::GetInt64() const { return vyk_property_detail::ReadTyped<int64_t>(*this); }
uint64_t VykProperty::GetUInt64() const { return vyk_property_detail::ReadTyped<uint64_t>(*this); }
VykHalfFloat VykProperty::GetHalfFloat() const { return vyk_property_detail::ReadTyped<VykHalfFloat>(*this); }
bool VykProperty::GetBool() const { return vyk_property_detail::ReadTyped<bool>(*this); }
int32_t VykProperty::GetInt() const { return vyk_property_detail::ReadTyped<int32_t>(*this); }
float VykProperty::GetFloat() const { return vyk_property_detail::ReadTyped<float>(*this); }
double VykProperty::GetDouble() const { return vyk_property_detail::ReadTyped<double>(*this); }
VykDouble2 VykProperty::GetDouble2() const { return vyk_property_detail::ReadTyped<VykDouble2>(*this); }
VykDouble3 VykProperty::GetDouble3() const { return vyk_property_detail::ReadTyped<VykDouble3>(*this); }
VykDouble4 VykProperty::GetDouble4() const { return vyk_property_detail::ReadTyped<VykDouble4>(*this); }
VykDouble4x4 VykProperty::GetMatrix() const { return vyk_property_detail::ReadTyped<VykDouble4x4>(*this); }
VykString VykProperty::GetString() const { return vyk_property_detail::ReadTyped<VykString>(*this); }
VykTime VykProperty::GetTime() const { return vyk_property_detail::ReadTyped<VykTime>(*this); }
VykBlob VykProperty::GetBlob() const { return vyk_property_detail::ReadTyped<VykBlob>(*this); }
VykDistance VykProperty::GetDistance() const { return vyk_property_detail::ReadTyped<VykDistance>(*this); }
VykDateTime VykProperty::GetDateTime() const { return vyk_property_detail::ReadTyped<VykDateTime>(*this); }

// The copy runs in the one base type the two properties share; with none, GetTypeSharedWith is
// negative and neither owner is asked anything. The result comes from Set, so it is also false
// when the destination already inherits that value.
bool VykProperty::CopyValue(const VykProperty& source)
{
    if (!IsValid() || !source.IsValid())
        return false;
    const int type = mHandle.GetTypeSharedWith(source.mHandle);
    if (type < 0)
        return false;
    return vyk_property_detail::DispatchOnType(type, [&]<typename T>() {
        return vyk_property_detail::CopyTyped<T>(*this, source);
    });
}

// Both sides are read as the type of this property, not of other, and each read sends its owner a
// get request. Between properties of different types, swapping the two can therefore compare them
// in a different type.
bool VykProperty::CompareValue(const VykProperty& other) const
{
    if (!IsValid())
        return false;
    const int type = mHandle.GetType();
    // Enum values are compared as the ints they are stored as.
    const int compareType = (type == eVykEnum || type == eVykEnumM) ? static_cast<int>(eVykInt) : type;
    return vyk_property_detail::DispatchOnType(type, [&]<typename T>() {
        return vyk_property_detail::CompareTyped<T>(*this, other, compareType);
    });
}

int VykProperty::GetValueInheritType() const { return mHandle.GetValueInheritType(false); }

// The two accepted values are 0 and 1, where 1 is the inheriting state: IsModified treats it as
// not modified. Other numbers are turned away before they reach the page.
bool VykProperty::SetValueInheritType(int type)
{
    if (!IsValid() || (type != 0 && type != 1))
        return false;
    return mHandle.SetValueInheritType(type);
}

bool VykProperty::IsModified() const
{
    if (!IsValid())
        return false;
    return mHandle.GetValueInheritType(true) != 1;
}

// Tells whether the value read is a default, looking past this object's page to the objects it was
// cloned from. Say a class page holds 1.0, object A overrides it with 2.0, and B's page is
// instanced from A's without a value of its own: B inherits, yet answers false, because A's value
// is an override.
bool VykProperty::HasDefaultValue() const
{
    if (!IsValid())
        return true;
    VykPropertyPage* supplier = nullptr;
    // supplier receives the page that really holds the value, which may be this page or one
    // further up the chain it is instanced from.
    if (!mHandle.GetPage()->FindValue(mHandle.GetId(), &supplier) || !supplier)
        return true;
    VykPropertyPage* above = supplier->GetInstancedFrom();
    // No page above the supplier has a value for this id, so what the supplier holds overrides
    // nothing and is itself the default.
    if (!above || !above->FindValue(mHandle.GetId()))
        return true;
    // From here on the supplier is known to override a value above it. If it is this property's
    // own page, the override was made here.
    if (supplier == mHandle.GetPage())
        return false;
    VykObject* owner = GetOwner();
    if (!owner)
        return false;
    VykObject* reference = owner->GetReferenceSource();
    if (!reference)
        return true;
    // The same property of the object this one's page is instanced from, found
    // by its full path so that nested properties find their own counterpart.
    const VykString path = GetHierarchicalName();
    const VykProperty counterpart = reference->FindPropertyHierarchical(path, true);
    // Repeats the question on the object one step up, and so on until the overriding page is
    // reached or the references end. An invalid counterpart answers true.
    return counterpart.HasDefaultValue();
}

// ---- Flags

bool VykProperty::ModifyFlag(uint32_t bit, bool value) { return mHandle.ModifyFlag(bit, value); }
// With several bits in the mask this is true when at least one of them is set, not when they all
// are.
bool VykProperty::GetFlag(uint32_t bit) const { return (mHandle.GetFlags() & bit) != 0; }
uint32_t VykProperty::GetFlags() const { return mHandle.GetFlags(); }
int VykProperty::GetFlagInheritType(uint32_t bit) const { return mHandle.GetFlagInheritType(bit, false); }
bool VykProperty::SetFlagInheritType(uint32_t bit, int type) { return mHandle.SetFlagInheritType(bit, type); }

bool VykProperty::IsFlagModified(uint32_t bit) const
{
    if (!IsValid())
        return false;
    return mHandle.GetFlagInheritType(bit, true) == 0;
}

// ---- Limits

bool VykProperty::SupportsLimits() const
{
    return IsValid() && vyk_property_detail::TypeSupportsLimits(mHandle.GetType());
}

// Slot 0 holds the minimum and slot 2 the maximum in the handle's limit calls; the getters and the
// Has tests below must keep to the same numbers. The limit is passed as a double whatever the
// property's type.
bool VykProperty::SetMinLimit(double value)
{
    if (!SupportsLimits())
        return false;
    return mHandle.SetLimit(0, &value, eVykDouble);
}

bool VykProperty::SetMaxLimit(double value)
{
    if (!SupportsLimits())
        return false;
    return mHandle.SetLimit(2, &value, eVykDouble);
}

bool VykProperty::HasMinLimit() const { return mHandle.HasLimit(0); }
bool VykProperty::HasMaxLimit() const { return mHandle.HasLimit(2); }

// value starts at 0.0 so that it is defined even if no limit is written to it. A result of 0.0 can
// thus be a real limit or none; HasMinLimit tells them apart.
double VykProperty::GetMinLimit() const
{
    double value = 0.0;
    mHandle.GetLimit(0, &value, eVykDouble);
    return value;
}

double VykProperty::GetMaxLimit() const
{
    double value = 0.0;
    mHandle.GetLimit(2, &value, eVykDouble);
    return value;
}

bool VykProperty::SetLimits(double minimum, double maximum)
{
    if (!SupportsLimits())
        return false;
    return mHandle.SetLimitRange(&minimum, &maximum, eVykDouble);
}

// ---- Enum value names

int VykProperty::AddEnumValue(const char* text) { return mHandle.AddEnumValue(text); }

void VykProperty::AddEnumValues(const char* const* texts, int count) { mHandle.AddEnumValues(texts, count); }
void VykProperty::InsertEnumValue(int index, const char* text) { mHandle.InsertEnumValue(index, text); }
void VykProperty::SetEnumValue(int index, const char* text) { mHandle.SetEnumValue(index, text); }
void VykProperty::RemoveEnumValue(int index) { mHandle.RemoveEnumValue(index); }
int VykProperty::GetEnumCount() const { return mHandle.GetEnumCount(); }
const char* VykProperty::GetEnumValue(int index) const { return mHandle.GetEnumValue(index); }

// ---- Connections

bool VykProperty::ConnectWithNotify(const VykProperty& source, const VykProperty& destination, int32_t type,
                                    int32_t direction)
{
    if (!source.IsValid() || !destination.IsValid())
        return false;
    // Both owners are needed because each has a say below, so a property on a class page, which
    // has no owner, cannot be connected this way.
    VykObject* sourceOwner = source.mHandle.GetPage()->GetOwner();
    VykObject* destinationOwner = destination.mHandle.GetPage()->GetOwner();
    if (!sourceOwner || !destinationOwner)
        return false;
    // The owners receive copies, so that nothing they do to the event's
    // handles changes which properties are connected.
    VykProperty src(source);
    VykProperty dst(destination);
    // The event points at the two local copies, so an owner must not keep those pointers after its
    // ConnectNotify returns. direction is 0 when the call came from the destination's side and 1
    // when it came from the source's.
    VykConnectEvent event{VykConnectPhase::ConnectRequest, direction, &src, &dst};
    // An owner whose ConnectNotify hears only changes accepts the request
    // and hears nothing before the connection is made.
    const bool sourceAsked = !sourceOwner->HearsOnlyConnectChanges();
    const bool destinationAsked = !destinationOwner->HearsOnlyConnectChanges();
    // The source's owner is asked first, and its refusal means the destination's owner is not
    // asked. If the destination's owner refuses, the source's has already accepted and hears
    // nothing further, so an owner should not act on a request alone. One object owning both ends
    // is asked twice.
    if ((sourceAsked && !sourceOwner->ConnectNotify(event)) ||
        (destinationAsked && !destinationOwner->ConnectNotify(event)))
        return false;
    event.phase = VykConnectPhase::BeforeConnect;
    if (sourceAsked)
        sourceOwner->ConnectNotify(event);
    if (destinationAsked)
        destinationOwner->ConnectNotify(event);
    // Made from the caller's handles and not from the event's copies, and stored from the
    // destination's side, so ConnectSrc and ConnectDst end in the same connection.
    const bool connected = destination.mHandle.ConnectSrc(source.mHandle,
                                                          VykNormaliseConnectionType(type));
    // An owner keeping the base ConnectNotify is told without a virtual call.
    event.phase = VykConnectPhase::Connected;
    // The qualified call names the base version directly. It must be used only when the owner does
    // not override ConnectNotify, or the override would be skipped.
    if (sourceOwner->KeepsBaseConnectNotify())
        sourceOwner->VykObject::ConnectNotify(event);
    else
        sourceOwner->ConnectNotify(event);
    if (destinationOwner->KeepsBaseConnectNotify())
        destinationOwner->VykObject::ConnectNotify(event);
    else
        destinationOwner->ConnectNotify(event);
    return connected;
}

// Mirrors ConnectWithNotify: both owners may refuse, then hear the phases before and after the
// removal, source first. The test for leaving an owner out differs, though: one that hears only
// changes when connecting is still asked here unless it keeps the base ConnectNotify.
bool VykProperty::DisconnectWithNotify(const VykProperty& source, const VykProperty& destination,
                                       int32_t direction)
{
    if (!source.IsValid() || !destination.IsValid())
        return false;
    VykObject* sourceOwner = source.GetOwner();
    VykObject* destinationOwner = destination.GetOwner();
    if (!sourceOwner || !destinationOwner)
        return false;
    VykProperty src(source);
    VykProperty dst(destination);
    VykConnectEvent event{VykConnectPhase::DisconnectRequest, direction, &src, &dst};
    // An owner keeping the base ConnectNotify hears nothing of a disconnection.
    const bool sourceTold = !sourceOwner->KeepsBaseConnectNotify();
    const bool destinationTold = !destinationOwner->KeepsBaseConnectNotify();
    if ((sourceTold && !sourceOwner->ConnectNotify(event)) ||
        (destinationTold && !destinationOwner->ConnectNotify(event)))
        return false;
    event.phase = VykConnectPhase::BeforeDisconnect;
    if (sourceTold)
        sourceOwner->ConnectNotify(event);
    if (destinationTold)
        destinationOwner->ConnectNotify(event);
    // Removed from the destination's side, just as ConnectWithNotify makes it there. The result
    // tells whether the handle removed a connection, not what the owners answer afterwards.
    const bool removed = destination.mHandle.DisconnectSrc(source.mHandle);
    event.phase = VykConnectPhase::Disconnected;
    if (sourceTold)
        sourceOwner->ConnectNotify(event);
    if (destinationTold)
        destinationOwner->ConnectNotify(event);
    return removed;
}

// ConnectSrc and ConnectDst swap the roles of this property but share one path, so the owners are
// told in the same order whichever end starts the connection.
bool VykProperty::ConnectSrc(const VykProperty& source, int32_t type)
{
    return ConnectWithNotify(source, *this, type, 0);
}

bool VykProperty::ConnectDst(const VykProperty& destination, int32_t type)
{
    return ConnectWithNotify(*this, destination, type, 1);
}

bool VykProperty::DisconnectSrc(const VykProperty& source) { return DisconnectWithNotify(source, *this, 0); }
bool VykProperty::DisconnectDst(const VykProperty& destination)
{
    return DisconnectWithNotify(*this, destination, 1);
}

// A null criteria stands for every connection. A refused disconnection makes the result false but
// does not end the loop, so the remaining ones are still tried. With nothing to disconnect the
// result is true.
bool VykProperty::DisconnectAllWithCriteria(const VykCriteria* criteria, bool sources)
{
    if (!IsValid())
        return false;
    auto count = [&]() {
        if (sources)
            return criteria ? GetSrcCount(*criteria) : GetSrcCount();
        return criteria ? GetDstCount(*criteria) : GetDstCount();
    };
    bool all = true;
    // Last first; the count is read again after each removal, since an owner's
    // notification may change the list.
    for (int i = count() - 1; i >= 0; --i) {
        const int current = count();
        // Set to current and not to current - 1, because continue still runs the --i of the loop:
        // with i at 4 and 2 left, i becomes 2 and the next turn handles index 1.
        if (i >= current) {
            i = current;
            continue;
        }
        bool removed = false;
        if (sources)
            removed = DisconnectSrc(criteria ? GetSrc(*criteria, i) : GetSrc(i));
        else
            removed = DisconnectDst(criteria ? GetDst(*criteria, i) : GetDst(i));
        all = all && removed;
    }
    return all;
}

bool VykProperty::DisconnectAllSrc() { return DisconnectAllWithCriteria(nullptr, true); }
bool VykProperty::DisconnectAllDst() { return DisconnectAllWithCriteria(nullptr, false); }
bool VykProperty::DisconnectAllSrcByCriteria(const VykCriteria& criteria)
{
    return DisconnectAllWithCriteria(&criteria, true);
}
bool VykProperty::DisconnectAllDstByCriteria(const VykCriteria& criteria)
{
    return DisconnectAllWithCriteria(&criteria, false);
}

bool VykProperty::IsConnectedSrc(const VykProperty& source) const { return mHandle.IsConnectedSrc(source.mHandle); }
bool VykProperty::IsConnectedDst(const VykProperty& destination) const
{
    return mHandle.IsConnectedDst(destination.mHandle);
}

int VykProperty::GetSrcCount() const { return mHandle.GetSrcCount(); }
int VykProperty::GetSrcCount(const VykCriteria& criteria) const { return mHandle.GetSrcCount(criteria); }
int VykProperty::GetDstCount() const { return mHandle.GetDstCount(); }
int VykProperty::GetDstCount(const VykCriteria& criteria) const { return mHandle.GetDstCount(criteria); }
VykProperty VykProperty::GetSrc(int index) const { return VykProperty(mHandle.GetSrc(index)); }
VykProperty VykProperty::GetSrc(const VykCriteria& criteria, int index) const
{
    return VykProperty(mHandle.GetSrc(criteria, index));
}
VykProperty VykProperty::GetDst(int index) const { return VykProperty(mHandle.GetDst(index)); }
VykProperty VykProperty::GetDst(const VykCriteria& criteria, int index) const
{
    return VykProperty(mHandle.GetDst(criteria, index));
}

// startIndex and the loop count only the sources that meet criteria, not all sources, and a
// negative start is taken as 0. Names are compared case-sensitively; a connected object is matched
// by its own name, since GetName on a root returns the owner's.
VykProperty VykProperty::FindSrc(const VykCriteria& criteria, const char* name, int startIndex) const
{
    if (!IsValid() || !name)
        return VykProperty();
    const int count = GetSrcCount(criteria);
    for (int i = startIndex < 0 ? 0 : startIndex; i < count; ++i) {
        const VykProperty candidate = GetSrc(criteria, i);
        if (std::strcmp(candidate.GetName(), name) == 0)
            return candidate;
    }
    return VykProperty();
}

VykProperty VykProperty::FindDst(const VykCriteria& criteria, const char* name, int startIndex) const
{
    if (!IsValid() || !name)
        return VykProperty();
    const int count = GetDstCount(criteria);
    for (int i = startIndex < 0 ? 0 : startIndex; i < count; ++i) {
        const VykProperty candidate = GetDst(criteria, i);
        if (std::strcmp(candidate.GetName(), name) == 0)
            return candidate;
    }
    return VykProperty();
}

// ---- Object forms

bool VykProperty::ConnectSrcObject(VykObject* object, int32_t type)
{
    // An object takes part in connections through its root property. The null test comes first in
    // these object forms so that GetRootProperty is not called on a null pointer, and null simply
    // gives false.
    return object && ConnectSrc(object->GetRootProperty(), type);
}

bool VykProperty::ConnectDstObject(VykObject* object, int32_t type)
{
    return object && ConnectDst(object->GetRootProperty(), type);
}

bool VykProperty::DisconnectSrcObject(VykObject* object)
{
    return object && DisconnectSrc(object->GetRootProperty());
}

bool VykProperty::DisconnectDstObject(VykObject* object)
{
    return object && DisconnectDst(object->GetRootProperty());
}

bool VykProperty::IsConnectedSrcObject(const VykObject* object) const
{
    return object && IsConnectedSrc(object->GetRootProperty());
}

bool VykProperty::IsConnectedDstObject(const VykObject* object) const
{
    return object && IsConnectedDst(object->GetRootProperty());
}

bool VykProperty::DisconnectAllSrcObject() { return DisconnectAllSrcByCriteria(vyk_property_detail::ObjectCriteria()); }
bool VykProperty::DisconnectAllDstObject() { return DisconnectAllDstByCriteria(vyk_property_detail::ObjectCriteria()); }

bool VykProperty::DisconnectAllSrcObjectByCriteria(const VykCriteria& criteria)
{
    // Both criteria must hold, so connections to plain properties stay in place even where the
    // caller's criteria alone would accept them.
    return DisconnectAllSrcByCriteria(criteria && vyk_property_detail::ObjectCriteria());
}

bool VykProperty::DisconnectAllDstObjectByCriteria(const VykCriteria& criteria)
{
    return DisconnectAllDstByCriteria(criteria && vyk_property_detail::ObjectCriteria());
}

int VykProperty::GetSrcObjectCount() const { return GetSrcCount(vyk_property_detail::ObjectCriteria()); }
int VykProperty::GetDstObjectCount() const { return GetDstCount(vyk_property_detail::ObjectCriteria()); }

int VykProperty::GetSrcObjectCountByCriteria(const VykCriteria& criteria) const
{
    return GetSrcCount(criteria && vyk_property_detail::ObjectCriteria());
}

int VykProperty::GetDstObjectCountByCriteria(const VykCriteria& criteria) const
{
    return GetDstCount(criteria && vyk_property_detail::ObjectCriteria());
}

bool VykProperty::HasMoreDstObjectsThan(const VykCriteria& criteria, int limit) const
{
    return mHandle.HasMoreDstThan(criteria && vyk_property_detail::ObjectCriteria(), limit);
}

// index counts object sources only. With sources property P, object A and object B in that order,
// GetSrcObject(1) is B, while GetSrc(1) is the root of A.
VykObject* VykProperty::GetSrcObject(int index) const
{
    return GetSrc(vyk_property_detail::ObjectCriteria(), index).GetOwner();
}

VykObject* VykProperty::GetDstObject(int index) const
{
    return GetDst(vyk_property_detail::ObjectCriteria(), index).GetOwner();
}

VykObject* VykProperty::GetSrcObjectByCriteria(const VykCriteria& criteria, int index) const
{
    return GetSrc(criteria && vyk_property_detail::ObjectCriteria(), index).GetOwner();
}

VykObject* VykProperty::GetDstObjectByCriteria(const VykCriteria& criteria, int index) const
{
    return GetDst(criteria && vyk_property_detail::ObjectCriteria(), index).GetOwner();
}

// Looks at the first connection with that name and no further: if it is not an object's root the
// result is null, even if a later one would be.
VykObject* VykProperty::FindObjectWithCriteria(const VykCriteria& criteria, const char* name, int startIndex,
                                               bool sources) const
{
    const VykProperty found = sources ? FindSrc(criteria, name, startIndex) : FindDst(criteria, name, startIndex);
    return vyk_property_detail::IsObjectRoot(found) ? found.GetOwner() : nullptr;
}

VykObject* VykProperty::FindSrcObject(const char* name, int startIndex) const
{
    return FindObjectWithCriteria(vyk_property_detail::ObjectCriteria(), name, startIndex, true);
}

VykObject* VykProperty::FindDstObject(const char* name, int startIndex) const
{
    return FindObjectWithCriteria(vyk_property_detail::ObjectCriteria(), name, startIndex, false);
}

VykObject* VykProperty::FindSrcObjectByCriteria(const VykCriteria& criteria, const char* name, int startIndex) const
{
    return FindObjectWithCriteria(criteria && vyk_property_detail::ObjectCriteria(), name, startIndex, true);
}

VykObject* VykProperty::FindDstObjectByCriteria(const VykCriteria& criteria, const char* name, int startIndex) const
{
    return FindObjectWithCriteria(criteria && vyk_property_detail::ObjectCriteria(), name, startIndex, false);
}

// ---- Property forms

bool VykProperty::ConnectSrcProperty(const VykProperty& property) { return ConnectSrc(property, 0); }
// Connecting, testing and disconnecting forward to the general calls without checking that the
// argument is a property and not a root. The counting, indexing and finding forms are the ones
// that filter with IsProperty.
bool VykProperty::ConnectDstProperty(const VykProperty& property) { return ConnectDst(property, 0); }
bool VykProperty::IsConnectedSrcProperty(const VykProperty& property) const { return IsConnectedSrc(property); }
bool VykProperty::IsConnectedDstProperty(const VykProperty& property) const { return IsConnectedDst(property); }
bool VykProperty::DisconnectSrcProperty(const VykProperty& property) { return DisconnectSrc(property); }
bool VykProperty::DisconnectDstProperty(const VykProperty& property) { return DisconnectDst(property); }
int VykProperty::GetSrcPropertyCount() const { return GetSrcCount(VykCriteria::IsProperty()); }
int VykProperty::GetDstPropertyCount() const { return GetDstCount(VykCriteria::IsProperty()); }
VykProperty VykProperty::GetSrcProperty(int index) const { return GetSrc(VykCriteria::IsProperty(), index); }
VykProperty VykProperty::GetDstProperty(int index) const { return GetDst(VykCriteria::IsProperty(), index); }

VykProperty VykProperty::FindSrcProperty(const char* name, int startIndex) const
{
    return FindSrc(VykCriteria::IsProperty(), name, startIndex);
}

VykProperty VykProperty::FindDstProperty(const char* name, int startIndex) const
{
    return FindDst(VykCriteria::IsProperty(), name, startIndex);
}

void VykProperty::ClearConnectionCache() { mHandle.ClearConnectCache(); }

// ---- Property trees

namespace vyk_property_detail {

// Copies source's child child (and its subtree) into destination.
void CopyChildTree(const VykProperty& destination, const VykProperty& child, bool sameIds)
{
    // Returning here leaves out the reference property together with everything below it, as the
    // children are reached only at the end of this function.
    const int type = child.GetPropertyType();
    if (type == eVykReference)
        return;
    VykProperty target;
    if (sameIds) {
        // With matching ids the counterpart is built from the id directly, which avoids a look-up
        // by name and cannot create anything.
        target = VykProperty(VykPropertyHandle(destination.GetHandle().GetPage(), child.GetHandle().GetId()));
        DispatchOnType(type, [&]<typename T>() { return CopyTyped<T>(target, child); });
    } else {
        // Finds the child of the same name or creates it with source's attributes, then copies the
        // value. CopyValue settles the shared type itself, as an existing child may be of another
        // type than the source.
        target = VykProperty::CreateFrom(destination, child, true);
        target.CopyValue(child);
    }
    // Outside the value copy on purpose: a property whose type has no typed getter, or whose value
    // was not stored, still has its children copied.
    if (child.GetChild().IsValid())
        VykCopyPropertyTree(target, child);
}

// CopyTyped from a root class page into an object page instanced from it,
// at the same id (sourceEntry: the class page's entry). Where the object
// page holds no value of its own and the class page's value reads as T and
// equals itself, the copy would find the value inherited and only tell the
// set request (the class page's get-request notice goes nowhere without an
// owner): told here without the general look-ups.
// Whether the class page's value inherited reads as T and equals itself: a
// page holding no value of its own then reads that very value after a reset.
template <typename T>
bool ReadsAsItself(const VykPropertyValue* inherited)
{
    constexpr int32_t typeCode = VykPropertyTypeCode<T>();
    const int heldType = inherited->GetType();
    // Enum codes are dispatched as int32_t, so typeCode is eVykInt while the stored value still
    // carries an enum code. Without the second test enum properties would be taken as not readable
    // as T.
    const bool readsAs =
        heldType == typeCode || (typeCode == eVykInt && (heldType == eVykEnum || heldType == eVykEnumM));
    if (!readsAs)
        return false;
    const void* own = inherited->GetValue();
    // An integral value, bool included, equals itself by nature, so its presence is enough. Other
    // types go through VykValuesEqual, since a floating-point NaN, for one, does not equal itself
    // under ==.
    return std::is_integral_v<T> ? own != nullptr : own && VykValuesEqual(own, own, typeCode);
}

template <typename T>
bool ResetTyped(VykProperty& destination, const VykProperty& source, const VykPageEntry* sourceEntry)
{
    const VykPropertyHandle& to = destination.GetHandle();
    const VykPropertyValue* inherited = sourceEntry ? sourceEntry->value : nullptr;
    // A source page with an owner would have to hear the get request, so the shortcut is kept for
    // ownerless pages. sourceEntry is null when copying between two objects, which also leads to
    // the general copy.
    if (inherited && !source.GetHandle().GetPage()->GetOwner()) {
        const VykPageEntry* local = to.GetPage()->FindLocal(to.GetId());
        // An entry on the object's page does not by itself mean an override: it can be there
        // without a value, and the property then still reads the class page's.
        if ((!local || !local->value) && ReadsAsItself<T>(inherited)) {
            destination.NotifySetRequest();
            return false;
        }
    }
    return CopyTyped<T>(destination, source);
}

// Whether destination's page reads the very ids of source's page: source's
// page is the one destination's is instanced from (a reset), or both are
// instanced from one page (two objects of a class) and source's defines
// nothing itself; either way destination's defines nothing itself.
bool CopiesToSameIds(const VykPropertyHandle& to, const VykPropertyHandle& from)
{
    // Equal ids are required because the pages share their definitions id by id; two different
    // properties of one class would otherwise pass the page tests below.
    if (!to.IsValid() || !from.IsValid() || to.GetId() != from.GetId())
        return false;
    const VykPropertyPage* toPage = to.GetPage();
    const VykPropertyPage* fromPage = from.GetPage();
    const bool reset = toPage->GetInstancedFrom() == fromPage;
    // An id that fromPage defined for itself would mean nothing on toPage, so siblings qualify
    // only when fromPage adds no definitions. A reset needs no such test, since toPage reads
    // whatever fromPage defines.
    const bool sibling = !reset && toPage->GetInstancedFrom() &&
                         toPage->GetInstancedFrom() == fromPage->GetInstancedFrom() &&
                         !fromPage->HoldsOwnDefinitions();
    return (reset || sibling) && toPage->FindsSourceIdsByName();
}

// A whole object page copied from its root class page (a reset) or from
// another object page of that class, walking the class page's cached tree
// order instead of asking for each first child and next sibling. Visits what
// the walk by siblings visits, in the same order; when a notice changes the
// class page's entries or either page's definitions, the rest is walked by
// siblings from where it stood. False when the class page has no tree order.
bool CopyWholeTreeInOrder(const VykProperty& destination, const VykProperty& source)
{
    const VykPropertyPage* from = source.GetHandle().GetPage();
    VykPropertyPage* to = destination.GetHandle().GetPage();
    const bool reset = to->GetInstancedFrom() == from;
    // Both pages read the same class page, and that page's order serves for both.
    // VykCopyPropertyTree must have checked CopiesToSameIds first: it guarantees that the
    // destination is instanced from a page at all.
    const VykPropertyPage* order = reset ? from : to->GetInstancedFrom();
    int count = 0;
    const VykPropertyPage::TreeStep* steps = order->GetTreeOrder(&count);
    if (!steps)
        return false;
    const uint32_t shape = order->GetShapeStamp();
    const uint64_t fromDefinitions = from->GetDefinitionStamp();
    const uint64_t toDefinitions = to->GetDefinitionStamp();
    // Checked after each copy, because the notices run owner code that may add or remove
    // properties and so make the cached order out of date.
    const auto unchanged = [&]() {
        return order->GetShapeStamp() == shape && from->GetDefinitionStamp() == fromDefinitions &&
               to->GetDefinitionStamp() == toDefinitions;
    };
    const auto sourceOf = [&](int32_t id) {
        // The cast is there because a handle takes a non-const page; source is only read through
        // it.
        return VykProperty(VykPropertyHandle(const_cast<VykPropertyPage*>(from), id));
    };
    // The steps list parents before their children, with subtreeEnd as the index just past the
    // last descendant. For a property at 0 with two leaves at 1 and 2, subtreeEnd is 3 and each
    // leaf's is its own index plus one. The index moves inside the body, by one or past a skipped
    // subtree.
    for (int i = 0; i < count;) {
        const VykPropertyPage::TreeStep& step = steps[i];
        const VykProperty child = sourceOf(step.id);
        // The class page is a root page: its own entry holds the definition.
        const VykPageEntry* entry = order->FindLocal(step.id);
        const int type = entry && entry->definition ? entry->definition->GetType() : 0;
        if (type == eVykReference) {
            i = step.subtreeEnd;
            continue;
        }
        VykProperty target(VykPropertyHandle(to, step.id));
        // entry belongs to the class page, so it describes the source only in a reset. Between two
        // objects null is passed, and ResetTyped then reads the source object's own value.
        DispatchOnType(type, [&]<typename T>() { return ResetTyped<T>(target, child, reset ? entry : nullptr); });
        const bool hasChildren = step.subtreeEnd > i + 1;
        // Before going down to the children, the test that VykCopyPropertyTree would make on
        // entering that level is made here, so that both walks agree on when ids may be used
        // directly.
        if (unchanged() && (!hasChildren || CopiesToSameIds(target.GetHandle(), child.GetHandle()))) {
            ++i;
            continue;
        }
        // Finish as the walk by siblings would: this property's children,
        // then the later siblings at each level up to the root (every level
        // entered so far was entered copying to the same ids).
        if (child.GetChild().IsValid())
            VykCopyPropertyTree(target, child);
        // Climbs from the property just copied to the top. With i at 2 and its parentStep 0, the
        // later siblings of step 2 are copied under step 0, then the later siblings of step 0
        // under the root. Starting from GetSibling leaves out properties that have already been
        // done.
        for (int32_t at = i; at >= 0; at = steps[at].parentStep) {
            // A top-level step has a negative parentStep, and its parent is the page root, id 0.
            const int32_t parentId = steps[at].parentStep >= 0 ? steps[steps[at].parentStep].id : 0;
            const VykProperty parentTarget(VykPropertyHandle(to, parentId));
            for (VykProperty sibling = sourceOf(steps[at].id).GetSibling(); sibling.IsValid();
                 sibling = sibling.GetSibling())
                CopyChildTree(parentTarget, sibling, true);
        }
        // True even though the order was abandoned, as the rest has been walked above; false would
        // make the caller copy the whole tree again.
        return true;
    }
    return true;
}

} // namespace vyk_property_detail

// Copies what lies below source, not source's own value; CopyChildTree copies a property's value
// before calling back here for its children. Properties of destination that source lacks are left
// as they are.
void VykCopyPropertyTree(const VykProperty& destination, const VykProperty& source)
{
    if (!source.IsValid())
        return;
    // An object page copied from the class page it reads through (a reset),
    // or from another object of its class, neither defining anything itself:
    // each property's counterpart, the child its name finds, is the same id,
    // and both read one definition.
    const bool sameIds = vyk_property_detail::CopiesToSameIds(destination.GetHandle(), source.GetHandle());
    // The ordered walk covers a whole page, so it is tried from the root only. When the class page
    // has no tree order it returns false before copying anything, and the sibling walk below does
    // the work.
    if (sameIds && source.GetHandle().GetId() == 0 &&
        vyk_property_detail::CopyWholeTreeInOrder(destination, source))
        return;
    for (VykProperty child = source.GetChild(); child.IsValid(); child = child.GetSibling())
        vyk_property_detail::CopyChildTree(destination, child, sameIds);
}

// True when destination's root reads its values from the class page alone, leaving aside the
// properties listed in besideIds. classRoot must be the root of an ownerless page, and as
// CopiesToSameIds demands equal ids, destination must be a root too.
bool VykReadsOnlyFromClassPage(const VykProperty& destination, const VykProperty& classRoot, const int32_t* besideIds,
                               int besideCount)
{
    const VykPropertyHandle& to = destination.GetHandle();
    const VykPropertyHandle& from = classRoot.GetHandle();
    return from.IsValid() && from.GetId() == 0 && !from.GetPage()->GetOwner() &&
           vyk_property_detail::CopiesToSameIds(to, from) &&
           !to.GetPage()->HoldsOwnValuesBesides(besideIds, besideCount);
}

namespace vyk_property_detail {

// The last answers of ClassDefaultsReadAsThemselves by the page and its
// write stamp, which no later state of the page shares.
struct ReadsAsThemselvesMemo
{
    // An unused slot has a null page, which the page of a valid root does not match. The pointer
    // is only compared, not followed, so a slot may outlive its page.
    const VykPropertyPage* page = nullptr;
    uint64_t stamp = 0;
    bool answer = false;
};
constexpr int kReadsAsThemselvesMemos = 4;
// One set per thread, so the slots are read and replaced without a lock; another thread simply
// works the answer out for itself.
thread_local ReadsAsThemselvesMemo tReadsAsThemselves[kReadsAsThemselvesMemos];
// Slots are replaced in turn, 0, 1, 2, 3 and then 0 again, whichever was used last.
thread_local int tNextReadsAsThemselves = 0;

// Declared ahead because the caching function below calls it before its definition.
bool ClassDefaultsReadAsThemselves(const VykPropertyPage* page);

} // namespace vyk_property_detail

// Answers whether each default the class page holds would be read back unchanged, the condition
// under which ResetTyped stores nothing on a page without values of its own. The tree is walked
// once per write stamp; repeated calls are answered from the slots.
bool VykClassDefaultsReadAsThemselves(const VykProperty& classRoot)
{
    using namespace vyk_property_detail;
    const VykPropertyHandle& root = classRoot.GetHandle();
    if (!root.IsValid() || root.GetId() != 0)
        return false;
    const VykPropertyPage* page = root.GetPage();
    const uint64_t stamp = page->GetWriteStamp();
    for (const ReadsAsThemselvesMemo& memo : tReadsAsThemselves) {
        if (memo.page == page && memo.stamp == stamp)
            return memo.answer;
    }
    const bool answer = ClassDefaultsReadAsThemselves(page);
    tReadsAsThemselves[tNextReadsAsThemselves] = {page, stamp, answer};
    tNextReadsAsThemselves = (tNextReadsAsThemselves + 1) % kReadsAsThemselvesMemos;
    return answer;
}

bool vyk_property_detail::ClassDefaultsReadAsThemselves(const VykPropertyPage* page)
{
    int count = 0;
    const VykPropertyPage::TreeStep* steps = page->GetTreeOrder(&count);
    // Without a tree order the question cannot be settled, and false is the answer that promises
    // nothing.
    if (!steps)
        return false;
    // The properties a reset walks, as CopyWholeTreeInOrder walks them; a
    // type without a typed copy is left alone by the reset too.
    for (int i = 0; i < count;) {
        const VykPageEntry* entry = page->FindLocal(steps[i].id);
        const int type = entry && entry->definition ? entry->definition->GetType() : 0;
        if (type == eVykReference) {
            i = steps[i].subtreeEnd;
            continue;
        }
        // Stays true when DispatchOnType has no case for the type and the lambda does not run. The
        // result is taken from this variable because the return value of DispatchOnType would be
        // false in that case as well.
        bool plain = true;
        vyk_property_detail::DispatchOnType(type, [&]<typename T>() {
            // A property defined without a value on the class page makes the whole answer false,
            // since there is no default to read.
            plain = entry->value && vyk_property_detail::ReadsAsItself<T>(entry->value);
            return plain;
        });
        if (!plain)
            return false;
        ++i;
    }
    return true;
}
