#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include "vyksdk/kernel/VykConvertValue.h"
#include "vyksdk/kernel/VykDefineTableLookup.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <algorithm>
#include <array>

namespace vyk_node_properties_detail {

using Type = VykStandardDataType;
using Kind = VykNodeDefaultKind;

const char* const kQuaternionModes[] = {"OFF", "Classic", "Auto", "Slerp", "Squad", nullptr};
const char* const kRotationOrders[] = {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ",
                                       "Euler ZXY", "Euler ZYX", "Spheric XYZ", nullptr};
const char* const kInheritTypes[] = {"RrSs", "RSrs", "Rrs", nullptr};

constexpr uint32_t kDefined = eVykPropertyDefined;
constexpr uint32_t kAnimatable = eVykPropertyDefined | eVykPropertyAnimatable;

// The node's properties in definition order; VykNodeProperty indexes it.
const VykNodePropertyRow kRows[] = {
    {"QuaternionInterpolate", Type::Enum, Kind::Integer, {0, 0, 0}, kDefined, kQuaternionModes},
    {"RotationOffset", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"RotationPivot", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"ScalingOffset", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"ScalingPivot", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"TranslationActive", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"TranslationMin", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"TranslationMax", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"TranslationMinX", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"TranslationMinY", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"TranslationMinZ", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"TranslationMaxX", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"TranslationMaxY", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"TranslationMaxZ", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"RotationOrder", Type::Enum, Kind::Integer, {0, 0, 0}, kDefined, kRotationOrders},
    {"RotationSpaceForLimitOnly", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"RotationStiffnessX", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"RotationStiffnessY", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"RotationStiffnessZ", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"AxisLen", Type::Number, Kind::Number, {10.0, 0, 0}, kDefined, nullptr},
    {"PreRotation", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"PostRotation", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"RotationActive", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"RotationMin", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"RotationMax", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"RotationMinX", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"RotationMinY", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"RotationMinZ", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"RotationMaxX", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"RotationMaxY", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"RotationMaxZ", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"InheritType", Type::Enum, Kind::Integer, {0, 0, 0}, kDefined, kInheritTypes},
    {"ScalingActive", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"ScalingMin", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"ScalingMax", Type::Vector, Kind::Vector, {1, 1, 1}, kDefined, nullptr},
    {"ScalingMinX", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"ScalingMinY", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"ScalingMinZ", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"ScalingMaxX", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"ScalingMaxY", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"ScalingMaxZ", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"GeometricTranslation", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"GeometricRotation", Type::Vector, Kind::Vector, {0, 0, 0}, kDefined, nullptr},
    {"GeometricScaling", Type::Vector, Kind::Vector, {1, 1, 1}, kDefined, nullptr},
    {"MinDampRangeX", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MinDampRangeY", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MinDampRangeZ", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MaxDampRangeX", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MaxDampRangeY", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MaxDampRangeZ", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MinDampStrengthX", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MinDampStrengthY", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MinDampStrengthZ", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MaxDampStrengthX", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MaxDampStrengthY", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"MaxDampStrengthZ", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"PreferedAngleX", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"PreferedAngleY", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"PreferedAngleZ", Type::Number, Kind::Number, {0, 0, 0}, kDefined, nullptr},
    {"LookAtProperty", Type::Object, Kind::Object, {0, 0, 0}, kDefined, nullptr},
    {"UpVectorProperty", Type::Object, Kind::Object, {0, 0, 0}, kDefined, nullptr},
    {"Show", Type::Bool, Kind::Bool, {1, 0, 0}, kDefined, nullptr},
    {"NegativePercentShapeSupport", Type::Bool, Kind::Bool, {1, 0, 0}, kDefined, nullptr},
    {"DefaultAttributeIndex", Type::Integer, Kind::Integer, {-1, 0, 0}, kDefined, nullptr},
    {"Freeze", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"LODBox", Type::Bool, Kind::Bool, {0, 0, 0}, kDefined, nullptr},
    {"Lcl Translation", Type::LclTranslation, Kind::Vector, {0, 0, 0}, kAnimatable, nullptr},
    {"Lcl Rotation", Type::LclRotation, Kind::Vector, {0, 0, 0}, kAnimatable, nullptr},
    {"Lcl Scaling", Type::LclScaling, Kind::Vector, {1, 1, 1}, kAnimatable, nullptr},
    {"Visibility", Type::Visibility, Kind::Number, {1.0, 0, 0}, kAnimatable, nullptr},
    {"Visibility Inheritance", Type::VisibilityInheritance, Kind::Bool, {1, 0, 0}, kDefined, nullptr},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kVykNodePropertyCount, "one row per node property");

// Writes a row's default without the inherited-value check.
void StoreDefault(VykProperty& property, const VykNodePropertyRow& row)
{
    switch (row.kind) {
    case Kind::Bool: {
        const bool value = row.value[0] != 0.0;
        property.Set(value, false);
        break;
    }
    case Kind::Integer: {
        const int32_t value = static_cast<int32_t>(row.value[0]);
        property.Set(value, false);
        break;
    }
    case Kind::Number:
        property.Set(row.value[0], false);
        break;
    case Kind::Vector:
        property.Set(VykDouble3(row.value[0], row.value[1], row.value[2]), false);
        break;
    case Kind::Object:
        // No object: every source goes, and the (empty) value becomes local.
        if (!property.NotifySetRequest())
            break;
        property.DisconnectAllSrcObject();
        property.SetValueInheritType(0);
        property.NotifySet();
        break;
    }
}

// The properties of one limit kind, in the order the copies walk them.
struct LimitProperties {
    VykNodeProperty active;
    VykNodeProperty minX, minY, minZ, min;
    VykNodeProperty maxX, maxY, maxZ, max;
};

const LimitProperties kLimitKinds[3] = {
    {VykNodeProperty::TranslationActive, VykNodeProperty::TranslationMinX, VykNodeProperty::TranslationMinY,
     VykNodeProperty::TranslationMinZ, VykNodeProperty::TranslationMin, VykNodeProperty::TranslationMaxX,
     VykNodeProperty::TranslationMaxY, VykNodeProperty::TranslationMaxZ, VykNodeProperty::TranslationMax},
    {VykNodeProperty::RotationActive, VykNodeProperty::RotationMinX, VykNodeProperty::RotationMinY,
     VykNodeProperty::RotationMinZ, VykNodeProperty::RotationMin, VykNodeProperty::RotationMaxX,
     VykNodeProperty::RotationMaxY, VykNodeProperty::RotationMaxZ, VykNodeProperty::RotationMax},
    {VykNodeProperty::ScalingActive, VykNodeProperty::ScalingMinX, VykNodeProperty::ScalingMinY,
     VykNodeProperty::ScalingMinZ, VykNodeProperty::ScalingMin, VykNodeProperty::ScalingMaxX,
     VykNodeProperty::ScalingMaxY, VykNodeProperty::ScalingMaxZ, VykNodeProperty::ScalingMax},
};

// The properties UpdatePropertiesFromPivotsAndLimits writes: the pivot set's
// vectors, its order, limit-only flag and quaternion mode, and nine per limit kind.
constexpr int kUpdatedRowCount = kVykPivotVectorCount + 3 + 3 * 9;

// A limit record for reading: a transform holding none reads the defaults.
const VykLimits& LimitsOfKind(const VykTransform& transform, int kind)
{
    if (kind == 0)
        return transform.GetTranslationLimits();
    if (kind == 1)
        return transform.GetRotationLimits();
    return transform.GetScalingLimits();
}

VykLimits& LimitsOfKind(VykTransform& transform, int kind)
{
    if (kind == 0)
        return transform.GetTranslationLimits();
    if (kind == 1)
        return transform.GetRotationLimits();
    return transform.GetScalingLimits();
}

// The pivot-set vectors with their properties, in the order the copies store them.
struct PivotProperty {
    VykPivotVector vector;
    VykNodeProperty property;
};

const PivotProperty kPivotProperties[kVykPivotVectorCount] = {
    {VykPivotVector::RotationOffset, VykNodeProperty::RotationOffset},
    {VykPivotVector::RotationPivot, VykNodeProperty::RotationPivot},
    {VykPivotVector::PreRotation, VykNodeProperty::PreRotation},
    {VykPivotVector::PostRotation, VykNodeProperty::PostRotation},
    {VykPivotVector::ScalingOffset, VykNodeProperty::ScalingOffset},
    {VykPivotVector::ScalingPivot, VykNodeProperty::ScalingPivot},
    {VykPivotVector::GeometricTranslation, VykNodeProperty::GeometricTranslation},
    {VykPivotVector::GeometricRotation, VykNodeProperty::GeometricRotation},
    {VykPivotVector::GeometricScaling, VykNodeProperty::GeometricScaling},
};

const VykNodeProperty kTriples[][3] = {
    {VykNodeProperty::RotationStiffnessX, VykNodeProperty::RotationStiffnessY, VykNodeProperty::RotationStiffnessZ},
    {VykNodeProperty::MinDampRangeX, VykNodeProperty::MinDampRangeY, VykNodeProperty::MinDampRangeZ},
    {VykNodeProperty::MaxDampRangeX, VykNodeProperty::MaxDampRangeY, VykNodeProperty::MaxDampRangeZ},
    {VykNodeProperty::MinDampStrengthX, VykNodeProperty::MinDampStrengthY, VykNodeProperty::MinDampStrengthZ},
    {VykNodeProperty::MaxDampStrengthX, VykNodeProperty::MaxDampStrengthY, VykNodeProperty::MaxDampStrengthZ},
    {VykNodeProperty::PreferedAngleX, VykNodeProperty::PreferedAngleY, VykNodeProperty::PreferedAngleZ},
};

VykDouble3 ToDouble3(const VykVector4& value)
{
    return VykDouble3(value.X(), value.Y(), value.Z());
}

// Whether the held value equals the value of the type: compared as it
// stands when of that type, as the int an enum holds for an int; false when
// the types differ otherwise (the caller then leaves it to a full write).
bool HeldEquals(const VykPropertyValue& held, const void* value, int type)
{
    if (held.GetType() == type)
        return VykValuesEqualInline(held.GetValue(), value, type);
    int32_t number = 0;
    return type == eVykInt && held.Get(&number, eVykInt) && number == *static_cast<const int32_t*>(value);
}

// Whether the vector is the row's default.
bool IsRowDefault(VykNodeProperty which, const VykVector4& v)
{
    const double* value = kRows[static_cast<int>(which)].value;
    return v.X() == value[0] && v.Y() == value[1] && v.Z() == value[2];
}

// Whether the pivot vectors never stored read as their properties' defaults:
// each entry of kPivotProperties, and all of them. Made on first use.
struct UnstoredVectors {
    std::array<bool, kVykPivotVectorCount> atRowDefault{};
    bool everyAtRowDefault = true;
};

const UnstoredVectors& GetUnstoredVectors()
{
    static const UnstoredVectors unstored = [] {
        UnstoredVectors made;
        for (int i = 0; i < kVykPivotVectorCount; ++i) {
            made.atRowDefault[i] =
                IsRowDefault(kPivotProperties[i].property, VykNodePivots::GetDefaultVector(kPivotProperties[i].vector));
            made.everyAtRowDefault = made.everyAtRowDefault && made.atRowDefault[i];
        }
        return made;
    }();
    return unstored;
}

// A value as the node's writes give it: its type and bytes (type 0: none).
struct TypedValue {
    TypedValue() = default;
    explicit TypedValue(bool value) : type(eVykBool), flag(value) {}
    explicit TypedValue(int32_t value) : type(eVykInt), integer(value) {}
    explicit TypedValue(double value) : type(eVykDouble), number(value) {}
    explicit TypedValue(const VykDouble3& value) : type(eVykDouble3), vector(value) {}

