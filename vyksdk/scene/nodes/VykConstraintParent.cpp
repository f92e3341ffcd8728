/*
 * Describes a parent constraint as data: one constrained object, a list of weighted sources, and a
 * translation and a rotation offset for each source. AddSource sets up everything a source needs;
 * the offset setters and getters then work on the properties it created. Offsets are found by
 * source name and suffix, just as weights are, and pass through two helpers that convert between
 * four-component vectors and stored triples.
 */
#include "vyksdk/scene/nodes/VykConstraintParent.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"

VYK_OBJECT_IMPLEMENT(VykConstraintParent)

namespace vyk_constraint_parent_detail {

using T = VykStandardDataType;
using K = VykTableDefault;
using C = VykConstraintParent;

// clang-format off
const VykMemberPropertyRow<C> kProperties[] = {
    {&C::ConstrainedObject, {"Constrained object (Child)", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::Source, {"Source (Parent)", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectTranslationX, {"AffectTranslationX", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectTranslationY, {"AffectTranslationY", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectTranslationZ, {"AffectTranslationZ", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectRotationX, {"AffectRotationX", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectRotationY, {"AffectRotationY", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectRotationZ, {"AffectRotationZ", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectScalingX, {"AffectScalingX", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectScalingY, {"AffectScalingY", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectScalingZ, {"AffectScalingZ", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

constexpr const char* kTranslationSuffix = ".Offset T";
// With the translation suffix, this gives a source named "Cube" the properties "Cube.Offset T" and
// "Cube.Offset R".
constexpr const char* kRotationSuffix = ".Offset R";

// The fourth component is dropped: (10, 0, 5, 7) is stored as (10, 0, 5) and ReadOffset returns
// (10, 0, 5, 1).
void StoreOffset(VykProperty property, const VykVector4& offset)
{
    if (property.IsValid())
        property.Set(VykDouble3(offset[0], offset[1], offset[2]));
}

VykVector4 ReadOffset(const VykProperty& property)
{
    // A missing property reads the same as a stored zero offset; callers that must tell them apart
    // can test the property getters for validity.
    if (!property.IsValid())
        return VykVector4(0.0, 0.0, 0.0, 1.0);
    const VykDouble3 value = property.GetDouble3();
    return VykVector4(value[0], value[1], value[2], 1.0);
}

} // namespace vyk_constraint_parent_detail

VykConstraintParent::VykConstraintParent(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintParent::~VykConstraintParent() = default;

void VykConstraintParent::DefineProperties(bool forceSet)
{
    VykConstraint::DefineProperties(forceSet);
    // Translation and rotation affect all axes by default, while the three scaling flags start
    // off.
    VykDefineTableProperties(this, vyk_constraint_parent_detail::kProperties, forceSet);
}

int32_t VykConstraintParent::GetConstraintType() const
{
    return static_cast<int32_t>(VykConstraintType::Parent);
}

VykObject* VykConstraintParent::GetConstrainedObject() const { return GetObjectOf(ConstrainedObject); }
int32_t VykConstraintParent::GetSourceCount() const { return Source.GetSrcObjectCount(); }
VykObject* VykConstraintParent::GetSource(int32_t index) const { return Source.GetSrcObject(index); }
// Replaces the single child, unlike AddSource, which keeps earlier parents connected.
bool VykConstraintParent::SetConstrainedObject(VykObject* object) { return SetObjectOf(ConstrainedObject, object); }

void VykConstraintParent::AddSource(VykObject* source, double weight)
{
    using namespace vyk_constraint_parent_detail;
    if (!source)
        return;
    // The connection result is not reported, so the offsets below are prepared even if connecting
    // failed.
    AddSourceTo(Source, source, weight);
    // Both properties must exist before the setters run, because those only find properties and
    // would silently store nothing.
    DefineSourceProperty(source, kTranslationSuffix, VykStandardDataType::Translation);
    DefineSourceProperty(source, kRotationSuffix, VykStandardDataType::Translation);
    const VykVector4 zero(0.0, 0.0, 0.0, 1.0);
    // Adding a source again also resets its offsets to zero, so custom offsets have to be set
    // after AddSource.
    SetTranslationOffset(source, zero);
    // This setter is virtual, so an override in a derived class also receives this initial zero.
    SetRotationOffset(source, zero);
}

void VykConstraintParent::SetTranslationOffset(const VykObject* source, const VykVector4& offset)
{
    vyk_constraint_parent_detail::StoreOffset(GetTranslationOffsetProperty(source), offset);
}

void VykConstraintParent::SetRotationOffset(const VykObject* source, const VykVector4& offset)
{
    vyk_constraint_parent_detail::StoreOffset(GetRotationOffsetProperty(source), offset);
}

VykVector4 VykConstraintParent::GetTranslationOffset(const VykObject* source) const
{
    return vyk_constraint_parent_detail::ReadOffset(GetTranslationOffsetProperty(source));
}

VykVector4 VykConstraintParent::GetRotationOffset(const VykObject* source) const
{
    return vyk_constraint_parent_detail::ReadOffset(GetRotationOffsetProperty(source));
}

VykProperty VykConstraintParent::GetTranslationOffsetProperty(const VykObject* source) const
{
    // Only looks up and never creates, so asking about an object that was never added leaves the
    // constraint unchanged.
    return FindSourceProperty(source, vyk_constraint_parent_detail::kTranslationSuffix);
}

VykProperty VykConstraintParent::GetRotationOffsetProperty(const VykObject* source) const
{
    return FindSourceProperty(source, vyk_constraint_parent_detail::kRotationSuffix);
}
