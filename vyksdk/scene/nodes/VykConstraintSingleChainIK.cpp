/*
 * Describes a single-chain IK setup as data: two joints and an effector as single references, and
 * a weighted list of pole-vector objects. The single references go through the base's
 * replace-and-notify helper, the pole-vector objects through its source helper. Their weights
 * therefore use the same name-based properties as ordinary sources. The generic constrained-object
 * and source queries are not overridden, so callers need this class's own getters to reach the
 * chain.
 */
#include "vyksdk/scene/nodes/VykConstraintSingleChainIK.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"

VYK_OBJECT_IMPLEMENT(VykConstraintSingleChainIK)

namespace vyk_constraint_single_chain_ik_detail {

using T = VykStandardDataType;
using K = VykTableDefault;
using C = VykConstraintSingleChainIK;

// clang-format off
const VykMemberPropertyRow<C> kProperties[] = {
    {&C::FirstJoint, {"First Joint", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::EndJoint, {"End Joint", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::Effector, {"Effector", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::PoleVectorObject, {"Pole Vector Object", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::SolverType, {"SolverType", T::Enum, K::Integer, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::PoleVectorType, {"PoleVectorType", T::Enum, K::Integer, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::EvaluateTSAnim, {"EvaluateTSAnim", T::Enum, K::Integer, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::PoleVector, {"PoleVector", T::Vector, K::Vector, {0, 1, 0}, eVykPropertyAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::Twist, {"Twist", T::Number, K::Number, {0, 0, 0}, eVykPropertyAnimatable, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

} // namespace vyk_constraint_single_chain_ik_detail

VykConstraintSingleChainIK::VykConstraintSingleChainIK(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintSingleChainIK::~VykConstraintSingleChainIK() = default;

void VykConstraintSingleChainIK::DefineProperties(bool forceSet)
{
    VykConstraint::DefineProperties(forceSet);
    // The base's "Active", "Lock" and "Weight" are already defined at this point. In this table
    // only the pole vector, (0, 1, 0) by default, and the twist, 0 by default, are animatable.
    VykDefineTableProperties(this, vyk_constraint_single_chain_ik_detail::kProperties, forceSet);
}

int32_t VykConstraintSingleChainIK::GetConstraintType() const
{
    return static_cast<int32_t>(VykConstraintType::SingleChainIK);
}

void VykConstraintSingleChainIK::AddPoleVectorObject(VykObject* object, double weight)
{
    // Adds to the list; with an object named "Knee" the weight goes to "Knee.Weight" on this
    // constraint.
    AddSourceTo(PoleVectorObject, object, weight);
}

int32_t VykConstraintSingleChainIK::GetPoleVectorObjectCount() const { return PoleVectorObject.GetSrcObjectCount(); }
VykObject* VykConstraintSingleChainIK::GetPoleVectorObject(int32_t index) const
{
    // The index is not checked here; keep it below GetPoleVectorObjectCount().
    return PoleVectorObject.GetSrcObject(index);
}
double VykConstraintSingleChainIK::GetPoleVectorObjectWeight(const VykObject* object) const
{
    // Reads by name without checking the connection, so an object that was never added gives
    // 100.0.
    return GetSourceWeight(object);
}

// Each of these setters replaces the earlier object; passing null empties the reference but
// returns false.
bool VykConstraintSingleChainIK::SetFirstJointObject(VykObject* object) { return SetObjectOf(FirstJoint, object); }
VykObject* VykConstraintSingleChainIK::GetFirstJointObject() const { return GetObjectOf(FirstJoint); }
bool VykConstraintSingleChainIK::SetEndJointObject(VykObject* object) { return SetObjectOf(EndJoint, object); }
VykObject* VykConstraintSingleChainIK::GetEndJointObject() const { return GetObjectOf(EndJoint); }
bool VykConstraintSingleChainIK::SetEffectorObject(VykObject* object) { return SetObjectOf(Effector, object); }
VykObject* VykConstraintSingleChainIK::GetEffectorObject() const { return GetObjectOf(Effector); }