    // A row's value given as doubles (a flag or an int in x); no value for
    // an object row.
    static TypedValue Of(const VykNodePropertyRow& row, const double (&value)[3])
    {
        switch (row.kind) {
        case Kind::Bool: return TypedValue(value[0] != 0.0);
        case Kind::Integer: return TypedValue(static_cast<int32_t>(value[0]));
        case Kind::Number: return TypedValue(value[0]);
        case Kind::Vector: return TypedValue(VykDouble3(value[0], value[1], value[2]));
        case Kind::Object: break;
        }
        return TypedValue();
    }

    const void* Get() const
    {
        switch (type) {
        case eVykBool: return &flag;
        case eVykInt: return &integer;
        case eVykDouble: return &number;
        case eVykDouble3: return &vector;
        default: return nullptr;
        }
    }

    int type = 0;
    bool flag = false;
    int32_t integer = 0;
    double number = 0.0;
    VykDouble3 vector;
};

// Whether a value given as doubles (a flag or an int in x) is the row's
// default, as the row's writes would compare it.
bool EqualsRowDefault(const VykNodePropertyRow& row, const double (&value)[3])
{
    if (row.kind == Kind::Vector)
        return value[0] == row.value[0] && value[1] == row.value[1] && value[2] == row.value[2];
    return value[0] == row.value[0];
}

// The class root page a node page reads through a shared id table; null
// for any other page.
VykPropertyPage* ClassRootPage(const VykPropertyPage* nodePage, const int32_t* sharedIds)
{
    VykPropertyPage* classPage = nodePage ? nodePage->GetInstancedFrom() : nullptr;
    return classPage && !classPage->GetInstancedFrom() && sharedIds ? classPage : nullptr;
}

// The class page, its write stamp (no two pages share one) and the shared id
// table that what a thread keeps of a class page was found for.
struct ClassPageState {
    const VykPropertyPage* page = nullptr;
    uint64_t stamp = 0;
    const int32_t* ids = nullptr;

