/*
 * Sets up the parent constraint class; construction is forwarded whole to VykConstraint.
 */
#include "vyksdk/nodes/VykConstraintParent.h"

VYK_OBJECT_IMPLEMENT(VykConstraintParent)

VykConstraintParent::VykConstraintParent(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintParent::~VykConstraintParent() = default;
