// The public property handle: creates, finds, reads, writes and connects the
// named, typed properties of objects. It wraps a VykPropertyHandle {page, id},
// owns nothing, and tells the owning object before and after every value
// access and around every connection made through it.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykBlob.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykDistance.h"
#include "vyksdk/kernel/VykHalfFloat.h"
#include "vyksdk/kernel/VykPropertyHandle.h"
#include "vyksdk/kernel/VykType.h"

#include <cstdint>
#include <type_traits>

class VykAnimCurve;
class VykAnimCurveNode;
class VykAnimEvaluator;
class VykAnimLayer;
class VykAnimStack;
class VykCriteria;
class VykObject;
class VykProperty;
class VykPropertyValue;

// Property flag bits used by the SDK.
enum VykPropertyFlag : uint32_t {
    eVykPropertyDefined = 0x1,     // set by class property definitions
    eVykPropertyAnimatable = 0x2,
    eVykPropertyAnimated = 0x4,
    eVykPropertyFromFile = 0x8,    // created by a file reader
    eVykPropertyUserDefined = 0x10,
    eVykPropertyHidden = 0x20,
    eVykPropertyNotSavable = 0x40,
};

// What an owner is told through VykObject::PropertyNotify.
enum class VykPropertyNotifyType : int32_t {
    SetRequest = 0, // before a write; false vetoes it
    Set = 1,        // after a value was stored
    GetRequest = 2, // before a read; false vetoes it
};

// Phases of a connection change told through VykObject::ConnectNotify; the
// two request phases may veto.
enum class VykConnectPhase : int32_t {
    ConnectRequest = 0,
    BeforeConnect = 1,
    Connected = 2,
    DisconnectRequest = 3,
    BeforeDisconnect = 4,
    Disconnected = 5,
};

// The record handed to both owners of a connection being made or removed.
// direction is 0 when the operation was called on the destination, 1 when on
// the source; src and dst always name the source and the destination.
struct VykConnectEvent {
    VykConnectPhase phase;
    int32_t direction;
    VykProperty* src;
    VykProperty* dst;
};

// The base type code that a C++ value type is stored and converted as; 0 for
// types that have none.
template <typename T>
constexpr int32_t VykPropertyTypeCode()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) return 9;
    else if constexpr (std::is_same_v<U, int8_t> || std::is_same_v<U, char>) return 1;
    else if constexpr (std::is_same_v<U, uint8_t>) return 2;
    else if constexpr (std::is_same_v<U, int16_t>) return 3;
    else if constexpr (std::is_same_v<U, uint16_t>) return 4;
    else if constexpr (std::is_same_v<U, uint32_t>) return 5;
    else if constexpr (std::is_same_v<U, int64_t> || std::is_same_v<U, long long>) return 6;
    else if constexpr (std::is_same_v<U, uint64_t> || std::is_same_v<U, unsigned long long>) return 7;
    else if constexpr (std::is_same_v<U, VykHalfFloat>) return 8;
    else if constexpr (std::is_same_v<U, int32_t>) return 10;
    else if constexpr (std::is_same_v<U, float>) return 11;
    else if constexpr (std::is_same_v<U, double>) return 12;
    else if constexpr (std::is_same_v<U, VykDouble2>) return 13;
    else if constexpr (std::is_same_v<U, VykDouble3>) return 14;
    else if constexpr (std::is_same_v<U, VykDouble4> || std::is_same_v<U, VykVector4>) return 15;
    else if constexpr (std::is_same_v<U, VykDouble4x4>) return 16;
    else if constexpr (std::is_same_v<U, VykString>) return 18;
    else if constexpr (std::is_same_v<U, VykTime>) return 19;
    else if constexpr (std::is_same_v<U, VykBlob>) return 21;
    else if constexpr (std::is_same_v<U, VykDistance>) return 22;
    else if constexpr (std::is_same_v<U, VykDateTime>) return 23;
    else return 0;
}