    // False when the state is that of the page and table already; else
    // takes theirs, for the caller to find its answers again.
    bool Renew(const VykPropertyPage* classPage, const int32_t* sharedIds)
    {
        if (page == classPage && stamp == classPage->GetWriteStamp() && ids == sharedIds)
            return false;
        page = classPage;
        stamp = classPage->GetWriteStamp();
        ids = sharedIds;
        return true;
    }
};

// What one class page tells the node writes, as last found on this thread
// for a class page state: the rows whose value it holds at the table's
// default, and the ids of the rows UpdatePropertiesFromPivotsAndLimits does
// not write.
struct ClassDefaults {
    ClassPageState state;
    uint64_t rows[2] = {0, 0};
    // Whether every row UpdatePropertiesFromPivotsAndLimits writes is at its default.
    bool allUpdatedAtDefault = false;
    // The rows that most often hold a value of their own come first, so
    // that a look for other own values finds them early.
    int32_t notUpdated[kVykNodePropertyCount];
    int notUpdatedCount = 0;

    bool AtDefault(int row) const { return (rows[row / 64] >> (row % 64)) & 1; }
};

// The rows a node most often holds a value of its own for, beyond those
// UpdatePropertiesFromPivotsAndLimits writes.
const VykNodeProperty kOftenOwn[] = {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation,
                                     VykNodeProperty::LclScaling,     VykNodeProperty::InheritType,
                                     VykNodeProperty::DefaultAttributeIndex, VykNodeProperty::Visibility};

bool IsUpdatedRow(int row)
{
    for (const PivotProperty& entry : kPivotProperties) {
        if (static_cast<int>(entry.property) == row)
            return true;
    }
    for (const LimitProperties& names : kLimitKinds) {
        for (VykNodeProperty which : {names.active, names.minX, names.minY, names.minZ, names.min, names.maxX,
                                      names.maxY, names.maxZ, names.max}) {
            if (static_cast<int>(which) == row)
                return true;
        }
    }
    return row == static_cast<int>(VykNodeProperty::RotationOrder) ||
           row == static_cast<int>(VykNodeProperty::RotationSpaceForLimitOnly) ||
           row == static_cast<int>(VykNodeProperty::QuaternionInterpolate);
}

// The class page's answers for a node page reading a class root page
// through a shared id table; null otherwise.
const ClassDefaults* FindClassDefaults(const VykPropertyPage* nodePage, const int32_t* sharedIds)
{
    static_assert(kVykNodePropertyCount <= 128, "two words of row bits");
    const VykPropertyPage* classPage = ClassRootPage(nodePage, sharedIds);
    if (!classPage)
        return nullptr;
    thread_local ClassDefaults known;
    if (!known.state.Renew(classPage, sharedIds))
        return &known;
    known.rows[0] = known.rows[1] = 0;
    known.allUpdatedAtDefault = true;
    known.notUpdatedCount = 0;
    const auto often = [](int row) {
        return std::find(std::begin(kOftenOwn), std::end(kOftenOwn), static_cast<VykNodeProperty>(row)) !=
               std::end(kOftenOwn);
    };
    for (VykNodeProperty which : kOftenOwn) {
        if (sharedIds[static_cast<int>(which)] >= 0)
            known.notUpdated[known.notUpdatedCount++] = sharedIds[static_cast<int>(which)];
    }
    for (int row = 0; row < kVykNodePropertyCount; ++row) {
        const bool updated = IsUpdatedRow(row);
        if (!updated && sharedIds[row] >= 0 && !often(row))
            known.notUpdated[known.notUpdatedCount++] = sharedIds[row];
        const TypedValue typed = TypedValue::Of(kRows[row], kRows[row].value);
        const VykPropertyValue* held = sharedIds[row] < 0 ? nullptr : classPage->FindValue(sharedIds[row]);
        if (typed.Get() && held && HeldEquals(*held, typed.Get(), typed.type))
            known.rows[row / 64] |= uint64_t(1) << (row % 64);
        else if (updated)
            known.allUpdatedAtDefault = false;
    }
    return &known;
}

// Whether a write of the value with the inherited-value check would store
// nothing: the property's page holds no value of its own for it, and the
// page it reads from supplies one equal to the value. A write that would
// drop or rewrite an own value is left to VykProperty::Set, which tells the
// owner.
bool WriteStoresNothing(const VykProperty& property, const TypedValue& value)
{
    const VykPropertyHandle& handle = property.GetHandle();
    const VykPropertyPage* page = handle.GetPage();
    const VykPageEntry* own = page->FindLocal(handle.GetId());
    if (own && own->value)
        return false;
    const VykPropertyPage* from = page->GetInstancedFrom();
    const VykPropertyValue* inherited = from ? from->FindValue(handle.GetId()) : nullptr;
    return inherited && HeldEquals(*inherited, value.Get(), value.type);
}

// Whether a write of the value with the inherited-value check would store
// the very value the property holds as its own already (one the page it
// reads from does not supply, which the write would drop instead). Only its
// notifications would tell it happened.
bool WriteRestoresOwnValue(const VykProperty& property, const TypedValue& value)
{
    const VykPropertyHandle& handle = property.GetHandle();
    const VykPropertyPage* page = handle.GetPage();
    const VykPageEntry* own = page->FindLocal(handle.GetId());
    if (!own || !own->value || !HeldEquals(*own->value, value.Get(), value.type))
        return false;
    const VykPropertyPage* from = page->GetInstancedFrom();
    const VykPropertyValue* inherited = from ? from->FindValue(handle.GetId()) : nullptr;
    return !inherited || !HeldEquals(*inherited, value.Get(), value.type);
}

// A collected row's value as CollectPivotAndLimitValues hands it over: a
// vector as it is, a flag or an int in x. read(out, type) reads the value
// as that type into out, leaving it as it is when there is none.
template <typename Read>
VykDouble3 CollectedValue(int type, const Read& read)
{
    if (type == eVykDouble3) {
        VykDouble3 vector{};
        read(&vector, eVykDouble3);
        return vector;
    }
    if (type == eVykBool) {
        bool flag{};
        read(&flag, eVykBool);
        return VykDouble3(flag ? 1.0 : 0.0, 0.0, 0.0);
    }
    int32_t integer{};
    read(&integer, eVykInt);
    return VykDouble3(integer, 0.0, 0.0);
}

// Every row's collected value as one class root page holds it, as last
// found on this thread for a class page state: what a node reading that
// page reads of a row it holds no entry for.
struct ClassCollectedValues {
    ClassPageState state;
    VykDouble3 values[kVykNodePropertyCount];
};

// The class page's values for a node page reading a class root page through
// a shared id table; null otherwise.
const ClassCollectedValues* FindClassCollectedValues(const VykPropertyPage* nodePage, const int32_t* sharedIds)
{
    VykPropertyPage* classPage = ClassRootPage(nodePage, sharedIds);
    if (!classPage)
        return nullptr;
    thread_local ClassCollectedValues known;
    if (!known.state.Renew(classPage, sharedIds))
        return &known;
    for (int row = 0; row < kVykNodePropertyCount; ++row) {
        const int32_t id = sharedIds[row];
        if (id < 0)
            continue;
        const VykPropertyValue* held = classPage->FindValue(id);
        known.values[row] = CollectedValue(VykPropertyHandle(classPage, id).GetType(), [&](void* out, int type) {
            if (held)
                held->Get(out, type);
        });
    }
    return &known;
}

VykVector4 ReadVector(const VykProperty& property)
{
    const VykDouble3 value = property.GetDouble3();
    return {value[0], value[1], value[2], 0.0};
}

bool SameXYZ(const VykVector4& a, const VykVector4& b)
{
    return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z();
}

} // namespace vyk_node_properties_detail

