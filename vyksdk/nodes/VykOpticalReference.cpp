/*
 * Hands manager and name to the attribute base and adds no set-up.
 */
#include "vyksdk/nodes/VykOpticalReference.h"

VYK_OBJECT_IMPLEMENT(VykOpticalReference)

VykOpticalReference::VykOpticalReference(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykOpticalReference::~VykOpticalReference() = default;
