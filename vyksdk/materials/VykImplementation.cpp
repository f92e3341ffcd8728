/*
 * Sets up the implementation class, whose constructor only forwards to VykObject.
 */
#include "vyksdk/materials/VykImplementation.h"

VYK_OBJECT_IMPLEMENT(VykImplementation)

VykImplementation::VykImplementation(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykImplementation::~VykImplementation() = default;
