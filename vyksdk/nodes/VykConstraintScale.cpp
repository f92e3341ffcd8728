/*
 * Sets up the scale constraint class, built through VykConstraint without further steps.
 */
#include "vyksdk/nodes/VykConstraintScale.h"

VYK_OBJECT_IMPLEMENT(VykConstraintScale)

VykConstraintScale::VykConstraintScale(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintScale::~VykConstraintScale() = default;