template <typename T>
concept VykPropertyValueType = VykPropertyTypeCode<T>() != 0;

// The type a public connect stores: bit 1 when bits 0 and 1 are clear, bit 2
// when bits 2 to 4 are clear, so 0 becomes 6.
constexpr int32_t VykNormaliseConnectionType(int32_t type)
{
    if ((type & 0x3) == 0)
        type += 2;
    if ((type & 0x1c) == 0)
        type += 4;
    return type;
}

class VykProperty
{
public:
    VykProperty() = default;
    VykProperty(const VykPropertyHandle& handle) : mHandle(handle) {}

    bool operator==(const VykProperty& other) const { return mHandle == other.mHandle; }
    bool operator!=(const VykProperty& other) const { return !(mHandle == other.mHandle); }
    // By page address, then by id.
    bool operator<(const VykProperty& other) const { return mHandle < other.mHandle; }
    bool operator>(const VykProperty& other) const { return other.mHandle < mHandle; }

    bool IsValid() const { return mHandle.IsValid(); }
    // The object owning the page; null for pages no object owns.
    VykObject* GetOwner() const;
    const VykPropertyHandle& GetHandle() const { return mHandle; }

    // ---- Creation and destruction
    // A child of parent with a fresh default value of the data type; the label
    // is set when given.
    static VykProperty Create(const VykProperty& parent, const char* name, const VykDataType& dataType,
                              const char* label = nullptr);
    // With checkExisting, an existing child of that exact name is returned
    // unchanged (whatever its type) and *outFound set to true.
    static VykProperty CreateChild(const VykProperty& parent, const VykDataType& dataType, const char* name,
                                   const char* label = nullptr, bool checkExisting = true,
                                   bool* outFound = nullptr);
    // CreateChild under the object's root; a null object gives an invalid property.
    static VykProperty CreateOnObject(VykObject* object, const VykDataType& dataType, const char* name,
                                      const char* label = nullptr, bool checkExisting = true,
                                      bool* outFound = nullptr);
    // A child with source's name, data type, label, limits, flags and enum names.
    static VykProperty CreateFrom(const VykProperty& parent, const VykProperty& source, bool checkExisting);
    static VykProperty CreateFromOnObject(VykObject* object, const VykProperty& source, bool checkExisting);

    // The step by which a class's DefineProperties defines one property: the
    // root's child of that name is reused or created; the default (a value of
    // defaultType) is written when forceSet is true or the property is new;
    // then flag bit 1 is set. A null default (a compound that holds no value,
    // or a reference) skips the write and the flag. *outCreated tells whether
    // the property is new.
    static VykProperty DefineOnObject(VykObject* object, const VykDataType& dataType, const char* name,
                                      const void* defaultValue, VykType defaultType, bool forceSet,
                                      bool* outCreated = nullptr);
    template <VykPropertyValueType T>
    static VykProperty DefineOnObject(VykObject* object, const VykDataType& dataType, const char* name,
                                      const T& defaultValue, bool forceSet)
    {
        return DefineOnObject(object, dataType, name, &defaultValue,
                              static_cast<VykType>(VykPropertyTypeCode<T>()), forceSet);
    }
    static VykProperty DefineOnObject(VykObject* object, const VykDataType& dataType, const char* name,
                                      const char* defaultText, bool forceSet);

    // Disconnects everything (with the owners told), then removes the property
    // from its page; children stay. The handle becomes invalid. True when
    // something was removed.
    bool Destroy();
    // Destroys the children first, recursively.
    bool DestroyRecursively();
    // Destroys every child recursively; always returns false.
    bool DestroyChildren();

    // ---- Navigation and lookup (invalid property when nothing is found)
    VykProperty GetParent() const;
    VykProperty GetChild() const;
    VykProperty GetSibling() const;
    VykProperty GetFirstDescendent() const;
    VykProperty GetNextDescendent(const VykProperty& descendent) const;
    VykProperty Find(const char* name, bool caseSensitive = true) const;
    VykProperty Find(const char* name, const VykDataType& dataType, bool caseSensitive = true) const;
    // A descendant reached by a path cut at any of the separator characters.
    VykProperty FindHierarchical(const char* path, const char* separators = "|", bool caseSensitive = true) const;

