/*
 * Describes an aim constraint as data: the object to turn, the objects to aim at, and the vectors
 * and per-axis switches that go with them. The base helpers do the connecting and reading. Aim
 * targets form the weighted source list, while the constrained object and the world-up object are
 * single references that each setter replaces.
 */
#include "vyksdk/scene/nodes/VykConstraintAim.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"

VYK_OBJECT_IMPLEMENT(VykConstraintAim)

namespace vyk_constraint_aim_detail {

using T = VykStandardDataType;
using K = VykTableDefault;
using C = VykConstraintAim;

// clang-format off
const VykMemberPropertyRow<C> kProperties[] = {
    {&C::ConstrainedObject, {"Constrained Object", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AimAtObject, {"Aim At Object", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::WorldUpObject, {"World Up Object", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::WorldUpType, {"WorldUpType", T::Enum, K::Integer, {4, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::RotationOffset, {"RotationOffset", T::Vector, K::Vector, {0, 0, 0}, eVykPropertyAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::WorldUpVector, {"WorldUpVector", T::Vector, K::Vector, {0, 1, 0}, eVykPropertyAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::UpVector, {"UpVector", T::Vector, K::Vector, {0, 1, 0}, eVykPropertyAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::AimVector, {"AimVector", T::Vector, K::Vector, {1, 0, 0}, eVykPropertyAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectX, {"AffectX", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectY, {"AffectY", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectZ, {"AffectZ", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

} // namespace vyk_constraint_aim_detail

VykConstraintAim::VykConstraintAim(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintAim::~VykConstraintAim() = default;

void VykConstraintAim::DefineProperties(bool forceSet)
{
    VykConstraint::DefineProperties(forceSet);
    // Each row pairs a member pointer with its property name, so the table's order need not match
    // the class's. By default all three axes are affected, the aim vector is (1, 0, 0) and both up
    // vectors are (0, 1, 0).
    VykDefineTableProperties(this, vyk_constraint_aim_detail::kProperties, forceSet);
}

int32_t VykConstraintAim::GetConstraintType() const
{
    return static_cast<int32_t>(VykConstraintType::Aim);
}

VykObject* VykConstraintAim::GetConstrainedObject() const { return GetObjectOf(ConstrainedObject); }
int32_t VykConstraintAim::GetSourceCount() const { return AimAtObject.GetSrcObjectCount(); }
// The index is passed on without a range check here; valid values run from 0 to GetSourceCount() -
// 1.
VykObject* VykConstraintAim::GetSource(int32_t index) const { return AimAtObject.GetSrcObject(index); }
// Repeated calls accumulate targets. Adding "Cube" with 50.0 stores 50.0 in this constraint's
// "Cube.Weight".
void VykConstraintAim::AddSource(VykObject* source, double weight) { AddSourceTo(AimAtObject, source, weight); }
bool VykConstraintAim::SetConstrainedObject(VykObject* object) { return SetObjectOf(ConstrainedObject, object); }
// The up object gets no weight property and is not counted by GetSourceCount.
bool VykConstraintAim::SetWorldUpObject(VykObject* object) { return SetObjectOf(WorldUpObject, object); }
VykObject* VykConstraintAim::GetWorldUpObject() const { return GetObjectOf(WorldUpObject); }