const VykNodePropertyRow& VykGetNodePropertyRow(VykNodeProperty which)
{
    return vyk_node_properties_detail::kRows[static_cast<int>(which)];
}

void VykNodeProperties::Define(VykObject* node, bool forceSet)
{
    if (!node)
        return;
    VykDefineTableLookup lookup(node, vyk_node_properties_detail::kRows, kVykNodePropertyCount);
    if (!forceSet) {
        // Every row as the class page holds it already.
        if (const int32_t* ids = lookup.TakeSettledPass()) {
            mPage = lookup.GetPage();
            mIds.Assign(ids, kVykNodePropertyCount);
            return;
        }
    }
    int32_t ids[kVykNodePropertyCount];
    for (int i = 0; i < kVykNodePropertyCount; ++i) {
        const VykNodePropertyRow& row = vyk_node_properties_detail::kRows[i];
        bool found = false;
        VykProperty property = lookup.CreateOnObject(i, row.dataType, row.name, &found);
        ids[i] = Keep(property);
        if (!property.IsValid())
            continue;
        if (forceSet || !found) {
            if (row.flags & eVykPropertyAnimatable)
                property.ModifyFlag(eVykPropertyAnimatable, true);
            vyk_node_properties_detail::StoreDefault(property, row);
        }
        int enumCount = 0;
        while (row.enums && row.enums[enumCount])
            ++enumCount;
        if (lookup.RowIsSettled(i, row.enums, enumCount))
            continue;
        if (enumCount > 0)
            property.GetHandle().AddStaticEnumValues(row.enums, enumCount);
        property.ModifyFlag(eVykPropertyDefined, true);
    }
    mIds.Assign(ids, kVykNodePropertyCount);
}

