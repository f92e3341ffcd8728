/*
 * Implements the constraints that copy one vector from weighted sources to one object. The derived
 * class supplies only the vector's property name, which the constructor keeps until
 * DefineProperties uses it. The rest of the table is the same for all of them, and the base
 * helpers manage the connections and weights.
 */
#include "vyksdk/scene/nodes/VykConstraintSingleSource.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"

namespace vyk_constraint_single_source_detail {

using T = VykStandardDataType;
using K = VykTableDefault;
using C = VykConstraintSingleSource;

// clang-format off
const VykMemberPropertyRow<C> kProperties[] = {
    {&C::ConstrainedObject, {"Constrained Object", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::Source, {"Source", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectX, {"AffectX", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectY, {"AffectY", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::AffectZ, {"AffectZ", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

// The vector row; its name is the class's.
constexpr VykTablePropertyRow kValueRow = {
    nullptr, T::Vector, K::Vector, {0, 0, 0}, eVykPropertyAnimatable, false, 0, 0, kVykNoEnumNames};

} // namespace vyk_constraint_single_source_detail

// Only the pointer is kept, so the name must outlive the object; the derived classes pass string
// literals.
VykConstraintSingleSource::VykConstraintSingleSource(VykManager* manager, const char* name, const char* valueName)
    : VykConstraint(manager, name), mValueName(valueName)
{
}

VykConstraintSingleSource::~VykConstraintSingleSource() = default;

void VykConstraintSingleSource::DefineProperties(bool forceSet)
{
    using namespace vyk_constraint_single_source_detail;
    VykConstraint::DefineProperties(forceSet);
    VykDefineTableProperties(this, kProperties, forceSet);
    // The shared row is constant and has no name, so a local copy takes this class's name before
    // the property is defined.
    VykTablePropertyRow value = kValueRow;
    value.name = mValueName;
    // Assigned by hand because this row is outside the member table, which would otherwise bind
    // it.
    Value = VykDefineTableProperty(this, value, forceSet);
}

VykObject* VykConstraintSingleSource::GetConstrainedObject() const { return GetObjectOf(ConstrainedObject); }
int32_t VykConstraintSingleSource::GetSourceCount() const { return Source.GetSrcObjectCount(); }
// Sources are indexed from 0 to GetSourceCount() - 1, with no check here.
VykObject* VykConstraintSingleSource::GetSource(int32_t index) const { return Source.GetSrcObject(index); }
void VykConstraintSingleSource::AddSource(VykObject* source, double weight) { AddSourceTo(Source, source, weight); }
bool VykConstraintSingleSource::SetConstrainedObject(VykObject* object)
{
    // A false result does not always mean the old object is still connected; see the order of
    // steps in SetObjectOf.
    return SetObjectOf(ConstrainedObject, object);
}
