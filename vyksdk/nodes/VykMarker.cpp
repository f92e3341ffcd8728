/*
 * Sets up the marker class on top of VykNodeAttribute.
 */
#include "vyksdk/nodes/VykMarker.h"

VYK_OBJECT_IMPLEMENT(VykMarker)

VykMarker::VykMarker(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykMarker::~VykMarker() = default;