    // ---- Names and definition attributes
    // For a page root, the owner's name; "" for an invalid property.
    const char* GetName() const;
    VykString GetNameString() const;
    // Names from the topmost property below the object root down to this one,
    // joined by "|".
    VykString GetHierarchicalName() const;
    VykString GetLabel(bool returnNameIfEmpty = true) const;
    bool SetLabel(const char* label);
    VykDataType GetPropertyDataType() const;
    // The base type code of the definition; 0 for an invalid property.
    VykType GetPropertyType() const;
    bool SetUserTag(int32_t tag);
    int32_t GetUserTag() const;
    bool SetUserData(void* data);
    void* GetUserData() const;

    // ---- Animation links (built with the animation classes)
    // Null without owner; the owner's scene evaluator, else the manager's default one.
    VykAnimEvaluator* GetAnimationEvaluator() const;
    // The evaluator's value of this property at time (owned by the evaluator);
    // null without owner or evaluator.
    VykPropertyValue* Evaluate(const VykTime& time, bool forceEval = false) const;
    // The curve node in the current layer: the owner when it is a layer, else
    // the first layer of the scene's active stack (or of its first stack).
    VykAnimCurveNode* GetCurveNode(bool create = false) const;
    // The curve node in the first layer of stack (the scene's first stack when null).
    VykAnimCurveNode* GetCurveNodeOfStack(VykAnimStack* stack, bool create = false) const;
    // The evaluator's curve node of this property in layer; made in the layer
    // when there is none and create is set.
    VykAnimCurveNode* GetCurveNodeOfLayer(VykAnimLayer* layer, bool create = false) const;
    VykAnimCurveNode* CreateCurveNode(VykAnimLayer* layer) const;
    // The first curve of the channel of the curve node of layer; made when
    // create is set. Null for a null layer or an empty node name.
    VykAnimCurve* GetCurve(VykAnimLayer* layer, const char* nodeName, const char* channelName = nullptr,
                           bool create = false) const;
    // Whether the curve node of layer (the current layer for null) has keys.
    bool IsAnimated(VykAnimLayer* layer = nullptr) const;

    // ---- Values
    // Writes a value given in base type `type`, telling the owner before and
    // after. True when stored and not vetoed; under checkInherited a value
    // equal to the inherited one stores nothing and gives false.
    bool Set(const void* value, VykType type, bool checkInherited = true);
    template <VykPropertyValueType T>
    bool Set(const T& value, bool checkInherited = true)
    {
        return Set(&value, static_cast<VykType>(VykPropertyTypeCode<T>()), checkInherited);
    }
    // A C text is written as a string value.
    bool Set(const char* text, bool checkInherited = true);
    // Reads the effective value converted to `type`; false (out untouched)
    // when vetoed, invalid, without value or not convertible.
    bool Get(void* out, VykType type) const;
    template <VykPropertyValueType T>
    bool Get(T& out) const
    {
        return Get(&out, static_cast<VykType>(VykPropertyTypeCode<T>()));
    }
    // Set with type int and the inherited check: the form for int and enum values.
    bool SetInt(int32_t value);

    // Typed getters: the type's default when vetoed or not convertible.
    int8_t GetChar() const;
    uint8_t GetUChar() const;
    int16_t GetShort() const;
    uint16_t GetUShort() const;
    uint32_t GetUInt() const;
    int64_t GetInt64() const;
    uint64_t GetUInt64() const;
    VykHalfFloat GetHalfFloat() const;
    bool GetBool() const;
    int32_t GetInt() const;
    float GetFloat() const;
    double GetDouble() const;
    VykDouble2 GetDouble2() const;
    VykDouble3 GetDouble3() const;
    VykDouble4 GetDouble4() const;
    VykDouble4x4 GetMatrix() const;
    VykString GetString() const;
    VykTime GetTime() const;
    VykBlob GetBlob() const;
    VykDistance GetDistance() const;
    VykDateTime GetDateTime() const;

