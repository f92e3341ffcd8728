/*
 * Sets up the level-of-detail group class on top of VykNodeAttribute.
 */
#include "vyksdk/nodes/VykLODGroup.h"

VYK_OBJECT_IMPLEMENT(VykLODGroup)

VykLODGroup::VykLODGroup(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykLODGroup::~VykLODGroup() = default;
