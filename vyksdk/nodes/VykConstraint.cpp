/*
 * Sets up the constraint class that specific constraints extend.
 */
#include "vyksdk/nodes/VykConstraint.h"

VYK_OBJECT_IMPLEMENT(VykConstraint)

VykConstraint::VykConstraint(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykConstraint::~VykConstraint() = default;
