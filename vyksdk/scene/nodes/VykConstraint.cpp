/*
 * Holds what constraint classes share: three common properties, neutral answers to the virtual
 * queries, and helpers for object references and per-source values. No source list is kept;
 * connections live in the object properties of derived classes, and each source's values sit in
 * properties on the constraint itself. Those are looked up by the source's current name plus a
 * suffix, so that name is the only key between a source and its data.
 */
#include "vyksdk/scene/nodes/VykConstraint.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"

VYK_OBJECT_IMPLEMENT(VykConstraint)

namespace vyk_constraint_detail {

using T = VykStandardDataType;
using K = VykTableDefault;

// clang-format off
const VykMemberPropertyRow<VykConstraint> kProperties[] = {
    {&VykConstraint::Active, {"Active", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykConstraint::Lock, {"Lock", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykConstraint::Weight, {"Weight", T::Weight, K::Number, {100.0, 0, 0}, eVykPropertyAnimatable, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

constexpr double kDefaultWeight = 100.0;
// Writing and reading share this suffix, so changing it hides weights stored under the old names.
constexpr const char* kWeightSuffix = ".Weight";

// A source named "Cube" with ".Weight" gives "Cube.Weight". The source is dereferenced unchecked,
// so callers rule out null first.
VykString SourcePropertyName(const VykObject* source, const char* suffix)
{
    VykString name(source->GetName());
    name += suffix;
    return name;
}

} // namespace vyk_constraint_detail

VykConstraint::VykConstraint(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykConstraint::~VykConstraint() = default;

void VykConstraint::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    VykDefineTableProperties(this, vyk_constraint_detail::kProperties, forceSet);
}

int32_t VykConstraint::GetConstraintType() const
{
    return static_cast<int32_t>(VykConstraintType::Unknown);
}

VykObject* VykConstraint::GetConstrainedObject() const { return nullptr; }
int32_t VykConstraint::GetSourceCount() const { return 0; }
VykObject* VykConstraint::GetSource(int32_t) const { return nullptr; }

VykString VykConstraint::GetWeightPropertyName(const VykObject* source)
{
    if (!source)
        return VykString();
    return vyk_constraint_detail::SourcePropertyName(source, vyk_constraint_detail::kWeightSuffix);
}

double VykConstraint::GetSourceWeight(const VykObject* source) const
{
    // A null source and a missing property both come back invalid, so one test covers both.
    const VykProperty weight = FindSourceProperty(source, vyk_constraint_detail::kWeightSuffix);
    return weight.IsValid() ? weight.GetDouble() : vyk_constraint_detail::kDefaultWeight;
}

void VykConstraint::SetSourceWeight(const VykObject* source, double weight)
{
    // Defining rather than finding lets the first store create the property; later stores for the
    // same name reuse it.
    VykProperty property = DefineSourceProperty(source, vyk_constraint_detail::kWeightSuffix, VykStandardDataType::Number);
    if (property.IsValid())
        property.Set(weight);
}

VykProperty VykConstraint::DefineSourceProperty(const VykObject* source, const char* suffix,
                                                VykStandardDataType dataType)
{
    if (!source)
        return VykProperty();
    const VykString name = vyk_constraint_detail::SourcePropertyName(source, suffix);
    // The property is created on the constraint, not on the source, so one source can carry a
    // different weight in each constraint.
    VykProperty property = VykProperty::CreateOnObject(this, VykGetStandardDataType(dataType), name.Buffer(), "");
    if (property.IsValid())
        property.ModifyFlag(eVykPropertyAnimatable, true);
    return property;
}

VykProperty VykConstraint::FindSourceProperty(const VykObject* source, const char* suffix) const
{
    if (!source)
        return VykProperty();
    return FindProperty(vyk_constraint_detail::SourcePropertyName(source, suffix).Buffer());
}

bool VykConstraint::SetObjectOf(VykProperty& property, VykObject* object)
{
    // Asked before anything is disconnected, so a veto leaves the old reference in place.
    if (!property.NotifySetRequest())
        return false;
    // Must precede the connection, since GetObjectOf reads only index 0. The old object is not
    // restored if connecting then fails.
    property.DisconnectAllSrcObject();
    if (!property.ConnectSrcObject(object))
        return false;
    property.SetValueInheritType(0);
    // A false from here comes after the new object is connected and does not undo that.
    return property.NotifySet();
}

VykObject* VykConstraint::GetObjectOf(const VykProperty& property)
{
    property.NotifyGetRequest();
    return property.GetSrcObjectCount() > 0 ? property.GetSrcObject(0) : nullptr;
}

// Adds to the sources already connected, where SetObjectOf replaces them, and sends no set
// notifications itself.
void VykConstraint::AddSourceTo(VykProperty& property, VykObject* object, double weight)
{
    if (!object)
        return;
    property.ConnectSrcObject(object);
    SetSourceWeight(object, weight);
}
