/*
 * Sets up the position constraint class, whose constructor does nothing beyond calling
 * VykConstraint's.
 */
#include "vyksdk/nodes/VykConstraintPosition.h"

VYK_OBJECT_IMPLEMENT(VykConstraintPosition)

VykConstraintPosition::VykConstraintPosition(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintPosition::~VykConstraintPosition() = default;
