/*
 * Sets up the rotation constraint class, whose constructor passes its arguments to VykConstraint.
 */
#include "vyksdk/nodes/VykConstraintRotation.h"

VYK_OBJECT_IMPLEMENT(VykConstraintRotation)

VykConstraintRotation::VykConstraintRotation(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintRotation::~VykConstraintRotation() = default;