int32_t VykNodeProperties::Keep(const VykProperty& property)
{
    if (!property.IsValid())
        return -1;
    mPage = property.GetHandle().GetPage();
    return property.GetHandle().GetId();
}

void VykNodeProperties::SetTriple(VykNodeTriple which, const VykVector4& value)
{
    const VykNodeProperty* ids = vyk_node_properties_detail::kTriples[static_cast<int>(which)];
    for (int axis = 0; axis < 3; ++axis)
        (*this)[ids[axis]].Set(value[axis], true);
}

VykVector4 VykNodeProperties::GetTriple(VykNodeTriple which) const
{
    const VykNodeProperty* ids = vyk_node_properties_detail::kTriples[static_cast<int>(which)];
    return {(*this)[ids[0]].GetDouble(), (*this)[ids[1]].GetDouble(), (*this)[ids[2]].GetDouble(), 0.0};
}

void VykNodeProperties::SetQuaternionInterpolation(VykNodePivotSets& pivots, int set, int32_t mode)
{
    if (set == 0)
        (*this)[VykNodeProperty::QuaternionInterpolate].SetInt(mode);
    pivots.SetQuaternionInterpolation(set, mode);
}

void VykNodeProperties::SetRotationActive(VykNodePivotSets& pivots, bool active)
{
    pivots.GetTransform().SetRotationLimitsActive(active);
    SetRotationActiveProperty(active);
}

