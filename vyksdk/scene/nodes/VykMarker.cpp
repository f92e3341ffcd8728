/*
 * Implements a marker attribute whose set of properties depends on its type. One table supplies
 * the properties that every marker has, and a second one lists those tied to a single type.
 * SetType walks the second table to destroy and create them, so they live on the object as dynamic
 * properties and are looked up by name. The value accessors go through ReadTyped and WriteTyped,
 * which test the type first, while the property getters go by name alone. Copy, DefineProperties
 * and Reset write mMarkerType directly and so bypass SetType's changes.
 */
#include "vyksdk/scene/nodes/VykMarker.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"

#include <iterator>

VYK_OBJECT_IMPLEMENT(VykMarker)

namespace vyk_marker_detail {

using T = VykStandardDataType;
using K = VykTableDefault;

// The position of a name is the enum value stored in Look, so the order must stay as it is: 0
// selects "Cube" and 9 selects "Stick".
constexpr const char* kLooks[] = {"Cube", "Hard Cross", "Light Cross", "Sphere", "Capsule",
                                  "Box",  "Bone",       "Circle",      "Square", "Stick"};

// clang-format off
const VykMemberPropertyRow<VykMarker> kProperties[] = {
    {&VykMarker::Look, {"Look", T::Enum, K::Integer, {0, 0, 0}, 0, false, 0, 0, VykEnumNamesOf(kLooks)}},
    {&VykMarker::DrawLink, {"DrawLink", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykMarker::Size, {"Size", T::Number, K::Number, {100.0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykMarker::ShowLabel, {"ShowLabel", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykMarker::IKPivot, {"IKPivot", T::Vector, K::Vector, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

constexpr const char* kOcclusion = "Occlusion";
// These constants are lookup keys: SetType creates the properties under them and the accessors
// find them again by exactly the same text.
constexpr const char* kIKReachTranslation = "IK Reach Translation";
constexpr const char* kIKReachRotation = "IK Reach Rotation";
constexpr const char* kIKPull = "IK Pull";
constexpr const char* kIKPullHips = "IK Pull Hips";

// The properties that exist only for one marker type, in creation order.
struct TypedProperty {
    int32_t markerType;
    const char* name;
    VykStandardDataType dataType;
};
// A type may own several rows, so loops over this table must not stop at the first match.
// eStandard and eEffectorFK own none; switching to either one only removes properties.
const TypedProperty kTypedProperties[] = {
    {VykMarker::eOptical, kOcclusion, T::Occlusion},
    {VykMarker::eEffectorIK, kIKReachTranslation, T::IKReachTranslation},
    {VykMarker::eEffectorIK, kIKReachRotation, T::IKReachRotation},
    {VykMarker::eEffectorIK, kIKPull, T::Number},
    {VykMarker::eEffectorIK, kIKPullHips, T::Number},
};

} // namespace vyk_marker_detail

VykMarker::VykMarker(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykMarker::~VykMarker() = default;

VykObject& VykMarker::Copy(const VykObject& other)
{
    // The class test is also what makes the cast of other to VykMarker further down valid.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    // The object copy adds the source's dynamic properties; the typed ones
    // that this marker did not hold are taken out again.
    using namespace vyk_marker_detail;
    // Has to be recorded before the base copy, since afterwards a property brought in from the
    // source looks the same as one this marker already had.
    bool held[std::size(kTypedProperties)];
    for (size_t i = 0; i < std::size(kTypedProperties); ++i)
        held[i] = FindProperty(kTypedProperties[i].name).IsValid();
    VykNodeAttribute::Copy(other);
    for (size_t i = 0; i < std::size(kTypedProperties); ++i) {
        VykProperty added = held[i] ? VykProperty() : FindProperty(kTypedProperties[i].name);
        if (added.IsValid())
            added.Destroy();
    }
    // Assigned directly, not through SetType. A standard marker that copies an IK effector then
    // reports eEffectorIK, while GetDefaultIKPull still reads 0.0 because the property is absent.
    mMarkerType = static_cast<const VykMarker&>(other).mMarkerType;
    return *this;
}

void VykMarker::DefineProperties(bool forceSet)
{
    VykNodeAttribute::DefineProperties(forceSet);
    VykDefineTableProperties(this, vyk_marker_detail::kProperties, forceSet);
    // Color is not a row of the marker's own table, so it must be set after the base call has
    // defined the inherited properties.
    Color.Set(VykDouble3(1.0, 0.0, 0.0));
    mMarkerType = eStandard;
}

const char* VykMarker::GetTypeName() const
{
    switch (mMarkerType) {
    case eOptical:
        return "OpticalMarker";
    case eEffectorFK:
        return "FKEffector";
    case eEffectorIK:
        return "IKEffector";
    default:
        return "Marker";
    }
}

VykStringList VykMarker::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Marker");
    return flags;
}

int32_t VykMarker::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Marker);
}

void VykMarker::SetType(int32_t type)
{
    using namespace vyk_marker_detail;
    // The early return also protects values: destroying and creating the same properties again
    // would set them back to 0.0.
    if (type == mMarkerType)
        return;
    // This loop compares with the old type, which is why mMarkerType is assigned only after both
    // loops.
    for (const TypedProperty& typed : kTypedProperties) {
        if (typed.markerType != mMarkerType)
            continue;
        VykProperty property = FindProperty(typed.name);
        if (property.IsValid())
            property.Destroy();
    }
    for (const TypedProperty& typed : kTypedProperties) {
        if (typed.markerType != type)
            continue;
        bool found = false;
        VykProperty property =
            VykProperty::CreateOnObject(this, VykGetStandardDataType(typed.dataType), typed.name, "", true, &found);
        // A property that was already there under this name keeps its value and flags; only a
        // newly created one is made animatable and set to 0.0.
        if (found || !property.IsValid())
            continue;
        property.ModifyFlag(eVykPropertyAnimatable, true);
        property.Set(0.0);
    }
    mMarkerType = type;
}

double VykMarker::ReadTyped(int32_t type, const char* name) const
{
    if (mMarkerType != type)
        return 0.0;
    const VykProperty property = FindProperty(name);
    return property.IsValid() ? property.GetDouble() : 0.0;
}

void VykMarker::WriteTyped(int32_t type, const char* name, double value)
{
    // A refused write is silent, so callers have to set the marker type before the values.
    if (mMarkerType != type)
        return;
    VykProperty property = FindProperty(name);
    if (property.IsValid())
        property.Set(value);
}

double VykMarker::GetDefaultOcclusion() const { return ReadTyped(eOptical, vyk_marker_detail::kOcclusion); }
void VykMarker::SetDefaultOcclusion(double value) { WriteTyped(eOptical, vyk_marker_detail::kOcclusion, value); }
double VykMarker::GetDefaultIKReachTranslation() const
{
    return ReadTyped(eEffectorIK, vyk_marker_detail::kIKReachTranslation);
}
void VykMarker::SetDefaultIKReachTranslation(double value)
{
    WriteTyped(eEffectorIK, vyk_marker_detail::kIKReachTranslation, value);
}
double VykMarker::GetDefaultIKReachRotation() const
{
    return ReadTyped(eEffectorIK, vyk_marker_detail::kIKReachRotation);
}
void VykMarker::SetDefaultIKReachRotation(double value)
{
    WriteTyped(eEffectorIK, vyk_marker_detail::kIKReachRotation, value);
}
double VykMarker::GetDefaultIKPull() const { return ReadTyped(eEffectorIK, vyk_marker_detail::kIKPull); }
void VykMarker::SetDefaultIKPull(double value) { WriteTyped(eEffectorIK, vyk_marker_detail::kIKPull, value); }
double VykMarker::GetDefaultIKPullHips() const { return ReadTyped(eEffectorIK, vyk_marker_detail::kIKPullHips); }
void VykMarker::SetDefaultIKPullHips(double value)
{
    WriteTyped(eEffectorIK, vyk_marker_detail::kIKPullHips, value);
}

// No type test here, unlike GetDefaultOcclusion. After Reset on an optical marker that function
// gives 0.0, but this one still returns the remaining property.
VykProperty VykMarker::GetOcclusionProperty() const { return FindProperty(vyk_marker_detail::kOcclusion); }
VykProperty VykMarker::GetIKReachTranslationProperty() const
{
    return FindProperty(vyk_marker_detail::kIKReachTranslation);
}
VykProperty VykMarker::GetIKReachRotationProperty() const
{
    return FindProperty(vyk_marker_detail::kIKReachRotation);
}
VykProperty VykMarker::GetIKPullProperty() const { return FindProperty(vyk_marker_detail::kIKPull); }
VykProperty VykMarker::GetIKPullHipsProperty() const { return FindProperty(vyk_marker_detail::kIKPullHips); }

VykColor VykMarker::GetColor() const
{
    // Color stores three components, so alpha is fixed at 1.0 here and SetColor drops the alpha it
    // is given.
    return VykColor(Color.GetDouble3(), 1.0);
}

void VykMarker::SetColor(const VykColor& color)
{
    Color.Set(VykDouble3(color.GetRed(), color.GetGreen(), color.GetBlue()));
}

void VykMarker::Reset()
{
    ResetPropertiesToClassDefaults();
    // Red has to be written after the reset, or the class default would replace it.
    Color.Set(VykDouble3(1.0, 0.0, 0.0));
    mMarkerType = eStandard;
}