    // The owner's answer to a set request, set or get request; true without an
    // owner or while the owner is not yet constructed.
    bool NotifySetRequest() const;
    bool NotifySet() const;
    bool NotifyGetRequest() const;

    // Copies the value of a property of the same base type.
    bool CopyValue(const VykProperty& source);
    // Value equality, reading other converted into this property's base type.
    bool CompareValue(const VykProperty& other) const;
    // 0 when the value is this page's own, 1 when inherited.
    int GetValueInheritType() const;
    // 0 makes the value local, 1 drops the local value; other types are refused.
    bool SetValueInheritType(int type);
    // True when a page below the top of the chain holds the value.
    bool IsModified() const;
    // True when the effective value is a class default.
    bool HasDefaultValue() const;

    // ---- Flags
    bool ModifyFlag(uint32_t bit, bool value);
    bool GetFlag(uint32_t bit) const;
    uint32_t GetFlags() const;
    int GetFlagInheritType(uint32_t bit) const;
    bool SetFlagInheritType(uint32_t bit, int type);
    bool IsFlagModified(uint32_t bit) const;

    // ---- Limits (kept, never applied by Set)
    bool SupportsLimits() const;
    bool SetMinLimit(double value);
    bool SetMaxLimit(double value);
    bool HasMinLimit() const;
    bool HasMaxLimit() const;
    // 0.0 when no limit is stored.
    double GetMinLimit() const;
    double GetMaxLimit() const;
    bool SetLimits(double minimum, double maximum);

    // ---- Enum value names (base types 17 and -17 only)
    int AddEnumValue(const char* text);
    // AddEnumValue of each of count names in order, in time linear in the names.
    void AddEnumValues(const char* const* texts, int count);
    void InsertEnumValue(int index, const char* text);
    void SetEnumValue(int index, const char* text);
    void RemoveEnumValue(int index);
    int GetEnumCount() const;
    // Null outside the list or for a non-enum property.
    const char* GetEnumValue(int index) const;

    // ---- Connections. type is normalised before it is stored (0 becomes 6).
    bool ConnectSrc(const VykProperty& source, int32_t type = 0);
    bool ConnectDst(const VykProperty& destination, int32_t type = 0);
    bool DisconnectSrc(const VykProperty& source);
    bool DisconnectDst(const VykProperty& destination);
    // Last first; true only when every removal succeeded.
    bool DisconnectAllSrc();
    bool DisconnectAllDst();
    bool DisconnectAllSrcByCriteria(const VykCriteria& criteria);
    bool DisconnectAllDstByCriteria(const VykCriteria& criteria);
    bool IsConnectedSrc(const VykProperty& source) const;
    bool IsConnectedDst(const VykProperty& destination) const;
    int GetSrcCount() const;
    int GetSrcCount(const VykCriteria& criteria) const;
    int GetDstCount() const;
    int GetDstCount(const VykCriteria& criteria) const;
    VykProperty GetSrc(int index) const;
    VykProperty GetSrc(const VykCriteria& criteria, int index) const;
    VykProperty GetDst(int index) const;
    VykProperty GetDst(const VykCriteria& criteria, int index) const;
    // The first connected property at or after startIndex (in the criteria's
    // list) whose name equals name exactly.
    VykProperty FindSrc(const VykCriteria& criteria, const char* name, int startIndex = 0) const;
    VykProperty FindDst(const VykCriteria& criteria, const char* name, int startIndex = 0) const;