void VykNodeProperties::SetRotationActiveProperty(bool active)
{
    (*this)[VykNodeProperty::RotationActive].Set(active, true);
}

bool VykNodeProperties::GetRotationActive() const
{
    return (*this)[VykNodeProperty::RotationActive].GetBool();
}

void VykNodeProperties::UpdatePropertiesFromPivotsAndLimits(VykNodePivotSets& pivots, bool quiet)
{
    using namespace vyk_node_properties_detail;
    // A row's default written into a property that reads that very default
    // from the class page stores nothing. When the node page holds no own
    // value but at rows not written so, one look at it settles them all.
    const ClassDefaults* defaults = FindClassDefaults(mPage, mIds.GetSharedTable());
    // The writes in order: the row and its value (a flag or an int in x),
    // and whether the value is the row's default.
    struct Write {
        VykNodeProperty which;
        double value[3];
        bool atRowDefault;
    };
    Write writes[kUpdatedRowCount];
    int count = 0;
    // With every row at its default on the class page, the rows whose
    // values are their defaults are left out first: they store nothing
    // unless the page holds an own value for one of them.
    bool leaveOutDefaults = defaults && defaults->allUpdatedAtDefault;
    const auto collect = [&] {
        count = 0;
        const auto add = [&](VykNodeProperty which, double x, double y = 0.0, double z = 0.0) {
            Write write{which, {x, y, z}, false};
            write.atRowDefault = EqualsRowDefault(kRows[static_cast<int>(which)], write.value);
            if (!leaveOutDefaults || !write.atRowDefault)
                writes[count++] = write;
        };
        const auto addVector = [&](VykNodeProperty which, const VykVector4& v) { add(which, v.X(), v.Y(), v.Z()); };
        const VykNodePivots& record = pivots.GetPivotSet(0);
        // A record that holds no vector (as most do not) has none to write when
        // defaults are left out.
        const UnstoredVectors& unstored = GetUnstoredVectors();
        const bool noVectorWritten = leaveOutDefaults && unstored.everyAtRowDefault && !record.HoldsVector();
        for (int i = 0; i < kVykPivotVectorCount && !noVectorWritten; ++i) {
            const PivotProperty& entry = kPivotProperties[i];
            const VykVector4* stored = record.GetVector(entry.vector);
            if (stored || !leaveOutDefaults || !unstored.atRowDefault[i])
                addVector(entry.property, stored ? *stored : VykNodePivots::GetDefaultVector(entry.vector));
        }
        add(VykNodeProperty::RotationOrder, record.rotationOrder);
        add(VykNodeProperty::RotationSpaceForLimitOnly, record.rotationSpaceForLimitOnly);
        add(VykNodeProperty::QuaternionInterpolate, record.quaternionInterpolation);
        for (int kind = 0; kind < 3; ++kind) {
            const LimitProperties& names = kLimitKinds[kind];
            const VykLimits& limits = LimitsOfKind(std::as_const(pivots.GetTransform()), kind);
            add(names.active, limits.GetActive());
            // Most records hold at most the active switch: no axis switched
            // on, minimum and maximum at their defaults.
            if (leaveOutDefaults && !limits.GetAnyMinMaxActive() && IsRowDefault(names.min, limits.GetMin()) &&
                IsRowDefault(names.max, limits.GetMax()))
                continue;
            add(names.minX, limits.GetMinXActive());
            add(names.minY, limits.GetMinYActive());
            add(names.minZ, limits.GetMinZActive());
            addVector(names.min, limits.GetMin());
            add(names.maxX, limits.GetMaxXActive());
            add(names.maxY, limits.GetMaxYActive());
            add(names.maxZ, limits.GetMaxZActive());
            addVector(names.max, limits.GetMax());
        }
    };
    collect();

    bool toDefault[kUpdatedRowCount] = {};
    int32_t others[kVykNodePropertyCount];
    int otherCount = 0;
    bool defaultsInherited = false;
    const auto sortOut = [&] {
        otherCount = 0;
        for (int i = 0; i < count; ++i) {
            const int row = static_cast<int>(writes[i].which);
            toDefault[i] = defaults->AtDefault(row) && writes[i].atRowDefault;
            if (!toDefault[i] && mIds[row] >= 0)
                others[otherCount++] = mIds[row];
        }
        std::copy(defaults->notUpdated, defaults->notUpdated + defaults->notUpdatedCount, others + otherCount);
        otherCount += defaults->notUpdatedCount;
        defaultsInherited = !mPage->HoldsOwnValuesBesides(others, otherCount);
    };
    if (defaults) {
        sortOut();
        if (leaveOutDefaults && !defaultsInherited) {
            // An own value at a row left out: every row is written after all.
            leaveOutDefaults = false;
            collect();
            sortOut();
        }
    }
    for (int i = 0; i < count; ++i) {
        if (toDefault[i] && defaultsInherited)
            continue;
        VykProperty property = (*this)[writes[i].which];
        if (!property.IsValid())
            continue;
        const TypedValue value = TypedValue::Of(kRows[static_cast<int>(writes[i].which)], writes[i].value);
        if (WriteStoresNothing(property, value) || (quiet && WriteRestoresOwnValue(property, value)))
            continue;
        property.Set(value.Get(), static_cast<VykType>(value.type), true);
    }
}

