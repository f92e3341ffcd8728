/*
 * Construction passes straight to the attribute base, with no set-up added.
 */
#include "vyksdk/nodes/VykNull.h"

VYK_OBJECT_IMPLEMENT(VykNull)

VykNull::VykNull(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykNull::~VykNull() = default;