    // Object forms: the object's root property; false/0/null for a null object.
    bool ConnectSrcObject(VykObject* object, int32_t type = 0);
    bool ConnectDstObject(VykObject* object, int32_t type = 0);
    bool DisconnectSrcObject(VykObject* object);
    bool DisconnectDstObject(VykObject* object);
    bool IsConnectedSrcObject(const VykObject* object) const;
    bool IsConnectedDstObject(const VykObject* object) const;
    bool DisconnectAllSrcObject();
    bool DisconnectAllDstObject();
    bool DisconnectAllSrcObjectByCriteria(const VykCriteria& criteria);
    bool DisconnectAllDstObjectByCriteria(const VykCriteria& criteria);
    int GetSrcObjectCount() const;
    int GetDstObjectCount() const;
    int GetSrcObjectCountByCriteria(const VykCriteria& criteria) const;
    int GetDstObjectCountByCriteria(const VykCriteria& criteria) const;
    // Whether GetDstObjectCountByCriteria would exceed limit; counts no further.
    bool HasMoreDstObjectsThan(const VykCriteria& criteria, int limit) const;
    VykObject* GetSrcObject(int index = 0) const;
    VykObject* GetDstObject(int index = 0) const;
    VykObject* GetSrcObjectByCriteria(const VykCriteria& criteria, int index = 0) const;
    VykObject* GetDstObjectByCriteria(const VykCriteria& criteria, int index = 0) const;
    VykObject* FindSrcObject(const char* name, int startIndex = 0) const;
    VykObject* FindDstObject(const char* name, int startIndex = 0) const;
    VykObject* FindSrcObjectByCriteria(const VykCriteria& criteria, const char* name, int startIndex = 0) const;
    VykObject* FindDstObjectByCriteria(const VykCriteria& criteria, const char* name, int startIndex = 0) const;

    // Property forms: connected properties that are not object roots.
    bool ConnectSrcProperty(const VykProperty& property);
    bool ConnectDstProperty(const VykProperty& property);
    bool IsConnectedSrcProperty(const VykProperty& property) const;
    bool IsConnectedDstProperty(const VykProperty& property) const;
    bool DisconnectSrcProperty(const VykProperty& property);
    bool DisconnectDstProperty(const VykProperty& property);
    int GetSrcPropertyCount() const;
    int GetDstPropertyCount() const;
    VykProperty GetSrcProperty(int index = 0) const;
    VykProperty GetDstProperty(int index = 0) const;
    VykProperty FindSrcProperty(const char* name, int startIndex = 0) const;
    VykProperty FindDstProperty(const char* name, int startIndex = 0) const;

    // Drops the filtered views of the property's connection point.
    void ClearConnectionCache();

private:
    bool Notify(VykPropertyNotifyType type) const;
    bool ConnectWithNotify(const VykProperty& source, const VykProperty& destination, int32_t type,
                           int32_t direction);
    bool DisconnectWithNotify(const VykProperty& source, const VykProperty& destination, int32_t direction);
    bool DisconnectAllWithCriteria(const VykCriteria* criteria, bool sources);
    VykObject* FindObjectWithCriteria(const VykCriteria& criteria, const char* name, int startIndex,
                                      bool sources) const;

    VykPropertyHandle mHandle;
};

static_assert(sizeof(VykProperty) == 16, "VykProperty is a {page, id} handle");

// Copies every child of source (except reference-typed ones) into destination,
// creating missing children, recursively.
void VykCopyPropertyTree(const VykProperty& destination, const VykProperty& source);

// Whether destination, an object's root, reads every definition and value
// from classRoot, its class page's root: its own entries hold no definition,
// and no value besides those at the besideCount property ids given.
bool VykReadsOnlyFromClassPage(const VykProperty& destination, const VykProperty& classRoot,
                               const int32_t* besideIds = nullptr, int besideCount = 0);
// Whether every value a reset copies from classRoot (a class page's root)
// reads as its own type and equals itself: a reset of an object page that
// reads only from it then stores nothing and only tells the set requests.
bool VykClassDefaultsReadAsThemselves(const VykProperty& classRoot);