bool VykNodeProperties::InheritsRowDefault(VykNodeProperty which) const
{
    const int row = static_cast<int>(which);
    const int32_t id = mIds[row];
    if (id < 0 || !mPage)
        return false;
    const VykPageEntry* own = mPage->FindLocal(id);
    if (own && own->value)
        return false;
    const vyk_node_properties_detail::ClassDefaults* defaults =
        vyk_node_properties_detail::FindClassDefaults(mPage, mIds.GetSharedTable());
    return defaults && defaults->AtDefault(row);
}

bool VykNodeProperties::ClassSuppliesUpdatedDefaults() const
{
    const vyk_node_properties_detail::ClassDefaults* defaults =
        vyk_node_properties_detail::FindClassDefaults(mPage, mIds.GetSharedTable());
    return defaults && defaults->allUpdatedAtDefault;
}

void VykNodeProperties::CollectPivotAndLimitValues(VykNodePivotSets& pivots,
                                                   std::vector<std::pair<VykProperty, VykDouble3>>& values) const
{
    using namespace vyk_node_properties_detail;
    values.clear();
    // A row the node page holds no entry for reads the class page's value;
    // when no one hears the node's read requests, that value is read once
    // per class page, not once per node.
    const VykObject* owner = mPage ? mPage->GetOwner() : nullptr;
    const bool readsUnheard =
        !owner || !owner->GetObjectFlags(eVykObjectConstructed) || owner->HearsOnlyPropertyWrites();
    const ClassCollectedValues* classValues =
        readsUnheard ? FindClassCollectedValues(mPage, mIds.GetSharedTable()) : nullptr;
    const auto add = [&](VykNodeProperty which, bool fromRecord, const VykDouble3& recorded) {
        const VykProperty& property = (*this)[which];
        if (!property.IsValid())
            return;
        if (fromRecord) {
            values.emplace_back(property, recorded);
            return;
        }
        if (classValues && !mPage->FindLocal(property.GetHandle().GetId())) {
            values.emplace_back(property, classValues->values[static_cast<int>(which)]);
            return;
        }
        values.emplace_back(property, CollectedValue(property.GetPropertyType(), [&](void* out, int type) {
                                property.Get(out, static_cast<VykType>(type));
                            }));
    };
    const auto vector = ToDouble3;
    const auto number = [](double v) { return VykDouble3(v, 0.0, 0.0); };

    const VykNodePivots& record = pivots.GetPivotSet(0);
    for (const PivotProperty& entry : kPivotProperties) {
        const VykVector4* stored = record.GetVector(entry.vector);
        add(entry.property, stored != nullptr, stored ? vector(*stored) : VykDouble3());
    }
    add(VykNodeProperty::RotationOrder, record.rotationOrder != 0, number(record.rotationOrder));
    add(VykNodeProperty::RotationSpaceForLimitOnly, record.rotationSpaceForLimitOnly, number(1.0));
    add(VykNodeProperty::QuaternionInterpolate, record.quaternionInterpolation != 0,
        number(record.quaternionInterpolation));

    // A record holds a value of its own where it differs from a fresh node's
    // (whose scaling maximum starts at 1).
    VykTransform fresh;
    for (int kind = 0; kind < 3; ++kind) {
        const LimitProperties& names = kLimitKinds[kind];
        const VykLimits& limits = LimitsOfKind(std::as_const(pivots.GetTransform()), kind);
        const VykLimits& defaults = LimitsOfKind(std::as_const(fresh), kind);
        const auto flag = [&](VykNodeProperty which, bool value) { add(which, value, number(1.0)); };
        flag(names.active, limits.GetActive());
        flag(names.minX, limits.GetMinXActive());
        flag(names.minY, limits.GetMinYActive());
        flag(names.minZ, limits.GetMinZActive());
        add(names.min, !SameXYZ(limits.GetMin(), defaults.GetMin()), vector(limits.GetMin()));
        flag(names.maxX, limits.GetMaxXActive());
        flag(names.maxY, limits.GetMaxYActive());
        flag(names.maxZ, limits.GetMaxZActive());
        add(names.max, !SameXYZ(limits.GetMax(), defaults.GetMax()), vector(limits.GetMax()));
    }
}

