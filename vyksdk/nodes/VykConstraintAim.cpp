/*
 * Sets up the aim constraint class, with construction left to VykConstraint.
 */
#include "vyksdk/nodes/VykConstraintAim.h"

VYK_OBJECT_IMPLEMENT(VykConstraintAim)

VykConstraintAim::VykConstraintAim(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintAim::~VykConstraintAim() = default;
