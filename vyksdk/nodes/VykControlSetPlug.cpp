/*
 * Sets up the control set plug class, constructed directly through VykObject.
 */
#include "vyksdk/nodes/VykControlSetPlug.h"

VYK_OBJECT_IMPLEMENT(VykControlSetPlug)

VykControlSetPlug::VykControlSetPlug(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykControlSetPlug::~VykControlSetPlug() = default;