int32_t VykNodeProperties::UpdatePivotsAndLimitsFromProperties(VykNodePivotSets& pivots)
{
    using namespace vyk_node_properties_detail;

    // Pivots: copied only when some property is away from its default. The
    // limit-only flag counts too: skipped, it would be lost when the node is
    // written again from pivot set 0.
    bool pivotsUsed = (*this)[VykNodeProperty::RotationOrder].GetInt() != 0 ||
                      (*this)[VykNodeProperty::QuaternionInterpolate].GetInt() != 0 ||
                      (*this)[VykNodeProperty::RotationSpaceForLimitOnly].GetBool();
    for (const PivotProperty& entry : kPivotProperties) {
        if (!SameXYZ(ReadVector((*this)[entry.property]), VykNodePivots::GetDefaultVector(entry.vector)))
            pivotsUsed = true;
    }
    if (pivotsUsed) {
        pivots.SetRotationOrder(0, (*this)[VykNodeProperty::RotationOrder].GetInt());
        for (const PivotProperty& entry : kPivotProperties)
            pivots.SetVector(0, entry.vector, ReadVector((*this)[entry.property]));
        pivots.SetRotationSpaceForLimitOnly(0, (*this)[VykNodeProperty::RotationSpaceForLimitOnly].GetBool());
        SetQuaternionInterpolation(pivots, 0, (*this)[VykNodeProperty::QuaternionInterpolate].GetInt());
        pivots.ResetPivotSet(1);
    }

    // Limits: all three records are reloaded when any property differs.
    bool limitsDiffer = false;
    for (int kind = 0; kind < 3 && !limitsDiffer; ++kind) {
        const LimitProperties& names = kLimitKinds[kind];
        const VykLimits& limits = LimitsOfKind(std::as_const(pivots.GetTransform()), kind);
        limitsDiffer = (*this)[names.active].GetBool() != limits.GetActive() ||
                       (*this)[names.minX].GetBool() != limits.GetMinXActive() ||
                       (*this)[names.minY].GetBool() != limits.GetMinYActive() ||
                       (*this)[names.minZ].GetBool() != limits.GetMinZActive() ||
                       (*this)[names.maxX].GetBool() != limits.GetMaxXActive() ||
                       (*this)[names.maxY].GetBool() != limits.GetMaxYActive() ||
                       (*this)[names.maxZ].GetBool() != limits.GetMaxZActive() ||
                       !SameXYZ(ReadVector((*this)[names.min]), limits.GetMin()) ||
                       !SameXYZ(ReadVector((*this)[names.max]), limits.GetMax());
    }
    if (limitsDiffer) {
        for (int kind = 0; kind < 3; ++kind) {
            const LimitProperties& names = kLimitKinds[kind];
            VykLimits& limits = LimitsOfKind(pivots.GetTransform(), kind);
            limits.SetActive((*this)[names.active].GetBool());
            limits.SetMinActive((*this)[names.minX].GetBool(), (*this)[names.minY].GetBool(),
                                (*this)[names.minZ].GetBool());
            limits.SetMaxActive((*this)[names.maxX].GetBool(), (*this)[names.maxY].GetBool(),
                                (*this)[names.maxZ].GetBool());
            limits.SetMin(ReadVector((*this)[names.min]));
            limits.SetMax(ReadVector((*this)[names.max]));
        }
    }

    return (*this)[VykNodeProperty::QuaternionInterpolate].GetInt();
}
