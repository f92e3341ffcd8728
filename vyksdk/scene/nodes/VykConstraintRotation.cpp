/*
 * Binds the single-source base to the "Rotation" vector and reports the matching type; sources and
 * weights are handled there.
 */
#include "vyksdk/scene/nodes/VykConstraintRotation.h"

VYK_OBJECT_IMPLEMENT(VykConstraintRotation)

VykConstraintRotation::VykConstraintRotation(VykManager* manager, const char* name)
    : VykConstraintSingleSource(manager, name, "Rotation")
{
}

VykConstraintRotation::~VykConstraintRotation() = default;

int32_t VykConstraintRotation::GetConstraintType() const
{
    return static_cast<int32_t>(VykConstraintType::Rotation);
}

